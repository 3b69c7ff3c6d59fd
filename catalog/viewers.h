#pragma once
// File viewers (VIEWERS): the list BROWSEVIEWERS with its run button and the
// form UPDATEVIEWERS with its own.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseViewers();
const FormDecl& updateViewers();

} // namespace koral
