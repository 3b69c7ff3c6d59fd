#include "catalog/browsers.h"

#include "catalog/launch_buttons.h"
#include "catalog/reference_decl.h"
#include "engine/form_engine.h"
#include "engine/launcher.h"

namespace koral {

void runHighlightedProgram(BrowseEngine& list, const QString& pathField, bool inItsFolder)
{
    withHighlighted(list, [&](KeyedFile& file, Position) {
        // The program starts with its own folder as working directory; the
        // process's folder stays the data folder.
        const QString program = file.buffer().value(pathField).toString();
        if (inItsFolder)
            Launcher::runInItsFolder(program);
        else
            Launcher::runProgram(program);
    });
}

const BrowseDecl& browseBrowsers()
{
    static const BrowseDecl p = [] {
        BrowseDecl d =
            referenceList("BROWSEBROWSERS", "Browsers, Editors  ...", "BROWSERS",
                          "100L(2)|FM*~Application Name~C@s40@?60L(2)|M~Version~C@s20@"
                          "100L(2)|M~Application Path~C@s200@",
                          {"BRO:APPLICAT_NAME", "BRO:VERSION", "BRO:EXE_PATH"},
                          {{"... by Application &Name", "BRO:APPLICATNAMEKEY"}}, "UPDATEBROWSERS");
        d.buttons = {{"&Run", "Click to run selected Web Browser",
                      [](BrowseEngine& list) { runHighlightedProgram(list, "BRO:EXE_PATH"); }}};
        return d;
    }();
    return p;
}

const FormDecl& updateBrowsers()
{
    static const FormDecl d = [] {
        FormDecl f = referenceForm("UPDATEBROWSERS", "BROWSERS", "BRO:exepathKEY",
                                   "Update Browsers / Editors  ...", "Adding a Web Browser Record",
                                   "Changing a Web Browser Record", "BRO:APPLICAT_NAME");
        f.tabs = {generalTab("General", {formEntry("&Name :", "BRO:APPLICAT_NAME", "@s40"),
                                         formEntry("Application &Path :", "BRO:EXE_PATH", "@s200"),
                                         formEntry("&Version :", "BRO:VERSION", "@s20"),
                                         formMemo("N&ote :", "BRO:DESCRIPTION")})};
        f.buttons = {{"&Run", "Click button to run this browser", [](FormEngine& form) {
                          allowIfTypedHere(form, "BRO:EXE_PATH");
                          Launcher::runInItsFolder(form.value("BRO:EXE_PATH").toString());
                      }}};
        return f;
    }();
    return d;
}

} // namespace koral
