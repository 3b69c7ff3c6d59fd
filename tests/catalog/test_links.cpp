// The link check against a server of the test's own on 127.0.0.1, the URL
// comparison behind the duplicate warnings, and both where the user meets
// them: the check window, the duplicate list and the item and page forms.

#include "catalog/check_links_window.h"
#include "catalog/duplicate_urls_window.h"
#include "catalog/link_check/http_link_checker.h"
#include "data/catalog_fixture.h"
#include "data/storage_fixture.h"
#include "local_http_server.h"
#include "reference_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace koral;
using namespace koral::test;

Q_DECLARE_METATYPE(koral::LinkResult::State)

namespace {

// A port nothing listens on: taken, then given back.
quint16 refusedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

LinkCheckOptions quick(int pool = 8, int perHost = 8)
{
    LinkCheckOptions o;
    o.poolSize = pool;
    o.perHost = perHost;
    o.timeoutMs = 1500;
    return o;
}

QStringList tableColumn(const QTableWidget* t, int column)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, column)->text();
    return out;
}

} // namespace

class TestLinks : public QObject
{
    Q_OBJECT

    ReferenceFiles files;
    std::unique_ptr<LocalHttpServer> server;

    int fieldIndex(FormWindow* form, const QString& name)
    {
        for (int i = 0; i < form->engine().fieldCount(); ++i)
            if (form->engine().field(i).field == name)
                return i;
        return -1;
    }

private slots:
    void init()
    {
        files.setUp();
        server = std::make_unique<LocalHttpServer>();
        QVERIFY(server->isListening());
        CheckLinksWindow::defaultOptions() = quick();
    }
    void cleanup()
    {
        files.tearDown();
        server.reset();
        CheckLinksWindow::defaultOptions() = {};
    }

