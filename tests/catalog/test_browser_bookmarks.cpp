// The browsers' own bookmark stores: real stores written by Debian's Firefox
// ESR and Chromium in the test, read where they lie (also while the browser
// runs) without changing a byte, imported through the real window, and a
// second import that brings in only what is new or changed. Damaged stores
// and loops in the places tree; the export taken in by a real Firefox.
#include "bookmark_catalogue.h"
#include "catalog/bookmark_file.h"
#include "catalog/browser_bookmarks.h"
#include "catalog/browser_import_window.h"
#include "catalog/browser_profiles.h"
#include "reference_fixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace koral;
using namespace koral::bookmarks;
using koral::test::BookmarkCatalogue;
using koral::test::ReferenceFiles;

namespace {

const QString sources = QStringLiteral(KORAL_SOURCE_DIR "/tests/catalog/browsers/");

// Every file below a folder with a digest of its bytes.
QMap<QString, QByteArray> digests(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return out;
}

QString firefox()
{
    const QString esr = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    return esr.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("firefox")) : esr;
}

bool chromiumDriven()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/chromium")) &&
           QFileInfo::exists(QStringLiteral("/usr/bin/chromedriver")) &&
           QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QStringLiteral("import selenium")}) == 0;
}

// Firefox runs headless on a profile made by seedFirefoxProfile until its
// places database holds `links` links (read the way the import reads it,
// while Firefox runs), then quits. False when it never got there.
bool firefoxTakesIn(const QString& profile, int links, QString& why)
{
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), QFileInfo(profile).path());
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.start(firefox(), {QStringLiteral("--headless"), QStringLiteral("--no-remote"),
                              QStringLiteral("--profile"), profile, QStringLiteral("about:blank")});
    if (!browser.waitForStarted(30000)) {
        why = QStringLiteral("firefox did not start");
        return false;
    }
    const QString places = QDir(profile).filePath(QStringLiteral("places.sqlite"));
    QElapsedTimer clock;
    clock.start();
    bool there = false;
    while (!there && clock.elapsed() < 120000 && browser.state() == QProcess::Running) {
        BookmarkList list;
        there =
            readPlaces(places, list).status == StoreRead::Status::Ok && list.links.size() >= links;
        if (!there)
            browser.waitForFinished(250);
    }
    // Read while it ran, and it runs on.
    const bool stillRunning = browser.state() == QProcess::Running;
    browser.terminate();
    if (!browser.waitForFinished(30000)) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    if (!there)
        why = QStringLiteral("firefox never held %1 links").arg(links);
    else if (!stillRunning)
        why = QStringLiteral("firefox ended while its bookmarks were read");
    return there && stillRunning;
}

bool chromiumAdds(const QString& userData, const QByteArray& json, QString& why)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"),
            {sources + QStringLiteral("chromium_bookmarks.py"), userData});
    p.write(json);
    p.closeWriteChannel();
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        why = QStringLiteral("chromium did not write its bookmarks: ") +
              QString::fromUtf8(p.readAllStandardOutput());
        return false;
    }
    return true;
}

// Each link as "folders|title|url|tags|keyword|added".
QStringList shown(const BookmarkList& list)
{
    QStringList out;
    for (const Bookmark& b : list.links)
        out << QStringList{b.folders.join(u'/'),
                           b.title,
                           b.url,
                           b.tags.join(u','),
                           b.shortcut,
                           b.added ? QStringLiteral("dated") : QStringLiteral("undated")}
                   .join(u'|');
    return out;
}

QString itemValue(BookmarkCatalogue& c, const QString& url, const char* field)
{
    int rc = c.items->set(QStringLiteral("NET:NetAddrIDKey"));
    while (rc == NoError && (rc = c.items->next()) == NoError)
        if (c.items->buffer().value(QStringLiteral("NET:URL")).toString() == url)
            return c.items->buffer().value(QString::fromLatin1(field)).toString();
    return QStringLiteral("(no item)");
}

} // namespace

class TestBrowserBookmarks : public QObject
{
    Q_OBJECT
    ReferenceFiles env;
    QTemporaryDir home;
    QByteArray oldHome;
    QString firefoxProfile;
    QString chromiumProfile;

    QString places() const
    {
        return QDir(firefoxProfile).filePath(QStringLiteral("places.sqlite"));
    }

