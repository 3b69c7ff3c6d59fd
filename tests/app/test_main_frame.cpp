#include "app/catalogue_move_window.h"
#include "app/frame_harness.h"
#include "app/frame_lists.h"
#include "app/koral_procedures.h"
#include "app/main_frame.h"
#include "data/data_context.h"
#include "email/email_procedures.h"
#include "engine/clock.h"
#include "engine/picture.h"
#include "engine/profile.h"
#include "report/report_procedures.h"

#include "data/catalog_fixture.h"
#include "engine/ask.h"
#include "engine/folders.h"
#include "engine/widgets/widget_asker.h"
#include "engine/widgets/window_services.h"
#include "tools/format_floppy.h"
#include "tools/tool_procedures.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/inotify.h>
#include <unistd.h>

using namespace koral;
using namespace koral::test;

namespace {

// How often a file that exists is saved from now on, as the kernel reports
// it: each save writes a new copy and renames it over the file. (Reading the
// profile opens it for writing too, so closes after writing say nothing; the
// moves away are watched too, or the kernel would fold repeated moves in.)
class ProfileWrites
{
public:
    explicit ProfileWrites(const QString& path)
        : m_name(QFile::encodeName(QFileInfo(path).fileName())),
          m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ProfileWrites() { ::close(m_fd); }
    int count()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && m_name == event->name)
                    ++m_count;
                at += sizeof(inotify_event) + event->len;
            }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd;
    int m_count = 0;
};

