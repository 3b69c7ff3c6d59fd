#include "app/frame_harness.h"
#include "app/frame_lists.h"
#include "report/report_procedures.h"
#include "viewer/viewer_frame.h"
#include "viewer/viewer_procedures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace koral;
using namespace koral::test;

namespace {

// The menu tree of krfloppy, in order, as the user sees it.
std::vector<Row> expectedMenus()
{
    MenuRows m;
    m.title("&File", "");
    m.item("&Print Setup...", "Setup Printer", "standard printSetup");
    m.separator();
    m.item("E&xit", "Exit this application", "standard close");

    m.title("&Data && Information", "");
    m.item("&Tree Display:        Items by Category / Title",
           "Display your items in tree-style format sorted by Category / Title of the page.",
           start("TREEBYCATEGORYTITLE"));
    m.separator();
    m.item("Browse/Update:   &Categories", "Categories", start("BROWSEWEBTYPES"));
    m.item("Browse/Update:   &Key Terms", "Key Terms (by individual user) ",
           start("BROWSEKEYTERMS"));
    m.separator();
    m.item("Browse/Update:   &Item List (Files, Home Pages)",
           "Browse your Web Sites (Home Pages / URLs)", start("BROWSENETADDR"));
    m.item("Browse/Update:   Web &Pages (allocated to Home Pages)",
           "Browse Web Pages (allocated to Home Pages / URLs)", start("BROWSEWEBPAGES"));
    m.item("Browse/Update:   &Files (allocated to Items / Web Pages)",
           "Browse Files downloaded (allocated to Home Pages / Web Pages)",
           start("BROWSENETFILES"));
    m.separator();
    m.item("Browse/Update:   Web &Browsers / Editors", "List of Web Browsers",
           start("BROWSEBROWSERS"));
    m.item("Browse/Update:   File &Viewers ", "List of File Viewer applications",
           start("BROWSEVIEWERS"));
    m.separator();
    m.item("Browse/Update:   &Notes (for projects etc.)", "Project Notes ", start("BROWSENOTES"));

    m.title("&Tools", "Tools Menu");
    m.item("&Explorer / File Management Tool",
           "Use the internal or an external File Management Tool ( rename the executable program "
           "file to: explorer.exe )",
           run("explorer.exe"));
    m.separator();
    m.item("Internal &Wordprocessor",
           "Use the internal Wordprocessor (rename the executable program file to: write.exe)",
           run("write.exe"));
    m.item("Internal &Text Editor",
           "Use the internal Text Editor (rename the executable to: notepad.exe)",
           run("notepad.exe"));
    m.separator();
    m.item("Internal &Reportwriter", "", start("REPORTWRITER"));
    m.separator();
    m.item("&PDF File Reader (portable document format)",
           "External .pdf file reader (rename the executable program file to pdf01.exe)",
           run("pdf01.exe"));
    m.item("External W&ordprocessor",
           "Use an external Wordprocessor (rename the executable program file to: word01.exe)",
           run("word01.exe"));
    m.item("External Text &Search Utility",
           "Use an external (text) search utility (rename the executable program file to: "
           "search01.exe)",
           run("search01.exe"));
    m.separator();
    m.item("External &Graphics Application",
           "Use an external Graphics Viewer / Processor (rename the executable program file to: "
           "viewer01.exe)",
           run("viewer01.exe"));
    m.item("External &Clip Board Viewer/Printer",
           "Use an external Clip Board Viewer / Printer Utility (rename the executable program "
           "file to: printtxt.exe)",
           run("printtxt.exe"));
    m.separator();
    m.item("&Media Player",
           "Use the internal or an external Media Player (rename the executable program file to: "
           "mplayer.exe)",
           run("mplayer.exe"));

    m.title("&Window", "Create and Arrange windows");
    m.item("T&ile", "Make all open windows visible", "standard tile");
    m.item("&Cascade", "Stack all open windows", "standard cascade");

    m.title("E&xternal Applications",
            "Any other external application you want to access from within this application.");
    m.item("External Application &1", "Rename the executable program file to: extern01.exe)",
           run("extern01.exe"));
    m.item("External Application &2", "Rename the executable program file to: extern02.exe",
           run("extern02.exe"));
    m.item("External Application &3", "Rename the executable program file to: extern03.exe",
           run("extern03.exe"));

    m.title("&Help", "The user's guide");
    m.item("&User's Guide", "Read the guide to this program", start("USERSGUIDE"));
    m.item("&Keyboard Shortcuts", "The keys of the frame, lists, forms and trees",
           start("KEYBOARDSHORTCUTS"));
    return m.rows;
}

std::vector<ToolRow> expectedTools()
{
    return {
        {"Exit", "Exit this application !", "standard close"},
        {"Tree", "", start("TREEBYCATEGORYTITLE")},
        {"Browse buttons", {}, {}},
        {"Copy and paste", {}, {}},
        {"File manager", "File Management Tool of your choice ", run("explorer.exe")},
        {"Cascade", "Cascade open windows", "standard cascade"},
        {"Tile", "Tile open windows / extend to full size", "standard tile"},
    };
}

} // namespace

