#pragma once
// What the declarations of the reference tables write alike: a list over one
// file with one incremental-locator sort order per tab, and a form over one
// file with its titles and primary key.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

#include <QStringList>
#include <vector>

namespace koral {

struct SortTab
{
    QString tab;
    QString key;
};

BrowseDecl referenceList(const QString& procedure, const QString& title, const QString& file,
                         const QString& format, const QStringList& columns,
                         const std::vector<SortTab>& sorts, const QString& form);

// A sort order with an incremental locator on its key's first field.
BrowseSort sortOrder(const QString& tab, const QString& key, ThumbMode thumb = ThumbMode::Fixed);

FormDecl referenceForm(const QString& procedure, const QString& file, const QString& primaryKey,
                       const QString& title, const QString& addingText, const QString& changingText,
                       const QString& titleField);

FormTabDecl generalTab(const QString& text, std::vector<FormFieldDecl> fields);

// A list in a form of the records of file whose field equals the form's
// resetField, letter case aside: filter "UPPER(field) = UPPER(list::Sort1:Reset:resetField)".
FormListDecl childList(const QString& list, const QString& file, const QString& key,
                       const QString& field, const QString& resetField, const QString& format,
                       const QStringList& columns, const QStringList& shown);

// The form without the tabs of these texts.
void dropTabs(FormDecl& form, const QStringList& texts);

// An area beside a list that shows a field of the list's highlighted row.
FormFieldDecl rowDisplay(const QString& prompt, const QString& field, bool memo = false);

// A tab holding embedded list `list` of the form and the areas that show its
// highlighted row.
FormTabDecl listTab(const QString& text, int list, std::vector<FormFieldDecl> shown,
                    const QStringList& hints = {});

} // namespace koral
