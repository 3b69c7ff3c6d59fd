#include "catalog/reference_decl.h"

namespace koral {

BrowseDecl referenceList(const QString& procedure, const QString& title, const QString& file,
                         const QString& format, const QStringList& columns,
                         const std::vector<SortTab>& sorts, const QString& form)
{
    BrowseDecl p;
    p.procedure = procedure;
    p.title = title;
    p.file = file;
    p.format = format;
    p.columnFields = columns;
    for (const SortTab& s : sorts) {
        BrowseSort sort;
        sort.tab = s.tab;
        sort.key = s.key;
        sort.locator = LocatorKind::Incremental;
        p.sorts.push_back(sort);
    }
    p.form = form;
    return p;
}

FormDecl referenceForm(const QString& procedure, const QString& file, const QString& primaryKey,
                       const QString& title, const QString& addingText, const QString& changingText,
                       const QString& titleField)
{
    FormDecl f;
    f.procedure = procedure;
    f.file = file;
    f.primaryKey = primaryKey;
    f.title = title;
    f.addingText = addingText;
    f.changingText = changingText;
    f.titleField = titleField;
    return f;
}

FormTabDecl generalTab(const QString& text, std::vector<FormFieldDecl> fields)
{
    FormTabDecl t;
    t.text = text;
    t.fields = std::move(fields);
    return t;
}

} // namespace koral
