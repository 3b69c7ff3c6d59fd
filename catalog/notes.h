#pragma once
// Project notes (NOTES): the list BROWSENOTES and the form UPDATENOTES.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseNotes();
const FormDecl& updateNotes();

} // namespace koral
