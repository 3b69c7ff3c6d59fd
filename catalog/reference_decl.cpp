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
    for (const SortTab& s : sorts)
        p.sorts.push_back(sortOrder(s.tab, s.key));
    p.form = form;
    return p;
}

BrowseSort sortOrder(const QString& tab, const QString& key, ThumbMode thumb)
{
    BrowseSort s;
    s.tab = tab;
    s.key = key;
    s.locator = LocatorKind::Incremental;
    s.thumb = thumb;
    return s;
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

FormListDecl childList(const QString& list, const QString& file, const QString& key,
                       const QString& field, const QString& resetField, const QString& format,
                       const QStringList& columns, const QStringList& shown)
{
    FormListDecl l;
    l.procedure = list;
    l.file = file;
    l.key = key;
    l.resetName = list + "::Sort1:Reset:" + resetField;
    l.filter = "UPPER(" + field + ") = UPPER(" + l.resetName + ")";
    l.resetField = resetField;
    l.rangeField = field;
    l.format = format;
    l.columns = columns;
    l.hotFields = shown;
    return l;
}

void dropTabs(FormDecl& form, const QStringList& texts)
{
    std::erase_if(form.tabs, [&](const FormTabDecl& t) { return texts.contains(t.text); });
}

FormFieldDecl rowDisplay(const QString& prompt, const QString& field, bool memo)
{
    FormFieldDecl f = memo ? formMemo(prompt, field) : formEntry(prompt, field, {});
    f.readOnly = true;
    f.history = false;
    return f;
}

FormTabDecl listTab(const QString& text, int list, std::vector<FormFieldDecl> shown,
                    const QStringList& hints)
{
    FormTabDecl t;
    t.text = text;
    t.list = list;
    t.fields = std::move(shown);
    t.hints = hints;
    return t;
}

} // namespace koral
