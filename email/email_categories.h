#pragma once
// The address book's categories (EMCATEG): the list BROWSEEMAILCATEGORIES and
// the form UPDATEEMCATEG with the list of the category's addresses.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseEmailCategories();
const FormDecl& updateEmCateg();

} // namespace koral
