// Importing the browsers' own stores beside the bookmark file of the same
// 100,000 links (bookmark_bench_file.h): a Firefox profile whose places
// database Firefox ESR itself wrote from that file (made once, headless, and
// kept in FOLDER), and a Chromium Bookmarks file of the same links in
// Chromium's layout. Each round reads each source and imports it into empty
// files, in turn and in a changing order, and checks what each import left.
//   bench_browser_import [ROUNDS] [FOLDER]   (defaults 5, /tmp/koral-bench-browsers)

#include "bookmark_bench_file.h"
#include "catalog/browser_profiles.h"
#include "command_line.h"
#include "data/field_cipher.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <vector>

using namespace koral;
using namespace koral::bookmarks;
using koral::bench::Links;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The links Firefox has taken in whole, with their three tags (it tags the
// links after it has added them).
int linksIn(const QString& places)
{
    BookmarkList list;
    if (readPlaces(places, list).status != StoreRead::Status::Ok)
        return -1;
    return int(std::count_if(list.links.cbegin(), list.links.cend(),
                             [](const Bookmark& b) { return b.tags.size() == 3; }));
}

// Firefox ESR takes in the bookmark file into a new profile; done once.
QString firefoxPlaces(const QString& folder, const QByteArray& html)
{
    const QString profile = QDir(folder).filePath(QStringLiteral("firefox-profile"));
    const QString places = QDir(profile).filePath(QStringLiteral("places.sqlite"));
    if (linksIn(places) == Links)
        return places;
    QDir(profile).removeRecursively();
    QString error;
    if (!seedFirefoxProfile(profile, html, error))
        qFatal("no profile: %s", qPrintable(error));
    QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (firefox.isEmpty())
        firefox = QStandardPaths::findExecutable(QStringLiteral("firefox"));
    if (firefox.isEmpty())
        qFatal("Firefox ESR is needed to make the profile");
    printf("Firefox takes in %d links (once) ...\n", Links);
    fflush(stdout);
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);
    browser.setProcessEnvironment(env);
    browser.start(firefox, {QStringLiteral("--headless"), QStringLiteral("--no-remote"),
                            QStringLiteral("--profile"), profile, QStringLiteral("about:blank")});
    if (!browser.waitForStarted(60000))
        qFatal("Firefox did not start");
    QElapsedTimer t;
    t.start();
    while (linksIn(places) != Links && t.elapsed() < 30 * 60 * 1000 &&
           browser.state() == QProcess::Running)
        browser.waitForFinished(2000);
    browser.terminate();
    if (!browser.waitForFinished(60000))
        browser.kill();
    browser.waitForFinished();
    if (linksIn(places) != Links)
        qFatal("Firefox did not take in the links");
    printf("... in %.0f s\n", t.elapsed() / 1e3);
    return places;
}

// The same links as a Chromium profile's Bookmarks: on the bookmark bar,
// 1,000 folders of 100; dates in Chromium's epoch.
QString chromiumBookmarks(const QString& folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("chromium/Default/Bookmarks"));
    QDir().mkpath(QFileInfo(file).path());
    const auto chromiumDate = [](qint64 s) {
        return QString::number((s + 11'644'473'600ll) * 1'000'000);
    };
    int id = 10;
    QJsonArray bar;
    for (int f = 0; f < Links / 100; ++f) {
        QJsonArray links;
        for (int i = 0; i < 100; ++i) {
            const QString n = QString::number(f * 100 + i);
            links.append(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("url")},
                {QStringLiteral("id"), QString::number(++id)},
                {QStringLiteral("guid"),
                 QStringLiteral("00000000-0000-4000-8000-%1").arg(id, 12, 10, QChar(u'0'))},
                {QStringLiteral("name"), QStringLiteral("Title of link ") + n},
                {QStringLiteral("url"),
                 QStringLiteral("https://site%1.example.com/page?x=1&y=%1").arg(n)},
                {QStringLiteral("date_added"), chromiumDate(1650000000)},
                {QStringLiteral("date_last_used"), QStringLiteral("0")}});
        }
        bar.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("folder")},
                               {QStringLiteral("id"), QString::number(++id)},
                               {QStringLiteral("name"), QStringLiteral("Folder %1").arg(f)},
                               {QStringLiteral("date_added"), chromiumDate(1600000000)},
                               {QStringLiteral("date_modified"), chromiumDate(1600000000)},
                               {QStringLiteral("children"), links}});
    }
    const auto root = [](const char* id, const char* name, const QJsonArray& children) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("folder")},
                           {QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("children"), children}};
    };
    const QJsonObject doc{
        {QStringLiteral("version"), 1},
        {QStringLiteral("roots"),
         QJsonObject{{QStringLiteral("bookmark_bar"), root("1", "Bookmarks bar", bar)},
                     {QStringLiteral("other"), root("2", "Other bookmarks", {})},
                     {QStringLiteral("synced"), root("3", "Mobile bookmarks", {})}}}};
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(doc).toJson()) < 0)
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

