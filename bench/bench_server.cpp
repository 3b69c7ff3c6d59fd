// Keyed files on the database server beside the same rows read directly over
// libpq, and beside the same keyed files in the data folder, in one run.
//   bench_server [ITEMS]          (default 1000000)
// The items are generated into /tmp/koral-bench-server/ITEMS (kept between
// runs) and copied to a throwaway server that the run starts and stops, as the
// storage tests start theirs. Each action is timed on every side in turn, the
// two sides on the server taking turns at going first, and every round checks
// that all sides read the same rows; the figures are medians in microseconds.
#include "command_line.h"
#include "data_generator.h"

#include "data/catalogue_move.h"
#include "data/dictionary.h"
#include "data/key_collation.h"
#include "data/keyed_file.h"
#include "data/server_store.h"
#include "tests/data/server_fixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <vector>

using namespace koral;

namespace {

constexpr quint32 Seed = 7;

struct Outcome
{
    int rows = 0;
    qint64 last = 0;
    bool operator==(const Outcome&) const = default;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int g_mismatches = 0;

// Runs the sides in turn and checks that they read the same in every round.
std::vector<double> compare(const char* what, int rounds,
                            const std::vector<std::function<Outcome(int)>>& sides)
{
    std::vector<std::vector<double>> times(sides.size());
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        std::vector<Outcome> got(sides.size());
        // The server and the direct reads share the server's caches: they
        // take turns at going first, so that each pays for cold pages as
        // often as the other. The data folder's side shares nothing with them.
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t s = k < 2 ? (k + size_t(i)) % 2 : k;
            t.start();
            got[s] = sides[s](i);
            times[s].push_back(t.nsecsElapsed() / 1000.0);
        }
        for (size_t s = 1; s < sides.size(); ++s)
            if (!(got[s] == got[0]) && ++g_mismatches <= 5)
                std::fprintf(
                    stderr,
                    "%s, round %d: side %zu read %d rows (last %lld), side 0 %d (last %lld)\n",
                    what, i, s, got[s].rows, static_cast<long long>(got[s].last), got[0].rows,
                    static_cast<long long>(got[0].last));
    }
    std::vector<double> out;
    for (const auto& v : times)
        out.push_back(median(v));
    return out;
}

Outcome readOurs(KeyedFile& f, int count, bool forward = true)
{
    Outcome o;
    for (int i = 0; i < count && (forward ? f.next() : f.previous()) == NoError; ++i) {
        ++o.rows;
        o.last = f.currentRow();
    }
    return o;
}

// The direct side: statements prepared on a connection of its own, every
// value taken into a Qt value as the keyed file takes it.
struct Direct
{
    PGconn* conn = nullptr;
    int next = 0;
    QByteArray columns;
    const FileDecl& decl;

    Direct(const FileDecl& d, const QString& connection) : decl(d)
    {
        conn = PQconnectdb(connection.toUtf8().constData());
        columns = "\"_id\",\"_change\"";
        for (const FieldDecl& f : d.fields)
            columns += ",\"" + QByteArray(f.name) + '"';
        for (const MemoDecl& m : d.memos)
            columns += ",\"" + QByteArray(m.name) + '"';
    }
    ~Direct() { PQfinish(conn); }

    QByteArray prepare(const QByteArray& where)
    {
        const QByteArray name = "d" + QByteArray::number(next++);
        PQclear(
            PQprepare(conn, name.constData(),
                      ("SELECT " + columns + " FROM \"NETADDR\".\"NETADDR\" " + where).constData(),
                      0, nullptr));
        return name;
    }

