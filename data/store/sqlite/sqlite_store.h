#pragma once
// The store of files in the data folder, one SQLite database per file.

#include "data/store/store.h"

namespace koral {

std::unique_ptr<FileStore> makeSqliteStore(FileState& file);

} // namespace koral
