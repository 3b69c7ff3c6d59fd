#include "catalog/link_results.h"

#include "data/error_codes.h"
#include "data/keyed_file.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace koral {

namespace {

const char* const Schema = "CREATE TABLE IF NOT EXISTS LINKCHK(URL TEXT PRIMARY KEY NOT NULL, "
                           "RESULT INTEGER NOT NULL, STATUS INTEGER NOT NULL, FINAL_URL TEXT, "
                           "ERROR TEXT, CHECKED INTEGER NOT NULL)";

// One connection on the results file, closed with the scope.
struct Connection
{
    sqlite3* db = nullptr;
    explicit Connection(bool create)
    {
        const int flags =
            create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
        if (sqlite3_open_v2(link_results::path().toUtf8().constData(), &db, flags, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
            return;
        }
        sqlite3_busy_timeout(db, 2000);
    }
    ~Connection() { sqlite3_close(db); }
    bool exec(const char* sql)
    {
        return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

void bindText(sqlite3_stmt* st, int i, const QString& s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
}

} // namespace

namespace link_results {

QString path()
{
    return KeyedFile::pathFor(QStringLiteral("LINKCHK"));
}

int save(const std::vector<LinkResult>& results, qint32 day)
{
    Connection c(true);
    if (!c.exec(Schema) || !c.exec("BEGIN IMMEDIATE"))
        return FileSystemError;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db,
                           "INSERT OR REPLACE INTO LINKCHK(URL, RESULT, STATUS, FINAL_URL, ERROR, "
                           "CHECKED) VALUES (?, ?, ?, ?, ?, ?)",
                           -1, &st, nullptr) != SQLITE_OK)
        return FileSystemError;
    bool ok = true;
    for (const LinkResult& r : results) {
        if (r.state == LinkResult::Unchecked)
            continue;
        bindText(st, 1, r.url);
        sqlite3_bind_int(st, 2, int(r.state));
        sqlite3_bind_int(st, 3, r.status);
        bindText(st, 4, r.finalUrl);
        bindText(st, 5, r.error);
        sqlite3_bind_int(st, 6, day);
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (!ok || !c.exec("COMMIT")) {
        c.exec("ROLLBACK");
        return FileSystemError;
    }
    return NoError;
}

QHash<QString, StoredLinkResult> read()
{
    QHash<QString, StoredLinkResult> out;
    if (!QFileInfo::exists(path()))
        return out;
    Connection c(false);
    sqlite3_stmt* st = nullptr;
    if (!c.db || sqlite3_prepare_v2(c.db,
                                    "SELECT URL, RESULT, STATUS, FINAL_URL, ERROR, CHECKED FROM "
                                    "LINKCHK",
                                    -1, &st, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        StoredLinkResult r;
        r.url = columnText(st, 0);
        const int state = sqlite3_column_int(st, 1);
        if (state >= LinkResult::Unchecked && state <= LinkResult::Dead)
            r.state = LinkResult::State(state);
        r.status = sqlite3_column_int(st, 2);
        r.finalUrl = columnText(st, 3);
        r.error = columnText(st, 4);
        r.checked = sqlite3_column_int(st, 5);
        out.insert(r.url, r);
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace link_results

} // namespace koral
