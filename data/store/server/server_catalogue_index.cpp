// The catalogue's word index on the server: each searched file's words
// column, read near the place first and through its index for rare words.

#include "data/store/server/server_catalogue_index.h"

#include "data/search_index.h"
#include "data/server_store.h"
#include "data/sql_name.h"
#include "data/store/server/server_file.h"

namespace koral {

namespace {

// Rows read in order from the place before the server's index is asked.
constexpr int NearRows = 5000;

// The same of the server's rows.
void appendHits(const ServerResult& r, int source, const QStringList& terms,
                std::vector<SearchHit>& out)
{
    const int columns = int(searchSources()[size_t(source)].columns.size());
    for (int i = 0; i < r.rows(); ++i) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << r.text8(i, 3 + c);
        out.push_back({source, r.number(i, 0), r.text8(i, 1), r.text8(i, 2).simplified(),
                       searchSnippet(texts, terms).simplified()});
    }
}

class ServerCatalogueIndex final : public CatalogueIndex
{
public:
    explicit ServerCatalogueIndex(Edition edition);
    ~ServerCatalogueIndex() override
    {
        if (m_server)
            ServerStore::release(m_server->conn);
    }
    bool read(size_t file, const SearchQuery& query, qint64 row, bool after, int limit,
              std::vector<SearchHit>& out) override;
    bool readById(size_t file, const QString& id, const QStringList& terms,
                  std::vector<SearchHit>& out) override;
    bool readRows(size_t file, const std::vector<qint64>& rows,
                  std::vector<SearchHit>& out) override;
    bool isOpen() const override { return m_server != nullptr; }

private:
    struct Statements
    {
        QByteArray forward, backward;
        // The same over the index alone, for words that the rows next to the
        // place do not hold often enough.
        QByteArray forwardByIndex, backwardByIndex;
        // The records whose ID is the one word searched, by the ID's key.
        QByteArray byId;
        // The records at the rows of an array.
        QByteArray byRows;
    };
    std::unique_ptr<ServerLink> m_server;
    std::vector<Statements> m_files;
};

} // namespace

ServerCatalogueIndex::ServerCatalogueIndex(Edition edition)
{
    ErrorCode error = NoError;
    QString text;
    pg_conn* conn = ServerStore::acquire(&error, &text);
    if (!conn) {
        m_errorText = text;
        return;
    }
    m_server = std::make_unique<ServerLink>(ServerLink{conn, {}, false});
    const std::vector<SearchSource>& sources = searchSources();
    for (int i = 0; i < int(sources.size()); ++i) {
        const FileDecl* decl = Dictionary::file(QLatin1String(sources[size_t(i)].label), edition);
        if (!decl)
            continue;
        const QString table = quoted(decl->label) + u'.' + quoted(decl->table);
        // A file not yet opened for writing since the search came has no
        // search column, and a catalogue may lack a file.
        const ServerResult probe =
            runOn(*m_server,
                  "SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass($1) AND "
                  "attname = $2 AND NOT attisdropped",
                  {table.toUtf8(), QByteArray(SearchWordsColumn)}, false);
        if (probe.error != NoError) {
            m_errorText = probe.text;
            ServerStore::release(m_server->conn);
            m_server.reset();
            m_files.clear();
            m_sources.clear();
            return;
        }
        if (probe.number(0, 0) == 0)
            continue;
        const SearchSource& s = sources[size_t(i)];
        QString select = QStringLiteral("SELECT \"_id\", %1, substr(%2, 1, %3)")
                             .arg(quoted(s.idField), quoted(s.titleField))
                             .arg(HitTitleLength);
        QStringList inner{QStringLiteral("\"_id\""), quoted(SearchWordsColumn)};
        for (const char* c : s.columns)
            inner << quoted(c);
        inner << quoted(s.idField) << quoted(s.titleField);
        inner.removeDuplicates();
        for (const char* c : s.columns)
            select += u',' + quoted(c);
        const QString words = u' ' + quoted(SearchWordsColumn) + QStringLiteral(" @@ $1::tsquery");
        // First the rows next to the place, in order: a word that many
        // records hold fills the page there at once.
        auto near = [&](const char* dir, const char* order) {
            return (select + QStringLiteral(" FROM (SELECT ") + inner.join(u',') +
                    QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE \"_id\" ") +
                    QLatin1String(dir) + QStringLiteral(" $2 ORDER BY \"_id\"") +
                    QLatin1String(order) + QStringLiteral(" LIMIT ") + QString::number(NearRows) +
                    QStringLiteral(") AS near WHERE") + words +
                    QStringLiteral(" ORDER BY \"_id\"") + QLatin1String(order) +
                    QStringLiteral(" LIMIT $3"))
                .toUtf8();
        };
        // Else the index finds the few records that hold it.
        auto byIndex = [&](const char* dir, const char* order) {
            return (select + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE") + words +
                    QStringLiteral(" AND \"_id\" ") + QLatin1String(dir) +
                    QStringLiteral(" $2 ORDER BY \"_id\" + 0") + QLatin1String(order) +
                    QStringLiteral(" LIMIT $3"))
                .toUtf8();
        };
        const QString idColumn = idKeyColumn(*decl, s.idField);
        const QByteArray byId = idColumn.isEmpty() ? QByteArray()
                                                   : (select + QStringLiteral(" FROM ") + table +
                                                      QStringLiteral(" WHERE ") + quoted(idColumn) +
                                                      QStringLiteral(" = $1 ORDER BY \"_id\""))
                                                         .toUtf8();
        const QByteArray byRows =
            (QStringLiteral("SELECT \"_id\", %1, substr(%2, 1, %3) FROM ")
                 .arg(quoted(s.idField), quoted(s.titleField))
                 .arg(HitTitleLength) +
             table + QStringLiteral(" WHERE \"_id\" = ANY($1::bigint[]) ORDER BY \"_id\""))
                .toUtf8();
        m_sources.push_back(i);
        m_files.push_back({near(">", ""), near("<", " DESC"), byIndex(">", ""),
                           byIndex("<", " DESC"), byId, byRows});
    }
}

