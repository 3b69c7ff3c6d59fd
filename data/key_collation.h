#pragma once
// The collation of every text column: letters compare without regard to case
// (every letter, not only ASCII ones) and trailing blanks are not significant.

#include <QString>

struct sqlite3;

namespace koral {

inline constexpr const char* KeyCollationName = "KEYTEXT";

void registerKeyCollation(sqlite3* db);
// The same comparison for texts held in memory (negative, 0, positive).
int compareKeyText(const QString& a, const QString& b);

} // namespace koral
