#pragma once
// The program's own functions on a connection to a file of the data folder:
// never in a file's schema, so that any SQLite tool reads the files.

struct sqlite3;

namespace koral {

// Registers keyText() on a connection as the SQL function of this name, for
// the program's own statements that fill key columns (never in a schema).
inline constexpr const char* KeyTextFunctionName = "koral_key_text";
void registerKeyTextFunction(sqlite3* db);

// The collation that files of the earlier layout carry on every text column;
// registered only so that such files can be read and converted.
inline constexpr const char* KeyCollationName = "KEYTEXT";
void registerKeyCollation(sqlite3* db);

// The SQLite library the program was built against, and the one it runs on.
int sqliteBuiltVersion();
int sqliteRunningVersion();

} // namespace koral
