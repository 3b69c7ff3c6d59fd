#pragma once
// Registers the catalogue's procedures with the window services, so that the
// frame's menus start them and lists and forms call them by name.

#include <QStringList>

namespace koral {

class CountedOpen;
class WindowServices;

// The catalogue's procedures (items, pages, files and the reference tables),
// for both editions. Files are opened
// through opener.
void registerCatalogProcedures(WindowServices& services, CountedOpen& opener);
// As above with the program's counted open (StorageServices).
void registerCatalogProcedures(WindowServices& services);

// The names registerCatalogProcedures registers.
QStringList catalogProcedureNames();

} // namespace koral
