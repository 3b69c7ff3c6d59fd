#include "app/main_frame.h"

namespace koral {

using C = FrameCommand;

MainFrame::MainFrame(QWidget* parent) : FrameBase(parent)
{
    setObjectName(QStringLiteral("MAIN"));
    setWindowTitle(QStringLiteral(R"(" Koral - Anywhere ! ")"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/koral.svg")));
    buildMenus(menus());
    buildToolBar(tools(), 36);
    setOpeningSize(379, 226);
}

std::vector<MenuTable> MainFrame::menus()
{
    return {
        {QStringLiteral("&File"), {}, fileMenu()},
        {QStringLiteral("&Data && Web Information"), {}, dataMenu()},
        {QStringLiteral("&E-Mail Information"), {}, emailMenu()},
        {QStringLiteral("&Tools"), QStringLiteral("Tools Menu"), toolsMenu()},
        {QStringLiteral("&Window"), QStringLiteral("Create and Arrange windows"), windowMenu()},
        {QStringLiteral("E&xternal Applications"),
         QStringLiteral("Any other external application you want to access from within this "
                        "application."),
         externalMenu()},
    };
}

std::vector<MenuEntry> MainFrame::fileMenu()
{
    return {
        menuItem("&Print Setup...", "Setup Printer", C::action(StandardAction::PrintSetup)),
        menuSeparator(),
        menuItem("&Database Scanner (view/edit/export) your database files",
                 "Topscan Utility - view, edit and export your database files ( topscan.exe )",
                 C::run("topscan.exe ")),
        menuItem(
            "&Setup ODBC drivers (open database connectivity)",
            R"(Setup ODBC for re-use of your data with third party applications (see our website and docs for more info); copy ODBC drivers to c:\zelt first !)",
            C::runSetting(Folders::OdbcSetup)),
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
        menuItem("E&xit", "Exit this application", C::action(StandardAction::Close)),
    };
}

std::vector<MenuEntry> MainFrame::backupMenu()
{
    return {
        menuItem(
            "Standard &Backup: Data Files  >>> allocated folder(s)",
            R"(Use ONLY if you follow our suggested folder structure !  Your data files will be copied to c:\zelt\koral\backup and c:\bu_zelt\data\koral\)",
            C::call("STANDARDBACKUP")),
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
        menuItem("Browse/Update:   &Files (allocated to Items / Web Pages)",
                 "Browse Files downloaded (allocated to Home Pages / Web Pages)",
                 C::start("BROWSENETFILES")),
        menuSeparator(),
        menuItem("Browse/Update:   Web &Browsers / Editors", "List of Web Browsers",
                 C::start("BROWSEBROWSERS")),
        menuItem("Browse/Update:   File &Viewers ", "List of File Viewer applications",
                 C::start("BROWSEVIEWERS")),
        menuSeparator(),
        menuItem("Browse/Update:   &Notes (for projects etc.)", "Project Notes ",
                 C::start("BROWSENOTES")),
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
        menuItem("&Explorer / File Management Tool",
                 "Use the internal or an external File Management Tool ( rename the executable "
                 "program file to: explorer.exe )",
                 C::run("explorer.exe ")),
        menuItem("External File Catalogue &Utility",
                 "Use an external File Cataloge Utility (rename the executable program file to: "
                 "catalog.exe)",
                 C::run("catalog.exe ")),
        menuSeparator(),
        menuItem("Internal &Wordprocessor",
                 "Use the internal Wordprocessor (rename the executable program file to: "
                 "write.exe)",
                 C::run("write.exe ")),
        menuItem("Inter&nal Text Editor",
                 "Use the internal Text Editor (rename the executable to: notepad.exe)",
                 C::run("notepad.exe ")),
        menuSeparator(),
        menuItem("Internal &Reportwriter", "", C::start("REPORTWRITER")),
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
        menuItem("&PDF File Reader (portable document format)",
                 "External .pdf file reader (rename the executable program file to pdf01.exe)",
                 C::run("pdf01.exe ")),
        menuItem("External &Wordprocessor",
                 "Use an external Wordprocessor (rename the executable program file to: "
                 "word01.exe)",
                 C::run("word01.exe ")),
        menuItem("External Text &Search Utility",
                 "Use an external (text) search utility (rename the executable program file to: "
                 "search01.exe)",
                 C::run("search01.exe ")),
        menuSeparator(),
        submenu("D&ictionaries", "Access 'offline' dictionaries", dictionariesMenu()),
        menuSeparator(),
        menuItem("&Graphics Viewer / Processor",
                 "Use an external Graphics Viewer / Processor (rename the executable program "
                 "file to: viewer01.exe)",
                 C::run("viewer01.exe ")),
        menuItem("&Clip Board Viewer / Printer",
                 "Use an external Clip Board Viewer / Printer Utility (rename the executable "
                 "program file to: printtxt.exe)",
                 C::run("printtxt.exe ")),
        menuSeparator(),
        menuItem("&Media Player",
                 "Use the internal or an external Media Player (rename the executable program "
                 "file to: mplayer.exe)",
                 C::run("mplayer.exe ")),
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

std::vector<MenuEntry> MainFrame::windowMenu()
{
    return {
        menuItem("T&ile", "Make all open windows visible", C::action(StandardAction::Tile)),
        menuItem("&Cascade", "Stack all open windows", C::action(StandardAction::Cascade)),
        windowList(),
    };
}

std::vector<MenuEntry> MainFrame::externalMenu()
{
    return {
        menuItem("External Application 0&1", "Rename the executable program file to: extern01.exe)",
                 C::run("extern01.exe ")),
        menuItem("External Application 0&2", "Rename the executable program file to: extern02.exe",
                 C::run("extern02.exe ")),
        menuItem("External Application 0&3", "Rename the executable program file to: extern03.exe",
                 C::run("extern03.exe ")),
        menuSeparator(),
        menuItem("External Application 0&4", "Rename the executable program file to: extern04.exe",
                 C::run("extern04.exe ")),
        menuItem("External Application 0&5", "Rename the executable program file to: extern05.exe",
                 C::run("extern05.exe ")),
        menuItem("External Application 0&6", "Rename the executable program file to: extern06.exe",
                 C::run("extern06.exe ")),
        menuSeparator(),
        menuItem("External Application 0&7", "Rename the executable program file to: extern07.exe",
                 C::run("extern07.exe ")),
        menuItem("External Application 0&8", "Rename the executable program file to: extern08.exe",
                 C::run("extern08.exe ")),
        menuItem("External Application 0&9", "Rename the executable program file to: extern09.exe",
                 C::run("extern09.exe ")),
    };
}

std::vector<ToolEntry> MainFrame::tools()
{
    return {
        toolButton("Exit", ":/icons/exit.svg", "Exit this application !",
                   C::action(StandardAction::Close)),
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
        toolButton("Cascade", ":/icons/cascade.svg", "Cascade open windows",
                   C::action(StandardAction::Cascade)),
        toolButton("Tile", ":/icons/tile.svg", "Tile open windows / extend to full size",
                   C::action(StandardAction::Tile)),
        toolButton("File manager", ":/icons/file_manager.svg",
                   "File Management Tool of your choice ", C::run("explorer.exe ")),
    };
}

} // namespace koral
