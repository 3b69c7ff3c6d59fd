// The decimal type: reading text, doubles, integers and rescaling, each
// checked against plain wide integer arithmetic. A value that does not fit
// must be refused, never clamped or wrapped.
#include "fuzz_input.h"

#include "data/decimal.h"

#include <cmath>

using namespace koral;
using namespace koral::fuzz;

namespace {

using Wide = __int128;

Wide pow10w(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

bool validScale(int scale, int digits)
{
    return digits >= 0 && digits <= Decimal::MaxDigits && scale >= 0 && scale <= digits;
}

// What reading must give, worked out digit by digit.
DecimalResult expectedRead(const QString& text, int scale, int digits)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    QList<int> whole, fraction;
    while (i < t.size() && t[i].isDigit())
        whole << t[i++].digitValue();
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit())
            fraction << t[i++].digitValue();
    }
    if (i != t.size() || (whole.isEmpty() && fraction.isEmpty()))
        return {{0, scale}, DecimalStatus::NotANumber};
    if (!validScale(scale, digits))
        return {{0, scale}, DecimalStatus::OutOfRange};
    while (!whole.isEmpty() && whole.front() == 0)
        whole.removeFirst();
    if (whole.size() > 20)
        return {{0, scale}, DecimalStatus::OutOfRange};
    Wide units = 0;
    for (int d : whole)
        units = units * 10 + d;
    for (int k = 0; k < scale; ++k)
        units = units * 10 + (k < fraction.size() ? fraction[k] : 0);
    if (scale < fraction.size() && fraction[scale] >= 5)
        ++units;
    if (units > pow10w(digits) - 1)
        return {{0, scale}, DecimalStatus::OutOfRange};
    return {{qint64(negative ? -units : units), scale}, DecimalStatus::Ok};
}

DecimalResult expectedInteger(qint64 value, int scale, int digits)
{
    if (!validScale(scale, digits))
        return {{0, scale}, DecimalStatus::OutOfRange};
    const Wide units = Wide(value) * pow10w(scale);
    const Wide limit = pow10w(digits) - 1;
    if (units > limit || units < -limit)
        return {{0, scale}, DecimalStatus::OutOfRange};
    return {{qint64(units), scale}, DecimalStatus::Ok};
}

DecimalResult expectedRescale(Decimal d, int newScale, int digits)
{
    if (!validScale(newScale, digits))
        return {{0, newScale}, DecimalStatus::OutOfRange};
    Wide units = d.units;
    if (newScale >= d.scale) {
        const int up = newScale - d.scale;
        if (up > Decimal::MaxDigits && units != 0)
            return {{0, newScale}, DecimalStatus::OutOfRange};
        units *= pow10w(std::min(up, Decimal::MaxDigits));
    } else {
        const Wide div = pow10w(d.scale - newScale);
        const Wide q = units / div, r = units % div;
        units = q + (2 * (r < 0 ? -r : r) >= div ? (units < 0 ? -1 : 1) : 0);
    }
    const Wide limit = pow10w(digits) - 1;
    if (units > limit || units < -limit)
        return {{0, newScale}, DecimalStatus::OutOfRange};
    return {{qint64(units), newScale}, DecimalStatus::Ok};
}

void same(const DecimalResult& got, const DecimalResult& want, const QString& what)
{
    const bool agree =
        got.status == want.status && (!want.ok() || (got.value.units == want.value.units &&
                                                     got.value.scale == want.value.scale));
    if (!agree)
        fail("conversion differs from the reference",
             what + QStringLiteral(": got ") + QString::number(int(got.status)) + u' ' +
                 got.value.toString() + QStringLiteral(", want ") +
                 QString::number(int(want.status)) + u' ' + want.value.toString());
}

// What holds for every decimal a conversion accepted.
void checkAccepted(const Decimal& d, int digits)
{
    FUZZ_CHECK(d.fits(digits), d.toString());
    const DecimalResult again = Decimal::read(d.toString(), d.scale, digits);
    FUZZ_CHECK(again.ok() && again.value.units == d.units, d.toString());
    for (int up = d.scale; up <= digits; ++up) {
        const DecimalResult wider = d.rescaled(up, digits);
        if (!wider.ok())
            break;
        FUZZ_CHECK(wider.value == d, d.toString());
        const DecimalResult back = wider.value.rescaled(d.scale, digits);
        FUZZ_CHECK(back.ok() && back.value.units == d.units, d.toString());
    }
    FUZZ_CHECK(std::isfinite(d.toDouble()), d.toString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const int mode = in.byte() % 4;
    const int scale = in.byte() % 21; // a few beyond what a decimal holds
    const int digits = in.byte() % 21;
    switch (mode) {
    case 0: {
        const QString text = in.rest();
        const DecimalResult r = Decimal::read(text, scale, digits);
        same(r, expectedRead(text, scale, digits), text);
        if (r.ok())
            checkAccepted(r.value, digits);
        break;
    }
    case 1: {
        const double v = in.number<double>();
        const DecimalResult r = Decimal::fromDouble(v, scale, digits);
        if (!std::isfinite(v)) {
            FUZZ_CHECK(r.status == DecimalStatus::NotANumber, QString::number(v));
            break;
        }
        if (!validScale(scale, digits)) {
            FUZZ_CHECK(r.status == DecimalStatus::OutOfRange, QString::number(v));
            break;
        }
        // The largest magnitude that rounds into the digits, give or take the
        // double's own last place.
        const double bound = (double(Decimal::maxUnits(digits)) + 0.5) / std::pow(10.0, scale);
        const QString detail = QString::number(v, 'g', 17);
        if (r.ok()) {
            checkAccepted(r.value, digits);
            const double step = 0.5 / std::pow(10.0, scale);
            FUZZ_CHECK(std::fabs(r.value.toDouble() - v) <=
                           step * (1 + 1e-9) + std::fabs(v) * 1e-15,
                       detail);
            FUZZ_CHECK(std::fabs(v) <= bound * (1 + 1e-12), detail);
        } else {
            FUZZ_CHECK(r.status == DecimalStatus::OutOfRange, detail);
            FUZZ_CHECK(std::fabs(v) >= bound * (1 - 1e-12), detail);
        }
        break;
    }
    case 2: {
        const qint64 v = in.number<qint64>();
        const DecimalResult r = Decimal::fromInteger(v, scale, digits);
        same(r, expectedInteger(v, scale, digits), QString::number(v));
        if (r.ok())
            checkAccepted(r.value, digits);
        break;
    }
    case 3: {
        // Any units at any scale, as a caller may put together.
        const Decimal d{in.number<qint64>(), in.byte() % 25 - 4};
        const DecimalResult r = d.rescaled(scale, digits);
        same(r, expectedRescale(d, scale, digits), d.toString());
        if (r.ok())
            checkAccepted(r.value, digits);
        const Decimal other{in.number<qint64>(), in.byte() % 25 - 4};
        const int up = std::abs(d.scale - other.scale);
        const Decimal& low = d.scale <= other.scale ? d : other;
        const Decimal& high = d.scale <= other.scale ? other : d;
        const bool equal = up > Decimal::MaxDigits
                               ? d.units == 0 && other.units == 0
                               : Wide(low.units) * pow10w(up) == Wide(high.units);
        FUZZ_CHECK((d == other) == equal, d.toString() + u' ' + other.toString());
        break;
    }
    }
    return 0;
}
