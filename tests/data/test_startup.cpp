// Start-up and the per-context state: the runtime check, the process-wide
// codes, key save buffers, and that no data file is touched before a window
// needs it.
#include "data/data_context.h"
#include "data/startup.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace koral;

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void runtimeCheck_data()
    {
        QTest::addColumn<QString>("qt");
        QTest::addColumn<int>("sqlite");
        QTest::addColumn<bool>("matches");
        const QVersionNumber built = QVersionNumber::fromString(QStringLiteral(QT_VERSION_STR));
        QTest::newRow("as built") << QStringLiteral(QT_VERSION_STR) << SQLITE_VERSION_NUMBER
                                  << true;
        QTest::newRow("later patch")
            << QStringLiteral("%1.%2.99").arg(built.majorVersion()).arg(built.minorVersion())
            << SQLITE_VERSION_NUMBER + 1 << true;
        QTest::newRow("other minor")
            << QStringLiteral("%1.%2.0").arg(built.majorVersion()).arg(built.minorVersion() + 1)
            << SQLITE_VERSION_NUMBER << false;
        QTest::newRow("other major") << QStringLiteral("%1.0.0").arg(built.majorVersion() + 1)
                                     << SQLITE_VERSION_NUMBER << false;
        QTest::newRow("older sqlite")
            << QStringLiteral(QT_VERSION_STR) << SQLITE_VERSION_NUMBER - 1 << false;
        QTest::newRow("sqlite 4") << QStringLiteral(QT_VERSION_STR) << 4000000 << false;
    }
    void runtimeCheck()
    {
        QFETCH(QString, qt);
        QFETCH(int, sqlite);
        QFETCH(bool, matches);
        QCOMPARE(Startup::runtimeMatches(qt, sqlite), matches);
    }

    void startTouchesNoDataFile()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        GlobalCodes::request = 3;
        GlobalCodes::navigation = 2004;
        QVERIFY(Startup::initialise(Edition::Full));
        QCOMPARE(GlobalCodes::request, 0);
        QCOMPARE(GlobalCodes::response, 0);
        QCOMPARE(GlobalCodes::navigation, 0);
        QVERIFY(Startup::isBound(QStringLiteral("EMCATEG")));
        QVERIFY(Startup::isBound(QStringLiteral("REVIEW")));
        // A context makes its handles on first use and opens none of them.
        DataContext context(Edition::Full);
        QVERIFY(context.file(QStringLiteral("NETADDR")));
        QVERIFY(!context.file(QStringLiteral("NETADDR"))->isOpen());
        QVERIFY(!context.file(QStringLiteral("NOSUCHFILE")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

        QVERIFY(Startup::initialise(Edition::Viewer));
        QVERIFY(!Startup::isBound(QStringLiteral("EMCATEG")));
        DataContext viewer(Edition::Viewer);
        QVERIFY(!viewer.file(QStringLiteral("EMCATEG")));
        QVERIFY(viewer.file(QStringLiteral("EMAIL"))); // declared in both editions
        QDir::setCurrent(previous);
    }

    void keySaveBuffers()
    {
        for (Edition e : {Edition::Full, Edition::Viewer}) {
            KeySaveBuffers k(e);
            QCOMPARE(k.count(), e == Edition::Full ? 16 : 15);
            QCOMPARE(k.totalWidth(), e == Edition::Full ? 1230 : 1190);
            for (int i = 0; i < k.count(); ++i)
                QVERIFY(k.value(i).trimmed().isEmpty());
            const int slot = k.slotFor(QStringLiteral("KEY:KEYTERM"));
            QVERIFY(slot >= 0);
            k.setValue(slot, QString(300, u'k'));
            QCOMPARE(k.value(slot).size(), 200);
            k.clear();
            QCOMPARE(k.value(slot), QString(200, u' '));
            QCOMPARE(k.slotFor(QStringLiteral("EMC:EMAIL_CATEGORY")) >= 0, e == Edition::Full);
        }
        // Two contexts keep their own buffers and record buffers.
        DataContext a(Edition::Full), b(Edition::Full);
        a.keySave().setValue(0, QStringLiteral("/usr/bin/a"));
        QVERIFY(b.keySave().value(0).trimmed().isEmpty());
        a.file(QStringLiteral("KEYTERMS"))->buffer().setText(0, QStringLiteral("mine"));
        QVERIFY(b.file(QStringLiteral("KEYTERMS"))->buffer().text(0).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
