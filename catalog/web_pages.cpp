#include "catalog/web_pages.h"

#include "catalog/colour_rules.h"
#include "catalog/launch_buttons.h"
#include "catalog/page_copies.h"
#include "catalog/reference_decl.h"
#include "catalog/url_duplicates.h"
#include "data/record_buffer.h"

namespace koral {

namespace {

const QStringList PageDetails = {"WEB1:URL", "WEB1:SHORT_DESCRIPTION", "WEB1:NOTE"};

std::vector<BrowseDetailDecl> pageDetails()
{
    return {{"URL:", "WEB1:URL"}, {{}, "WEB1:SHORT_DESCRIPTION", true}, {{}, "WEB1:NOTE", true}};
}

FormFieldDecl tipped(FormFieldDecl f, const QString& tip, bool history = true)
{
    f.tip = tip;
    f.history = history;
    return f;
}

} // namespace

void webPageColours(const RecordBuffer& r, std::vector<BrowseColours>& c)
{
    c[0] = flagColours(r, "WEB1:IMPORTANCE", "WEB1:TICK", true, true);
    c[1] = followUpColours(r.value("WEB1:FOLLOW_UP_DATE").toInt());
    if (hasAccessDetails(r, "WEB1:USER_ID", "WEB1:PASSWORD"))
        c[2] = highlightedText(colour::Purple);
}

const BrowseDecl& browseWebPages()
{
    static const BrowseDecl p = [] {
        BrowseDecl d;
        d.procedure = "BROWSEWEBPAGES";
        d.title = "Web Pages allocated to an Item (Home Page)";
        d.file = "WEBPAGES";
        d.form = "UPDATEWEBPAGES";
        d.format = "60L(2)|FM*~Web Page ID~C(0)@s10@?60L(2)|M*~Follow-Up Date~C(0)@d6@"
                   "100L(2)|M*~Title / Name of page~C(0)@s200@65L(2)|M*~Item ID~C(0)@s10@"
                   "200L(2)|M*~Browser / Editor Path~C(0)@s200@";
        d.columnFields = {"WEB1:WEBPAGE_ID", "WEB1:FOLLOW_UP_DATE", "WEB1:TITLE", "WEB1:NETADDR_ID",
                          "WEB1:EXE_PATH"};
        d.hotFields = PageDetails;
        d.colours = webPageColours;
        d.texts = {"Follow-Up Date:", "Red = overdue", "Blue = today", "Green = future date"};

        BrowseSort item = sortOrder("... by Item ID", "WEB1:NETADDRKEY", ThumbMode::Fixed);
        item.filter = "UPPER(WEB1:NETADDR_ID) = UPPER(BRW1::Sort1:Reset:NET:NETADDR_ID)";
        item.range =
            BrowseRange{"WEB1:NETADDR_ID", "NET:NETADDR_ID", "BRW1::Sort1:Reset:NET:NETADDR_ID"};
        d.sorts = {sortOrder("... by &Web Page ID", "WEB1:WEBPAGEIDKey", ThumbMode::Proportional),
                   item,
                   sortOrder("... by &Follow-Up Date", "WEB1:FOLOWUPDATEKEY", ThumbMode::Fixed),
                   sortOrder("... by &Title", "WEB1:TITLEKEY", ThumbMode::Fixed)};
        d.details = pageDetails();
        d.popup = BrowsePopup::SelectOnly;
        d.buttons = {listLookupButton("&Select an Item", "SELECTNETADDR", 2),
                     listStartButton("Pop-Up Item List", "LISTBOXHOMEPAGES"),
                     listRunButton("Access selected Web Page", "Access selected Web Page",
                                   "WEB1:EXE_PATH", "WEB1:URL")};
        return d;
    }();
    return p;
}

const FormDecl& updateWebPages()
{
    static const FormDecl d = [] {
        FormDecl f =
            referenceForm("UPDATEWEBPAGES", "WEBPAGES", "WEB1:WEBPAGEIDKey",
                          "Update additional Web Pages (allocated to an item or a home page)",
                          "Adding a  Web Page Record", "Changing a Web Page Record", "WEB1:URL");
        f.primeToday = {"WEB1:DATE_ENTERED", "WEB1:DATE_UPDATED"};
        f.checkBeforeWrite = duplicateUrlWarning;
        f.afterWrite = keepCopyAfterWrite;

        FormFieldDecl file = formEntry("&File Name / Path :", "WEB1:FILENAME", "@s200");
        file.fileButton = true;
        f.tabs = {
            generalTab(
                "&General",
                {formEntry("Web Page &ID :", "WEB1:WEBPAGE_ID", "@s10"),
                 formDate("Entered :", "WEB1:DATE_ENTERED"),
                 formDate("&Updated :", "WEB1:DATE_UPDATED"),
                 enterCompletes(tipped(formMemo("UR&L :", "WEB1:URL"),
                                       "Just enter or right-click to paste URL here (press "
                                       "ENTER  <---|  when done)",
                                       false)),
                 tipped(formMemo("S&hort Description :", "WEB1:SHORT_DESCRIPTION"),
                        "Paste Short Description, search Criteria etc. - press ENTER <--| after "
                        "pasting",
                        false),
                 tipped(formEntry("Title / &Name :", "WEB1:TITLE", "@s200"),
                        "Title / Name of the Web Page"),
                 formDate("Follow-&Up Date  :", "WEB1:FOLLOW_UP_DATE", true),
                 tipped(formDrop("Ite&m ID (Home Page) :", "WEB1:NETADDR_ID", 0), {}, false),
                 tipped(formDrop("&Key Terms :", "WEB1:KEYTERM", 1), {}, false), file,
                 tipped(formDrop("&Browser / Editor :", "WEB1:EXE_PATH", 2), {}, false)}),
            listTab("&Details", -1, {tipped(formMemo({}, "WEB1:NOTE"), {}, false)},
                    {"Enter text continuously without CR (carriage return) at the end of the line.",
                     "When using Copy / Paste you have to press ENTER after pasting !"}),
            listTab("&Files allocated to this page", 0,
                    {rowDisplay("Description :", "NET1:DESCRIPTION", true)},
                    {".jpg, .gif, .bmp, .wmf files only", "are displayed", "also other formats",
                     "[ .html, .doc, .pdf ]"}),
            generalTab("&Access Details", {formEntry("&User ID :", "WEB1:USER_ID", "@s30"),
                                           formPassword("&Password :", "WEB1:PASSWORD", "@s30")})};
        f.outside = {formCheck("Flag (Impor&tance)", "WEB1:IMPORTANCE"),
                     formCheck(" All purpose Flag", "WEB1:TICK")};

        // The item list's variable is the page's own field: a new page whose
        // item is blank takes the first item.
        FormDropDecl items{"NETADDR",
                           "NET:NetAddrIDKey",
                           {"NET:NETADDR_ID", "NET:FOLLOW_UP_DATE", "NET:TITLE"},
                           "NET:NETADDR_ID",
                           "WEB1:NETADDR_ID",
                           "WEB1:NETADDR_ID"};
        items.pictures = {"@s10", "@d6", "@s200"};
        FormDropDecl keyTerms{"KEYTERMS",    "KEY:KeytermKEY", {"KEY:KEYTERM"},
                              "KEY:KEYTERM", "KeyTermShown",   "WEB1:KEYTERM",
                              true};
        keyTerms.follows = "WEB1:KEYTERM";
        FormDropDecl browsers{"BROWSERS",
                              "BRO:APPLICATNAMEKEY",
                              {"BRO:APPLICAT_NAME"},
                              "BRO:EXE_PATH",
                              "BrowserShown",
                              "WEB1:EXE_PATH",
                              true};
        browsers.follows = "WEB1:EXE_PATH";
        f.drops = {items, keyTerms, browsers};

        FormListDecl files = childList(
            "BRW11", "NETFILES", "NET1:WEBPAGEIDKEY", "NET1:WEBPAGE_ID", "WEB1:WEBPAGE_ID",
            "50L|FM*~ID~C@s10@?100L|M*~Item Name / Title~C@s100@100L|M*~File Name~C@s200@",
            {"NET1:NETFILE_ID", "NET1:TITLE", "NET1:FILE_NAME"},
            {"NET1:DESCRIPTION", "NET1:VIEWER_PATH"});
        files.takesToolbar = true;
        files.imageField = "NET1:FILE_NAME";
        f.lists = {files};
        f.retakeToolbarOnFirstTab = true;

        f.buttons = {
            formRunButton("Access this Web Page on the Internet",
                          "Access this Web Page on the Internet", "WEB1:EXE_PATH", "WEB1:URL"),
            formStartButton("Pop-Up Web Pages", "LISTBOXWEBPAGES"),
            formRunButton("View File in your Browser", "View File in your Browser", "WEB1:EXE_PATH",
                          "WEB1:FILENAME"),
            onTab(formRunButton("View File", "View File", "NET1:VIEWER_PATH", "NET1:FILE_NAME"),
                  "&Files allocated to this page"),
            onTab(formStartButton("&Browse / Update allocated files ...", "BROWSENETFILES"),
                  "&Files allocated to this page"),
            keptCopyButton()};
        f.width = 420;
        f.height = 330;
        return f;
    }();
    return d;
}

const FormDecl& updateWebPagesViewer()
{
    static const FormDecl d = [] {
        FormDecl f = updateWebPages();
        f.afterWrite = {}; // the viewer edition shows the copies it was given
        dropTabs(f, {"&Access Details"});
        f.outside[0].prompt = "Flag (impor&tant)";
        return f;
    }();
    return d;
}

const BrowseDecl& selectWebPages()
{
    static const BrowseDecl p = [] {
        BrowseDecl d;
        d.procedure = "SELECTWEBPAGES";
        d.title = "Select a Web Page";
        d.file = "WEBPAGES";
        d.format = "60L(2)|FM*~Web Page ID~C@s10@?60L(2)|M*~Home Page ID~C@s10@"
                   "60L(2)|M*~Follow-Up Date~C@d6@100L(2)|M*~Title / Name of Page~C@s200@";
        d.columnFields = {"WEB1:WEBPAGE_ID", "WEB1:NETADDR_ID", "WEB1:FOLLOW_UP_DATE",
                          "WEB1:TITLE"};
        d.hotFields = PageDetails;
        d.colours = [](const RecordBuffer& r, std::vector<BrowseColours>& c) {
            c[0] = flagColours(r, "WEB1:IMPORTANCE", "WEB1:TICK", false, true);
            if (hasAccessDetails(r, "WEB1:USER_ID", "WEB1:PASSWORD"))
                c[1] = highlightedText(colour::Magenta);
            c[2] = followUpColours(r.value("WEB1:FOLLOW_UP_DATE").toInt(), true);
        };
        d.sorts = {sortOrder("Sorted by Web &Page ID", "WEB1:WEBPAGEIDKey", ThumbMode::Fixed),
                   sortOrder("... by Home Page", "WEB1:NETADDRKEY", ThumbMode::Fixed)};
        d.details = pageDetails();
        d.hasInsert = d.hasChange = d.hasDelete = false;
        d.popup = BrowsePopup::SelectOnly;
        return d;
    }();
    return p;
}

} // namespace koral
