// The server module's side: the connection pool and the stores on the
// server, handed to the program through the one entry it looks up.

#include "data/error_codes.h"
#include "data/link_result_store.h"
#include "data/report_store.h"
#include "data/server_store.h"
#include "data/store/server/server_catalogue_index.h"
#include "data/store/server/server_file.h"
#include "data/store/server_side.h"

#include <libpq-fe.h>
#include <mutex>
#include <QThread>

namespace koral {

namespace {

PGconn* connectTo(const ConnectionParams& params, const QByteArray& database)
{
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [k, v] : params) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    keys.push_back("dbname");
    values.push_back(database.constData());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
}

// The key of the upgrade lock among the database's advisory locks.
constexpr const char* UpgradeLockSql = "SELECT pg_try_advisory_lock(4242, 1)";

class Side final : public ServerSide
{
public:
    QString clientVersion() const override
    {
        const int v = PQlibVersion();
        return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
    }

    bool parse(const QString& connection, ConnectionParams* params) override
    {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), &error);
        PQfreemem(error);
        if (!options)
            return false;
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (o->val)
                params->emplace_back(QByteArray(o->keyword), QByteArray(o->val));
        PQconninfoFree(options);
        return true;
    }

    pg_conn* acquire(const ConnectionParams& params, const QByteArray& database, ErrorCode* error,
                     QString* text) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                PGconn* c = m_idle.back();
                m_idle.pop_back();
                return c;
            }
        }
        PGconn* c = connectTo(params, database);
        if (PQstatus(c) == CONNECTION_OK)
            return c;
        const QString why =
            ServerStore::withoutPassword(QString::fromUtf8(PQerrorMessage(c)).trimmed());
        PQfinish(c);
        // The server says which of its refusals it is only in its text.
        if (why.contains(QLatin1String("database \"")) &&
            why.contains(QLatin1String("does not exist"))) {
            *error = FileNotFound;
            *text =
                QStringLiteral("the database %1 does not exist").arg(QString::fromUtf8(database));
        } else if (why.contains(QLatin1String("authentication failed")) ||
                   why.contains(QLatin1String("no password supplied")) ||
                   why.contains(QLatin1String("no pg_hba.conf entry"))) {
            *error = FileSystemError;
            *text = QStringLiteral("the server refused the login: ") + why;
        } else {
            *error = FileSystemError;
            *text = QStringLiteral("the server cannot be reached: ") + why;
        }
        return nullptr;
    }

    void release(pg_conn* conn, bool keep) override
    {
        if (PQstatus(conn) != CONNECTION_OK) {
            PQfinish(conn);
            return;
        }
        if (PQtransactionStatus(conn) != PQTRANS_IDLE)
            PQclear(PQexec(conn, "ROLLBACK"));
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < IdleMax && keep)
            m_idle.push_back(conn);
        else
            PQfinish(conn);
    }

    void drain() override
    {
        std::vector<PGconn*> idle;
        {
            std::lock_guard lock(m_mutex);
            idle.swap(m_idle);
        }
        for (PGconn* c : idle)
            PQfinish(c);
    }

    ErrorCode createDatabase(const ConnectionParams& params, const QByteArray& database,
                             QString* text) override
    {
        PGconn* c = connectTo(params, "postgres");
        if (PQstatus(c) != CONNECTION_OK) {
            *text = ServerStore::withoutPassword(QString::fromUtf8(PQerrorMessage(c)).trimmed());
            PQfinish(c);
            return FileSystemError;
        }
        char* name = PQescapeIdentifier(c, database.constData(), size_t(database.size()));
        PGresult* r = PQexec(c, (QByteArray("CREATE DATABASE ") + name).constData());
        PQfreemem(name);
        ErrorCode rc = NoError;
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            // 42P04: made by another station meanwhile.
            if (!state || qstrcmp(state, "42P04") != 0) {
                *text = ServerStore::withoutPassword(
                    QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
                rc = FileSystemError;
            }
        }
        PQclear(r);
        PQfinish(c);
        return rc;
    }

    pg_conn* lockUpgrades(const ConnectionParams& params, const QByteArray& database,
                          const std::function<void()>& waiting) override
    {
        PGconn* c = connectTo(params, database);
        if (PQstatus(c) != CONNECTION_OK) {
            PQfinish(c);
            return nullptr;
        }
        bool waited = false;
        for (;;) {
            PGresult* r = PQexec(c, UpgradeLockSql);
            const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
            const bool got = ok && qstrcmp(PQgetvalue(r, 0, 0), "t") == 0;
            PQclear(r);
            if (got || !ok)
                break;
            if (!waited && waiting)
                waiting();
            waited = true;
            QThread::msleep(50);
        }
        return c;
    }

    void unlockUpgrades(pg_conn* conn) override
    {
        PQfinish(conn); // ends the session, and its lock with it
    }

    std::unique_ptr<FileStore> makeStore(FileState& file) override { return makeServerStore(file); }
    std::unique_ptr<CatalogueIndex> openCatalogueIndex(Edition edition) override
    {
        return openServerCatalogueIndex(edition);
    }
    std::unique_ptr<LinkResultStore> linkResults() override { return linkResultTable(); }
    std::unique_ptr<ReportStore> reports() override { return reportTable(); }
    ErrorCode exportReports(const QString& folder, QString* error) override
    {
        return koral::exportReports(folder, error);
    }
    ErrorCode importReports(const QString& folder, QString* error) override
    {
        return koral::importReports(folder, error);
    }

private:
    static constexpr size_t IdleMax = 16;
    std::mutex m_mutex;
    std::vector<PGconn*> m_idle;
};

} // namespace

} // namespace koral

// The one symbol the module shows: its side, for a program of the same
// version only.
extern "C" __attribute__((visibility("default"))) koral::ServerSide*
koral_server_side(const char* version)
{
    static koral::Side side;
    return qstrcmp(version, KORAL_VERSION) == 0 ? &side : nullptr;
}
