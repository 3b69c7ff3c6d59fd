#pragma once
// Downloaded and stored files allocated to items and pages (NETFILES): the
// list BROWSENETFILES and the form UPDATENETFILES.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseNetFiles();
const FormDecl& updateNetFiles();

} // namespace koral
