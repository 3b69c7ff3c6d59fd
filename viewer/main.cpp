// krfloppy, the viewer edition. The process's current folder is the folder of
// the viewer set's data files.
#include "viewer/viewer_frame.h"
#include "viewer/viewer_procedures.h"

#include "startup/program_start.h"
#include "tools/popup_calendar.h"

int main(int argc, char** argv)
{
    return koral::runProgram(
        argc, argv, koral::Edition::Viewer,
        [](QWidget* anchor, qint32 date) { return koral::popupCalendar(anchor, date); },
        [](koral::WindowServices& services) { koral::registerViewerProcedures(services); },
        [] { return std::make_unique<koral::ViewerFrame>(); });
}
