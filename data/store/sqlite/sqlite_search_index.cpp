// The word index of a file of the data folder: SQLite's full-text table with
// the triggers that keep it, made and filled on the file's connection.

#include "data/store/sqlite/sqlite_search_index.h"

#include "data/dictionary.h"
#include "data/search_index.h"
#include "data/sql_name.h"
#include "data/store/sqlite/sqlite_key_triggers.h"

#include <map>
#include <QElapsedTimer>
#include <sqlite3.h>

namespace koral {

namespace {

constexpr const char* RowColumn = "_id";
constexpr int FillStep = 5000;

// The trigger names of every searched file, each with its index table.
const std::map<QString, QString>& triggerTables()
{
    static const std::map<QString, QString> map = [] {
        std::map<QString, QString> m;
        for (const SearchSource& s : searchSources())
            if (const FileDecl* d = Dictionary::file(QLatin1String(s.label)))
                for (const SearchIndexObject& o : searchIndexObjects(*d))
                    if (o.type == u"trigger")
                        m.emplace(o.name.toUpper(), searchTableName(*d).toUpper());
        return m;
    }();
    return map;
}

int authorize(void*, int action, const char* first, const char*, const char*, const char* trigger)
{
    if (!trigger)
        return SQLITE_OK;
    const QString name = QString::fromUtf8(trigger);
    const auto it = triggerTables().find(name.toUpper());
    // A key trigger writes its own file's table.
    const QString writes =
        it != triggerTables().end() ? it->second : keyTriggerTable(name).toUpper();
    if (writes.isEmpty())
        return SQLITE_DENY;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return first && QString::fromUtf8(first).toUpper() == writes ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

} // namespace

bool hasSearchIndex(sqlite3* db, const FileDecl& decl)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM main.sqlite_schema WHERE type = 'table' AND "
                           "name = ?",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const QByteArray name = searchTableName(decl).toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    return found;
}

int createSearchIndex(sqlite3* db, const FileDecl& decl, const std::function<void(int)>& progress,
                      QString* text)
{
    auto failed = [&](int rc) {
        if (text)
            *text = QString::fromUtf8(sqlite3_errmsg(db));
        return rc;
    };
    auto exec = [&](const QString& sql) {
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? rc : failed(rc);
    };
    auto number = [&](const QString& sql, qint64 bound, qint64* out) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, bound);
            rc = sqlite3_step(stmt);
            *out = sqlite3_column_int64(stmt, 0);
            rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_OK ? rc : failed(rc);
    };
    int rc = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (rc != SQLITE_OK)
        return rc;
    if (!hasSearchIndex(db, decl)) {
        // Triggers left by an index whose table was lost are made again with it.
        for (const SearchIndexObject& o : searchIndexObjects(decl))
            if (rc == SQLITE_OK && o.type == u"trigger")
                rc = exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + quoted(o.name));
        for (const SearchIndexObject& o : searchIndexObjects(decl))
            if (rc == SQLITE_OK)
                rc = exec(o.sql);
        // Filled in steps of rows, so that the progress moves.
        const SearchSource& s = *searchSourceOf(decl);
        const QString table = quoted(decl.table);
        const QString row = quoted(RowColumn);
        const QString step = QStringLiteral(" WHERE ") + row + QStringLiteral(" > ?1 ORDER BY ") +
                             row + QStringLiteral(" LIMIT ") + QString::number(FillStep);
        const QString fill = QStringLiteral("INSERT INTO ") + quoted(searchTableName(decl)) +
                             QStringLiteral("(rowid,") + searchColumnList(s) +
                             QStringLiteral(") SELECT ") + row + u',' + searchColumnList(s) +
                             QStringLiteral(" FROM ") + table + step;
        const QString last = QStringLiteral("SELECT coalesce(max(") + row +
                             QStringLiteral("), -1) FROM (SELECT ") + row +
                             QStringLiteral(" FROM ") + table + step + u')';
        qint64 total = 0;
        if (rc == SQLITE_OK)
            rc = number(QStringLiteral("SELECT count(*) FROM ") + table, 0, &total);
        qint64 done = 0;
        qint64 after = 0;
        while (rc == SQLITE_OK) {
            qint64 next = -1;
            rc = number(last, after, &next);
            if (rc != SQLITE_OK || next < 0)
                break;
            sqlite3_stmt* stmt = nullptr;
            rc = sqlite3_prepare_v2(db, fill.toUtf8().constData(), -1, &stmt, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_int64(stmt, 1, after);
                rc = sqlite3_step(stmt);
                rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            }
            sqlite3_finalize(stmt);
            if (rc != SQLITE_OK)
                rc = failed(rc);
            after = next;
            done += FillStep;
            if (progress && rc == SQLITE_OK)
                progress(int(std::min<qint64>(100, done * 100 / std::max<qint64>(1, total))));
        }
    }
    if (rc == SQLITE_OK)
        rc = exec(QStringLiteral("COMMIT"));
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return code ? code : rc;
    }
    return SQLITE_OK;
}

void guardIndexTriggers(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    sqlite3_set_authorizer(db, authorize, nullptr);
}

SearchIndexState checkSearchIndex(sqlite3* db, const FileDecl& decl, int budgetMs, QString* why)
{
    if (!searchSourceOf(decl) || !hasSearchIndex(db, decl))
        return SearchIndexState::Sound;
    // The check is a command written to the index: it takes the file's write
    // lock for as long as it reads, so it never waits for another station's,
    // and it is cut off when its time is up.
    QElapsedTimer clock;
    clock.start();
    const auto overTime = [](void* c) {
        const auto* t = static_cast<std::pair<QElapsedTimer*, int>*>(c);
        return t->first->elapsed() > t->second ? 1 : 0;
    };
    std::pair<QElapsedTimer*, int> deadline{&clock, budgetMs};
    sqlite3_busy_timeout(db, 0);
    sqlite3_progress_handler(db, 1000, overTime, &deadline);
    const QString index = quoted(searchTableName(decl));
    const QString sql = QStringLiteral("INSERT INTO main.") + index + u'(' + index +
                        QStringLiteral(", rank) VALUES('integrity-check', 1)");
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    const int code = sqlite3_extended_errcode(db);
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_busy_timeout(db, 2000);
    if (rc == SQLITE_OK)
        return SearchIndexState::Sound;
    if (!isSearchIndexDamage(code, text))
        return SearchIndexState::Unchecked;
    if (why)
        *why = QStringLiteral("word index: ") + text;
    return SearchIndexState::Damaged;
}

bool isSearchIndexDamage(int extendedCode, const QString& message)
{
    if ((extendedCode & 0xff) == SQLITE_CORRUPT)
        return true;
    // SQLite names the full-text table it could not set up from its storage.
    return (extendedCode & 0xff) == SQLITE_ERROR &&
           message.startsWith(QLatin1String("vtable constructor failed"));
}

} // namespace koral
