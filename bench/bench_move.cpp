// The whole-catalogue copy to a database server beside psql's \copy of the
// same rows into tables of the same layout (the same indexes and the computed
// words column), in one run.
//   bench_move [ITEMS] [ROUNDS]        (defaults 100000 and 20)
// The items are generated into /tmp/koral-bench-server/ITEMS (kept between
// runs, shared with bench_server) and copied to a throwaway server that the
// run starts and stops. A first copy, not timed, gives the rows that psql
// then reads (each file's table written out by COPY TO) and is checked column
// for column against the files in the folder. Every round makes a fresh
// database, takes both sides in turn (each going first every other round)
// and checks that both hold the same rows in every column of every file,
// and that the copy's row sequences continue after its rows.
#include "command_line.h"
#include "data_generator.h"

#include "data/catalogue_move.h"
#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "data/server_store.h"
#include "data/sql_name.h"
#include "tests/data/server_fixture.h"

#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

using namespace koral;

namespace {

constexpr quint32 Seed = 7;
const QString AnchorPrefix = QStringLiteral("anchor_");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QByteArray q(const QString& name)
{
    return quoted(name).toUtf8();
}

struct Connection
{
    PGconn* conn;
    explicit Connection(const QString& info) : conn(PQconnectdb(info.toUtf8().constData())) {}
    ~Connection() { PQfinish(conn); }
    // Runs a statement; its first value (empty for none), failing loudly.
    QByteArray value(const QByteArray& sql, bool* ok = nullptr)
    {
        PGresult* r = PQexec(conn, sql.constData());
        const ExecStatusType s = PQresultStatus(r);
        const bool good = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
        if (!good)
            std::fprintf(stderr, "%s: %s\n", sql.constData(), PQresultErrorMessage(r));
        if (ok)
            *ok = good;
        const QByteArray v = good && PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : "";
        PQclear(r);
        return v;
    }
};

// The catalogue's files that the folder holds.
std::vector<const FileDecl*> filesIn(const QString& folder)
{
    std::vector<const FileDecl*> files = Dictionary::files(Edition::Full);
    files.push_back(&Dictionary::versionFile());
    std::vector<const FileDecl*> present;
    for (const FileDecl* d : files)
        if (QFileInfo::exists(
                KeyedFile::pathFor(QDir(folder).absoluteFilePath(QLatin1String(d->label)))))
            present.push_back(d);
    return present;
}

QByteArray table(const QString& schema, const FileDecl& d)
{
    return q(schema) + '.' + q(QLatin1String(d.table));
}

// The columns a row is written with: all but the computed ones.
QByteArray storedColumns(Connection& c, const FileDecl& d)
{
    return c.value("SELECT string_agg(quote_ident(attname), ',' ORDER BY attnum) FROM "
                   "pg_attribute WHERE attrelid = '" +
                   table(QLatin1String(d.label), d) +
                   "'::regclass AND attnum > 0 AND NOT attisdropped AND attgenerated = ''");
}

// Every row of the file in the folder against the same row on the server,
// in every column that both have; the number of rows that differ.
qint64 compareWithFolder(Connection& c, const QString& folder, const FileDecl& d, qint64* rows)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(
        KeyedFile::pathFor(QDir(folder).absoluteFilePath(QLatin1String(d.label))));
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList serverColumns =
        QString::fromUtf8(c.value("SELECT string_agg(attname, ',' ORDER BY attnum) FROM "
                                  "pg_attribute WHERE attrelid = '" +
                                  table(QLatin1String(d.label), d) +
                                  "'::regclass AND attnum > 0 AND NOT attisdropped"))
            .split(u',');
    QStringList both;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(" + q(QLatin1String(d.table)) + ")").constData(), -1,
                       &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        if (serverColumns.contains(name))
            both << quoted(name);
    }
    sqlite3_finalize(info);
    const QByteArray list = both.join(u',').toUtf8();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db, ("SELECT " + list + " FROM " + q(QLatin1String(d.table)) + " ORDER BY _id").constData(),
        -1, &s, nullptr);
    c.value("BEGIN");
    c.value("DECLARE rows NO SCROLL CURSOR FOR SELECT " + list + " FROM " +
            table(QLatin1String(d.label), d) + " ORDER BY \"_id\"");
    qint64 differ = 0;
    *rows = 0;
    bool folderLeft = sqlite3_step(s) == SQLITE_ROW;
    for (;;) {
        PGresult* r = PQexec(c.conn, "FETCH 10000 FROM rows");
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i, ++*rows) {
            if (!folderLeft) {
                ++differ;
                continue;
            }
            bool same = true;
            for (int col = 0; col < int(both.size()); ++col) {
                const QByteArray server =
                    PQgetisnull(r, i, col)
                        ? QByteArray("\\N")
                        : QByteArray(PQgetvalue(r, i, col), PQgetlength(r, i, col));
                const int type = sqlite3_column_type(s, col);
                const QByteArray local =
                    type == SQLITE_NULL ? QByteArray("\\N")
                    : type == SQLITE_INTEGER
                        ? QByteArray::number(sqlite3_column_int64(s, col))
                        : QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                                     sqlite3_column_bytes(s, col));
                if (server != local) {
                    if (differ < 5)
                        std::fprintf(stderr, "%s row %s column %s: server '%s', folder '%s'\n",
                                     d.label, PQgetvalue(r, i, 0), qPrintable(both[col]),
                                     server.left(80).constData(), local.left(80).constData());
                    same = false;
                }
            }
            differ += same ? 0 : 1;
            folderLeft = sqlite3_step(s) == SQLITE_ROW;
        }
        PQclear(r);
        if (n == 0)
            break;
    }
    while (folderLeft) {
        ++differ;
        folderLeft = sqlite3_step(s) == SQLITE_ROW;
    }
    c.value("COMMIT");
    sqlite3_finalize(s);
    sqlite3_close(db);
    return differ;
}

