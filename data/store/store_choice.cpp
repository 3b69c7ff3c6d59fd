#include "data/store/store_choice.h"

#include "data/server_store.h"
#include "data/store/server_side.h"
#include "data/store/sqlite/sqlite_catalogue_index.h"
#include "data/store/sqlite/sqlite_store.h"

namespace koral {

std::unique_ptr<FileStore> makeStore(FileState& file, bool serverAllowed)
{
    if (serverAllowed && ServerStore::active())
        return loadedServerSide()->makeStore(file);
    return makeSqliteStore(file);
}

std::unique_ptr<CatalogueIndex> openCatalogueIndex(Edition edition)
{
    if (ServerStore::active())
        return loadedServerSide()->openCatalogueIndex(edition);
    return openSqliteCatalogueIndex(edition);
}

} // namespace koral
