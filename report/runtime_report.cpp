#include "report/runtime_report.h"

#include "data/error_codes.h"
#include "engine/ask.h"
#include "engine/widgets/widget_asker.h"
#include "report/report_data_source.h"
#include "report/report_file.h"
#include "report/report_layout.h"
#include "report/report_pages.h"

#include <QCoro/QCoroThread>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

namespace koral {

namespace {

// The captions of the report's errors: the view that would not open (its
// sort or filter), and every other error.
const char* const ViewOpenCaption = "View Open Error";
const char* const ReportErrorCaption = "Report Error";

} // namespace

RuntimeReport::RuntimeReport() = default;
RuntimeReport::~RuntimeReport() = default;

ErrorCode RuntimeReport::openReportFile()
{
    ReportDefinition read;
    const ErrorCode rc = readReportFile(reportPath.trimmed(), &read, &m_errorText);
    if (rc != NoError)
        return rc;
    m_definition = std::move(read);
    m_errorText.clear();
    return NoError;
}

ErrorCode RuntimeReport::saveReportFile()
{
    const ErrorCode rc = writeReportFile(reportPath.trimmed(), m_definition, &m_errorText);
    if (rc == NoError)
        m_errorText.clear();
    return rc;
}

bool RuntimeReport::printDialog(ReportHost& host)
{
    QPrinter& printer = host.printer();
    PrintRequest request;
    request.title = m_definition.name.trimmed();
    request.pageCount = m_pages ? m_pages->pageCount() : 0;
    request.printers = QPrinterInfo::availablePrinterNames();
    request.current = printChoiceOf(printer);
    if (!request.current.printer.isEmpty() && !request.printers.contains(request.current.printer))
        request.current.printer.clear();
    if (request.current.printer.isEmpty() && request.current.pdfFile.isEmpty()) {
        // A PDF file named after the report, beside the data.
        const QString base = QFileInfo(reportPath.trimmed()).completeBaseName();
        request.current.pdfFile = QDir::current().absoluteFilePath(
            (base.isEmpty() ? QStringLiteral("report") : base) + QStringLiteral(".pdf"));
    }
    const std::optional<PrintChoice> chosen = ask::printDialog(request, host.asker());
    if (!chosen)
        return false;
    applyPrintChoice(printer, *chosen);
    return true;
}

std::shared_ptr<const ReportPages> RuntimeReport::producePages(ReportDataSource& source,
                                                               ErrorCode* error)
{
    m_pages.reset();
    ReportLayoutResult result = layoutReport(m_definition, source);
    if (error)
        *error = result.error;
    m_errorText = result.errorText;
    m_viewRefused = result.viewRefused;
    m_pages = result.pages;
    return result.pages;
}

ErrorCode RuntimeReport::printOut(const ReportPages& pages, ReportHost& host)
{
    QPrinter& printer = host.printer();
    QString error;
    ErrorCode rc = NoError;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        int first = 1;
        int last = pages.pageCount();
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
            first = qBound(1, printer.fromPage(), last);
            last = qBound(first, printer.toPage() > 0 ? printer.toPage() : last, last);
        }
        rc = writePdf(pages, printer.outputFileName(), m_definition.name.trimmed(), &error, first,
                      last);
    } else {
        rc = printPages(pages, printer, &error);
    }
    if (rc != NoError) {
        m_errorText = error;
        host.showError(QString::fromLatin1(ReportErrorCaption), error);
    }
    return rc;
}

QCoro::Task<ErrorCode> RuntimeReport::processData(ReportDataSource& source, ReportHost& host)
{
    ErrorCode rc = NoError;
    m_pages.reset();
    m_stop->store(false);
    // The layout reads the source on its thread while this one waits in the
    // event loop; nothing else uses the source meanwhile.
    auto result = std::make_shared<ReportLayoutResult>();
    {
        ReportLayoutOptions options;
        options.progress = [stop = m_stop](qint64) { return !stop->load(); };
        const ReportDefinition definition = m_definition;
        QThread* worker = QThread::create([result, definition, &source, options] {
            *result = layoutReport(definition, source, options);
        });
        worker->start();
        co_await qCoro(worker).waitForFinished();
        delete worker;
    }
    rc = result->error;
    m_errorText = result->errorText;
    m_viewRefused = result->viewRefused;
    m_pages = result->pages;
    const std::shared_ptr<const ReportPages> pages = m_pages;
    if (!pages) {
        if (!m_stop->load())
            host.showError(
                QString::fromLatin1(m_viewRefused ? ViewOpenCaption : ReportErrorCaption),
                m_errorText);
        co_return rc;
    }
    if (!preview)
        co_return printOut(*pages, host);
    const int response = co_await host.previewPages(pages);
    if (response == 1 && printDialog(host))
        rc = printOut(*pages, host);
    co_return rc;
}

} // namespace koral
