#include "catalog/quick_lists.h"

#include "catalog/launch_buttons.h"
#include "catalog/reference_decl.h"

namespace koral {

namespace {

// A quick list: one unnamed order by the file's key, no locator, range, form,
// record buttons or popup menu; Close and Help only, and its own buttons.
BrowseDecl quickList(const QString& procedure, const QString& title, const QString& file,
                     const QString& key, const QString& format, const QStringList& columns)
{
    BrowseDecl d = referenceList(procedure, title, file, format, columns, {{QString(), key}}, {});
    d.sorts.front().locator = LocatorKind::None;
    d.hasInsert = d.hasChange = d.hasDelete = d.hasSelect = false;
    d.popup = BrowsePopup::None;
    return d;
}

// Runs programField with argumentField of the highlighted record (see
// runHighlightedWith); on an empty list nothing starts.
BrowseOwnButtonDecl launchButton(const QString& prompt, const QString& tip, const QString& icon,
                                 const QString& programField, const QString& argumentField)
{
    BrowseOwnButtonDecl b = listRunButton(prompt, tip, programField, argumentField);
    b.icon = icon;
    return b;
}

BrowseDetailDecl detail(const QString& prompt, const QString& field, const QString& picture)
{
    BrowseDetailDecl d;
    d.prompt = prompt;
    d.field = field;
    d.picture = picture;
    return d;
}

const QString WebIcon = QStringLiteral(":/icons/globe.svg");
const QString MagnifierIcon = QStringLiteral(":/icons/locate.svg");

// The URL and the locally stored copy of a page or item: shown below the
// list, and opened in the record's browser by the web and magnifier buttons.
void onlineAndLocally(BrowseDecl& d, const QString& prefix, const QString& onlineTip,
                      const QString& localTip)
{
    const QString program = prefix + QStringLiteral(":EXE_PATH");
    const QString url = prefix + QStringLiteral(":URL");
    const QString local = prefix + QStringLiteral(":FILENAME");
    d.details = {detail("URL:", url, "s255"), detail("Local:", local, "s200")};
    d.buttons = {launchButton("View online:", onlineTip, WebIcon, program, url),
                 launchButton("View locally:", localTip, MagnifierIcon, program, local)};
}

} // namespace

const BrowseDecl& listBoxInternetCategories()
{
    static const BrowseDecl d = [] {
        BrowseDecl p = quickList("LISTBOXINTERNETCATEGORIES", "Categories", "WEBTYPES",
                                 "WEB:TypeKEY", "400L(2)|M~Category~C@s100@?", {"WEB:TYPE"});
        // Buttons keep their size and edges when the window is resized.
        p.resizeMode = 2;
        return p;
    }();
    return d;
}

const BrowseDecl& listBoxWebPages()
{
    static const BrowseDecl d = [] {
        BrowseDecl p = quickList(
            "LISTBOXWEBPAGES", "Pop-Up Web Pages", "WEBPAGES", "WEB1:WEBPAGEIDKey",
            "60L(2)|FM*~Web Page ID~C@s10@?120L(2)|M*~Title / Name~C@s200@200L(2)|M*~URL~C@s255@"
            "200L(2)|M*~File name / path~C@s200@60L(2)|M*~Item ID~C@s10@",
            {"WEB1:WEBPAGE_ID", "WEB1:TITLE", "WEB1:URL", "WEB1:FILENAME", "WEB1:NETADDR_ID"});
        p.otherFiles = {"NETADDR"};
        onlineAndLocally(p, "WEB1", "Access page online", "View locally stored page");
        return p;
    }();
    return d;
}

const BrowseDecl& listBoxHomePages()
{
    static const BrowseDecl d = [] {
        BrowseDecl p =
            quickList("LISTBOXHOMEPAGES", "Pop-Up Item List", "NETADDR", "NET:NetAddrIDKey",
                      "60L(2)|FM~Item ID~C@s10@?120L(2)|M~Title / Name~C@s200@"
                      "200L(2)|M~URL~C@s255@100L(2)|M~Category~C@s100@",
                      {"NET:NETADDR_ID", "NET:TITLE", "NET:URL", "NET:TYPE"});
        p.hotFields = {"NET:FILENAME"};
        onlineAndLocally(p, "NET", "View Homepage online",
                         "View Home Page offline (stored locally)");
        p.buttons.front().help = QStringLiteral("View Homepage ONLINE");
        return p;
    }();
    return d;
}

const BrowseDecl& listBoxNetFiles()
{
    static const BrowseDecl d = [] {
        BrowseDecl p =
            quickList("LISTBOXNETFILES", "Pop-Up Files", "NETFILES", "NET1:NetFileIDKey",
                      "60L(2)|FM~File ID~C@s10@?100L(2)|M~Title / Name~C@s100@"
                      "60L(2)|M~Item ID~C@s10@60L(2)|M~Web Page ID~C@s10@",
                      {"NET1:NETFILE_ID", "NET1:TITLE", "NET1:NETADDR_ID", "NET1:WEBPAGE_ID"});
        p.hotFields = {"NET1:FILE_NAME", "NET1:VIEWER_PATH"};
        p.details = {detail("Stored at: ", "NET1:FILE_NAME", "s200")};
        p.listHelp = QStringLiteral("Browsing Records");
        p.buttons = {launchButton("View file:", "View selected file", MagnifierIcon,
                                  "NET1:VIEWER_PATH", "NET1:FILE_NAME")};
        return p;
    }();
    return d;
}

const std::vector<const BrowseDecl*>& quickLists()
{
    static const std::vector<const BrowseDecl*> all{
        &listBoxInternetCategories(), &listBoxWebPages(), &listBoxHomePages(), &listBoxNetFiles()};
    return all;
}

} // namespace koral
