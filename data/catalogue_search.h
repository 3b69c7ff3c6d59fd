#pragma once
// Searching the whole catalogue through the word index of each searched file:
// one read-only connection with the files of the data folder attached (or one
// connection to the database server that holds them), read a page at a time
// in the order of the files (items first) and, within a file, of its records'
// rows, so that each page is a seek and never a count.

#include "data/store/catalogue_index.h"

#include <functional>
#include <memory>
#include <QString>
#include <vector>

namespace koral {

// A place between hits: a page starts after it (or before it, backwards).
struct SearchPlace
{
    int source = 0;
    qint64 row = 0;
};

class CatalogueSearch
{
public:
    // With wordsPath, the words of the catalogue's files (see file_words.h)
    // are searched beside the records.
    explicit CatalogueSearch(Edition edition = Edition::Full, const QString& wordsPath = {});
    ~CatalogueSearch();
    CatalogueSearch(const CatalogueSearch&) = delete;
    CatalogueSearch& operator=(const CatalogueSearch&) = delete;

    // Reads the user's query; false (message() tells why) when it cannot be read.
    bool setQuery(const QString& text);
    QString message() const { return m_query.message; }
    bool empty() const { return m_query.match.isEmpty(); }

    // Up to count hits after place (from the first with a default place), or
    // the count before it, in order. An error of the index leaves errorText().
    std::vector<SearchHit> page(const SearchPlace& place, int count, bool backward = false);
    // The last hits of all, in order.
    std::vector<SearchHit> lastPage(int count);
    QString errorText() const { return m_errorText; }

    // A file whose index a page met damaged is noted for repair; with a
    // repair set (the counted open's, for the file by its label: true once
    // the file is whole) the page is read once more after it.
    using Repair = std::function<bool(const QString& label)>;
    void setRepair(Repair repair) { m_repair = std::move(repair); }

private:
    QString m_wordsPath;
    std::unique_ptr<CatalogueIndex> m_index;
    SearchQuery m_query;
    QString m_id; // the query as an ID, folded as keys hold it; empty when it is none
    // The records with that ID, by file; read at the first page.
    std::vector<std::vector<SearchHit>> m_idHits;
    QString m_errorText;
    Edition m_edition;
    Repair m_repair;
    void openIndex();
    std::vector<SearchHit> pageOnce(const SearchPlace& place, int count, bool backward);
    bool read(size_t file, qint64 row, bool after, int limit, std::vector<SearchHit>& out);
    bool readByWords(size_t file, qint64 row, bool after, int limit, std::vector<SearchHit>& out);
    bool readById(size_t file, std::vector<SearchHit>& out);
};

} // namespace koral
