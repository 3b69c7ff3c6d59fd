#include "engine/picture.h"

#include "engine/clock.h"

#include <algorithm>
#include <optional>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace koral {

namespace {

// Numbers wider than this group their thousands; narrower ones (pages, months,
// years) never do, so that a year shows as "2026".
constexpr int GroupingWidth = 7;
// Digits a number picture may hold in all, so that its units fit a qint64.
constexpr int MaxDigits = 18;

// An exact decimal number as digit strings: no floating point, no overflow
// while rounding or grouping.
struct Exact
{
    bool negative = false;
    QString integer = QStringLiteral("0"); // no leading zeros, at least "0"
    QString fraction;                      // digits after the point

    bool isZero() const
    {
        return integer == QLatin1String("0") &&
               std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; });
    }
};

void stripLeadingZeros(QString& digits)
{
    int i = 0;
    while (i < digits.size() - 1 && digits[i] == u'0')
        ++i;
    digits.remove(0, i);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
}

// Rounds (half away from zero) or pads to exactly `decimals` places.
Exact rounded(Exact e, int decimals)
{
    if (e.fraction.size() <= decimals) {
        e.fraction += QString(decimals - e.fraction.size(), u'0');
        return e;
    }
    const bool up = e.fraction[decimals] >= u'5';
    e.fraction.truncate(decimals);
    if (up) {
        QString all = e.integer + e.fraction;
        int i = all.size() - 1;
        while (i >= 0 && all[i] == u'9')
            all[i--] = u'0';
        if (i < 0)
            all.prepend(u'1');
        else
            all[i] = QChar(all[i].unicode() + 1);
        e.integer = all.left(all.size() - decimals);
        e.fraction = all.right(decimals);
    }
    return e;
}

enum class ReadError
{
    None,
    NotANumber,
    Grouping
};

// Reads "[+-]digits[.digits]" where the integer digits may be grouped in
// threes with ","; surrounding blanks are ignored.
ReadError readExact(QStringView text, Exact& out)
{
    text = text.trimmed();
    Exact e;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        e.negative = text.front() == u'-';
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return ReadError::NotANumber;
    for (QChar c : fraction)
        if (!c.isDigit() || c.unicode() > 127)
            return ReadError::NotANumber;

    QString digits;
    bool grouped = false;
    int sinceComma = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole[i];
        if (c == u',') {
            // A comma follows one to three digits at first, exactly three after.
            if (digits.isEmpty() || (grouped ? sinceComma != 3 : sinceComma > 3))
                return ReadError::Grouping;
            grouped = true;
            sinceComma = 0;
        } else if (c.isDigit() && c.unicode() <= 127) {
            digits += c;
            ++sinceComma;
        } else {
            return ReadError::NotANumber;
        }
    }
    if (grouped && sinceComma != 3)
        return ReadError::Grouping;
    e.integer = digits;
    stripLeadingZeros(e.integer);
    e.fraction = fraction.toString();
    if (e.isZero())
        e.negative = false;
    out = e;
    return ReadError::None;
}

Exact fromDecimal(const Decimal& d)
{
    Exact e;
    readExact(d.toString(), e);
    return e;
}

std::optional<Exact> exactFromValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return Exact{};
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = value.value<Decimal>();
        return fromDecimal(d);
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!qIsFinite(v))
            return std::nullopt;
        // The shortest decimal form that reads back as the same double, so that
        // 2.675 rounds as the 2.675 the caller wrote, not as its binary neighbour.
        Exact e;
        if (readExact(QString::number(v, 'f', QLocale::FloatingPointShortest), e) !=
            ReadError::None)
            return std::nullopt;
        return e;
    }
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        Exact e;
        e.integer = QString::number(value.toULongLong());
        return e;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString();
        Exact e;
        if (text.trimmed().isEmpty())
            return e;
        if (readExact(text, e) != ReadError::None)
            return std::nullopt;
        return e;
    }
    default: {
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return fromDecimal(Decimal{v, 0});
    }
    }
}

