// The catalogue's search on many items with notes, and what its word index
// costs the writes, in one run.
//   bench_search [FOLDER] [ITEMS] [ROUNDS] [server]
//   (defaults: /tmp/koral-bench-search, 1000000, 20)
// The folder keeps the generated items between runs. With "server" the items
// are copied to a throwaway database server (the tests' own) and the queries
// run there; the writes are timed on files only.
//
// Queries: each round reads the first page (20 hits) of a fresh search, and
// checks it: 20 hits (or the one expected), each with the words found marked.
// Writes: the same adds and puts, side by side in alternating rounds, to a
// file of the items' layout with the index and to one without it (a table
// the search does not read), in batches as the generator writes and one
// transaction per record as a form does.
#include "command_line.h"
#include "data_generator.h"

#include "data/catalogue_move.h"
#include "data/catalogue_search.h"
#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "data/search_index.h"
#include "data/server_store.h"
#include "data/store/sqlite/sqlite_search_index.h"
#include "tests/data/server_fixture.h"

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

constexpr quint32 Seed = 11;
constexpr int PageRows = 20;
constexpr int NoteWords = 30;

struct Stats
{
    std::vector<double> ms;
    double median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double total() const
    {
        double t = 0;
        for (double v : ms)
            t += v;
        return t;
    }
};

void ensureItemsWithNotes(int items)
{
    {
        KeyedFile probe(*Dictionary::file(QStringLiteral("NETADDR")));
        if (probe.open() == NoError && probe.records() == items)
            return;
    }
    std::printf("generating %d items with notes of %d words...\n", items, NoteWords);
    for (const char* f :
         {"NETADDR", "WEBPAGES", "NETFILES", "WEBTYPES", "KEYTERMS", "BROWSERS", "VIEWERS"})
        QFile::remove(KeyedFile::pathFor(QString::fromLatin1(f)));
    bench::GeneratorCounts c;
    c.seed = Seed;
    c.items = items;
    c.pagesPerItem = 0;
    c.filesPerPage = 0;
    c.noteWords = NoteWords;
    const bench::GeneratorResult r = bench::generateCatalogue(c);
    std::printf("generated %lld records in %.1f s\n", static_cast<long long>(r.records), r.seconds);
}

bool marked(const SearchHit& h)
{
    return h.snippet.contains(QChar(HitStart)) && h.snippet.contains(QChar(HitEnd));
}

void timeQuery(const char* what, const QString& query, int expected, int rounds)
{
    Stats fresh;
    Stats next;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        CatalogueSearch search;
        if (!search.setQuery(query)) {
            std::printf("%s: refused: %s\n", what, qPrintable(search.message()));
            return;
        }
        const std::vector<SearchHit> hits = search.page({}, PageRows);
        fresh.ms.push_back(t.nsecsElapsed() / 1e6);
        if (int(hits.size()) != expected || !std::all_of(hits.begin(), hits.end(), marked)) {
            std::printf("%s: wrong page: %d hits (%s)\n", what, int(hits.size()),
                        qPrintable(search.errorText()));
            return;
        }
        // The page after it, as Page Down reads it.
        t.restart();
        const std::vector<SearchHit> more =
            search.page({hits.back().source, hits.back().row}, PageRows);
        next.ms.push_back(t.nsecsElapsed() / 1e6);
        if (!more.empty() && more.front().row <= hits.back().row) {
            std::printf("%s: the next page does not follow\n", what);
            return;
        }
    }
    std::printf("| %s | `%s` | %d | %.2f | %.2f | %.2f |\n", what, qPrintable(query), expected,
                fresh.median(), fresh.max(), next.median());
}