// The menu tree of koral, in order, as the user sees it.
std::vector<Row> expectedMenus()
{
    MenuRows m;
    auto title = [&](const QString& text, const QString& help) { m.title(text, help); };
    auto item = [&](const QString& text, const QString& help, const QString& effect) {
        m.item(text, help, effect);
    };
    auto sep = [&] { m.separator(); };

    title("&File", "");
    item("&Print Setup...", "Setup Printer", "standard printSetup");
    sep();
    item("&Import Browser Bookmarks...",
         "Import the links and folders of a bookmark file that a browser exported",
         start("IMPORTBOOKMARKS"));
    item("Import from a Bro&wser...",
         "Import the bookmarks of a Firefox or Chromium profile on this computer, and later only "
         "what is new there",
         start("IMPORTBROWSER"));
    item("Expor&t Browser Bookmarks...",
         "Write the catalogue as a bookmark file that browsers import", start("EXPORTBOOKMARKS"));
    item("Export into a &new Firefox profile...",
         "Make a new Firefox profile that takes in the catalogue's links at its first start",
         start("EXPORTFIREFOX"));
    sep();
    item("&Database Scanner (view/edit/export) your database files",
         "Topscan Utility - view, edit and export your database files ( topscan.exe )",
         run("topscan.exe"));
    item("&Setup ODBC drivers (open database connectivity)",
         QStringLiteral("Setup ODBC for re-use of your data with third party applications (see our "
                        "website and docs for more info); copy ODBC drivers to %1 first !")
             .arg(Folders::shown(Folders::install())),
         run(Folders::odbcSetup()));
    item("&Copy this catalogue to a server...",
         "Copy the whole catalogue from its files to a database server that many stations share",
         "call COPYTOSERVER");
    item("C&opy the server's catalogue to a folder...",
         "Copy the whole catalogue from its database server to files of a folder",
         "call COPYTOFOLDER");
    item("Save the server's reports to a fo&lder...",
         "Write the report files that the stations of the server's catalogue share into a folder",
         "call REPORTSTOFOLDER");
    item("&Upload reports from a folder to the server...",
         "Add the report files of a folder to the server's catalogue, for every station",
         "call REPORTSFROMFOLDER");
    sep();
    item(R"(Create &Viewer Disk: " Koral - on a Floppy ! ")",
         "Four easy steps to share your data with others  ...", start("KORALFLOPPY"));
    item("Run ' Dis&k Splitting Utility '",
         "Run a Disk Splitting Utility for larger files (rename the executable program file: "
         "disksp01.exe)",
         run("disksp01.exe"));
    item("&Format Floppy Disks", "Format Floppy Disks", "call FORMATFLOPPY");
    sep();
    m.submenu("&Backup your Data", "Backup your valuable data");
    {
        item("Standard &Backup: Data Files  >>> allocated folder(s)",
             QStringLiteral("Use ONLY if you follow our suggested folder structure !  Your data "
                            "files will be copied to %1 and %2")
                 .arg(Folders::shown(Folders::secondBackup()),
                      Folders::shown(Folders::firstBackup())),
             "call STANDARDBACKUP");
        item("B&ackup Data Files to destination(s) of your choice",
             "The batch file: koralbu.bat can be modified to suit your requirements",
             "run " + Folders::backupBatch());
        sep();
        item("&External B&ackup Application",
             "Run external backup application (rename the executable program file to: "
             "backup01.exe)",
             run("backup01.exe"));
        m.endSubmenu();
    }
    sep();
    item("File &Repair Utility", "Should only be used in cases of serious file damage (tpsfix.exe)",
         run("tpsfix.exe"));
    sep();
    item("E&xit", "Exit this application", "standard close");

    title("&Data && Web Information", "");
    item("&Search the Catalogue...",
         "Find words in the items, web pages, files, notes and e-mail addresses",
         start("SEARCHCATALOGUE"));
    sep();
    item("&Tree Display:        Items by Category / Title",
         "Display your items in tree-style format sorted by Category / Title",
         start("TREEBYCATEGORYTITLE"));
    item("Tr&ee Display:        Items by Category / URL",
         "Display your items in tree-style format sorted by: Category / URL",
         start("TREEWEBSITESBYCATEGORY"));
    sep();
    item("Browse/Update:   &Categories", "Web Site Categories ", start("BROWSEWEBTYPES"));
    item("Browse/Update:   &Key Terms ", "Key Terms (by individual user) ",
         start("BROWSEKEYTERMS"));
    sep();
    item("Browse/Update:   &Item List  ( Files, Home Pages ... )",
         "Browse your Web Sites (Home Pages / URLs)", start("BROWSENETADDR"));
    item("Browse/Update:   Web &Pages (allocated to Home Pages / URLs )",
         "Browse Web Pages (allocated to Home Pages / URLs)", start("BROWSEWEBPAGES"));
    item("Browse/Update:   &Files (allocated to Items / Web Pages)",
         "Browse Files downloaded (allocated to Home Pages / Web Pages)", start("BROWSENETFILES"));
    sep();
    item("Browse/Update:   Web &Browsers / Editors", "List of Web Browsers",
         start("BROWSEBROWSERS"));
    item("Browse/Update:   File &Viewers ", "List of File Viewer applications",
         start("BROWSEVIEWERS"));
    sep();
    item("Browse/Update:   &Notes (for projects etc.)", "Project Notes ", start("BROWSENOTES"));
    sep();
    item("&Internal Report Writer", "Use the internal Report Writer", start("REPORTWRITER"));

    title("&E-Mail Information", "");
    item("&Tree Display:        E-Mail Addresses (allocated to Categories)",
         "E-Mail Addresses sorted by Category and displayed in a tree-style format",
         start("TREEEMAILBYCATEGORY"));
    sep();
    item("Browse/Update:   &E-Mail Addresses", "Browse / Update E-Mail Addresses ",
         start("BROWSEEMAIL"));
    item("Browse/Update:   &Notes (to manage e-mail addresses)", "Create and maintain e-mail lists",
         start("BROWSENOTES"));
    sep();
    item("&Internal Report Writer (to manage e-mail addresses)",
         "Use the internal Report Writer to create and maintain e-mail lists",
         start("REPORTWRITER"));
    sep();
    item("External E-Mail E&xtractor I  ",
         "Use an external application to extract e-mail addresses (see our web site and docs for "
         "more info) - Java application !",
         run("browser.exe|file:///c:/extractor.htm").remove(QStringLiteral("; redisplay")));
    item("Externa&l E-Mail Extractor II ", "Rename external application to: extractr.exe",
         run("extractr.exe"));
    item("External &Bulk Mail Application",
         "External Bulk Mail Application (rename the executable to: bulkmail.exe) - see our web "
         "site and docs for more info",
         run("bulkmail.exe"));
    sep();
    item("Browse/Update:   E-M&ail Address Categories", "Browse / Update E-Mail Address Categories",
         start("BROWSEEMAILCATEGORIES"));
    item("Browse/Update:   E-&Mail Applications", "Browse / Update E-Mail Applications",
         start("BROWSEMAILAPP"));

    title("&Tools", "Tools Menu");
    item("&Explorer / File Management Tool",
         "Use the internal or an external File Management Tool ( rename the executable program "
         "file to: explorer.exe )",
         run("explorer.exe"));
    item("External File Catalogue &Utility",
         "Use an external File Cataloge Utility (rename the executable program file to: "
         "catalog.exe)",
         run("catalog.exe"));
    sep();
    item("Internal &Wordprocessor",
         "Use the internal Wordprocessor (rename the executable program file to: write.exe)",
         run("write.exe"));
    item("Inter&nal Text Editor",
         "Use the internal Text Editor (rename the executable to: notepad.exe)",
         run("notepad.exe"));
    sep();
    item("Internal &Reportwriter", "", start("REPORTWRITER"));
    sep();
    item("Ca&lculator",
         "Use an internal or external calculator (rename the executable program file to: calc.exe)",
         run("calc.exe"));
    item("Organi&zer / PIM application",
         "Use an external Organizer application (rename the executable program file to: "
         "organize.exe)",
         run("organize.exe"));
    sep();
    item("&PDF File Reader (portable document format)",
         "External .pdf file reader (rename the executable program file to pdf01.exe)",
         run("pdf01.exe"));
    item("External &Wordprocessor",
         "Use an external Wordprocessor (rename the executable program file to: word01.exe)",
         run("word01.exe"));
    item("External Text &Search Utility",
         "Use an external (text) search utility (rename the executable program file to: "
         "search01.exe)",
         run("search01.exe"));
    sep();
    m.submenu("D&ictionaries", "Access 'offline' dictionaries");
    for (int n = 1; n <= 3; ++n)
        item(QStringLiteral("Dictionary &%1").arg(n),
             QStringLiteral("External offline dictionary (rename the executable to: dict%1.exe)")
                 .arg(n),
             run(QStringLiteral("dict%1.exe").arg(n)));
    m.endSubmenu();
    sep();
    item("&Graphics Viewer / Processor",
         "Use an external Graphics Viewer / Processor (rename the executable program file to: "
         "viewer01.exe)",
         run("viewer01.exe"));
    item("&Clip Board Viewer / Printer",
         "Use an external Clip Board Viewer / Printer Utility (rename the executable program file "
         "to: printtxt.exe)",
         run("printtxt.exe"));
    sep();
    item("&Media Player",
         "Use the internal or an external Media Player (rename the executable program file to: "
         "mplayer.exe)",
         run("mplayer.exe"));
    sep();
    item("External Spreads&heet Application",
         "External Spreadsheet Application (rename the executable to: spread01.exe)",
         run("spread01.exe"));
    item("External Rep&ort Writer",
         "External Report Writer (rename the executable to: report1.exe)", run("report1.exe"));
    item("External &Query Application",
         "External Query Application (rename the executable to: query1.exe)", run("query1.exe"));
    sep();
    item("Chec&k Links...", "Check the URLs of the items and web pages; find duplicate URLs",
         start("CHECKLINKS"));
    item("Keep Copies of P&ages...",
         "Keep a copy of the page of every item and web page that has none",
         start("KEEPPAGECOPIES"));

    title("&Window", "Create and Arrange windows");
    item("T&ile", "Make all open windows visible", "standard tile");
    item("&Cascade", "Stack all open windows", "standard cascade");

    title("E&xternal Applications",
          "Any other external application you want to access from within this application.");
    for (int n = 1; n <= 9; ++n) {
        if (n == 4 || n == 7)
            sep();
        item(QStringLiteral("External Application 0&%1").arg(n),
             QStringLiteral("Rename the executable program file to: extern0%1.exe").arg(n) +
                 (n == 1 ? ")" : ""),
             run(QStringLiteral("extern0%1.exe").arg(n)));
    }

    title("&Help", "The user's guide");
    item("&User's Guide", "Read the guide to this program", start("USERSGUIDE"));
    item("&Keyboard Shortcuts", "The keys of the frame, lists, forms and trees",
         start("KEYBOARDSHORTCUTS"));
    return m.rows;
}

