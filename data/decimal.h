#pragma once
// DECIMAL(p,s): an exact decimal number kept as a scaled integer.

#include <QString>
#include <QtGlobal>
#include <QVariant>

namespace koral {

struct Decimal;

// Why a number could not be made a decimal. A value is never clamped or
// wrapped to make it fit: it is refused.
enum class DecimalStatus
{
    Ok,
    NotANumber, // text that does not read as a number, or a double that is no number
    OutOfRange  // more digits than the decimal holds
};

struct DecimalResult;

struct Decimal
{
    // Digits a decimal holds at most, so that its units always fit a qint64.
    static constexpr int MaxDigits = 18;

    qint64 units = 0; // the value times 10^scale
    int scale = 0;

    // Reads an optional sign, digits and an optional "." with decimals
    // ("-12.5", "+.25", "3."), blanks around it allowed. Decimals beyond
    // `scale` round half away from zero. The result holds at most `digits`
    // digits in all (DECIMAL(11,4): 7 before the point, 4 after); a scale
    // outside 0..digits is out of range.
    static DecimalResult read(const QString& text, int scale, int digits = MaxDigits);
    // As read(); *ok false for text that is not a number or is out of range.
    static Decimal fromString(const QString& text, int scale, bool* ok = nullptr);
    // A double at its shortest decimal form, so that 2.675 rounds as written.
    static DecimalResult fromDouble(double value, int scale, int digits = MaxDigits);
    static DecimalResult fromInteger(qint64 value, int scale, int digits = MaxDigits);
    // A text as read() (a blank text is 0), a double, any integer, or a Decimal.
    static DecimalResult fromVariant(const QVariant& value, int scale, int digits = MaxDigits);

    // The value in another scale, rounded half away from zero; out of range
    // when the result holds more than `digits` digits.
    DecimalResult rescaled(int newScale, int digits = MaxDigits) const;
    // True when the value holds at most `digits` digits in all.
    bool fits(int digits) const;

    QString toString() const; // "-12.3400" for units -123400, scale 4
    double toDouble() const;
    // Largest magnitude that p digits allow (p taken within 0..MaxDigits).
    static qint64 maxUnits(int digits);
    // The same number, whatever the scales ("1.5" equals "1.50").
    bool operator==(const Decimal& o) const;
};

struct DecimalResult
{
    Decimal value;
    DecimalStatus status = DecimalStatus::NotANumber;
    bool ok() const { return status == DecimalStatus::Ok; }
};

} // namespace koral
