// The data-file upgrade over real files: a fresh installation, the NETFILES
// conversion, files that vanished, a work file left behind, and kill -9 at
// several moments of a conversion.
#include "catalog_fixture.h"
#include "storage_fixture.h"
#include "upgrade_fixture.h"

#include "data/upgrade.h"

#include <atomic>
#include <future>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

using namespace koral;
using namespace koral::test;

class TestUpgrade : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_saved;
    std::unique_ptr<DataContext> m_ctx;
    std::unique_ptr<ScriptedPresenter> m_presenter;
    std::unique_ptr<StandardMessages> m_messages;
    std::unique_ptr<CountedOpen> m_opener;
    std::unique_ptr<Upgrade> m_upgrade;
    QList<UpgradeProgress> m_progress;

    void openAndClose(const char* label)
    {
        KeyedFile& f = *m_ctx->file(QString::fromLatin1(label));
        m_opener->open(f);
        QVERIFY(f.isOpen());
        m_opener->close(f);
    }

    // Every record of the converted NETFILES with its description.
    void verifyConverted(int count)
    {
        KeyedFile f(*Dictionary::file(QStringLiteral("NETFILES")));
        QCOMPARE(f.open(), NoError); // opens with the version-2 keys
        QCOMPARE(f.records(), count);
        f.set(QStringLiteral("NetFileIDKey"));
        int i = 0;
        while (f.next() == NoError) {
            QCOMPARE(f.buffer().value(QStringLiteral("NET1:NETFILE_ID")).toString(), fileId(i));
            QCOMPARE(f.buffer().value(QStringLiteral("NET1:DESCRIPTION")).toString(),
                     description(i));
            QCOMPARE(f.buffer().value(QStringLiteral("NET1:FILE_NAME")).toString(),
                     QStringLiteral("/files/%1.pdf").arg(i));
            ++i;
        }
        QCOMPARE(i, count);
        f.close();
        if (!testsOnServer())
            QCOMPARE(sqliteCheck(KeyedFile::pathFor(QStringLiteral("NETFILES"))),
                     QStringLiteral("ok"));
        QVERIFY(!KeyedFile(Dictionary::probeFile(), QStringLiteral("FileUpg.$$$")).exists());
    }

