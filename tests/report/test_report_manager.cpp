// The report manager's tree of the reports folder, and the report writer
// window over it: opened through the window services offscreen, its gestures
// and buttons, the frame toolbar's buttons, the profile and the report tasks
// it starts.

#include "data/counted_open.h"
#include "data/message_presenter.h"
#include "data/standard_messages.h"
#include "engine/ask.h"
#include "engine/profile.h"
#include "engine/widgets/window_services.h"
#include "report/frb_variables.h"
#include "report/report_file.h"
#include "report/report_manager.h"
#include "report/report_procedures.h"
#include "report/report_task.h"
#include "report/report_writer_window.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace koral;

namespace {

void writeReport(const QString& path, const QString& name,
                 const QString& type = QString::fromLatin1(InternetReportType))
{
    ReportDefinition report = startingReport();
    report.name = name;
    report.type = type;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QCOMPARE(writeReportFile(path, report), NoError);
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The rows as "level kind name [type]" lines, in tree order.
QStringList rowsOf(const ReportManager& manager)
{
    QStringList out;
    for (const ReportRow& r : manager.rows())
        out << QStringLiteral("%1 %2 %3%4")
                   .arg(r.level)
                   .arg(r.kind == ReportRow::Root     ? "root"
                        : r.kind == ReportRow::Folder ? "folder"
                                                      : "report")
                   .arg(r.name,
                        r.type.isEmpty() ? QString() : QStringLiteral(" [") + r.type + u']');
    return out;
}

int rowNamed(const ReportManager& manager, const QString& name)
{
    for (int i = 1; i <= manager.rowCount(); ++i)
        if (manager.row(i).name == name)
            return i;
    return 0;
}

// Scripted answers that also note who held the designer guard at each message.
class GuardWatchingAsker final : public ScriptedAsker
{
public:
    QList<qint64> guardAtMessage;
    int message(const MessageRequest& request) override
    {
        guardAtMessage << FrbVariables::desktopThread();
        return ScriptedAsker::message(request);
    }
};

} // namespace

class TestReportManager : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_saved;
    ScriptedPresenter m_presenter;
    std::unique_ptr<StandardMessages> m_messages;
    std::unique_ptr<CountedOpen> m_opener;
    std::unique_ptr<WindowServices> m_services;
    std::unique_ptr<GuardWatchingAsker> m_asker;

