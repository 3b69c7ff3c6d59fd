#pragma once
// The mail applications (MAILAPP) that addresses send with: the list
// BROWSEMAILAPP and the form UPDATEMAILAPP, each with a run button.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseMailApp();
const FormDecl& updateMailApp();

} // namespace koral