    Outcome run(const QByteArray& name, const std::vector<QByteArray>& values)
    {
        std::vector<const char*> p;
        for (const QByteArray& v : values)
            p.push_back(v.constData());
        PGresult* r =
            PQexecPrepared(conn, name.constData(), int(p.size()), p.data(), nullptr, nullptr, 0);
        Outcome o;
        const int n = PQntuples(r);
        const int cols = PQnfields(r);
        std::vector<QVariant> row(static_cast<size_t>(cols));
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < cols; ++c) {
                const QByteArray v(PQgetvalue(r, i, c), PQgetlength(r, i, c));
                const bool text = c >= 2 && (c - 2 >= int(decl.fields.size()) ||
                                             decl.fields[size_t(c - 2)].type == FieldType::String);
                row[size_t(c)] = text ? QVariant(QString::fromUtf8(v)) : QVariant(v.toLongLong());
            }
        o.rows = n;
        o.last = n > 0 ? QByteArray(PQgetvalue(r, n - 1, 0)).toLongLong() : 0;
        PQclear(r);
        return o;
    }
};

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_server",
                                   "[ITEMS]",
                                   "Keyed files on a throwaway database server beside libpq and "
                                   "the data folder (default 1000000).",
                                   {},
                                   {},
                                   1});
    QCoreApplication app(argc, argv);
    const int items = app.arguments().value(1, QStringLiteral("1000000")).toInt();
    const QString folder = QStringLiteral("/tmp/koral-bench-server/%1").arg(items);
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    bench::ensureItems(Seed, items);
    const FileDecl& decl = *Dictionary::file(QStringLiteral("NETADDR"));

    test::TestCluster& cluster = test::TestCluster::shared();
    QString why;
    if (!cluster.start(&why)) {
        std::fprintf(stderr, "the server does not start: %s\n", qPrintable(why));
        return 1;
    }
    const QString connection = cluster.connection(QStringLiteral("bench"));
    ServerStore::useServer(connection);
    QElapsedTimer copyTime;
    copyTime.start();
    if (CatalogueMove::toServer(folder, {}, &why) != NoError) {
        std::fprintf(stderr, "copy to the server: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("copied %d items to the server in %.1f s\n", items, copyTime.elapsed() / 1000.0);
    {
        // Fresh statistics, as a server's own maintenance keeps them.
        PGconn* c = PQconnectdb(connection.toUtf8().constData());
        PQclear(PQexec(c, "ANALYZE"));
        PQfinish(c);
    }

    KeyedFile server(decl);
    KeyedFile files(decl, QDir(folder).absoluteFilePath(QStringLiteral("NETADDR")),
                    KeyedFile::Store::Files);
    if (server.open() != NoError || files.open() != NoError) {
        std::fprintf(stderr, "open: %s %s\n", qPrintable(server.errorText()),
                     qPrintable(files.errorText()));
        return 1;
    }
    Direct d(decl, connection);
    const QByteArray first = d.prepare("ORDER BY \"_key_TITLE\", \"_id\" LIMIT 20");
    const QByteArray fwd =
        d.prepare("WHERE \"_key_TITLE\" >= $1 ORDER BY \"_key_TITLE\", \"_id\" LIMIT 20");
    const QByteArray back =
        d.prepare("WHERE \"_key_TITLE\" <= $1 ORDER BY \"_key_TITLE\" DESC, \"_id\" DESC LIMIT 20");
    const QByteArray after = d.prepare("WHERE (\"_key_TITLE\", \"_id\") > ($1, $2) ORDER BY "
                                       "\"_key_TITLE\", \"_id\" LIMIT 20");

    QRandomGenerator rng(99);
    std::vector<int> picks;
    for (int i = 0; i < 300; ++i)
        picks.push_back(int(rng.bounded(items)));
    const int rounds = int(picks.size());
    auto title = [&](int i) { return bench::itemTitle(Seed, picks[size_t(i)]); };
    auto fromTitle = [&](KeyedFile& f, int i, bool forward) {
        f.buffer().setValue(QStringLiteral("NET:TITLE"), title(i));
        f.setFromBuffer(QStringLiteral("NET:TITLEKEY"));
        return readOurs(f, 20, forward);
    };
    // The place a page ends: the 20th record from a title, for the next page.
    std::vector<Position> pageEnds;
    for (int i = 0; i < rounds; ++i) {
        fromTitle(server, i, true);
        pageEnds.push_back(server.position());
    }
    auto nextPage = [&](KeyedFile& f, int i) {
        f.reset(pageEnds[size_t(i)]);
        f.next(); // the record the page ended on
        return readOurs(f, 20);
    };

    struct Line
    {
        const char* what;
        std::vector<double> t;
    };
    std::vector<Line> lines;
    lines.push_back(
        {"first 20 by NET:TITLEKEY", compare("first", rounds,
                                             {[&](int) {
                                                  server.set(QStringLiteral("NET:TITLEKEY"));
                                                  return readOurs(server, 20);
                                              },
                                              [&](int) { return d.run(first, {}); },
                                              [&](int) {
                                                  files.set(QStringLiteral("NET:TITLEKEY"));
                                                  return readOurs(files, 20);
                                              }})});
    lines.push_back({"20 forward from a title in the middle",
                     compare("forward", rounds,
                             {[&](int i) { return fromTitle(server, i, true); },
                              [&](int i) { return d.run(fwd, {keyText(title(i)).toUtf8()}); },
                              [&](int i) { return fromTitle(files, i, true); }})});
    lines.push_back({"20 backward from a title in the middle",
                     compare("backward", rounds,
                             {[&](int i) { return fromTitle(server, i, false); },
                              [&](int i) { return d.run(back, {keyText(title(i)).toUtf8()}); },
                              [&](int i) { return fromTitle(files, i, false); }})});
    lines.push_back({"items browse: the next page of 20 by title",
                     compare("next page", rounds,
                             {[&](int i) { return nextPage(server, i); },
                              [&](int i) {
                                  const Position& p = pageEnds[size_t(i)];
                                  return d.run(after, {p.values.value(0).toString().toUtf8(),
                                                       QByteArray::number(p.row)});
                              },
                              [&](int i) { return nextPage(files, i); }})});

    std::printf("\nNETADDR of %d items, medians of %d rounds, microseconds\n", items, rounds);
    std::printf(
        "| action | server | direct libpq | server / libpq | data folder | server / folder |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Line& l : lines)
        std::printf("| %s | %.1f | %.1f | %.2f | %.1f | %.2f |\n", l.what, l.t[0], l.t[1],
                    l.t[0] / l.t[1], l.t[2], l.t[0] / l.t[2]);
    std::printf("\n%d rounds read different rows on one of the sides\n", g_mismatches);
    return g_mismatches == 0 ? 0 : 1;
}
