// Kept copies of pages against a web site of the test's own on 127.0.0.1: the
// copy made of a page with its stylesheets, images and fonts holds them and
// nothing that runs or calls out; what a fetch meets on the way (redirects,
// errors, time-outs, limits, what is no page); and the copy where the user
// meets it: made for an item saved through its form, and found by its words
// with the catalogue in the folder and on the server.

#include "catalog/check_links_window.h"
#include "catalog/file_words_indexer.h"
#include "catalog/link_check/http_page_keeper.h"
#include "catalog/page_archive.h"
#include "catalog/page_cleaner.h"
#include "catalog/page_copies.h"
#include "catalog/search_window.h"
#include "data/catalog_fixture.h"
#include "data/storage_fixture.h"
#include "engine/image_loader.h"
#include "engine/kept_pages.h"
#include "engine/launcher.h"
#include "page_site_server.h"
#include "reference_fixture.h"
#include "tools/catalogue_copy.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>

using namespace koral;
using namespace koral::test;

namespace {

QByteArray png(QColor colour, int size = 4)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray FontBytes = QByteArray("wOF2") + QByteArray(60, '\x01');

PageKeepOptions quick()
{
    PageKeepOptions o;
    o.requestMs = 2000;
    o.pageMs = 5000;
    return o;
}

KeptPage keepOne(PageKeeper& keeper, const QString& url)
{
    QSignalSpy kept(&keeper, &PageKeeper::kept);
    keeper.add(url, 7);
    if (!kept.wait(10000))
        return {};
    return kept.at(0).at(0).value<KeptPage>();
}

// Every attribute value and every url() target of the copy, as a browser
// would read them.
QStringList references(const QByteArray& html)
{
    QStringList out;
    static const QRegularExpression attr(QStringLiteral("\\s[\\w:-]+=\"([^\"]*)\""));
    for (auto it = attr.globalMatch(QString::fromUtf8(html)); it.hasNext();)
        out << it.next().captured(1);
    static const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?([^\"')]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = url.globalMatch(QString::fromUtf8(html)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

class RecordingRunner final : public ProgramRunner
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString&) override
    {
        started << (QStringList{program} + arguments);
        return true;
    }
    QList<QStringList> started;
};

int fieldIndex(FormWindow* form, const QString& name)
{
    for (int i = 0; i < form->engine().fieldCount(); ++i)
        if (form->engine().field(i).field == name)
            return i;
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(koral::KeptPage)

class TestKeptPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<PageSiteServer> site;
    ReferenceFiles files;

    // The page of every trap: a stylesheet with an import, a background
    // image and a web font, an image with a srcset, scripts, handlers, a
    // frame, a form, a base, a refresh and remote references of every kind.
    void fullSite()
    {
        for (const char* name : {"index.html", "style.css", "more.css", "print.css"}) {
            QFile f(QStringLiteral(KORAL_SOURCE_DIR "/tests/catalog/kept_site/") +
                    QLatin1String(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            site->page(QByteArray("/") + name, f.readAll(),
                       QByteArray(name).endsWith(".css") ? "text/css" : "text/html");
        }
        site->page("/bg.png", png(Qt::red), "image/png");
        site->page("/dot.png", png(Qt::green), "image/png");
        site->page("/a.png", png(Qt::blue), "image/png");
        site->page("/b.png", png(Qt::yellow, 8), "image/png");
        site->page("/fonts/shore.woff2", FontBytes, "font/woff2");
    }

private slots:
    void init()
    {
        qRegisterMetaType<KeptPage>();
        site = std::make_unique<PageSiteServer>();
        files.setUp();
    }
    void cleanup()
    {
        PageCopies::instance().cancel();
        Launcher::setRunner(nullptr);
        files.tearDown();
        site.reset();
    }

    // The copy holds the page's text, styles, images and font, and nothing
    // that runs, loads or sends: cleaned once more it wants nothing fetched.
    void pageBecomesOneSafeFile()
    {
        fullSite();
        HttpPageKeeper keeper(quick());
        const KeptPage page = keepOne(keeper, site->url("/index.html"));
        QVERIFY2(page.ok, qPrintable(page.error));
        const QByteArray html = page.copy.html;
        const QString text = QString::fromUtf8(html);

        // What the page shows came along.
        QCOMPARE(page.copy.title, QStringLiteral("Harbour News"));
        QVERIFY(page.copy.text.contains("The keepers painted it white."));
        for (const QByteArray& css :
             {"#123456", "#abcdef", "text-decoration: underline", "@media print"})
            QVERIFY2(html.contains(css), css.constData());
        for (const QByteArray& image :
             {png(Qt::red), png(Qt::green), png(Qt::blue), png(Qt::yellow, 8), FontBytes})
            QVERIFY(html.contains(image.toBase64()));
        QVERIFY(html.contains("data:font/woff2;base64,"));
        QVERIFY(html.contains("href=\"#top\""));

        // Nothing that runs or calls out.
        static const QRegularExpression banned(
            QStringLiteral(R"(<script|<iframe|<object|<embed|<base|\son\w+=|action=|)"
                           R"(formaction|javascript:|refresh|preload|@import)"),
            QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!banned.match(text).hasMatch(), qPrintable(banned.match(text).captured()));
        static const QRegularExpression remote(
            QStringLiteral("://|^\\s*/|^\\s*(https?|ftp|file|javascript|vbscript):"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString& ref : references(html))
            QVERIFY2(ref.startsWith("data:") || !remote.match(ref).hasMatch(),
                     qPrintable(ref.left(80)));
        QVERIFY2(!text.contains("127.0.0.9:9"),
                 qPrintable(text.mid(text.indexOf("127.0.0.9:9") - 200, 260)));
        QVERIFY(!text.contains("10.1.2.3"));
        QVERIFY(!text.contains("127.0.0.1"));
        // The policy comes before anything the page brought.
        const qsizetype policy = text.indexOf("Content-Security-Policy");
        QVERIFY(policy > 0 && policy < text.indexOf("<title>"));
        QVERIFY(text.contains("script-src 'none'"));
        QVERIFY(!page.copy.needsScript);

        // Only what the copy needs was asked for, never a script or a frame.
        const QSet<QByteArray> asked(site->paths.begin(), site->paths.end());
        QCOMPARE(asked, (QSet<QByteArray>{"/index.html", "/style.css", "/more.css", "/print.css",
                                          "/bg.png", "/dot.png", "/a.png", "/b.png",
                                          "/fonts/shore.woff2"}));
        QVERIFY(site->userAgent.value("/index.html").startsWith("Mozilla/5.0 (X11; Linux"));

        // Cleaned again, the copy refers to nothing to fetch and stays as it is.
        const CleanedPage again = cleanPage(text, QUrl(site->url("/index.html")), {});
        QVERIFY2(again.wanted.isEmpty(), qPrintable(again.wanted.join(' ')));
    }

    // Stylesheets that a browser reads otherwise than a plain scan would:
    // whatever the reading, the copy keeps no address and no element that
    // a string could close, and cleaned again it wants nothing.
    void stylesheetsReadAsBrowsersRead_data()
    {
        QTest::addColumn<QString>("css");
        QTest::newRow("a string ended by a carriage return")
            << QString("a { content: \"x\r} p { background: u\\72l(r.png) } \" }");
        QTest::newRow("a form feed") << QString("a { content: 'x\f} p { background: "
                                                "u\\72l(f.png) } ' }");
        QTest::newRow("a quoted semicolon after an import")
            << QString("@import x\"; p { background: u\\72l(i.png) }\";");
        QTest::newRow("a string that closes the style")
            << QString("a::before { content: \"</style><script>alert(1)</script>\" }");
        QTest::newRow("an escaped function name")
            << QString("p { background: \\75 rl(http://127.0.0.9:9/e.png) }");
    }
    void stylesheetsReadAsBrowsersRead()
    {
        QFETCH(QString, css);
        const QUrl base(QStringLiteral("http://127.0.0.9:9/page.html"));
        for (const QString& page : {"<style>" + css + "</style><p>text</p>",
                                    QString("<link rel=stylesheet href=s.css><p>text</p>")}) {
            QHash<QString, PageResource> resources;
            resources.insert(
                base.resolved(QUrl("s.css")).toString(),
                {true, css.toUtf8(), "text/css", base.resolved(QUrl("s.css")).toString()});
            CleanedPage copy = cleanPage(page, base, resources);
            for (const QString& url : copy.wanted)
                resources.insert(url, {false, {}, {}, url});
            copy = cleanPage(page, base, resources);
            const QString html = QString::fromUtf8(copy.html);
            QVERIFY2(!html.contains("127.0.0.9") && !html.contains("<script"), qPrintable(html));
            QVERIFY(cleanPage(html, base, {}).wanted.isEmpty());
        }
    }

    void fetchOutcomes_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("redirects followed") << QByteArray("/r1") << true << QString();
        QTest::newRow("404") << QByteArray("/gone") << false << QString("HTTP 404");
        QTest::newRow("time-out") << QByteArray("/silent") << false << QString("No answer within");
        QTest::newRow("over the size limit")
            << QByteArray("/big") << false << QString("Larger than the limit of 1 KB");
        QTest::newRow("binary served as a page")
            << QByteArray("/binary") << false << QString("its content is no text");
        QTest::newRow("a file, not a page")
            << QByteArray("/file.pdf") << false << QString("Not a web page (application/pdf)");
        QTest::newRow("redirect loop")
            << QByteArray("/loop") << false << QString("More than 10 redirects");
        QTest::newRow("redirect to a file")
            << QByteArray("/to-file") << false << QString("not http or https");
    }
    void fetchOutcomes()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        auto redirect = [&](const QByteArray& from, const QByteArray& to) {
            PageSiteServer::Answer a;
            a.status = 302;
            a.location = to;
            site->set(from, a);
        };
        redirect("/r1", "/r2");
        redirect("/r2", site->url("/index.html").toLatin1());
        redirect("/loop", "/loop");
        redirect("/to-file", "file:///etc/hostname");
        site->page("/index.html", "<title>Landed</title><p>Arrived after two hops</p>");
        PageSiteServer::Answer silent;
        silent.silent = true;
        site->set("/silent", silent);
        site->page("/big", "<p>" + QByteArray(4096, 'x'));
        site->page("/binary", QByteArray("\x7f"
                                         "ELF\x02\x01\x01\0\0\0\0",
                                         12) +
                                  QByteArray(200, '\0'));
        site->page("/file.pdf", "%PDF-1.4", "application/pdf");
        PageKeepOptions o = quick();
        o.requestMs = 300;
        o.pageLimit = 1024;
        HttpPageKeeper keeper(o);
        const KeptPage page = keepOne(keeper, site->url(path));
        QCOMPARE(page.ok, ok);
        QVERIFY2(page.error.contains(error), qPrintable(page.error));
        if (ok) {
            QCOMPARE(page.finalUrl, site->url("/index.html"));
            QVERIFY(page.copy.text.contains("Arrived after two hops"));
        }
    }

    // From a public address no redirect reaches a private one, and a public
    // page's resources are not fetched from one; nothing is fetched for an
    // address that is no web address.
    void privateAddressesRefused()
    {
        PageKeepOptions o = quick();
        o.isPrivate = [](const QHostAddress&) { return false; }; // 127.0.0.1 counts as public
        PageSiteServer::Answer a;
        a.status = 302;
        a.location =
            QStringLiteral("http://localhost:%1/index.html").arg(site->serverPort()).toLatin1();
        site->set("/away", a);
        site->page("/index.html",
                   QStringLiteral("<p>Public page</p><img src=\"http://localhost:%1/a.png\">")
                       .arg(site->serverPort())
                       .toUtf8());
        site->page("/a.png", png(Qt::blue), "image/png");
        HttpPageKeeper keeper(o);
        KeptPage page = keepOne(keeper, site->url("/away"));
        QVERIFY(!page.ok);
        QVERIFY2(page.error.contains("public address to a local or private one"),
                 qPrintable(page.error));

        page = keepOne(keeper, site->url("/index.html"));
        QVERIFY(page.ok);
        QCOMPARE(page.dropped, 1);
        QVERIFY(!site->paths.contains("/a.png"));

        for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "mailto:a@b.example"}) {
            page = keepOne(keeper, QString::fromLatin1(url));
            QVERIFY(!page.ok);
            QVERIFY(page.error.startsWith("Not a web address"));
        }
    }

    // Images held by the server show the pool's manners: never more than
    // two requests to the host at once, all of them answered in the end.
    void twoRequestsPerHost()
    {
        QByteArray body = "<p>Gallery</p>";
        for (int i = 0; i < 8; ++i) {
            const QByteArray path = "/img" + QByteArray::number(i) + ".png";
            body += "<img src=\"" + path + "\">";
            PageSiteServer::Answer a;
            a.body = png(QColor(i * 30, 0, 0));
            a.type = "image/png";
            a.held = true;
            site->set(path, a);
        }
        site->page("/index.html", body);
        HttpPageKeeper keeper(quick());
        const KeptPage page = keepOne(keeper, site->url("/index.html"));
        QVERIFY(page.ok);
        QCOMPARE(page.resources, 8);
        QCOMPARE(site->mostUnderWay, 2);
    }

    // A page whose content comes by script is kept as it arrived, and says so.
    void scriptPageSaysSo()
    {
        site->page("/index.html",
                   "<html><body><div id=root></div><script src=/bundle.js></script></body></html>");
        HttpPageKeeper keeper(quick());
        const KeptPage page = keepOne(keeper, site->url("/index.html"));
        QVERIFY(page.ok);
        QVERIFY(page.copy.needsScript);
        const QString html = QString::fromUtf8(page.copy.html);
        QVERIFY(html.indexOf("kept as it arrived") < html.indexOf("id=\"root\""));
        QVERIFY(!html.contains("bundle.js"));
    }

    // A page whose resources do not all come within the page's time is kept
    // with what came.
    void pageTimeKeepsWhatCame()
    {
        PageSiteServer::Answer silent;
        silent.silent = true;
        silent.type = "image/png";
        site->set("/never.png", silent);
        site->page("/a.png", png(Qt::blue), "image/png");
        site->page("/index.html", "<p>Slow pictures</p><img src=/a.png><img src=/never.png>");
        PageKeepOptions o = quick();
        o.pageMs = 600;
        HttpPageKeeper keeper(o);
        const KeptPage page = keepOne(keeper, site->url("/index.html"));
        QVERIFY2(page.ok, qPrintable(page.error));
        QCOMPARE(page.resources, 1);
        QVERIFY(page.copy.html.contains(png(Qt::blue).toBase64()));
    }
    // An item saved through its form gets its copy in the background: a
    // file of the archive folder and a downloaded file of the item. Its form
    // and the link check (once the page is gone) offer to open it, in the
    // desktop's browser as a file: URL; a backup takes it along.
    void copyOfAnItemSavedThroughItsForm()
    {
        fullSite();
        QVERIFY(Profile::application().setValue("Kept Pages", "KeepCopies", "1"));
        PageCopies::instance().setOptions(quick());
        QSignalSpy stored(&PageCopies::instance(), &PageCopies::stored);

        BrowseWindow* browse = files.startList("BROWSENETADDR", 0);
        QVERIFY(browse);
        browse->button("Insert")->click();
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        typeInto(form->control(fieldIndex(form, "NET:NETADDR_ID")), "A1");
        auto* url = qobject_cast<QPlainTextEdit*>(form->control(fieldIndex(form, "NET:URL")));
        QVERIFY(url);
        url->setPlainText(site->url("/index.html"));
        files.presenter.setNextAnswer(ButtonNo); // no further record
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QTRY_COMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).at(1).toString(), QString());

