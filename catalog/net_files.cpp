#include "catalog/net_files.h"

#include "catalog/launch_buttons.h"
#include "catalog/reference_decl.h"

namespace koral {

namespace {

// An order over the files of one item or page: the entry names the item or
// page whose files the list shows.
BrowseSort rangeSort(const QString& tab, const QString& key, const QString& field,
                     const QString& bound, int order, const QString& prompt)
{
    BrowseSort s = sortOrder(tab, key, ThumbMode::Proportional);
    const QString copy = "BRW1::Sort" + QString::number(order) + ":Reset:" + bound;
    s.filter = "UPPER(" + field + ") = UPPER(" + copy + ")";
    s.range = BrowseRange{field, bound, copy};
    s.locator = LocatorKind::Entry;
    s.entryPrompt = prompt;
    return s;
}

// Each drop list of the form shows the file's own field without changing it
// when it names no entry.
FormDropDecl shownBy(const QString& file, const QString& key, const QString& column,
                     const QString& value, const QString& shown, const QString& field)
{
    FormDropDecl d{file, key, {column}, value, shown, field, true};
    d.follows = field;
    return d;
}

FormFieldDecl dropOf(const QString& prompt, const QString& field, int drop)
{
    FormFieldDecl f = formDrop(prompt, field, drop);
    f.history = false;
    return f;
}

} // namespace

const BrowseDecl& browseNetFiles()
{
    static const BrowseDecl p = [] {
        BrowseDecl d;
        d.procedure = "BROWSENETFILES";
        d.title = "Browse additional files (allocated to Items / Web Pages)";
        d.file = "NETFILES";
        d.form = "UPDATENETFILES";
        d.format = "50L(2)|FM*~ID~C@s10@?100L(2)|M*~Title / Name~C@s100@60L(2)|M*~Item "
                   "ID~C@s10@60L(2)|M*~Web Page ID~C@s10@100L(2)|M*~File Path~C(0)@s200@"
                   "100L(2)|M*~Viewer Application~C@s200@";
        d.columnFields = {"NET1:NETFILE_ID", "NET1:TITLE",     "NET1:NETADDR_ID",
                          "NET1:WEBPAGE_ID", "NET1:FILE_NAME", "NET1:VIEWER_PATH"};
        d.hotFields = {"NET1:DESCRIPTION"};
        d.imageField = "NET1:FILE_NAME"; // the window's first control
        d.texts = {".JPG, .GIF, .BMP,", ".WMF, .ICO, .PCX only !",
                   "For full size - and the other file", "formats (.html, .doc, .pdf etc.)"};
        d.sorts = {sortOrder("&ID", "NET1:NetFileIDKey", ThumbMode::Proportional),
                   sortOrder("&File Name / Title", "NET1:TITLEKEY", ThumbMode::Proportional),
                   rangeSort("... by I&tem ID", "NET1:NETADDRKEY", "NET1:NETADDR_ID",
                             "NET:NETADDR_ID", 2, "Item ID:"),
                   rangeSort("... by Web &Page", "NET1:WEBPAGEIDKEY", "NET1:WEBPAGE_ID",
                             "WEB1:WEBPAGE_ID", 3, "Web Page ID:"),
                   sortOrder("... p&hys. Path", "NET1:FILENAMEKEY", ThumbMode::Fixed)};
        d.details = {{{}, "NET1:DESCRIPTION", true}};
        BrowseOwnButtonDecl zoom =
            listRunButton({}, "View the file full size", "NET1:VIEWER_PATH", "NET1:FILE_NAME");
        zoom.icon = ":/icons/locate.svg";
        d.buttons = {listLookupButton("Se&lect Home Page", "SELECTNETADDR", 3),
                     listLookupButton("S&elect Web Page", "SELECTWEBPAGES", 4), zoom};
        return d;
    }();
    return p;
}

const FormDecl& updateNetFiles()
{
    static const FormDecl d = [] {
        FormDecl f =
            referenceForm("UPDATENETFILES", "NETFILES", "NET1:NetFileIDKey",
                          "Files (graphics, documents ... ) allocated to Items and/or Web Pages",
                          "Adding a File", "Changing a File", "NET1:FILE_NAME");
        f.primeToday = {"NET1:DATE_ENTERED", "NET1:DATE_UPDATED"};
        FormFieldDecl id = formEntry("File &ID :", "NET1:NETFILE_ID", "@s10");
        id.refreshesImages = true;
        FormFieldDecl file = formEntry("&File Name/Path :", "NET1:FILE_NAME", "@s200");
        file.fileButton = true;
        file.refreshesImages = true;
        FormFieldDecl description = formMemo({}, "NET1:DESCRIPTION");
        description.history = false;
        f.tabs = {generalTab("&General", {id, formDate("Entered :", "NET1:DATE_ENTERED"),
                                          formDate("&Updated :", "NET1:DATE_UPDATED"),
                                          formDate("F&ollow-Up :", "NET1:FOLLOW_UP_DATE", true),
                                          formEntry("File &Title/Name :", "NET1:TITLE", "@s100"),
                                          dropOf("Item ID/&Home Page :", "NET1:NETADDR_ID", 0),
                                          dropOf("allocat. Web &Page :", "NET1:WEBPAGE_ID", 1),
                                          formImage({}, "NET1:FILE_NAME", 60), file,
                                          dropOf("&Viewer Application :", "NET1:VIEWER_PATH", 2)}),
                  listTab("&Description", -1, {description},
                          {"Enter text continuously without CR (carriage return) at the end of "
                           "the line.",
                           "When using Copy / Paste you have to press ENTER after pasting !"}),
                  generalTab("D&isplay Graphics ( .bmp, .jpg, .gif, .wmf, .ico, .pcx )",
                             {formImage("Full size:", "NET1:FILE_NAME")})};
        f.drops = {shownBy("NETADDR", "NET:NetAddrIDKey", "NET:NETADDR_ID", "NET:NETADDR_ID",
                           "ItemShown", "NET1:NETADDR_ID"),
                   shownBy("WEBPAGES", "WEB1:WEBPAGEIDKey", "WEB1:WEBPAGE_ID", "WEB1:WEBPAGE_ID",
                           "PageShown", "NET1:WEBPAGE_ID"),
                   shownBy("VIEWERS", "VIE:VIEWERNAMEKEY", "VIE:VIEWER_NAME", "VIE:VIEWER_PATH",
                           "ViewerShown", "NET1:VIEWER_PATH")};
        f.buttons = {formRunButton("View File full size and all other file formats",
                                   "View File full size and all other file formats",
                                   "NET1:VIEWER_PATH", "NET1:FILE_NAME"),
                     formRunButton("View File", "View File", "NET1:VIEWER_PATH", "NET1:FILE_NAME"),
                     formStartButton("Pop-Up Item IDs", "LISTBOXHOMEPAGES"),
                     formStartButton("Pop-Up File List", "LISTBOXNETFILES"),
                     formStartButton("Pop-Up Web Pages", "LISTBOXWEBPAGES")};
        f.width = 420;
        f.height = 300;
        return f;
    }();
    return d;
}

} // namespace koral
