#pragma once
// Small pieces shared by the storage tests: SQLite's own checks on a file,
// raw row counts, damaging a file on disk, and starting the second-process
// helper.

#include "data/key_collation.h"
#include "data/keyed_file.h"
#include "data/store/sqlite/sqlite_functions.h"
#include "server_fixture.h"

#include <map>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QThread>
#include <signal.h>
#include <sqlite3.h>

namespace koral::test {

// On the server each test folder has a database of its own, by folder.
inline std::map<QString, QString>& serverDatabases()
{
    static std::map<QString, QString> databases;
    return databases;
}

// Points the store at a database of the test server (and helpers started
// from here, through KORAL_TEST_SERVER).
inline void useServerDatabase(const QString& database)
{
    ServerStore::useServer(TestCluster::shared().connection(database));
    qputenv("KORAL_TEST_SERVER", TestCluster::shared().connection(database).toUtf8());
}

// A fresh database of the test server for the current folder, made on its
// first use as a missing folder's first file is. A server that cannot start
// fails the test.
inline bool useFreshServerDatabase()
{
    QString why;
    if (!TestCluster::shared().start(&why)) {
        QTest::qFail(qPrintable(QStringLiteral("the test server does not start: ") + why), __FILE__,
                     __LINE__);
        return false;
    }
    static int counter = 0;
    const QString database = QStringLiteral("t%1_%2").arg(::getpid()).arg(++counter);
    serverDatabases()[QDir::currentPath()] = database;
    useServerDatabase(database);
    return true;
}

// Makes a folder of the temporary folder for the running test function and
// data row its current folder; returns the folder it was before. With the
// tests on the server, the folder's catalogue is a fresh database.
inline QString enterTestFolder(const QString& base)
{
    const QString previous = QDir::currentPath();
    const QString sub = base + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                        QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())));
    QDir().mkpath(sub);
    QDir::setCurrent(sub);
    if (testsOnServer())
        useFreshServerDatabase();
    return previous;
}

// Makes folder current together with its catalogue (its database, on the server).
inline void enterCatalogue(const QString& folder)
{
    QDir::setCurrent(folder);
    if (!testsOnServer())
        return;
    auto it = serverDatabases().find(QDir::currentPath());
    if (it != serverDatabases().end())
        useServerDatabase(it->second);
}

// Copies the catalogue of the current folder for folder: on the server a copy
// of the folder's database (which nobody may use meanwhile).
inline bool copyServerCatalogue(const QString& folder)
{
    QDir().mkpath(folder);
    const QString source = serverDatabases()[QDir::currentPath()];
    static int counter = 0;
    const QString target = QStringLiteral("c%1_%2").arg(::getpid()).arg(++counter);
    ServerStore::drain();
    const QByteArray info = TestCluster::shared().connection(QStringLiteral("postgres")).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    bool ok = false;
    for (int attempt = 0; attempt < 50 && !ok && PQstatus(c) == CONNECTION_OK; ++attempt) {
        PGresult* r = PQexec(c, QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"")
                                    .arg(target, source)
                                    .toUtf8()
                                    .constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            QThread::msleep(100); // a station of the last round still leaving
    }
    PQfinish(c);
    serverDatabases()[QDir(folder).absolutePath()] = target;
    return ok;
}

// Read/write, so that a journal left by a killed process is rolled back first,
// as the next open of the program does.
inline QString sqliteCheck(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    registerKeyCollation(db);
    sqlite3_stmt* stmt = nullptr;
    QString result = QStringLiteral("no answer");
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// Runs statements on a file as another program would; true when they ran.
inline bool sqliteExec(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool ran =
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

// A single value of a query on a file (-1 when the query fails).
inline qint64 sqliteValue(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    registerKeyCollation(db);
    sqlite3_stmt* stmt = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

// A single value of a query on the file of that name, wherever the tests
// keep their files (see serverValue()).
inline qint64 storeValue(const QString& file, const QString& sql)
{
    return testsOnServer() ? serverValue(file, sql) : sqliteValue(KeyedFile::pathFor(file), sql);
}

// Overwrites the root page of an index with garbage, as a damaged disk would.
inline bool damageIndex(const QString& path, const QString& index)
{
    const qint64 root = sqliteValue(
        path, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = '%1'").arg(index));
    const qint64 pageSize = sqliteValue(path, QStringLiteral("PRAGMA page_size"));
    if (root <= 1 || pageSize <= 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((root - 1) * pageSize))
        return false;
    QByteArray junk(int(pageSize), '\x5a');
    return f.write(junk) == pageSize;
}

// A page of a table or index: its root, or a leaf from the middle of that
// tree's leaves (where the open's probe of the ends and of a few samples does
// not look), as dbstat lists them; 0 when there is none.
inline qint64 pageOf(const QString& path, const QString& tree, bool root)
{
    if (root)
        return sqliteValue(
            path, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = '%1'").arg(tree));
    const qint64 leaves = sqliteValue(
        path, QStringLiteral("SELECT count(*) FROM dbstat WHERE name = '%1' AND pagetype = 'leaf'")
                  .arg(tree));
    return sqliteValue(path, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND "
                                            "pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET %2")
                                 .arg(tree)
                                 .arg(leaves / 6));
}

// Garbage over one page of a file, as a damaged disk leaves it.
inline bool damagePage(const QString& path, qint64 page)
{
    const qint64 pageSize = sqliteValue(path, QStringLiteral("PRAGMA page_size"));
    QFile f(path);
    if (page <= 1 || pageSize <= 0 || !f.open(QIODevice::ReadWrite) ||
        !f.seek((page - 1) * pageSize))
        return false;
    return f.write(QByteArray(int(pageSize), '\x5a')) == pageSize;
}

inline QString helperProgram()
{
    return QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_storage");
}

// Starts the helper in folder and waits until it prints its first line.
inline bool startHelper(QProcess& p, const QString& folder, const QStringList& args,
                        QByteArray* firstLine = nullptr, int waitMs = 10000)
{
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(helperProgram(), QStringList{folder} + args);
    if (!p.waitForStarted(5000))
        return false;
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(waitMs))
            return false;
    }
    const QByteArray line = p.readLine().trimmed();
    if (firstLine)
        *firstLine = line;
    return true;
}

// Waits for the helper's next line; true when it is line.
inline bool nextLineIs(QProcess& p, const QByteArray& line, int waitMs = 10000)
{
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(waitMs))
            return false;
    }
    return p.readLine().trimmed() == line;
}

// Opens a helper's gate (a line on its input) and waits until it has passed it.
inline bool release(QProcess& p)
{
    p.write("go\n");
    return p.waitForBytesWritten(5000) && nextLineIs(p, "going");
}

// True once the helper has ended (at once when it already has).
inline bool ended(QProcess& p, int ms = 10000)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(ms);
}

// kill -9 of the helper, if it still runs (never of anything else).
inline void killHelper(QProcess& p)
{
    const qint64 pid = p.processId();
    if (pid > 0 && p.state() == QProcess::Running)
        ::kill(pid_t(pid), SIGKILL);
    p.waitForFinished(5000);
}

} // namespace koral::test
