#pragma once
// Key terms (KEYTERMS): the list BROWSEKEYTERMS and the form UPDATEKEYTERMS,
// which also lists the items and the web pages that use the key term.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseKeyTerms();
const FormDecl& updateKeyTerms();

} // namespace koral
