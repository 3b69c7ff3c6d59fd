#pragma once
// Display and entry pictures: "@s200", "@d6", "D4", "T3", "@n-13.4", "@N9b",
// "@D17b", "@T1b", "n4", "N2", "n5", "n-6" and the entry pictures written
// without the leading "@" ("s10", "d6", "n-13.4").

#include "data/decimal.h"

#include <QString>
#include <QVariant>

namespace koral {

struct PictureParse
{
    bool ok = false;
    QVariant value;  // qint32 for dates, times and whole numbers, QString for texts,
                     // Decimal (as QString in exact form) for numbers with decimals
    QString error;   // why the text was refused, for the user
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
};

} // namespace koral
