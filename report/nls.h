#pragma once
// The report tools' texts in the languages they speak. Every text is written
// in English and in Russian under a key and a section; the language is the
// shared report language (FrbVariables::libLanguage(), "English" as the
// program sets it), and any language but "Russian" reads English.

#include <optional>
#include <QString>
#include <vector>

namespace koral {

struct NlsEntry
{
    const char* key;
    const char* section;
    QString english;
    QString russian;
};

// The sections the report writer's texts live in.
inline constexpr const char* ReportManagerSection = "ReportManager";
inline constexpr const char* ReportManagerSpacedSection = "Report Manager"; // "NewReportName"
inline constexpr const char* ToolbarSection = "TBarBrw";

// The text of the current language.
QString NLS(const QString& english, const QString& russian, const QString& key,
            const QString& section);

// Every text of the report tools, as the table below the functions lists them.
const std::vector<NlsEntry>& nlsTable();
// A text of the table in the current language; nothing for a key and section
// the table does not hold (keys and sections match as written).
std::optional<QString> nlsText(const QString& key, const QString& section = ReportManagerSection);
// The same, where a missing entry is a fault of the caller: the key itself.
QString nls(const QString& key, const QString& section = ReportManagerSection);

// Whether the current language is Russian.
bool nlsRussian();

// The message for a report file of another type than the one asked for:
// the path, the warning texts around the file's type, the required type.
QString reportTypeWarning(const QString& path, const QString& type, const QString& required);
// The designer's question for a report file of another type: whether to
// change it to the required type.
QString changeReportTypeQuestion(const QString& path, const QString& type, const QString& required);

} // namespace koral