    // REPORTS: two reports at the top, a folder OLD with two reports (one of
    // another type) and a folder EMPTY below it, and a file that is no report.
    void makeFolder()
    {
        writeReport(QStringLiteral("REPORTS/SITES.KRP"), QStringLiteral("Sites"));
        writeReport(QStringLiteral("REPORTS/ALL.KRP"), QStringLiteral("All files"));
        writeReport(QStringLiteral("REPORTS/OLD/PAGES.KRP"), QStringLiteral("Pages"));
        writeReport(QStringLiteral("REPORTS/OLD/MAIL.KRP"), QStringLiteral("Mail"),
                    QStringLiteral("EMail_Addresses"));
        QDir().mkpath(QStringLiteral("REPORTS/OLD/EMPTY"));
        QFile note(QStringLiteral("REPORTS/README.TXT"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("not a report");
    }

    ReportWriterWindow* openWriter()
    {
        auto* w = qobject_cast<ReportWriterWindow*>(m_services->start("REPORTWRITER"));
        if (w)
            QTest::qWait(50); // the window's opening event
        return w;
    }

    // A design opens the designer; the user leaves it without a change.
    void leaveDesigner()
    {
        ProcedureWindow* designer = nullptr;
        QTRY_VERIFY((designer = [this] {
            for (ProcedureWindow* w : m_services->windows())
                if (w->procedure() == QLatin1String("EDITPAGE"))
                    return w;
            return static_cast<ProcedureWindow*>(nullptr);
        }()));
        designer->closeWindow();
    }

    static QByteArray fileBytes(const char* path)
    {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    QString profileValue(const char* key)
    {
        return Profile::application().value("KORAL", QLatin1String(key), "missing");
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_saved = QDir::currentPath();
        const QString sub = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                           QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(sub);
        QDir::setCurrent(sub);
        Profile::setApplicationPath(sub + QStringLiteral("/profile.ini"));
        // The desktop's trash, of this test only.
        QVERIFY(QDir().mkpath(sub + QStringLiteral("/data-home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(sub + QStringLiteral("/data-home")));
        FrbVariables::reset();
        m_presenter.clear();
        m_asker = std::make_unique<GuardWatchingAsker>();
        m_messages = std::make_unique<StandardMessages>(m_presenter);
        m_opener = std::make_unique<CountedOpen>(*m_messages);
        m_services = std::make_unique<WindowServices>(Edition::Full);
        registerReportProcedures(*m_services, *m_opener);
    }

    void cleanup()
    {
        m_services->closeAll();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_services.reset();
        m_opener->closeAll();
        m_opener.reset();
        m_asker.reset();
        QDir::setCurrent(m_saved);
    }

    void pathJoining_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("joined");
        QTest::newRow("backslash not doubled") << ".\\REPORTS\\"
                                               << "A.KRP"
                                               << ".\\REPORTS\\A.KRP";
        QTest::newRow("slash not doubled") << "./REPORTS/"
                                           << "A.KRP"
                                           << "./REPORTS/A.KRP";
        QTest::newRow("separator added") << "./REPORTS"
                                         << "A.KRP"
                                         << "./REPORTS/A.KRP";
        QTest::newRow("blanks clipped") << "./REPORTS   "
                                        << "A.KRP  "
                                        << "./REPORTS/A.KRP";
        QTest::newRow("no path") << "  "
                                 << "A.KRP"
                                 << "A.KRP";
        QTest::newRow("no file") << "./REPORTS"
                                 << ""
                                 << "";
    }
    void pathJoining()
    {
        QFETCH(QString, path);
        QFETCH(QString, file);
        QFETCH(QString, joined);
        QCOMPARE(joinReportPath(path, file), joined);
        QVERIFY(!localReportPath(joined).contains(u'\\'));
    }

    void scanShowsFoldersAndReportsInTreeOrder()
    {
        makeFolder();
        QFile damaged(QStringLiteral("REPORTS/BROKEN.KRP"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{ not json");
        damaged.close();
        ReportManager manager;
        QCOMPARE(manager.refreshTree(), NoError);
        QCOMPARE(rowsOf(manager), (QStringList{
                                      "0 root Reports",
                                      "1 folder OLD",
                                      "2 folder EMPTY",
                                      "2 report Mail [EMail_Addresses]",
                                      "2 report Pages [Websites_allocatedFiles]",
                                      "1 report All files [Websites_allocatedFiles]",
                                      "1 report BROKEN",
                                      "1 report Sites [Websites_allocatedFiles]",
                                  }));
        const ReportRow& pages = manager.row(rowNamed(manager, "Pages"));
        QCOMPARE(pages.fileName, QString("PAGES.KRP"));
        QCOMPARE(pages.relativePath, QString("OLD/PAGES.KRP"));
        QCOMPARE(pages.size, QFileInfo("REPORTS/OLD/PAGES.KRP").size());
        QVERIFY(pages.date > 0 && pages.time > 0);
        QCOMPARE(manager.reportPath(rowNamed(manager, "Pages")),
                 QString("./REPORTS/OLD/PAGES.KRP"));
    }

    void emptyOrMissingFolderGetsTheStartingReport_data()
    {
        QTest::addColumn<bool>("makeIt");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }
    void emptyOrMissingFolderGetsTheStartingReport()
    {
        QFETCH(bool, makeIt);
        if (makeIt)
            QDir().mkpath(QStringLiteral("REPORTS/SUB"));
        ReportManager manager;
        QCOMPARE(manager.refreshTree(), NoError);
        const int row = rowNamed(manager, startingReport().name);
        QVERIFY2(row > 0, qPrintable(rowsOf(manager).join('\n')));
        QCOMPARE(manager.row(row).type, QString::fromLatin1(InternetReportType));
        QCOMPARE(manager.row(row).level, 1);
    }

    void expandContractAndWhatShows()
    {
        makeFolder();
        ReportManager manager;
        manager.refreshTree();
        const int old = rowNamed(manager, "OLD"), pages = rowNamed(manager, "Pages");
        manager.select(pages);
        manager.contractAll();
        QCOMPARE(manager.row(old).level, -1);
        QCOMPARE(manager.row(rowNamed(manager, "EMPTY")).level, -2);
        // The selection leaves the rows that no longer show for their folder.
        QCOMPARE(manager.selected(), old);
        QVERIFY(!manager.isShown(pages));
        QCOMPARE(manager.shownRows().size(), size_t(4)); // root, OLD and the two top reports
        QVERIFY(manager.toggle(old));
        QVERIFY(manager.isShown(pages));
        QVERIFY(manager.isShown(rowNamed(manager, "Mail")));
        QVERIFY(!manager.toggle(pages)); // a report has nothing to expand
        manager.expandAll();
        QCOMPARE(manager.shownRows().size(), size_t(manager.rowCount()));
        // A refresh keeps a contracted folder contracted.
        manager.toggle(old);
        manager.refreshTree();
        QCOMPARE(manager.row(rowNamed(manager, "OLD")).level, -1);
        QCOMPARE(manager.row(rowNamed(manager, "EMPTY")).level, 2);
    }

    void moves_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("to"); // empty: the selection stays
        QTest::newRow("next folder") << "Reports"
                                     << "nextParent"
                                     << "OLD";
        QTest::newRow("next folder skips reports") << "OLD"
                                                   << "nextParent"
                                                   << "EMPTY";
        QTest::newRow("no folder further") << "Mail"
                                           << "nextParent"
                                           << "";
        QTest::newRow("top of folder") << "Pages"
                                       << "previousParent"
                                       << "OLD";
        QTest::newRow("top of a top row") << "Sites"
                                          << "previousParent"
                                          << "Reports";
        QTest::newRow("next at this level") << "Mail"
                                            << "nextLevel"
                                            << "Pages";
        QTest::newRow("not out of the folder") << "Pages"
                                               << "nextLevel"
                                               << "";
        QTest::newRow("next at top level") << "OLD"
                                           << "nextLevel"
                                           << "All files";
        QTest::newRow("previous at this level") << "Sites"
                                                << "previousLevel"
                                                << "All files";
        QTest::newRow("previous level stops at folder") << "EMPTY"
                                                        << "previousLevel"
                                                        << "";
        QTest::newRow("next row") << "Pages"
                                  << "nextRecord"
                                  << "All files";
        QTest::newRow("no row after the last") << "Sites"
                                               << "nextRecord"
                                               << "";
        QTest::newRow("previous row") << "All files"
                                      << "previousRecord"
                                      << "Pages";
        QTest::newRow("no row before the root") << "Reports"
                                                << "previousRecord"
                                                << "";
    }
    void moves()
    {
        QFETCH(QString, from);
        QFETCH(QString, move);
        QFETCH(QString, to);
        makeFolder();
        ReportManager manager;
        manager.refreshTree();
        manager.select(rowNamed(manager, from));
        const QHash<QString, bool (ReportManager::*)()> moves{
            {"nextParent", &ReportManager::nextParent},
            {"previousParent", &ReportManager::previousParent},
            {"nextLevel", &ReportManager::nextLevel},
            {"previousLevel", &ReportManager::previousLevel},
            {"nextRecord", &ReportManager::nextRecord},
            {"previousRecord", &ReportManager::previousRecord}};
        const bool moved = (manager.*moves.value(move))();
        QCOMPARE(moved, !to.isEmpty());
        QCOMPARE(manager.row(manager.selected()).name, to.isEmpty() ? from : to);
    }

    void movesPassOverRowsOfContractedFolders()
    {
        makeFolder();
        ReportManager manager;
        manager.refreshTree();
        manager.contractAll();
        manager.select(rowNamed(manager, "OLD"));
        QVERIFY(manager.nextRecord());
        QCOMPARE(manager.row(manager.selected()).name, QString("All files"));
        QVERIFY(!manager.nextParent()); // EMPTY is inside OLD
    }

    void sortByClickedColumn()
    {
        makeFolder();
        const QDateTime base(QDate(2026, 1, 1), QTime(10, 0));
        setModified("REPORTS/SITES.KRP", base);
        setModified("REPORTS/ALL.KRP", base.addDays(1));
        ReportManager manager;
        manager.refreshTree();
        manager.select(rowNamed(manager, "Sites"));
        const auto topReports = [&manager] {
            QStringList names;
            for (const ReportRow& r : manager.rows())
                if (r.level == 1 && r.kind == ReportRow::Report)
                    names << r.name;
            return names;
        };
        QCOMPARE(topReports(), (QStringList{"All files", "Sites"}));
        QVERIFY(manager.setSortOrder(ReportManager::ByName)); // the same column: the other way
        QCOMPARE(manager.sortDirection(), 1);
        QCOMPARE(topReports(), (QStringList{"Sites", "All files"}));
        QVERIFY(manager.setSortOrder(ReportManager::ByDate));
        QCOMPARE(manager.sortOrder(), int(ReportManager::ByDate));
        QCOMPARE(manager.sortDirection(), 0);
        QCOMPARE(topReports(), (QStringList{"Sites", "All files"}));
        QVERIFY(!manager.setSortOrder(7));
        // Folders keep their place before the reports, and the selection its report.
        QCOMPARE(manager.row(2).name, QString("OLD"));
        QCOMPARE(manager.row(manager.selected()).name, QString("Sites"));
    }

    void removeDeletesTheReportFile()
    {
        makeFolder();
        ReportManager manager;
        manager.refreshTree();
        const int rows = manager.rowCount();
        manager.select(rowNamed(manager, "OLD"));
        QCOMPARE(manager.removeEntry(), RecordNotAvailable); // folders are not removed
        manager.select(rowNamed(manager, "All files"));
        const QByteArray removed = fileBytes("REPORTS/ALL.KRP");
        QCOMPARE(manager.removeEntry(), NoError);
        QVERIFY(!QFile::exists("REPORTS/ALL.KRP"));
        // In the trash, as it was.
        QCOMPARE(fileBytes("data-home/Trash/files/ALL.KRP"), removed);
        QVERIFY(QFile::exists("data-home/Trash/info/ALL.KRP.trashinfo"));
        QCOMPARE(manager.rowCount(), rows - 1);
        QCOMPARE(manager.row(manager.selected()).name, QString("Sites"));
        manager.refreshTree();
        QCOMPARE(rowNamed(manager, "All files"), 0);
    }

    void newestReportIsLatestDateThenTime()
    {
        makeFolder();
        const QDateTime base(QDate(2026, 3, 1), QTime(9, 0));
        setModified("REPORTS/SITES.KRP", base);
        setModified("REPORTS/ALL.KRP", base.addSecs(-3600));
        setModified("REPORTS/OLD/PAGES.KRP", base.addSecs(60));
        setModified("REPORTS/OLD/MAIL.KRP", base.addDays(-1).addSecs(7200));
        ReportManager manager;
        manager.refreshTree();
        QCOMPARE(manager.row(manager.newestReport()).name, QString("Pages"));
    }

    // The window.

    void writerShowsTheTreeInTheListFormat()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Report Writer"));
        QCOMPARE(
            ReportWriterWindow::listFormatText(),
            QString("160L|MIT~Report~L(20)@s64@#6#60L(1)|M~File~C(0)@s12@#1#38C|M~Date~@D17b@#2#"
                    "26C|M~Time~@T1b@#3#36R(1)|M~Size~C(0)@N9b@#4#"));
        QVERIFY(w->listFormat().ok);
        QTreeView* list = w->list();
        QCOMPARE(list->model()->columnCount(), 5);
        QStringList headings;
        for (int c = 0; c < 5; ++c)
            headings << list->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"Report", "File", "Date", "Time", "Size"}));
        QCOMPARE(w->sheet()->tabText(0), QString("General"));
        // Opened contracted: the root, the folder and the top reports.
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QString("OLD"));
        QCOMPARE(list->model()->index(2, 1).data().toString(), QString("ALL.KRP"));
        QVERIFY(!list->model()->index(2, 2).data().toString().isEmpty());
        QCOMPARE(list->model()->index(0, 4).data().toString(), QString()); // root: no size
        QCOMPARE(w->manager().selected(), 1);
    }

    void viewerEditionHasTheWriterToo()
    {
        makeFolder();
        m_services = std::make_unique<WindowServices>(Edition::Viewer);
        registerReportProcedures(*m_services, *m_opener);
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        QCOMPARE(w->list()->model()->rowCount(), 4);
        for (const char* label : {"BROWSERS", "EMAIL", "KEYTERMS", "MAILAPP", "NETFILES", "NOTES",
                                  "VIEWERS", "WEBPAGES", "WEBTYPES"})
            QVERIFY2(m_opener->usage(label) == 1, label);
        w->manager().select(rowNamed(w->manager(), "Sites"));
        m_asker->setNextAnswer(ButtonCancel);
        w->print();
        QTRY_COMPARE(m_asker->asked().size(), qsizetype(1));
        QTRY_VERIFY(!ReportTask::running());
        // Closing the writer closes its files.
        w->closeWindow();
        QTRY_COMPARE(m_opener->usage("NETFILES"), 0);
        QCOMPARE(m_opener->usage("EMAIL"), 0);
    }

    void printOnRootDoesNothingOnFolderToggles()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        const int windows = int(m_services->windows().size());
        w->manager().select(1);
        QTest::mouseClick(w->button(ReportWriterWindow::PrintControl), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(int(m_services->windows().size()), windows); // no task started
        QCOMPARE(w->list()->model()->rowCount(), 4);

        const int old = rowNamed(w->manager(), "OLD");
        w->manager().select(old);
        QTest::keyClick(w->list(), Qt::Key_Return);
        QCOMPARE(w->manager().row(old).level, 1);
        QCOMPARE(w->list()->model()->rowCount(), 7); // its three rows show
        QCOMPARE(int(m_services->windows().size()), windows);
        QTest::mouseClick(w->button(ReportWriterWindow::PrintControl), Qt::LeftButton);
        QTRY_COMPARE(w->manager().row(old).level, -1);
        QCOMPARE(w->list()->model()->rowCount(), 4);

        // A click on the folder's expander (at the start of its row) opens it;
        // a click on its name does not.
        const QRect cell = w->list()->visualRect(w->list()->model()->index(1, 0));
        QTest::mouseClick(w->list()->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 8, cell.center().y()));
        QCOMPARE(w->manager().row(old).level, 1);
        QTest::mouseClick(w->list()->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 60, cell.center().y()));
        QCOMPARE(w->manager().row(old).level, 1);
        QCOMPARE(w->manager().selected(), old);
        QCOMPARE(int(m_services->windows().size()), windows);
    }

