#pragma once
// The guide's section of every window the programs register: the procedure
// name and the anchor of its section in the built guide of each edition. A
// form's fields have anchors of their own where the guide describes them
// (fieldAnchor); help asked in a field the guide does not describe opens the
// form's section.

#include <QString>
#include <vector>

namespace koral {

struct HelpSection
{
    const char* procedure;
    const char* section; // the anchor in the guide, "items-list"
};

// Every registered window's section, both editions.
const std::vector<HelpSection>& helpSections();
// The section of a procedure; empty when it names none.
QString helpSection(const QString& procedure);
// The anchor of a form field's entry in the guide: "NET:TITLE" becomes
// "field-net-title".
QString fieldAnchor(const QString& field);

// The sections the Help menu opens.
constexpr const char* GuideContentsSection = "getting-started";
constexpr const char* KeyboardShortcutsSection = "keys";

} // namespace koral
