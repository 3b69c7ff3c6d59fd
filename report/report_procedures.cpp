#include "report/report_procedures.h"

#include "data/storage_services.h"
#include "report/report_designer.h"
#include "report/report_preview.h"
#include "report/report_task.h"
#include "report/report_writer_window.h"

namespace koral {

void registerReportProcedures(WindowServices& services, CountedOpen& opener)
{
    services.registerProcedure(QStringLiteral("REPORTWRITER"), [&opener](const ProcedureStart& s) {
        return new ReportWriterWindow(s, opener);
    });
    // A task for every print and design: they are not single windows.
    WindowServices::Options many;
    many.singleInstance = false;
    services.registerProcedure(
        QLatin1String(ReportTaskProcedure),
        [&opener](const ProcedureStart& s) { return new ReportTask(s, opener); }, many);
    registerReportPreview(services);
    registerReportDesigner(services, opener);
}

void registerReportProcedures(WindowServices& services)
{
    registerReportProcedures(services, StorageServices::current()->opener());
}

} // namespace koral
