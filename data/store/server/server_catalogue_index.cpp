// The catalogue's word index on the server: each searched file's words
// column, read near the place first and through its index for rare words.

#include "data/store/server/server_catalogue_index.h"

#include "data/search_index.h"
#include "data/server_store.h"
#include "data/sql_name.h"
#include "data/store/server/server_file.h"

#include <algorithm>

namespace koral {

namespace {

// Rows read in order from the place before the server's index is asked.
constexpr int NearRows = 5000;

// The spans of a text's words: runs of letters, digits and their marks.
std::vector<std::pair<qsizetype, qsizetype>> wordSpans(const QString& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const QChar::Category cat = QChar::category(c);
        const bool inWord = QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing ||
                            cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            spans.emplace_back(start, i);
            start = -1;
        }
        i += width - 1;
    }
    if (start >= 0)
        spans.emplace_back(start, text.size());
    return spans;
}

bool matchesTerm(const QString& word, const QStringList& terms)
{
    for (const QString& t : terms)
        if (t.endsWith(u'*') ? word.startsWith(QStringView(t).chopped(1)) : word == t)
            return true;
    return false;
}

// The words around the first match in the first text that holds one, the
// matches marked as the index's own snippet marks them.
QString snippetOf(const QStringList& texts, const QStringList& terms)
{
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& text : texts) {
            const auto spans = wordSpans(text);
            const qsizetype n = qsizetype(spans.size());
            std::vector<bool> hit(spans.size());
            qsizetype first = -1;
            for (qsizetype i = 0; i < n; ++i) {
                hit[size_t(i)] = matchesTerm(
                    searchWords(text.mid(spans[size_t(i)].first,
                                         spans[size_t(i)].second - spans[size_t(i)].first)),
                    terms);
                if (hit[size_t(i)] && first < 0)
                    first = i;
            }
            // Without a match anywhere (a phrase of no words), the first words.
            if (n == 0 || (first < 0 && pass == 0))
                continue;
            const qsizetype start =
                std::max<qsizetype>(0, std::min<qsizetype>(first - 2, n - HitSnippetWords));
            const qsizetype end = std::min<qsizetype>(n, start + HitSnippetWords);
            QString out = start > 0 ? QStringLiteral("…") : QString();
            qsizetype at = spans[size_t(start)].first;
            for (qsizetype i = start; i < end; ++i) {
                const auto [from, to] = spans[size_t(i)];
                out += text.mid(at, from - at);
                if (hit[size_t(i)])
                    out += QChar(HitStart) + text.mid(from, to - from) + QChar(HitEnd);
                else
                    out += text.mid(from, to - from);
                at = to;
            }
            if (end < n)
                out += QStringLiteral("…");
            return out;
        }
    return {};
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
    bool isOpen() const override { return m_server != nullptr; }

private:
    struct Statements
    {
        QByteArray forward, backward;
        // The same over the index alone, for words that the rows next to the
        // place do not hold often enough.
        QByteArray forwardByIndex, backwardByIndex;
    };
    std::unique_ptr<ServerLink> m_server;
    std::vector<Statements> m_files;
};

} // namespace

ServerCatalogueIndex::ServerCatalogueIndex(Edition edition)
{
    int error = 0;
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
        if (probe.error) {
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
        m_sources.push_back(i);
        m_files.push_back(
            {near(">", ""), near("<", " DESC"), byIndex(">", ""), byIndex("<", " DESC")});
    }
}

bool ServerCatalogueIndex::read(size_t at, const SearchQuery& query, qint64 row, bool after,
                                int limit, std::vector<SearchHit>& out)
{
    const Statements& file = m_files[at];
    const int source = m_sources[at];
    const std::vector<QByteArray> values{query.serverMatch.toUtf8(), QByteArray::number(row),
                                         QByteArray::number(limit)};
    ServerResult r = runOn(*m_server, after ? file.forward : file.backward, values, false);
    if (!r.error && r.rows() < limit)
        r = runOn(*m_server, after ? file.forwardByIndex : file.backwardByIndex, values, false);
    if (r.error) {
        m_errorText = r.text;
        return false;
    }
    const int columns = int(searchSources()[size_t(source)].columns.size());
    for (int i = 0; i < r.rows(); ++i) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << r.text8(i, 3 + c);
        out.push_back({source, r.number(i, 0), r.text8(i, 1), r.text8(i, 2).simplified(),
                       snippetOf(texts, query.terms).simplified()});
    }
    return true;
}

std::unique_ptr<CatalogueIndex> openServerCatalogueIndex(Edition edition)
{
    return std::make_unique<ServerCatalogueIndex>(edition);
}

} // namespace koral
