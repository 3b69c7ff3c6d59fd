#pragma once
// Items (NETADDR), the centre of the catalogue: the list BROWSENETADDR, the
// form UPDATENETADDR with the item's pages and files, and the lookup list
// SELECTNETADDR.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseNetAddr();
const FormDecl& updateNetAddr();
const BrowseDecl& selectNetAddr();

} // namespace koral
