#include "viewer/viewer_frame.h"

#include "report/report_task.h"

namespace koral {

using C = FrameCommand;

ViewerFrame::ViewerFrame(QWidget* parent) : FrameBase(parent)
{
    setUp(QStringLiteral(
              R"(" Koral - on a Floppy !"        ( the viewer of " Koral - Anywhere ! " ))"),
          QStringLiteral(":/icons/krfloppy.svg"), menus(), tools());
    // A close while a report design runs asks the design to close down instead.
    setDesignerCloseHook(&closeDownReportDesigner);
}

std::vector<MenuTable> ViewerFrame::menus()
{
    return {
        {QStringLiteral("&File"), {}, fileMenu()},
        {QStringLiteral("&Data && Information"), {}, dataMenu()},
        {QStringLiteral("&Tools"), QStringLiteral("Tools Menu"), toolsMenu()},
        shared::windowMenu(),
        shared::externalApplicationsMenu(externalMenu()),
        shared::helpMenu(),
    };
}

std::vector<MenuEntry> ViewerFrame::fileMenu()
{
    return {
        shared::printSetup(),
        menuSeparator(),
        shared::exit(),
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
        shared::browseFiles(),
        menuSeparator(),
        shared::browseBrowsers(),
        shared::browseViewers(),
        menuSeparator(),
        shared::browseNotes(),
    };
}

std::vector<MenuEntry> ViewerFrame::toolsMenu()
{
    return {
        shared::fileManager(),
        menuSeparator(),
        shared::internalWordprocessor(),
        shared::textEditor("Internal &Text Editor"),
        menuSeparator(),
        shared::internalReportwriter(),
        menuSeparator(),
        shared::pdfReader(),
        shared::externalWordprocessor("External W&ordprocessor"),
        shared::textSearch(),
        menuSeparator(),
        shared::graphicsViewer("External &Graphics Application"),
        shared::clipboardViewer("External &Clip Board Viewer/Printer"),
        menuSeparator(),
        shared::mediaPlayer(),
    };
}

std::vector<MenuEntry> ViewerFrame::externalMenu()
{
    return {
        shared::externalApplication("External Application &1", 1),
        shared::externalApplication("External Application &2", 2),
        shared::externalApplication("External Application &3", 3),
    };
}

std::vector<ToolEntry> ViewerFrame::tools()
{
    return {
        shared::exitButton(),
        toolButton("Tree", ":/icons/tree.svg", "", C::start("TREEBYCATEGORYTITLE")),
        browseButtons(),
        copyPasteButtons(),
        shared::fileManagerButton(),
        shared::cascadeButton(),
        shared::tileButton(),
    };
}

} // namespace koral
