#pragma once
// The catalogue's word index. Each searchable data file holds, beside its
// table, a full-text table over the table's searched text fields and memos
// ("<table>_search", with the table as its content) and three triggers that
// keep it in step with every insert, update and delete of the table, inside
// the same transaction as the write. All of them are standard SQLite
// objects: any SQLite tool reads and checks the file, and a write made with
// such a tool keeps the index in step too. Words are matched with case and
// accents folded. Access details are never indexed.

#include "data/dictionary.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;

namespace koral {

// What the search reads of a data file.
struct SearchSource
{
    const char* label;                // the file ("NETADDR")
    const char* kind;                 // shown in the results ("Item")
    const char* idField;              // the record's ID field
    const char* titleField;           // the field or memo shown as its title
    std::vector<const char*> columns; // fields and memos searched, in this order
    const char* form;                 // the update form that shows the record
    const char* primaryKey;           // the key that finds the record by its ID
};

// The searched files, in the order their results are listed.
const std::vector<SearchSource>& searchSources();
// The search declaration of a file by its table; nullptr when it is not searched.
const SearchSource* searchSourceOf(const FileDecl& decl);

// One schema object of a file's index, as SQLite keeps it in its schema.
struct SearchIndexObject
{
    QString type; // "table" or "trigger"
    QString name;
    QString sql; // the statement that makes it
};

// The name of a file's full-text table.
QString searchTableName(const FileDecl& decl);
// The objects made by createSearchIndex(), in the order they are made.
std::vector<SearchIndexObject> searchIndexObjects(const FileDecl& decl);

// Tells the index's objects in a file's schema from anything else. The
// full-text table's own storage tables ("<name>_data" ...) are SQLite's and
// are accepted by name.
class SearchIndexLayout
{
public:
    explicit SearchIndexLayout(const FileDecl& decl);
    // Whether the schema row is one of the index's objects exactly as made.
    bool accepts(const QString& type, const QString& name, const QString& table,
                 const QString& sql);
    // Every object of the index was seen, or none: true. Part of it is not
    // of the layout.
    bool wholeOrNone() const;
    bool whole() const;

private:
    std::vector<SearchIndexObject> m_want;
    QString m_table;
    int m_seen = 0;
    bool m_tableSeen = false;
};

// Makes the index of a file that has none and fills it from its records, in
// one transaction on the file's own connection (db's main schema); another
// station that made it meanwhile is found and left alone. progress receives
// the percent of the records indexed. SQLite's result code; text receives
// its message.
int createSearchIndex(sqlite3* db, const FileDecl& decl,
                      const std::function<void(int)>& progress = {}, QString* text = nullptr);
// Refills the index from the records (the statement, for the schema given).
QString rebuildSearchIndexSql(const FileDecl& decl, const QString& schema);
// Whether the main schema of db holds the file's index.
bool hasSearchIndex(sqlite3* db, const FileDecl& decl);

// Lets triggers run on db only as the index's own: a trigger of any other
// name, or one of its names writing anything but its own file's index, is
// refused when its statement is prepared.
void guardIndexTriggers(sqlite3* db);

} // namespace koral
