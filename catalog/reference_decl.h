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

FormDecl referenceForm(const QString& procedure, const QString& file, const QString& primaryKey,
                       const QString& title, const QString& addingText, const QString& changingText,
                       const QString& titleField);

FormTabDecl generalTab(const QString& text, std::vector<FormFieldDecl> fields);

} // namespace koral
