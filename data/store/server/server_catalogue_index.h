#pragma once
// The catalogue's word index on the server.

#include "data/store/catalogue_index.h"

namespace koral {

std::unique_ptr<CatalogueIndex> openServerCatalogueIndex(Edition edition);

} // namespace koral