struct Expected
{
    int categories;
    int keyTerms;
};

// Reads the source and imports it into empty files; the milliseconds.
template <class Read> double importOnce(Read read, const Expected& expected, const char* side)
{
    bench::BookmarkFiles f;
    QElapsedTimer t;
    t.start();
    BookmarkList list;
    if (!read(list) || list.links.size() != Links)
        qFatal("%s: the source did not read whole", side);
    BookmarkImport work(f.items, f.categories, f.keyTerms);
    if (work.load(list) || work.begin())
        qFatal("%s: the import did not start", side);
    while (work.step(250)) {
    }
    if (work.error() || work.commit())
        qFatal("%s: the import failed: %s", side, qPrintable(work.errorText()));
    const double ms = t.nsecsElapsed() / 1e6;
    if (f.items.records() != Links || f.categories.records() != expected.categories ||
        f.keyTerms.records() != expected.keyTerms)
        qFatal("%s: %lld items, %lld categories, %lld key terms", side,
               qlonglong(f.items.records()), qlonglong(f.categories.records()),
               qlonglong(f.keyTerms.records()));
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_browser_import",
                                   "[ROUNDS] [FOLDER]",
                                   "Imports 100,000 links from a Firefox profile's places database "
                                   "and from a Chromium Bookmarks file beside the bookmark file of "
                                   "the same links.",
                                   {},
                                   {},
                                   2});
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString folder =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/koral-bench-browsers");
    QDir().mkpath(folder);
    FieldCipher::setKey(FieldCipher::newKey());
    const QByteArray html = bench::bookmarkFile();
    const QString places = firefoxPlaces(folder, html);
    const BrowserProfile chromium{BrowserProfile::Kind::Chromium, QStringLiteral("Chromium"),
                                  QStringLiteral("Default"), chromiumBookmarks(folder)};
    const QString catalogue = QDir(folder).filePath(QStringLiteral("catalogue"));
    QDir().mkpath(catalogue);
    QDir::setCurrent(catalogue);

    const auto fromHtml = [&](BookmarkList& list) { return parse(html, list) == ParseStatus::Ok; };
    const auto fromFirefox = [&](BookmarkList& list) {
        return readPlaces(places, list).status == StoreRead::Status::Ok;
    };
    const auto fromChromium = [&](BookmarkList& list) {
        return readProfile(chromium, list).status == StoreRead::Status::Ok;
    };
    // Firefox keeps no order of tags: the first in the alphabet ("second")
    // is the key term of every link. Chromium's bookmarks have no tags.
    const Expected htmlExpected{Links / 100, 50}, firefoxExpected{Links / 100, 1},
        chromiumExpected{Links / 100, 0};
    std::vector<double> htmlMs, firefoxMs, chromiumMs, firefoxRatio, chromiumRatio;
    for (int r = 0; r < rounds; ++r) {
        double h = 0, fx = 0, ch = 0;
        for (int k = 0; k < 3; ++k) {
            switch ((r + k) % 3) {
            case 0:
                h = importOnce(fromHtml, htmlExpected, "file");
                break;
            case 1:
                fx = importOnce(fromFirefox, firefoxExpected, "Firefox");
                break;
            default:
                ch = importOnce(fromChromium, chromiumExpected, "Chromium");
            }
        }
        htmlMs.push_back(h);
        firefoxMs.push_back(fx);
        chromiumMs.push_back(ch);
        firefoxRatio.push_back(fx / h);
        chromiumRatio.push_back(ch / h);
        printf("round %d: bookmark file %.0f ms, Firefox profile %.0f ms (%.2fx), Chromium "
               "profile %.0f ms (%.2fx)\n",
               r + 1, h, fx, fx / h, ch, ch / h);
    }
    printf("median of %d rounds, %d links: bookmark file %.0f ms, Firefox profile %.0f ms "
           "(%.2fx), Chromium profile %.0f ms (%.2fx); places %.1f MB, Bookmarks %.1f MB\n",
           rounds, Links, median(htmlMs), median(firefoxMs), median(firefoxRatio),
           median(chromiumMs), median(chromiumRatio), QFileInfo(places).size() / 1e6,
           QFileInfo(chromium.store).size() / 1e6);
    return 0;
}
