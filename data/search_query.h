#pragma once
// What a user types into the search, read into the word index's own query
// language. Words are found anywhere in the searched text, with case and
// accents folded; "word*" finds words that begin so; "a phrase in quotes"
// finds the words in that order; AND (or only a blank), OR and NOT combine
// them, and parentheses group them. The operators are written in capitals:
// "and" in small letters is a word like any other. Every word and phrase is
// written out as a quoted string, so nothing typed reaches the index as
// syntax of its own; the result is bound as a value, never put into SQL.

#include <QString>

namespace koral {

struct SearchQuery
{
    QString match;   // the index's query; empty when nothing is to be found
    QString message; // why the query cannot be read (shown to the user); empty if it can
    bool ok() const { return message.isEmpty(); }
};

SearchQuery parseSearchQuery(const QString& text);

} // namespace koral