std::vector<ToolRow> expectedTools()
{
    return {
        {"Exit", "Exit this application !", "standard close"},
        {"Tree",
         "Items (Home Pages / Web Pages / allocated Files ( displayed in a tree-style format and "
         "sorted by Category / Title )",
         start("TREEBYCATEGORYTITLE")},
        {"Web pages", "Browse Web Pages allocated to a Home Page", start("BROWSEWEBPAGES")},
        {"Files", "Browse Files (graphics and documents of all kind)", start("BROWSENETFILES")},
        {"Browse buttons", {}, {}},
        {"Copy and paste", {}, {}},
        {"Clipboard", "External Program: Clipboard Viewer / Printer of your choice ",
         run("printtxt.exe")},
        {"Cascade", "Cascade open windows", "standard cascade"},
        {"Tile", "Tile open windows / extend to full size", "standard tile"},
        {"File manager", "File Management Tool of your choice ", run("explorer.exe")},
    };
}

class RefusingWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

QMdiSubWindow* openChild(FrameBase& frame, QWidget* widget, const QString& title)
{
    QMdiSubWindow* window = frame.mdiArea()->addSubWindow(widget);
    window->setWindowTitle(title);
    window->resize(200, 120);
    window->show();
    frame.mdiArea()->setActiveSubWindow(window);
    return window;
}

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT

    UnknownProcedureGuard m_unknownProcedures;
    CompanionStandIns m_companions;

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void cleanup()
    {
        clock::clearFixedNow();
        m_unknownProcedures.check();
    }

    void everyStartedProcedureIsRegistered()
    {
        checkStartedProceduresRegistered<MainFrame>(
            Edition::Full, [](WindowServices& services, CountedOpen& opener) {
                registerKoralProcedures(services, opener);
            });
    }

    void everyStartOpensItsWindow()
    {
        const QString profile = Profile::application().path();
        ReferenceFiles files;
        files.setUp(Edition::Full);
        const auto done = qScopeGuard([&files, profile] {
            files.tearDown();
            Profile::setApplicationPath(profile);
        });
        // The backup folders are settings: here, beside the data folder.
        const QString data = QDir::currentPath();
        Profile::setApplicationPath(data + "/profile.ini");
        const QString first = data + "/bu_zelt/data/koral", second = data + "/zelt/koral/backup/";
        for (const auto& [folder, path] :
             {std::pair{Folders::FirstBackup, first}, std::pair{Folders::SecondBackup, second}})
            QVERIFY(Profile::application().setValue(QString::fromLatin1(Folders::Section),
                                                    Folders::profileKey(folder), path));
        QCOMPARE(addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", "A1"}}), NoError);
        registerKoralProcedures(*files.services, *files.opener);
        checkEveryStartOpensItsWindow<MainFrame>(
            files,
            {{"STANDARDBACKUP",
              [&] {
                  for (const QString& folder : {first, second})
                      QVERIFY2(QFile::exists(QDir(folder).filePath("NETADDR.sqlite")),
                               qPrintable(folder));
              }},
             {"FORMATFLOPPY", [&] {
                  const auto& asked = files.asker->asked();
                  // The drive question, or where there is no drive, that it is missing.
                  QVERIFY(std::any_of(asked.begin(), asked.end(), [](const auto& q) {
                      return q.kind == ScriptedAsker::Question::Choice
                                 ? q.choice.caption == QLatin1String(FloppyFormat::Caption) &&
                                       q.choice.text == QLatin1String(FloppyFormat::Question)
                                 : q.message.caption == QLatin1String(FloppyFormat::Caption) &&
                                       q.message.text == QLatin1String(FloppyFormat::NoDrive);
                  }));
              }}});
    }
    void menuTreeIsComplete() { compareMenuTree<MainFrame>(expectedMenus()); }
    // No two items of one menu answer to one key, but the two pairs that
    // the menus have always had.
    void noTwoItemsShareAKey()
    {
        QCOMPARE(
            sharedMnemonics<MainFrame>(),
            (QStringList{"&Data && Web Information: Alt+I = Browse/Update:   &Item List  ( "
                         "Files, Home Pages ... ) | &Internal Report Writer",
                         "&Tools: Alt+W = Internal &Wordprocessor | External &Wordprocessor"}));
    }
    void menuItem_data() { menuRowData(expectedMenus()); }
    void menuItem() { checkMenuRow<MainFrame>(); }

    void helpTextShowsWhileHighlighted()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QMenu* file = frame.menuBar()->actions().first()->menu();
        file->popup(frame.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        QTest::keyClick(file, Qt::Key_Down);
        QTRY_COMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Setup Printer"));
        file->close();
    }

    // A companion slot's tip says what to set where nothing serves it, as
    // this computer is when its menu opens.
    void companionTipShowsWhatToSet()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QString program =
            QDir(m_companions.folder()).filePath(QStringLiteral("extern03.exe"));
        QVERIFY(QFile::remove(program));
        QMenu* external = nullptr;
        for (QAction* a : frame.menuBar()->actions())
            if (a->text() == QStringLiteral("E&xternal Applications"))
                external = a->menu();
        QVERIFY(external);
        QAction* slot = findMenuAction(
            frame.menuBar(), QStringLiteral("E&xternal Applications > External Application 0&3"));
        QVERIFY(slot);
        external->popup(frame.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(external));
        for (int n = 0; n < external->actions().size() && external->activeAction() != slot; ++n)
            QTest::keyClick(external, Qt::Key_Down);
        QCOMPARE(external->activeAction(), slot);
        const QString line = frame.statusBar()->currentMessage();
        QVERIFY2(line.contains(u" - on this computer set [Programs] extern03= in "),
                 qPrintable(line));
        external->close();
        m_companions.put(QStringLiteral("extern03.exe"));
    }

    void toolbar() { checkToolbar<MainFrame>(expectedTools()); }

    void browseButtonsInTwoRows()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QStringList rows[2] = {
            {"Go to the First Page", "Go to the Prior Page", "Go to the Prior Record",
             "Locate record", "Go to the Next Record", "Go to the Next Page",
             "Go to the Last Page"},
            {"Select This Record", "Insert a New Record", "Edit This Record", "Delete This Record",
             "Previous value", "Get Help"}};
        const int ids[2][7] = {{2005, 2007, 2009, 2010, 2008, 2006, 2004},
                               {2003, 2000, 2001, 2002, 2011, 2012, 0}};
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < rows[row].size(); ++column) {
                QAction* action = frame.browseAction(ids[row][column]);
                QVERIFY(action);
                QCOMPARE(action->toolTip(), rows[row][column]);
                QVERIFY(!action->isEnabled());
                auto* button = qobject_cast<QToolButton*>(action->associatedObjects().last());
                QVERIFY(button);
                const QPoint at = button->mapTo(frame.frameToolBar(), QPoint(0, 0));
                if (column > 0) {
                    QAction* left = frame.browseAction(ids[row][column - 1]);
                    auto* leftButton = qobject_cast<QToolButton*>(left->associatedObjects().last());
                    QVERIFY(leftButton->mapTo(frame.frameToolBar(), QPoint(0, 0)).x() < at.x());
                }
                if (row == 1) {
                    auto* above = qobject_cast<QToolButton*>(
                        frame.browseAction(ids[0][column])->associatedObjects().last());
                    QVERIFY(above->mapTo(frame.frameToolBar(), QPoint(0, 0)).y() < at.y());
                }
            }
        }
    }

    // The frame never acts on a browse button; it hands the press to the active child.
    void browseButtonsFollowTheActiveChild()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        for (int id = FirstBrowseButton; id <= LastBrowseButton; ++id)
            QVERIFY(!frame.browseAction(id)->isEnabled());

        auto* list = new FakeBrowseWindow({InsertButton, NextRecordButton});
        QMdiSubWindow* listWindow = openChild(frame, list, QStringLiteral("List"));
        QTRY_VERIFY(frame.browseAction(InsertButton)->isEnabled());
        for (int id = FirstBrowseButton; id <= LastBrowseButton; ++id)
            QCOMPARE(frame.browseAction(id)->isEnabled(),
                     id == InsertButton || id == NextRecordButton);

        frame.browseAction(NextRecordButton)->trigger();
        QVERIFY(list->pressed.empty()); // posted, not called from inside the press
        QTRY_COMPARE(list->pressed, std::vector<int>{NextRecordButton});

        list->setEnabledButtons({ChangeButton});
        QVERIFY(frame.browseAction(ChangeButton)->isEnabled());
        QVERIFY(!frame.browseAction(InsertButton)->isEnabled());
        list->setTitle(ChangeButton, QStringLiteral("Edit This Site"));
        QCOMPARE(frame.browseAction(ChangeButton)->toolTip(), QStringLiteral("Edit This Site"));
        list->setTitle(ChangeButton, QStringLiteral("&Change Site"));
        auto* changeButton = qobject_cast<QToolButton*>(
            frame.browseAction(ChangeButton)->associatedObjects().last());
        QCOMPARE(QAccessible::queryAccessibleInterface(changeButton)->text(QAccessible::Name),
                 QStringLiteral("Change Site")); // read as retitled

        // A child that takes no browse buttons disables them all.
        QMdiSubWindow* other = openChild(frame, new QWidget, QStringLiteral("Other"));
        QTRY_VERIFY(!frame.browseAction(ChangeButton)->isEnabled());
        QCOMPARE(frame.browseAction(ChangeButton)->toolTip(), QStringLiteral("Edit This Record"));
        list->setEnabledButtons({InsertButton}); // no longer active: the frame does not listen
        QVERIFY(!frame.browseAction(InsertButton)->isEnabled());

        frame.mdiArea()->setActiveSubWindow(listWindow);
        QTRY_VERIFY(frame.browseAction(InsertButton)->isEnabled());
        other->close();
        listWindow->close();
        QTRY_VERIFY(!frame.browseAction(InsertButton)->isEnabled());
        frame.browseAction(InsertButton)->trigger();
        QTest::qWait(20);
        QVERIFY(frame.mdiArea()->subWindowList().isEmpty());
    }

    void windowListNamesOpenChildren()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QMdiSubWindow* one = openChild(frame, new QWidget, QStringLiteral("Items"));
        openChild(frame, new QWidget, QStringLiteral("Notes"));
        QAction* cascade = findMenuAction(frame.menuBar(), QStringLiteral("&Window > &Cascade"));
        QMenu* menu = frame.menuBar()->actions()[4]->menu();
        for (int pass = 0; pass < 2; ++pass) { // the list is rebuilt, not appended to
            emit menu->aboutToShow();
            const QList<QAction*> actions = menu->actions();
            const qsizetype at = actions.indexOf(cascade);
            QCOMPARE(actions.size(), at + 4);
            QVERIFY(actions[at + 1]->isSeparator() && actions[at + 1]->isVisible());
            QCOMPARE(actions[at + 2]->text(), QStringLiteral("&1 Items"));
            QCOMPARE(actions[at + 3]->text(), QStringLiteral("&2 Notes"));
            QVERIFY(actions[at + 3]->isChecked());
        }
        menu->actions().last()->trigger(); // keeps "Notes" active
        menu->actions()[menu->actions().size() - 2]->trigger();
        QCOMPARE(frame.mdiArea()->activeSubWindow(), one);
    }

    void tileAndCascade()
    {
        MainFrame frame;
        frame.resize(900, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QMdiSubWindow* a = openChild(frame, new QWidget, QStringLiteral("A"));
        QMdiSubWindow* b = openChild(frame, new QWidget, QStringLiteral("B"));
        b->move(a->pos());
        findMenuAction(frame.menuBar(), QStringLiteral("&Window > T&ile"))->trigger();
        QVERIFY(!a->geometry().intersects(b->geometry()));
        findMenuAction(frame.menuBar(), QStringLiteral("&Window > &Cascade"))->trigger();
        QVERIFY(a->geometry().intersects(b->geometry()));
        QVERIFY(a->pos() != b->pos());
    }

    // A child that reaches beyond the client area can be scrolled to, so
    // that its controls stay within reach, also after Cascade.
    void areaScrollsToChildrenBeyondIt()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QMdiArea* area = frame.mdiArea();
        QMdiSubWindow* big = openChild(frame, new QWidget, QStringLiteral("Big"));
        big->resize(area->viewport()->width() + 200, area->viewport()->height() + 150);
        openChild(frame, new QWidget, QStringLiteral("Small"));
        for (const char* arrange : {"", "&Window > &Cascade", "&Window > T&ile"}) {
            if (*arrange)
                findMenuAction(frame.menuBar(), QString::fromLatin1(arrange))->trigger();
            QApplication::processEvents();
            for (QMdiSubWindow* child : area->subWindowList()) {
                const QRect g = child->geometry();
                const int reachX =
                    area->viewport()->width() + area->horizontalScrollBar()->maximum();
                const int reachY =
                    area->viewport()->height() + area->verticalScrollBar()->maximum();
                QVERIFY2(g.right() < reachX + 1 && g.bottom() < reachY + 1,
                         qPrintable(QStringLiteral("%1 %2").arg(arrange, child->windowTitle())));
                QVERIFY(!(area->verticalScrollBar()->maximum() > 0) ||
                        area->verticalScrollBar()->isVisible());
            }
        }
    }

    void copyAndPasteOnTheFocusedControl()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* edit = new QLineEdit(QStringLiteral("http://a.example/"));
        openChild(frame, edit, QStringLiteral("Form"));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QApplication::clipboard()->clear();
        edit->selectAll();
        frame.findChild<QAction*>(QStringLiteral("Copy"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("http://a.example/"));
        edit->end(false);
        frame.findChild<QAction*>(QStringLiteral("Paste"))->trigger();
        QCOMPARE(edit->text(), QStringLiteral("http://a.example/http://a.example/"));
    }

    // Print Setup asks for printer, paper and orientation through the asker
    // and keeps the answer in the printer the program prints with.
    void printSetupKeepsTheChoice()
    {
        ScriptedAsker asker;
        WindowServices services(Edition::Full);
        MainFrame frame;
        frame.useWindowServices(services);
        QCOMPARE(&frame.printer(), &services.printer());
        QAction* item = findMenuAction(frame.menuBar(), QStringLiteral("&File > &Print Setup..."));
        const PrintSetup pdfLetterLandscape{QString(), QStringLiteral("Letter"), true};
        const struct
        {
            std::optional<PrintSetup> answer;
            PrintSetup kept;
        } rounds[] = {
            {pdfLetterLandscape, pdfLetterLandscape},
            {std::nullopt, pdfLetterLandscape}, // cancelled
            {PrintSetup{QStringLiteral("no such printer"), QStringLiteral("A4"), false},
             pdfLetterLandscape}, // not offered: refused
            {PrintSetup{QString(), QStringLiteral("A5"), false},
             PrintSetup{QString(), QStringLiteral("A5"), false}},
        };
        PrintSetup before;
        for (const auto& round : rounds) {
            asker.setNextPrintSetup(round.answer);
            item->trigger();
            const ScriptedAsker::Question& q = asker.asked().last();
            QCOMPARE(q.kind, ScriptedAsker::Question::PrintSetup);
            QCOMPARE(q.printSetup.printers, QPrinterInfo::availablePrinterNames());
            QVERIFY(q.printSetup.papers.contains(QStringLiteral("A4")));
            if (&round != rounds)
                QCOMPARE(q.printSetup.current, before); // offered as left
            QPrinter& printer = services.printer();
            QCOMPARE(printer.pageLayout().pageSize().key(), round.kept.paper);
            QCOMPARE(printer.pageLayout().orientation() == QPageLayout::Landscape,
                     round.kept.landscape);
            QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
            before = round.kept;
        }
    }

    // The real dialog works with no printer installed: it offers a PDF file.
    void printSetupDialogOnScreen()
    {
        WidgetAsker asker;
        ask::install(&asker);
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<PrintSetupDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            QComboBox* printers = dialog->printerBox();
            QCOMPARE(printers->count(), QPrinterInfo::availablePrinterNames().size() + 1);
            QCOMPARE(printers->itemText(printers->count() - 1),
                     QString::fromLatin1(PrintSetupDialog::NoPrinterText));
            printers->setCurrentIndex(printers->count() - 1);
            dialog->paperBox()->setCurrentIndex(dialog->paperBox()->findData("Legal"));
            QTest::mouseClick(dialog->landscapeButton(), Qt::LeftButton);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        findMenuAction(frame.menuBar(), QStringLiteral("&File > &Print Setup..."))->trigger();
        ask::install(nullptr);
        QVERIFY(seen);
        QCOMPARE(frame.printer().pageLayout().pageSize().key(), QStringLiteral("Legal"));
        QCOMPARE(frame.printer().pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(frame.printer().outputFormat(), QPrinter::PdfFormat);
    }

    // A companion program renamed into the companion-programs folder runs
    // from its menu slot; one planted in the data folder does not. A slot
    // that nothing serves says in the status bar what to set, until the next
    // command or a few seconds later, and no message box comes up.
    void companionProgramFromItsFolder()
    {
        const auto planted = m_companions.plant();
        const QString recordFile = planted->recordFile;
        const QString inCompanions = planted->inCompanions;
        QTemporaryDir& data = planted->data;
        ScriptedAsker asker;
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto choose = [&](int n) {
            findMenuAction(
                frame.menuBar(),
                QStringLiteral("E&xternal Applications > External Application 0&%1").arg(n))
                ->trigger();
        };

        choose(1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordFile), 10000);
        QCOMPARE(QJsonDocument::fromJson([&] {
                     QFile f(recordFile);
                     f.open(QIODevice::ReadOnly);
                     return f.readAll();
                 }())
                     .object()
                     .value(QStringLiteral("program"))
                     .toString(),
                 inCompanions);
        QVERIFY(frame.statusBar()->currentMessage().isEmpty());
        QFile::remove(recordFile);

        choose(2); // only the data folder holds it
        const QString line = frame.statusBar()->currentMessage();
        QVERIFY2(line.contains(u"extern02.exe") && line.contains(m_companions.folder()) &&
                     line.contains(u"[Programs] extern02="),
                 qPrintable(line));
        // So does a folder setting that names no program.
        const QString setup = Folders::odbcSetup();
        Profile::application().setValue(QLatin1String(Folders::Section),
                                        Folders::profileKey(Folders::OdbcSetup),
                                        data.filePath(QStringLiteral("no/setup")));
        findMenuAction(frame.menuBar(),
                       QStringLiteral("&File > &Setup ODBC drivers (open database connectivity)"))
            ->trigger();
        QVERIFY2(frame.statusBar()->currentMessage().contains(u"[Folders] OdbcSetup="),
                 qPrintable(frame.statusBar()->currentMessage()));
        Profile::application().setValue(QLatin1String(Folders::Section),
                                        Folders::profileKey(Folders::OdbcSetup), setup);
        // The next command takes the line away.
        findMenuAction(frame.menuBar(), QStringLiteral("&Window > &Cascade"))->trigger();
        QVERIFY(frame.statusBar()->currentMessage().isEmpty());
        // So does time: a program a list or form could not start from its record.
        const QString missing = data.filePath(QStringLiteral("no/browser"));
        Launcher::allow(missing);
        Launcher::runWithArgument(missing.leftJustified(200), QStringLiteral("http://a.example/"),
                                  Launcher::Argument::Url);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Could not start ") + missing);
        QTRY_VERIFY_WITH_TIMEOUT(frame.statusBar()->currentMessage().isEmpty(), 9000);
        QVERIFY(asker.asked().isEmpty());
        QVERIFY(!QFile::exists(recordFile)); // the planted one never ran
    }

    // The frame comes back where it was left, but only on a screen that
    // exists; a first start takes most of the screen.
    void placementIsKept()
    {
        QTemporaryDir folder;
        const QString before = Profile::application().path();
        Profile::setApplicationPath(folder.filePath(QStringLiteral("profile.ini")));
        const QString section = QString::fromLatin1(FrameBase::PlacementSection);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect left(screen.topLeft() + QPoint(30, 40), QSize(720, 480));
        // The profile holds other settings already, so every save replaces it.
        QVERIFY(Profile::application().setValue(
            QStringLiteral("KORAL"), QStringLiteral("ReportWriterSortOrder"), QStringLiteral("0")));
        {
            MainFrame frame;
            frame.restorePlacement(); // nothing kept yet: most of the screen
            QCOMPARE(frame.size(), screen.size() * 9 / 10);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            frame.setGeometry(left);
            // Each write of the profile locks it and syncs it to disk: the
            // whole placement goes in one.
            ProfileWrites writes(Profile::application().path());
            QVERIFY(frame.close());
            QCOMPARE(writes.count(), 1);
        }
        {
            MainFrame frame;
            frame.restorePlacement();
            QCOMPARE(frame.geometry(), left);
            QVERIFY(!frame.isMaximized());
            frame.show();
            frame.showMaximized();
            QVERIFY(frame.close());
        }
        {
            MainFrame frame;
            frame.restorePlacement();
            QVERIFY(frame.windowState() & Qt::WindowMaximized);
            QCOMPARE(frame.normalGeometry(), left);
        }
        // Left on a screen that is gone: the frame opens on most of this one.
        Profile::application().setValue(section, QStringLiteral("Left"),
                                        QString::number(screen.right() + 2000));
        {
            MainFrame frame;
            frame.restorePlacement();
            QCOMPARE(frame.size(), screen.size() * 9 / 10);
            QVERIFY(screen.contains(frame.geometry()));
            QVERIFY(!(frame.windowState() & Qt::WindowMaximized));
        }
        Profile::setApplicationPath(before);
    }

    void mnemonicsLeaveReadNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("two marks") << "&External B&ackup Application"
                                   << "External Backup Application";
        QTest::newRow("doubled") << "&Data && Web Information"
                                 << "Data & Web Information";
        QTest::newRow("none") << "Get Help"
                              << "Get Help";
        QTest::newRow("at the end") << "Odd &"
                                    << "Odd ";
    }
    void mnemonicsLeaveReadNames()
    {
        QFETCH(QString, text);
        QTEST(withoutMnemonics(text), "read");
    }

    // What a screen reader reads in the frame: every menu item, toolbar
    // button and status zone by the text shown, without mnemonic marks.
    void screenReadersReadTheFrame()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        int checked = 0;
        std::function<void(QWidget*, const QList<QAction*>&)> walk =
            [&](QWidget* owner, const QList<QAction*>& actions) {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(owner);
                QVERIFY(face);
                QCOMPARE(face->childCount(), int(actions.size()));
                for (int i = 0; i < actions.size(); ++i) {
                    QAction* action = actions[i];
                    const QString text = action->menu() ? action->menu()->title() : action->text();
                    if (action->isSeparator() || text.isEmpty())
                        continue;
                    QCOMPARE(face->child(i)->text(QAccessible::Name), withoutMnemonics(text));
                    ++checked;
                    if (QMenu* menu = action->menu())
                        walk(menu, menu->actions());
                }
            };
        walk(frame.menuBar(), frame.menuBar()->actions());
        QVERIFY(checked > 60); // every menu was walked
        QAction* backup = findMenuAction(
            frame.menuBar(),
            QStringLiteral("&File > &Backup your Data > &External B&ackup Application"));
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(backup);
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("External Backup Application"));

        for (QToolButton* button : frame.frameToolBar()->findChildren<QToolButton*>()) {
            const QString name =
                QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty() && !name.contains(QLatin1Char('&')),
                     qPrintable(button->objectName()));
        }
        for (QLabel* zone :
             {frame.findChild<QLabel*>("dateZone"), frame.findChild<QLabel*>("timeZone")}) {
            QVERIFY(zone);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(zone);
            QCOMPARE(face->text(QAccessible::Name), zone->text());
            QVERIFY(!zone->text().isEmpty());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(frame.findChild<QLabel*>("dateZone"))
                     ->text(QAccessible::Name),
                 frame.dateZoneText());
    }

    void closeRule_data()
    {
        QTest::addColumn<bool>("designerRunning");
        QTest::addColumn<bool>("childRefuses");
        QTest::addColumn<bool>("closes");
        QTest::newRow("nothing running") << false << false << true;
        QTest::newRow("report designer running") << true << false << false;
        QTest::newRow("a child window refuses to close") << false << true << false;
    }
    void closeRule()
    {
        QFETCH(bool, designerRunning);
        QFETCH(bool, childRefuses);
        GlobalCodes::request = GlobalCodes::ChangeRecord;
        GlobalCodes::response = GlobalCodes::RequestCompleted;
        MainFrame frame;
        QCOMPARE(GlobalCodes::request, 0); // taken by the frame and cleared
        QCOMPARE(GlobalCodes::response, 0);
        int asked = 0;
        frame.setDesignerCloseHook([&] {
            ++asked;
            return designerRunning;
        });
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        openChild(frame, childRefuses ? new RefusingWindow : new QWidget, QStringLiteral("Child"));
        findMenuAction(frame.menuBar(), QStringLiteral("&File > E&xit"))->trigger();
        QCOMPARE(asked, 1);
        QTEST(!frame.isVisible(), "closes");
        QCOMPARE(GlobalCodes::response, frame.isVisible() ? 0 : int(GlobalCodes::RequestCancelled));
    }

    void statusZones_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("dayName");
        QTest::newRow("Thursday evening")
            << QDateTime(QDate(2026, 12, 24), QTime(21, 5)) << "Thursday";
        QTest::newRow("Sunday morning") << QDateTime(QDate(2023, 1, 1), QTime(9, 30)) << "Sunday";
        QTest::newRow("Saturday noon")
            << QDateTime(QDate(1999, 12, 18), QTime(12, 0)) << "Saturday";
    }
    void statusZones()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, dayName);
        clock::setFixedNow(now);
        MainFrame frame;
        QCOMPARE(frame.dateZoneText(),
                 dayName + ", " + Picture::format(QStringLiteral("D4"), clock::today()));
        QCOMPARE(frame.timeZoneText(), Picture::format(QStringLiteral("T3"), clock::timeOfDay()));
        QVERIFY(frame.timeZoneText().endsWith(now.time().hour() < 12 ? "AM" : "PM"));
    }

    void statusZonesTurnOverAtMidnight()
    {
        clock::setFixedNow(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 500)));
        MainFrame frame;
        QCOMPARE(frame.dateZoneText(), QStringLiteral("Wednesday, December 31, 2025"));
        clock::setFixedNow(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 200)));
        QTRY_COMPARE_WITH_TIMEOUT(frame.dateZoneText(), QStringLiteral("Thursday, January 1, 2026"),
                                  2000);
        QCOMPARE(frame.timeZoneText(), Picture::format(QStringLiteral("T3"), clock::timeOfDay()));
    }

    void timerRule_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("kept");
        QTest::newRow("0") << 0 << 100;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("101") << 101 << 100;
        QTest::newRow("-5") << -5 << 100;
    }
    void timerRule()
    {
        QFETCH(int, asked);
        MainFrame frame;
        frame.setTimerHundredths(asked);
        QTEST(frame.timerHundredths(), "kept");
    }

    void openingSizeIsTheMinimum()
    {
        MainFrame frame;
        QCOMPARE(frame.windowTitle(), QStringLiteral(R"(" Koral - Anywhere ! ")"));
        QCOMPARE(frame.minimumSize(), frame.size());
        QCOMPARE(frame.size(), QSize(frame.dluX(379), frame.dluY(226)));
        QCOMPARE(frame.frameToolBar()->height(), frame.dluY(36));
    }
};

QTEST_MAIN(TestMainFrame)
#include "test_main_frame.moc"
