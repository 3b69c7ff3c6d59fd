// Display and entry pictures, both ways: any picture with any entry, and any
// value shown through any picture. What an entry gives shows as a text that
// enters as the same value again; a number shows rounded, or as "#" when it
// does not fit, never as another number.
#include "fuzz_input.h"

#include "engine/picture.h"

#include <QDate>
#include <QTime>

using namespace koral;
using namespace koral::fuzz;

namespace {

bool allHashes(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'#'; });
}

// Shown, entered again and shown again: the same text.
void checkShownEntersAgain(const QString& picture, const QVariant& value)
{
    const QString shown = Picture::format(picture, value);
    const PictureParse again = Picture::parse(picture, shown);
    FUZZ_CHECK(again.ok, picture + QStringLiteral(" shows \"") + shown +
                             QStringLiteral("\" and refuses it: ") + again.error);
    const QString reshown = Picture::format(picture, again.value);
    FUZZ_CHECK(reshown == shown, picture + QStringLiteral(": \"") + shown +
                                     QStringLiteral("\" then \"") + reshown + u'"');
}

QVariant valueFrom(Input& in)
{
    switch (in.byte() % 7) {
    case 0:
        return in.number<qint64>();
    case 1:
        return in.number<qint32>();
    case 2:
        return in.number<double>();
    case 3: {
        const qint64 units = in.number<qint64>();
        return QVariant::fromValue(Decimal{units, in.byte() % 23 - 4});
    }
    case 4:
        return QDate::fromJulianDay(in.number<qint32>());
    case 5:
        return QTime::fromMSecsSinceStartOfDay(in.number<qint32>());
    default:
        return in.rest();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const QString picture = in.line();
    const PictureToken token = Picture::describe(picture);
    const int width = Picture::width(picture);

    if (in.byte() % 2 == 0) {
        const QString entry = in.rest();
        const PictureParse r = Picture::parse(picture, entry);
        if (!r.ok) {
            FUZZ_CHECK(!r.error.isEmpty(), picture + u' ' + entry);
            return 0;
        }
        if (token.kind == PictureToken::Kind::Number && token.decimals > 0) {
            const DecimalResult exact = Decimal::read(r.value.toString(), token.decimals);
            FUZZ_CHECK(exact.ok() && exact.value.units == r.decimal.units, entry);
        }
        checkShownEntersAgain(picture, r.value);
        return 0;
    }

    const QVariant value = valueFrom(in);
    const QString shown = Picture::format(picture, value);
    if (token.kind != PictureToken::Kind::Number || shown.isEmpty() || allHashes(shown))
        return 0;
    const bool negative = shown.startsWith(u'-');
    FUZZ_CHECK(shown.size() <= width + (negative && !token.minus ? 1 : 0),
               picture + QStringLiteral(" shows ") + shown);
    if (negative && !token.minus)
        return 0;
    // The number shown is the value rounded half away from zero to the
    // picture's places.
    const PictureParse back = Picture::parse(picture, shown);
    if (!back.ok) {
        // A positive value may show in the place a minus would take, with one
        // digit more than may be entered; nothing else shown is refused.
        const QString whole = shown.section(u'.', 0, 0).remove(u',').remove(u'-');
        FUZZ_CHECK(whole.size() > token.integerDigits(),
                   picture + QStringLiteral(" shows ") + shown + u' ' + back.error);
        return 0;
    }
    DecimalResult want;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        want = value.value<Decimal>().rescaled(token.decimals);
    else if (value.userType() == QMetaType::Double)
        want = Decimal::fromDouble(value.toDouble(), token.decimals);
    else if (value.userType() == QMetaType::LongLong || value.userType() == QMetaType::Int)
        want = Decimal::fromInteger(value.toLongLong(), token.decimals);
    if (want.ok())
        FUZZ_CHECK(want.value.units == back.decimal.units, picture + QStringLiteral(" shows ") +
                                                               shown + QStringLiteral(" for ") +
                                                               want.value.toString());
    checkShownEntersAgain(picture, back.value);
    return 0;
}