    void printOfAnotherTypeStartsNothing()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        w->expandAll();
        const int windows = int(m_services->windows().size());
        w->manager().select(rowNamed(w->manager(), "Mail"));
        w->print();
        w->newReport();
        w->changeDesign();
        QTest::qWait(20);
        QCOMPARE(int(m_services->windows().size()), windows);
        QCOMPARE(w->pendingDesign(), 0);
        QVERIFY(m_asker->asked().isEmpty());
        // Contracting the folder selects it, in the list too.
        w->contractAll();
        QCOMPARE(w->manager().row(w->manager().selected()).name, QString("OLD"));
        QCOMPARE(w->list()->currentIndex().siblingAtColumn(0).data().toString(), QString("OLD"));
    }

    void printOfTheSystemsTypeAsksToPreview()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        w->manager().select(rowNamed(w->manager(), "Sites"));
        m_asker->setNextAnswer(ButtonCancel);
        w->print();
        QTRY_COMPARE(m_asker->asked().size(), qsizetype(1));
        const auto& question = m_asker->asked().first().message;
        QCOMPARE(question.caption, QString("Print preview"));
        QCOMPARE(question.text, QString("Do You want to preview this report from screen?"));
        QCOMPARE(question.buttons, ButtonYes | ButtonNo | ButtonCancel);
        QCOMPARE(question.defaultButton, int(ButtonYes));
        QCOMPARE(FrbVariables::reportFileName(), QString("SITES.KRP"));
        QCOMPARE(FrbVariables::reportEditAction(), 0);
        QTRY_VERIFY(!ReportTask::running());
    }

    void secondPrintWhileOneRunsStartsNothing()
    {
        writeReport(QStringLiteral("REPORTS/SITES.KRP"), QStringLiteral("Sites"));
        FrbVariables::setReportFileName("SITES.KRP");
        FrbVariables::setReportSearchPath("./REPORTS");
        m_asker->setNextAnswer(ButtonYes);
        QPointer<ProcedureWindow> first = m_services->start(QLatin1String(ReportTaskProcedure));
        QTRY_VERIFY(first && first->callee()); // the preview
        QPointer<ProcedureWindow> preview = first->callee();
        QCOMPARE(preview->procedure(), QString("REPORTPREVIEW"));
        // The report object is in use: the second print asks nothing and ends.
        QPointer<ProcedureWindow> second = m_services->start(QLatin1String(ReportTaskProcedure));
        QTRY_VERIFY(!second);
        QCOMPARE(m_asker->asked().size(), qsizetype(1));
        QCOMPARE(ReportTask::running(), first.data());
        preview->closeWindow();
        QTRY_VERIFY(!first);
        QVERIFY(!ReportTask::running());
    }

    void taskWarnsOfAReportOfAnotherType()
    {
        // The file's type is read again when it prints: changed meanwhile, it is refused.
        writeReport(QStringLiteral("REPORTS/MAIL.KRP"), QStringLiteral("Mail"),
                    QStringLiteral("EMail_Addresses"));
        FrbVariables::setReportFileName("MAIL.KRP");
        FrbVariables::setReportSearchPath("./REPORTS/");
        FrbVariables::setReportEditAction(0);
        m_asker->setNextAnswer(ButtonYes);
        QVERIFY(m_services->start(QLatin1String(ReportTaskProcedure)));
        QTRY_COMPARE(m_asker->asked().size(), qsizetype(2));
        const auto& warning = m_asker->asked().at(1).message;
        QCOMPARE(warning.caption, QString("Different report type"));
        QCOMPARE(warning.text, QString("./REPORTS/MAIL.KRP File contains report of type "
                                       "\"EMail_Addresses\". Required report type: "
                                       "\"Websites_allocatedFiles\"!"));
        QTRY_VERIFY(!ReportTask::running());
    }

    void designOfAnotherTypeAsksInEnglish_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes changes the type") << int(ButtonYes);
        QTest::newRow("cancel ends") << int(ButtonCancel);
    }
    void designOfAnotherTypeAsksInEnglish()
    {
        QFETCH(int, answer);
        writeReport(QStringLiteral("REPORTS/MAIL.KRP"), QStringLiteral("Mail"),
                    QStringLiteral("EMail_Addresses"));
        FrbVariables::setReportFileName("MAIL.KRP");
        FrbVariables::setReportSearchPath("./REPORTS");
        FrbVariables::setReportEditAction(1);
        m_asker->setNextAnswer(answer);
        ProcedureWindow* task = m_services->start(QLatin1String(ReportTaskProcedure));
        QVERIFY(task);
        const int id = task->context().id();
        QTRY_COMPARE(m_asker->asked().size(), qsizetype(1));
        QCOMPARE(m_asker->guardAtMessage, QList<qint64>{id}); // held while it asks
        const auto& question = m_asker->asked().first().message;
        QCOMPARE(question.caption, QString("Different report type"));
        QCOMPARE(question.text, QString("File ./REPORTS/MAIL.KRP contains report of type "
                                        "\"EMail_Addresses\". Do you want to change the report "
                                        "type to \"Websites_allocatedFiles\"?"));
        QCOMPARE(question.buttons, ButtonYes | ButtonCancel);
        QCOMPARE(question.defaultButton, int(ButtonCancel));
        if (answer == ButtonYes)
            leaveDesigner();
        QTRY_VERIFY(!ReportTask::running());
        QCOMPARE(ReportTask::report().type(), answer == ButtonYes
                                                  ? QString::fromLatin1(InternetReportType)
                                                  : QString("EMail_Addresses"));
        QCOMPARE(FrbVariables::desktopThread(), qint64(0));
    }

    void secondDesignEndsAtOnce()
    {
        FrbVariables::setDesktopThread(987654);
        FrbVariables::setReportEditAction(1);
        ProcedureWindow* task = m_services->start(QLatin1String(ReportTaskProcedure));
        QVERIFY(task);
        QTRY_VERIFY(m_services->windows().isEmpty());
        QVERIFY(m_asker->asked().isEmpty());
        QCOMPARE(FrbVariables::desktopThread(), qint64(987654));
        // No task holds it: the frames' close rule lets the frame close and
        // clears the stale guard.
        QVERIFY(!closeDownReportDesigner());
        QCOMPARE(FrbVariables::desktopThread(), qint64(0));
    }

    void newAndChangeOnlyOnTheSystemsType_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("starts");
        QTest::newRow("new on a report") << "Sites" << false << true;
        QTest::newRow("change on a report") << "Sites" << true << true;
        QTest::newRow("new on the root") << "Reports" << false << false;
        QTest::newRow("new on a folder") << "OLD" << false << false;
        QTest::newRow("change of another type") << "Mail" << true << false;
    }
    void newAndChangeOnlyOnTheSystemsType()
    {
        QFETCH(QString, row);
        QFETCH(bool, change);
        QFETCH(bool, starts);
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        w->expandAll();
        w->manager().select(rowNamed(w->manager(), row));
        FrbVariables::setReportFileName("left over");
        change ? w->changeDesign() : w->newReport();
        QCOMPARE(w->pendingDesign(), starts ? (change ? 2 : 1) : 0);
        if (!starts) {
            QCOMPARE(FrbVariables::reportFileName(), QString("left over"));
            return;
        }
        QCOMPARE(FrbVariables::reportFileName(), change ? QString("SITES.KRP") : QString());
        QCOMPARE(FrbVariables::reportSearchPath(), QString("./REPORTS"));
        // The design task has taken its action.
        QTRY_COMPARE(FrbVariables::reportEditAction(), 0);
        leaveDesigner();
        QTRY_COMPARE(w->pendingDesign(), 0);
    }

    void newestReportSelectedAfterADesign()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        w->manager().select(rowNamed(w->manager(), "Sites"));
        // The design saves a new report in the folder OLD; the writer finds
        // it when the design ends and selects it, its folder opened.
        writeReport(QStringLiteral("REPORTS/OLD/NEW.KRP"), QStringLiteral("New report"));
        w->newReport();
        leaveDesigner();
        QTRY_COMPARE(w->pendingDesign(), 0);
        QCOMPARE(w->manager().row(w->manager().selected()).name, QString("New report"));
        const QModelIndex current = w->list()->currentIndex();
        QCOMPARE(current.siblingAtColumn(0).data().toString(), QString("New report"));

        // A design that adds nothing leaves the row selected before.
        w->manager().select(rowNamed(w->manager(), "Sites"));
        w->changeDesign();
        leaveDesigner();
        QTRY_COMPARE(w->pendingDesign(), 0);
        QCOMPARE(w->manager().row(w->manager().selected()).name, QString("Sites"));
    }

    void closingWithoutChangesWritesNothing()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        w->manager().nextRecord(); // and back: nothing changed
        w->manager().previousRecord();
        w->closeWindow();
        QTRY_VERIFY(m_services->windows().isEmpty());
        QVERIFY(!QFile::exists("profile.ini") ||
                QSettings("profile.ini", QSettings::IniFormat).allKeys().isEmpty());
    }

    void closingWritesWhatChanged()
    {
        makeFolder();
        Profile::application().setValue("KORAL", "ReportWriterFileColumnWidth", "70");
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        w->manager().select(rowNamed(w->manager(), "Sites"));
        w->list()->header()->sectionClicked(2); // by date
        w->list()->setColumnWidth(0, w->list()->columnWidth(0) * 2);
        const int selected = w->manager().selected();
        w->closeWindow();
        QTRY_VERIFY(m_services->windows().isEmpty());
        QCOMPARE(profileValue("ReportWriterSelectedReport"), QString::number(selected));
        QCOMPARE(profileValue("ReportWriterSortOrder"), QString("2"));
        QCOMPARE(profileValue("ReportWriterSortDirection"), QString("missing")); // still 0
        QCOMPARE(profileValue("ReportWriterFileColumnWidth"), QString("70"));
        QVERIFY(profileValue("ReportWriterReportColumnWidth").toInt() > 300);
        QCOMPARE(profileValue("ReportWriterDateColumnWidth"), QString("missing"));

        // Opened again, it shows what was kept: the selected report (inside
        // its folder, opened for it) and the sort.
        ReportWriterWindow* again = openWriter();
        QVERIFY(again);
        QCOMPARE(again->manager().sortOrder(), 2);
        QCOMPARE(again->manager().row(again->manager().selected()).name, QString("Sites"));
    }

    void savedReportInsideAFolderOpensIt()
    {
        makeFolder();
        Profile::application().setValue("KORAL", "ReportWriterSelectedReport", "5");
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        QCOMPARE(w->manager().row(5).name, QString("Pages"));
        QCOMPARE(w->manager().selected(), 5);
        QCOMPARE(w->manager().row(rowNamed(w->manager(), "OLD")).level, 1);
        QCOMPARE(w->list()->currentIndex().siblingAtColumn(0).data().toString(), QString("Pages"));
    }

    void toolbarButtonsInModeThree()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        for (int id = InsertButton; id <= PriorRecordButton; ++id)
            QVERIFY2(w->isBrowseButtonEnabled(id), qPrintable(QString::number(id)));
        QVERIFY(!w->isBrowseButtonEnabled(LocateButton));
        QCOMPARE(w->browseButtonText(InsertButton), QString("New report"));
        QCOMPARE(w->browseButtonText(SelectButton), QString("Print report"));
        QCOMPARE(w->browseButtonText(LastPageButton), QString("Next folder"));
        QCOMPARE(w->browseButtonText(FirstPageButton), QString("Top of folder"));
        QCOMPARE(w->browseButtonText(NextPageButton), QString("Next report at this level"));
        QCOMPARE(w->browseButtonText(PriorRecordButton), QString("Previous report"));
        // A press of the toolbar's Next folder, then Next report.
        w->browseButtonPressed(LastPageButton);
        QTRY_COMPARE(w->manager().row(w->manager().selected()).name, QString("OLD"));
        w->browseButtonPressed(NextRecordButton);
        QTRY_COMPARE(w->manager().row(w->manager().selected()).name, QString("All files"));
        QCOMPARE(w->list()->currentIndex().siblingAtColumn(0).data().toString(),
                 QString("All files"));
    }

    void popupOffersTheGestures()
    {
        makeFolder();
        ReportWriterWindow* w = openWriter();
        QVERIFY(w);
        m_asker->setNextChoice(5); // Expand all
        const QRect first = w->list()->visualRect(w->list()->model()->index(0, 0));
        QTest::mouseClick(w->list()->viewport(), Qt::RightButton, {}, first.center());
        QTRY_COMPARE(w->manager().row(rowNamed(w->manager(), "OLD")).level, 1);
        QCOMPARE(m_asker->asked().first().popup,
                 QString("&Print|-|&Insert|&Change|&Delete|-|&Expand all|C&ontract all"));
        // The delete item removes the report under the click.
        const int all = w->list()->model()->rowCount() - 2; // "All files"
        QCOMPARE(w->list()->model()->index(all, 0).data().toString(), QString("All files"));
        // It asks first, No the default; No keeps the file.
        const QPoint at = w->list()->visualRect(w->list()->model()->index(all, 0)).center();
        m_asker->setNextChoice(4);
        QTest::mouseClick(w->list()->viewport(), Qt::RightButton, {}, at);
        QTRY_COMPARE(m_asker->asked().size(), 3);
        const MessageRequest asked = m_asker->asked().last().message;
        QVERIFY2(asked.text.startsWith(QStringLiteral("Delete the report \"All files\"")),
                 qPrintable(asked.text));
        QCOMPARE(asked.defaultButton, int(ButtonNo));
        QVERIFY(QFile::exists("REPORTS/ALL.KRP"));
        // Yes moves it to the trash.
        m_asker->setNextChoice(4);
        m_asker->setNextAnswer(ButtonYes);
        QTest::mouseClick(w->list()->viewport(), Qt::RightButton, {}, at);
        QTRY_VERIFY(!QFile::exists("REPORTS/ALL.KRP"));
        QVERIFY(QFile::exists("data-home/Trash/files/ALL.KRP"));
        QCOMPARE(w->manager().row(w->manager().selected()).name, QString("Sites"));
    }
};

QTEST_MAIN(TestReportManager)
#include "test_report_manager.moc"
