#include "app/main_frame.h"

#include "report/report_task.h"

#include <QAction>

namespace koral {

using C = FrameCommand;

namespace {
constexpr const char* SearchItem = "&Search the Catalogue...";

// An item whose help text names the folders this computer uses.
MenuEntry withHelp(MenuEntry entry, const QString& help)
{
    entry.help = help;
    return entry;
}
} // namespace

MainFrame::MainFrame(QWidget* parent) : FrameBase(parent)
{
    setUp(QStringLiteral(R"(" Koral - Anywhere ! ")"), QStringLiteral(":/icons/koral.svg"), menus(),
          tools());
    // Ctrl+F searches the whole catalogue from anywhere in the frame.
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == QLatin1String(SearchItem))
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // A close while a report design runs asks the design to close down instead.
    setDesignerCloseHook(&closeDownReportDesigner);
}

std::vector<MenuTable> MainFrame::menus()
{
    return {
        {QStringLiteral("&File"), {}, fileMenu()},
        {QStringLiteral("&Data && Web Information"), {}, dataMenu()},
        {QStringLiteral("&E-Mail Information"), {}, emailMenu()},
        {QStringLiteral("&Tools"), QStringLiteral("Tools Menu"), toolsMenu()},
        shared::windowMenu(),
        shared::externalApplicationsMenu(externalMenu()),
        shared::helpMenu(),
    };
}

std::vector<MenuEntry> MainFrame::fileMenu()
{
    return {
        shared::printSetup(),
        menuSeparator(),
        menuItem("&Import Browser Bookmarks...",
                 "Import the links and folders of a bookmark file that a browser exported",
                 C::start("IMPORTBOOKMARKS")),
        menuItem("Import from a Bro&wser...",
                 "Import the bookmarks of a Firefox or Chromium profile on this computer, and "
                 "later only what is new there",
                 C::start("IMPORTBROWSER")),
        menuItem("Expor&t Browser Bookmarks...",
                 "Write the catalogue as a bookmark file that browsers import",
                 C::start("EXPORTBOOKMARKS")),
        menuItem(
            "Export into a &new Firefox profile...",
            "Make a new Firefox profile that takes in the catalogue's links at its first start",
            C::start("EXPORTFIREFOX")),
        menuSeparator(),
        menuItem("&Database Scanner (view/edit/export) your database files",
                 "Topscan Utility - view, edit and export your database files ( topscan.exe )",
                 C::run("topscan.exe ")),
        withHelp(menuItem("&Setup ODBC drivers (open database connectivity)", "",
                          C::runSetting(Folders::OdbcSetup)),
                 QStringLiteral("Setup ODBC for re-use of your data with third party applications "
                                "(see our website and docs for more info); copy ODBC drivers to "
                                "%1 first !")
                     .arg(Folders::shown(Folders::install()))),
        menuItem("&Copy this catalogue to a server...",
                 "Copy the whole catalogue from its files to a database server that many "
                 "stations share",
                 C::call("COPYTOSERVER")),
        menuItem("C&opy the server's catalogue to a folder...",
                 "Copy the whole catalogue from its database server to files of a folder",
                 C::call("COPYTOFOLDER")),
        menuItem("Save the server's reports to a fo&lder...",
                 "Write the report files that the stations of the server's catalogue share "
                 "into a folder",
                 C::call("REPORTSTOFOLDER")),
        menuItem("&Upload reports from a folder to the server...",
                 "Add the report files of a folder to the server's catalogue, for every station",
                 C::call("REPORTSFROMFOLDER")),
        menuSeparator(),
        menuItem(R"(Create &Viewer Disk: " Koral - on a Floppy ! ")",
                 "Four easy steps to share your data with others  ...", C::start("KORALFLOPPY")),
        menuItem("Run ' Dis&k Splitting Utility '",
                 "Run a Disk Splitting Utility for larger files (rename the executable program "
                 "file: disksp01.exe)",
                 C::run("disksp01.exe ")),
        menuItem("&Format Floppy Disks", "Format Floppy Disks", C::call("FORMATFLOPPY")),
        menuSeparator(),
        submenu("&Backup your Data", "Backup your valuable data", backupMenu()),
        menuSeparator(),
        menuItem("File &Repair Utility",
                 "Should only be used in cases of serious file damage (tpsfix.exe)",
                 C::run("tpsfix.exe ")),
        menuSeparator(),
        shared::exit(),
    };
}

