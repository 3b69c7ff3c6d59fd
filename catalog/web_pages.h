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
// The colours of a page's ID, follow-up date and title, in the lists that
// show these three first.
void webPageColours(const RecordBuffer& page, std::vector<BrowseColours>& columns);

} // namespace koral
