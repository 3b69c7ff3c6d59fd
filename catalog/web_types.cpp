#include "catalog/web_types.h"

#include "catalog/reference_decl.h"

namespace koral {

const BrowseProcedure& selectWebTypes()
{
    static const BrowseProcedure p = [] {
        BrowseProcedure d = referenceList("SELECTWEBTYPES", "Select a Category", "WEBTYPES",
                                          "80L(2)|FM*~Category~C@s100@?", {"WEB:TYPE"},
                                          {{"Categories", "WEB:TypeKEY"}}, {});
        // A lookup only: the list and its Select button.
        d.list.hasInsert = d.list.hasChange = d.list.hasDelete = false;
        d.list.popup = BrowsePopup::SelectOnly;
        return d;
    }();
    return p;
}

const BrowseProcedure& browseWebTypes()
{
    static const BrowseProcedure p =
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
        return f;
    }();
    return d;
}

} // namespace koral
