// Kept copies of pages, in one run:
//   bench_kept_pages [PAGES] [ROUNDS] [FOLDER] [ITEMS]
//   (defaults: 200, 3, /tmp/koral-bench-kept, 100000)
// 1. Pages kept per second against a local server (in this process, on
//    127.0.0.1), beside fetching the same bytes alone over the same pool and
//    limit per host: each page (20 KB of text) with a stylesheet that imports
//    another and four images of 10 KB. Both sides alternate in rounds; every
//    round checks each copy (ok, five resources in it) and the bytes fetched.
// 2. The catalogue's size with copies of 1,000 pages: the archive folder (the
//    copies and their texts), the words' index and the files' records, beside
//    the data files without them.
// 3. The words' cost to the search on ITEMS items each with a page of 200
//    words: the first page and the next one of the same queries, with the
//    words beside the records and without, in alternating rounds; each page
//    is checked (20 hits, each marked).
#include "command_line.h"
#include "data_generator.h"

#include "catalog/link_check/http_page_keeper.h"
#include "catalog/page_archive.h"
#include "data/catalogue_search.h"
#include "data/file_words.h"
#include "data/keyed_file.h"
#include "engine/kept_pages.h"
#include "tests/catalog/page_site_server.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace koral;

namespace {

const QStringList Vocabulary = {
    "harbour", "lighthouse", "lantern", "ferry", "tide",      "reef",   "keeper",     "beacon",
    "dune",    "estuary",    "gannet",  "shoal", "jetty",     "anchor", "breakwater", "seawall",
    "buoy",    "channel",    "mooring", "quay",  "driftwood", "kelp",   "pier"};

QString words(quint32 seed, int count)
{
    QRandomGenerator r{seed};
    QString out;
    for (int i = 0; i < count; ++i)
        out += Vocabulary[int(r.bounded(Vocabulary.size()))] + u' ';
    return out;
}

QByteArray image(int n)
{
    QImage i(60, 60, QImage::Format_RGB32);
    QRandomGenerator r{quint32(n)};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            i.setPixel(x, y, r.generate()); // noise: the PNG stays about 10 KB
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    i.save(&buffer, "PNG");
    return b;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The site: page i at /p<i>.html with its own stylesheets and images.
void fillSite(test::PageSiteServer& site, int pages, QStringList* urls)
{
    for (int i = 0; i < pages; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray body = "<html><head><title>Page " + n + "</title><link rel=stylesheet href=/s" +
                          n + ".css></head><body><h1>Page " + n + "</h1>";
        for (int k = 0; k < 4; ++k)
            body += "<img src=/i" + n + "-" + QByteArray::number(k) + ".png>";
        body += "<p>" + words(quint32(i), 2500).toUtf8() + "</p></body></html>";
        site.page("/p" + n + ".html", body);
        site.page("/s" + n + ".css", "@import \"t" + n + ".css\"; body { margin: 8px }",
                  "text/css");
        site.page("/t" + n + ".css", "h1 { color: #123 }", "text/css");
        for (int k = 0; k < 4; ++k)
            site.page("/i" + n + "-" + QByteArray::number(k) + ".png", image(i * 4 + k),
                      "image/png");
        *urls << site.url("/p" + n + ".html");
    }
}

// Fetching the same URLs alone: at most perHost requests at once (one host).
qint64 fetchAlone(const QStringList& urls, int perHost)
{
    QNetworkAccessManager network;
    std::deque<QString> queue(urls.begin(), urls.end());
    int running = 0;
    qint64 bytes = 0;
    std::function<void()> pump = [&] {
        while (running < perHost && !queue.empty()) {
            QNetworkRequest request{QUrl(queue.front())};
            queue.pop_front();
            ++running;
            QNetworkReply* reply = network.get(request);
            QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
                bytes += reply->readAll().size();
                reply->deleteLater();
                --running;
                pump();
            });
        }
    };
    pump();
    QTest::qWaitFor([&] { return running == 0 && queue.empty(); }, 600000);
    return bytes;
}