    // Opens the import window as the user does, on the profile of the row.
    BrowserImportWindow* openImport(int row)
    {
        env.services->start(QStringLiteral("IMPORTBROWSER"));
        BrowserImportWindow* w = nullptr;
        if (!QTest::qWaitFor([&] {
                return (w = env.window<BrowserImportWindow>("IMPORTBROWSER")) &&
                       w->profileList()->topLevelItemCount() > 0;
            }))
            return nullptr;
        w->profileList()->setCurrentItem(w->profileList()->topLevelItem(row));
        return w;
    }

    void importAll(BrowserImportWindow* w)
    {
        QVERIFY(w->importButton()->isEnabled());
        w->importButton()->click();
        QTRY_VERIFY(!env.window<BrowserImportWindow>("IMPORTBROWSER"));
    }

    // The texts of the messages shown since the asker had `from` questions.
    QString messagesSince(qsizetype from) const
    {
        QStringList out;
        const auto& asked = env.asker->asked();
        for (qsizetype i = from; i < asked.size(); ++i)
            if (asked[i].kind == ScriptedAsker::Question::Message)
                out << asked[i].message.text;
        return out.join(u'\n');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // Firefox's profile where profiles.ini names it; Chromium's in its
        // own folder. Both written by the real browsers.
        const QString mozilla = home.filePath(QStringLiteral(".mozilla/firefox"));
        QDir().mkpath(mozilla);
        QFile ini(QDir(mozilla).filePath(QStringLiteral("profiles.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=Testing\nIsRelative=1\n"
                  "Path=t3st.testing\nDefault=1\n");
        ini.close();
        firefoxProfile = QDir(mozilla).filePath(QStringLiteral("t3st.testing"));
        QString why;
        if (!firefox().isEmpty()) {
            QFile html(sources + QStringLiteral("firefox.html"));
            QVERIFY(html.open(QIODevice::ReadOnly));
            QVERIFY2(seedFirefoxProfile(firefoxProfile, html.readAll(), why), qPrintable(why));
            QVERIFY2(firefoxTakesIn(firefoxProfile, 4, why), qPrintable(why));
        }
        const QString chromium = home.filePath(QStringLiteral(".config/chromium"));
        if (chromiumDriven()) {
            QVERIFY2(chromiumAdds(chromium,
                                  "[{\"folder\": \"\u00dcber folder\", \"title\": "
                                  "\"Ein \u00dcn\u00efcode\", \"url\": "
                                  "\"https://ch.example/a\"}, {\"title\": \"Other one\", "
                                  "\"url\": \"https://ch.example/o\", \"parent\": \"2\"}]",
                                  why),
                     qPrintable(why));
            chromiumProfile = QDir(chromium).filePath(QStringLiteral("Default"));
        }
    }
    void cleanupTestCase() { qputenv("HOME", oldHome); }
    void init() { env.setUp(); }
    void cleanup() { env.tearDown(); }

    void realStoresReadAsTheBrowsersKeepThem()
    {
        if (firefox().isEmpty() || chromiumProfile.isEmpty())
            QSKIP("needs Firefox ESR, Chromium, chromium-driver and python3-selenium");
        const auto before = digests(home.path());
        const QList<BrowserProfile> found = findBrowserProfiles(home.path());
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].browser + u'|' + found[0].name, QStringLiteral("Firefox|Testing"));
        QCOMPARE(found[0].store, places());
        QCOMPARE(found[1].browser, QStringLiteral("Chromium"));
        QCOMPARE(found[1].store, QDir(chromiumProfile).filePath(QStringLiteral("Bookmarks")));

        BookmarkList list;
        QCOMPARE(readProfile(found[0], list).status, StoreRead::Status::Ok);
        // The menu's links at the top, the toolbar as a folder; tags in
        // alphabetical order; keywords.
        QCOMPARE(shown(list),
                 (QStringList{
                     QString::fromUtf8("|Menü link|https://menu.example/|alpha,zeta|mk|dated"),
                     QString::fromUtf8("Reading|Ünïcode 日本語|https://read.example/a|||dated"),
                     QStringLiteral("Reading/Deeper|Deep one|https://deep.example/|deep||dated"),
                     QStringLiteral(
                         "Bookmarks Toolbar|On the toolbar|https://toolbar.example/||tb|dated")}));
        QCOMPARE(list.links[0].added, 1700000000);
        QVERIFY(!list.links[0].guid.isEmpty());

        QCOMPARE(readProfile(found[1], list).status, StoreRead::Status::Ok);
        QCOMPARE(shown(list),
                 (QStringList{
                     QString::fromUtf8(
                         "Bookmarks bar/Über folder|Ein Ünïcode|https://ch.example/a|||dated"),
                     QStringLiteral("Other bookmarks|Other one|https://ch.example/o|||dated")}));
        // Chromium's epoch: added today, not in 1601 or 2400.
        QVERIFY(qAbs(list.links[0].added - QDateTime::currentSecsSinceEpoch()) < 24 * 3600);
        QCOMPARE(digests(home.path()), before);
    }

