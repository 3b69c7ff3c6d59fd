// The reports of a catalogue on the database server, as two stations in
// working folders of their own see them (the other station a second
// process): one set of reports for both, deletions and changes carried
// over, a change made on both sides kept twice, and a path planted in the
// table that would leave the folder never written.
#include "data/report_store.h"
#include "data/storage_fixture.h"
#include "report/report_manager.h"

#include <libpq-fe.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace koral;
using namespace koral::test;

class TestReportsOnServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_saved;
    QString m_here, m_there; // the two stations' working folders

    // The other station's reports after a command; "failed N" when it fails.
    QString otherStation(const QStringList& command)
    {
        QProcess p;
        p.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_report_station"),
                QStringList{m_there} + command);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QStringLiteral("failed %1 %2")
                .arg(p.exitCode())
                .arg(QString::fromUtf8(p.readAllStandardError()));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString reports(ReportManager& manager)
    {
        QStringList out;
        for (int i = 1; i <= manager.rowCount(); ++i)
            if (manager.row(i).kind == ReportRow::Report)
                out << manager.row(i).relativePath;
        return out.join(u'\n');
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_saved = QDir::currentPath();
        QString why;
        QVERIFY2(TestCluster::shared().start(&why), qPrintable(why));
        useServerDatabase(QStringLiteral("reports%1").arg(::getpid()));
        QCOMPARE(ServerStore::createDatabase(&why), NoError);
        m_here = m_root.filePath(QStringLiteral("here"));
        m_there = m_root.filePath(QStringLiteral("there"));
        QVERIFY(QDir().mkpath(m_here) && QDir().mkpath(m_there));
        QDir::setCurrent(m_here);
    }
    void cleanupTestCase()
    {
        QDir::setCurrent(m_saved);
        ServerStore::useFiles();
    }

    void twoStationsShareReports()
    {
        // The first station starts the reports; the second sees them.
        ReportManager manager;
        QCOMPARE(manager.refreshTree(), NoError);
        const QString starter = reports(manager);
        QVERIFY(!starter.isEmpty());
        QVERIFY(QDir().mkpath("REPORTS/OLD"));
        QVERIFY(QFile::copy("REPORTS/" + starter, "REPORTS/OLD/SITES.KRP"));
        QCOMPARE(manager.refreshTree(), NoError);
        QCOMPARE(reports(manager), "OLD/SITES.KRP\n" + starter);
        QCOMPARE(otherStation({"list"}), "OLD/SITES.KRP\n" + starter);
        QCOMPARE(bytesOf(m_there + "/REPORTS/OLD/SITES.KRP"), bytesOf("REPORTS/OLD/SITES.KRP"));

        // A deletion there goes here.
        QCOMPARE(otherStation({"remove", "OLD/SITES.KRP"}), starter);
        QCOMPARE(manager.refreshTree(), NoError);
        QCOMPARE(reports(manager), starter);
        QVERIFY(!QFile::exists("REPORTS/OLD/SITES.KRP"));

        // A change there comes here.
        QCOMPARE(otherStation({"append", starter, " "}), starter);
        QCOMPARE(manager.refreshTree(), NoError);
        QCOMPARE(bytesOf("REPORTS/" + starter), bytesOf(m_there + "/REPORTS/" + starter));

        // Changed on both sides: the other station's takes the place, this
        // one's is kept beside it, and both stations have both.
        {
            QFile f("REPORTS/" + starter);
            QVERIFY(f.open(QIODevice::Append));
            f.write("  mine");
        }
        const QByteArray mine = bytesOf("REPORTS/" + starter);
        QCOMPARE(otherStation({"append", starter, " theirs"}), starter);
        QCOMPARE(manager.refreshTree(), NoError);
        const QString aside = QFileInfo(starter).completeBaseName() + " (this station)." +
                              QFileInfo(starter).suffix();
        QCOMPARE(bytesOf("REPORTS/" + aside), mine);
        QCOMPARE(bytesOf("REPORTS/" + starter), bytesOf(m_there + "/REPORTS/" + starter));
        QVERIFY(bytesOf("REPORTS/" + starter).endsWith(" theirs"));
        const auto sorted = [](const QString& lines) {
            QStringList l = lines.split(u'\n');
            l.sort();
            return l;
        };
        const QStringList both = sorted(aside + u'\n' + starter);
        QCOMPARE(sorted(reports(manager)), both);
        QCOMPARE(sorted(otherStation({"list"})), both);
    }

    // A row of the table whose path would leave the folder is never written.
    void plantedPathStaysOut()
    {
        const QByteArray info = TestCluster::shared().connection(ServerStore::database()).toUtf8();
        PGconn* c = PQconnectdb(info.constData());
        for (const char* path : {"../planted.KRP", "/tmp/planted.KRP", "a/../../planted.KRP"}) {
            const char* values[] = {path};
            PGresult* r = PQexecParams(c,
                                       "INSERT INTO \"REPORTS\".\"REPORTS\"(path, hash, content) "
                                       "VALUES ($1, 'x', 'planted')",
                                       1, nullptr, values, nullptr, nullptr, 0);
            QCOMPARE(PQresultStatus(r), PGRES_COMMAND_OK);
            PQclear(r);
        }
        PQfinish(c);
        ReportManager manager;
        QCOMPARE(manager.refreshTree(), NoError);
        QVERIFY(!QFile::exists(m_here + "/planted.KRP"));
        QVERIFY(!QFile::exists(m_root.filePath("planted.KRP")));
        QVERIFY(!QFile::exists("/tmp/planted.KRP"));
    }

    // On request the table's reports go to a folder, and a folder's come in.
    void exportAndImport()
    {
        QTemporaryDir out;
        QCOMPARE(exportReports(out.path()), NoError);
        ReportManager manager;
        QCOMPARE(manager.refreshTree(), NoError);
        const QStringList names = reports(manager).split(u'\n');
        for (const QString& name : names)
            QCOMPARE(bytesOf(out.filePath(name)), bytesOf("REPORTS/" + name));
        QVERIFY(QFile::copy(out.filePath(names.first()), out.filePath("NEW.KRP")));
        QCOMPARE(importReports(out.path()), NoError);
        QVERIFY(otherStation({"list"}).split(u'\n').contains("NEW.KRP"));
    }
};

QTEST_MAIN(TestReportsOnServer)
#include "test_reports_on_server.moc"
