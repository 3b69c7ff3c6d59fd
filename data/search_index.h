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
    bool m_tableSeen = false;    // SQLite's storage of the full-text table
    bool m_fullTextSeen = false; // the full-text table itself
};

// Refills the index from the records (the statement, for the schema given).
QString rebuildSearchIndexSql(const FileDecl& decl, const QString& schema);
// The searched columns of a source, quoted, each after prefix, joined by commas.
QString searchColumnList(const SearchSource& source, const QString& prefix = {});

// The words of a text as the index compares them: case folded to small
// letters, accents removed, each run of anything but letters and digits a
// separator; the words joined by single blanks.
QString searchWords(const QString& text);

// On the database server a searched file keeps, beside its key columns, one
// column of the program's own holding the words of its searched fields and
// memos (searchWords(), one line for each, in the order of the declaration),
// written by the same statement as the record, and the server's own column of
// its words (in the "simple" text search configuration, which takes the
// words as they are) computed from it; an index over that finds them. They
// are part of the file's layout.
inline constexpr const char* SearchColumn = "_search";
inline constexpr const char* SearchWordsColumn = "_words";
// The column's text for the searched values, in the declaration's order.
QString searchColumnText(const QStringList& values);
// The line of the column that holds a searched field's or memo's words
// (from 1); 0 when it is not searched.
int searchColumnLine(const SearchSource& source, const char* name);
// The server index's name, how the words column is computed (as the server
// shows it back), and the statement that makes the index on a table.
QString serverSearchIndexName(const FileDecl& decl);
inline constexpr const char* ServerSearchExpression = "to_tsvector('simple'::regconfig, _search)";
// The words column as a table's column declaration.
QByteArray serverWordsColumnSql();
QByteArray serverSearchIndexSql(const FileDecl& decl, const QByteArray& schema,
                                const QByteArray& table);

} // namespace koral