    void importBringsInOnlyWhatIsNew()
    {
        if (firefox().isEmpty())
            QSKIP("needs Firefox ESR");
        const auto before = digests(firefoxProfile);
        BrowserImportWindow* w = openImport(0);
        QVERIFY(w);
        QTRY_VERIFY(w->surveyLabel()->text().contains(QStringLiteral("Links: 4")));
        QVERIFY(w->surveyLabel()->text().contains(
            QStringLiteral("Not imported into this catalogue before")));
        QCOMPARE(w->profileList()->topLevelItem(0)->text(2), QStringLiteral("4"));
        qsizetype asked = env.asker->asked().size();
        importAll(w);
        QVERIFY2(messagesSince(asked).contains(QStringLiteral("Items added: 4")),
                 qPrintable(messagesSince(asked)));
        {
            BookmarkCatalogue c(env);
            QCOMPARE(itemValue(c, QStringLiteral("https://deep.example/"), "NET:TYPE"),
                     QStringLiteral("Reading / Deeper"));
            QCOMPARE(itemValue(c, QStringLiteral("https://menu.example/"), "NET:KEYTERM"),
                     QStringLiteral("alpha"));
            QCOMPARE(itemValue(c, QStringLiteral("https://menu.example/"), "NET:USERDEF01"),
                     QStringLiteral("zeta"));
            QCOMPARE(itemValue(c, QStringLiteral("https://menu.example/"), "NET:USERDEF02"),
                     QStringLiteral("mk"));
            QCOMPARE(itemValue(c, QStringLiteral("https://read.example/a"), "NET:TITLE"),
                     QString::fromUtf8("Ünïcode 日本語"));
        }
        QCOMPARE(digests(firefoxProfile), before);

        // In between, one bookmark added and one renamed in the profile, by
        // Debian's sqlite3 with the browser closed (a copy of the profile, so
        // that the other tests see Firefox's own).
        QTemporaryDir copy;
        const QString copied = copy.filePath(QStringLiteral("places.sqlite"));
        for (const char* part : {"", "-wal"})
            if (QFileInfo::exists(places() + QLatin1String(part)))
                QVERIFY(QFile::copy(places() + QLatin1String(part), copied + QLatin1String(part)));
        QProcess sql;
        sql.start(QStringLiteral("sqlite3"), {copied});
        sql.write("INSERT INTO moz_places(url, title, guid, url_hash) VALUES "
                  "('https://new.example/', 'New', 'newplace0001', 1);\n"
                  "INSERT INTO moz_bookmarks(type, fk, parent, position, title, guid, dateAdded, "
                  "lastModified) SELECT 1, id, 3, 1, 'Brand new', 'newbookmark1', "
                  "1800000000000000, 1800000000000000 FROM moz_places WHERE url = "
                  "'https://new.example/';\n"
                  "UPDATE moz_bookmarks SET title = 'Deep, renamed' WHERE title = 'Deep one';\n");
        sql.closeWriteChannel();
        QVERIFY(sql.waitForFinished(30000));
        QCOMPARE(sql.exitCode(), 0);
        QFile ini(home.filePath(QStringLiteral(".mozilla/firefox/profiles.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(
            QStringLiteral("[Profile0]\nName=Testing\nIsRelative=1\nPath=t3st.testing\n").toUtf8());
        ini.close();
        // The same profile's store, changed: the remembered import is per
        // store, so the copy takes the original's place.
        const QString original = places() + QStringLiteral(".original");
        QVERIFY(QFile::rename(places(), original));
        QFile::rename(places() + QStringLiteral("-wal"), original + QStringLiteral("-wal"));
        QVERIFY(QFile::copy(copied, places()));
        auto restore = qScopeGuard([&] {
            QFile::remove(places());
            QFile::remove(places() + QStringLiteral("-wal"));
            QFile::rename(original, places());
            QFile::rename(original + QStringLiteral("-wal"), places() + QStringLiteral("-wal"));
        });
        w = openImport(0);
        QVERIFY(w);
        QTRY_VERIFY(w->surveyLabel()->text().contains(QStringLiteral("Links: 2")));
        QVERIFY2(w->surveyLabel()->text().contains(
                     QStringLiteral("Since the last import: 1 new, 1 changed, 3 unchanged")),
                 qPrintable(w->surveyLabel()->text()));
        QCOMPARE(w->profileList()->topLevelItem(0)->text(3), QStringLiteral("2"));
        QVERIFY(w->updateButton()->isChecked());
        asked = env.asker->asked().size();
        importAll(w);
        const QString summary = messagesSince(asked);
        QVERIFY2(summary.contains(QStringLiteral("Items added: 1")) &&
                     summary.contains(QStringLiteral("Items updated: 1")) &&
                     summary.contains(QStringLiteral("1 new, 1 changed")),
                 qPrintable(summary));
        {
            BookmarkCatalogue c(env);
            QCOMPARE(c.itemRows().size(), 5);
            QCOMPARE(itemValue(c, QStringLiteral("https://deep.example/"), "NET:TITLE"),
                     QStringLiteral("Deep, renamed"));
            QCOMPARE(itemValue(c, QStringLiteral("https://new.example/"), "NET:TYPE"),
                     QStringLiteral("Bookmarks Toolbar"));
        }
        // A third time there is nothing to bring in.
        w = openImport(0);
        QVERIFY(w);
        QTRY_VERIFY(
            w->surveyLabel()->text().contains(QStringLiteral("0 new, 0 changed, 5 unchanged")));
        QVERIFY(!w->importButton()->isEnabled());
        w->cancelButton()->click();
        QTRY_VERIFY(!env.window<BrowserImportWindow>("IMPORTBROWSER"));
    }

    void chromiumProfileImported()
    {
        if (chromiumProfile.isEmpty())
            QSKIP("needs Chromium, chromium-driver and python3-selenium");
        const int row = firefox().isEmpty() ? 0 : 1;
        BrowserImportWindow* w = openImport(row);
        QVERIFY(w);
        QTRY_VERIFY(w->surveyLabel()->text().contains(QStringLiteral("Links: 2")));
        importAll(w);
        BookmarkCatalogue c(env);
        QCOMPARE(itemValue(c, QStringLiteral("https://ch.example/a"), "NET:TYPE"),
                 QString::fromUtf8("Bookmarks bar / Über folder"));
        QCOMPARE(itemValue(c, QStringLiteral("https://ch.example/a"), "NET:TITLE"),
                 QString::fromUtf8("Ein Ünïcode"));
    }

    // A damaged store says so, imports nothing and is left as it was; a
    // store another program holds locked in the middle of a write is read as
    // it was last committed.
    void damagedOrLockedStores_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("places: not a database") << "garbage"
                                                << "is damaged";
        QTest::newRow("places: cut in half") << "half"
                                             << "is damaged";
        QTest::newRow("places: another database") << "other"
                                                  << "does not hold bookmarks";
        QTest::newRow("Bookmarks: cut JSON") << "json"
                                             << "does not hold bookmarks";
        QTest::newRow("places: locked mid-write") << "locked"
                                                  << "";
    }
    void damagedOrLockedStores()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir fake;
        const QString saved = qgetenv("HOME");
        qputenv("HOME", fake.path().toUtf8());
        auto back = qScopeGuard([&] { qputenv("HOME", saved.toUtf8()); });
        const bool chromium = kind == QLatin1String("json");
        const QString folder = fake.filePath(chromium ? QStringLiteral(".config/chromium/Default")
                                                      : QStringLiteral(".mozilla/firefox/p"));
        QDir().mkpath(folder);
        if (!chromium) {
            QFile ini(fake.filePath(QStringLiteral(".mozilla/firefox/profiles.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Profile0]\nName=Broken\nIsRelative=1\nPath=p\n");
        }
        const QString store = QDir(folder).filePath(chromium ? QStringLiteral("Bookmarks")
                                                             : QStringLiteral("places.sqlite"));
        auto sqlite = [&](const QByteArray& script) {
            QProcess p;
            p.start(QStringLiteral("sqlite3"), {store});
            p.write(script);
            p.closeWriteChannel();
            return p.waitForFinished(30000) && p.exitCode() == 0;
        };
        const QByteArray places =
            "CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
            "CREATE TABLE moz_bookmarks(id INTEGER PRIMARY KEY, type INT, fk INT, parent INT, "
            "position INT, title TEXT, guid TEXT, dateAdded INT, lastModified INT);"
            "INSERT INTO moz_bookmarks VALUES(1,2,NULL,0,0,'','root________',0,0),"
            "(2,2,NULL,1,0,'menu','menu________',0,0);"
            "INSERT INTO moz_places VALUES(1,'https://kept.example/','Kept');"
            "INSERT INTO moz_bookmarks VALUES(3,1,1,2,0,'Kept','kept00000001',0,0);";
        QProcess holder;
        if (kind == QLatin1String("garbage")) {
            QFile f(store);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else if (kind == QLatin1String("half")) {
            QVERIFY(sqlite(places + "CREATE TABLE padding(x);" +
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE "
                           "i<2000) INSERT INTO padding SELECT randomblob(200) FROM n;"));
            QFile f(store);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == QLatin1String("other")) {
            QVERIFY(sqlite("CREATE TABLE notes(x); INSERT INTO notes VALUES(1);"));
        } else if (kind == QLatin1String("json")) {
            QFile f(store);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"roots\": {\"bookmark_bar\": {\"children\": [{\"type\": \"url\", ");
        } else {
            QVERIFY(sqlite(places));
            // Another program holds the file in the middle of a write.
            holder.start(QStringLiteral("sqlite3"), {store});
            holder.write("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                         "INSERT INTO moz_places VALUES(2,'https://uncommitted.example/','U');"
                         "INSERT INTO moz_bookmarks VALUES(4,1,2,2,1,'U','uncommitted1',0,0);"
                         "SELECT 'holding';\n");
            QByteArray said;
            while (!said.contains("holding") && holder.waitForReadyRead(30000))
                said += holder.readAllStandardOutput();
            QVERIFY2(said.contains("holding"), said.constData());
        }
        auto release = qScopeGuard([&] {
            if (holder.state() == QProcess::Running) {
                holder.write("ROLLBACK;\n");
                holder.closeWriteChannel();
                holder.waitForFinished(30000);
            }
        });
        const auto before = digests(fake.path());
        {
            BookmarkCatalogue c(env);
            c.addItem(QStringLiteral("MINE"), QStringLiteral("Mine"),
                      QStringLiteral("https://mine.example/"));
        }
        const qsizetype asked = env.asker->asked().size();
        BrowserImportWindow* w = openImport(0);
        QVERIFY(w);
        if (message.isEmpty()) {
            QTRY_VERIFY2(w->surveyLabel()->text().contains(QStringLiteral("Links: 1")),
                         qPrintable(w->surveyLabel()->text()));
            importAll(w);
            BookmarkCatalogue c(env);
            QCOMPARE(itemValue(c, QStringLiteral("https://kept.example/"), "NET:TITLE"),
                     QStringLiteral("Kept"));
            QCOMPARE(itemValue(c, QStringLiteral("https://uncommitted.example/"), "NET:TITLE"),
                     QStringLiteral("(no item)"));
        } else {
            QTRY_VERIFY(!messagesSince(asked).isEmpty());
            QVERIFY2(messagesSince(asked).contains(message), qPrintable(messagesSince(asked)));
            QVERIFY(!w->importButton()->isEnabled());
            w->cancelButton()->click();
            QTRY_VERIFY(!env.window<BrowserImportWindow>("IMPORTBROWSER"));
            BookmarkCatalogue c(env);
            QCOMPARE(c.itemRows().size(), 1);
        }
        QCOMPARE(digests(fake.path()), before);
    }

    // Rows no browser should write, but a damaged store may hold: a loop of
    // folders, a folder whose parent is gone, a tag folder's own links; each
    // ends, and what hangs from the root is read.
    void placesTreeSurvivesBrokenRows()
    {
        auto row = [](qint64 id, qint64 parent, int type, const char* title, const char* guid,
                      const char* url = "") {
            PlacesRow r;
            r.id = id;
            r.parent = parent;
            r.type = type;
            r.title = QString::fromLatin1(title);
            r.guid = QString::fromLatin1(guid);
            r.url = QString::fromLatin1(url);
            return r;
        };
        const QList<PlacesRow> rows{
            row(1, 0, PlacesRow::Folder, "", "root________"),
            row(2, 1, PlacesRow::Folder, "menu", "menu________"),
            row(4, 1, PlacesRow::Folder, "tags", "tags________"),
            row(10, 2, PlacesRow::Folder, "A", "a"),
            row(11, 10, PlacesRow::Folder, "B", "b"),
            row(12, 11, PlacesRow::Link, "In B", "l1", "https://b.example/"),
            // 20 and 21 hold each other; 30's parent is gone.
            row(20, 21, PlacesRow::Folder, "Loop 1", "x1"),
            row(21, 20, PlacesRow::Folder, "Loop 2", "x2"),
            row(22, 21, PlacesRow::Link, "In the loop", "x3", "https://loop.example/"),
            row(30, 99, PlacesRow::Link, "Orphan", "x4", "https://orphan.example/"),
            row(40, 4, PlacesRow::Folder, "news", "t1"),
            row(41, 40, PlacesRow::Link, "", "t2", "https://b.example/"),
            row(42, 2, PlacesRow::Separator, "", "s1"),
            // A folder that names itself as its parent.
            row(50, 50, PlacesRow::Folder, "Self", "x5"),
        };
        BookmarkList list;
        QCOMPARE(placesTree(rows, list), ParseStatus::Ok);
        QCOMPARE(shown(list),
                 QStringList{QStringLiteral("A/B|In B|https://b.example/|news||undated")});
        QCOMPARE(list.separators, 1);
    }

    // The catalogue written as a bookmark file and taken in by a new Firefox
    // profile: the real browser holds every link under its category.
    void exportTakenInByFirefox()
    {
        if (firefox().isEmpty())
            QSKIP("needs Firefox ESR");
        QTemporaryDir out;
        {
            BookmarkCatalogue c(env);
            c.addItem(QStringLiteral("E1"), QString::fromUtf8("Größe & <Maß>"),
                      QStringLiteral("https://e1.example/?a=1&b=2"), QStringLiteral("Cartoons"));
            c.addItem(QStringLiteral("E2"), QStringLiteral("Loose"),
                      QStringLiteral("https://e2.example/"));
        }
        // A folder that is not empty is refused and left alone.
        const QString profile = out.filePath(QStringLiteral("profile"));
        QDir().mkpath(profile);
        QFile other(QDir(profile).filePath(QStringLiteral("mine.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        qsizetype asked = env.asker->asked().size();
        env.asker->setNextFile(profile);
        env.services->start(QStringLiteral("EXPORTFIREFOX"));
        QTRY_VERIFY(messagesSince(asked).contains(QStringLiteral("is not empty")));
        QCOMPARE(QDir(profile).entryList(QDir::Files), QStringList{QStringLiteral("mine.txt")});
        QVERIFY(other.remove());

        asked = env.asker->asked().size();
        env.asker->setNextFile(profile);
        env.services->start(QStringLiteral("EXPORTFIREFOX"));
        QTRY_VERIFY2(messagesSince(asked).contains(QStringLiteral("firefox --profile")),
                     qPrintable(messagesSince(asked)));
        QString why;
        QVERIFY2(firefoxTakesIn(profile, 2, why), qPrintable(why));
        BookmarkList list;
        QCOMPARE(readPlaces(QDir(profile).filePath(QStringLiteral("places.sqlite")), list).status,
                 StoreRead::Status::Ok);
        QStringList got = shown(list);
        for (QString& s : got)
            s = s.section(u'|', 0, 2);
        QCOMPARE(got, (QStringList{
                          QString::fromUtf8("Cartoons|Größe & <Maß>|https://e1.example/?a=1&b=2"),
                          QStringLiteral("|Loose|https://e2.example/")}));
    }
};

QTEST_MAIN(TestBrowserBookmarks)
#include "test_browser_bookmarks.moc"