std::vector<MenuEntry> MainFrame::backupMenu()
{
    return {
        withHelp(menuItem("Standard &Backup: Data Files  >>> allocated folder(s)", "",
                          C::call("STANDARDBACKUP")),
                 QStringLiteral("Use ONLY if you follow our suggested folder structure !  Your "
                                "data files will be copied to %1 and %2")
                     .arg(Folders::shown(Folders::secondBackup()),
                          Folders::shown(Folders::firstBackup()))),
        menuItem("B&ackup Data Files to destination(s) of your choice",
                 "The batch file: koralbu.bat can be modified to suit your requirements",
                 C::runSetting(Folders::BackupBatch, false)),
        menuSeparator(),
        menuItem("&External B&ackup Application",
                 "Run external backup application (rename the executable program file to: "
                 "backup01.exe)",
                 C::run("backup01.exe ")),
    };
}

std::vector<MenuEntry> MainFrame::dataMenu()
{
    return {
        menuItem(SearchItem,
                 "Find words in the items, web pages, files, notes and e-mail addresses",
                 C::start("SEARCHCATALOGUE")),
        menuSeparator(),
        menuItem("&Tree Display:        Items by Category / Title",
                 "Display your items in tree-style format sorted by Category / Title",
                 C::start("TREEBYCATEGORYTITLE")),
        menuItem("Tr&ee Display:        Items by Category / URL",
                 "Display your items in tree-style format sorted by: Category / URL",
                 C::start("TREEWEBSITESBYCATEGORY")),
        menuSeparator(),
        menuItem("Browse/Update:   &Categories", "Web Site Categories ",
                 C::start("BROWSEWEBTYPES")),
        menuItem("Browse/Update:   &Key Terms ", "Key Terms (by individual user) ",
                 C::start("BROWSEKEYTERMS")),
        menuSeparator(),
        menuItem("Browse/Update:   &Item List  ( Files, Home Pages ... )",
                 "Browse your Web Sites (Home Pages / URLs)", C::start("BROWSENETADDR")),
        menuItem("Browse/Update:   Web &Pages (allocated to Home Pages / URLs )",
                 "Browse Web Pages (allocated to Home Pages / URLs)", C::start("BROWSEWEBPAGES")),
        shared::browseFiles(),
        menuSeparator(),
        shared::browseBrowsers(),
        shared::browseViewers(),
        menuSeparator(),
        shared::browseNotes(),
        menuSeparator(),
        menuItem("&Internal Report Writer", "Use the internal Report Writer",
                 C::start("REPORTWRITER")),
    };
}

std::vector<MenuEntry> MainFrame::emailMenu()
{
    return {
        menuItem("&Tree Display:        E-Mail Addresses (allocated to Categories)",
                 "E-Mail Addresses sorted by Category and displayed in a tree-style format",
                 C::start("TREEEMAILBYCATEGORY")),
        menuSeparator(),
        menuItem("Browse/Update:   &E-Mail Addresses", "Browse / Update E-Mail Addresses ",
                 C::start("BROWSEEMAIL")),
        menuItem("Browse/Update:   &Notes (to manage e-mail addresses)",
                 "Create and maintain e-mail lists", C::start("BROWSENOTES")),
        menuSeparator(),
        menuItem("&Internal Report Writer (to manage e-mail addresses)",
                 "Use the internal Report Writer to create and maintain e-mail lists",
                 C::start("REPORTWRITER")),
        menuSeparator(),
        menuItem("External E-Mail E&xtractor I  ",
                 "Use an external application to extract e-mail addresses (see our web site and "
                 "docs for more info) - Java application !",
                 C::runWithoutRedisplay("browser.exe file:///c:/extractor.htm")),
        menuItem("Externa&l E-Mail Extractor II ", "Rename external application to: extractr.exe",
                 C::run("extractr.exe ")),
        menuItem("External &Bulk Mail Application",
                 "External Bulk Mail Application (rename the executable to: bulkmail.exe) - see "
                 "our web site and docs for more info",
                 C::run("bulkmail.exe ")),
        menuSeparator(),
        menuItem("Browse/Update:   E-M&ail Address Categories",
                 "Browse / Update E-Mail Address Categories", C::start("BROWSEEMAILCATEGORIES")),
        menuItem("Browse/Update:   E-&Mail Applications", "Browse / Update E-Mail Applications",
                 C::start("BROWSEMAILAPP")),
    };
}

