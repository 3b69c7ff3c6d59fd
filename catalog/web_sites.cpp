#include "catalog/web_sites.h"

#include "catalog/colour_rules.h"
#include "catalog/launch_buttons.h"
#include "catalog/page_copies.h"
#include "catalog/reference_decl.h"
#include "catalog/url_duplicates.h"
#include "catalog/web_pages.h"
#include "data/record_buffer.h"

namespace koral {

namespace {

const QString EditTip = QStringLiteral(
    "Just enter or right-click to use COPY / PASTE - press ENTER  <---|  after pasting");
const QStringList NoteHints = {
    QStringLiteral("Enter text continuously without CR (carriage return) at the end of the line."),
    QStringLiteral("When using Copy / Paste you have to press ENTER after pasting !")};

FormFieldDecl withTip(FormFieldDecl f, const QString& tip)
{
    f.tip = tip;
    return f;
}

FormFieldDecl noHistory(FormFieldDecl f)
{
    f.history = false;
    return f;
}

} // namespace

const BrowseDecl& browseNetAddr()
{
    static const BrowseDecl p = [] {
        BrowseDecl d;
        d.procedure = "BROWSENETADDR";
        d.title = "Browse Items (Documents, URLs etc.)";
        d.file = "NETADDR";
        d.form = "UPDATENETADDR";
        d.format = "53L|FM*~ID~C@s10@?61L|M*~Follow-Up Date~C@d6@128L|M*~Title / "
                   "Name~C@s200@100L|M*~Category~C@s100@";
        d.columnFields = {"NET:NETADDR_ID", "NET:FOLLOW_UP_DATE", "NET:TITLE", "NET:TYPE"};
        d.hotFields = {"NET:URL", "NET:SHORT_DESCRIPTION", "NET:NOTE"};
        d.colours = [](const RecordBuffer& r, std::vector<BrowseColours>& c) {
            c[0] = flagColours(r, "NET:IMPORTANCE", "NET:TICK", true, false);
            c[1] = followUpColours(r.value("NET:FOLLOW_UP_DATE").toInt());
        };
        d.texts = {"Follow-Up Date:", "Red = overdue", "Blue = today()", "Green = future date"};

        BrowseSort category = sortOrder("Cat&egory", "NET:TYPEKEY", ThumbMode::Proportional);
        category.filter = "UPPER(NET:TYPE) = UPPER(BRW1::Sort3:Reset:WEB:TYPE)";
        category.range = BrowseRange{"NET:TYPE", "WEB:TYPE", "BRW1::Sort3:Reset:WEB:TYPE"};
        d.sorts = {sortOrder("&ID", "NET:NetAddrIDKey", ThumbMode::Proportional),
                   sortOrder("&FollowUp", "NET:FOLLOWUPDATEKEY", ThumbMode::Fixed),
                   sortOrder("&Title", "NET:TITLEKEY", ThumbMode::Fixed), category};
        // The title box of the first tabs is the entry locator of the title order.
        d.details = {{"Title :", "NET:TITLE", false, {1, 2}, {}, 3},
                     {"URL : ", "NET:URL"},
                     {{}, "NET:SHORT_DESCRIPTION", true},
                     {{}, "NET:NOTE", true}};

        d.hasSelect = false; // never opened as a lookup
        d.popup = BrowsePopup::SelectOnly;
        BrowseOwnButtonDecl globe = listRunButton(
            {}, "Click the globe to access selected Home Page", "NET:EXE_PATH", "NET:URL");
        globe.icon = ":/icons/globe.svg";
        d.buttons = {listLookupButton("&Select a Category", "SELECTWEBTYPES", 0), globe};
        return d;
    }();
    return p;
}

const FormDecl& updateNetAddr()
{
    static const FormDecl d = [] {
        FormDecl f =
            referenceForm("UPDATENETADDR", "NETADDR", "NET:NetAddrIDKey", "Update Item Information",
                          "Adding an item", "Changing an item", "NET:URL");
        f.primeToday = {"NET:DATE_ENTERED", "NET:DATE_UPDATED"};
        f.checkBeforeWrite = duplicateUrlWarning;
        f.afterWrite = keepCopyAfterWrite;

        FormFieldDecl file = withTip(formEntry("&File name/path :", "NET:FILENAME", "@s200"),
                                     "File Name of a stored document / graphic / web page");
        file.fileButton = true;
        f.tabs = {
            generalTab("&General",
                       {formEntry("&ID :", "NET:NETADDR_ID", "@s10"),
                        formDate("Entered :", "NET:DATE_ENTERED"),
                        formDate("Upda&ted :", "NET:DATE_UPDATED"), file,
                        noHistory(formDrop("B&rowser / Viewer :", "NET:EXE_PATH", 0)),
                        withTip(formEntry("Title / &Name :", "NET:TITLE", "@s200"),
                                "Title / Name of the web site"),
                        noHistory(formDrop("C&ategory :", "NET:TYPE", 1)),
                        noHistory(formDrop("&Key Terms :", "NET:KEYTERM", 2)),
                        enterCompletes(noHistory(withTip(formMemo("&URL :", "NET:URL"), EditTip))),
                        noHistory(withTip(formMemo("S&hort Description :", "NET:SHORT_DESCRIPTION"),
                                          EditTip)),
                        formCheck(" Follow-Up (unspecified)", "NET:FOLLOW_UP"),
                        formDate("Follow-Up Date :", "NET:FOLLOW_UP_DATE", true)}),
            listTab("&Details", -1,
                    {noHistory(withTip(formMemo({}, "NET:NOTE"),
                                       "Right click to COPY / PASTE - press ENTER <---| after "
                                       "pasting"))},
                    NoteHints),
            listTab("&Web Pages", 0,
                    {rowDisplay("URL :", "WEB1:URL"),
                     rowDisplay("Short Description :", "WEB1:SHORT_DESCRIPTION", true),
                     rowDisplay("Note :", "WEB1:NOTE", true)},
                    {"Access Page : "}),
            listTab("&Files", 1, {rowDisplay("Description :", "NET1:DESCRIPTION", true)},
                    {".jpg .gif, .bmp, .wmf files only", "For full size and other file",
                     "formats (.html,.doc,.pdf ...) "}),
            generalTab("&User defined fields",
                       {formEntry("UD &1 :", "NET:USERDEF01", "@s100"),
                        formEntry("UD &2 :", "NET:USERDEF02", "@s100"),
                        formEntry("UD &3 :", "NET:USERDEF03", "@s100"),
                        formEntry("UD &4 :", "NET:USERDEF04", "@s100"),
                        formDate("UD &5 :", "NET:USERDEF05"), formDate("UD &6 :", "NET:USERDEF06"),
                        formEntry("UD &7 :", "NET:USERDEF07", "@n-13.4"),
                        formEntry("UD &8 :", "NET:USERDEF08", "@n-13.4")}),
            generalTab(
                "&Kontakt / Accessdetails",
                {formEntry("U&ser ID :", "NET:USER_ID", "@s30"),
                 formPassword("&Password :", "NET:PASSWORD", "@s30"),
                 noHistory(formMemo("&Web Master :", "NET:WEBMASTER")),
                 formEntry("&Contact :", "NET:CONTACTPERSON", "@s40"),
                 withTip(formEntry("P&osition :", "NET:POSITION", "@s60"), "Position, function"),
                 noHistory(formMemo("&E-Mail :", "NET:EMAIL_ADDR")),
                 formEntry("P&hone :", "NET:PHONE", "@s20"),
                 formEntry("&Fax :", "NET:FAXNO", "@s20")})};
        f.tabs[4].hints = {"(Date Fields)", "(Amount Fields)"};
        f.outside = {formCheck(" Flag (I&mportant)", "NET:IMPORTANCE"),
                     formCheck(" Flag (all purpo&se)", "NET:TICK")};
        f.outside[0].textColour = colour::Red;

        // The browser list shows the browser of the item, or the first one
        // without changing the item; the category and key-term lists show
        // their display copies, which every refresh reads for the item.
        FormDropDecl browsers{"BROWSERS",
                              "BRO:APPLICATNAMEKEY",
                              {"BRO:APPLICAT_NAME"},
                              "BRO:EXE_PATH",
                              "BrowserShown",
                              "NET:EXE_PATH",
                              true};
        browsers.follows = "NET:EXE_PATH";
        browsers.firstWhenUnmatched = true;
        FormDropDecl categories{"WEBTYPES", "WEB:TypeKEY", {"WEB:TYPE"}, "WEB:TYPE",
                                "WEB:TYPE", "NET:TYPE",    true};
        FormDropDecl keyTerms{"KEYTERMS",    "KEY:KeytermKEY", {"KEY:KEYTERM"},
                              "KEY:KEYTERM", "KEY:KEYTERM",    "NET:KEYTERM",
                              true};
        f.lookups = {{"NET:TYPE", "WEBTYPES", "WEB:TYPE", "WEB:TypeKEY"},
                     {"NET:KEYTERM", "KEYTERMS", "KEY:KEYTERM", "KEY:KeytermKEY"}};
        f.drops = {browsers, categories, keyTerms};

        f.lists = {
            childList("BRW13", "WEBPAGES", "WEB1:NETADDRKEY", "WEB1:NETADDR_ID", "NET:NETADDR_ID",
                      "60L|FM*~Webpage ID~C@s10@60L|M*~Follow-Up Date~C@d6@200L|M*~Title~C@"
                      "s200@",
                      {"WEB1:WEBPAGE_ID", "WEB1:FOLLOW_UP_DATE", "WEB1:TITLE"},
                      {"WEB1:URL", "WEB1:SHORT_DESCRIPTION", "WEB1:NOTE", "WEB1:EXE_PATH"}),
            childList("BRW10", "NETFILES", "NET1:NETADDRKEY", "NET1:NETADDR_ID", "NET:NETADDR_ID",
                      "50L|FM*~ID~C@s10@?100L|M*~Title~C@s100@?100L|M*~File "
                      "Path~C@s200@60L|M*~Item (URL etc.)~C@s10@60L|M*~Webpage~C@s10@",
                      {"NET1:NETFILE_ID", "NET1:TITLE", "NET1:FILE_NAME", "NET1:NETADDR_ID",
                       "NET1:WEBPAGE_ID"},
                      {"NET1:DESCRIPTION", "NET1:VIEWER_PATH"})};
        f.lists[0].colours = webPageColours;
        f.lists[1].imageField = "NET1:FILE_NAME";

        FormButtonDecl globe = formRunButton({}, "Access Web Site on the Internet (Home Page)",
                                             "NET:EXE_PATH", "NET:URL");
        globe.icon = ":/icons/globe.svg";
        FormButtonDecl view =
            formRunButton({}, "View items in your Browser !", "NET:EXE_PATH", "NET:FILENAME");
        view.icon = ":/icons/select.svg";
        f.buttons = {globe, view, formStartButton("Pop-Up Item List", "LISTBOXHOMEPAGES"),
                     onTab(formRunButton("Access allocated Web Page", "Access allocated Web Page",
                                         "WEB1:EXE_PATH", "WEB1:URL"),
                           "&Web Pages"),
                     onTab(formStartButton("&Browse / Update Web Pages  ...", "BROWSEWEBPAGES"),
                           "&Web Pages"),
                     onTab(formRunButton("Requires external Image Viewer !",
                                         "External Image Viewer required", "NET1:VIEWER_PATH",
                                         "NET1:FILE_NAME"),
                           "&Files"),
                     // Starts the files list only: the item's mail program has nothing
                     // to do with its files.
                     onTab(formStartButton(
                               "&Browse/update Files (additional documents, downloaded files ...)",
                               "BROWSENETFILES"),
                           "&Files"),
                     keptCopyButton()};
        f.width = 420;
        f.height = 340;
        return f;
    }();
    return d;
}

const FormDecl& updateNetAddrViewer()
{
    static const FormDecl d = [] {
        FormDecl f = updateNetAddr();
        f.afterWrite = {}; // the viewer edition shows the copies it was given
        f.addingText = "Adding a Web Site";
        f.changingText = "Changing a Web Site";
        f.titledByAction = true;
        dropTabs(f, {"&User defined fields", "&Kontakt / Accessdetails"});
        f.buttons[0].tip = "Access this Web Site on the Internet (Home Page)";
        return f;
    }();
    return d;
}

const BrowseDecl& selectNetAddr()
{
    static const BrowseDecl p = [] {
        BrowseDecl d;
        d.procedure = "SELECTNETADDR";
        d.title = "Select an Item";
        d.file = "NETADDR";
        d.format = "60L(2)|FM*~ID~C@s10@?100L(2)|M*~Title / Name~C@s200@80L(2)|M*~Category / "
                   "Type~C@s40@";
        d.columnFields = {"NET:NETADDR_ID", "NET:TITLE", "NET:TYPE"};
        d.hotFields = {"NET:NOTE", "NET:URL", "NET:SHORT_DESCRIPTION"};
        d.colours = [](const RecordBuffer& r, std::vector<BrowseColours>& c) {
            c[0] = flagColours(r, "NET:IMPORTANCE", "NET:TICK", false, true);
        };
        d.sorts = {sortOrder("Sorted by &ID", "NET:NetAddrIDKey", ThumbMode::Proportional),
                   sortOrder("... by &Title / Name", "NET:TITLEKEY", ThumbMode::Proportional),
                   sortOrder("... by Category", "NET:TYPEKEY", ThumbMode::Proportional)};
        d.details = {{"Title :", "NET:TITLE"}, {"URL:", "NET:URL"}};
        d.hasInsert = d.hasChange = d.hasDelete = false;
        d.popup = BrowsePopup::SelectOnly;
        return d;
    }();
    return p;
}

} // namespace koral
