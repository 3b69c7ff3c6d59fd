#include "data/decimal.h"

#include <cmath>

namespace koral {

static qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

qint64 Decimal::maxUnits(int digits)
{
    return pow10(digits) - 1;
}

Decimal Decimal::fromString(const QString& text, int scale, bool* ok)
{
    if (ok)
        *ok = false;
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        if (whole > (qint64(1) << 58) / 10)
            return {};
        whole = whole * 10 + t[i].digitValue();
        ++digits;
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; i < t.size() && t[i].isDigit(); ++i) {
            if (fractionDigits < scale) {
                fraction = fraction * 10 + t[i].digitValue();
                ++fractionDigits;
            } else if (fractionDigits == scale) {
                roundUp = t[i].digitValue() >= 5;
                ++fractionDigits;
            }
            ++digits;
        }
    }
    if (i != t.size() || digits == 0)
        return {0, scale};
    qint64 units = whole * pow10(scale) + fraction * pow10(scale - std::min(fractionDigits, scale));
    if (roundUp)
        ++units;
    if (ok)
        *ok = true;
    return {negative ? -units : units, scale};
}

Decimal Decimal::rescaled(int newScale) const
{
    if (newScale == scale)
        return *this;
    if (newScale > scale)
        return {units * pow10(newScale - scale), newScale};
    const qint64 div = pow10(scale - newScale);
    qint64 q = units / div;
    const qint64 r = units % div;
    if (2 * std::abs(r) >= div)
        q += units < 0 ? -1 : 1;
    return {q, newScale};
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
    }
    return negative ? u'-' + digits : digits;
}

double Decimal::toDouble() const
{
    return double(units) / double(pow10(scale));
}

} // namespace koral
