#include "data/link_result_store.h"

#include "data/error_codes.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace koral {

namespace {

const char* const Columns = "URL, RESULT, STATUS, FIRST_STATUS, FINAL_URL, REASON, NOTE, CHECKED";

// One connection on the results file, closed with the scope.
struct Connection
{
    sqlite3* db = nullptr;
    Connection(const QString& path, bool create)
    {
        const int flags =
            create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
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
    QString error() const
    {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot be opened");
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

class LinkResultFile : public LinkResultStore
{
public:
    explicit LinkResultFile(QString path) : m_path(std::move(path)) {}

    ErrorCode save(const std::vector<LinkRecord>& rows) override
    {
        Connection c(m_path, true);
        // A file of an earlier version lacks the later columns.
        if (!c.exec("CREATE TABLE IF NOT EXISTS LINKCHK(URL TEXT PRIMARY KEY NOT NULL, "
                    "RESULT INTEGER NOT NULL, STATUS INTEGER NOT NULL, FINAL_URL TEXT, "
                    "ERROR TEXT, CHECKED INTEGER NOT NULL)"))
            return fail(c);
        for (const char* column :
             {"FIRST_STATUS INTEGER NOT NULL DEFAULT 0", "REASON TEXT", "NOTE TEXT"})
            c.exec(QByteArray("ALTER TABLE LINKCHK ADD COLUMN ").append(column).constData());
        if (!c.exec("BEGIN IMMEDIATE"))
            return fail(c);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c.db,
                               QByteArray("INSERT OR REPLACE INTO LINKCHK(")
                                   .append(Columns)
                                   .append(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                                   .constData(),
                               -1, &st, nullptr) != SQLITE_OK) {
            c.exec("ROLLBACK");
            return fail(c);
        }
        bool ok = true;
        for (const LinkRecord& r : rows) {
            bindText(st, 1, r.url);
            sqlite3_bind_int(st, 2, r.result);
            sqlite3_bind_int(st, 3, r.status);
            sqlite3_bind_int(st, 4, r.firstStatus);
            bindText(st, 5, r.finalUrl);
            bindText(st, 6, r.reason);
            bindText(st, 7, r.note);
            sqlite3_bind_int(st, 8, r.checked);
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (!ok || !c.exec("COMMIT")) {
            const ErrorCode rc = fail(c);
            c.exec("ROLLBACK");
            return rc;
        }
        return NoError;
    }

    QHash<QString, LinkRecord> read() override
    {
        QHash<QString, LinkRecord> out;
        m_errorText.clear();
        if (!QFileInfo::exists(m_path))
            return out;
        Connection c(m_path, false);
        sqlite3_stmt* st = nullptr;
        // Rows of an earlier version: their reason was in ERROR.
        const bool current =
            c.db && sqlite3_table_column_metadata(c.db, nullptr, "LINKCHK", "NOTE", nullptr,
                                                  nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
        const QByteArray sql =
            current ? QByteArray("SELECT ").append(Columns).append(" FROM LINKCHK")
                    : QByteArray("SELECT URL, RESULT, STATUS, 0, FINAL_URL, ERROR, '', CHECKED "
                                 "FROM LINKCHK");
        if (!c.db || sqlite3_prepare_v2(c.db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            fail(c);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            LinkRecord r;
            r.url = columnText(st, 0);
            r.result = sqlite3_column_int(st, 1);
            r.status = sqlite3_column_int(st, 2);
            r.firstStatus = sqlite3_column_int(st, 3);
            r.finalUrl = columnText(st, 4);
            r.reason = columnText(st, 5);
            r.note = columnText(st, 6);
            r.checked = sqlite3_column_int(st, 7);
            out.insert(r.url, r);
        }
        sqlite3_finalize(st);
        return out;
    }

    QString where() const override { return m_path; }

private:
    QString m_path;
    ErrorCode fail(const Connection& c)
    {
        m_errorText = c.error();
        return FileSystemError;
    }
};

} // namespace

std::unique_ptr<LinkResultStore> linkResultFile(const QString& path)
{
    return std::make_unique<LinkResultFile>(path);
}

} // namespace koral
