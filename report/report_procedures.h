#pragma once
// Registers the report procedures with the window services: the report writer
// (REPORTWRITER), the report task it starts for each print and design, and
// the preview (REPORTPREVIEW) the task calls.
// Both programs carry them.

namespace koral {

class CountedOpen;
class WindowServices;

void registerReportProcedures(WindowServices& services, CountedOpen& opener);
// As above with the program's counted open (StorageServices).
void registerReportProcedures(WindowServices& services);

} // namespace koral
