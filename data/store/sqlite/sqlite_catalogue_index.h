#pragma once
// The catalogue's word index in the data folder.

#include "data/store/catalogue_index.h"

namespace koral {

std::unique_ptr<CatalogueIndex> openSqliteCatalogueIndex(Edition edition);

} // namespace koral
