#pragma once
// The word index of a whole catalogue as one store reads it: for each
// searched file that has an index, the hits after or before a row of it, in
// the order of the rows. The catalogue search pages through them.

#include "data/dictionary.h"
#include "data/search_query.h"

#include <memory>
#include <QString>
#include <vector>

namespace koral {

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

class CatalogueIndex
{
public:
    virtual ~CatalogueIndex();
    // The searched files that have an index, as indexes into searchSources(),
    // in order.
    const std::vector<int>& sources() const { return m_sources; }
    // Up to limit hits of the file at position file of sources() after (or
    // before) row, appended to out; false with errorText() on an error.
    virtual bool read(size_t file, const SearchQuery& query, qint64 row, bool after, int limit,
                      std::vector<SearchHit>& out) = 0;
    // The records of the file whose ID (folded as keys hold it) is id, in the
    // order of their rows; nothing where no key starts with the ID field.
    virtual bool readById(size_t file, const QString& id, const QStringList& terms,
                          std::vector<SearchHit>& out) = 0;
    // The records of the file at rows (in ascending order), with their IDs
    // and titles and no snippet, in the order of the rows; a row that holds
    // no record is left out.
    virtual bool readRows(size_t file, const std::vector<qint64>& rows,
                          std::vector<SearchHit>& out) = 0;
    // Why the index cannot be read, or why the last read failed.
    QString errorText() const { return m_errorText; }
    // Whether the index was reached at all.
    virtual bool isOpen() const = 0;
    // The source (into searchSources()) whose index the last failed read
    // found damaged, marked for its repair; -1 when none.
    int damagedSource() const { return m_damaged; }
    void clearDamaged() { m_damaged = -1; }

protected:
    std::vector<int> m_sources;
    QString m_errorText;
    int m_damaged = -1;
};

// Hits are at most this long in their title, and a snippet this many words.
inline constexpr int HitTitleLength = 200;
inline constexpr int HitSnippetWords = 12;

// The words around the first match of each text that holds one, in the
// order of the texts, the matches marked; without a match anywhere, the
// first words.
QString searchSnippet(const QStringList& texts, const QStringList& terms);
// The column of the key that starts with the ID field (its folded text);
// empty when no key does.
QString idKeyColumn(const FileDecl& decl, const char* idField);

// The index of the catalogue in the store that start-up chose.
std::unique_ptr<CatalogueIndex> openCatalogueIndex(Edition edition);

} // namespace koral