    void normalisedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("case of scheme and host") << "HTTP://Example.COM/News"
                                                 << "http://example.com/News";
        QTest::newRow("trailing slash") << "http://example.com/"
                                        << "http://example.com";
        QTest::newRow("slash before query") << "http://example.com/a/?q=1"
                                            << "http://example.com/a?q=1";
        QTest::newRow("default http port") << "http://example.com:80/a/"
                                           << "http://example.com/a";
        QTest::newRow("default https port") << "https://example.com:443"
                                            << "https://example.com";
        QTest::newRow("default ftp port") << "ftp://Files.Example.com:21/pub/"
                                          << "ftp://files.example.com/pub";
        QTest::newRow("other port kept") << "https://example.com:8443/"
                                         << "https://example.com:8443";
        QTest::newRow("path and query case kept") << "http://a.com/A?Q=B"
                                                  << "http://a.com/A?Q=B";
        QTest::newRow("blanks around") << "  http://a.com/x  "
                                       << "http://a.com/x";
        QTest::newRow("fragment") << "http://example.com/news/#top"
                                  << "http://example.com/news";
        QTest::newRow("fragment without path") << "http://Example.com#top"
                                               << "http://example.com";
        QTest::newRow("fragment, no scheme") << "www.example.com/#top"
                                             << "www.example.com";
        QTest::newRow("no scheme: only trimmed") << " www.Example.com/ "
                                                 << "www.Example.com";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalisedUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, normalised);
        QCOMPARE(normalisedUrl(url), normalised);
    }

    void checkOneLink_data()
    {
        QTest::addColumn<QString>("path"); // on the test's server, or a whole URL
        QTest::addColumn<LinkResult::State>("state");
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("finalPath"); // the final URL ends with it
        QTest::addColumn<int>("redirects");
        QTest::addColumn<QString>("error"); // the reason contains it

        using S = LinkResult;
        QTest::newRow("200") << "/ok" << S::Ok << 200 << 200 << "/ok" << 0 << "";
        QTest::newRow("301 then 200") << "/moved" << S::Moved << 301 << 200 << "/ok" << 1 << "";
        QTest::newRow("308 moved for good") << "/308" << S::Moved << 308 << 200 << "/ok" << 1 << "";
        QTest::newRow("302 for the time being")
            << "/302" << S::Redirected << 302 << 200 << "/ok" << 1 << "";
        QTest::newRow("303") << "/303" << S::Redirected << 303 << 200 << "/ok" << 1 << "";
        QTest::newRow("307") << "/307" << S::Redirected << 307 << 200 << "/ok" << 1 << "";
        QTest::newRow("302 then 301: moved")
            << "/to?/moved" << S::Moved << 302 << 200 << "/ok" << 2 << "";
        QTest::newRow("404") << "/missing" << S::Dead << 404 << 404 << "/missing" << 0 << "404";
        QTest::newRow("500") << "/error" << S::Dead << 500 << 500 << "/error" << 0 << "500";
        QTest::newRow("HEAD refused, GET answers")
            << "/nohead" << S::Ok << 200 << 200 << "/nohead" << 0 << "";
        QTest::newRow("time-out") << "/slow" << S::Dead << 0 << 0 << "/slow" << 0 << "No answer";
        QTest::newRow("redirect loop")
            << "/loop-a" << S::Dead << 302 << 302 << "/loop-a" << 2 << "loop";
        QTest::newRow("redirect to a file")
            << "/to-file" << S::Dead << 302 << 302 << "/etc/hostname" << 1 << "not http";
        QTest::newRow("refused") << "refused" << S::Dead << 0 << 0 << "/ok" << 0 << "refused";
    }
    void checkOneLink()
    {
        QFETCH(QString, path);
        const QString url = path == QLatin1String("refused")
                                ? QStringLiteral("http://127.0.0.1:%1/ok").arg(refusedPort())
                            : path.startsWith(u'/') ? server->url(qPrintable(path))
                                                    : path;
        QFETCH(LinkResult::State, state);
        QFETCH(int, firstStatus);
        QFETCH(int, status);
        QFETCH(QString, finalPath);
        QFETCH(int, redirects);
        QFETCH(QString, error);

        HttpLinkChecker checker(quick());
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start({url});
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!checker.isRunning());
        const LinkResult& r = checker.results().at(0);
        QCOMPARE(r.url, url);
        QCOMPARE(r.state, state);
        QCOMPARE(r.firstStatus, firstStatus);
        QCOMPARE(r.status, status);
        QVERIFY2(finalPath.isEmpty() || r.finalUrl.endsWith(finalPath), qPrintable(r.finalUrl));
        QCOMPARE(r.redirects.size(), redirects);
        QVERIFY2(r.error.contains(error, Qt::CaseInsensitive), qPrintable(r.error));
        QCOMPARE(checker.skipped(), 0);
        if (QTest::currentDataTag() == QLatin1String("HEAD refused, GET answers"))
            QCOMPARE(server->requests, (QStringList{"HEAD /nohead", "GET /nohead"}));
        QCOMPARE(finished.count(), 1);
    }

    // What is not a web address is not asked for: it gets a line saying why
    // and counts as skipped, not as checked. An address without a scheme
    // that starts with a host is checked as http:// and says so.
    void urlKinds_data()
    {
        QTest::addColumn<QString>("url"); // %1: the test server's host and port
        QTest::addColumn<LinkResult::State>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("requests");

        using S = LinkResult;
        QTest::newRow("ftp") << "ftp://files.example.com/a" << S::Unchecked << "ftp: not checked"
                             << 1 << 0;
        QTest::newRow("mailto") << "mailto:someone@example.com" << S::Unchecked
                                << "mailto: not checked" << 1 << 0;
        QTest::newRow("javascript")
            << "JavaScript:alert(1)" << S::Unchecked << "javascript: not checked" << 1 << 0;
        QTest::newRow("blank") << "   " << S::Unchecked << "no address: not checked" << 1 << 0;
        QTest::newRow("scheme-less path")
            << "docs/page.html" << S::Unchecked << "no scheme: not checked" << 1 << 0;
        QTest::newRow("scheme-less absolute path")
            << "/docs/page.html" << S::Unchecked << "no scheme: not checked" << 1 << 0;
        QTest::newRow("http without host")
            << "http:/ok" << S::Unchecked << "no host: not checked" << 1 << 0;
        QTest::newRow("scheme-less address and port")
            << "%1/ok" << S::Ok << "no scheme: checked as http://%1/ok" << 0 << 1;
        QTest::newRow("scheme-less address, dead")
            << "%1/missing" << S::Dead << "no scheme: checked as http://%1/missing" << 0 << 2;
    }
    void urlKinds()
    {
        QFETCH(QString, url);
        QFETCH(LinkResult::State, state);
        QFETCH(QString, line);
        QFETCH(int, skipped);
        QFETCH(int, requests);
        const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(server->serverPort());
        url = url.arg(hostPort);
        line = line.arg(hostPort);

        HttpLinkChecker checker(quick());
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start({url, server->url("/ok")});
        QTRY_COMPARE(finished.count(), 1);
        const LinkResult& r = checker.results().at(0);
        QCOMPARE(r.url, url);
        QCOMPARE(r.state, state);
        QCOMPARE(skipped ? r.error : r.note, line);
        QCOMPARE(checker.skipped(), skipped);
        QCOMPARE(checker.done(), 2);
        QCOMPARE(server->requests.size(), requests + 1);
        QCOMPARE(checker.results().at(1).state, LinkResult::Ok);
    }

    void privateAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        for (const char* a :
             {"127.0.0.1", "127.4.5.6", "10.1.2.3", "172.16.0.1", "172.31.255.1", "192.168.1.1",
              "169.254.169.254", "100.64.0.1", "0.0.0.0", "255.255.255.255", "224.0.0.1", "::1",
              "fe80::1", "fd00::1", "::", "::ffff:127.0.0.1", "::ffff:192.168.0.1"})
            QTest::newRow(a) << a << true;
        for (const char* a : {"8.8.8.8", "172.32.0.1", "100.128.0.1", "93.184.216.34",
                              "2606:4700::1111", "::ffff:8.8.8.8"})
            QTest::newRow(a) << a << false;
    }
    void privateAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(isPrivateAddress(QHostAddress(address)), isPrivate);
    }

    // A site cannot send the check to the user's machine or network: from an
    // address taken as public (the test's server at 127.0.0.1 here), a
    // redirect to a loopback, link-local or private one is not followed and
    // nothing is asked there. A link the user catalogued with a private
    // address is followed within that network.
    void redirectToPrivateRefused_data()
    {
        QTest::addColumn<QString>("target"); // %1: the other server's port
        QTest::addColumn<bool>("firstPublic");
        QTest::addColumn<LinkResult::State>("state");
        QTest::newRow("to 127.0.0.2") << "http://127.0.0.2:%1/ok" << true << LinkResult::Dead;
        QTest::newRow("to localhost") << "http://localhost:%1/ok" << true << LinkResult::Dead;
        QTest::newRow("to ::1") << "http://[::1]:%1/ok" << true << LinkResult::Dead;
        QTest::newRow("to 10.0.0.1") << "http://10.0.0.1:%1/ok" << true << LinkResult::Dead;
        QTest::newRow("to link-local")
            << "http://169.254.169.254:%1/latest" << true << LinkResult::Dead;
        QTest::newRow("private to private followed")
            << "http://127.0.0.2:%1/ok" << false << LinkResult::Redirected;
    }
    void redirectToPrivateRefused()
    {
        QFETCH(QString, target);
        QFETCH(bool, firstPublic);
        QFETCH(LinkResult::State, state);
        LocalHttpServer other(QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(other.isListening());
        target = target.arg(other.serverPort());

        LinkCheckOptions o = quick();
        if (firstPublic)
            o.isPrivate = [](const QHostAddress& a) {
                return a != QHostAddress(QStringLiteral("127.0.0.1")) && isPrivateAddress(a);
            };
        HttpLinkChecker checker(o);
        QSignalSpy finished(&checker, &LinkChecker::finished);
        const QString url =
            server->url("/to?") + QString::fromLatin1(QUrl::toPercentEncoding(target));
        checker.start({url});
        QTRY_COMPARE(finished.count(), 1);
        const LinkResult& r = checker.results().at(0);
        QCOMPARE(r.state, state);
        QCOMPARE(r.firstStatus, 302);
        QCOMPARE(r.redirects, QStringList{QUrl(target).toString()});
        if (state == LinkResult::Dead) {
            QVERIFY2(r.error.contains("not followed"), qPrintable(r.error));
            QVERIFY(other.requests.isEmpty());
        } else {
            QCOMPARE(other.requests, QStringList{"HEAD /ok"});
        }
    }

    // A chain of redirects each answered within the time of one request
    // ends at the link's own limit.
    void slowChainEndsAtTotalLimit()
    {
        LinkCheckOptions o = quick();
        o.timeoutMs = 1000;
        o.totalMs = 1200;
        o.maxRedirects = 1000;
        server->dripMs = 150;
        HttpLinkChecker checker(o);
        QSignalSpy finished(&checker, &LinkChecker::finished);
        QElapsedTimer clock;
        clock.start();
        checker.start({server->url("/drip?0")});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        const LinkResult& r = checker.results().at(0);
        QCOMPARE(r.state, LinkResult::Dead);
        QVERIFY2(r.error.contains("No final answer within 1.2 s"), qPrintable(r.error));
        QVERIFY2(r.redirects.size() >= 2, qPrintable(r.redirects.join(u' ')));
        QVERIFY(clock.elapsed() >= o.totalMs - 50);
        QVERIFY(server->requests.size() <= r.redirects.size() + 1);
    }

    // No more requests are under way than the pool holds, nor to one host
    // than its limit; the rest wait for a free place.
    void poolAndHostLimits_data()
    {
        QTest::addColumn<int>("pool");
        QTest::addColumn<int>("perHost");
        QTest::addColumn<int>("atOnce");
        QTest::newRow("pool bounds") << 3 << 8 << 3;
        QTest::newRow("host bounds") << 8 << 2 << 2;
    }
    void poolAndHostLimits()
    {
        QFETCH(int, pool);
        QFETCH(int, perHost);
        QFETCH(int, atOnce);
        LinkCheckOptions o = quick(pool, perHost);
        o.timeoutMs = 300;
        HttpLinkChecker checker(o);
        QStringList urls;
        for (int i = 0; i < 6; ++i)
            urls << server->url("/slow") + QStringLiteral("?%1").arg(i);
        int most = 0;
        connect(server.get(), &QTcpServer::newConnection, this,
                [&] { most = std::max(most, checker.activeRequests()); });
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start(urls);
        QTRY_COMPARE(server->requests.size(), atOnce);
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), atOnce);
        QCOMPARE(checker.activeRequests(), atOnce);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QCOMPARE(server->requests.size(), 6);
        QVERIFY(most <= atOnce);
        for (const LinkResult& r : checker.results())
            QCOMPARE(r.state, LinkResult::Dead);
    }

    void cancelStopsEveryRequest()
    {
        LinkCheckOptions o = quick(4, 4);
        o.timeoutMs = 30000;
        HttpLinkChecker checker(o);
        QStringList urls;
        for (int i = 0; i < 12; ++i)
            urls << server->url("/slow") + QStringLiteral("?%1").arg(i);
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.start(urls);
        QTRY_COMPARE(server->requests.size(), 4);
        QTRY_COMPARE(server->openConnections(), 4);
        checker.cancel();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!checker.isRunning());
        QVERIFY(checker.wasCancelled());
        QCOMPARE(checker.activeRequests(), 0);
        QTRY_COMPARE(server->openConnections(), 0);
        QTest::qWait(200);
        QCOMPARE(server->requests.size(), 4);
        for (const LinkResult& r : checker.results())
            QCOMPARE(r.state, LinkResult::Unchecked);
        QCOMPARE(finished.count(), 1);
    }

    // The checker comes from the program's module; without it a check asks
    // nothing and leaves every link unchecked, saying why.
    void checkWithoutItsModule()
    {
        const std::unique_ptr<LinkChecker> loaded = LinkChecker::make(quick());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(maps.readAll().contains("/modules/koral_links.so"));
        QSignalSpy loadedFinished(loaded.get(), &LinkChecker::finished);
        loaded->start({server->url("/ok")});
        QTRY_COMPARE(loadedFinished.count(), 1);
        QCOMPARE(loaded->results().front().state, LinkResult::Ok);

        QTemporaryDir empty;
        const std::unique_ptr<LinkChecker> none = LinkChecker::makeFrom(empty.path(), quick());
        QSignalSpy finished(none.get(), &LinkChecker::finished);
        none->start({server->url("/ok"), QStringLiteral("www.example.com")});
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!none->isRunning());
        QCOMPARE(int(none->results().size()), 2);
        for (const LinkResult& r : none->results()) {
            QCOMPARE(r.state, LinkResult::Unchecked);
            QVERIFY2(r.error.contains(QStringLiteral("link check module")) &&
                         r.error.contains(QStringLiteral("not installed")),
                     qPrintable(r.error));
        }
        QCOMPARE(server->requests.size(), 1); // the loaded checker's only
    }

    // The window checks one category's links, keeps the results in a file
    // of their own, lists the dead and moved ones, marks the dead for
    // follow-up and opens a listed record's form.
    void checkWindow()
    {
        const QString before = QString::number(clock::today() + 5);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TYPE", "News"},
                            {"NET:TITLE", "Fine"},
                            {"NET:URL", server->url("/ok")}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A2"},
                            {"NET:TYPE", "News"},
                            {"NET:TITLE", "Gone"},
                            {"NET:URL", server->url("/missing")},
                            {"NET:FOLLOW_UP_DATE", before}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "B1"},
                            {"NET:TYPE", "Tools"},
                            {"NET:TITLE", "Other"},
                            {"NET:URL", server->url("/error")}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A1"},
                            {"WEB1:TITLE", "Page"},
                            {"WEB1:URL", server->url("/moved")}}),
                 NoError);

        files.services->start(QStringLiteral("CHECKLINKS"));
        auto* w = files.window<CheckLinksWindow>("CHECKLINKS");
        QVERIFY(w);
        QCOMPARE(w->table()->rowCount(), 0);
        w->scope()->setCurrentText(QStringLiteral("News"));
        w->followUpToday()->setChecked(true);
        w->checkButton()->click();
        QVERIFY(w->checker().isRunning());
        QVERIFY(w->cancelButton()->isEnabled());
        QTRY_VERIFY(!w->checker().isRunning());
        QCOMPARE(w->progressBar()->value(), 3);
        QCOMPARE(tableColumn(w->table(), 0), (QStringList{"Dead", "Moved"}));
        QCOMPARE(tableColumn(w->table(), 2), (QStringList{"Item A2 (Gone)", "Web Page P1 (Page)"}));
        QCOMPARE(tableColumn(w->table(), 1), (QStringList{"404", "301 \u2192 200"}));
        QCOMPARE(tableColumn(w->table(), 4), (QStringList{"HTTP 404 Reason", server->url("/ok")}));
        QCOMPARE(w->summary(), "3 links checked, 0 not checked: 1 dead, 1 moved, 0 redirected");

        // Only the dead item is marked; the other category is not checked.
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:FOLLOW_UP_DATE",
                            QString::number(clock::today())),
                 1);
        const QHash<QString, StoredLinkResult> stored = link_results::read();
        QCOMPARE(stored.size(), 3);
        QVERIFY(!stored.contains(server->url("/error")));
        QCOMPARE(stored.value(server->url("/missing")).status, 404);
        QCOMPARE(stored.value(server->url("/moved")).finalUrl, server->url("/ok"));
        QCOMPARE(stored.value(server->url("/ok")).checked, clock::today());

        w->table()->selectRow(0);
        w->openButton()->click();
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        QCOMPARE(form->engine().value("NET:NETADDR_ID").toString().trimmed(), "A2");
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QTRY_VERIFY(!w->isWaiting());

        // A window opened later shows the last check.
        w->closeWindow();
        QTRY_VERIFY(!files.window<CheckLinksWindow>("CHECKLINKS"));
        files.services->start(QStringLiteral("CHECKLINKS"));
        w = files.window<CheckLinksWindow>("CHECKLINKS");
        QVERIFY(w);
        QCOMPARE(tableColumn(w->table(), 2), (QStringList{"Item A2 (Gone)", "Web Page P1 (Page)"}));
    }

    // Each URL not checked has its line, the count tells checked from
    // skipped, and a result goes from the list once the record's URL is
    // changed in its form.
    void checkWindowLinesAndChangedUrl()
    {
        const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(server->serverPort());
        const QList<QPair<const char*, QString>> records{
            {"A1", QStringLiteral("ftp://files.example.com/pub")},
            {"A2", hostPort + QStringLiteral("/ok")},
            {"A3", server->url("/missing")},
            {"A4", server->url("/ok")}};
        for (const auto& [id, url] : records)
            QCOMPARE(addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", id}, {"NET:URL", url}}),
                     NoError);
        files.services->start(QStringLiteral("CHECKLINKS"));
        auto* w = files.window<CheckLinksWindow>("CHECKLINKS");
        QVERIFY(w);
        w->checkButton()->click();
        QTRY_VERIFY(!w->checker().isRunning());
        QCOMPARE(tableColumn(w->table(), 2), (QStringList{"Item A1", "Item A2", "Item A3"}));
        QCOMPARE(tableColumn(w->table(), 0), (QStringList{"Not checked", "OK", "Dead"}));
        QCOMPARE(
            tableColumn(w->table(), 4),
            (QStringList{"ftp: not checked", "no scheme: checked as http://" + hostPort + "/ok",
                         "HTTP 404 Reason"}));
        QCOMPARE(w->summary(), "3 links checked, 1 not checked: 1 dead, 0 moved, 0 redirected");
        for (int c = 0; c < w->table()->columnCount(); ++c)
            QCOMPARE(w->table()->item(2, c)->toolTip(), w->table()->item(2, c)->text());
        // Wider, the window gives the addresses the room; Alt+L reaches the scope.
        const int urlWidth = w->table()->columnWidth(3);
        w->window()->resize(w->window()->width() + 400, w->window()->height());
        QTRY_VERIFY(w->table()->columnWidth(3) > urlWidth);
        for (QLabel* label : w->findChildren<QLabel*>())
            if (label->text() == "&Links of:")
                QCOMPARE(label->buddy(), w->scope());

        w->table()->selectRow(2);
        w->openButton()->click();
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        auto* url = qobject_cast<QPlainTextEdit*>(form->control(fieldIndex(form, "NET:URL")));
        QVERIFY(url);
        url->setPlainText(server->url("/ok?fixed"));
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QTRY_COMPARE(tableColumn(w->table(), 2), (QStringList{"Item A1", "Item A2"}));
    }

    // Two stations, each in a working folder of its own, on one catalogue on
    // the server: what one station's check found, the other's window lists,
    // and the other way round; neither keeps a results file of its own.
    void twoStationsShareLinkResults()
    {
        files.tearDown();
        QString why;
        QVERIFY2(TestCluster::shared().start(&why), qPrintable(why));
        useServerDatabase(QStringLiteral("links%1").arg(::getpid()));
        files.setUp();
        const auto back = qScopeGuard([] {
            ServerStore::useFiles();
            qunsetenv("KORAL_TEST_SERVER");
        });
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"}, {"NET:URL", server->url("/missing")}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A2"}, {"NET:URL", server->url("/moved")}}),
                 NoError);
        QTemporaryDir otherFolder;
        // The other station's requests are answered by this process, so
        // its end is waited for in the event loop. Its output; "failed" and
        // its code when it fails.
        auto otherStation = [&](const QStringList& command) {
            QProcess p;
            p.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_link_station"),
                    QStringList{otherFolder.path()} + command);
            QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
            if (p.state() != QProcess::NotRunning || p.exitCode() != 0)
                return QStringLiteral("failed %1").arg(p.exitCode());
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(otherStation({"check", server->url("/missing")}), QString());

        files.services->start(QStringLiteral("CHECKLINKS"));
        auto* w = files.window<CheckLinksWindow>("CHECKLINKS");
        QVERIFY(w);
        QCOMPARE(tableColumn(w->table(), 2), QStringList{"Item A1"});
        QCOMPARE(tableColumn(w->table(), 1), QStringList{"404"});
        w->checkButton()->click();
        QTRY_VERIFY(!w->checker().isRunning());
        QCOMPARE(tableColumn(w->table(), 2), (QStringList{"Item A1", "Item A2"}));

        QCOMPARE(otherStation({"list"}), server->url("/missing") + "|Dead|404|404\n" +
                                             server->url("/moved") + "|Moved|301|200");
        QVERIFY(!QFileInfo::exists(QDir(otherFolder.path()).filePath("LINKCHK.sqlite")));
        QVERIFY(!QFileInfo::exists(KeyedFile::pathFor("LINKCHK")));
    }

    void cancelFromWindow()
    {
        CheckLinksWindow::defaultOptions().timeoutMs = 30000;
        for (const char* id : {"A1", "A2", "A3"})
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", id},
                                {"NET:URL", server->url("/slow?") + QLatin1String(id)}}),
                     NoError);
        files.services->start(QStringLiteral("CHECKLINKS"));
        auto* w = files.window<CheckLinksWindow>("CHECKLINKS");
        QVERIFY(w);
        w->checkButton()->click();
        QTRY_COMPARE(server->requests.size(), 3);
        w->cancelButton()->click();
        QVERIFY(!w->checker().isRunning());
        QCOMPARE(w->checker().activeRequests(), 0);
        QVERIFY(w->checkButton()->isEnabled());
        QVERIFY(w->summary().startsWith("Cancelled: 0 of 3"));
        QTRY_COMPARE(server->openConnections(), 0);
        QVERIFY(link_results::read().isEmpty());
    }

    // Saving an item or a page whose URL another record has names that
    // record; No goes back to the form, Yes saves all the same.
    void duplicateWarningOnSave_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("idField");
        QTest::addColumn<QString>("urlField");
        QTest::addColumn<QString>("file");
        QTest::newRow("item") << "UPDATENETADDR"
                              << "BROWSENETADDR"
                              << "NET:NETADDR_ID"
                              << "NET:URL"
                              << "NETADDR";
        QTest::newRow("page") << "UPDATEWEBPAGES"
                              << "BROWSEWEBPAGES"
                              << "WEB1:WEBPAGE_ID"
                              << "WEB1:URL"
                              << "WEBPAGES";
    }
    void duplicateWarningOnSave()
    {
        QFETCH(QString, form);
        QFETCH(QString, list);
        QFETCH(QString, idField);
        QFETCH(QString, urlField);
        QFETCH(QString, file);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TITLE", "News"},
                            {"NET:URL", "http://example.com/news/"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A1"},
                            {"WEB1:URL", "HTTP://EXAMPLE.com:80/news"}}),
                 NoError);
        BrowseWindow* browse = files.startList(qPrintable(list), list == "BROWSENETADDR" ? 1 : 1);
        QVERIFY(browse);
        browse->button("Insert")->click();
        FormWindow* f = files.openForm(qPrintable(form));
        QVERIFY(f);
        typeInto(f->control(fieldIndex(f, idField)), "N2");
        auto* url = qobject_cast<QPlainTextEdit*>(f->control(fieldIndex(f, urlField)));
        QVERIFY(url);
        url->setPlainText("http://Example.com/news/#top");

        // No answer given: the default (Enter) is No, back to the form.
        files.presenter.clear();
        f->okButton()->click();
        QCOMPARE(files.presenter.shown().size(), 1);
        QCOMPARE(files.presenter.shown().at(0).defaultButton, int(ButtonNo));
        const QString text = files.presenter.shown().at(0).text;
        QVERIFY2(text.contains("Item A1 (News)") && text.contains("Web Page P1"), qPrintable(text));
        QVERIFY(files.form(qPrintable(form)));
        QCOMPARE(countWhere(*files.data, qPrintable(file)), 1);

        files.presenter.setNextAnswer(ButtonYes); // save all the same
        files.presenter.setNextAnswer(ButtonNo);  // no further record
        f->okButton()->click();
        QTRY_VERIFY(!files.form(qPrintable(form)));
        QCOMPARE(countWhere(*files.data, qPrintable(file)), 2);
    }

    // Changing a record without touching its URL asks nothing, even where
    // the URL is shared already.
    void unchangedUrlSavesQuietly()
    {
        for (const char* id : {"A1", "A2"})
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", id}, {"NET:URL", "http://example.com"}}),
                     NoError);
        BrowseWindow* browse = files.startList("BROWSENETADDR", 2);
        QVERIFY(browse);
        browse->button("Change")->click();
        FormWindow* f = files.openForm("UPDATENETADDR");
        QVERIFY(f);
        typeInto(f->control(fieldIndex(f, "NET:TITLE")), "Renamed");
        files.presenter.clear();
        f->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QVERIFY(files.presenter.shown().isEmpty());
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TITLE", "Renamed"), 1);
    }

    void duplicateList()
    {
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"}, {"NET:URL", "http://example.com/"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A2"}, {"NET:URL", "http://other.org"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A2"},
                            {"WEB1:URL", "HTTP://Example.com"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P2"},
                            {"WEB1:NETADDR_ID", "A2"},
                            {"WEB1:URL", "http://other.org/page"}}),
                 NoError);
        files.services->start(QStringLiteral("FINDDUPLICATEURLS"));
        auto* w = files.window<DuplicateUrlsWindow>("FINDDUPLICATEURLS");
        QVERIFY(w);
        QTreeWidget* t = w->groups();
        QCOMPARE(t->topLevelItemCount(), 1);
        QTreeWidgetItem* group = t->topLevelItem(0);
        QCOMPARE(group->text(0), "http://example.com");
        QCOMPARE(group->childCount(), 2);
        QCOMPARE(group->child(0)->text(0), "Item A1");
        QCOMPARE(group->child(1)->text(0), "Web Page P1");

        t->setCurrentItem(group->child(1));
        w->openButton()->click();
        FormWindow* f = files.openForm("UPDATEWEBPAGES");
        QVERIFY(f);
        QCOMPARE(f->engine().value("WEB1:WEBPAGE_ID").toString().trimmed(), "P1");
        auto* url = qobject_cast<QPlainTextEdit*>(f->control(fieldIndex(f, "WEB1:URL")));
        QVERIFY(url);
        url->setPlainText("http://elsewhere.net");
        f->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBPAGES"));
        // The list is read anew once the form closes.
        QTRY_COMPARE(t->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TestLinks)
#include "test_links.moc"
