#include "email/email_tree.h"

namespace koral {

namespace {

constexpr qint32 Black = 0, Red = 255, Green = 32768, Yellow = 65535, Navy = 8388608;

BrowseColours categoryColours(const RecordBuffer& r)
{
    if (r.value(QStringLiteral("EMC:IMPORTANCE")).toString().trimmed().isEmpty())
        return {Green, -1, Black, Yellow};
    return {Red, -1, Red, Yellow};
}

} // namespace

const TreeDecl& treeEmailByCategory()
{
    static const TreeDecl d = [] {
        TreeDecl t;
        t.procedure = QStringLiteral("TREEEMAILBYCATEGORY");
        t.title = QStringLiteral("E-Mail Addresses (allocated to Categories)");
        t.icon = QStringLiteral("WWW.ICO");
        t.rootText = QStringLiteral("E-Mail Addresses (allocated to Categories)");
        t.hints = {QStringLiteral("Ctrl --->"), QStringLiteral("to expand / contract"),
                   QStringLiteral("Ctrl <---")};
        // An insert on an address adds another to its category, on a category
        // an address filed there, on the root a category.
        t.levels = {
            {"EMCATEG",
             "EMC:EMAILCategoryKEY",
             {},
             {},
             "EMC:EMAIL_CATEGORY",
             categoryColours,
             2,
             {"EMC:NOTE"},
             "UPDATEEMCATEG"},
            {"EMAIL",
             "EMA:EMAILCATEGORYKEY",
             "EMA:EMAIL_CATEGORY",
             "EMC:EMAIL_CATEGORY",
             "EMA:EMAIL_ADDRESS",
             [](const RecordBuffer&) {
                 return BrowseColours{Navy, -1, Navy, Yellow};
             },
             1,
             {"EMA:URL", "EMA:EMAIL_ADDRESS", "EMA:NOTE"},
             "UPDATEEMAIL"},
        };
        return t;
    }();
    return d;
}

} // namespace koral
