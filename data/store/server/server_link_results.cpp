// The link results of a catalogue on the database server: one table of the
// catalogue's database, written by any station, every value bound.

#include "data/error_codes.h"
#include "data/link_result_store.h"
#include "data/server_store.h"
#include "data/store/server/server_result.h"

namespace koral {

namespace {

const char* const Table = R"("LINKCHK"."LINKCHK")";

using Result = ServerRows;

class LinkResultTable : public LinkResultStore
{
public:
    ErrorCode save(const std::vector<LinkRecord>& rows) override
    {
        pg_conn* conn = connect();
        if (!conn)
            return m_error;
        // Two stations making the table at once: the one that loses tries again.
        bool made = false;
        for (int attempt = 0; attempt < 2 && !made; ++attempt)
            made = run(conn, "CREATE SCHEMA IF NOT EXISTS \"LINKCHK\"") &&
                   run(conn, QByteArray("CREATE TABLE IF NOT EXISTS ") + Table +
                                 "(url text PRIMARY KEY, result integer NOT NULL, status "
                                 "integer NOT NULL, first_status integer NOT NULL, final_url "
                                 "text, reason text, note text, checked integer NOT NULL)");
        bool ok = made && run(conn, "BEGIN");
        const QByteArray insert =
            QByteArray("INSERT INTO ") + Table +
            "(url, result, status, first_status, final_url, reason, note, checked) VALUES ($1, "
            "$2, $3, $4, $5, $6, $7, $8) ON CONFLICT (url) DO UPDATE SET result = "
            "EXCLUDED.result, status = EXCLUDED.status, first_status = EXCLUDED.first_status, "
            "final_url = EXCLUDED.final_url, reason = EXCLUDED.reason, note = EXCLUDED.note, "
            "checked = EXCLUDED.checked";
        for (size_t i = 0; ok && i < rows.size(); ++i) {
            const LinkRecord& r = rows[i];
            const QByteArray values[] = {r.url.toUtf8(),
                                         QByteArray::number(r.result),
                                         QByteArray::number(r.status),
                                         QByteArray::number(r.firstStatus),
                                         r.finalUrl.toUtf8(),
                                         r.reason.toUtf8(),
                                         r.note.toUtf8(),
                                         QByteArray::number(r.checked)};
            const char* params[8];
            for (int v = 0; v < 8; ++v)
                params[v] = values[v].constData();
            const Result res{
                PQexecParams(conn, insert.constData(), 8, nullptr, params, nullptr, nullptr, 0)};
            ok = res.ok() || failed(conn);
        }
        ok = ok && run(conn, "COMMIT");
        if (!ok)
            run(conn, "ROLLBACK");
        ServerStore::release(conn);
        return ok ? NoError : FileSystemError;
    }

    QHash<QString, LinkRecord> read() override
    {
        QHash<QString, LinkRecord> out;
        m_errorText.clear();
        pg_conn* conn = connect();
        if (!conn)
            return out;
        const Result exists{PQexec(conn, "SELECT to_regclass('\"LINKCHK\".\"LINKCHK\"')")};
        if (exists.ok() && PQntuples(exists.r) == 1 && !PQgetisnull(exists.r, 0, 0)) {
            const Result res{PQexec(conn, QByteArray("SELECT url, result, status, first_status, "
                                                     "final_url, reason, note, checked FROM ") +
                                              Table)};
            if (!res.ok())
                failed(conn);
            for (int row = 0; res.ok() && row < PQntuples(res.r); ++row) {
                auto text = [&](int c) { return QString::fromUtf8(PQgetvalue(res.r, row, c)); };
                LinkRecord r{text(0), text(1).toInt(), text(2).toInt(), text(3).toInt(),
                             text(4), text(5),         text(6),         text(7).toInt()};
                out.insert(r.url, r);
            }
        } else if (!exists.ok()) {
            failed(conn);
        }
        ServerStore::release(conn);
        return out;
    }

    QString where() const override
    {
        return QStringLiteral("LINKCHK on ") + ServerStore::shownConnection();
    }

private:
    ErrorCode m_error = NoError;

    pg_conn* connect()
    {
        QString text;
        pg_conn* conn = ServerStore::acquire(&m_error, &text);
        if (!conn)
            m_errorText = text;
        return conn;
    }
    bool failed(pg_conn* conn)
    {
        m_errorText = ServerStore::withoutPassword(QString::fromUtf8(PQerrorMessage(conn)));
        return false;
    }
    bool run(pg_conn* conn, const QByteArray& sql)
    {
        const Result res{PQexec(conn, sql.constData())};
        return res.ok() || failed(conn);
    }
};

} // namespace

std::unique_ptr<LinkResultStore> linkResultTable()
{
    return std::make_unique<LinkResultTable>();
}

} // namespace koral
