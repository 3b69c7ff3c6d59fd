// The catalogue's word index in the data folder: one read-only connection
// with every searched file attached, each file's full-text table read in the
// order of its rows.

#include "data/store/sqlite/sqlite_catalogue_index.h"

#include "data/keyed_file.h"
#include "data/search_index.h"
#include "data/sql_name.h"
#include "data/store/sqlite/sqlite_search_index.h"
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

// The hits of a statement's rows: row, ID, title, then the searched fields.
int appendHits(sqlite3_stmt* stmt, int source, const QStringList& terms,
               std::vector<SearchHit>& out)
{
    const int columns = int(searchSources()[size_t(source)].columns.size());
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << textOf(stmt, 3 + c);
        out.push_back({source, sqlite3_column_int64(stmt, 0), textOf(stmt, 1),
                       textOf(stmt, 2).simplified(), searchSnippet(texts, terms).simplified()});
    }
    return rc;
}

class SqliteCatalogueIndex final : public CatalogueIndex
{
public:
    explicit SqliteCatalogueIndex(Edition edition);
    ~SqliteCatalogueIndex() override { sqlite3_close_v2(m_db); }
    bool read(size_t file, const SearchQuery& query, qint64 row, bool after, int limit,
              std::vector<SearchHit>& out) override;
    bool readById(size_t file, const QString& id, const QStringList& terms,
                  std::vector<SearchHit>& out) override;
    bool readRows(size_t file, const std::vector<qint64>& rows,
                  std::vector<SearchHit>& out) override;
    bool isOpen() const override { return m_db != nullptr; }

private:
    struct Statements
    {
        QByteArray forward, backward;
        // The records whose ID is the one word searched, by the ID's key.
        QByteArray byId;
        // The record at a row.
        QByteArray byRow;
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
        // The searched fields themselves: the snippet shows each that holds
        // a word found.
        QString texts;
        for (const char* c : s.columns)
            texts += QStringLiteral(", t.") + quoted(c);
        const QString select =
            QStringLiteral("SELECT %1.rowid, t.%2, substr(t.%3, 1, %4)%5 FROM %6.%1(?1) JOIN %6.%7 "
                           "AS t ON t.\"_id\" = %1.rowid")
                .arg(index, quoted(s.idField), quoted(s.titleField))
                .arg(HitTitleLength)
                .arg(texts)
                .arg(schema, quoted(decl->table));
        const QString byRow = u' ' + index + QStringLiteral(".rowid");
        const QString idColumn = idKeyColumn(*decl, s.idField);
        const QByteArray byId =
            idColumn.isEmpty()
                ? QByteArray()
                : QStringLiteral("SELECT t.\"_id\", t.%1, substr(t.%2, 1, %3)%4 FROM %5.%6 AS t "
                                 "WHERE t.%7 = ?1 ORDER BY t.\"_id\"")
                      .arg(quoted(s.idField), quoted(s.titleField))
                      .arg(HitTitleLength)
                      .arg(texts, schema, quoted(decl->table), quoted(idColumn))
                      .toUtf8();
        const QByteArray atRow =
            QStringLiteral("SELECT t.\"_id\", t.%1, substr(t.%2, 1, %3) FROM %4.%5 AS t "
                           "WHERE t.\"_id\" = ?1")
                .arg(quoted(s.idField), quoted(s.titleField))
                .arg(HitTitleLength)
                .arg(schema, quoted(decl->table))
                .toUtf8();
        m_sources.push_back(i);
        m_files.push_back(
            {(select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" > ?2 ORDER BY") + byRow +
              QStringLiteral(" LIMIT ?3"))
                 .toUtf8(),
             (select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" < ?2 ORDER BY") + byRow +
              QStringLiteral(" DESC LIMIT ?3"))
                 .toUtf8(),
             byId, atRow});
    }
}

bool SqliteCatalogueIndex::read(size_t at, const SearchQuery& query, qint64 row, bool after,
                                int limit, std::vector<SearchHit>& out)
{
    const Statements& file = m_files[at];
    // Damage to the index shows when its table is set up (as the statement
    // is prepared) or as it is read: the file is marked for its repair.
    auto failed = [&] {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        if (isSearchIndexDamage(sqlite3_extended_errcode(m_db), m_errorText)) {
            m_damaged = m_sources[at];
            KeyedFile::noteDamage(
                KeyedFile::pathFor(QLatin1String(searchSources()[size_t(m_damaged)].label)));
        }
    };
    sqlite3_stmt* stmt = nullptr;
    const QByteArray& sql = after ? file.forward : file.backward;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        failed();
        return false;
    }
    const QByteArray match = query.match.toUtf8();
    sqlite3_bind_text(stmt, 1, match.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, row);
    sqlite3_bind_int(stmt, 3, limit);
    const int rc = appendHits(stmt, m_sources[at], query.terms, out);
    if (rc != SQLITE_DONE)
        failed();
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

bool SqliteCatalogueIndex::readById(size_t at, const QString& id, const QStringList& terms,
                                    std::vector<SearchHit>& out)
{
    const QByteArray& sql = m_files[at].byId;
    if (sql.isEmpty())
        return true;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    const QByteArray text = id.toUtf8();
    sqlite3_bind_text(stmt, 1, text.constData(), -1, SQLITE_TRANSIENT);
    appendHits(stmt, m_sources[at], terms, out);
    sqlite3_finalize(stmt);
    return true;
}

bool SqliteCatalogueIndex::readRows(size_t at, const std::vector<qint64>& rows,
                                    std::vector<SearchHit>& out)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, m_files[at].byRow.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    int rc = SQLITE_DONE;
    for (qint64 row : rows) {
        sqlite3_bind_int64(stmt, 1, row);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            out.push_back({m_sources[at], sqlite3_column_int64(stmt, 0), textOf(stmt, 1),
                           textOf(stmt, 2).simplified(), QString()});
            rc = SQLITE_DONE;
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            break;
    }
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
