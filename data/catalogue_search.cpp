#include "data/catalogue_search.h"

#include "data/store/store_choice.h"

#include <algorithm>
#include <limits>

namespace koral {

namespace {

constexpr qint64 Beyond = std::numeric_limits<qint64>::max();

} // namespace

CatalogueSearch::CatalogueSearch(Edition edition) : m_index(openCatalogueIndex(edition))
{
    m_errorText = m_index->errorText();
}

CatalogueSearch::~CatalogueSearch() = default;

bool CatalogueSearch::setQuery(const QString& text)
{
    m_query = parseSearchQuery(text);
    return m_query.ok();
}

bool CatalogueSearch::read(size_t file, qint64 row, bool after, int limit,
                           std::vector<SearchHit>& out)
{
    if (m_index->read(file, m_query, row, after, limit, out))
        return true;
    m_errorText = m_index->errorText();
    return false;
}

std::vector<SearchHit> CatalogueSearch::page(const SearchPlace& place, int count, bool backward)
{
    if (!m_index || !m_index->isOpen())
        return {};
    m_errorText.clear();
    std::vector<SearchHit> out;
    if (m_query.match.isEmpty() || count <= 0)
        return out;
    const std::vector<int>& sources = m_index->sources();
    if (!backward) {
        for (size_t f = 0; f < sources.size(); ++f) {
            if (sources[f] < place.source)
                continue;
            const qint64 after = sources[f] == place.source ? place.row : 0;
            if (!read(f, after, true, count - int(out.size()), out))
                return {};
            if (int(out.size()) >= count)
                break;
        }
        return out;
    }
    for (size_t f = sources.size(); f-- > 0;) {
        if (sources[f] > place.source)
            continue;
        const qint64 before = sources[f] == place.source ? place.row : Beyond;
        if (!read(f, before, false, count - int(out.size()), out))
            return {};
        if (int(out.size()) >= count)
            break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<SearchHit> CatalogueSearch::lastPage(int count)
{
    return page({std::numeric_limits<int>::max(), Beyond}, count, true);
}

} // namespace koral