void throughput(int pages, int rounds)
{
    test::PageSiteServer site;
    QStringList urls;
    fillSite(site, pages, &urls);
    QStringList all; // every URL the copies fetch, for the side alone
    for (int i = 0; i < pages; ++i) {
        const QString n = QString::number(i);
        all << site.url(("/p" + n + ".html").toLatin1()) << site.url(("/s" + n + ".css").toLatin1())
            << site.url(("/t" + n + ".css").toLatin1());
        for (int k = 0; k < 4; ++k)
            all << site.url(("/i" + n + "-" + QString::number(k) + ".png").toLatin1());
    }
    std::vector<double> kept, alone;
    qint64 copyBytes = 0, fetched = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        HttpPageKeeper keeper;
        int ok = 0;
        copyBytes = 0;
        QObject::connect(&keeper, &PageKeeper::kept, [&](const KeptPage& p) {
            ok += p.ok && p.resources == 6 && p.dropped == 0;
            copyBytes += p.copy.html.size();
        });
        for (int i = 0; i < pages; ++i)
            keeper.add(urls[i], i);
        QTest::qWaitFor([&] { return !keeper.isRunning() && keeper.total() == 0; }, 600000);
        kept.push_back(t.nsecsElapsed() / 1e9);
        if (ok != pages) {
            std::printf("round %d: %d of %d pages kept whole\n", r, ok, pages);
            return;
        }
        t.restart();
        fetched = fetchAlone(all, 2);
        alone.push_back(t.nsecsElapsed() / 1e9);
        if (fetched < copyBytes / 2) {
            std::printf("round %d: fetched %lld bytes\n", r, static_cast<long long>(fetched));
            return;
        }
    }
    const double k = median(kept), a = median(alone);
    std::printf("| %d pages | %.2f s | %.1f pages/s | %.2f s | %.1f pages/s | %.2f |\n", pages, k,
                pages / k, a, pages / a, k / a);
    std::printf("bytes fetched per page %.0f, copy per page %.0f\n", double(fetched) / pages,
                double(copyBytes) / pages);
}

