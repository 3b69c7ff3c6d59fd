#pragma once
// Which store holds a file: the one place that knows every store.

#include "data/store/catalogue_index.h"
#include "data/store/store.h"

namespace koral {

// On the server when start-up chose it and serverAllowed (a name that is no
// path, a handle not bound to the data folder), else in the data folder.
std::unique_ptr<FileStore> makeStore(FileState& file, bool serverAllowed);

} // namespace koral
