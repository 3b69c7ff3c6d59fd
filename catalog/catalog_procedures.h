#pragma once
// Registers the catalogue's procedures with the window services, so that the
// frame's menus start them and lists and forms call them by name.

#include <QStringList>
#include <vector>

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

struct BrowseDecl;
struct FormDecl;
struct TreeDecl;
using BrowseOf = const BrowseDecl& (*)();
using FormOf = const FormDecl& (*)();

// Registers each list, form and tree declaration as a procedure of its own
// name, its files opened through opener.
void registerDeclaredProcedures(WindowServices& services, CountedOpen& opener,
                                const std::vector<BrowseOf>& browses,
                                const std::vector<FormOf>& forms,
                                const std::vector<const TreeDecl*>& trees = {});
// The procedure names of those declarations.
QStringList declaredProcedureNames(const std::vector<BrowseOf>& browses,
                                   const std::vector<FormOf>& forms,
                                   const std::vector<const TreeDecl*>& trees = {});

} // namespace koral
