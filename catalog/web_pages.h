#pragma once
// Web pages allocated to items (WEBPAGES): the list BROWSEWEBPAGES, the form
// UPDATEWEBPAGES with the page's files, and the lookup list SELECTWEBPAGES.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseWebPages();
const FormDecl& updateWebPages();
// The page form of the viewer edition: no access-details tab.
const FormDecl& updateWebPagesViewer();
const BrowseDecl& selectWebPages();

} // namespace koral
