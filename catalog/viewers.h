#pragma once
// File viewers (VIEWERS): the list BROWSEVIEWERS with its run button and the
// form UPDATEVIEWERS with its own.

#include "catalog/browse_procedure_window.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseProcedure& browseViewers();
const FormDecl& updateViewers();

} // namespace koral
