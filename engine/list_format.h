#pragma once
// List format strings: the columns of a list control, written as one text so
// that a declaration can quote it, for example
//
//   "53L|FM*~ID~C@s10@?61L|M*~Follow-Up Date~C@d6@"
//   "800L*IT@s200@"
//   "160L|MIT~Report~L(20)@s64@#6#60L(1)|M~File~C(0)@s12@#1#"
//
// Each column is, in this order:
//   width        decimal digits, in dialog units (required); the widths of
//                all columns add up to at most 1000000
//   alignment    L left, R right, C centred, D decimal; an optional "(n)"
//                offset follows (from the left edge for L, the right edge for
//                R and D, the centre for C)
//   flags        any of
//                  |  a line on the column's right edge
//                  M  the user can resize the column
//                  F  the column stays in place when the list scrolls sideways
//                  *  each row carries four colours for the column (text,
//                     background, selected text, selected background)
//                  I  each row carries an icon number for the column
//                  T  the column draws tree lines (each row carries its level)
//                  _  underline
//                  /  the next column starts on a new line of the row
//                  ?  (also accepted after the picture) the locator column
//   heading      "~text~" with its own alignment letter and "(n)" offset
//                after it; without a letter it takes the column's
//   picture      "@...@", a display picture such as "@s10@" or "@D17b@"
//   field number "#n#" after the picture: the column shows field n of the
//                row (fields counted from 1); without it columns take the
//                row's fields in order, counting the colour and icon fields
//   "?"          after the picture: this column is the list's locator column
//
// The parser keeps everything the text says, so that a list control can be
// built from the result alone.

#include <QList>
#include <QString>

namespace koral {

enum class ColumnAlignment
{
    Left,
    Right,
    Centre,
    Decimal
};

struct ListColumn
{
    int width = 0;
    ColumnAlignment alignment = ColumnAlignment::Left;
    int offset = 0; // "(n)" after the alignment; 0 when none is written
    bool hasOffset = false;

    bool rightBorder = false; // "|"
    bool resizable = false;   // "M"
    bool fixed = false;       // "F"
    bool colours = false;     // "*"
    bool icon = false;        // "I"
    bool tree = false;        // "T"
    bool underline = false;   // "_"
    bool lastOnLine = false;  // "/"
    bool locator = false;     // "?"

    bool hasHeading = false;
    QString heading;
    ColumnAlignment headingAlignment = ColumnAlignment::Left;
    int headingOffset = 0;
    bool headingHasOffset = false;

    QString picture;     // as written between the "@" signs, with a leading "@": "@s10"
    int fieldNumber = 0; // "#n#"; 0 when the column takes the next field in order
    int firstField = 0;  // the row field holding this column's value (from 1)

    // Fields of the row this column takes: its value, then four colours when
    // coloured, then the icon number, then the tree level.
    int rowFields() const { return 1 + (colours ? 4 : 0) + (icon ? 1 : 0) + (tree ? 1 : 0); }
};

struct ListFormat
{
    bool ok = false;
    QString error;    // why the text was refused
    int errorAt = -1; // character position of the fault
    QList<ListColumn> columns;

    int rowFields() const; // fields a row of the list's queue carries for its columns
    int totalWidth() const;
    int locatorColumn() const; // index of the "?" column, -1 if none
};

class ListFormatParser
{
public:
    static ListFormat parse(const QString& format);
};

} // namespace koral
