#pragma once
// The word index of a file of the data folder (see search_index.h for what
// it holds), for the SQLite store and its checks.

#include "data/dictionary.h"

#include <functional>
#include <QString>

struct sqlite3;

namespace koral {

// Makes the index of a file that has none and fills it from its records, in
// one transaction on the file's own connection (db's main schema); another
// station that made it meanwhile is found and left alone. progress receives
// the percent of the records indexed. SQLite's result code; text receives
// its message.
int createSearchIndex(sqlite3* db, const FileDecl& decl,
                      const std::function<void(int)>& progress = {}, QString* text = nullptr);
// Whether the main schema of db holds the file's index.
bool hasSearchIndex(sqlite3* db, const FileDecl& decl);

// What the index's own check finds of a file's index: whether every word
// and every entry read back as written and the index holds exactly the words
// of the records. The check reads the whole index, so it is given a time:
// an index it could not read to its end within it, or could not read at all
// because another station holds the file, is Unchecked, never Damaged.
enum class SearchIndexState
{
    Sound,
    Damaged,
    Unchecked,
};
SearchIndexState checkSearchIndex(sqlite3* db, const FileDecl& decl, int budgetMs,
                                  QString* why = nullptr);
// Whether an SQLite error met reading or writing a file's index is damage to
// it: a page or a word list that does not read, or its storage gone.
bool isSearchIndexDamage(int extendedCode, const QString& message);

// Lets triggers run on db only as the program's own (the index's and the key
// columns'): a trigger of any other name, or one of its names writing
// anything but its own table, is refused when its statement is prepared.
void guardIndexTriggers(sqlite3* db);

} // namespace koral
