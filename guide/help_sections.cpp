#include "guide/help_sections.h"

namespace koral {

const std::vector<HelpSection>& helpSections()
{
    static const std::vector<HelpSection> all{
        // The guide itself, from the Help menu.
        {"USERSGUIDE", GuideContentsSection},
        {"KEYBOARDSHORTCUTS", KeyboardShortcutsSection},
        // Items, pages and files.
        {"BROWSENETADDR", "items-list"},
        {"SELECTNETADDR", "select-item"},
        {"UPDATENETADDR", "item-form"},
        {"BROWSEWEBPAGES", "pages-list"},
        {"SELECTWEBPAGES", "select-page"},
        {"UPDATEWEBPAGES", "page-form"},
        {"BROWSENETFILES", "files-list"},
        {"UPDATENETFILES", "file-form"},
        {"LISTBOXHOMEPAGES", "quick-lists"},
        {"LISTBOXWEBPAGES", "quick-lists"},
        {"LISTBOXNETFILES", "quick-lists"},
        {"LISTBOXINTERNETCATEGORIES", "quick-lists"},
        // Reference tables.
        {"BROWSEWEBTYPES", "categories"},
        {"SELECTWEBTYPES", "categories"},
        {"UPDATEWEBTYPES", "category-form"},
        {"BROWSEKEYTERMS", "key-terms"},
        {"UPDATEKEYTERMS", "key-terms"},
        {"BROWSENOTES", "notes"},
        {"UPDATENOTES", "notes"},
        {"BROWSEBROWSERS", "browsers"},
        {"UPDATEBROWSERS", "browsers"},
        {"BROWSEVIEWERS", "viewers"},
        {"UPDATEVIEWERS", "viewers"},
        // Trees.
        {"TREEBYCATEGORYTITLE", "tree-by-category"},
        {"TREEWEBSITESBYCATEGORY", "tree-by-address"},
        // E-mail.
        {"BROWSEEMAIL", "email-addresses"},
        {"UPDATEEMAIL", "email-address-form"},
        {"BROWSEEMAILCATEGORIES", "email-categories"},
        {"UPDATEEMCATEG", "email-category-form"},
        {"TREEEMAILBYCATEGORY", "email-tree"},
        {"BROWSEMAILAPP", "mail-applications"},
        {"UPDATEMAILAPP", "mail-applications"},
        // Search, checks and bookmarks.
        {"SEARCHCATALOGUE", "search"},
        {"CHECKLINKS", "link-check"},
        {"KEEPPAGECOPIES", "kept-copies"},
        {"FINDDUPLICATEURLS", "duplicate-addresses"},
        {"IMPORTBOOKMARKS", "bookmarks-in"},
        {"IMPORTBROWSER", "bookmarks-from-browsers"},
        {"EXPORTBOOKMARKS", "bookmarks-out"},
        {"EXPORTFIREFOX", "bookmarks-out"},
        // Reports.
        {"REPORTWRITER", "report-writer"},
        {"REPORTTASK", "report-writer"},
        {"REPORTPREVIEW", "report-preview"},
        {"PREVIEW:JUMPTOPAGE", "report-preview"},
        {"PREVIEW:SELECTDISPLAY", "report-preview"},
        {"EDITPAGE", "report-designer"},
        // Copies of the catalogue.
        {"COPYTOSERVER", "copy-to-server"},
        {"COPYTOFOLDER", "copy-to-server"},
        {"REPORTSTOFOLDER", "reports-on-server"},
        {"REPORTSFROMFOLDER", "reports-on-server"},
        {"FILEREPAIR", "file-repair"},
        {"KORALFLOPPY", "viewer-set"},
        {"STANDARDBACKUP", "backup"},
        {"FORMATFLOPPY", "backup"},
    };
    return all;
}

QString helpSection(const QString& procedure)
{
    for (const HelpSection& s : helpSections())
        if (procedure == QLatin1String(s.procedure))
            return QString::fromLatin1(s.section);
    return {};
}

QString fieldAnchor(const QString& field)
{
    QString anchor = QStringLiteral("field-");
    for (const QChar c : field.trimmed().toLower())
        anchor += c.isLetterOrNumber() ? c : u'-';
    return anchor;
}

} // namespace koral
