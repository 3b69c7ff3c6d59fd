#include "viewer/viewer_frame.h"

namespace koral {

using C = FrameCommand;

ViewerFrame::ViewerFrame(QWidget* parent) : FrameBase(parent)
{
    setObjectName(QStringLiteral("MAIN"));
    setWindowTitle(QStringLiteral(
        R"(" Koral - on a Floppy !"        ( the viewer of " Koral - Anywhere ! " ))"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/krfloppy.svg")));
    buildMenus(menus());
    buildToolBar(tools(), 36);
    setOpeningSize(379, 226);
}

std::vector<MenuTable> ViewerFrame::menus()
{
    return {
        {QStringLiteral("&File"), {}, fileMenu()},
        {QStringLiteral("&Data && Information"), {}, dataMenu()},
        {QStringLiteral("&Tools"), QStringLiteral("Tools Menu"), toolsMenu()},
        {QStringLiteral("&Window"), QStringLiteral("Create and Arrange windows"), windowMenu()},
        {QStringLiteral("E&xternal Applications"),
         QStringLiteral("Any other external application you want to access from within this "
                        "application."),
         externalMenu()},
    };
}

std::vector<MenuEntry> ViewerFrame::fileMenu()
{
    return {
        menuItem("&Print Setup...", "Setup Printer", C::action(StandardAction::PrintSetup)),
        menuSeparator(),
        menuItem("E&xit", "Exit this application", C::action(StandardAction::Close)),
    };
}

std::vector<MenuEntry> ViewerFrame::dataMenu()
{
    return {
        menuItem("&Tree Display:        Items by Category / Title",
                 "Display your items in tree-style format sorted by Category / Title of the page.",
                 C::start("TREEBYCATEGORYTITLE")),
        menuSeparator(),
        menuItem("Browse/Update:   &Categories", "Categories", C::start("BROWSEWEBTYPES")),
        menuItem("Browse/Update:   &Key Terms", "Key Terms (by individual user) ",
                 C::start("BROWSEKEYTERMS")),
        menuSeparator(),
        menuItem("Browse/Update:   &Item List (Files, Home Pages)",
                 "Browse your Web Sites (Home Pages / URLs)", C::start("BROWSENETADDR")),
        menuItem("Browse/Update:   Web &Pages (allocated to Home Pages)",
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
    };
}

std::vector<MenuEntry> ViewerFrame::toolsMenu()
{
    return {
        menuItem("&Explorer / File Management Tool",
                 "Use the internal or an external File Management Tool ( rename the executable "
                 "program file to: explorer.exe )",
                 C::run("explorer.exe ")),
        menuSeparator(),
        menuItem("Internal &Wordprocessor",
                 "Use the internal Wordprocessor (rename the executable program file to: "
                 "write.exe)",
                 C::run("write.exe ")),
        menuItem("Internal &Text Editor",
                 "Use the internal Text Editor (rename the executable to: notepad.exe)",
                 C::run("notepad.exe ")),
        menuSeparator(),
        menuItem("Internal &Reportwriter", "", C::start("REPORTWRITER")),
        menuSeparator(),
        menuItem("&PDF File Reader (portable document format)",
                 "External .pdf file reader (rename the executable program file to pdf01.exe)",
                 C::run("pdf01.exe ")),
        menuItem("External W&ordprocessor",
                 "Use an external Wordprocessor (rename the executable program file to: "
                 "word01.exe)",
                 C::run("word01.exe ")),
        menuItem("External Text &Search Utility",
                 "Use an external (text) search utility (rename the executable program file to: "
                 "search01.exe)",
                 C::run("search01.exe ")),
        menuSeparator(),
        menuItem("External &Graphics Application",
                 "Use an external Graphics Viewer / Processor (rename the executable program "
                 "file to: viewer01.exe)",
                 C::run("viewer01.exe ")),
        menuItem("External &Clip Board Viewer/Printer",
                 "Use an external Clip Board Viewer / Printer Utility (rename the executable "
                 "program file to: printtxt.exe)",
                 C::run("printtxt.exe ")),
        menuSeparator(),
        menuItem("&Media Player",
                 "Use the internal or an external Media Player (rename the executable program "
                 "file to: mplayer.exe)",
                 C::run("mplayer.exe ")),
    };
}

std::vector<MenuEntry> ViewerFrame::windowMenu()
{
    return {
        menuItem("T&ile", "Make all open windows visible", C::action(StandardAction::Tile)),
        menuItem("&Cascade", "Stack all open windows", C::action(StandardAction::Cascade)),
        windowList(),
    };
}

std::vector<MenuEntry> ViewerFrame::externalMenu()
{
    return {
        menuItem("External Application &1", "Rename the executable program file to: extern01.exe)",
                 C::run("extern01.exe ")),
        menuItem("External Application &2", "Rename the executable program file to: extern02.exe",
                 C::run("extern02.exe ")),
        menuItem("External Application &3", "Rename the executable program file to: extern03.exe",
                 C::run("extern03.exe ")),
    };
}

std::vector<ToolEntry> ViewerFrame::tools()
{
    return {
        toolButton("Exit", ":/icons/exit.svg", "Exit this application !",
                   C::action(StandardAction::Close)),
        toolButton("Tree", ":/icons/tree.svg", "", C::start("TREEBYCATEGORYTITLE")),
        browseButtons(),
        copyPasteButtons(),
        toolButton("File manager", ":/icons/file_manager.svg",
                   "File Management Tool of your choice ", C::run("explorer.exe ")),
        toolButton("Cascade", ":/icons/cascade.svg", "Cascade open windows",
                   C::action(StandardAction::Cascade)),
        toolButton("Tile", ":/icons/tile.svg", "Tile open windows / extend to full size",
                   C::action(StandardAction::Tile)),
    };
}

} // namespace koral
