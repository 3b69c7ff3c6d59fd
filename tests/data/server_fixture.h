#pragma once
// A throwaway database server for the storage tests: a cluster made with
// initdb in a temporary folder and run with pg_ctl on a free local port, as an
// unprivileged user (the server refuses to run as root, so under root it runs
// through runuser as "postgres" or "nobody", in a folder owned by that user).
// It starts at its first use and stops when the test program ends; it is
// never a system service. The login takes a password, so that tests see the
// password kept out of every text.
//
// With KORAL_TEST_STORE=server in the environment the storage tests run on it:
// every test folder then gets a database of its own on the cluster.

#include "data/server_store.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

namespace koral::test {

class TestCluster
{
public:
    static TestCluster& shared()
    {
        static TestCluster cluster;
        return cluster;
    }

    // Starts the cluster on first use; false with *why when it cannot start.
    bool start(QString* why)
    {
        if (m_running)
            return true;
        if (!m_why.isEmpty()) {
            *why = m_why;
            return false;
        }
        m_running = doStart(&m_why);
        if (!m_running)
            *why = m_why;
        return m_running;
    }

    int port() const { return m_port; }
    QString password() const { return m_password; }
    QString user() const { return QStringLiteral("koral"); }
    // A connection string to a database of the cluster.
    QString connection(const QString& database, const QString& password = {}) const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 user=koral password=%2 dbname=%3")
            .arg(m_port)
            .arg(password.isEmpty() ? m_password : password, database);
    }
    // The server's log (what it was told and refused).
    QString log() const
    {
        QFile f(m_dir + QStringLiteral("/server.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Stops and starts the cluster again (a server that went away and came back).
    bool stopServer()
    {
        return runAs({binary("pg_ctl"), "-D", data(), "-m", "fast", "-w", "stop"});
    }
    bool startServer(QString* why) { return startPostmaster(why); }

    ~TestCluster() { stop(); }

private:
    bool m_running = false;
    QString m_why;
    QString m_dir;
    int m_port = 0;
    QString m_password;
    QString m_runAs; // the user the server runs as when the tests run as root

    QString data() const { return m_dir + QStringLiteral("/data"); }

    static QString binary(const char* name)
    {
        for (const char* version : {"15", "16", "17", "14", "13"}) {
            const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/%2")
                                  .arg(QLatin1String(version), QLatin1String(name));
            if (QFile::exists(p))
                return p;
        }
        return QStandardPaths::findExecutable(QLatin1String(name));
    }

    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

    bool runAs(const QStringList& command, QString* output = nullptr, int timeoutMs = 120000)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir);
        if (m_runAs.isEmpty())
            p.start(command.first(), command.mid(1));
        else
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--")} + command);
        const bool done = p.waitForFinished(timeoutMs);
        if (output)
            *output = QString::fromUtf8(p.readAll());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    bool doStart(QString* why)
    {
        const QString initdb = binary("initdb");
        if (initdb.isEmpty()) {
            *why = QStringLiteral("initdb is not installed");
            return false;
        }
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::geteuid() == 0) {
            for (const char* user : {"postgres", "nobody"})
                if (const passwd* pw = ::getpwnam(user)) {
                    m_runAs = QString::fromLatin1(user);
                    uid = pw->pw_uid;
                    gid = pw->pw_gid;
                    break;
                }
            if (m_runAs.isEmpty()) {
                *why = QStringLiteral("no unprivileged user to run the server as");
                return false;
            }
        }
        m_dir = QDir::tempPath() + QStringLiteral("/koral-cluster-%1-%2")
                                       .arg(::getpid())
                                       .arg(QRandomGenerator::global()->generate());
        QDir().mkpath(m_dir);
        m_password = QStringLiteral("pw%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        QFile pw(m_dir + QStringLiteral("/pwfile"));
        if (!pw.open(QIODevice::WriteOnly) || pw.write(m_password.toUtf8() + '\n') < 0) {
            *why = QStringLiteral("cannot write the password file");
            return false;
        }
        pw.close();
        if (::chown(QFile::encodeName(m_dir).constData(), uid, gid) != 0 ||
            ::chown(QFile::encodeName(pw.fileName()).constData(), uid, gid) != 0) {
            *why = QStringLiteral("cannot give the cluster folder to its user");
            return false;
        }
        QString out;
        if (!runAs({initdb, "-D", data(), "-U", "koral", "--auth-local=trust",
                    "--auth-host=scram-sha-256", "--pwfile=" + pw.fileName(), "-E", "UTF8",
                    "--locale=C.UTF-8", "--no-sync"},
                   &out)) {
            *why = QStringLiteral("initdb failed: ") + out;
            return false;
        }
        return startPostmaster(why);
    }

    bool startPostmaster(QString* why)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            const QString options =
                QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c max_connections=300 "
                               "-c fsync=off -c synchronous_commit=off -c full_page_writes=off")
                    .arg(m_port)
                    .arg(m_dir);
            QString out;
            if (runAs({binary("pg_ctl"), "-D", data(), "-l", m_dir + "/server.log", "-w", "-t",
                       "60", "-o", options, "start"},
                      &out)) {
                // Ready when it takes a connection.
                const QByteArray info =
                    QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres connect_timeout=2")
                        .arg(m_port)
                        .toUtf8();
                for (int i = 0; i < 200; ++i) {
                    if (PQping(info.constData()) == PQPING_OK) {
                        watchOver();
                        return true;
                    }
                    QThread::msleep(50);
                }
                *why = QStringLiteral("the server does not take connections");
                return false;
            }
            *why = QStringLiteral("pg_ctl start failed: ") + out + log();
        }
        return false;
    }

    // A test program killed before it could stop its server (a time-out, a
    // crash) leaves nothing behind: a watcher of its own stops the server
    // and removes the folder once the program is gone.
    void watchOver()
    {
        const QString stop =
            (m_runAs.isEmpty() ? QString() : QStringLiteral("runuser -u %1 -- ").arg(m_runAs)) +
            QStringLiteral("'%1' -D '%2' -m immediate -w stop").arg(binary("pg_ctl"), data());
        const QString script =
            QStringLiteral("while [ -d /proc/%1 ]; do sleep 1; done; %2 >/dev/null 2>&1; "
                           "rm -rf '%3'")
                .arg(::getpid())
                .arg(stop, m_dir);
        QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    }

    void stop()
    {
        if (m_running)
            runAs({binary("pg_ctl"), "-D", data(), "-m", "immediate", "-w", "stop"});
        m_running = false;
        if (!m_dir.isEmpty())
            QDir(m_dir).removeRecursively();
    }
};

