#include "email/email_categories.h"

#include "catalog/reference_decl.h"

namespace koral {

namespace {

constexpr qint32 Red = 255;
constexpr qint32 Yellow = 65535;

// The addresses filed under the form's category, letter case aside; an
// insert from the list files the new address under it.
FormListDecl addressesOfCategory()
{
    FormListDecl l;
    l.procedure = "BRW2";
    l.file = "EMAIL";
    l.key = "EMA:EMAILCATEGORYKEY";
    l.resetName = "BRW2::Sort1:Reset:EMC:EMAIL_CATEGORY";
    l.filter = "UPPER(EMA:EMAIL_CATEGORY) = UPPER(" + l.resetName + ")";
    l.resetField = "EMC:EMAIL_CATEGORY";
    l.rangeField = "EMA:EMAIL_CATEGORY";
    l.format = "60L(2)|FM~E-Mail ID~C@s10@?80L(2)|M~E-Mail Category~C@s40@80L(2)|M~Contact "
               "Person~@s40@80L(2)|M~Name Company~@s60@";
    l.columns = {"EMA:EMAIL_ID", "EMA:EMAIL_CATEGORY", "EMA:CONTACT", "EMA:NAME_COMPANY"};
    l.updates = true;
    l.form = "UPDATEEMAIL";
    return l;
}

} // namespace

const BrowseDecl& browseEmailCategories()
{
    static const BrowseDecl p = [] {
        BrowseDecl d =
            referenceList("BROWSEEMAILCATEGORIES", "Browse E-Mail Categories", "EMCATEG",
                          "100L(2)|FM*~E-Mail Category~C@s40@?", {"EMC:EMAIL_CATEGORY"},
                          {{"E-Mail &Category", "EMC:EMAILCategoryKEY"}}, "UPDATEEMCATEG");
        d.hotFields = {"EMC:NOTE"};
        // An important category shows red.
        d.colours = [](const RecordBuffer& record, std::vector<BrowseColours>& columns) {
            if (record.value(QStringLiteral("EMC:IMPORTANCE")).toString().trimmed().isEmpty())
                return;
            for (BrowseColours& c : columns)
                c = {Red, -1, Red, Yellow};
        };
        return d;
    }();
    return p;
}

const FormDecl& updateEmCateg()
{
    static const FormDecl d = [] {
        FormDecl f = referenceForm("UPDATEEMCATEG", "EMCATEG", "EMC:EMAILCategoryKEY",
                                   "Update E-Mail Category", "Adding an E-Mail Category",
                                   "Changing an E-Mail Category", "EMC:EMAIL_CATEGORY");
        f.titleFullWidth = true;
        f.lists = {addressesOfCategory()};
        FormFieldDecl note = formMemo("&Description :", "EMC:NOTE");
        note.history = false;
        FormTabDecl addresses;
        addresses.text = "&E-Mail addresses in this Category";
        addresses.list = 0;
        f.tabs = {generalTab("&General",
                             {formEntry("E-Mail &Category :", "EMC:EMAIL_CATEGORY", "@s40"), note}),
                  addresses};
        f.outside = {formCheck(" &Tick to mark Category as important", "EMC:IMPORTANCE")};
        f.width = 320;
        // Tall enough for the list of addresses with its buttons.
        f.height = 300;
        return f;
    }();
    return d;
}

} // namespace koral
