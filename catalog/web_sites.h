#pragma once
// Items (NETADDR), the centre of the catalogue: the list BROWSENETADDR, the
// form UPDATENETADDR with the item's pages and files, and the lookup list
// SELECTNETADDR.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseNetAddr();
const FormDecl& updateNetAddr();
// The item form of the viewer edition: titled by its own action texts, no user-defined
// or contact tabs (their fields stay in the record as read).
const FormDecl& updateNetAddrViewer();
const BrowseDecl& selectNetAddr();

} // namespace koral