qint64 folderSize(const QString& path, const QStringList& filters = {})
{
    qint64 total = 0;
    QDirIterator it(path, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void sizeWithCopies(const QString& folder)
{
    QDir(folder + "/size").removeRecursively();
    QDir().mkpath(folder + "/size");
    QDir::setCurrent(folder + "/size");
    bench::GeneratorCounts c;
    c.items = 1000;
    c.pagesPerItem = 0;
    c.filesPerPage = 0;
    bench::generateCatalogue(c);
    const qint64 before = folderSize(".", {"*.sqlite"});
    test::PageSiteServer site;
    QStringList urls;
    fillSite(site, 1, &urls);
    // One page kept, then written as the copy of each item.
    HttpPageKeeper keeper;
    QSignalSpy spy(&keeper, &PageKeeper::kept);
    keeper.add(urls[0], 0);
    spy.wait(10000);
    KeptPage page = spy.at(0).at(0).value<KeptPage>();
    KeyedFile items(*Dictionary::file("NETADDR"));
    items.open(ReadOnly | DenyNone);
    items.setPhysical();
    QElapsedTimer t;
    t.start();
    int n = 0;
    while (items.next() == NoError) {
        UrlRecord r;
        r.file = "NETADDR";
        r.id = items.buffer().value("NET:NETADDR_ID").toString().trimmed();
        r.row = items.currentRow();
        page.copy.text = words(quint32(n++), 2500); // each page's own words
        if (storeKeptCopy(r, page) != NoError) {
            std::printf("copy %d not stored\n", n);
            return;
        }
    }
    items.close();
    const double seconds = t.nsecsElapsed() / 1e9;
    const qint64 data =
        folderSize(".", {"*.sqlite"}) - folderSize(KeptPages::folder(), {"*.sqlite"});
    const qint64 copies = folderSize(KeptPages::folder(), {"*.html"});
    const qint64 texts = folderSize(KeptPages::folder(), {"*.txt"});
    const qint64 index = folderSize(KeptPages::folder(), {"*.sqlite"});
    std::printf("| 1,000 items without copies | %.1f MB |\n", before / 1e6);
    std::printf("| data files with the 1,000 records of the copies | %.1f MB |\n", data / 1e6);
    std::printf("| the copies (HTML, each %lld bytes) | %.1f MB |\n",
                static_cast<long long>(page.copy.html.size()), copies / 1e6);
    std::printf("| their texts | %.1f MB |\n", texts / 1e6);
    std::printf("| the words' index | %.1f MB |\n", index / 1e6);
    std::printf("stored %d copies in %.1f s (%.1f ms each)\n", n, seconds, seconds * 1000 / n);
}

void searchCost(const QString& folder, int itemCount, int rounds)
{
    QDir().mkpath(folder + "/search");
    QDir::setCurrent(folder + "/search");
    bench::ensureItems(7, itemCount);
    const QString wordsPath = QDir::current().absoluteFilePath("words.sqlite");
    {
        FileWords w(wordsPath);
        if (w.stamps("NETADDR").size() != itemCount) {
            QFile::remove(wordsPath);
            FileWords fresh(wordsPath);
            KeyedFile items(*Dictionary::file("NETADDR"));
            items.open(ReadOnly | DenyNone);
            items.setPhysical();
            QElapsedTimer t;
            t.start();
            int n = 0;
            while (items.next() == NoError)
                fresh.put("NETADDR", items.currentRow(), "Kept copy", words(quint32(n++), 200),
                          "s");
            std::printf("words of %d pages written in %.1f s\n", n, t.nsecsElapsed() / 1e9);
        }
    }
    struct Query
    {
        const char* what;
        const char* text;
        int without; // hits on the first page without the words
    };
    const Query queries[] = {{"a word of the items only", "velvet", 20},
                             {"a word of items and pages", "harbour", 20},
                             {"a word of the pages only", "lighthouse", 0},
                             {"two words of the pages", "gannet kelp", 0},
                             {"a phrase of the pages", "\"ferry tide\"", 0},
                             {"prefix of the pages", "breakw*", 0}};
    for (const Query& q : queries) {
        std::vector<double> first[2], next[2];
        for (int r = 0; r < rounds; ++r)
            for (int side = 0; side < 2; ++side) {
                QElapsedTimer t;
                t.start();
                CatalogueSearch search(Edition::Full, side ? wordsPath : QString());
                search.setQuery(QString::fromLatin1(q.text));
                const std::vector<SearchHit> hits = search.page({}, 20);
                first[side].push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                const std::vector<SearchHit> more =
                    hits.empty() ? hits : search.page({hits.back().source, hits.back().row}, 20);
                next[side].push_back(t.nsecsElapsed() / 1e6);
                const bool marked = std::all_of(hits.begin(), hits.end(), [](const SearchHit& h) {
                    return h.snippet.contains(QChar(HitStart));
                });
                if (int(hits.size()) != (side ? 20 : q.without) || !marked) {
                    std::printf("%s: wrong page on side %d: %d hits\n", q.what, side,
                                int(hits.size()));
                    return;
                }
            }
        std::printf("| %s | `%s` | %.2f | %.2f | %.2f | %.2f | %.2f |\n", q.what, q.text,
                    median(first[0]), median(first[1]), median(first[1]) / median(first[0]),
                    median(next[0]), median(next[1]));
    }
}

} // namespace

Q_DECLARE_METATYPE(koral::KeptPage)

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_kept_pages",
                                   "[PAGES] [ROUNDS] [FOLDER] [ITEMS]",
                                   "Pages kept per second, the catalogue's size with copies and "
                                   "the words' cost to the search.",
                                   {},
                                   {},
                                   4});
    QApplication app(argc, argv);
    qRegisterMetaType<KeptPage>();
    const int pages = argc > 1 ? atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : "/tmp/koral-bench-kept";
    const int items = argc > 4 ? atoi(argv[4]) : 100000;
    QDir().mkpath(folder);
    std::printf("| pages | kept | pages/s | fetched alone | pages/s | ratio "
                "|\n|---|---|---|---|---|---|\n");
    throughput(pages, rounds);
    sizeWithCopies(folder);
    std::printf("| query | text | without words: first ms | with: first ms | ratio | without: next "
                "ms | with: next ms |\n|---|---|---|---|---|---|---|\n");
    searchCost(folder, items, std::max(rounds, 5));
    return 0;
}
