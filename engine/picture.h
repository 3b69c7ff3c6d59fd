#pragma once
// Display and entry pictures: "@s200", "@d6", "D4", "T3", "@n-13.4", "@N9b",
// "@D17b", "@T1b", "n4", "N2", "n5", "n-6" and the entry pictures written
// without the leading "@" ("s10", "d6", "n-13.4").
//
// A picture is an optional "@", a letter (upper or lower case mean the same)
// and the letter's particulars:
//
//   s<n>       Text of at most n characters. Longer values show cut to n;
//              longer entries are cut to n as well (a text field never overflows).
//
//   d6         Date as dd/mm/yyyy with leading zeros: "24/12/2026".
//   d4         Long date, English month name, day, comma, four-digit year:
//              "December 24, 2026" (the day without a leading zero).
//   d17        The locale's short date (QLocale's ShortFormat of the default locale).
//   t1         Time of day as hh:mm on the 24-hour clock: "09:05", "21:05".
//   t3         Hours and minutes with AM or PM: "9:05PM", "12:00AM" (midnight).
//              Day number 0 and time 0 mean "none" and always show blank; a
//              trailing "b" ("@D17b", "@T1b") is accepted and says the same.
//              A number outside the calendar or the day shows as "#" characters.
//
//   n[-]w[.d][b]
//              Number of at most w characters in all (sign, digits, grouping
//              commas and decimal point counted), d decimal places, "-" when
//              negative values may be entered, "b" blank when the value is zero.
//              "n-13.4": up to 7 digits before the point, 4 after, a leading
//              minus. Values are rounded half away from zero to d places.
//              Grouping: pictures of width 7 or more group thousands with ","
//              ("1,234,567") when the grouped form fits the width, else show the
//              digits ungrouped; narrower pictures (pages, months, years:
//              "n4", "N2", "n-6") never group. A negative value keeps its minus
//              whatever the picture. A value that does not fit shows as w "#"
//              characters, never as a wrong number. The text is not padded:
//              alignment belongs to the control.
//
// Entry (parse), for every picture an empty or all-blank entry is 0 (no date,
// no time, zero) or the empty text:
//   dates d6   d/m/yyyy or dd/mm/yy ("/", "." or "-" between the parts); a
//              two-digit year yy means 20yy for 00..49 and 19yy for 50..99.
//              Impossible dates (31/02/2001), letters and years outside
//              1801..2099 are refused with a text saying why.
//   dates d4   "December 24, 2026"; the month by its name or first three letters.
//   dates d17  the locale's short date; a two-digit year as for d6, or the year in full.
//   times t1   h:mm or hh:mm[:ss], 0..23 hours. t3 takes the same, or h:mm
//              followed by AM or PM (blank between allowed; 1..12 hours).
//   numbers    An optional sign, digits with "," only between groups of three,
//              optional "." and decimals. Refused: letters, a minus where the
//              picture has none, more digits before the point than the picture
//              holds, more decimals than it has (decimals are never silently
//              rounded away; trailing zeros beyond them are fine).
//
// Values handed to format(): texts as QString; dates as a day number (any
// integer QVariant) or a QDate; times as a time of day or a QTime; numbers as
// any integer, a double (taken at its shortest decimal form, 2.675 rounds
// to 2.68), a koral::Decimal, or
// a QString holding an exact number such as "-12.3400".

#include "data/decimal.h"

#include <QString>
#include <QVariant>

namespace koral {

struct PictureParse
{
    bool ok = false;
    QVariant value; // qint32 for dates, times and whole numbers, QString for texts,
                    // Decimal (as QString in exact form) for numbers with decimals
    QString error;  // why the text was refused, for the user
    // For number pictures: the entry as an exact number scaled to the picture's
    // decimal places ("n-13.4": units of 1/10000). Whole numbers of more than
    // nine digits are only exact here (value then holds a qint64).
    Decimal decimal;
};

// A picture token taken apart.
struct PictureToken
{
    enum class Kind
    {
        Invalid,
        Text,
        Date,
        Time,
        Number
    };
    Kind kind = Kind::Invalid;
    int style = 0;             // date style 4, 6 or 17; time style 1 or 3
    int length = 0;            // texts: characters; numbers: characters in all
    int decimals = 0;          // numbers: places after the point
    bool minus = false;        // numbers: negative entries allowed
    bool blankZero = false;    // numbers: zero shows blank
    int integerDigits() const; // numbers: digits allowed before the point
};

class Picture
{
public:
    // How a value (text, day number, time, number or decimal) shows.
    static QString format(const QString& picture, const QVariant& value);
    // Reads what the user typed; bad input is refused, never turned into a wrong value.
    static PictureParse parse(const QString& picture, const QString& text);
    // Characters the picture shows at most (the width of its entry).
    static int width(const QString& picture);
    // The picture taken apart; Kind::Invalid for a token this system does not know.
    static PictureToken describe(const QString& picture);
};

} // namespace koral
