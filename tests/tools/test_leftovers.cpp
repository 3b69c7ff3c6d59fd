// What work cut off leaves beside the data files goes with the next run of
// the same work or the next start, and nothing else goes with it: a backup
// that met a full disk, a copy to the server that was killed, a file that a
// station was killed while making.
#include "data/catalog_fixture.h"
#include "data/storage_fixture.h"

#include "data/catalogue_move.h"
#include "data/leftovers.h"
#include "data/message_presenter.h"
#include "data/server_store.h"
#include "data/storage_services.h"
#include "tools/catalogue_copy.h"

#include <csignal>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

using namespace koral;
using namespace koral::test;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The schemas of the test database, as another program lists them.
qint64 stagingSchemas()
{
    return serverValue(QStringLiteral("public"),
                       QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE "
                                      "'%.copying'"));
}

} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_saved;

private slots:
    void init()
    {
        m_saved = enterTestFolder(m_dir.path());
        ServerStore::useFiles();
    }
    void cleanup()
    {
        ServerStore::useFiles();
        QDir::setCurrent(m_saved);
    }

    // A backup that meets a full disk reports the file and leaves nothing
    // but the copies it finished; the next backup, with room again, makes
    // the copy whole, also past what an earlier run killed there left. From
    // files and from the server, whose copy writes its records one by one.
    void backupAfterAFullDisk_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("files") << false;
        QTest::newRow("server") << true;
    }
    void backupAfterAFullDisk()
    {
        QFETCH(bool, server);
        if (server)
            QVERIFY(useFreshServerDatabase());
        DataContext ctx(Edition::Full);
        QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", QStringLiteral("News")}}), NoError);
        for (int i = 0; i < 400; ++i)
            QCOMPARE(addRecord(ctx, "NETFILES",
                               {{"NET1:NETFILE_ID", QStringLiteral("F%1").arg(i)},
                                {"NET1:DESCRIPTION", QString(300, QChar(u'a' + i % 26))}}),
                     NoError);
        const QString backup = QDir::current().absoluteFilePath(QStringLiteral("backup"));
        QDir().mkpath(backup);
        const QStringList labels{QStringLiteral("WEBTYPES"), QStringLiteral("NETFILES")};
        {
            // Room for the small file, not for the large one.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit full = saved;
            full.rlim_cur = 64 * 1024;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
            const QList<CopyProblem> problems = CatalogueCopy::copyInto(backup, labels);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
            QCOMPARE(problems.size(), 1);
            QCOMPARE(problems[0].file, QStringLiteral("NETFILES"));
        }
        QCOMPARE(entries(backup), QStringList{QStringLiteral("WEBTYPES.sqlite")});
        // As a run killed in the middle of its copy leaves it.
        for (const char* name : {"NETFILES.sqlite.copying", "NETFILES.sqlite.copying-journal"}) {
            QFile f(QDir(backup).filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("cut off");
        }
        QCOMPARE(CatalogueCopy::copyInto(backup, labels).size(), 0);
        QCOMPARE(entries(backup), (QStringList{QStringLiteral("NETFILES.sqlite"),
                                               QStringLiteral("WEBTYPES.sqlite")}));
        QCOMPARE(sqliteValue(QDir(backup).filePath(QStringLiteral("NETFILES.sqlite")),
                             QStringLiteral("SELECT count(*) FROM NETFILES")),
                 400);
    }

    // A copy to the server killed before its files took their places left
    // them under their working names, also of a file this folder lacks: the
    // next copy drops them all and copies whole.
    void copyToServerAfterAKill()
    {
        const QString folder = QDir::currentPath();
        {
            DataContext ctx(Edition::Full);
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", QStringLiteral("News")}}), NoError);
        }
        QVERIFY(useFreshServerDatabase());
        for (const char* label : {"WEBTYPES", "NOTES"}) {
            KeyedFile staging(*Dictionary::file(QLatin1String(label)),
                              QLatin1String(label) + QStringLiteral(".copying"));
            QCOMPARE(staging.create(), NoError);
        }
        QCOMPARE(stagingSchemas(), 2);
        QString why;
        QVERIFY2(CatalogueMove::toServer(folder, {}, &why) == NoError, qPrintable(why));
        QCOMPARE(stagingSchemas(), 0);
        QCOMPARE(serverValue(QStringLiteral("WEBTYPES"),
                             QStringLiteral("SELECT count(*) FROM \"WEBTYPES\"")),
                 1);
        QVERIFY(!KeyedFile(*Dictionary::file(QStringLiteral("NOTES"))).exists());
    }

    // Files a station was killed while making go at the next start once they
    // are old; a file another station is making right now, and any other
    // name, stay.
    void creatingLeftoversAtStart()
    {
        {
            DataContext ctx(Edition::Full);
            QCOMPARE(addRecord(ctx, "NETADDR", {{"NET:NETADDR_ID", QStringLiteral("A1")}}),
                     NoError);
        }
        const QStringList old{"NETADDR.sqlite.creating.4242-0",
                              "NETADDR.sqlite.creating.4242-0-journal", "File.upg.creating.77-3"};
        const QStringList kept{"NETADDR.sqlite.creating.4243-1",  "NETADDR.sqlite.creating.notes",
                               "NETADDR.sqlite.creating.1-2.txt", "netaddr.sqlite.creating.4242-0",
                               "Stranger.sqlite.creating.4242-0", ".creating.1-2"};
        const QDateTime longAgo =
            QDateTime::currentDateTime().addSecs(-Leftovers::StaleAfterSeconds - 60);
        for (const QString& name : old + kept) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("made in part");
            f.flush();
            if (name != kept[0])
                QVERIFY(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        ScriptedPresenter presenter;
        StorageServices storage(presenter);
        QStringList expected = kept + QStringList{QStringLiteral("NETADDR.sqlite")};
        expected.sort();
        QCOMPARE(entries(QDir::currentPath()), expected);
        KeyedFile f(*Dictionary::file(QStringLiteral("NETADDR")));
        storage.opener().open(f);
        QCOMPARE(f.records(), 1);
        storage.opener().close(f);
        QVERIFY(presenter.shown().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLeftovers)
#include "test_leftovers.moc"