std::vector<MenuEntry> MainFrame::toolsMenu()
{
    return {
        shared::fileManager(),
        menuItem("External File Catalogue &Utility",
                 "Use an external File Cataloge Utility (rename the executable program file to: "
                 "catalog.exe)",
                 C::run("catalog.exe ")),
        menuSeparator(),
        shared::internalWordprocessor(),
        shared::textEditor("Inter&nal Text Editor"),
        menuSeparator(),
        shared::internalReportwriter(),
        menuSeparator(),
        menuItem("Ca&lculator",
                 "Use an internal or external calculator (rename the executable program file to: "
                 "calc.exe)",
                 C::run("calc.exe ")),
        menuItem("Organi&zer / PIM application",
                 "Use an external Organizer application (rename the executable program file to: "
                 "organize.exe)",
                 C::run("organize.exe ")),
        menuSeparator(),
        shared::pdfReader(),
        shared::externalWordprocessor("External &Wordprocessor"),
        shared::textSearch(),
        menuSeparator(),
        submenu("D&ictionaries", "Access 'offline' dictionaries", dictionariesMenu()),
        menuSeparator(),
        shared::graphicsViewer("&Graphics Viewer / Processor"),
        shared::clipboardViewer("&Clip Board Viewer / Printer"),
        menuSeparator(),
        shared::mediaPlayer(),
        menuSeparator(),
        menuItem("External Spreads&heet Application",
                 "External Spreadsheet Application (rename the executable to: spread01.exe)",
                 C::run("spread01.exe ")),
        // Its help text names report1.exe, so it runs that program like its neighbours.
        menuItem("External Rep&ort Writer",
                 "External Report Writer (rename the executable to: report1.exe)",
                 C::run("report1.exe ")),
        menuItem("External &Query Application",
                 "External Query Application (rename the executable to: query1.exe)",
                 C::run("query1.exe ")),
        menuSeparator(),
        menuItem("Chec&k Links...",
                 "Check the URLs of the items and web pages; find duplicate URLs",
                 C::start("CHECKLINKS")),
        menuItem("Keep Copies of P&ages...",
                 "Keep a copy of the page of every item and web page that has none",
                 C::start("KEEPPAGECOPIES")),
    };
}

std::vector<MenuEntry> MainFrame::dictionariesMenu()
{
    return {
        menuItem("Dictionary &1",
                 "External offline dictionary (rename the executable to: dict1.exe)",
                 C::run("dict1.exe ")),
        menuItem("Dictionary &2",
                 "External offline dictionary (rename the executable to: dict2.exe)",
                 C::run("dict2.exe ")),
        menuItem("Dictionary &3",
                 "External offline dictionary (rename the executable to: dict3.exe)",
                 C::run("dict3.exe ")),
    };
}

std::vector<MenuEntry> MainFrame::externalMenu()
{
    return {
        shared::externalApplication("External Application 0&1", 1),
        shared::externalApplication("External Application 0&2", 2),
        shared::externalApplication("External Application 0&3", 3),
        menuSeparator(),
        shared::externalApplication("External Application 0&4", 4),
        shared::externalApplication("External Application 0&5", 5),
        shared::externalApplication("External Application 0&6", 6),
        menuSeparator(),
        shared::externalApplication("External Application 0&7", 7),
        shared::externalApplication("External Application 0&8", 8),
        shared::externalApplication("External Application 0&9", 9),
    };
}

std::vector<ToolEntry> MainFrame::tools()
{
    return {
        shared::exitButton(),
        toolButton("Tree", ":/icons/tree.svg",
                   "Items (Home Pages / Web Pages / allocated Files ( displayed in a tree-style "
                   "format and sorted by Category / Title )",
                   C::start("TREEBYCATEGORYTITLE")),
        toolButton("Web pages", ":/icons/globe.svg", "Browse Web Pages allocated to a Home Page",
                   C::start("BROWSEWEBPAGES")),
        toolButton("Files", ":/icons/files.svg",
                   "Browse Files (graphics and documents of all kind)", C::start("BROWSENETFILES")),
        browseButtons(),
        copyPasteButtons(),
        toolButton("Clipboard", ":/icons/clipboard.svg",
                   "External Program: Clipboard Viewer / Printer of your choice ",
                   C::run("printtxt.exe ")),
        shared::cascadeButton(),
        shared::tileButton(),
        shared::fileManagerButton(),
    };
}

} // namespace koral
