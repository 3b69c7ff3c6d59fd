// The catalogue's word index in the data folder: one read-only connection
// with every searched file attached, each file's full-text table read in the
// order of its rows.

#include "data/store/sqlite/sqlite_catalogue_index.h"

#include "data/search_index.h"
#include "data/sql_name.h"
#include "data/store/store.h"

#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace koral {

namespace {

QString textOf(sqlite3_stmt* stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

class SqliteCatalogueIndex final : public CatalogueIndex
{
public:
    explicit SqliteCatalogueIndex(Edition edition);
    ~SqliteCatalogueIndex() override { sqlite3_close_v2(m_db); }
    bool read(size_t file, const SearchQuery& query, qint64 row, bool after, int limit,
              std::vector<SearchHit>& out) override;
    bool isOpen() const override { return m_db != nullptr; }

private:
    struct Statements
    {
        QByteArray forward, backward;
    };
    sqlite3* m_db = nullptr;
    std::vector<Statements> m_files;
};

} // namespace

SqliteCatalogueIndex::SqliteCatalogueIndex(Edition edition)
{
    if (sqlite3_open_v2(":memory:", &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return;
    }
    // Reading only: no trigger of a file runs here.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(m_db, 2000);

    const std::vector<SearchSource>& sources = searchSources();
    for (int i = 0; i < int(sources.size()); ++i) {
        const FileDecl* decl = Dictionary::file(QLatin1String(sources[size_t(i)].label), edition);
        if (!decl)
            continue;
        const QString path =
            QFileInfo(dataFolderPath(QLatin1String(decl->label))).absoluteFilePath();
        if (!QFileInfo::exists(path))
            continue;
        const QString schema = QStringLiteral("s%1").arg(i);
        const QByteArray uri =
            QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro";
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = (QStringLiteral("ATTACH DATABASE ? AS ") + schema).toUtf8();
        bool ok = sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_bind_text(stmt, 1, uri.constData(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
        if (!ok)
            continue;
        // A file not yet opened for writing since the index came has none.
        const QByteArray probe =
            (QStringLiteral("SELECT count(*) FROM ") + schema +
             QStringLiteral(".sqlite_schema WHERE type = 'table' AND name = ?"))
                .toUtf8();
        const QByteArray name = searchTableName(*decl).toUtf8();
        bool indexed = false;
        if (sqlite3_prepare_v2(m_db, probe.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, name.constData(), -1, SQLITE_TRANSIENT);
            indexed = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
        }
        sqlite3_finalize(stmt);
        if (!indexed) {
            sqlite3_exec(m_db, ("DETACH " + schema.toUtf8()).constData(), nullptr, nullptr,
                         nullptr);
            continue;
        }
        const SearchSource& s = sources[size_t(i)];
        const QString index = quoted(searchTableName(*decl));
        // The index by its own name: its functions take no other.
        const QString select =
            QStringLiteral("SELECT %1.rowid, t.%2, substr(t.%3, 1, %4), "
                           "snippet(%1, -1, char(2), char(3), '…', %5) FROM %6.%1(?1) JOIN %6.%7 "
                           "AS t ON t.\"_id\" = %1.rowid")
                .arg(index, quoted(s.idField), quoted(s.titleField))
                .arg(HitTitleLength)
                .arg(HitSnippetWords)
                .arg(schema, quoted(decl->table));
        const QString byRow = u' ' + index + QStringLiteral(".rowid");
        m_sources.push_back(i);
        m_files.push_back(
            {(select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" > ?2 ORDER BY") + byRow +
              QStringLiteral(" LIMIT ?3"))
                 .toUtf8(),
             (select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" < ?2 ORDER BY") + byRow +
              QStringLiteral(" DESC LIMIT ?3"))
                 .toUtf8()});
    }
}

bool SqliteCatalogueIndex::read(size_t at, const SearchQuery& query, qint64 row, bool after,
                                int limit, std::vector<SearchHit>& out)
{
    const Statements& file = m_files[at];
    const int source = m_sources[at];
    sqlite3_stmt* stmt = nullptr;
    const QByteArray& sql = after ? file.forward : file.backward;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    const QByteArray match = query.match.toUtf8();
    sqlite3_bind_text(stmt, 1, match.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, row);
    sqlite3_bind_int(stmt, 3, limit);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out.push_back({source, sqlite3_column_int64(stmt, 0), textOf(stmt, 1),
                       textOf(stmt, 2).simplified(), textOf(stmt, 3).simplified()});
    if (rc != SQLITE_DONE)
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

std::unique_ptr<CatalogueIndex> openSqliteCatalogueIndex(Edition edition)
{
    return std::make_unique<SqliteCatalogueIndex>(edition);
}

} // namespace koral
