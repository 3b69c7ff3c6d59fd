#include "engine/list_format.h"

#include "engine/picture.h"

namespace koral {

namespace {

// Widths and numbers larger than this are refused, so that no sum of them
// overflows.
constexpr int MaxTotalWidth = 1000000;

class Reader
{
public:
    explicit Reader(const QString& text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    int pos() const { return m_pos; }
    void skip() { ++m_pos; }

    // Decimal digits at the current position; false when there are none.
    bool number(int& value)
    {
        const int start = m_pos;
        qint64 v = 0;
        while (!atEnd() && peek().isDigit() && peek().unicode() < 128) {
            v = v * 10 + (peek().unicode() - '0');
            if (v > MaxTotalWidth)
                return fail(start, QStringLiteral("number too large"));
            ++m_pos;
        }
        if (m_pos == start)
            return false;
        value = int(v);
        return true;
    }

    // The text up to the next `close`, which is consumed.
    bool until(QChar close, QString& out, const char* what)
    {
        const int end = m_text.indexOf(close, m_pos);
        if (end < 0)
            return fail(m_pos - 1, QStringLiteral("unterminated %1").arg(QLatin1String(what)));
        out = m_text.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

    bool fail(int at, const QString& why)
    {
        if (m_error.isEmpty()) {
            m_error = why;
            m_errorAt = at;
        }
        return false;
    }

    QString error() const { return m_error; }
    int errorAt() const { return m_errorAt; }

private:
    const QString& m_text;
    int m_pos = 0;
    QString m_error;
    int m_errorAt = -1;
};

bool alignmentOf(QChar c, ColumnAlignment& out)
{
    switch (c.unicode()) {
    case 'L':
        out = ColumnAlignment::Left;
        return true;
    case 'R':
        out = ColumnAlignment::Right;
        return true;
    case 'C':
        out = ColumnAlignment::Centre;
        return true;
    case 'D':
        out = ColumnAlignment::Decimal;
        return true;
    default:
        return false;
    }
}

// An alignment letter with its optional "(n)" offset; false with no error set
// when there is no letter here.
bool readAlignment(Reader& in, ColumnAlignment& alignment, int& offset, bool& hasOffset)
{
    if (!alignmentOf(in.peek(), alignment))
        return false;
    in.skip();
    if (in.peek() == QLatin1Char('(')) {
        const int open = in.pos();
        in.skip();
        int value = 0;
        if (!in.number(value) || in.peek() != QLatin1Char(')'))
            return in.fail(open, QStringLiteral("bad offset"));
        in.skip();
        offset = value;
        hasOffset = true;
    }
    return true;
}

bool readFlag(QChar c, ListColumn& col)
{
    switch (c.unicode()) {
    case '|':
        col.rightBorder = true;
        return true;
    case 'M':
        col.resizable = true;
        return true;
    case 'F':
        col.fixed = true;
        return true;
    case '*':
        col.colours = true;
        return true;
    case 'I':
        col.icon = true;
        return true;
    case 'T':
        col.tree = true;
        return true;
    case '_':
        col.underline = true;
        return true;
    case '/':
        col.lastOnLine = true;
        return true;
    case '?':
        col.locator = true;
        return true;
    default:
        return false;
    }
}

bool readColumn(Reader& in, ListColumn& col)
{
    const int start = in.pos();
    if (!in.number(col.width))
        return in.fail(start, QStringLiteral("column width expected"));
    if (!readAlignment(in, col.alignment, col.offset, col.hasOffset))
        return in.fail(in.pos(), QStringLiteral("alignment L, R, C or D expected"));
    if (!in.error().isEmpty())
        return false;

    while (!in.atEnd() && readFlag(in.peek(), col))
        in.skip();

    if (in.peek() == QLatin1Char('~')) {
        in.skip();
        if (!in.until(QLatin1Char('~'), col.heading, "heading"))
            return false;
        col.hasHeading = true;
        if (!readAlignment(in, col.headingAlignment, col.headingOffset, col.headingHasOffset)) {
            if (!in.error().isEmpty())
                return false;
            col.headingAlignment = col.alignment;
            col.headingOffset = col.offset;
        }
    }

    if (in.peek() != QLatin1Char('@'))
        return in.fail(in.pos(), QStringLiteral("picture \"@...@\" expected"));
    const int pictureAt = in.pos();
    in.skip();
    QString picture;
    if (!in.until(QLatin1Char('@'), picture, "picture"))
        return false;
    col.picture = QLatin1Char('@') + picture;
    if (Picture::describe(col.picture).kind == PictureToken::Kind::Invalid)
        return in.fail(pictureAt, QStringLiteral("unknown picture %1").arg(col.picture));

    // What may follow the picture: the locator mark and the field number.
    for (;;) {
        if (in.peek() == QLatin1Char('?')) {
            col.locator = true;
            in.skip();
        } else if (in.peek() == QLatin1Char('#')) {
            const int hashAt = in.pos();
            in.skip();
            int n = 0;
            if (!in.number(n) || n < 1 || in.peek() != QLatin1Char('#'))
                return in.fail(hashAt, QStringLiteral("bad field number"));
            in.skip();
            col.fieldNumber = n;
        } else {
            break;
        }
    }
    return true;
}

} // namespace

int ListFormat::rowFields() const
{
    int last = 0;
    for (const ListColumn& c : columns)
        last = qMax(last, c.firstField + c.rowFields() - 1);
    return last;
}

int ListFormat::totalWidth() const
{
    int total = 0;
    for (const ListColumn& c : columns)
        total += c.width;
    return total;
}

int ListFormat::locatorColumn() const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).locator)
            return i;
    return -1;
}

ListFormat ListFormatParser::parse(const QString& format)
{
    ListFormat result;
    Reader in(format);
    if (in.atEnd()) {
        result.error = QStringLiteral("empty format");
        result.errorAt = 0;
        return result;
    }
    int nextField = 1;
    int width = 0;
    while (!in.atEnd()) {
        ListColumn col;
        const int start = in.pos();
        if (readColumn(in, col) && col.width > MaxTotalWidth - width)
            in.fail(start, QStringLiteral("columns wider than %1 in all").arg(MaxTotalWidth));
        width += col.width;
        if (!in.error().isEmpty()) {
            result.error = in.error();
            result.errorAt = in.errorAt();
            result.columns.clear();
            return result;
        }
        col.firstField = col.fieldNumber > 0 ? col.fieldNumber : nextField;
        nextField = col.firstField + col.rowFields();
        result.columns.append(col);
    }
    result.ok = true;
    return result;
}

} // namespace koral
