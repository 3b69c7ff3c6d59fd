#pragma once
// Categories (WEBTYPES): the lookup list SELECTWEBTYPES, the list
// BROWSEWEBTYPES and its form UPDATEWEBTYPES.

#include "catalog/browse_procedure_window.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseProcedure& selectWebTypes();
const BrowseProcedure& browseWebTypes();
const FormDecl& updateWebTypes();

} // namespace koral
