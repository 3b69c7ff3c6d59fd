// koral, the full edition. The process's current folder is the data folder.
#include "app/koral_procedures.h"
#include "app/main_frame.h"

#include "startup/program_start.h"
#include "tools/popup_calendar.h"

int main(int argc, char** argv)
{
    return koral::runProgram(
        argc, argv, koral::Edition::Full,
        [](QWidget* anchor, qint32 date) { return koral::popupCalendar(anchor, date); },
        [](koral::WindowServices& services) { koral::registerKoralProcedures(services); },
        [] { return std::make_unique<koral::MainFrame>(); });
}
