#include "catalog/category_trees.h"

#include "catalog/colour_rules.h"

namespace koral {

namespace {

constexpr qint32 Black = 0, Red = 255, Green = 32768, Yellow = 65535, Navy = 8388608,
                 Purple = 8388736;

bool blank(const RecordBuffer& r, const char* field)
{
    return r.value(QString::fromLatin1(field)).toString().trimmed().isEmpty();
}

BrowseColours categoryColours(const RecordBuffer& r)
{
    if (blank(r, "WEB:IMPORTANCE"))
        return {Green, -1, Black, Yellow};
    return {Red, -1, Red, Yellow};
}

// Items and pages: purple where a user ID or password is kept, whatever the
// importance; red when important; navy otherwise.
BrowseColours recordColours(const RecordBuffer& r, const char* userId, const char* password,
                            const char* importance)
{
    const qint32 c = hasAccessDetails(r, QString::fromLatin1(userId), QString::fromLatin1(password))
                         ? Purple
                     : blank(r, importance) ? Navy
                                            : Red;
    return {c, -1, c, Yellow};
}

// The level table both trees share; the shown fields differ.
TreeDecl categoryTree(const char* item, const char* page, const char* file)
{
    TreeDecl d;
    d.levels = {
        {"WEBTYPES",
         "WEB:TypeKEY",
         {},
         {},
         "WEB:TYPE",
         categoryColours,
         2,
         {"WEB:NOTE"},
         "UPDATEWEBTYPES"},
        {"NETADDR",
         "NET:TYPEKEY",
         "NET:TYPE",
         "WEB:TYPE",
         QString::fromLatin1(item),
         [](const RecordBuffer& r) {
             return recordColours(r, "NET:USER_ID", "NET:PASSWORD", "NET:IMPORTANCE");
         },
         2,
         {"NET:URL", "NET:EMAIL_ADDR", "NET:WEBMASTER", "NET:SHORT_DESCRIPTION", "NET:NOTE"},
         "UPDATENETADDR"},
        {"WEBPAGES",
         "WEB1:NETADDRKEY",
         "WEB1:NETADDR_ID",
         "NET:NETADDR_ID",
         QString::fromLatin1(page),
         [](const RecordBuffer& r) {
             return recordColours(r, "WEB1:USER_ID", "WEB1:PASSWORD", "WEB1:IMPORTANCE");
         },
         2,
         {"WEB1:URL", "WEB1:SHORT_DESCRIPTION", "WEB1:NOTE"},
         "UPDATEWEBPAGES"},
        {"NETFILES",
         "NET1:WEBPAGEIDKEY",
         "NET1:WEBPAGE_ID",
         "WEB1:WEBPAGE_ID",
         QString::fromLatin1(file),
         {},
         1,
         {"NET1:DESCRIPTION"},
         "UPDATENETFILES"},
    };
    return d;
}

} // namespace

const TreeDecl& treeWebSitesByCategory()
{
    static const TreeDecl d = [] {
        TreeDecl t = categoryTree("NET:URL", "WEB1:URL", "NET1:FILE_NAME");
        t.procedure = QStringLiteral("TREEWEBSITESBYCATEGORY");
        t.title = QStringLiteral(
            "Items sorted by Category / URL (Web Site Address) and allocated Web Pages");
        t.icon = QStringLiteral(":/icons/globe.svg"); // the web's globe
        t.rootText = QStringLiteral("Web Sites sorted by (Business) Category / URL + Web Pages");
        t.legend = QStringLiteral("   Web sites (URLs) listed in \"purple\" may have a ( "
                                  "confidential ) password or user ID.");
        t.changeText = QStringLiteral("&Change ");
        t.popup = QStringLiteral("&Insert|&Change |&Delete|-|&Expand All|Co&ntract All");
        return t;
    }();
    return d;
}

const TreeDecl& treeByCategoryTitle(Edition edition)
{
    static const TreeDecl full = [] {
        TreeDecl t = categoryTree("NET:TITLE", "WEB1:TITLE", "NET1:TITLE");
        t.procedure = QStringLiteral("TREEBYCATEGORYTITLE");
        t.title = QStringLiteral("Items listed by: Category, Title, Web Pages, individual Files");
        t.icon = QStringLiteral(":/icons/tree.svg");
        t.rootText = QStringLiteral("Web Sites sorted by (Business) Category / Title + Web Pages");
        t.legend = QStringLiteral("[ Items in purple may contain confidential passwords and IDs ]");
        return t;
    }();
    static const TreeDecl viewer = [] {
        TreeDecl t = full;
        t.legend.clear();
        return t;
    }();
    return edition == Edition::Viewer ? viewer : full;
}

} // namespace koral
