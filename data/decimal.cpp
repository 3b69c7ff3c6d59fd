#include "data/decimal.h"

#include <cmath>
#include <limits>
#include <QLocale>

namespace koral {

namespace {

// 10^n for n in 0..MaxDigits.
qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

bool validScale(int scale, int digits)
{
    return digits >= 0 && digits <= Decimal::MaxDigits && scale >= 0 && scale <= digits;
}

DecimalResult refused(DecimalStatus status, int scale)
{
    return {{0, scale}, status};
}

// The value if it holds at most `digits` digits, else out of range.
DecimalResult checked(qint64 units, int scale, int digits)
{
    const qint64 limit = Decimal::maxUnits(digits);
    if (units > limit || units < -limit)
        return refused(DecimalStatus::OutOfRange, scale);
    return {{units, scale}, DecimalStatus::Ok};
}

} // namespace

qint64 Decimal::maxUnits(int digits)
{
    return pow10(std::clamp(digits, 0, MaxDigits)) - 1;
}

bool Decimal::fits(int digits) const
{
    const qint64 limit = maxUnits(digits);
    return units <= limit && units >= -limit;
}

DecimalResult Decimal::read(const QString& text, int scale, int digits)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    const qsizetype wholeStart = i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    const qsizetype wholeEnd = i;
    qsizetype fractionStart = i, fractionEnd = i;
    if (i < t.size() && t[i] == u'.') {
        fractionStart = ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
        fractionEnd = i;
    }
    if (i != t.size() || (wholeEnd == wholeStart && fractionEnd == fractionStart))
        return refused(DecimalStatus::NotANumber, scale);
    if (!validScale(scale, digits))
        return refused(DecimalStatus::OutOfRange, scale);

    // Leading zeros take no room; any other digit before the point takes one
    // of the digits left over by the scale.
    qsizetype first = wholeStart;
    while (first < wholeEnd && t[first].digitValue() == 0)
        ++first;
    if (wholeEnd - first > digits - scale)
        return refused(DecimalStatus::OutOfRange, scale);
    qint64 units = 0;
    for (qsizetype k = first; k < wholeEnd; ++k)
        units = units * 10 + t[k].digitValue();
    for (int k = 0; k < scale; ++k) {
        const qsizetype at = fractionStart + k;
        units = units * 10 + (at < fractionEnd ? t[at].digitValue() : 0);
    }
    const qsizetype next = fractionStart + scale;
    if (next < fractionEnd && t[next].digitValue() >= 5)
        ++units; // may carry into one digit more than allowed: checked below
    return checked(negative ? -units : units, scale, digits);
}

Decimal Decimal::fromString(const QString& text, int scale, bool* ok)
{
    const DecimalResult r = read(text, scale);
    if (ok)
        *ok = r.ok();
    return r.value;
}

DecimalResult Decimal::fromDouble(double value, int scale, int digits)
{
    if (!std::isfinite(value))
        return refused(DecimalStatus::NotANumber, scale);
    // Anything this large has more digits than any decimal holds; refused
    // before it is written out digit by digit.
    if (std::fabs(value) >= 1e19)
        return refused(DecimalStatus::OutOfRange, scale);
    return read(QString::number(value, 'f', QLocale::FloatingPointShortest), scale, digits);
}

DecimalResult Decimal::fromInteger(qint64 value, int scale, int digits)
{
    if (!validScale(scale, digits))
        return refused(DecimalStatus::OutOfRange, scale);
    const qint64 limit = maxUnits(digits - scale);
    if (value > limit || value < -limit)
        return refused(DecimalStatus::OutOfRange, scale);
    return checked(value * pow10(scale), scale, digits);
}

DecimalResult Decimal::fromVariant(const QVariant& value, int scale, int digits)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().rescaled(scale, digits);
    switch (value.userType()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.trimmed().isEmpty() ? fromInteger(0, scale, digits) : read(text, scale, digits);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble(), scale, digits);
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Past the largest qint64 it would read as a negative number.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return refused(DecimalStatus::OutOfRange, scale);
        break;
    default:
        break;
    }
    return fromInteger(value.toLongLong(), scale, digits);
}

DecimalResult Decimal::rescaled(int newScale, int digits) const
{
    if (!validScale(newScale, digits))
        return refused(DecimalStatus::OutOfRange, newScale);
    if (newScale == scale || units == 0)
        return checked(units, newScale, digits);
    if (newScale > scale) {
        // Up: exact, or more digits than allowed.
        const int up = newScale - scale;
        const qint64 limit = maxUnits(digits) / pow10(std::min(up, MaxDigits));
        if (up > MaxDigits || units > limit || units < -limit)
            return refused(DecimalStatus::OutOfRange, newScale);
        return checked(units * pow10(up), newScale, digits);
    }
    // Down: rounded half away from zero, from the digit just below the new
    // scale. Past 19 places every qint64 rounds to 0.
    const int down = scale - newScale;
    if (down > MaxDigits + 1)
        return checked(0, newScale, digits);
    qint64 q = units;
    for (int k = 0; k < down - 1; ++k)
        q /= 10;
    const qint64 roundDigit = q % 10; // negative for a negative value
    q /= 10;
    if (roundDigit >= 5 || roundDigit <= -5)
        q += units < 0 ? -1 : 1;
    return checked(q, newScale, digits);
}

bool Decimal::operator==(const Decimal& o) const
{
    if (scale == o.scale)
        return units == o.units;
    if (units == 0 || o.units == 0)
        return units == o.units;
    const Decimal& low = scale < o.scale ? *this : o;
    const Decimal& high = scale < o.scale ? o : *this;
    const int up = high.scale - low.scale;
    if (up > MaxDigits)
        return false; // a nonzero low value scaled that far passes every qint64
    qint64 scaled = 0;
    if (__builtin_mul_overflow(low.units, pow10(up), &scaled))
        return false;
    return scaled == high.units;
}

QString Decimal::toString() const
{
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(-(units + 1)) + 1 : quint64(units);
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        if (digits.size() <= scale)
            digits = QString(scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    } else if (scale < 0 && magnitude != 0) {
        digits += QString(-qsizetype(scale), u'0');
    }
    return negative ? u'-' + digits : digits;
}

double Decimal::toDouble() const
{
    return double(units) / std::pow(10.0, double(scale));
}

} // namespace koral
