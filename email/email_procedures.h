#pragma once
// Registers the address book's procedures with the window services (the full
// edition only), so that the frame's E-Mail menu starts them and lists and
// forms call them by name.

#include <QStringList>

namespace koral {

class CountedOpen;
class WindowServices;

// Files are opened through opener.
void registerEmailProcedures(WindowServices& services, CountedOpen& opener);
// As above with the program's counted open (StorageServices).
void registerEmailProcedures(WindowServices& services);

// The names registerEmailProcedures registers.
QStringList emailProcedureNames();

} // namespace koral
