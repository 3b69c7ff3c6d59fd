#pragma once
// Registers the full edition's utilities with the window services: the
// viewer-set window KORALFLOPPY, the standard backup STANDARDBACKUP and the
// floppy formatting FORMATFLOPPY (the last two run on the frame's context).

namespace koral {

class WindowServices;

void registerToolProcedures(WindowServices& services);

} // namespace koral