// Whether the storage tests run on the server (KORAL_TEST_STORE=server).
inline bool testsOnServer()
{
    return qEnvironmentVariable("KORAL_TEST_STORE") == u"server";
}

// For a second station started by a test: the store of the test that
// started it (KORAL_TEST_SERVER holds its connection string).
inline void useStoreOfStarter()
{
    const QString connection = qEnvironmentVariable("KORAL_TEST_SERVER");
    if (!connection.isEmpty())
        ServerStore::useServer(connection);
}

// One value of a query on a file's table as another program would run it:
// on the server in the file's schema, else on the file in the folder. The
// query names tables and columns in double quotes, which both understand.
// -1 when the query fails.
inline qint64 serverValue(const QString& file, const QString& sql)
{
    const QByteArray info = TestCluster::shared().connection(ServerStore::database()).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    qint64 n = -1;
    if (PQstatus(c) == CONNECTION_OK) {
        char* schema =
            PQescapeIdentifier(c, file.toUtf8().constData(), size_t(file.toUtf8().size()));
        PQclear(PQexec(c, (QByteArray("SET search_path TO ") + schema).constData()));
        PQfreemem(schema);
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            n = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        else if (PQresultStatus(r) == PGRES_COMMAND_OK)
            n = 0;
        PQclear(r);
    }
    PQfinish(c);
    return n;
}

} // namespace koral::test
