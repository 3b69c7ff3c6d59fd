#pragma once
// The report object: one report file read into its definition, printed
// through the catalogue's joined view or changed in the designer. The report
// writer sets its fields, then calls its operations on the report task; what
// the report needs from outside (the preview, messages, the print set-up,
// windows) it asks of the task through ReportHost.

#include "data/error_codes.h"
#include "report/report_definition.h"

#include <atomic>
#include <memory>
#include <qcoro/qcorotask.h>
#include <QString>

class QPrinter;

namespace koral {

class Asker;
class ProcedureWindow;
class ReportDataSource;
class ReportPages;

// What the report task gives the report.
class ReportHost
{
public:
    virtual ~ReportHost() = default;
    // Shows the produced pages; 1 when the user chose to print, 2 otherwise.
    virtual QCoro::Task<int> previewPages(std::shared_ptr<const ReportPages> pages) = 0;
    // Tells the user why the report did not print: caption over text, as
    // the report says it.
    virtual void showError(const QString& caption, const QString& text) = 0;
    // Questions (the print set-up) and the printer prints go to.
    virtual Asker& asker() = 0;
    virtual QPrinter& printer() = 0;
    // The task's window, through which the report calls windows (the designer).
    virtual ProcedureWindow& window() = 0;
};

class RuntimeReport
{
public:
    RuntimeReport();
    ~RuntimeReport();

    // Set before the calls.
    QString dictionary;   // the report type's dictionary text
    QString reportPath;   // the report file (up to 144 characters)
    bool preview = false; // show the pages before printing
    qint64 recordsToProcess = 0;

    // The report as read or designed; its type and name too.
    ReportDefinition& definition() { return m_definition; }
    const ReportDefinition& definition() const { return m_definition; }
    QString type() const { return m_definition.type; }
    void setType(const QString& type) { m_definition.type = type; }
    void setName(const QString& name) { m_definition.name = name; }

    // Reads the file at reportPath into the definition. NoError, or an error code
    // with errorText() saying why (missing, damaged, foreign, newer).
    ErrorCode openReportFile();
    // Writes the definition to reportPath. NoError, or an error code.
    ErrorCode saveReportFile();

    // The print set-up: true when the user confirms.
    bool printDialog(ReportHost& host);
    // Produces the report from source: with preview set the pages go to the
    // host's preview, and on to the print set-up when the user chooses to
    // print; without it they print at once. Returns NoError when it printed
    // or was previewed, else the error code. The pages are
    // laid out on a thread of their own, so that every window stays
    // responsive meanwhile; stop() ends the laying out early.
    QCoro::Task<ErrorCode> processData(ReportDataSource& source, ReportHost& host);
    void stop() { m_stop->store(true); }
    // The pages of the definition over source, without printing them.
    std::shared_ptr<const ReportPages> producePages(ReportDataSource& source,
                                                    ErrorCode* error = nullptr);

    // Runs the designer on the definition until the user leaves it; the
    // report's result code (0 when saved, 1 when left without saving).
    QCoro::Task<int> editPage(ReportHost& host);

    QString errorText() const { return m_errorText; }

private:
    // The pages to the printer the print set-up chose (a PDF file when it
    // names none); NoError or the error code, shown to the user.
    ErrorCode printOut(const ReportPages& pages, ReportHost& host);

    ReportDefinition m_definition;
    QString m_errorText;
    std::shared_ptr<const ReportPages> m_pages; // the pages last produced
    bool m_viewRefused = false;                 // their view would not open
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};

} // namespace koral
