#pragma once
// Project notes (NOTES): the list BROWSENOTES and the form UPDATENOTES.

#include "catalog/browse_procedure_window.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseProcedure& browseNotes();
const FormDecl& updateNotes();

} // namespace koral
