#pragma once
// What krfloppy answers to: the catalogue's procedures in their viewer-edition
// form, the report writer and the guide behind F1, and nothing of the address book, the backup, the
// floppy or the viewer set.

namespace koral {

class CountedOpen;
class WindowServices;

// Registers them with the services, their files opened through opener.
void registerViewerProcedures(WindowServices& services, CountedOpen& opener);
// As above with the program's counted open.
void registerViewerProcedures(WindowServices& services);

} // namespace koral
