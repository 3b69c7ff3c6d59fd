#pragma once
// The tree of the address book: the e-mail categories, and under each the
// addresses filed there (TREEEMAILBYCATEGORY).

#include "engine/tree_decl.h"

namespace koral {

const TreeDecl& treeEmailByCategory();

} // namespace koral
