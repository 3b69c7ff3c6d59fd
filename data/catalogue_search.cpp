#include "data/catalogue_search.h"

#include "data/keyed_file.h"
#include "data/search_index.h"
#include "data/server_store.h"
#include "data/sql_name.h"

#include <algorithm>
#include <limits>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace koral {

namespace {

constexpr qint64 Beyond = std::numeric_limits<qint64>::max();
constexpr int TitleLength = 200;
constexpr int SnippetWords = 12;

QString textOf(sqlite3_stmt* stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

} // namespace

QString SearchHit::kind() const
{
    return QLatin1String(searchSources()[size_t(source)].kind);
}

QString SearchHit::label() const
{
    return QLatin1String(searchSources()[size_t(source)].label);
}

QString SearchHit::form() const
{
    return QLatin1String(searchSources()[size_t(source)].form);
}

CatalogueSearch::CatalogueSearch(Edition edition)
{
    if (ServerStore::active()) {
        m_errorText =
            QStringLiteral("the search reads the data folder's files, not the database server");
        return;
    }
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
    attach(edition);
}

CatalogueSearch::~CatalogueSearch()
{
    sqlite3_close_v2(m_db);
}

void CatalogueSearch::attach(Edition edition)
{
    const std::vector<SearchSource>& sources = searchSources();
    for (int i = 0; i < int(sources.size()); ++i) {
        const FileDecl* decl = Dictionary::file(QLatin1String(sources[size_t(i)].label), edition);
        if (!decl)
            continue;
        const QString path =
            QFileInfo(KeyedFile::pathFor(QLatin1String(decl->label))).absoluteFilePath();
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
                .arg(TitleLength)
                .arg(SnippetWords)
                .arg(schema, quoted(decl->table));
        const QString byRow = u' ' + index + QStringLiteral(".rowid");
        m_files.push_back(
            {i, schema,
             (select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" > ?2 ORDER BY") + byRow +
              QStringLiteral(" LIMIT ?3"))
                 .toUtf8(),
             (select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" < ?2 ORDER BY") + byRow +
              QStringLiteral(" DESC LIMIT ?3"))
                 .toUtf8()});
    }
}

bool CatalogueSearch::setQuery(const QString& text)
{
    m_query = parseSearchQuery(text);
    return m_query.ok();
}

bool CatalogueSearch::read(const Attached& file, qint64 row, bool after, int limit,
                           std::vector<SearchHit>& out)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray& sql = after ? file.forward : file.backward;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    const QByteArray match = m_query.match.toUtf8();
    sqlite3_bind_text(stmt, 1, match.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, row);
    sqlite3_bind_int(stmt, 3, limit);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out.push_back({file.source, sqlite3_column_int64(stmt, 0), textOf(stmt, 1),
                       textOf(stmt, 2).simplified(), textOf(stmt, 3).simplified()});
    if (rc != SQLITE_DONE)
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

std::vector<SearchHit> CatalogueSearch::page(const SearchPlace& place, int count, bool backward)
{
    if (!m_db)
        return {};
    m_errorText.clear();
    std::vector<SearchHit> out;
    if (m_query.match.isEmpty() || count <= 0)
        return out;
    if (!backward) {
        for (const Attached& f : m_files) {
            if (f.source < place.source)
                continue;
            const qint64 after = f.source == place.source ? place.row : 0;
            if (!read(f, after, true, count - int(out.size()), out))
                return {};
            if (int(out.size()) >= count)
                break;
        }
        return out;
    }
    for (auto f = m_files.rbegin(); f != m_files.rend(); ++f) {
        if (f->source > place.source)
            continue;
        const qint64 before = f->source == place.source ? place.row : Beyond;
        if (!read(*f, before, false, count - int(out.size()), out))
            return {};
        if (int(out.size()) >= count)
            break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<SearchHit> CatalogueSearch::lastPage(int count)
{
    return page({std::numeric_limits<int>::max(), Beyond}, count, true);
}

} // namespace koral
