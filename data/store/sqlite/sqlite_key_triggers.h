#pragma once
// The triggers that keep a file's key columns right for rows that another
// SQLite tool adds or changes. They use SQLite's built-in functions alone, so
// that any sqlite3 runs them: a text of ASCII characters folds with upper()
// exactly as keyText() folds it, and its key column is filled; a key text
// beyond ASCII, which only the program can fold, is refused with a message
// from SQLite itself. The program's own writes fill the key columns and raise
// the change counter, which the triggers look at first.

#include "data/dictionary.h"

#include <QString>
#include <vector>

namespace koral {

struct KeyTrigger
{
    QString name;
    QString sql; // the statement that makes it, as the schema keeps it
};

// The triggers of a file: none for a file whose keys hold no text.
std::vector<KeyTrigger> keyTriggers(const FileDecl& decl);
// The statement that fills each key column from its field where it differs,
// as the program folds it (the key text function, registered on the
// connection), for the file's table as named in table; empty for a file
// whose keys hold no text. verb is "UPDATE", or "UPDATE OR IGNORE" to leave
// a row whose text would key it twice as it was.
QString keyColumnsRefill(const FileDecl& decl, const QString& table,
                         const QString& verb = QStringLiteral("UPDATE"));
// The table that a key trigger of this name keeps (the one table it may
// write); empty for any other name.
QString keyTriggerTable(const QString& name);

} // namespace koral
