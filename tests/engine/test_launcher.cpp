#include "engine/ask.h"
#include "engine/companion_programs.h"
#include "engine/folders.h"
#include "engine/launcher.h"
#include "engine/profile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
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

// An executable stand-in file named `name` in folder (made when missing).
QString standIn(const QString& folder, const QString& name, const QString& helper)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    QFile::link(helper, path);
    return path;
}

const QString kHostileUrl = QStringLiteral(
    "http://example.com/a;touch hacked1|touch hacked2 $(touch hacked3) `touch hacked4`&x=1");

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data; // the process's current folder, as the data folder is
    QTemporaryDir m_home; // the user's own: profile and companion-programs folder
    QString m_companions;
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
        m_out = m_home.filePath(QStringLiteral("recorded.json"));
        qputenv("KORAL_RECORD_ARGS_OUT", m_out.toLocal8Bit());
        m_companions = m_home.filePath(QStringLiteral("programs"));
        Profile::setApplicationPath(m_home.filePath(QStringLiteral("profile.ini")));
        QVERIFY(Profile::application().setValue(
            QStringLiteral("Folders"), QLatin1String(Launcher::CompanionKey), m_companions));
        // The stand-ins the record launches name by their bare names, agreed to.
        for (const char* name : {"browser", "viewer", "mailer", "browser.exe", "topscan.exe"})
            Launcher::allow(standIn(m_companions, QLatin1String(name), m_helper));
        Launcher::allow(QStringLiteral("/opt/my browser/run"));
    }
    void cleanup()
    {
        Launcher::setRunner(nullptr);
        Launcher::setNotStartedListener({});
    }

    // What the runner is handed for each form of launch.
    void argumentVectors_data()
    {
        QTest::addColumn<QString>("form"); // record with a URL or a file, program, fixed
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expectedProgram"); // under the companion folder when bare
        QTest::addColumn<QStringList>("expectedArguments");

        const QString padded200 = QStringLiteral("browser").leftJustified(200);
        QTest::newRow("record: fields in full stored width")
            << "url" << padded200 << QStringLiteral("http://a.example/").leftJustified(1000)
            << "browser" << QStringList{"http://a.example/"};
        QTest::newRow("record: argument with blanks stays one item")
            << "file"
            << "viewer"
            << "  /home/u/my files/a b.pdf  "
            << "viewer" << QStringList{"/home/u/my files/a b.pdf"};
        QTest::newRow("record: empty argument passes none")
            << "file"
            << "viewer" << QString(1000, QLatin1Char(' ')) << "viewer" << QStringList{};
        QTest::newRow("record: argument cut at 1000 characters")
            << "file"
            << "viewer" << QString(1200, QLatin1Char('u')) << "viewer"
            << QStringList{QString(1000, QLatin1Char('u'))};
        QTest::newRow("record: program path with blanks is not split")
            << "url"
            << "/opt/my browser/run "
            << "http://x.example/"
            << "/opt/my browser/run" << QStringList{"http://x.example/"};
        // Nothing from a record reaches a program as an option.
        QTest::newRow("URL that is an option gets a scheme")
            << "url"
            << "browser"
            << "--gpu-launcher=EVIL --no-sandbox"
            << "browser" << QStringList{"http://--gpu-launcher=EVIL --no-sandbox"};
        QTest::newRow("URL without its scheme")
            << "url"
            << "browser"
            << "www.a.example/x"
            << "browser" << QStringList{"http://www.a.example/x"};
        QTest::newRow("URL that is a local path")
            << "url"
            << "browser"
            << "/home/u/page one.htm"
            << "browser" << QStringList{"file:///home/u/page one.htm"};
        QTest::newRow("file name that is an option") << "file"
                                                     << "viewer"
                                                     << "--help x.pdf"
                                                     << "viewer" << QStringList{"./--help x.pdf"};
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
        QFETCH(QString, expectedProgram);
        ScriptedAsker asker;
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        if (form == QLatin1String("url") || form == QLatin1String("file"))
            Launcher::runWithArgument(program, argument,
                                      form == QLatin1String("url") ? Launcher::Argument::Url
                                                                   : Launcher::Argument::File);
        else if (form == QLatin1String("program"))
            Launcher::runProgram(program);
        else
            Launcher::runFixed(program);
        QCOMPARE(runner.starts.size(), size_t(1));
        QCOMPARE(runner.starts[0].program, expectedProgram.startsWith(u'/')
                                               ? expectedProgram
                                               : QDir(m_companions).filePath(expectedProgram));
        QTEST(runner.starts[0].arguments, "expectedArguments");
        QCOMPARE(runner.starts[0].workingDirectory, QString());
        QVERIFY(asker.asked().isEmpty()); // each program was agreed to
    }

    // A line break or another control character in an argument starts nothing and says why.
    void controlCharactersRefused_data()
    {
        QTest::addColumn<bool>("url");
        QTest::addColumn<QString>("argument");
        QTest::newRow("newline in a URL") << true << "http://a.example/\nhttp://b.example/";
        QTest::newRow("tab in a file name") << false << "a\tb.pdf";
        QTest::newRow("escape in a URL") << true << "http://a.example/\x1b[2J";
    }
    void controlCharactersRefused()
    {
        QFETCH(bool, url);
        QFETCH(QString, argument);
        ScriptedAsker asker;
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        QVERIFY(
            !Launcher::runWithArgument(url ? "browser" : "viewer", argument,
                                       url ? Launcher::Argument::Url : Launcher::Argument::File));
        QVERIFY(runner.starts.empty());
        QCOMPARE(asker.asked().size(), 1);
        QVERIFY(asker.asked()[0].message.text.contains(u"control character"));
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
        ScriptedAsker asker;
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        const QString blank(200, QLatin1Char(' '));
        if (form == QLatin1String("record"))
            Launcher::runWithArgument(blank, QStringLiteral("http://a.example/"),
                                      Launcher::Argument::Url);
        else if (form == QLatin1String("program"))
            Launcher::runProgram(blank);
        else if (form == QLatin1String("folder"))
            Launcher::runInItsFolder(blank);
        else
            Launcher::runFixed(blank);
        QVERIFY(runner.starts.empty());
        QVERIFY(asker.asked().isEmpty());
    }

    // A real process gets each argument as one item, whatever it holds: no
    // shell runs, and nothing arrives as an option.
    void recordLaunchReachesNoShell_data()
    {
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("url");
        QTest::addColumn<QString>("arrives");
        QTest::newRow("200-character program path") << 200 << kHostileUrl << true << kHostileUrl;
        QTest::newRow("short path in a padded field") << 120 << kHostileUrl << true << kHostileUrl;
        QTest::newRow("options as a URL")
            << 120 << "--gpu-launcher=touch hacked1 --no-sandbox" << true
            << "http://--gpu-launcher=touch hacked1 --no-sandbox";
        QTest::newRow("option as a file") << 120 << "-rf" << false << "./-rf";
    }
    void recordLaunchReachesNoShell()
    {
        QFETCH(int, pathLength);
        QFETCH(QString, argument);
        QFETCH(bool, url);
        QFETCH(QString, arrives);
        const QString program = helperAtPathOfLength(pathLength);
        QCOMPARE(program.size(), pathLength);
        Launcher::allow(program);
        const QJsonObject record = recorded([&] {
            Launcher::runWithArgument(program.leftJustified(200), argument.leftJustified(1000),
                                      url ? Launcher::Argument::Url : Launcher::Argument::File);
        });
        QCOMPARE(args(record), QStringList{arrives});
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
        standIn(folder, QStringLiteral("browser"), m_helper);
        const QString field =
            relative ? QStringLiteral("browsers/one/browser") : folder + QStringLiteral("/browser");
        Launcher::allow(field);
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
        Profile::application().setValue(QString::fromLatin1(Folders::Section),
                                        Folders::profileKey(Folders::ViewerSet), {});
    }

    // A bare name is found in the companion-programs folder before the search
    // path; one found nowhere starts nothing, and the frame is told.
    void bareNameSearchOrder()
    {
        QTemporaryDir onPath;
        QVERIFY(onPath.isValid());
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", onPath.path().toLocal8Bit() + ':' + oldPath);
        const QString inCompanions =
            standIn(m_companions, QStringLiteral("extern01.exe"), m_helper);
        const QString inPath = standIn(onPath.path(), QStringLiteral("extern01.exe"), m_helper);
        QStringList told;
        Launcher::setNotStartedListener(
            [&](const QString& program, const QString&) { told << program; });

        for (const QString& found : {inCompanions, inPath}) {
            bool started = false;
            const QJsonObject record =
                recorded([&] { started = Launcher::runFixed(QStringLiteral("extern01.exe ")); });
            QVERIFY(started);
            QCOMPARE(record.value(QStringLiteral("program")).toString(), found);
            QCOMPARE(Launcher::find(QStringLiteral("extern01.exe")), found);
            QFile::remove(inCompanions); // the next run finds the one on the path
        }
        QVERIFY(!Launcher::runFixed(QStringLiteral("extern02.exe ")));
        QCOMPARE(told, QStringList{QStringLiteral("extern02.exe")});
        qputenv("PATH", oldPath);
    }

    // Programs planted in the data folder never run: not for a fixed slot, not
    // for a catalogue's bare program name, not even with the current folder
    // on the search path.
    void plantedProgramsDoNotRun()
    {
        const QStringList planted{"calc.exe", "firefox", "xdg-open", "sh", "gnome-calculator"};
        for (const QString& name : planted)
            standIn(m_data.path(), name, m_helper);
        // Nor through a companion-programs folder set as a relative path.
        Profile::application().setValue(QStringLiteral("Folders"),
                                        QLatin1String(Launcher::CompanionKey), QStringLiteral("."));
        const auto restore = qScopeGuard([&] {
            Profile::application().setValue(QStringLiteral("Folders"),
                                            QLatin1String(Launcher::CompanionKey), m_companions);
        });
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", ".::" + oldPath); // a relative and an empty entry: the current folder
        ScriptedAsker asker;
        asker.setNextAnswer(Launcher::AnswerAlways);
        QFile::remove(m_out);
        Launcher::runFixed(QStringLiteral("calc.exe "));
        Launcher::runWithArgument(QStringLiteral("firefox"), QStringLiteral("http://a.example/"),
                                  Launcher::Argument::Url);
        Launcher::runProgram(QStringLiteral("sh"));
        for (const QString& name : planted)
            QVERIFY2(!Launcher::find(name).startsWith(m_data.path()), qPrintable(name));
        qputenv("PATH", oldPath);
        QTest::qWait(300); // the stand-in, had it started, writes at once
        QVERIFY(!QFile::exists(m_out));
        for (const QString& name : planted)
            QFile::remove(m_data.filePath(name));
    }

    // The first time a data folder asks to run a program the user has not
    // agreed to, the user sees program and arguments and answers; the answer
    // is kept in the user's profile, never in the data folder.
    void catalogueProgramAsksFirst()
    {
        QTemporaryDir handed; // a catalogue folder from someone else
        QTemporaryDir other;
        const QString tool = standIn(handed.filePath(QStringLiteral("tools")),
                                     QStringLiteral("open-page"), m_helper);
        QVERIFY(QDir::setCurrent(handed.path()));
        const QStringList before =
            QDir(handed.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        auto run = [&] {
            return Launcher::runWithArgument(QStringLiteral("tools/open-page"),
                                             QStringLiteral("http://a.example/"),
                                             Launcher::Argument::Url);
        };
        const struct
        {
            const char* step;
            QString folder;
            int answer; // 0: nothing asked
            bool started;
        } steps[] = {
            {"No: nothing runs", handed.path(), Launcher::AnswerNo, false},
            {"asked again, Yes", handed.path(), Launcher::AnswerYes, true},
            {"Yes holds for this folder", handed.path(), 0, true},
            {"Always for this program", other.path(), Launcher::AnswerAlways, true},
            {"Always holds everywhere", handed.path(), 0, true},
        };
        size_t starts = 0;
        for (const auto& step : steps) {
            QVERIFY(QDir::setCurrent(step.folder));
            ScriptedAsker asker;
            if (step.answer)
                asker.setNextAnswer(step.answer);
            const QString program = step.folder == other.path()
                                        ? other.filePath(QStringLiteral("tools/open-page"))
                                        : tool;
            if (step.folder == other.path())
                standIn(other.filePath(QStringLiteral("tools")), QStringLiteral("open-page"),
                        m_helper);
            QCOMPARE(run(), step.started);
            QCOMPARE(asker.asked().size(), step.answer ? 1 : 0);
            if (step.answer) {
                const ChoiceRequest& q = asker.asked()[0].choice;
                QCOMPARE(q.caption, QLatin1String(Launcher::AskCaption));
                QCOMPARE(q.buttons, QStringList({"&Yes", "&No", "&Always for this program"}));
                QVERIFY2(q.text.contains(program) && q.text.contains(u"http://a.example/"),
                         step.step);
            }
            starts += step.started ? 1 : 0;
            QCOMPARE(runner.starts.size(), starts);
        }
        // The answers are the user's: in the profile, and nothing in the folders.
        QFile profile(Profile::application().path());
        QVERIFY(profile.open(QIODevice::ReadOnly));
        const QByteArray kept = profile.readAll();
        QVERIFY(kept.contains(tool.toUtf8()));
        QVERIFY(kept.contains(QLatin1String(Launcher::AllowedSection).latin1()));
        QCOMPARE(QDir(handed.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(QDir::setCurrent(m_data.path()));
    }

#ifndef Q_OS_WIN
    // Without a setting or a program of the slot's own name, the slots are
    // served by the desktop's programs (stand-ins here, the only ones on the
    // search path); a slot that nothing serves says what to set.
    void linuxDefaults_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("setting"); // [Programs] of the profile
        QTest::addColumn<QStringList>(
            "expected"); // program (under the stand-ins' folder) and arguments
        QTest::addColumn<QString>("procedure");
        const QString data = m_data.path();
        const QString install = Folders::install();
        QTest::newRow("file manager") << "explorer.exe "
                                      << "" << QStringList{"xdg-open", data} << "";
        QTest::newRow("e-mail extractor page")
            << "browser.exe file:///c:/extractor.htm"
            << "" << QStringList{"xdg-open", "file://" + install + "extractor.htm"} << "";
        QTest::newRow("internal word processor") << "write.exe "
                                                 << "" << QStringList{"mousepad"} << "";
        QTest::newRow("text editor") << "notepad.exe "
                                     << "" << QStringList{"mousepad"} << "";
        QTest::newRow("external word processor") << "word01.exe "
                                                 << "" << QStringList{"mousepad"} << "";
        QTest::newRow("calculator") << "calc.exe "
                                    << "" << QStringList{"galculator"} << "";
        QTest::newRow("database scanner")
            << "topscan.exe "
            << "" << QStringList{"sqlitebrowser", data + "/NETADDR.sqlite"} << "";
        QTest::newRow("file repair") << "tpsfix.exe "
                                     << "" << QStringList{} << "FILEREPAIR";
        QTest::newRow("a setting wins")
            << "calc.exe "
            << "mousepad --calc" << QStringList{"mousepad", "--calc"} << "";
        QTest::newRow("nothing serves") << "organize.exe "
                                        << "" << QStringList{} << "";
    }
    void linuxDefaults()
    {
        QFETCH(QString, slot);
        QFETCH(QString, setting);
        QFETCH(QStringList, expected);
        QTemporaryDir desktop;
        for (const char* name : {"xdg-open", "mousepad", "galculator", "sqlitebrowser"})
            standIn(desktop.path(), QLatin1String(name), m_helper);
        QFile(m_data.filePath(QStringLiteral("NETADDR.sqlite"))).open(QIODevice::WriteOnly);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", desktop.path().toLocal8Bit());
        const QString key = CompanionPrograms::settingKey(slot);
        Profile::application().setValue(QLatin1String(CompanionPrograms::Section), key, setting);
        // No program of a slot's own name anywhere.
        Profile::application().setValue(QStringLiteral("Folders"),
                                        QLatin1String(Launcher::CompanionKey),
                                        desktop.filePath(QStringLiteral("none")));
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", oldPath);
            Profile::application().setValue(QStringLiteral("Folders"),
                                            QLatin1String(Launcher::CompanionKey), m_companions);
            Profile::application().setValue(QLatin1String(CompanionPrograms::Section), key, {});
            QFile::remove(m_data.filePath(QStringLiteral("NETADDR.sqlite")));
        });
        QStringList told;
        Launcher::setNotStartedListener([&](const QString&, const QString& why) { told << why; });
        RecordingRunner runner;
        Launcher::setRunner(&runner);

        const CompanionCommand command = CompanionPrograms::commandFor(slot);
        QTEST(command.procedure, "procedure");
        Launcher::runFixed(slot);
        if (expected.isEmpty()) {
            QVERIFY(runner.starts.empty());
            if (command.procedure.isEmpty()) {
                // The status bar and the help text name the setting to change.
                QCOMPARE(told.size(), 1);
                QVERIFY2(told[0].contains(u"[Programs] organize=") &&
                             told[0].contains(Launcher::companionFolder()),
                         qPrintable(told[0]));
                QVERIFY(CompanionPrograms::helpText(QStringLiteral("Organiser"), slot)
                            .contains(u"[Programs] organize="));
            }
            return;
        }
        QCOMPARE(runner.starts.size(), size_t(1));
        QCOMPARE(runner.starts[0].program, QDir(desktop.path()).filePath(expected.takeFirst()));
        QCOMPARE(runner.starts[0].arguments, expected);
        QCOMPARE(CompanionPrograms::helpText(QStringLiteral("Help"), slot), QStringLiteral("Help"));
    }
#endif

    void missingProgramFailsSilently()
    {
        ProcessRunner real;
        QVERIFY(!real.startDetached(m_data.filePath(QStringLiteral("no-such-program")), {}, {}));
        QVERIFY(!real.startDetached(m_data.path(), {}, {})); // a folder is not a program
        QFile::remove(m_out);
        ScriptedAsker asker;
        Launcher::allow(m_data.filePath(QStringLiteral("missing/browser")));
        Launcher::runWithArgument(m_data.filePath(QStringLiteral("missing/browser")),
                                  QStringLiteral("http://a.example/"), Launcher::Argument::Url);
        Launcher::runInItsFolder(m_data.path());
        Launcher::runFixed(QStringLiteral("no-such-program-anywhere.exe "));
        QCOMPARE(QDir::currentPath(), m_data.path());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_out));
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "test_launcher.moc"
