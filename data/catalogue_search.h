#pragma once
// Searching the whole catalogue through the word index of each searched file:
// one read-only connection with the files of the data folder attached (or one
// connection to the database server that holds them), read a page at a time
// in the order of the files (items first) and, within a file, of its records'
// rows, so that each page is a seek and never a count.

#include "data/dictionary.h"
#include "data/search_query.h"

#include <functional>
#include <memory>
#include <QString>
#include <vector>

struct sqlite3;

namespace koral {

struct ServerLink;

// The snippet marks the words matched between these two characters.
inline constexpr char16_t HitStart = u'\x02';
inline constexpr char16_t HitEnd = u'\x03';

struct SearchHit
{
    int source = 0; // index into searchSources()
    qint64 row = 0; // the record's row in its file
    QString id;
    QString title;
    QString snippet; // the matching text around the match, matches marked

    QString kind() const;
    QString label() const; // the file
    QString form() const;  // the update form that shows the record
};

// A place between hits: a page starts after it (or before it, backwards).
struct SearchPlace
{
    int source = 0;
    qint64 row = 0;
};

class CatalogueSearch
{
public:
    explicit CatalogueSearch(Edition edition = Edition::Full);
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
    struct Attached
    {
        int source;
        QString schema;
        QByteArray forward, backward;
        // On the server: the same over the index alone, for words that the
        // rows next to the place do not hold often enough.
        QByteArray forwardByIndex, backwardByIndex;
    };
    sqlite3* m_db = nullptr;
    std::unique_ptr<ServerLink> m_server; // on the database server instead
    std::vector<Attached> m_files;
    SearchQuery m_query;
    QString m_errorText;
    Edition m_edition;
    Repair m_repair;
    std::vector<int> m_damaged; // sources whose index a read met damaged
    void attach(Edition edition);
    void detachAll();
    std::vector<SearchHit> pageOnce(const SearchPlace& place, int count, bool backward);
    void attachOnServer(Edition edition);
    bool readOnServer(const Attached& file, qint64 row, bool after, int limit,
                      std::vector<SearchHit>& out);
    bool read(const Attached& file, qint64 row, bool after, int limit, std::vector<SearchHit>& out);
};

} // namespace koral
