#include "catalog/viewers.h"

#include "catalog/browsers.h"
#include "catalog/launch_buttons.h"
#include "catalog/reference_decl.h"
#include "engine/form_engine.h"
#include "engine/launcher.h"

namespace koral {

const BrowseDecl& browseViewers()
{
    static const BrowseDecl p = [] {
        BrowseDecl d = referenceList(
            "BROWSEVIEWERS", "Viewer Applications", "VIEWERS",
            "100L(2)|FM~Viewer Name~C@s40@?80L(2)|M~Version~C@s20@70L(2)|M~Viewer Path~@s200@",
            {"VIE:VIEWER_NAME", "VIE:VERSION", "VIE:VIEWER_PATH"},
            {{"... by Viewer Application &Name", "VIE:VIEWERNAMEKEY"}}, "UPDATEVIEWERS");
        // The process's folder is the data folder and stays so: the viewer
        // runs in its own folder, and no fixed folder is made current after it.
        d.buttons = {{"&Run", "Click to run selected Viewer Application",
                      [](BrowseEngine& list) { runHighlightedProgram(list, "VIE:VIEWER_PATH"); }}};
        return d;
    }();
    return p;
}

const FormDecl& updateViewers()
{
    static const FormDecl d = [] {
        FormDecl f = referenceForm("UPDATEVIEWERS", "VIEWERS", "VIE:VIEWPATHKey",
                                   "Update Viewer Applications", "Adding a Viewer Application",
                                   "Changing a Viewer Application", "VIE:VIEWER_NAME");
        f.tabs = {generalTab("&General", {formEntry("Viewer &Name :", "VIE:VIEWER_NAME", "@s40"),
                                          formEntry("Viewer &Path :", "VIE:VIEWER_PATH", "@s200"),
                                          formEntry("&Version :", "VIE:VERSION", "@s20"),
                                          formMemo("&Description :", "VIE:DESCRIPTION")})};
        f.buttons = {{"&Run", "Click button to run Viewer Application", [](FormEngine& form) {
                          allowIfTypedHere(form, "VIE:VIEWER_PATH");
                          Launcher::runInItsFolder(form.value("VIE:VIEWER_PATH").toString());
                      }}};
        return f;
    }();
    return d;
}

} // namespace koral
