// The report's joined view (categories, sites, pages, downloaded files) read
// record by record through the keyed files, beside one SQLite statement that
// joins the same four files and reads every column of every row as Qt values
// (the floor). In view order and sorted by the site's title.
//   bench_report_view [FOLDER] [ITEMS]   (defaults: /tmp/koral-bench-report-view, 10000)
// The folder keeps the generated catalogue (ITEMS items, 3 pages each,
// 3 files per page) between runs. Every round checks that both sides read the
// same records in the same order.
#include "command_line.h"
#include "data_generator.h"
#include "paint_timing.h"

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/standard_messages.h"
#include "report/report_view.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <sqlite3.h>
#include <vector>

using namespace koral;

namespace {

struct Tally
{
    qint64 records = 0;
    size_t check = 0;
    void add(const QString& site, const QString& file)
    {
        ++records;
        check = check * 31 + qHash(site) * 7 + qHash(file);
    }
    bool operator==(const Tally&) const = default;
};

Tally readView(ReportView& view, const QString& sort, long* growthKb)
{
    Tally t;
    QString error;
    const long before = bench::residentKb();
    if (view.openView(sort, {}, &error) != NoError) {
        std::fprintf(stderr, "open view: %s\n", qPrintable(error));
        return t;
    }
    const ExpressionScope& s = view.scope();
    while (view.nextRecord() == NoError) {
        // What a detail band reads.
        const QString site = s.lookup(QStringLiteral("NET:NETADDR_ID"))->toString();
        const QString file = s.lookup(QStringLiteral("NET1:NETFILE_ID"))->toString();
        s.lookup(QStringLiteral("NET:TITLE"));
        s.lookup(QStringLiteral("WEB1:TITLE"));
        s.lookup(QStringLiteral("WEB:TYPE"));
        t.add(site, file);
    }
    *growthKb = bench::residentKb() - before; // the sort's keys included
    view.closeView();
    return t;
}

Tally readFloor(sqlite3* db, const QString& order)
{
    const QString sql =
        QStringLiteral("SELECT w.*, n.*, p.*, f.* FROM WEBTYPES w "
                       "LEFT JOIN n.NETADDR n ON n._key_TYPE = w._key_TYPE AND w._key_TYPE <> '' "
                       "LEFT JOIN p.WEBPAGES p ON p._key_NETADDR_ID = n._key_NETADDR_ID "
                       "AND n._key_NETADDR_ID <> '' "
                       "LEFT JOIN f.NETFILES f ON f._key_WEBPAGE_ID = p._key_WEBPAGE_ID "
                       "AND p._key_WEBPAGE_ID <> '' ORDER BY ") +
        order;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        return {};
    }
    int siteColumn = -1, fileColumn = -1;
    const int columns = sqlite3_column_count(st);
    for (int c = 0; c < columns; ++c) {
        const QByteArray name = sqlite3_column_name(st, c);
        if (name == "NETADDR_ID" && siteColumn < 0 && c > 4)
            siteColumn = c; // the site's own, not a page's or a file's
        if (name == "NETFILE_ID")
            fileColumn = c;
    }
    Tally t;
    std::vector<QVariant> row(static_cast<size_t>(columns));
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                row[size_t(c)] =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                      sqlite3_column_bytes(st, c));
            else
                row[size_t(c)] = qint64(sqlite3_column_int64(st, c));
        }
        t.add(row[size_t(siteColumn)].toString().trimmed(),
              row[size_t(fileColumn)].toString().trimmed());
    }
    sqlite3_finalize(st);
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_report_view",
                                   "[FOLDER] [ITEMS]",
                                   "The report's joined view beside one SQLite join (defaults: "
                                   "/tmp/koral-bench-report-view, 10000).",
                                   {},
                                   {},
                                   2});
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/koral-bench-report-view");
    const int items = argc > 2 ? atoi(argv[2]) : 10000;
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    if (!QFile::exists(QStringLiteral("NETFILES.sqlite"))) {
        bench::GeneratorCounts counts;
        counts.items = items;
        counts.pagesPerItem = 3;
        counts.filesPerPage = 3;
        const bench::GeneratorResult r = bench::generateCatalogue(counts);
        if (r.error != NoError) {
            std::fprintf(stderr, "generate: %s\n", qPrintable(r.errorText));
            return 1;
        }
        std::printf("generated %lld records in %.1f s\n", r.records, r.seconds);
    }

    bench::PrintedMessages presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    DataContext context(Edition::Full);
    ReportView view(context, opener);

    sqlite3* db = nullptr;
    sqlite3_open_v2("WEBTYPES.sqlite", &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db,
                 "ATTACH 'NETADDR.sqlite' AS n; ATTACH 'WEBPAGES.sqlite' AS p; "
                 "ATTACH 'NETFILES.sqlite' AS f;",
                 nullptr, nullptr, nullptr);

    const struct
    {
        const char* name;
        QString sort;
        QString order;
    } cases[] = {
        {"view order", QString(), QStringLiteral("w._key_TYPE, n._id, p._id, f._id")},
        {"sorted by site title", QStringLiteral("UPPER(NET:TITLE)"),
         QStringLiteral("upper(rtrim(n.TITLE)), w._key_TYPE, n._id, p._id, f._id")},
    };
    constexpr int Rounds = 5;
    std::printf("%-22s %9s %10s %10s %8s %12s\n", "case", "records", "ours rec/s", "floor rec/s",
                "ratio", "growth KB");
    for (const auto& c : cases) {
        std::vector<double> ours, floor;
        long growth = 0;
        qint64 records = 0;
        for (int round = 0; round < Rounds; ++round) {
            Tally a, b;
            QElapsedTimer t;
            for (int side = 0; side < 2; ++side) {
                const bool oursNow = (side == 0) == (round % 2 == 0);
                t.start();
                if (oursNow) {
                    long g = 0;
                    a = readView(view, c.sort, &g);
                    ours.push_back(t.nsecsElapsed() / 1e9);
                    growth = std::max(growth, g);
                } else {
                    b = readFloor(db, c.order);
                    floor.push_back(t.nsecsElapsed() / 1e9);
                }
            }
            if (!(a == b) || a.records == 0) {
                std::fprintf(stderr, "%s: the sides differ (%lld against %lld records)\n", c.name,
                             a.records, b.records);
                return 1;
            }
            records = a.records;
        }
        const double o = median(ours), f = median(floor);
        std::printf("%-22s %9lld %10.0f %10.0f %8.2f %12ld\n", c.name, records, records / o,
                    records / f, o / f, growth);
    }
    sqlite3_close(db);
    return 0;
}
