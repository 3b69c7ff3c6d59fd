#pragma once
// Bookmark files in and out of the catalogue. An import maps each link to an
// item (folder path to category, first tag to key term, further tags to the
// first user-defined text, a keyword to the second) in one transaction over the items, categories
// and key terms; it runs in steps so that a window can show its progress and cancel it, and leaves
// nothing behind when cancelled or failed. An export writes categories as folders, items as links
// and an item's web pages in a sub-folder named after it.

#include "catalog/bookmark_file.h"
#include "catalog/web_address.h"
#include "data/keyed_file.h"

#include <memory>
#include <QHash>
#include <QSet>

namespace koral {

// What happens to a link whose address an item already has.
enum class BookmarkDuplicates
{
    Skip,
    Update,
    Add,
};

struct BookmarkSurvey
{
    int folders = 0;
    int links = 0;
    int inCatalogue = 0; // addresses that items already have
    int repeated = 0;    // addresses that an earlier link of the file has
    int unusable = 0;    // links that will not be imported (see usableAddress)
};

struct BookmarkSummary
{
    int added = 0;
    int updated = 0;
    int skipped = 0;  // duplicates left as they were
    int unusable = 0; // links without a usable address
    int categoriesCreated = 0;
    int keyTermsCreated = 0;
};

// An address that runs code when a browser opens it (javascript:, data:,
// vbscript:, in any case), as a browser reads it.
bool scriptAddress(const QString& url);

// The category of a folder path: the folders joined with " / ", cut to the
// category's width.
QString categoryOf(const QStringList& folders);

// Day numbers and seconds since 1970 (midnight UTC); 0 both ways for no date.
qint32 dayFromSeconds(qint64 seconds);
qint64 secondsFromDay(qint32 day);

class BookmarkImport
{
public:
    // The files must be open.
    BookmarkImport(KeyedFile& items, KeyedFile& categories, KeyedFile& keyTerms);
    ~BookmarkImport();

    // Reads what the catalogue holds (addresses, identifiers, categories, key
    // terms) and surveys the links. An error code of the file services.
    int load(const bookmarks::BookmarkList& list);
    const BookmarkSurvey& survey() const { return m_survey; }

    void setDuplicates(BookmarkDuplicates d) { m_duplicates = d; }
    // Identifiers are the prefix and a running number, as wide as the
    // identifier allows; false for a prefix that leaves room for fewer than
    // three digits.
    bool setPrefix(const QString& prefix);
    static constexpr int MaximumPrefix = 7;

    int begin(); // starts the transaction; an error code (32: files in use)
    // Imports up to count further links; false once all are done or an error
    // stopped it (error() then tells which).
    bool step(int count);
    int done() const { return int(m_next); }
    int total() const { return int(m_list.links.size()); }
    int commit();  // an error code; on error everything is rolled back
    void cancel(); // rolls back: nothing of the import stays
    int error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    const BookmarkSummary& summary() const { return m_summary; }

private:
    KeyedFile& m_items;
    KeyedFile& m_categories;
    KeyedFile& m_keyTerms;
    bookmarks::BookmarkList m_list;
    BookmarkSurvey m_survey;
    BookmarkSummary m_summary;
    BookmarkDuplicates m_duplicates = BookmarkDuplicates::Skip;
    QString m_prefix = QStringLiteral("BM");
    qint64 m_counter = 0;
    QHash<QString, QString> m_byAddress; // address: identifier of its item
    QSet<QString> m_ids;                 // folded identifiers in use
    QSet<QString> m_categoryNames;       // folded
    QSet<QString> m_keyTermNames;        // folded
    std::unique_ptr<Transaction> m_transaction;
    qsizetype m_next = 0;
    int m_error = 0;
    QString m_errorText;

    int importOne(const bookmarks::Bookmark& b);
    int ensure(KeyedFile& file, QSet<QString>& names, const QString& field, const QString& name,
               int& created);
    QString nextId();
    int fail(int code, const QString& text);
};

// The whole catalogue as a bookmark tree, without the links of script
// addresses (how many were left out in scriptsSkipped). An item's tags are its
// key term and the further tags kept in its first user-defined text.
int exportCatalogue(KeyedFile& items, KeyedFile& categories, KeyedFile& pages,
                    bookmarks::ExportFolder& root, int* scriptsSkipped = nullptr);

} // namespace koral
