#pragma once
// DECIMAL(p,s): an exact decimal number kept as a scaled integer.

#include <optional>
#include <QString>
#include <QtGlobal>

namespace koral {

struct Decimal
{
    qint64 units = 0; // the value times 10^scale
    int scale = 0;

    static Decimal fromString(const QString& text, int scale, bool* ok = nullptr);
    // The value in another scale, rounded half away from zero.
    Decimal rescaled(int newScale) const;
    QString toString() const; // "-12.3400" for units -123400, scale 4
    double toDouble() const;
    // Largest magnitude that p digits allow.
    static qint64 maxUnits(int digits);
    bool operator==(const Decimal& o) const
    {
        return rescaled(o.scale).units == o.units || o.rescaled(scale).units == units;
    }
};

} // namespace koral