QString groupThousands(const QString& digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

QString hashes(int width)
{
    return QString(qMax(1, width), u'#');
}

QString formatNumber(const PictureToken& p, const QVariant& value)
{
    std::optional<Exact> read = exactFromValue(value);
    if (!read)
        return hashes(p.length);
    Exact e = rounded(*read, p.decimals);
    if (e.isZero()) {
        if (p.blankZero)
            return {};
        e.negative = false;
    }
    auto build = [&](bool group) {
        QString s = e.negative ? QStringLiteral("-") : QString();
        s += group ? groupThousands(e.integer) : e.integer;
        if (p.decimals > 0)
            s += u'.' + e.fraction;
        return s;
    };
    QString s;
    if (p.length >= GroupingWidth)
        s = build(true);
    if (s.isEmpty() || s.size() > p.length)
        s = build(false);
    if (s.size() > p.length)
        return hashes(p.length);
    return s;
}

int tokenWidth(const PictureToken& p)
{
    switch (p.kind) {
    case PictureToken::Kind::Text:
    case PictureToken::Kind::Number:
        return p.length;
    case PictureToken::Kind::Date:
        if (p.style == 4)
            return int(QStringLiteral("September 30, 2099").size());
        if (p.style == 17)
            return int(QLocale().toString(QDate(2099, 12, 28), QLocale::ShortFormat).size());
        return 10;
    case PictureToken::Kind::Time:
        return p.style == 3 ? 7 : 5;
    case PictureToken::Kind::Invalid:
        break;
    }
    return 0;
}

// The day number or time a value holds: 0 for none, -1 for a QDate or QTime
// outside what the clock can hold.
qint32 clockValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        if (d.isNull())
            return 0;
        const qint32 n = clock::fromQDate(d);
        return n != 0 ? n : -1;
    }
    if (value.typeId() == QMetaType::QTime) {
        const QTime t = value.toTime();
        return t.isNull() ? 0 : clock::fromQTime(t);
    }
    return value.toInt();
}

QString formatDate(const PictureToken& p, const QVariant& value)
{
    const qint32 n = clockValue(value);
    if (n == 0)
        return {};
    const QDate date = clock::toQDate(n);
    if (!date.isValid())
        return hashes(tokenWidth(p));
    switch (p.style) {
    case 4:
        return QStringLiteral("%1 %2, %3")
            .arg(clock::monthName(date.month()))
            .arg(date.day())
            .arg(date.year());
    case 17:
        return QLocale().toString(date, QLocale::ShortFormat);
    default:
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    }
}

