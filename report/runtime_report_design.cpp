#include "report/runtime_report.h"

#include "data/data_context.h"
#include "engine/widgets/window_services.h"
#include "report/report_designer.h"

namespace koral {

QCoro::Task<int> RuntimeReport::editPage(ReportHost& host)
{
    // The designer works on this report while it is open; the report task
    // waits for it on its own context.
    ReportDesignerWindow::setDesignedReport(this);
    const int response =
        co_await host.window().call(QString::fromLatin1(ReportDesignerProcedure), 0);
    ReportDesignerWindow::setDesignedReport(nullptr);
    co_return response == GlobalCodes::RequestCompleted ? 0 : 1;
}

} // namespace koral