private slots:
    void init()
    {
        m_saved = enterTestFolder(m_dir.path());
        m_ctx = std::make_unique<DataContext>(Edition::Full);
        m_presenter = std::make_unique<ScriptedPresenter>();
        m_messages = std::make_unique<StandardMessages>(*m_presenter);
        m_opener = std::make_unique<CountedOpen>(*m_messages);
        m_upgrade = std::make_unique<Upgrade>(*m_opener);
        m_upgrade->install();
        m_progress.clear();
        m_upgrade->setProgress([this](const UpgradeProgress& p) { m_progress << p; });
    }
    void cleanup()
    {
        m_upgrade.reset();
        m_opener.reset();
        m_ctx.reset();
        QDir::setCurrent(m_saved);
    }

    // An empty folder: every file is created silently; the version file
    // records the current versions; NETFILES goes through an empty conversion.
    void freshInstallation()
    {
        openAndClose("NETADDR");
        QCOMPARE(Upgrade::recordedVersion(QStringLiteral("NETADDR")), 1);
        QCOMPARE(m_ctx->file(QStringLiteral("NETADDR"))->records(), 0);
        openAndClose("NETFILES");
        QCOMPARE(Upgrade::recordedVersion(QStringLiteral("NETFILES")), 2);
        verifyConverted(0);
        QVERIFY(m_presenter->shown().isEmpty());
        bool opened = false;
        for (const UpgradeProgress& p : m_progress)
            opened = opened || p.stage == UpgradeProgress::Opened;
        QVERIFY(opened); // the process window flashes
        QCOMPARE(m_progress.last().stage, UpgradeProgress::Finished);
    }

    // A version-1 NETFILES with records: all of them and their descriptions
    // in the new file, the version record raised, the window fed throughout.
    void convertsNetFiles()
    {
        const int count = 2500;
        QVERIFY(makeNetFilesVersion1(count));
        openAndClose("NETFILES");
        QVERIFY(m_presenter->shown().isEmpty());
        verifyConverted(count);
        QCOMPARE(Upgrade::recordedVersion(QStringLiteral("NETFILES")), 2);

        int last = -1;
        bool building = false;
        for (const UpgradeProgress& p : m_progress) {
            if (p.stage == UpgradeProgress::Copying) {
                QCOMPARE(p.fromVersion, 1);
                QCOMPARE(p.toVersion, 2);
                QCOMPARE(p.text, QStringLiteral("netfiles"));
                QVERIFY(p.percent > last);
                last = p.percent;
            }
            building = building || (p.stage == UpgradeProgress::BuildingKeys &&
                                    p.text == u"Building key(s)...");
        }
        QCOMPARE(last, 100);
        QVERIFY(building);
        QCOMPARE(Upgrade::versionText(1), QStringLiteral("0001"));

        // A conversion runs once: the next open finds the current layout.
        m_progress.clear();
        openAndClose("NETFILES");
        QVERIFY(m_progress.isEmpty());
    }

    // A work file left by an interrupted run is discarded, not continued.
    void leftoverWorkFileDiscarded()
    {
        QVERIFY(makeNetFilesVersion1(300));
        {
            KeyedFile stale(*Dictionary::upgradeLayout(QStringLiteral("V2_NET1")),
                            QStringLiteral("FileUpg.$$$"));
            QCOMPARE(stale.create(), NoError);
            QCOMPARE(stale.open(), NoError);
            for (int i = 0; i < 40; ++i) {
                stale.buffer().clear();
                stale.buffer().setValue(QStringLiteral("V2_NET1:NETFILE_ID"), fileId(i));
                QCOMPARE(stale.append(), NoError);
            }
            stale.close();
        }
        openAndClose("NETFILES");
        verifyConverted(300);
    }

    // A catalogue file that vanished although its version is current is
    // reported, then created; a file that carries no version (the files only
    // the integrity rules open) is created without a word.
    void vanishedFiles_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("reported");
        QTest::newRow("catalogue file") << "NETADDR" << true;
        QTest::newRow("declared-only file") << "DOCUMENT" << false;
        QTest::newRow("another declared-only file") << "EXTERN01" << false;
    }
    void vanishedFiles()
    {
        QFETCH(QString, label);
        QFETCH(bool, reported);
        const QByteArray l = label.toLatin1();
        openAndClose(l.constData());
        KeyedFile& file = *m_ctx->file(label);
        QCOMPARE(file.removeFile(), NoError);
        m_presenter->clear();
        openAndClose(l.constData());
        QVERIFY(file.exists());
        if (!reported) {
            QVERIFY(m_presenter->shown().isEmpty());
            QCOMPARE(Upgrade::recordedVersion(label), -1);
            return;
        }
        QCOMPARE(m_presenter->shown().size(), 1);
        const MessageRequest& box = m_presenter->shown()[0];
        QCOMPARE(box.caption, QStringLiteral("Upgrade Error"));
        QCOMPARE(box.text, QStringLiteral("It is not posible to upgrade the file: ") + label +
                               QStringLiteral(".|There is no valid information of version."));
        QCOMPARE(box.buttons, int(ButtonOk));
        QCOMPARE(box.icon, MessageIcon::Information);
    }

    // Two stations starting on an empty folder and on a version-1 NETFILES,
    // one after the other or both waiting at once on a third station's
    // upgrade: neither halts nor shows a message, the one that finds an
    // upgrade under way waits for it, and every file is whole and complete
    // afterwards.
    void startTogether_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("sameMoment");
        for (bool sameMoment : {false, true}) {
            const char* order = sameMoment ? "the same moment" : "one after the other";
            QTest::addRow("empty folder, %s", order) << 0 << sameMoment;
            QTest::addRow("version-1 NETFILES, %s", order) << 20000 << sameMoment;
        }
    }
    void startTogether()
    {
        if (testsOnServer())
            QSKIP("stations of one data folder; on the server see the integrity tests");
        QFETCH(int, records);
        QFETCH(bool, sameMoment);
        const QStringList labels{"NETADDR",  "NETFILES", "WEBTYPES", "WEBPAGES",
                                 "KEYTERMS", "BROWSERS", "VIEWERS",  "NOTES",
                                 "EMAIL",    "EMCATEG",  "MAILAPP"};
        if (records)
            QVERIFY(makeNetFilesVersion1(records));
        const QString folder = QDir::currentPath();
        QProcess a;
        QProcess b;
        QVERIFY(startHelper(a, folder, QStringList{QStringLiteral("start")} + labels));
        QVERIFY(startHelper(b, folder, QStringList{QStringLiteral("start")} + labels));
        if (sameMoment) {
            // Both are let go together once both wait for the holder.
            QProcess holder;
            QVERIFY(startHelper(holder, folder,
                                {QStringLiteral("hold-upgrade"), QStringLiteral("gate")}));
            a.write("go\n");
            b.write("go\n");
            for (QProcess* p : {&a, &b})
                QVERIFY(nextLineIs(*p, "waiting", 60000));
            QVERIFY(release(holder));
            QVERIFY(ended(holder));
            QCOMPARE(holder.exitCode(), 0);
        } else {
            a.write("go\n");
            QVERIFY(a.waitForFinished(60000));
            b.write("go\n");
        }
        for (QProcess* p : {&a, &b}) {
            QVERIFY(ended(*p, 60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        if (!sameMoment) // the second found the work done and had nothing to wait for
            QCOMPARE(b.readAllStandardOutput(), QByteArray());
        for (const QString& label : labels)
            QCOMPARE(sqliteCheck(KeyedFile::pathFor(label)), QStringLiteral("ok"));
        QCOMPARE(sqliteCheck(KeyedFile::pathFor(QStringLiteral("File.upg"))), QStringLiteral("ok"));
        QCOMPARE(Upgrade::recordedVersion(QStringLiteral("NETFILES")), 2);
        QCOMPARE(Upgrade::recordedVersion(QStringLiteral("NETADDR")), 1);
        verifyConverted(records);
    }

    // A conversion under way on another station: this one waits for it, says
    // so, and then converts (or opens) the file; nothing is shown.
    void waitsForAnotherStation()
    {
        if (testsOnServer())
            QSKIP("stations of one data folder; on the server see the integrity tests");
        QVERIFY(makeNetFilesVersion1(200));
        QProcess other;
        QVERIFY(startHelper(other, QDir::currentPath(),
                            {QStringLiteral("hold-upgrade"), QStringLiteral("gate")}));
        // The open runs beside the test, which lets the other station go once
        // the open says that it waits.
        std::promise<void> waiting;
        bool told = false;
        m_upgrade->setProgress([&](const UpgradeProgress& p) {
            m_progress << p;
            if (p.stage == UpgradeProgress::Waiting && !told) {
                told = true;
                waiting.set_value();
            }
        });
        KeyedFile& f = *m_ctx->file(QStringLiteral("NETFILES"));
        std::atomic<bool> opened = false;
        std::thread station([&] {
            m_opener->open(f);
            m_opener->close(f);
            opened = true;
        });
        const bool waited =
            waiting.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        const bool openedBeforeLetGo = opened;
        const bool letGo = release(other) && ended(other);
        station.join();
        QVERIFY(waited);
        // The open came back only once the other station let go of the lock.
        QVERIFY(!openedBeforeLetGo);
        QVERIFY(letGo);
        QVERIFY(!m_progress.isEmpty());
        QCOMPARE(m_progress.first().stage, UpgradeProgress::Waiting);
        QVERIFY(m_progress.first().text.contains(u"another station"));
        QVERIFY(m_presenter->shown().isEmpty());
        verifyConverted(200);
    }

    // kill -9 of a process converting NETFILES, at several moments: the next
    // open finds the old file intact or the new one complete, and after it
    // every record is there exactly once.
    void killDuringConversion()
    {
        if (testsOnServer())
            QSKIP("stations of one data folder; on the server see the integrity tests");
        const int count = 20000;
        QVERIFY(makeNetFilesVersion1(count));
        const QString master = QDir::currentPath();
        QElapsedTimer total;
        total.start();
        QStringList found;
        for (int delay : {0, 5, 10, 20, 35, 50, 80, 120, 200, 400}) {
            const QString round = m_dir.filePath(QStringLiteral("upgrade-kill%1").arg(delay));
            QDir().mkpath(round);
            QVERIFY(QFile::copy(KeyedFile::pathFor(QStringLiteral("NETFILES")),
                                round + QStringLiteral("/NETFILES.sqlite")));
            QProcess victim;
            QVERIFY(startHelper(victim, round, {QStringLiteral("open-netfiles")}));
            QTest::qWait(delay);
            killHelper(victim);

            QDir::setCurrent(round);
            const QString path = KeyedFile::pathFor(QStringLiteral("NETFILES"));
            QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
            KeyedFile current(*Dictionary::file(QStringLiteral("NETFILES")));
            const bool converted = current.open() == NoError;
            current.close();
            found << (converted ? QStringLiteral("new") : QStringLiteral("old"));
            QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM NETFILES")), count);
            // The next open finishes the work where it was cut off.
            DataContext ctx(Edition::Full);
            KeyedFile& f = *ctx.file(QStringLiteral("NETFILES"));
            m_opener->open(f);
            m_opener->close(f);
            verifyConverted(count);
            QDir::setCurrent(master);
        }
        QVERIFY(total.elapsed() < 120000);
        qInfo("after kill: %s", qPrintable(found.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "test_upgrade.moc"