QString formatTime(const PictureToken& p, const QVariant& value)
{
    const qint32 t = clockValue(value);
    if (t == 0)
        return {};
    const QTime time = clock::toQTime(t);
    if (!time.isValid())
        return hashes(tokenWidth(p));
    if (p.style == 3) {
        const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        return QStringLiteral("%1:%2%3")
            .arg(h12)
            .arg(time.minute(), 2, 10, QLatin1Char('0'))
            .arg(time.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
    }
    return time.toString(QStringLiteral("HH:mm"));
}

PictureParse accepted(const QVariant& value)
{
    PictureParse r;
    r.ok = true;
    r.value = value;
    return r;
}

PictureParse refused(const QString& error)
{
    PictureParse r;
    r.error = error;
    return r;
}

// A two-digit year: 00..49 are 2000..2049, 50..99 are 1950..1999.
int windowedYear(int yy)
{
    return yy < 50 ? 2000 + yy : 1900 + yy;
}

PictureParse acceptedDate(int day, int month, int year, const QString& text)
{
    if (year < clock::FirstYear || year > clock::LastYear)
        return refused(QStringLiteral("Dates must lie between the years %1 and %2")
                           .arg(clock::FirstYear)
                           .arg(clock::LastYear));
    const qint32 n = clock::dayNumber(day, month, year);
    if (n == 0)
        return refused(QStringLiteral("\"%1\" is not a date").arg(text));
    return accepted(n);
}

PictureParse parseDate(const PictureToken& p, const QString& text)
{
    if (p.style == 4) {
        static const QRegularExpression longDate(
            QStringLiteral("^([A-Za-z]+)\\.?\\s+(\\d{1,2}),?\\s+(\\d{4})$"));
        const auto m = longDate.match(text);
        if (!m.hasMatch())
            return refused(QStringLiteral("Enter the date as month day, year (December 24, 2026)"));
        const QString name = m.captured(1);
        int month = 0;
        for (int i = 1; i <= 12 && month == 0; ++i) {
            const QString full = clock::monthName(i);
            if (name.compare(full, Qt::CaseInsensitive) == 0 ||
                name.compare(full.left(3), Qt::CaseInsensitive) == 0)
                month = i;
        }
        if (month == 0)
            return refused(QStringLiteral("\"%1\" is not the name of a month").arg(name));
        return acceptedDate(m.captured(2).toInt(), month, m.captured(3).toInt(), text);
    }
    if (p.style == 17) {
        const QLocale locale;
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        const bool shortYear = !format.contains(QLatin1String("yyyy"));
        QDate date = locale.toDate(text, format);
        if (date.isValid() && shortYear)
            date = QDate(windowedYear(date.year() % 100), date.month(), date.day());
        if (!date.isValid() && shortYear) // the year typed in full
            date = locale.toDate(
                text, QString(format).replace(QLatin1String("yy"), QLatin1String("yyyy")));
        if (!date.isValid())
            return refused(QStringLiteral("Enter the date as %1").arg(format));
        return acceptedDate(date.day(), date.month(), date.year(), text);
    }
    static const QRegularExpression shortDate(
        QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    const auto m = shortDate.match(text);
    if (!m.hasMatch())
        return refused(QStringLiteral("Enter the date as dd/mm/yyyy"));
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year = windowedYear(year);
    return acceptedDate(m.captured(1).toInt(), m.captured(2).toInt(), year, text);
}

PictureParse parseTime(const PictureToken& p, const QString& text)
{
    static const QRegularExpression clockTime(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp])\\.?[Mm]\\.?)?$"));
    const auto m = clockTime.match(text);
    const QString expected = p.style == 3 ? QStringLiteral("Enter the time as h:mm AM or PM")
                                          : QStringLiteral("Enter the time as hh:mm");
    if (!m.hasMatch() || (p.style != 3 && m.hasCaptured(4)))
        return refused(expected);
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
    if (m.hasCaptured(4)) {
        if (hour < 1 || hour > 12)
            return refused(QStringLiteral("\"%1\" is not a time of day").arg(text));
        const bool pm = m.captured(4).compare(QLatin1String("p"), Qt::CaseInsensitive) == 0;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return refused(QStringLiteral("\"%1\" is not a time of day").arg(text));
    return accepted(clock::fromQTime(time));
}

PictureParse parseNumber(const PictureToken& p, const QString& text)
{
    Exact e;
    switch (readExact(text, e)) {
    case ReadError::NotANumber:
        return refused(QStringLiteral("\"%1\" is not a number").arg(text));
    case ReadError::Grouping:
        return refused(QStringLiteral("\"%1\" is not a number: \",\" separates groups of three "
                                      "digits and \".\" is the decimal point")
                           .arg(text));
    case ReadError::None:
        break;
    }
    if (e.negative && !p.minus)
        return refused(QStringLiteral("Negative numbers are not allowed here"));
    const int allowed = p.integerDigits();
    if (e.integer.size() > allowed || (allowed == 0 && e.integer != QLatin1String("0")))
        return refused(p.decimals > 0
                           ? QStringLiteral("Too many digits: at most %1 before the decimal point")
                                 .arg(allowed)
                           : QStringLiteral("Too many digits: at most %1").arg(allowed));
    // Digits beyond the picture's places are refused unless they are zeros.
    for (qsizetype i = p.decimals; i < e.fraction.size(); ++i)
        if (e.fraction[i] != u'0')
            return refused(p.decimals > 0
                               ? QStringLiteral("At most %1 decimal places").arg(p.decimals)
                               : QStringLiteral("Whole numbers only"));
    e.fraction = e.fraction.left(p.decimals);
    e = rounded(e, p.decimals); // pads to the picture's places

    const qint64 magnitude = (e.integer + e.fraction).toLongLong();
    PictureParse r;
    r.ok = true;
    r.decimal.units = e.negative ? -magnitude : magnitude;
    r.decimal.scale = p.decimals;
    if (p.decimals > 0)
        r.value = r.decimal.toString();
    else if (allowed > 9)
        r.value = QVariant::fromValue<qint64>(r.decimal.units);
    else
        r.value = qint32(r.decimal.units);
    return r;
}

PictureToken describeNumber(QStringView rest)
{
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d{1,2})(?:\\.(\\d{1,2}))?(b?)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    PictureToken p;
    const auto m = number.match(rest.toString());
    if (!m.hasMatch())
        return p;
    p.minus = !m.captured(1).isEmpty();
    p.length = m.captured(2).toInt();
    p.decimals = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
    p.blankZero = !m.captured(4).isEmpty();
    const int digits = p.integerDigits() + p.decimals;
    // Room for at least one digit before the point, and units that fit a qint64.
    if (p.integerDigits() < 1 || digits > MaxDigits)
        return p;
    p.kind = PictureToken::Kind::Number;
    return p;
}

} // namespace

