// The link check over a local HTTP server: URLs per second for each pool
// size given, side by side in one run, as a ratio to the first.
//   bench_links [URLS] [POOL...]     (defaults: 10000, pools 1 2 4 6)
// The server runs on a thread of its own on 127.0.0.1; 70% of the URLs
// answer 200, 20% are moved once (301 then 200), 10% are missing (404, then
// GET). Each host limit equals the pool, as all URLs name one host. Every
// round's results are checked against what the server answers.
#include "../tests/catalog/local_http_server.h"
#include "catalog/link_check/http_link_checker.h"
#include "command_line.h"

#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

using namespace koral;

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"bench_links",
         "[URLS] [POOL ...]",
         "The link check over a local HTTP server, per pool size (defaults: 10000, pools 1 2 4 6).",
         {},
         {},
         -1});
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 10000;
    QList<int> pools;
    for (int i = 2; i < args.size(); ++i)
        pools << args[i].toInt();
    if (pools.isEmpty())
        pools = {1, 2, 4, 6};

    QThread thread;
    thread.start();
    QObject onThread;
    onThread.moveToThread(&thread);
    test::LocalHttpServer* server = nullptr;
    QMetaObject::invokeMethod(
        &onThread, [&] { server = new test::LocalHttpServer; }, Qt::BlockingQueuedConnection);

    QStringList urls;
    int expectOk = 0, expectMoved = 0, expectDead = 0;
    for (int i = 0; i < count; ++i) {
        const int kind = i % 10;
        const char* path = kind < 7 ? "/ok" : kind < 9 ? "/moved" : "/missing";
        (kind < 7 ? expectOk : kind < 9 ? expectMoved : expectDead) += 1;
        urls << server->url(path) + QStringLiteral("?%1").arg(i);
    }

    std::printf("%d URLs against 127.0.0.1 (%d ok, %d moved, %d missing)\n", count, expectOk,
                expectMoved, expectDead);
    std::printf("| pool | seconds | URLs/s | ratio to pool %d |\n|---|---|---|---|\n", pools[0]);
    double first = 0;
    int failures = 0;
    for (int pool : pools) {
        LinkCheckOptions o;
        o.poolSize = pool;
        o.perHost = pool;
        o.timeoutMs = 30000;
        HttpLinkChecker checker(o);
        QEventLoop loop;
        QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        checker.start(urls);
        loop.exec();
        const double seconds = t.nsecsElapsed() / 1e9;
        int ok = 0, moved = 0, dead = 0;
        for (const LinkResult& r : checker.results())
            (r.state == LinkResult::Ok ? ok : r.state == LinkResult::Moved ? moved : dead) += 1;
        if (ok != expectOk || moved != expectMoved || dead != expectDead) {
            std::fprintf(stderr, "pool %d: %d ok, %d moved, %d dead: wrong\n", pool, ok, moved,
                         dead);
            ++failures;
        }
        const double rate = count / seconds;
        if (first == 0)
            first = rate;
        std::printf("| %d | %.2f | %.0f | %.2f |\n", pool, seconds, rate, rate / first);
        std::fflush(stdout);
    }
    QMetaObject::invokeMethod(
        &onThread, [&] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return failures ? 1 : 0;
}
