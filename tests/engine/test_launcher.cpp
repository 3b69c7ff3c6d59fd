#include "engine/folders.h"
#include "engine/launcher.h"
#include "engine/profile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace koral;

namespace {

struct Start
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
};

class RecordingRunner final : public ProgramRunner
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override
    {
        starts.push_back({program, arguments, workingDirectory});
        return true;
    }
    std::vector<Start> starts;
};

const QString kHostileUrl = QStringLiteral(
    "http://example.com/a;touch hacked1|touch hacked2 $(touch hacked3) `touch hacked4`&x=1");

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data; // the process's current folder, as the data folder is
    QString m_helper = QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_record_args");
    QString m_out;

    // Runs `launch` with the real runner and returns what the helper recorded.
    QJsonObject recorded(const std::function<void()>& launch)
    {
        QFile::remove(m_out);
        launch();
        if (!QTest::qWaitFor([&] { return QFile::exists(m_out); }, 10000))
            return {};
        QFile file(m_out);
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    static QStringList args(const QJsonObject& record)
    {
        QStringList list;
        for (const QJsonValue& value : record.value(QStringLiteral("args")).toArray())
            list << value.toString();
        return list;
    }
    // A link to the helper whose full path is exactly `length` characters.
    QString helperAtPathOfLength(int length)
    {
        const QString base = m_data.path() + QStringLiteral("/programs/");
        const int padding = length - int(base.size()) - int(QStringLiteral("/run").size());
        Q_ASSERT(padding > 0);
        const QString folder = base + QString(padding, QLatin1Char('p'));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/run");
        QFile::link(m_helper, path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        QVERIFY(QFile::exists(m_helper));
        QVERIFY(QDir::setCurrent(m_data.path()));
        m_out = m_data.filePath(QStringLiteral("recorded.json"));
        qputenv("KORAL_RECORD_ARGS_OUT", m_out.toLocal8Bit());
    }
    void cleanup() { Launcher::setRunner(nullptr); }

    // What the runner is handed for each form of launch.
    void argumentVectors_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expectedProgram");
        QTest::addColumn<QStringList>("expectedArguments");

        const QString padded200 = QStringLiteral("browser").leftJustified(200);
        QTest::newRow("record: fields in full stored width")
            << "record" << padded200 << QStringLiteral("http://a.example/").leftJustified(1000)
            << "browser" << QStringList{"http://a.example/"};
        QTest::newRow("record: argument with blanks stays one item")
            << "record"
            << "viewer"
            << "  /home/u/my files/a b.pdf  "
            << "viewer" << QStringList{"/home/u/my files/a b.pdf"};
        QTest::newRow("record: empty argument passes none")
            << "record"
            << "viewer" << QString(1000, QLatin1Char(' ')) << "viewer" << QStringList{};
        QTest::newRow("record: argument cut at 1000 characters")
            << "record"
            << "viewer" << QString(1200, QLatin1Char('u')) << "viewer"
            << QStringList{QString(1000, QLatin1Char('u'))};
        QTest::newRow("record: program path with blanks is not split")
            << "record"
            << "/opt/my browser/run "
            << "x"
            << "/opt/my browser/run" << QStringList{"x"};
        QTest::newRow("program alone")
            << "program" << QStringLiteral("mailer").leftJustified(200) << ""
            << "mailer" << QStringList{};
        QTest::newRow("fixed: split on blanks")
            << "fixed"
            << "browser.exe file:///c:/extractor.htm"
            << ""
            << "browser.exe" << QStringList{"file:///c:/extractor.htm"};
        QTest::newRow("fixed: trailing blank") << "fixed"
                                               << "topscan.exe "
                                               << ""
                                               << "topscan.exe" << QStringList{};
    }
    void argumentVectors()
    {
        QFETCH(QString, form);
        QFETCH(QString, program);
        QFETCH(QString, argument);
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        if (form == QLatin1String("record"))
            Launcher::runWithArgument(program, argument);
        else if (form == QLatin1String("program"))
            Launcher::runProgram(program);
        else
            Launcher::runFixed(program);
        QCOMPARE(runner.starts.size(), size_t(1));
        QTEST(runner.starts[0].program, "expectedProgram");
        QTEST(runner.starts[0].arguments, "expectedArguments");
        QCOMPARE(runner.starts[0].workingDirectory, QString());
    }

    void blankProgramStartsNothing_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("record") << "record";
        QTest::newRow("program") << "program";
        QTest::newRow("in its folder") << "folder";
        QTest::newRow("fixed") << "fixed";
    }
    void blankProgramStartsNothing()
    {
        QFETCH(QString, form);
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        const QString blank(200, QLatin1Char(' '));
        if (form == QLatin1String("record"))
            Launcher::runWithArgument(blank, QStringLiteral("http://a.example/"));
        else if (form == QLatin1String("program"))
            Launcher::runProgram(blank);
        else if (form == QLatin1String("folder"))
            Launcher::runInItsFolder(blank);
        else
            Launcher::runFixed(blank);
        QVERIFY(runner.starts.empty());
    }

    // A real process gets the URL as one argument, whatever it holds, and no shell runs.
    void recordLaunchReachesNoShell_data()
    {
        QTest::addColumn<int>("pathLength");
        QTest::newRow("200-character program path") << 200;
        QTest::newRow("short path in a padded field") << 120;
    }
    void recordLaunchReachesNoShell()
    {
        QFETCH(int, pathLength);
        const QString program = helperAtPathOfLength(pathLength);
        QCOMPARE(program.size(), pathLength);
        const QJsonObject record = recorded([&] {
            Launcher::runWithArgument(program.leftJustified(200), kHostileUrl.leftJustified(1000));
        });
        QCOMPARE(args(record), QStringList{kHostileUrl});
        QCOMPARE(record.value(QStringLiteral("cwd")).toString(), m_data.path());
        for (int i = 1; i <= 4; ++i)
            QVERIFY(!QFile::exists(m_data.filePath(QStringLiteral("hacked%1").arg(i))));
        QCOMPARE(QDir::currentPath(), m_data.path());
    }

    void fixedSlotSplitOnBlanks()
    {
        const QJsonObject record = recorded(
            [&] { Launcher::runFixed(m_helper + QStringLiteral(" file:///c:/x.htm  b ")); });
        QCOMPARE(args(record), (QStringList{"file:///c:/x.htm", "b"}));
    }

    // "In its folder": the program's folder becomes its working directory, and
    // the process's own current folder stays the data folder.
    void programInItsFolder_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("absolute path") << false;
        QTest::newRow("path relative to the data folder") << true;
    }
    void programInItsFolder()
    {
        QFETCH(bool, relative);
        const QString folder = m_data.filePath(QStringLiteral("browsers/one"));
        QDir().mkpath(folder);
        QFile::link(m_helper, folder + QStringLiteral("/browser"));
        const QString field =
            relative ? QStringLiteral("browsers/one/browser") : folder + QStringLiteral("/browser");
        const QJsonObject record =
            recorded([&] { Launcher::runInItsFolder(field.leftJustified(200)); });
        QCOMPARE(record.value(QStringLiteral("cwd")).toString(), folder);
        QCOMPARE(args(record), QStringList{});
        QCOMPARE(QDir::currentPath(), m_data.path());
    }

    // The fixed folders are settings: the home-folder tree by default, the profile's value
    // when it holds one.
    void folderSettings()
    {
        const QString previous = Profile::application().path();
        Profile::setApplicationPath(m_data.filePath(QStringLiteral("profile.ini")));
#ifndef Q_OS_WIN
        QCOMPARE(Folders::viewerSet(), QDir::homePath() + QStringLiteral("/zelt/krfloppy/"));
        QCOMPARE(Folders::firstBackup(), QDir::homePath() + QStringLiteral("/bu_zelt/data/koral"));
#else
        QCOMPARE(Folders::viewerSet(), QStringLiteral("c:\\zelt\\krfloppy\\"));
#endif
        QVERIFY(Profile::application().setValue(QString::fromLatin1(Folders::Section),
                                                Folders::profileKey(Folders::ViewerSet),
                                                QStringLiteral("/srv/viewer set/")));
        QCOMPARE(Folders::viewerSet(), QStringLiteral("/srv/viewer set/"));
        QCOMPARE(Folders::install(), Folders::defaultPath(Folders::Install));
        Profile::setApplicationPath(previous);
    }

    // A companion program renamed into the data folder is found there before
    // one of the same name on the search path; each run says whether it started.
    void bareNameSearchOrder()
    {
        QTemporaryDir onPath;
        QVERIFY(onPath.isValid());
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", onPath.path().toLocal8Bit() + ':' + oldPath);
        const QString inData = m_data.filePath(QStringLiteral("extern01.exe"));
        const QString inPath = QDir(onPath.path()).filePath(QStringLiteral("extern01.exe"));
        QVERIFY(QFile::link(m_helper, inData));
        QVERIFY(QFile::link(m_helper, inPath));

        const struct
        {
            const char* slot;
            QString found; // empty: started by nothing
        } cases[] = {{"extern01.exe ", inData}, {"extern01.exe ", inPath}, {"extern02.exe ", {}}};
        for (const auto& c : cases) {
            if (c.found.isEmpty()) {
                QVERIFY(!Launcher::runFixed(QString::fromLatin1(c.slot)));
                QVERIFY(Launcher::find(QStringLiteral("extern02.exe")).isEmpty());
                continue;
            }
            bool started = false;
            const QJsonObject record =
                recorded([&] { started = Launcher::runFixed(QString::fromLatin1(c.slot)); });
            QCOMPARE(started, !c.found.isEmpty());
            QCOMPARE(record.value(QStringLiteral("program")).toString(), c.found);
            QCOMPARE(Launcher::find(Launcher::fixedProgram(QString::fromLatin1(c.slot))), c.found);
            QFile::remove(inData); // the next run finds the one on the path
        }
        qputenv("PATH", oldPath);
    }

    void missingProgramFailsSilently()
    {
        ProcessRunner real;
        QVERIFY(!real.startDetached(m_data.filePath(QStringLiteral("no-such-program")), {}, {}));
        QVERIFY(!real.startDetached(m_data.path(), {}, {})); // a folder is not a program
        QFile::remove(m_out);
        Launcher::runWithArgument(m_data.filePath(QStringLiteral("missing/browser")),
                                  QStringLiteral("http://a.example/"));
        Launcher::runInItsFolder(m_data.filePath(QStringLiteral("missing/viewer")));
        Launcher::runInItsFolder(m_data.path());
        Launcher::runFixed(QStringLiteral("no-such-program-anywhere.exe "));
        QCOMPARE(QDir::currentPath(), m_data.path());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_out));
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "test_launcher.moc"
