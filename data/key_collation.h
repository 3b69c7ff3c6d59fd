#pragma once
// How keys compare texts: without regard to case (every letter, not only ASCII
// ones) and without trailing blanks. A file holds the folded text of each text
// key component in a key column of its own, indexed with SQLite's built-in
// binary collation, so that any SQLite tool reads, sorts and checks the file.
// The expression functions UPPER and LOWER fold through the same mapping, so
// that a filter over an upper-cased field agrees with the keys.

#include <QString>

namespace koral {

// Letters in one case: the upper case of the lower case, so that a letter
// whose lower case has a longer upper case ("ẞ", "ß") folds like it.
QString foldCase(const QString& text);
// The text a key column holds: foldCase() without trailing blanks.
QString keyText(const QString& text);
// The keys' comparison of texts held in memory (negative, 0, positive).
int compareKeyText(const QString& a, const QString& b);

// The version of keyText() that a file's key columns were built with: the
// folding rules above and the Unicode tables that they apply. A file built
// under another version has its keys rebuilt.
int keyFoldingVersion();

} // namespace koral
