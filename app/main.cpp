// koral, the full edition. The process's current folder is the data folder.
#include "app/catalogue_move_window.h"
#include "app/main_frame.h"

#include "catalog/catalog_procedures.h"
#include "email/email_procedures.h"
#include "report/report_procedures.h"
#include "startup/program_start.h"
#include "tools/popup_calendar.h"
#include "tools/tool_procedures.h"

int main(int argc, char** argv)
{
    return koral::runProgram(
        argc, argv, koral::Edition::Full,
        [](QWidget* anchor, qint32 date) { return koral::popupCalendar(anchor, date); },
        [](koral::WindowServices& services) {
            koral::registerCatalogProcedures(services);
            koral::registerEmailProcedures(services);
            koral::registerToolProcedures(services);
            koral::registerReportProcedures(services);
            koral::registerCatalogueMove(services);
        },
        [] { return std::make_unique<koral::MainFrame>(); });
}
