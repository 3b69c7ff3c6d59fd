#include "data/store/catalogue_index.h"

#include "data/search_index.h"

namespace koral {

CatalogueIndex::~CatalogueIndex() = default;

QString SearchHit::kind() const
{
    return QLatin1String(searchSources()[size_t(source)].kind);
}

QString SearchHit::label() const
{
    return QLatin1String(searchSources()[size_t(source)].label);
}

QString SearchHit::form() const
{
    return QLatin1String(searchSources()[size_t(source)].form);
}

} // namespace koral
