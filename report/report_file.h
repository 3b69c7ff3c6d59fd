#pragma once
// Report files: one report's definition as a versioned JSON text (see
// docs/report_format.md). A file that is damaged, of another kind or of a
// newer version is refused with a message that says so; nothing in it can
// crash the reader.

#include "data/error_codes.h"
#include "report/report_definition.h"

#include <QByteArray>
#include <QString>

namespace koral {

// The extension report files carry in the reports folder.
inline constexpr const char* ReportFileExtension = "krp";

// Reads the file at path. 0, or an error code with *error saying why:
// FileNotFound missing, InvalidFile not a report file (damaged or foreign), LayoutDiffers a newer
// version.
ErrorCode readReportFile(const QString& path, ReportDefinition* report, QString* error = nullptr);
// As readReportFile, from the file's bytes.
ErrorCode parseReportFile(const QByteArray& bytes, ReportDefinition* report,
                          QString* error = nullptr);

// Writes the definition to path, replacing the file only once the whole new
// text is written. NoError, or FileSystemError with *error saying why.
ErrorCode writeReportFile(const QString& path, const ReportDefinition& report,
                          QString* error = nullptr);
QByteArray formatReportFile(const ReportDefinition& report);

// The report a new catalogue starts with ("Web sites by category"), and
// writing it into folder when the folder holds no report (the folder is
// created when missing). NoError, or FileSystemError with *error saying why.
ReportDefinition startingReport();
ErrorCode installStartingReport(const QString& folder, QString* error = nullptr);

} // namespace koral
