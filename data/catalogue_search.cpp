#include "data/catalogue_search.h"

#include "data/file_words.h"
#include "data/key_collation.h"
#include "data/search_index.h"
#include "data/store/store_choice.h"

#include <algorithm>
#include <limits>
#include <QRegularExpression>

namespace koral {

namespace {

constexpr qint64 Beyond = std::numeric_limits<qint64>::max();

// The records of an ID: the query's one word and the ID, marked.
std::vector<SearchHit> idHits(int source, std::vector<SearchHit> rows)
{
    for (SearchHit& h : rows) {
        h.source = source;
        h.snippet = QChar(HitStart) + h.id + QChar(HitEnd) +
                    (h.snippet.isEmpty() ? QString() : QStringLiteral(" | ") + h.snippet);
    }
    return rows;
}

} // namespace

CatalogueSearch::CatalogueSearch(Edition edition, const QString& wordsPath)
    : m_wordsPath(wordsPath), m_edition(edition)
{
    openIndex();
    m_errorText = m_index->errorText();
}

void CatalogueSearch::openIndex()
{
    m_index = m_wordsPath.isEmpty()
                  ? openCatalogueIndex(m_edition)
                  : withFileWords(openCatalogueIndex(m_edition), m_wordsPath, m_edition);
}

CatalogueSearch::~CatalogueSearch() = default;

bool CatalogueSearch::setQuery(const QString& text)
{
    m_query = parseSearchQuery(text);
    // One word alone may be an ID (or a key value) as well: "I000000102".
    static const QRegularExpression oneWord(QStringLiteral(R"(^[^\s"()*]+$)"));
    const QString word = text.trimmed();
    const QString upper = word.toUpper();
    m_id = oneWord.match(word).hasMatch() && upper != u"AND" && upper != u"OR" && upper != u"NOT"
               ? keyText(word)
               : QString();
    m_idHits.clear();
    return m_query.ok();
}

bool CatalogueSearch::readById(size_t file, std::vector<SearchHit>& out)
{
    std::vector<SearchHit> rows;
    if (!m_index->readById(file, m_id, m_query.terms, rows)) {
        m_errorText = m_index->errorText();
        return false;
    }
    out = idHits(m_index->sources()[file], std::move(rows));
    return true;
}

bool CatalogueSearch::read(size_t at, qint64 row, bool after, int limit,
                           std::vector<SearchHit>& out)
{
    // The records of the ID join the words' hits in the order of rows.
    const size_t files = m_index->sources().size();
    if (!m_id.isEmpty() && m_idHits.empty()) {
        m_idHits.resize(files);
        for (size_t f = 0; f < files; ++f)
            if (!readById(f, m_idHits[f])) {
                m_idHits.clear();
                return false;
            }
    }
    if (m_id.isEmpty() || m_idHits[at].empty())
        return readByWords(at, row, after, limit, out);
    std::vector<SearchHit> found;
    if (!readByWords(at, row, after, limit, found))
        return false;
    const bool full = int(found.size()) >= limit;
    for (const SearchHit& h : m_idHits[at]) {
        const bool beyond = after ? h.row > row : h.row < row;
        const bool within = !full || (after ? h.row < found.back().row : h.row > found.back().row);
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const SearchHit& f) { return f.row == h.row; });
        if (beyond && within && !known)
            found.push_back(h);
    }
    std::sort(found.begin(), found.end(), [after](const SearchHit& a, const SearchHit& b) {
        return after ? a.row < b.row : a.row > b.row;
    });
    if (int(found.size()) > limit)
        found.resize(size_t(limit));
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

bool CatalogueSearch::readByWords(size_t file, qint64 row, bool after, int limit,
                                  std::vector<SearchHit>& out)
{
    if (m_index->read(file, m_query, row, after, limit, out))
        return true;
    m_errorText = m_index->errorText();
    return false;
}

std::vector<SearchHit> CatalogueSearch::page(const SearchPlace& place, int count, bool backward)
{
    m_index->clearDamaged();
    std::vector<SearchHit> out = pageOnce(place, count, backward);
    const int damaged = m_index->damagedSource();
    if (damaged < 0 || !m_repair)
        return out;
    // The damaged file is repaired (a copy may take its place) and the page
    // read again on the index as it is now.
    if (!m_repair(QLatin1String(searchSources()[size_t(damaged)].label)))
        return out;
    // Read again with the words of the files as before.
    openIndex();
    m_idHits.clear();
    return pageOnce(place, count, backward);
}

std::vector<SearchHit> CatalogueSearch::pageOnce(const SearchPlace& place, int count, bool backward)
{
    if (!m_index->isOpen())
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
