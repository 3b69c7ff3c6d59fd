// The backup, the viewer-set window and the floppy formatting as the user
// meets them: chosen from the File menu of a real frame over the real window
// services, on a data folder of its own with every folder a setting.
#include "frame_harness.h"

#include "data/storage_fixture.h"

#include "app/main_frame.h"
#include "data/data_context.h"
#include "engine/ask.h"
#include "engine/folders.h"
#include "engine/profile.h"
#include "engine/widgets/dialog_units.h"
#include "tools/catalogue_copy.h"
#include "tools/format_floppy.h"
#include "tools/koral_floppy.h"
#include "tools/tool_procedures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace koral;

namespace {

const QString BackupItem = QStringLiteral(
    "&File > &Backup your Data > Standard &Backup: Data Files  >>> allocated folder(s)");
const QString FloppyItem =
    QStringLiteral("&File > Create &Viewer Disk: \" Koral - on a Floppy ! \"");
const QString FormatItem = QStringLiteral("&File > &Format Floppy Disks");
const QString RepairItem = QStringLiteral("&File > File &Repair Utility");

// Three records in each of the copied files, every field and memo filled
// (access details, which need the key, aside).
void populate(const QStringList& labels, int records = 3)
{
    DataContext context(Edition::Full);
    for (const QString& label : labels) {
        KeyedFile* file = context.file(label);
        QCOMPARE(file->create(), NoError);
        QCOMPARE(file->open(), NoError);
        const FileDecl& decl = file->decl();
        for (int r = 1; r <= records; ++r) {
            RecordBuffer& b = file->buffer();
            b.clear();
            for (int f = 0; f < int(decl.fields.size()); ++f) {
                const FieldDecl& field = decl.fields[size_t(f)];
                if (field.secret)
                    continue;
                if (field.type == FieldType::String)
                    b.setText(f,
                              QStringLiteral("%1-%2-%3").arg(r).arg(label).arg(f).left(field.size));
                else if (field.type == FieldType::Decimal)
                    b.setFieldValue(f, r);
                else
                    b.setLong(f, r * 1000 + f);
            }
            for (int m = 0; m < int(decl.memos.size()); ++m)
                b.setMemo(m, QStringLiteral("memo %1 of %2").arg(r).arg(label));
            QCOMPARE(file->add(), NoError);
        }
        file->close();
    }
}

// Every record of a file in a folder opened as the data folder, field by field.
QStringList records(const QString& folder, const QString& label)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    QStringList rows;
    {
        KeyedFile file(*Dictionary::file(label));
        if (file.open() == NoError) {
            const FileDecl& decl = file.decl();
            file.setPhysical();
            while (file.next() == NoError) {
                QStringList values;
                for (int f = 0; f < int(decl.fields.size()); ++f)
                    values << file.buffer().fieldValue(f).toString();
                for (int m = 0; m < int(decl.memos.size()); ++m)
                    values << file.buffer().memo(m);
                rows << values.join(QLatin1Char('|'));
            }
            file.close();
        }
    }
    QDir::setCurrent(before);
    return rows;
}

class RecordingRunner final : public ProgramRunner
{
public:
    struct Run
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override
    {
        runs.append({program, arguments, workingDirectory});
        return true;
    }
    QList<Run> runs;
};

class RecordingFormatDialog final : public DiskFormatDialog
{
public:
    explicit RecordingFormatDialog(qint32 result) : m_result(result) { setCurrent(this); }
    ~RecordingFormatDialog() override { setCurrent(nullptr); }
    qint32 format(quint16 drive) override
    {
        drives << drive;
        return m_result;
    }
    bool hasDrive() override { return m_result != NoDrive; }
    static constexpr qint32 NoDrive = -100; // a computer without a floppy drive
    QList<int> drives;

private:
    qint32 m_result;
};

} // namespace

class TestBackupInFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_previousFolder;
    QString m_previousProfile;
    QString m_data;
    std::unique_ptr<WindowServices> m_services;
    std::unique_ptr<MainFrame> m_frame;

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    static void setFolder(Folders::Folder folder, const QString& value)
    {
        QVERIFY(Profile::application().setValue(QString::fromLatin1(Folders::Section),
                                                Folders::profileKey(folder), value));
    }
    QString first() const { return Folders::firstBackup(); }
    QString second() const { return Folders::secondBackup(); }
    QString viewerFolder() const { return Folders::viewerSet(); }

    void choose(const QString& item)
    {
        QAction* action = test::findMenuAction(m_frame->menuBar(), item);
        QVERIFY2(action, qPrintable(item));
        action->trigger();
    }
    // The frame's own procedures have done their work.
    void waitForFrameCalls() { QTRY_VERIFY(m_services->windows().isEmpty()); }
    KoralFloppyWindow* openFloppyWindow()
    {
        const qsizetype before = m_services->windows().size();
        choose(FloppyItem);
        [&] { QTRY_COMPARE(m_services->windows().size(), before + 1); }();
        return qobject_cast<KoralFloppyWindow*>(m_services->windows().last());
    }
    void checkSameRecords(const QString& copy, const QStringList& labels)
    {
        for (const QString& label : labels) {
            const QStringList original = records(m_data, label);
            QCOMPARE(original.size(), 3);
            QCOMPARE(records(copy, label), original);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_previousFolder = QDir::currentPath();
        m_previousProfile = Profile::application().path();
    }
    void cleanupTestCase()
    {
        QDir::setCurrent(m_previousFolder);
        Profile::setApplicationPath(m_previousProfile);
    }

    // Each test: a data folder of its own with a populated catalogue; the
    // backup and viewer folders do not exist yet, the second backup folder
    // and the viewer folder are named with a trailing separator.
    void init()
    {
        static int round = 0;
        const QString base = path(QStringLiteral("round%1/").arg(++round));
        m_data = base + QStringLiteral("zelt");
        QVERIFY(QDir().mkpath(m_data));
        QVERIFY(QDir::setCurrent(m_data));
        Profile::setApplicationPath(base + QStringLiteral("profile.ini"));
        setFolder(Folders::FirstBackup, base + QStringLiteral("bu_zelt/data/koral"));
        setFolder(Folders::SecondBackup, base + QStringLiteral("zelt/koral/backup/"));
        setFolder(Folders::ViewerSet, base + QStringLiteral("zelt/krfloppy/"));
        setFolder(Folders::ViewerProgram, base + QStringLiteral("zelt/krfloppy/krfloppy"));
        // The packing program of step 4, renamed into the companion-programs folder.
        const QString companions = base + QStringLiteral("programs");
        QVERIFY(Profile::application().setValue(QStringLiteral("Folders"),
                                                QLatin1String(Launcher::CompanionKey), companions));
        QVERIFY(QDir().mkpath(companions));
        QVERIFY(QFile::link(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_working_folder"),
                            companions + QStringLiteral("/backup01.exe")));
        populate(CatalogueCopy::files());
        m_services = std::make_unique<WindowServices>(Edition::Full);
        registerToolProcedures(*m_services);
        m_frame = std::make_unique<MainFrame>();
        m_frame->useWindowServices(*m_services);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void cleanup()
    {
        m_frame.reset();
        m_services.reset();
        QVERIFY(QDir::setCurrent(m_data));
    }

    // All eleven files reach both folders, made as they were missing, and a
    // restore from either (the copies opened as the data folder) gives back
    // every record of every file, the downloaded files included. A full
    // success asks nothing and says so in the status bar.
    void standardBackupCopiesEveryFile()
    {
        ScriptedAsker asker;
        choose(BackupItem);
        waitForFrameCalls();
        QVERIFY(asker.asked().isEmpty());
        QCOMPARE(m_frame->statusBar()->currentMessage(),
                 QStringLiteral("Backup done: 11 data files (") +
                     CatalogueCopy::files().join(QStringLiteral(", ")) +
                     QStringLiteral(") copied to ") + first() + QStringLiteral(" and ") + second());
        for (const QString& folder : {first(), second()}) {
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.sqlite")}, QDir::Files).size(), 11);
            checkSameRecords(folder, CatalogueCopy::files());
        }
        QCOMPARE(QDir::currentPath(), m_data);
    }

    // A folder that cannot be made, a file that cannot be written and a file
    // the data folder lacks while an older copy of it is kept: every other
    // copy is still made, and one message names each file that was not
    // copied, where to and why. A file never made has nothing to copy.
    void standardBackupReportsWhatWasNotCopied()
    {
        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unmakeable = path(QStringLiteral("blocker/koral"));
        setFolder(Folders::FirstBackup, unmakeable);
        QVERIFY(QDir().mkpath(second() + QStringLiteral("NETFILES.sqlite")));
        // MAILAPP is gone from the data folder, an older copy of it is in the
        // second folder; NOTES is gone and has no copy anywhere.
        QVERIFY(QFile::copy(m_data + QStringLiteral("/MAILAPP.sqlite"),
                            second() + QStringLiteral("MAILAPP.sqlite")));
        QVERIFY(QFile::remove(m_data + QStringLiteral("/MAILAPP.sqlite")));
        QVERIFY(QFile::remove(m_data + QStringLiteral("/NOTES.sqlite")));

        ScriptedAsker asker;
        choose(BackupItem);
        waitForFrameCalls();
        QCOMPARE(asker.asked().size(), 1);
        const MessageRequest& message = asker.asked().first().message;
        QCOMPARE(message.caption, QStringLiteral("Standard Backup"));
        QCOMPARE(message.icon, MessageIcon::Warning);
        const QStringList lines = message.text.split(QLatin1Char('|'));
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[0], QStringLiteral("13 files were not copied:"));
        for (int i = 0; i < 11; ++i)
            QCOMPARE(lines[i + 1], CatalogueCopy::files()[i] + QStringLiteral(" to ") + unmakeable +
                                       QStringLiteral(": the folder cannot be made"));
        QCOMPARE(lines[12], QStringLiteral("MAILAPP to ") + second() +
                                QStringLiteral(": the data folder holds no such file; the "
                                               "older copy there is left as it was"));
        QVERIFY2(lines[13].startsWith(QStringLiteral("NETFILES to ") + second() +
                                      QStringLiteral(": File system error")),
                 qPrintable(lines[13]));
        QVERIFY(m_frame->statusBar()->currentMessage().isEmpty());
        QStringList copied = CatalogueCopy::files();
        copied.removeAll(QStringLiteral("MAILAPP"));
        copied.removeAll(QStringLiteral("NETFILES"));
        copied.removeAll(QStringLiteral("NOTES"));
        checkSameRecords(second(), copied);
        QVERIFY(!QFile::exists(second() + QStringLiteral("NOTES.sqlite")));
    }

    // While another process commits batch after batch, every copy is one
    // committed state: a sound file holding whole batches only.
    void copyWhileAnotherProcessCommits()
    {
        for (const QString& label : CatalogueCopy::files())
            QVERIFY(QFile::remove(m_data + QLatin1Char('/') + label + QStringLiteral(".sqlite")));
        populate(CatalogueCopy::files(), 0);
        QProcess writer;
        writer.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_backup_writer"), {m_data});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        ScriptedAsker asker;
        QList<int> counts;
        for (int round = 0; round < 6; ++round) {
            writer.readAll();
            QVERIFY(writer.waitForReadyRead(10000)); // a commit since the last copy
            choose(BackupItem);
            waitForFrameCalls();
            QVERIFY2(asker.asked().isEmpty(),
                     qPrintable(asker.asked().isEmpty() ? QString()
                                                        : asker.asked().first().message.text));
            sqlite3* db = nullptr;
            const QByteArray copy = (first() + QStringLiteral("/NETADDR.sqlite")).toUtf8();
            QCOMPARE(sqlite3_open_v2(copy.constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                     SQLITE_OK);
            sqlite3_stmt* check = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
            QCOMPARE(sqlite3_step(check), SQLITE_ROW);
            const QString verdict =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
            sqlite3_finalize(check);
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*), count(DISTINCT NETADDR_ID) FROM NETADDR", -1,
                               &count, nullptr);
            QCOMPARE(sqlite3_step(count), SQLITE_ROW);
            const int rows = sqlite3_column_int(count, 0);
            const int distinct = sqlite3_column_int(count, 1);
            sqlite3_finalize(count);
            sqlite3_close(db);
            QCOMPARE(verdict, QStringLiteral("ok"));
            QCOMPARE(rows % 20, 0);
            QCOMPARE(distinct, rows);
            counts << rows;
        }
        writer.kill();
        writer.waitForFinished();
        QVERIFY2(counts.first() < counts.last(), "the other process wrote between the copies");
    }

    // The window as written: title, header lines, the four rows of label,
    // button and explanation, its size and the buttons' in dialog units, and
    // a title bar without a close button. Every choice opens a further one.
    void viewerSetWindowAsWritten()
    {
        KoralFloppyWindow* window = openFloppyWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Creating \" Koral - on a Floppy ! \" "));
        QCOMPARE(window->headerLine(1)->text(),
                 QStringLiteral(
                     "Creating the freely distributable viewer set: \"Koral - on a Floppy !\""));
        QCOMPARE(
            window->headerLine(2)->text(),
            QStringLiteral("[ all details can be found on our web page: creating_krfloppy.html ]"));
        const QStringList buttons{QStringLiteral("Backup your original data !"),
                                  QStringLiteral("Copy Files for \"Koral on a Floppy !"),
                                  QStringLiteral("Load and run \"Koral - on a Floppy !\""),
                                  QStringLiteral("Make Viewer Set \"Koral - on a Floppy !\"")};
        // Each names the folder it uses (settings of this test's own).
        auto shown = [](const QString& folder) {
            return QDir::toNativeSeparators(QDir::cleanPath(folder));
        };
        const QStringList explanations{
            QStringLiteral("( to:  %1  and:  %2 )")
                .arg(shown(Folders::firstBackup()), shown(Folders::secondBackup())),
            QStringLiteral("( from %1 to: %2 )").arg(shown(m_data), shown(Folders::viewerSet())),
            QStringLiteral("( process and prepare web sites / pages, categories, notes )"),
            QStringLiteral("( perform the backup job - will be stored in:  %1 )")
                .arg(shown(Folders::install() + QStringLiteral("/backup")))};
        const DialogUnits units(window->font());
        for (int step = 1; step <= 4; ++step) {
            QCOMPARE(window->stepLabel(step)->text(), QStringLiteral("Step %1 :").arg(step));
            QPushButton* button = window->stepButton(step);
            QCOMPARE(button->text(), buttons[step - 1]);
            QCOMPARE(button->height(), units.toPixelsY(14));
            QVERIFY(button->width() >= units.toPixelsX(120));
            QCOMPARE(button->width(), window->stepButton(1)->width());
            QCOMPARE(window->explanation(step)->text(), explanations[step - 1]);
            // Left to right: label, button, explanation, on one row.
            QVERIFY(window->stepLabel(step)->geometry().right() < button->x());
            QVERIFY(button->geometry().right() < window->explanation(step)->x());
        }
        QCOMPARE(window->distributionLine()->text(),
                 QStringLiteral("The resulting .zip file can be distributed !"));
        QVERIFY(window->distributionLine()->y() > window->explanation(4)->y());
        // The declared size, larger only where the font's texts need it: no
        // text is cut, and nothing lies outside the window.
        QVERIFY(window->width() >= units.toPixelsX(337));
        QVERIFY(window->height() >= units.toPixelsY(132));
        for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            auto* label = qobject_cast<QLabel*>(control);
            if (!label && !qobject_cast<QPushButton*>(control))
                continue;
            const QString text = control->property("text").toString();
            if (label && label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                         qPrintable(text));
            else
                QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(text));
            QVERIFY2(window->rect().contains(control->geometry()), qPrintable(text));
        }
        QMdiSubWindow* sub = window->subWindow();
        QVERIFY(sub);
        QCOMPARE(sub->mdiArea(), m_frame->mdiArea());
        QTRY_VERIFY(!(sub->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(sub->windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(sub->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), window->stepButton(1));

        KoralFloppyWindow* another = openFloppyWindow();
        QVERIFY(another && another != window);
        QVERIFY(another->contextPtr() != window->contextPtr());
        // The window service's close command closes it.
        QTest::keyClick(another->stepButton(1), Qt::Key_Escape);
        QTRY_COMPARE(m_services->windows().size(), 1);
    }

    // Step 1 backs up all eleven files, the downloaded files included, into
    // both backup folders; step 2 copies them into the viewer folder; step 4
    // runs the packing program. Each step, in any order, any number of times.
    void viewerSetStepsCopyAndRun()
    {
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        ScriptedAsker asker;
        KoralFloppyWindow* window = openFloppyWindow();
        QVERIFY(window);
        window->stepButton(2)->click();
        QTRY_COMPARE(QDir(viewerFolder()).entryList({QStringLiteral("*.sqlite")}).size(), 11);
        checkSameRecords(viewerFolder(), CatalogueCopy::files());
        QVERIFY(!QDir(first()).exists());
        window->stepButton(1)->click();
        QTRY_VERIFY(QFile::exists(second() + QStringLiteral("VIEWERS.sqlite")));
        checkSameRecords(first(), CatalogueCopy::files());
        checkSameRecords(second(), CatalogueCopy::files());
        window->stepButton(4)->click();
        window->stepButton(4)->click();
        QTRY_COMPARE(runner.runs.size(), 2);
        for (const RecordingRunner::Run& run : std::as_const(runner.runs)) {
            QCOMPARE(QFileInfo(run.program).fileName(), QStringLiteral("backup01.exe"));
            QVERIFY(run.arguments.isEmpty());
            QVERIFY(run.workingDirectory.isEmpty());
        }
        QVERIFY(asker.asked().isEmpty());
        QCOMPARE(QDir::currentPath(), m_data);
        Launcher::setRunner(nullptr);
    }

    // Step 3 starts the viewer program that the viewer folder holds in that
    // folder; this program's own folder stays the data folder.
    void viewerSetStartsTheViewerInItsFolder()
    {
        QVERIFY(QDir().mkpath(viewerFolder()));
        QVERIFY(QFile::link(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_working_folder"),
                            Folders::viewerProgram()));
        const QString report = path(QStringLiteral("started-in.txt"));
        qputenv("KORAL_TEST_WORKING_FOLDER_FILE", report.toLocal8Bit());
        KoralFloppyWindow* window = openFloppyWindow();
        QVERIFY(window);
        window->stepButton(3)->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(report).size() > 0, 10000);
        QFile started(report);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(QDir(QString::fromUtf8(started.readAll())).canonicalPath(),
                 QDir(viewerFolder()).canonicalPath());
        QCOMPARE(QDir::currentPath(), m_data);
        qunsetenv("KORAL_TEST_WORKING_FOLDER_FILE");

        // With no viewer program in the folder: the one installed beside this
        // program, still in the viewer folder.
        QVERIFY(QFile::remove(Folders::viewerProgram()));
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        window->stepButton(3)->click();
        QTRY_COMPARE(runner.runs.size(), 1);
        Launcher::setRunner(nullptr);
        QCOMPARE(runner.runs[0].program,
                 QCoreApplication::applicationDirPath() + QStringLiteral("/krfloppy"));
        QCOMPARE(runner.runs[0].workingDirectory, viewerFolder());
        QCOMPARE(QDir::currentPath(), m_data);
    }

    // The batch file of the user's own backup runs as the one program its
    // setting names, blanks and shell signs included: no shell sees it.
    void backupBatchFileRunsAsNamed()
    {
        const QString batch = path(QStringLiteral("my backups/koralbu $(touch x); x.bat"));
        QVERIFY(QDir().mkpath(QFileInfo(batch).path()));
        QVERIFY(QFile::link(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_working_folder"), batch));
        setFolder(Folders::BackupBatch, batch);
        const QString report = path(QStringLiteral("batch-ran-in.txt"));
        qputenv("KORAL_TEST_WORKING_FOLDER_FILE", report.toLocal8Bit());
        choose(QStringLiteral("&File > &Backup your Data > B&ackup Data Files to destination(s) "
                              "of your choice"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(report).size() > 0, 10000);
        qunsetenv("KORAL_TEST_WORKING_FOLDER_FILE");
        QVERIFY(!QFile::exists(m_data + QStringLiteral("/x")));
        QVERIFY(m_frame->statusBar()->currentMessage().isEmpty());
    }

    // The drive question as written; the chosen drive goes to the format
    // dialog, whose outcome is told in a message of that text alone; Cancel
    // formats nothing and shows nothing.
    void formatFloppy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("drive"); // -1: nothing formatted
        QTest::addColumn<QString>("told");
        QTest::newRow("A: formatted") << 1 << 0x1234 << 0 << QString();
        QTest::newRow("B: error") << 2 << -1 << 1 << QStringLiteral("Formatting Error");
        QTest::newRow("A: cancelled in the dialog")
            << 1 << -2 << 0 << QStringLiteral("Format Canceled");
        QTest::newRow("B: cannot format")
            << 2 << -3 << 1 << QStringLiteral("Unable to Format this disk");
        QTest::newRow("Cancel") << 3 << -1 << -1 << QString();
        QTest::newRow("no floppy drive") << 0 << int(RecordingFormatDialog::NoDrive) << -1
                                         << QString::fromLatin1(FloppyFormat::NoDrive);
    }
    void formatFloppy()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(int, drive);
        QFETCH(QString, told);
        RecordingFormatDialog dialog(result);
        ScriptedAsker asker;
        asker.setNextAnswer(answer);
        choose(FormatItem);
        waitForFrameCalls();
        if (result == RecordingFormatDialog::NoDrive) {
            // Said at once, with no drive question and no device touched.
            QCOMPARE(asker.asked().size(), 1);
            QCOMPARE(asker.asked()[0].kind, ScriptedAsker::Question::Message);
            QCOMPARE(asker.asked()[0].message.text, told);
            QVERIFY(dialog.drives.isEmpty());
            return;
        }
        QCOMPARE(asker.asked().size(), told.isEmpty() ? 1 : 2);
        const ChoiceRequest& question = asker.asked().first().choice;
        QCOMPARE(asker.asked().first().kind, ScriptedAsker::Question::Choice);
        QCOMPARE(question.caption, QStringLiteral("Format Floppy Disk"));
        QCOMPARE(question.text, QStringLiteral("Select the drive you wish to format"));
        QCOMPARE(question.buttons, QStringList({"&A:Drive", "&B:Drive", "&Cancel"}));
        QCOMPARE(dialog.drives, drive < 0 ? QList<int>{} : QList<int>{drive});
        if (!told.isEmpty()) {
            QCOMPARE(asker.asked()[1].message.text, told);
            QVERIFY(asker.asked()[1].message.caption.isEmpty());
            QCOMPARE(asker.asked()[1].message.buttons, int(ButtonOk));
        }
    }

    // Here the platform has no format dialog: the user is told that this
    // computer has no floppy drive, and asked nothing.
    void formatFloppyWithoutAFormatDialog()
    {
#ifdef Q_OS_WIN
        QSKIP("the shell's format dialog is there");
#endif
        ScriptedAsker asker;
        choose(FormatItem);
        waitForFrameCalls();
        QCOMPARE(asker.asked().size(), 1);
        QCOMPARE(asker.asked()[0].message.text, QString::fromLatin1(FloppyFormat::NoDrive));
    }

    // With no program of the user's for the slot, the File Repair Utility is
    // the program's own: it reads every data file whole, finds the damaged
    // leaf of a key that opening the file does not look at, rebuilds the keys
    // from the records and reports it; a second run finds nothing.
    void fileRepairFindsAndMendsDamagedKeys()
    {
        const QString path = m_data + QStringLiteral("/NETADDR.sqlite");
        QVERIFY(QFile::remove(path));
        populate({QStringLiteral("NETADDR")}, 2000);
        const QStringList before = records(m_data, QStringLiteral("NETADDR"));
        QVERIFY(test::damagePage(path, test::pageOf(path, QStringLiteral("TITLEKEY"), false)));
        QVERIFY(test::sqliteCheck(path) != u"ok");

        for (const bool damaged : {true, false}) {
            ScriptedAsker asker;
            choose(RepairItem);
            waitForFrameCalls();
            QCOMPARE(asker.asked().size(), 1);
            const MessageRequest& report = asker.asked()[0].message;
            QCOMPARE(report.caption, QStringLiteral("File Repair Utility"));
            QCOMPARE(report.icon, damaged ? MessageIcon::Warning : MessageIcon::Information);
            const QStringList lines = report.text.split(u'|');
            for (const QString& label : CatalogueCopy::files()) {
                const QString expected = label == u"NETADDR" && damaged
                                             ? QStringLiteral("NETADDR: damaged keys (")
                                             : label + QStringLiteral(": sound");
                QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                     [&](const QString& l) { return l.startsWith(expected); }),
                         qPrintable(report.text));
            }
            QCOMPARE(lines.last(), damaged ? QStringLiteral("Damage found in 1 file(s).")
                                           : QStringLiteral("No damage found."));
            QCOMPARE(test::sqliteCheck(path), QStringLiteral("ok"));
            QCOMPARE(records(m_data, QStringLiteral("NETADDR")), before);
        }
    }

    // A backup of a data folder that holds no data file yet says that nothing was copied.
    void backupOfAnEmptyFolderSaysSo()
    {
        QTemporaryDir empty;
        QVERIFY(QDir::setCurrent(empty.path()));
        ScriptedAsker asker;
        choose(BackupItem);
        waitForFrameCalls();
        QVERIFY(m_frame->statusBar()->currentMessage().startsWith(u"Backup: nothing was copied"));
        QVERIFY(m_frame->statusBar()->currentMessage().contains(empty.path()));
        QVERIFY(!m_frame->statusBar()->currentMessage().contains(u"Backup done"));
    }
};

QTEST_MAIN(TestBackupInFrame)
#include "test_backup_in_frame.moc"
