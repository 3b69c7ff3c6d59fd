#pragma once
// The category trees: the whole web catalogue as one hierarchy of categories,
// their items, the items' web pages and the pages' downloaded files.
// TREEWEBSITESBYCATEGORY shows the addresses (URLs and file names),
// TREEBYCATEGORYTITLE the titles; the viewer edition has the second only.

#include "data/dictionary.h"
#include "engine/tree_decl.h"

namespace koral {

const TreeDecl& treeWebSitesByCategory();
const TreeDecl& treeByCategoryTitle(Edition edition = Edition::Full);

} // namespace koral
