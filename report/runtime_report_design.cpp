#include "report/runtime_report.h"

#include "data/error_codes.h"

namespace koral {

// The designer comes with its own window.
QCoro::Task<int> RuntimeReport::editPage(ReportHost&)
{
    co_return FileSystemError;
}

} // namespace koral
