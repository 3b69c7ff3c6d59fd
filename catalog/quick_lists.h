#pragma once
// The quick lists: small read-only windows over a whole file in key order,
// started by buttons of forms and lists so that the user can look something
// up while a form stays open. LISTBOXINTERNETCATEGORIES lists the categories,
// LISTBOXWEBPAGES the web pages, LISTBOXHOMEPAGES the items and
// LISTBOXNETFILES the downloaded files; the last three open the highlighted
// record's URL, page or file in its program.

#include "engine/browse_engine.h"

#include <vector>

namespace koral {

const BrowseDecl& listBoxInternetCategories();
const BrowseDecl& listBoxWebPages();
const BrowseDecl& listBoxHomePages();
const BrowseDecl& listBoxNetFiles();

// All four, in the order above.
const std::vector<const BrowseDecl*>& quickLists();

} // namespace koral