        const std::optional<KeptCopy> copy = keptCopyOf("NETADDR", "A1");
        QVERIFY(copy && copy->exists());
        QCOMPARE(copy->fileName, QStringLiteral("Kept Pages/NETADDR-1.html"));
        QCOMPARE(copy->date, clock::today());
        QFile kept(copy->path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().contains(png(Qt::blue).toBase64()));
        QCOMPARE(countWhere(*files.data, "NETFILES", "NET1:NETADDR_ID", "A1"), 1);
        // The files' picture boxes show the copy as a preview: its text drawn.
        const QImage preview = ImageLoader::load(copy->fileName);
        QVERIFY(!preview.isNull());
        int dark = 0;
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x)
                dark += qGray(preview.pixel(x, y)) < 128;
        QVERIFY(dark > 200);

        // The form shows the copy.
        browse->button("Change")->click();
        form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        QPushButton* open = nullptr;
        for (int b = 0; form->button(b); ++b)
            if (form->button(b)->text().contains("ept copy"))
                open = form->button(b);
        QVERIFY(open);
        QTRY_COMPARE(
            open->text(),
            QStringLiteral("&Kept copy 2026-12-24 (%1 KB)").arg((copy->size + 1023) / 1024));
        QVERIFY(open->isEnabled());
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));

        // The page is gone: the link check lists it dead, with its copy to open.
        site->set("/index.html", PageSiteServer::Answer{404, "text/plain", "gone", {}});
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        files.services->start(QStringLiteral("CHECKLINKS"));
        auto* w = files.window<CheckLinksWindow>("CHECKLINKS");
        QVERIFY(w);
        w->checkButton()->click();
        QTRY_VERIFY(!w->checker().isRunning());
        QCOMPARE(w->table()->rowCount(), 1);
        QCOMPARE(w->table()->item(0, 0)->text(), QStringLiteral("Dead"));
        QCOMPARE(w->table()->item(0, 5)->text(), QStringLiteral("2026-12-24"));
        QVERIFY(w->openCopyButton()->isEnabled());
        w->openCopyButton()->click();
        QCOMPARE(runner.started.size(), 1);
        QCOMPARE(runner.started.at(0).value(1),
                 QUrl::fromLocalFile(copy->path).toString(QUrl::FullyEncoded));

        // A backup of the catalogue carries the copy.
        const QString backup = files.dir.filePath("backup");
        QCOMPARE(CatalogueCopy::copyInto(backup).size(), 0);
        QVERIFY(QFileInfo(backup + "/Kept Pages/NETADDR-1.html").size() == copy->size);
    }

    // The link check's window keeps copies of the records without one, and
    // says which could not be made.
    void keepCopiesOfAllWithoutOne()
    {
        site->page("/index.html", "<p>First page</p>");
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"}, {"NET:URL", site->url("/index.html")}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A2"}, {"NET:URL", site->url("/gone")}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A1"},
                            {"WEB1:URL", site->url("/index.html")}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "F1"}, {"NET:URL", "file:///etc/passwd"}}),
                 NoError);
        PageCopies::instance().setOptions(quick());
        QSignalSpy finished(&PageCopies::instance(), &PageCopies::finished);
        files.services->start(QStringLiteral("KEEPPAGECOPIES"));
        auto* w = files.window<CheckLinksWindow>("KEEPPAGECOPIES");
        QVERIFY(w);
        QVERIFY(finished.wait(10000));
        QCOMPARE(w->copiesSummary(), QStringLiteral("Copies kept; 1 could not be made"));
        QVERIFY(keptCopyOf("NETADDR", "A1"));
        QVERIFY(keptCopyOf("WEBPAGES", "P1"));
        QVERIFY(!keptCopyOf("NETADDR", "A2"));
        QVERIFY(!keptCopyOf("NETADDR", "F1"));
        QVERIFY(!site->paths.contains("/etc/passwd"));
        QCOMPARE(countWhere(*files.data, "NETFILES"), 2);

        // Kept again, a record keeps its one downloaded file.
        w->keepAllButton()->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(countWhere(*files.data, "NETFILES"), 2);
    }
    // The search finds a record by the words of its kept copy, and a
    // downloaded PDF by its words, each hit saying where; a file that cannot
    // be read is named, and keeps nothing else from being read. With the
    // catalogue on the server too, the copies and their words kept here.
    void searchFindsWordsOfCopiesAndFiles_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("folder") << false;
        QTest::newRow("server") << true;
    }
    void searchFindsWordsOfCopiesAndFiles()
    {
        QFETCH(bool, onServer);
        if (onServer) {
            files.tearDown();
            QString why;
            QVERIFY2(TestCluster::shared().start(&why), qPrintable(why));
            useServerDatabase(QStringLiteral("keptwords%1").arg(::getpid()));
            files.setUp();
        }
        const auto back = qScopeGuard([onServer] {
            if (!onServer)
                return;
            ServerStore::useFiles();
            qunsetenv("KORAL_TEST_SERVER");
        });
        site->page("/index.html",
                   "<title>Tide tables</title><p>The sandpiper colony nests on the spit.</p>"
                   "<script>var hidden = 'cormorant';</script>");
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TITLE", "Tides"},
                            {"NET:URL", site->url("/index.html")}}),
                 NoError);
        PageCopies::instance().setOptions(quick());
        QSignalSpy stored(&PageCopies::instance(), &PageCopies::stored);
        UrlRecord item = urlRecords().at(0);
        PageCopies::instance().keep({item});
        QVERIFY(stored.wait(10000));
        QCOMPARE(stored.at(0).at(1).toString(), QString());

        // A PDF the catalogue downloaded, and one that is no PDF at all.
        {
            QPdfWriter writer(QStringLiteral("census.pdf"));
            QPainter painter(&writer);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            painter.drawText(QRect(200, 200, 6000, 400),
                             QStringLiteral("Quarterly oystercatcher census"));
            writer.newPage();
            painter.drawText(QRect(200, 200, 6000, 400),
                             QStringLiteral("Second page: turnstone counts"));
        }
        QFile broken(QStringLiteral("broken.pdf"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("%PDF-1.4 this is not a document");
        broken.close();
        for (const auto& [id, name] :
             {std::pair{"N1", "census.pdf"}, std::pair{"N2", "broken.pdf"}})
            QCOMPARE(addRecord(*files.data, "NETFILES",
                               {{"NET1:NETFILE_ID", id},
                                {"NET1:NETADDR_ID", "A1"},
                                {"NET1:TITLE", "Survey"},
                                {"NET1:FILE_NAME", name}}),
                     NoError);

        QSignalSpy indexed(&FileWordsIndexer::instance(), &FileWordsIndexer::finished);
        files.services->start(QStringLiteral("SEARCHCATALOGUE"));
        SearchWindow* w = nullptr;
        QTRY_VERIFY((w = files.window<SearchWindow>("SEARCHCATALOGUE")));
        QVERIFY(indexed.wait(10000));
        QTRY_VERIFY(w->filesNote()->isVisible());
        QCOMPARE(w->filesNote()->text(), QStringLiteral("The words of 1 file could not be read."));
        QVERIFY(w->filesNote()->toolTip().startsWith("broken.pdf: "));

        struct Case
        {
            const char* words;
            QString kind;
            QString id;
            QString where;
        };
        const Case cases[] = {
            {"sandpiper", "Item", "A1", "Kept copy: "},
            {"turnstone", "File", "N1", "File census.pdf: "},
            {"oystercatcher census", "File", "N1", "File census.pdf: "},
            // The item's own title and its copy: one hit, the record's own.
            {"tides", "Item", "A1", ""},
        };
        for (const Case& c : cases) {
            w->entry()->clear();
            QTest::keyClicks(w->entry(), QLatin1String(c.words));
            w->searchNow();
            QTRY_COMPARE(int(w->hits().size()), 1);
            const SearchHit& hit = w->hits().at(0);
            QCOMPARE(hit.kind(), c.kind);
            QCOMPARE(hit.id.trimmed(), c.id);
            QVERIFY2(hit.snippet.startsWith(c.where), qPrintable(hit.snippet));
            if (!c.where.isEmpty())
                QVERIFY2(hit.snippet.contains(QChar(HitStart)), qPrintable(hit.snippet));
        }
        // What a script holds is no word of the page.
        w->entry()->clear();
        QTest::keyClicks(w->entry(), QStringLiteral("cormorant"));
        w->searchNow();
        QTRY_VERIFY(w->hits().empty());
    }
};

QTEST_MAIN(TestKeptPages)
#include "test_kept_pages.moc"
