#pragma once
// Key terms (KEYTERMS): the list BROWSEKEYTERMS and the form UPDATEKEYTERMS,
// which also lists the items and the web pages that use the key term.

#include "catalog/browse_procedure_window.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseProcedure& browseKeyTerms();
const FormDecl& updateKeyTerms();

} // namespace koral
