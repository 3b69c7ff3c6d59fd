#include "catalog/web_types.h"

#include "catalog/launch_buttons.h"
#include "catalog/reference_decl.h"

namespace koral {

const BrowseDecl& selectWebTypes()
{
    static const BrowseDecl p = [] {
        BrowseDecl d = referenceList("SELECTWEBTYPES", "Select a Category", "WEBTYPES",
                                     "80L(2)|FM*~Category~C@s100@?", {"WEB:TYPE"},
                                     {{"Categories", "WEB:TypeKEY"}}, {});
        // A lookup only: the list and its Select button.
        d.hasInsert = d.hasChange = d.hasDelete = false;
        d.popup = BrowsePopup::SelectOnly;
        return d;
    }();
    return p;
}

const BrowseDecl& browseWebTypes()
{
    static const BrowseDecl p =
        referenceList("BROWSEWEBTYPES", "Categories", "WEBTYPES", "100L(2)|FM*~Category~C@s100@?",
                      {"WEB:TYPE"}, {{"Category", "WEB:TypeKEY"}}, "UPDATEWEBTYPES");
    return p;
}

const FormDecl& updateWebTypes()
{
    static const FormDecl d = [] {
        FormDecl f =
            referenceForm("UPDATEWEBTYPES", "WEBTYPES", "WEB:TypeKEY", "Update Categories",
                          "Adding a Web Site Category", "Changing a Web Site Category", "WEB:TYPE");
        f.tabs = {generalTab("&General", {formEntry("&Category :", "WEB:TYPE", "@s100"),
                                          formMemo("&Description :", "WEB:NOTE"),
                                          formCheck(" Category is important", "WEB:IMPORTANCE")})};
        f.primeToday = {"WEB:DATE_ENTERED", "WEB:DATE_UPDATED"};
        // The categories there are, beside the form.
        FormButtonDecl categories =
            formStartButton("Pop-Up Categories", "LISTBOXINTERNETCATEGORIES");
        categories.tip = "All categories in a pop-up list";
        f.buttons = {categories};
        return f;
    }();
    return d;
}

} // namespace koral
