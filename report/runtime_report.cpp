#include "report/runtime_report.h"

#include "data/error_codes.h"
#include "report/report_pages.h"

namespace koral {

RuntimeReport::RuntimeReport() = default;
RuntimeReport::~RuntimeReport() = default;

// The report file's reader, the layout and printing come with the report engine.
int RuntimeReport::openReportFile()
{
    m_errorText = QStringLiteral("Report files cannot be read yet.");
    return FileSystemError;
}

int RuntimeReport::saveReportFile()
{
    m_errorText = QStringLiteral("Report files cannot be written yet.");
    return FileSystemError;
}

bool RuntimeReport::printDialog(ReportHost&)
{
    return false;
}

std::shared_ptr<const ReportPages> RuntimeReport::producePages(ReportDataSource&, int* error)
{
    if (error)
        *error = FileSystemError;
    return {};
}

QCoro::Task<int> RuntimeReport::processData(ReportDataSource&, ReportHost&)
{
    co_return FileSystemError;
}

} // namespace koral