bool ServerCatalogueIndex::read(size_t at, const SearchQuery& query, qint64 row, bool after,
                                int limit, std::vector<SearchHit>& out)
{
    const Statements& file = m_files[at];
    const std::vector<QByteArray> values{query.serverMatch.toUtf8(), QByteArray::number(row),
                                         QByteArray::number(limit)};
    ServerResult r = runOn(*m_server, after ? file.forward : file.backward, values, false);
    if (r.error == NoError && r.rows() < limit)
        r = runOn(*m_server, after ? file.forwardByIndex : file.backwardByIndex, values, false);
    if (r.error != NoError) {
        m_errorText = r.text;
        return false;
    }
    appendHits(r, m_sources[at], query.terms, out);
    return true;
}

bool ServerCatalogueIndex::readById(size_t at, const QString& id, const QStringList& terms,
                                    std::vector<SearchHit>& out)
{
    const QByteArray& sql = m_files[at].byId;
    if (sql.isEmpty())
        return true;
    const ServerResult r = runOn(*m_server, sql, {id.toUtf8()}, false);
    if (r.error != NoError) {
        m_errorText = r.text;
        return false;
    }
    appendHits(r, m_sources[at], terms, out);
    return true;
}

bool ServerCatalogueIndex::readRows(size_t at, const std::vector<qint64>& rows,
                                    std::vector<SearchHit>& out)
{
    if (rows.empty())
        return true;
    // The rows go as one array value: "{4,17,230}".
    QByteArray array("{");
    for (qint64 row : rows)
        array += QByteArray::number(row) + ',';
    array.back() = '}';
    const ServerResult r = runOn(*m_server, m_files[at].byRows, {array}, false);
    if (r.error != NoError) {
        m_errorText = r.text;
        return false;
    }
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(
            {m_sources[at], r.number(i, 0), r.text8(i, 1), r.text8(i, 2).simplified(), QString()});
    return true;
}

std::unique_ptr<CatalogueIndex> openServerCatalogueIndex(Edition edition)
{
    return std::make_unique<ServerCatalogueIndex>(edition);
}

} // namespace koral
