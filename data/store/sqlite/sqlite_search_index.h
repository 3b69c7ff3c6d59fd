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

// Lets triggers run on db only as the program's own (the index's and the key
// columns'): a trigger of any other name, or one of its names writing
// anything but its own table, is refused when its statement is prepared.
void guardIndexTriggers(sqlite3* db);

} // namespace koral
