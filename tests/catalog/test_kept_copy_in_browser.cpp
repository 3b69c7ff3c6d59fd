// A kept copy as a real browser shows it: the page is kept from a site of the
// test's own on 127.0.0.1, then Debian's Chromium, headless, takes a picture
// of the live page and one of the copy with the network switched off (a
// network namespace of its own where the system allows one, else every
// request sent to a port nothing listens on). The two pictures agree within
// a tolerance and show the page's images; the browser's log of the copy
// holds no request of the page, where that of the live page holds them.

#include "catalog/link_check/http_page_keeper.h"
#include "page_site_server.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace koral;
using namespace koral::test;

Q_DECLARE_METATYPE(koral::KeptPage)

namespace {

QByteArray png(QColor colour)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool canUnshare()
{
    return QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) == 0;
}

// The requests the page made, from the browser's log: those with an
// initiator (the browser's own, such as its update checks, have none).
QStringList pageRequests(const QString& netLog)
{
    QFile f(netLog);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("no log")};
    QByteArray bytes = f.readAll().trimmed();
    // A log cut off as the browser ends lacks its closing brackets.
    if (!bytes.endsWith('}'))
        bytes = bytes.left(bytes.lastIndexOf('}') + 1) + "]}";
    const QJsonObject log = QJsonDocument::fromJson(bytes).object();
    const QJsonObject types = log.value("constants").toObject().value("logEventTypes").toObject();
    const int start = types.value("URL_REQUEST_START_JOB").toInt(-1);
    QStringList out;
    for (const QJsonValue& e : log.value("events").toArray()) {
        const QJsonObject event = e.toObject();
        const QJsonObject params = event.value("params").toObject();
        const QString initiator = params.value("initiator").toString();
        if (event.value("type").toInt() == start && !initiator.isEmpty() &&
            initiator != u"not an origin")
            out << params.value("url").toString();
    }
    return out;
}

// The share of pixels that differ visibly between two pictures of one size.
double difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1;
    qint64 differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differ += std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
                      std::abs(qBlue(p) - qBlue(q)) > 48;
        }
    return double(differ) / (qint64(a.width()) * a.height());
}

int pixelsOf(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

class TestKeptCopyInBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Chromium's picture of url, and the requests its page made.
    QImage shoot(const QString& url, const QString& name, bool offline, QStringList* requests)
    {
        QStringList args{"--headless=new",
                         "--no-sandbox",
                         "--disable-gpu",
                         "--hide-scrollbars",
                         "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-sync",
                         "--disable-default-apps",
                         "--force-device-scale-factor=1",
                         "--user-data-dir=" + dir.filePath(name + "-profile"),
                         "--log-net-log=" + dir.filePath(name + ".json"),
                         "--net-log-capture-mode=Everything",
                         "--window-size=800,600",
                         "--screenshot=" + dir.filePath(name + ".png")};
        QString program = QStandardPaths::findExecutable("chromium");
        if (offline) {
            if (canUnshare()) {
                args.prepend(program);
                args.prepend("-rn");
                program = QStringLiteral("unshare");
            } else {
                args << "--proxy-server=http://127.0.0.1:9"
                     << "--proxy-bypass-list=<-loopback>";
            }
        }
        args << url;
        QProcess chromium;
        chromium.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        chromium.start(program, args);
        // The site answers from this process: its events run while the browser does.
        if (!QTest::qWaitFor([&] { return chromium.state() == QProcess::NotRunning; }, 60000))
            return {};
        *requests = pageRequests(dir.filePath(name + ".json"));
        return QImage(dir.filePath(name + ".png")).convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void copyLooksLikeThePageAndCallsNobody()
    {
        QVERIFY2(!QStandardPaths::findExecutable("chromium").isEmpty(),
                 "chromium is one of the packages scripts/install-deps.sh installs");
        qRegisterMetaType<KeptPage>();
        PageSiteServer site;
        for (const char* name : {"browser.html", "browser.css", "browser-more.css"}) {
            QFile f(QStringLiteral(KORAL_SOURCE_DIR "/tests/catalog/kept_site/") +
                    QLatin1String(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            site.page(QByteArray("/") + name, f.readAll(),
                      QByteArray(name).endsWith(".css") ? "text/css" : "text/html");
        }
        site.page("/counter.js", "window.seen = 1;", "text/javascript");
        site.page("/blue.png", png(QColor(0, 0, 255)), "image/png");
        site.page("/green.png", png(QColor(0, 255, 0)), "image/png");
        site.page("/red.png", png(QColor(255, 0, 0)), "image/png");

        HttpPageKeeper keeper;
        QSignalSpy kept(&keeper, &PageKeeper::kept);
        keeper.add(site.url("/browser.html"), 1);
        QVERIFY(kept.wait(10000));
        const KeptPage page = kept.at(0).at(0).value<KeptPage>();
        QVERIFY2(page.ok, qPrintable(page.error));
        QCOMPARE(page.dropped, 0);
        const QString copyPath = dir.filePath("copy.html");
        QFile copy(copyPath);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(page.copy.html);
        copy.close();

        QStringList liveRequests, copyRequests;
        const QImage live = shoot(site.url("/browser.html"), "live", false, &liveRequests);
        const QImage shot =
            shoot(QUrl::fromLocalFile(copyPath).toString(), "copy", true, &copyRequests);
        QVERIFY(!live.isNull() && !shot.isNull());
        // The live page's log names what it fetched: the check reads the log right.
        QVERIFY2(liveRequests.contains(site.url("/blue.png")), qPrintable(liveRequests.join(' ')));
        QVERIFY2(copyRequests.isEmpty(), qPrintable(copyRequests.join(' ')));
        // The images show in the copy, and it looks as the page did.
        for (QColor c : {QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 0, 0)})
            QVERIFY2(pixelsOf(shot, c) > 2000, qPrintable(c.name()));
        const double differ = difference(live, shot);
        QVERIFY2(differ < 0.01, qPrintable(QString::number(differ)));
        if (const QByteArray keep = qgetenv("KORAL_SCREENSHOTS"); !keep.isEmpty()) {
            live.save(QString::fromLocal8Bit(keep) + "/kept-copy-live.png");
            shot.save(QString::fromLocal8Bit(keep) + "/kept-copy-in-browser.png");
        }
    }
};

QTEST_MAIN(TestKeptCopyInBrowser)
#include "test_kept_copy_in_browser.moc"
