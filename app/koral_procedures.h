#pragma once
// What koral answers to: the catalogue, the address book, the tools, the
// reports, the copies of the catalogue and the guide behind F1.

namespace koral {

class CountedOpen;
class WindowServices;

// Registers them with the services, their files opened through opener.
void registerKoralProcedures(WindowServices& services, CountedOpen& opener);
// As above with the program's counted open.
void registerKoralProcedures(WindowServices& services);

} // namespace koral