// A record of the items' layout with a note, as the generator writes it.
void fill(KeyedFile& f, int n, const QString& tag)
{
    f.buffer().clear();
    f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("W%1").arg(n));
    f.buffer().setValue(QStringLiteral("NET:TITLE"),
                        QStringLiteral("Written item %1 %2").arg(n).arg(tag));
    f.buffer().setValue(QStringLiteral("NET:URL"), QStringLiteral("https://w%1.example/").arg(n));
    f.buffer().setValue(
        QStringLiteral("NET:SHORT_DESCRIPTION"),
        QStringLiteral("harbour orchard quantum velvet granite meadow %1").arg(tag));
    QString note;
    for (int w = 0; w < NoteWords; ++w)
        note += QStringLiteral("word%1 ").arg((n * 31 + w * 7) % 500);
    f.buffer().setValue(QStringLiteral("NET:NOTE"), note + tag);
}

struct WriteSide
{
    FileDecl decl;
    std::unique_ptr<KeyedFile> file;
    Stats add, put, single;
    int next = 0;
};

void writeOverhead(int batchRounds, int batch, int singles)
{
    QDir().mkpath(QStringLiteral("writes"));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QStringLiteral("writes"));
    WriteSide indexed{*Dictionary::file(QStringLiteral("NETADDR")), {}, {}, {}, {}};
    WriteSide plain{*Dictionary::file(QStringLiteral("NETADDR")), {}, {}, {}, {}};
    plain.decl.table = "PLAINITEMS";
    for (WriteSide* s : {&indexed, &plain}) {
        s->file = std::make_unique<KeyedFile>(s->decl, QString::fromLatin1(s->decl.table));
        QFile::remove(s->file->path());
        if (s->file->create() != NoError || s->file->open() != NoError) {
            std::printf("cannot make %s: %s\n", s->decl.table, qPrintable(s->file->errorText()));
            return;
        }
    }
    // Each side's file read as it stands, on a connection of its own.
    auto indexedFile = [](const WriteSide& s) {
        sqlite3* db = nullptr;
        const bool found = sqlite3_open_v2(s.file->path().toUtf8().constData(), &db,
                                           SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                           hasSearchIndex(db, s.decl);
        sqlite3_close(db);
        return found;
    };
    if (!indexedFile(indexed) || indexedFile(plain)) {
        std::printf("the sides are not what they should be\n");
        return;
    }
    auto timed = [](Stats& s, const std::function<bool()>& work) {
        QElapsedTimer t;
        t.start();
        const bool ok = work();
        s.ms.push_back(t.nsecsElapsed() / 1e6);
        return ok;
    };
    for (int r = 0; r < batchRounds; ++r) {
        // Alternating which side goes first.
        std::vector<WriteSide*> order{&indexed, &plain};
        if (r % 2)
            std::swap(order[0], order[1]);
        for (WriteSide* s : order) {
            KeyedFile& f = *s->file;
            const int first = s->next;
            bool ok = timed(s->add, [&] {
                f.stream();
                for (int i = 0; i < batch; ++i) {
                    fill(f, s->next++, QStringLiteral("first"));
                    if (f.add() != NoError)
                        return false;
                }
                return f.flush() == NoError;
            });
            ok = ok && timed(s->put, [&] {
                     f.stream();
                     for (int i = first; i < first + batch; ++i) {
                         f.buffer().clear();
                         f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"),
                                             QStringLiteral("W%1").arg(i));
                         if (f.get(QStringLiteral("NetAddrIDKey")) != NoError)
                             return false;
                         fill(f, i, QStringLiteral("second"));
                         if (f.put() != NoError)
                             return false;
                     }
                     return f.flush() == NoError;
                 });
            ok = ok && timed(s->single, [&] {
                     for (int i = 0; i < singles; ++i) {
                         fill(f, s->next++, QStringLiteral("single"));
                         if (f.add() != NoError)
                             return false;
                     }
                     return true;
                 });
            if (!ok) {
                std::printf("write failed on %s: %s\n", s->decl.table, qPrintable(f.errorText()));
                return;
            }
        }
    }
    // Both sides hold the same records; the index holds every record's words.
    if (indexed.file->records() != plain.file->records()) {
        std::printf("the sides differ\n");
        return;
    }
    indexed.file->close();
    plain.file->close();
    {
        CatalogueSearch search;
        search.setQuery(QStringLiteral("second"));
        const int expected = batchRounds * batch;
        int found = 0;
        SearchPlace at;
        for (;;) {
            const std::vector<SearchHit> hits = search.page(at, 1000);
            if (hits.empty())
                break;
            found += int(hits.size());
            at = {hits.back().source, hits.back().row};
        }
        if (found != expected) {
            std::printf("the index holds %d of the %d records put\n", found, expected);
            return;
        }
    }
    const double n = batchRounds * batch;
    std::printf("\n| write | with index ms | without ms | ratio |\n|---|---|---|---|\n");
    std::printf("| add, batches of %d (per record) | %.4f | %.4f | %.2f |\n", batch,
                indexed.add.total() / n, plain.add.total() / n,
                indexed.add.total() / plain.add.total());
    std::printf("| put, batches of %d (per record) | %.4f | %.4f | %.2f |\n", batch,
                indexed.put.total() / n, plain.put.total() / n,
                indexed.put.total() / plain.put.total());
    const double s = batchRounds * singles;
    std::printf("| add, one transaction each (per record) | %.4f | %.4f | %.2f |\n",
                indexed.single.total() / s, plain.single.total() / s,
                indexed.single.total() / plain.single.total());
    QDir::setCurrent(saved);
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"bench_search",
         "[FOLDER] [ITEMS] [ROUNDS] [server]",
         "The catalogue's search and what its word index costs the writes.",
         {},
         {},
         4});
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/koral-bench-search");
    const int items = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    const bool onServer = argc > 4 && qstrcmp(argv[4], "server") == 0;
    ensureItemsWithNotes(items);
    if (onServer) {
        test::TestCluster& cluster = test::TestCluster::shared();
        QString why;
        if (!cluster.start(&why)) {
            std::fprintf(stderr, "the server does not start: %s\n", qPrintable(why));
            return 1;
        }
        const QString connection = cluster.connection(QStringLiteral("benchsearch"));
        ServerStore::useServer(connection);
        QElapsedTimer copyTime;
        copyTime.start();
        if (CatalogueMove::toServer(QDir::currentPath(), {}, &why) != NoError) {
            std::fprintf(stderr, "copy to the server: %s\n", qPrintable(why));
            return 1;
        }
        std::printf("copied %d items to the server in %.1f s\n", items,
                    copyTime.elapsed() / 1000.0);
        // Fresh statistics, as a server's own maintenance keeps them.
        PGconn* c = PQconnectdb(connection.toUtf8().constData());
        PQclear(PQexec(c, "ANALYZE"));
        PQfinish(c);
    }
    {
        // The first read/write open makes the index of a file from before it.
        QElapsedTimer t;
        t.start();
        KeyedFile f(*Dictionary::file(QStringLiteral("NETADDR")));
        if (f.open() != NoError) {
            std::printf("cannot open NETADDR: %s\n", qPrintable(f.errorText()));
            return 1;
        }
        std::printf("NETADDR: %lld items, opened in %.1f ms\n", static_cast<long long>(f.records()),
                    t.nsecsElapsed() / 1e6);
    }
    std::printf("\n| query | text | hits on the page | first page median ms | max ms | next "
                "page median ms |\n|---|---|---|---|---|---|\n");
    timeQuery("one word", QStringLiteral("harbour"), PageRows, rounds);
    timeQuery("one word, accents folded", QStringLiteral("CAFE"), PageRows, rounds);
    timeQuery("prefix", QStringLiteral("harb*"), PageRows, rounds);
    timeQuery("phrase", QStringLiteral("\"harbour orchard\""), PageRows, rounds);
    timeQuery("two words and NOT", QStringLiteral("harbour orchard NOT velvet"), PageRows, rounds);
    timeQuery("one record", QStringLiteral("\"www.%1.example\"").arg(items / 2), 1, rounds);
    if (!onServer)
        writeOverhead(10, 1000, 20);
    return 0;
}