// Writes the file's table on the server out in COPY's text form.
bool writeOut(Connection& c, const FileDecl& d, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    PGresult* r = PQexec(c.conn, ("COPY " + table(QLatin1String(d.label), d) + '(' +
                                  storedColumns(c, d) + ") TO STDOUT")
                                     .constData());
    const bool copying = PQresultStatus(r) == PGRES_COPY_OUT;
    PQclear(r);
    if (!copying)
        return false;
    char* buffer = nullptr;
    int n;
    while ((n = PQgetCopyData(c.conn, &buffer, 0)) > 0) {
        out.write(buffer, n);
        PQfreemem(buffer);
    }
    while (PGresult* end = PQgetResult(c.conn))
        PQclear(end);
    return n == -1;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_move",
                                   "[ITEMS] [ROUNDS]",
                                   "The catalogue's copy to a throwaway database server beside "
                                   "psql's \\copy of the same rows (defaults 100000 and 20).",
                                   {},
                                   {},
                                   2});
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const int items = app.arguments().value(1, QStringLiteral("100000")).toInt();
    const int rounds = app.arguments().value(2, QStringLiteral("20")).toInt();
    const QString folder = QStringLiteral("/tmp/koral-bench-server/%1").arg(items);
    const QString rowsFolder = QStringLiteral("/tmp/koral-bench-move/%1").arg(items);
    QDir().mkpath(folder);
    QDir().mkpath(rowsFolder);
    QDir::setCurrent(folder);
    bench::ensureItems(Seed, items);
    const std::vector<const FileDecl*> files = filesIn(folder);

    test::TestCluster& cluster = test::TestCluster::shared();
    QString why;
    if (!cluster.start(&why)) {
        std::fprintf(stderr, "the server does not start: %s\n", qPrintable(why));
        return 1;
    }
    Connection admin(cluster.connection(QStringLiteral("postgres")));
    auto freshDatabase = [&](const QString& name) {
        ServerStore::drain();
        admin.value("DROP DATABASE IF EXISTS " + q(name) + " WITH (FORCE)");
        admin.value("CREATE DATABASE " + q(name));
        ServerStore::useServer(cluster.connection(name));
    };
    // The processor time of this process while it copies: what the copy
    // spends beside the server.
    double cpu = 0;
    auto processorSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    auto move = [&] {
        QElapsedTimer t;
        const double before = processorSeconds();
        t.start();
        if (CatalogueMove::toServer(folder, {}, &why) != NoError) {
            std::fprintf(stderr, "copy to the server: %s\n", qPrintable(why));
            std::exit(1);
        }
        const double seconds = t.nsecsElapsed() / 1e9;
        cpu = processorSeconds() - before;
        return seconds;
    };

    // The rows psql reads: those of a first copy, checked against the folder.
    freshDatabase(QStringLiteral("move_rows"));
    std::printf("first copy of %d items: %.1f s\n", items, move());
    Connection first(cluster.connection(QStringLiteral("move_rows")));
    qint64 differ = 0;
    QByteArray script;
    for (const FileDecl* d : files) {
        qint64 rows = 0;
        differ += compareWithFolder(first, folder, *d, &rows);
        std::printf("  %s: %lld rows checked against the folder\n", d->label,
                    static_cast<long long>(rows));
        const QString path = QDir(rowsFolder).absoluteFilePath(QLatin1String(d->label));
        if (!writeOut(first, *d, path)) {
            std::fprintf(stderr, "cannot write out %s\n", d->label);
            return 1;
        }
        const QByteArray target = table(AnchorPrefix + QLatin1String(d->label), *d);
        script += "\\copy " + target + '(' + storedColumns(first, *d) + ") FROM '" +
                  QFile::encodeName(path) + "'\n";
        script += "SELECT setval(pg_get_serial_sequence('" + target +
                  "', '_id'), greatest(1, (SELECT max(\"_id\") FROM " + target + ")));\n";
    }
    const QString scriptPath = QDir(rowsFolder).absoluteFilePath(QStringLiteral("copy.sql"));
    {
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
            return 1;
    }

    // psql in one transaction, as the copy is all or nothing; the tables are
    // made beforehand by the program's own layout.
    auto anchor = [&](const QString& database) {
        for (const FileDecl* d : files) {
            KeyedFile t(*d, AnchorPrefix + QLatin1String(d->label));
            if (t.create() != NoError) {
                std::fprintf(stderr, "anchor table: %s\n", qPrintable(t.errorText()));
                std::exit(1);
            }
        }
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), cluster.password());
        psql.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        psql.start(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-1"),
                    QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"),
                    scriptPath,
                    QStringLiteral("host=127.0.0.1 port=%1 user=koral dbname=%2")
                        .arg(cluster.port())
                        .arg(database)});
        psql.waitForFinished(-1);
        const double seconds = t.nsecsElapsed() / 1e9;
        if (psql.exitCode() != 0) {
            std::fprintf(stderr, "psql: %s\n", psql.readAllStandardError().constData());
            std::exit(1);
        }
        return seconds;
    };

    std::vector<double> ours, theirs;
    int mismatches = 0;
    for (int i = 0; i < rounds; ++i) {
        const QString database = QStringLiteral("move_round");
        freshDatabase(database);
        double a = 0, b = 0;
        if (i % 2 == 0) {
            a = move();
            b = anchor(database);
        } else {
            b = anchor(database);
            a = move();
        }
        ours.push_back(a);
        theirs.push_back(b);
        // Both sides hold the same rows, every column; the copy's sequences
        // continue after its rows.
        Connection c(cluster.connection(database));
        for (const FileDecl* d : files) {
            const QByteArray mine = table(QLatin1String(d->label), *d);
            const QByteArray other = table(AnchorPrefix + QLatin1String(d->label), *d);
            const QByteArray sequence = q(QLatin1String(d->label)) + '.' +
                                        q(QLatin1String(d->table) + QStringLiteral("__id_seq"));
            const QByteArray check = "SELECT (SELECT count(*) FROM (SELECT * FROM " + mine +
                                     " EXCEPT ALL SELECT * FROM " + other +
                                     ") x) + (SELECT count(*) FROM (SELECT * "
                                     "FROM " +
                                     other + " EXCEPT ALL SELECT * FROM " + mine +
                                     ") y) + (SELECT CASE WHEN (SELECT last_value FROM " +
                                     sequence + ") = greatest(1, (SELECT max(\"_id\") FROM " +
                                     mine + ")) THEN 0 ELSE 1 END)";
            bool ok = false;
            const qint64 wrong = c.value(check, &ok).toLongLong();
            if (!ok || wrong != 0) {
                ++mismatches;
                std::fprintf(stderr, "round %d, %s: %lld rows differ\n", i, d->label,
                             static_cast<long long>(wrong));
            }
        }
        std::printf("round %d: copy %.2f s (%.2f s of this process's processor time), psql %.2f "
                    "s (%.2fx)\n",
                    i, a, cpu, b, a / b);
        std::fflush(stdout);
    }
    ServerStore::drain();
    admin.value("DROP DATABASE IF EXISTS move_round WITH (FORCE)");
    admin.value("DROP DATABASE IF EXISTS move_rows WITH (FORCE)");

    std::printf("\n%d items, %d rounds, medians in seconds\n", items, rounds);
    std::printf(
        "| items | copy to the server | psql \\copy | copy / psql |\n|---:|---:|---:|---:|\n");
    std::printf("| %d | %.2f | %.2f | %.2f |\n", items, median(ours), median(theirs),
                median(ours) / median(theirs));
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / theirs[i]);
    std::printf("median of the rounds' own ratios %.2f, %lld rows of the first copy differ from "
                "the folder, %d checks of the rounds failed\n",
                median(ratios), static_cast<long long>(differ), mismatches);
    return differ == 0 && mismatches == 0 ? 0 : 1;
}
