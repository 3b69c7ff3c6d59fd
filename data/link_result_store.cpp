#include "data/link_result_store.h"

#include "data/keyed_file.h"
#include "data/server_store.h"
#include "data/store/server_side.h"

namespace koral {

// The results live where the catalogue's files do.
std::unique_ptr<LinkResultStore> LinkResultStore::forCatalogue()
{
    if (ServerStore::active())
        return loadedServerSide()->linkResults();
    return linkResultFile(KeyedFile::pathFor(QStringLiteral("LINKCHK")));
}

} // namespace koral