class TestViewerFrame : public QObject
{
    Q_OBJECT

    UnknownProcedureGuard m_unknownProcedures;
    CompanionStandIns m_companions;

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void cleanup() { m_unknownProcedures.check(); }

    void everyStartedProcedureIsRegistered()
    {
        // Beside the catalogue the viewer edition registers the report writer
        // and the guide.
        checkStartedProceduresRegistered<ViewerFrame>(
            Edition::Viewer, [](WindowServices& services, CountedOpen& opener) {
                registerViewerProcedures(services, opener);
            });
    }
    void everyStartOpensItsWindow()
    {
        ReferenceFiles files;
        files.setUp(Edition::Viewer);
        const auto done = qScopeGuard([&files] { files.tearDown(); });
        registerViewerProcedures(*files.services, *files.opener);
        checkEveryStartOpensItsWindow<ViewerFrame>(files);
    }
    void menuTreeIsComplete() { compareMenuTree<ViewerFrame>(expectedMenus()); }
    // No two items of one menu answer to one key.
    void noTwoItemsShareAKey() { QCOMPARE(sharedMnemonics<ViewerFrame>(), QStringList{}); }

    // A program renamed into the companion-programs folder runs from its
    // slot, and one of the same name planted in the data folder does not.
    void companionProgramFromItsFolder()
    {
        const auto planted = m_companions.plant();
        const QString recordFile = planted->recordFile;
        const QString inCompanions = planted->inCompanions;
        ViewerFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        findMenuAction(frame.menuBar(),
                       QStringLiteral("E&xternal Applications > External Application &2"))
            ->trigger();
        QVERIFY(frame.statusBar()->currentMessage().contains(u"extern02.exe"));
        findMenuAction(frame.menuBar(),
                       QStringLiteral("E&xternal Applications > External Application &1"))
            ->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordFile), 10000);
        QFile f(recordFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(inCompanions.toUtf8()));
    }
    void menuItem_data() { menuRowData(expectedMenus()); }
    void menuItem() { checkMenuRow<ViewerFrame>(); }
    void toolbar() { checkToolbar<ViewerFrame>(expectedTools()); }

    void window()
    {
        ViewerFrame frame;
        QVERIFY(frame.windowTitle().startsWith(QStringLiteral(R"(" Koral - on a Floppy !"  )")));
        QVERIFY(!frame.windowIcon().isNull());
        QCOMPARE(frame.minimumSize(), frame.size());
        QCOMPARE(frame.timerHundredths(), 100);
    }

    void browseButtonsReachTheActiveChild()
    {
        ViewerFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* list = new FakeBrowseWindow({LocateButton});
        QMdiSubWindow* window = frame.mdiArea()->addSubWindow(list);
        window->show();
        frame.mdiArea()->setActiveSubWindow(window);
        QTRY_VERIFY(frame.browseAction(LocateButton)->isEnabled());
        QVERIFY(!frame.browseAction(InsertButton)->isEnabled());
        frame.browseAction(LocateButton)->trigger();
        QTRY_COMPARE(list->pressed, std::vector<int>{LocateButton});
    }
};

QTEST_MAIN(TestViewerFrame)
#include "test_viewer_frame.moc"