int PictureToken::integerDigits() const
{
    return length - (minus ? 1 : 0) - (decimals > 0 ? decimals + 1 : 0);
}

PictureToken Picture::describe(const QString& picture)
{
    QStringView token(picture);
    token = token.trimmed();
    if (token.startsWith(u'@'))
        token = token.mid(1);
    PictureToken p;
    if (token.size() < 2)
        return p;
    const QChar letter = token.front().toLower();
    const QStringView rest = token.mid(1);
    if (letter == u'n')
        return describeNumber(rest);

    static const QRegularExpression styled(QStringLiteral("^(\\d{1,3})(b?)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = styled.match(rest.toString());
    if (!m.hasMatch())
        return p;
    const int n = m.captured(1).toInt();
    const bool blank = !m.captured(2).isEmpty();
    if (letter == u's' && !blank && n >= 1) {
        p.kind = PictureToken::Kind::Text;
        p.length = n;
    } else if (letter == u'd' && (n == 4 || n == 6 || n == 17)) {
        p.kind = PictureToken::Kind::Date;
        p.style = n;
    } else if (letter == u't' && (n == 1 || n == 3)) {
        p.kind = PictureToken::Kind::Time;
        p.style = n;
    }
    p.blankZero = blank && p.kind != PictureToken::Kind::Invalid;
    return p;
}

QString Picture::format(const QString& picture, const QVariant& value)
{
    const PictureToken p = describe(picture);
    switch (p.kind) {
    case PictureToken::Kind::Text:
        return value.toString().left(p.length);
    case PictureToken::Kind::Date:
        return formatDate(p, value);
    case PictureToken::Kind::Time:
        return formatTime(p, value);
    case PictureToken::Kind::Number:
        return formatNumber(p, value);
    case PictureToken::Kind::Invalid:
        break;
    }
    return value.toString();
}

PictureParse Picture::parse(const QString& picture, const QString& text)
{
    const PictureToken p = describe(picture);
    if (p.kind == PictureToken::Kind::Text)
        return accepted(text.left(p.length));
    if (p.kind == PictureToken::Kind::Invalid)
        return refused(QStringLiteral("Unknown picture \"%1\"").arg(picture));

    const QString entry = text.trimmed();
    if (entry.isEmpty()) {
        if (p.kind == PictureToken::Kind::Number)
            return parseNumber(p, QStringLiteral("0"));
        return accepted(qint32(0));
    }
    switch (p.kind) {
    case PictureToken::Kind::Date:
        return parseDate(p, entry);
    case PictureToken::Kind::Time:
        return parseTime(p, entry);
    default:
        return parseNumber(p, entry);
    }
}

int Picture::width(const QString& picture)
{
    return tokenWidth(describe(picture));
}

} // namespace koral
