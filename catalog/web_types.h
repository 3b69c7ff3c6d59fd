#pragma once
// Categories (WEBTYPES): the lookup list SELECTWEBTYPES, the list
// BROWSEWEBTYPES and its form UPDATEWEBTYPES.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& selectWebTypes();
const BrowseDecl& browseWebTypes();
const FormDecl& updateWebTypes();

} // namespace koral
