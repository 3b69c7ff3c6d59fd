#include "report/report_file.h"

#include "data/error_codes.h"

#include <cmath>
#include <optional>
#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

namespace koral {

namespace {

// What names the kind of file in its first key.
constexpr const char* FormatMarker = "koral-report";
// Larger files are not report files: a report of several hundred elements
// takes well under a megabyte.
constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
// Sizes and positions beyond a metre are no page's.
constexpr double MaxMillimetres = 1000;
// What one band may hold: a page of a report shows a few hundred elements
// and a few pages' worth of text, and laying out or painting more than this
// for every record would stall whoever waits for the pages.
constexpr int MaxBands = 200;
constexpr qsizetype MaxElementsPerBand = 1000;
constexpr qsizetype MaxTextPerBand = 32 * 1024;

template <typename E> struct Name
{
    E value;
    const char* name;
};

constexpr Name<ReportBandKind> BandKinds[] = {
    {ReportBandKind::ReportHeader, "reportHeader"},
    {ReportBandKind::ReportFooter, "reportFooter"},
    {ReportBandKind::PageHeader, "pageHeader"},
    {ReportBandKind::PageFooter, "pageFooter"},
    {ReportBandKind::GroupHeader, "groupHeader"},
    {ReportBandKind::GroupFooter, "groupFooter"},
    {ReportBandKind::Detail, "detail"},
};
constexpr Name<ReportGroupLevel> Levels[] = {
    {ReportGroupLevel::Category, "category"},
    {ReportGroupLevel::Site, "site"},
    {ReportGroupLevel::Page, "page"},
};
constexpr Name<ReportElementKind> ElementKinds[] = {
    {ReportElementKind::Field, "field"},
    {ReportElementKind::Text, "text"},
    {ReportElementKind::Line, "line"},
    {ReportElementKind::Box, "box"},
};
constexpr Name<ReportAlignment> Alignments[] = {
    {ReportAlignment::Left, "left"},
    {ReportAlignment::Centre, "centre"},
    {ReportAlignment::Right, "right"},
};

template <typename E, size_t N> const char* nameOf(const Name<E> (&names)[N], E value)
{
    for (const auto& n : names)
        if (n.value == value)
            return n.name;
    return names[0].name;
}

// ---------------------------------------------------------------------------
// Writing: keys in the order a reader expects them (what the file is first,
// then the report, then its bands top to bottom), two blanks per level,
// small arrays on one line, so that a change to a report shows as a small
// change to its file.

class JsonWriter
{
public:
    QByteArray text() const { return m_out; }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(const char* name)
    {
        separate();
        m_out += quoted(QString::fromLatin1(name));
        m_out += ": ";
        m_afterKey = true;
    }
    void value(const QString& s) { scalar(quoted(s)); }
    void value(const char* s) { value(QString::fromLatin1(s)); }
    void value(bool b) { scalar(b ? "true" : "false"); }
    void value(int n) { scalar(QByteArray::number(n)); }
    void value(double d) { scalar(number(d)); }
    // A short list of numbers on one line.
    void numbers(std::initializer_list<double> values)
    {
        QByteArray line = "[";
        bool first = true;
        for (double v : values) {
            if (!first)
                line += ", ";
            line += number(v);
            first = false;
        }
        scalar(line + ']');
    }

    template <typename T> void field(const char* name, const T& v)
    {
        key(name);
        value(v);
    }

private:
    static QByteArray quoted(const QString& s)
    {
        // The JSON writer's own escaping of one string in an array, without the brackets.
        const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return a.mid(1, a.size() - 2);
    }
    static QByteArray number(double d)
    {
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QByteArray::number(qint64(d));
        // The shortest text that reads back as the same number.
        return QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
    }
    void separate()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_first.empty()) {
            if (!m_first.back())
                m_out += ',';
            m_first.back() = false;
            m_out += '\n';
            m_out += QByteArray(int(m_first.size()) * 2, ' ');
        }
    }
    void scalar(const QByteArray& text)
    {
        separate();
        m_out += text;
    }
    void open(char bracket)
    {
        separate();
        m_out += bracket;
        m_first.push_back(true);
    }
    void close(char bracket)
    {
        const bool empty = m_first.back();
        m_first.pop_back();
        if (!empty) {
            m_out += '\n';
            m_out += QByteArray(int(m_first.size()) * 2, ' ');
        }
        m_out += bracket;
    }

    QByteArray m_out;
    std::vector<bool> m_first;
    bool m_afterKey = false;
};

void writeFont(JsonWriter& w, const ReportFont& font)
{
    w.key("font");
    w.beginObject();
    w.field("family", font.family);
    w.field("size", font.pointSize);
    w.field("bold", font.bold);
    w.field("italic", font.italic);
    w.field("underline", font.underline);
    w.endObject();
}

void writeElement(JsonWriter& w, const ReportElement& e)
{
    w.beginObject();
    w.field("kind", nameOf(ElementKinds, e.kind));
    // Only a line has a direction; every other element is its rectangle.
    const QRectF r = e.kind == ReportElementKind::Line ? e.rect : e.rect.normalized();
    w.key("rect");
    w.numbers({r.x(), r.y(), r.width(), r.height()});
    const bool textual = e.kind == ReportElementKind::Field || e.kind == ReportElementKind::Text;
    if (e.kind == ReportElementKind::Field) {
        w.field("field", e.field);
        w.field("picture", e.text);
    } else if (e.kind == ReportElementKind::Text) {
        w.field("text", e.text);
    }
    if (textual) {
        writeFont(w, e.font);
        w.field("alignment", nameOf(Alignments, e.alignment));
        w.field("wordWrap", e.wordWrap);
        w.field("border", e.border);
    }
    w.field("lineWidth", e.lineWidth);
    w.field("colour", e.colour);
    if (e.kind == ReportElementKind::Box) {
        w.field("fill", e.fill);
        w.field("fillColour", e.fillColour);
    }
    w.endObject();
}

void writeBand(JsonWriter& w, const ReportBand& band)
{
    w.beginObject();
    w.field("kind", nameOf(BandKinds, band.kind));
    if (band.kind == ReportBandKind::GroupHeader || band.kind == ReportBandKind::GroupFooter)
        w.field("level", nameOf(Levels, band.level));
    w.field("height", band.height);
    w.field("newPageBefore", band.newPageBefore);
    w.field("keepTogether", band.keepTogether);
    w.field("keepWithNext", band.keepWithNext);
    if (band.kind == ReportBandKind::GroupHeader)
        w.field("repeatOnEachPage", band.repeatOnEachPage);
    w.key("elements");
    w.beginArray();
    for (const ReportElement& e : band.elements)
        writeElement(w, e);
    w.endArray();
    w.endObject();
}

// ---------------------------------------------------------------------------
// Reading: every value is checked for its kind and range; the first fault
// ends the reading with a text that names where it is.

class Reader
{
public:
    QString fault;

    bool failed() const { return !fault.isEmpty(); }
    void fail(const QString& where, const QString& what)
    {
        if (fault.isEmpty())
            fault = where.isEmpty() ? what : where + QStringLiteral(": ") + what;
    }

    QString text(const QJsonObject& o, const char* key, const QString& where, int maxLength,
                 const QString& fallback = {})
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isString()) {
            fail(where, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
            return fallback;
        }
        const QString s = v.toString();
        if (s.size() > maxLength) {
            fail(where, QStringLiteral("\"%1\" is longer than %2 characters")
                            .arg(QLatin1String(key))
                            .arg(maxLength));
            return fallback;
        }
        return s;
    }

    bool flag(const QJsonObject& o, const char* key, const QString& where, bool fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isBool()) {
            fail(where, QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(key)));
            return fallback;
        }
        return v.toBool();
    }

    double number(const QJsonValue& v, const QString& what, const QString& where, double min,
                  double max)
    {
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            fail(where, QStringLiteral("%1 is not a number").arg(what));
            return min;
        }
        const double d = v.toDouble();
        if (d < min || d > max) {
            fail(where, QStringLiteral("%1 is outside %2 to %3").arg(what).arg(min).arg(max));
            return min;
        }
        return d;
    }

    double number(const QJsonObject& o, const char* key, const QString& where, double min,
                  double max, double fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        return number(v, QStringLiteral("\"%1\"").arg(QLatin1String(key)), where, min, max);
    }

    template <typename E, size_t N>
    E choice(const QJsonObject& o, const char* key, const QString& where, const Name<E> (&names)[N],
             std::optional<E> fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && fallback)
            return *fallback;
        const QString s = v.toString();
        for (const auto& n : names)
            if (s == QLatin1String(n.name))
                return n.value;
        fail(where,
             v.isUndefined()
                 ? QStringLiteral("\"%1\" is missing").arg(QLatin1String(key))
                 : QStringLiteral("\"%1\" is not one of the known values").arg(QLatin1String(key)));
        return names[0].value;
    }

    QString colour(const QJsonObject& o, const char* key, const QString& where,
                   const QString& fallback)
    {
        const QString s = text(o, key, where, 32, fallback);
        if (!failed() && !QColor::isValidColorName(s))
            fail(where, QStringLiteral("\"%1\" is not a colour").arg(QLatin1String(key)));
        return s;
    }

    QJsonObject object(const QJsonObject& o, const char* key, const QString& where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return {};
        if (!v.isObject())
            fail(where, QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
        return v.toObject();
    }

    QJsonArray array(const QJsonObject& o, const char* key, const QString& where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(where, QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
        return v.toArray();
    }

    ReportFont font(const QJsonObject& o, const QString& where)
    {
        ReportFont f;
        const QJsonObject fo = object(o, "font", where);
        f.family = text(fo, "family", where, 64, f.family);
        if (f.family.trimmed().isEmpty())
            fail(where, QStringLiteral("the font has no family"));
        f.pointSize = number(fo, "size", where, 1, 400, f.pointSize);
        f.bold = flag(fo, "bold", where, f.bold);
        f.italic = flag(fo, "italic", where, f.italic);
        f.underline = flag(fo, "underline", where, f.underline);
        return f;
    }

    ReportElement element(const QJsonValue& v, const QString& where)
    {
        ReportElement e;
        if (!v.isObject()) {
            fail(where, QStringLiteral("not an object"));
            return e;
        }
        const QJsonObject o = v.toObject();
        e.kind = choice(o, "kind", where, ElementKinds, std::optional<ReportElementKind>{});
        const QJsonValue rect = o.value(QLatin1String("rect"));
        if (!rect.isArray() || rect.toArray().size() != 4) {
            fail(where, QStringLiteral("\"rect\" is not four numbers"));
            return e;
        }
        const QJsonArray r = rect.toArray();
        const double x =
            number(r[0], QStringLiteral("the left"), where, -MaxMillimetres, MaxMillimetres);
        const double y =
            number(r[1], QStringLiteral("the top"), where, -MaxMillimetres, MaxMillimetres);
        // A line may run up or to the left; every other element has a size.
        const double least = e.kind == ReportElementKind::Line ? -MaxMillimetres : 0;
        const double w = number(r[2], QStringLiteral("the width"), where, least, MaxMillimetres);
        const double h = number(r[3], QStringLiteral("the height"), where, least, MaxMillimetres);
        e.rect = QRectF(x, y, w, h);
        if (e.kind == ReportElementKind::Field) {
            e.field = text(o, "field", where, 64);
            if (e.field.trimmed().isEmpty())
                fail(where, QStringLiteral("the field has no name"));
            e.text = text(o, "picture", where, 32);
        } else if (e.kind == ReportElementKind::Text) {
            e.text = text(o, "text", where, 4096);
        }
        // Only what the element's kind has: the rest is passed over.
        if (e.kind == ReportElementKind::Field || e.kind == ReportElementKind::Text) {
            e.font = font(o, where);
            e.alignment =
                choice(o, "alignment", where, Alignments, std::optional(ReportAlignment::Left));
            e.wordWrap = flag(o, "wordWrap", where, e.wordWrap);
            e.border = flag(o, "border", where, e.border);
        }
        e.lineWidth = number(o, "lineWidth", where, 0, 20, e.lineWidth);
        e.colour = colour(o, "colour", where, e.colour);
        if (e.kind == ReportElementKind::Box) {
            e.fill = flag(o, "fill", where, e.fill);
            e.fillColour = colour(o, "fillColour", where, e.fillColour);
        }
        return e;
    }

    ReportBand band(const QJsonValue& v, const QString& where)
    {
        ReportBand b;
        if (!v.isObject()) {
            fail(where, QStringLiteral("not an object"));
            return b;
        }
        const QJsonObject o = v.toObject();
        b.kind = choice(o, "kind", where, BandKinds, std::optional<ReportBandKind>{});
        if (b.kind == ReportBandKind::GroupHeader || b.kind == ReportBandKind::GroupFooter)
            b.level = choice(o, "level", where, Levels, std::optional<ReportGroupLevel>{});
        else if (o.contains(QLatin1String("level")))
            fail(where, QStringLiteral("only group bands have a level"));
        b.height = number(o, "height", where, 0, MaxMillimetres, b.height);
        b.newPageBefore = flag(o, "newPageBefore", where, b.newPageBefore);
        b.keepTogether = flag(o, "keepTogether", where, b.keepTogether);
        b.keepWithNext = flag(o, "keepWithNext", where, b.keepWithNext);
        if (b.kind == ReportBandKind::GroupHeader)
            b.repeatOnEachPage = flag(o, "repeatOnEachPage", where, b.repeatOnEachPage);
        else if (o.contains(QLatin1String("repeatOnEachPage")))
            fail(where, QStringLiteral("only group headers repeat on each page"));
        const QJsonArray elements = array(o, "elements", where);
        if (elements.size() > MaxElementsPerBand) {
            fail(where, QStringLiteral("it has %1 elements; a band holds at most %2")
                            .arg(elements.size())
                            .arg(MaxElementsPerBand));
            return b;
        }
        qsizetype textSize = 0;
        for (qsizetype i = 0; i < elements.size() && !failed(); ++i) {
            b.elements.push_back(
                element(elements[i], where + QStringLiteral(", element %1").arg(i + 1)));
            textSize += b.elements.back().text.size();
            if (textSize > MaxTextPerBand)
                fail(where, QStringLiteral("its texts hold more than %1 characters together")
                                .arg(MaxTextPerBand));
        }
        return b;
    }

    void page(const QJsonObject& o, ReportPageSetup* page)
    {
        const QString where = QStringLiteral("page");
        const QJsonObject p = object(o, "page", where);
        page->size.setWidth(number(p, "width", where, 10, MaxMillimetres, page->size.width()));
        page->size.setHeight(number(p, "height", where, 10, MaxMillimetres, page->size.height()));
        page->landscape = flag(p, "landscape", where, page->landscape);
        const QJsonValue m = p.value(QLatin1String("margins"));
        if (!m.isUndefined()) {
            const QJsonArray a = m.toArray();
            if (!m.isArray() || a.size() != 4) {
                fail(where, QStringLiteral("\"margins\" is not four numbers"));
                return;
            }
            const auto margin = [&](int i, const char* side) {
                return number(a[i], QStringLiteral("the %1 margin").arg(QLatin1String(side)), where,
                              0, MaxMillimetres);
            };
            page->margins = QMarginsF(margin(0, "left"), margin(1, "top"), margin(2, "right"),
                                      margin(3, "bottom"));
        }
        const QSizeF size = page->pageSize();
        if (!failed() && (page->margins.left() + page->margins.right() >= size.width() ||
                          page->margins.top() + page->margins.bottom() >= size.height()))
            fail(where, QStringLiteral("the margins leave no room to print"));
    }
};

// The fault of a file that is no report file, as the rest of a sentence
// that begins with the file's name.
QString notAReport(const QString& why)
{
    return QStringLiteral("is damaged: %1.").arg(why);
}

} // namespace

QByteArray formatReportFile(const ReportDefinition& report)
{
    JsonWriter w;
    w.beginObject();
    w.field("format", FormatMarker);
    w.field("version", ReportDefinition::FormatVersion);
    w.field("type", report.type);
    w.field("name", report.name);
    w.field("sort", report.sortExpression);
    w.field("filter", report.filterExpression);
    w.key("page");
    w.beginObject();
    w.field("width", report.page.size.width());
    w.field("height", report.page.size.height());
    w.field("landscape", report.page.landscape);
    w.key("margins");
    const QMarginsF& m = report.page.margins;
    w.numbers({m.left(), m.top(), m.right(), m.bottom()});
    w.endObject();
    w.key("bands");
    w.beginArray();
    for (const ReportBand& band : report.bands)
        writeBand(w, band);
    w.endArray();
    w.endObject();
    return w.text() + '\n';
}

ErrorCode parseReportFile(const QByteArray& bytes, ReportDefinition* report, QString* error)
{
    const auto refuse = [&](ErrorCode code, const QString& why) {
        if (error)
            *error = why;
        return code;
    };
    if (bytes.size() > MaxFileSize)
        return refuse(InvalidFile, notAReport(QStringLiteral("it is larger than %1 MB, which no "
                                                             "report file is")
                                                  .arg(MaxFileSize / (1024 * 1024))));
    if (bytes.trimmed().isEmpty())
        return refuse(InvalidFile, notAReport(QStringLiteral("it is empty")));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(InvalidFile, notAReport(QStringLiteral("at character %1: %2")
                                                  .arg(parseError.offset)
                                                  .arg(parseError.errorString())));
    const QJsonObject o = doc.object();
    if (!doc.isObject() ||
        o.value(QLatin1String("format")).toString() != QLatin1String(FormatMarker))
        return refuse(InvalidFile, notAReport(QStringLiteral("it is no report file but a file "
                                                             "of another kind")));
    const QJsonValue version = o.value(QLatin1String("version"));
    if (!version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() != std::floor(version.toDouble()))
        return refuse(InvalidFile, notAReport(QStringLiteral("its version is missing")));
    if (version.toDouble() > ReportDefinition::FormatVersion)
        return refuse(LayoutDiffers,
                      QStringLiteral("was written by a newer version of the program (report "
                                     "format %1; this version reads up to %2).")
                          .arg(version.toDouble())
                          .arg(ReportDefinition::FormatVersion));

    Reader r;
    ReportDefinition read;
    read.type = r.text(o, "type", QStringLiteral("the report"), 32);
    if (read.type.trimmed().isEmpty())
        r.fail(QString(), QStringLiteral("the report has no type"));
    read.name = r.text(o, "name", QStringLiteral("the report"), 64);
    read.sortExpression = r.text(o, "sort", QStringLiteral("the report"), 1024);
    read.filterExpression = r.text(o, "filter", QStringLiteral("the report"), 1024);
    r.page(o, &read.page);
    const QJsonArray bands = r.array(o, "bands", QString());
    if (bands.size() > MaxBands)
        r.fail(QString(), QStringLiteral("it has %1 bands; a report holds at most %2")
                              .arg(bands.size())
                              .arg(MaxBands));
    for (qsizetype i = 0; i < bands.size() && !r.failed(); ++i)
        read.bands.push_back(r.band(bands[i], QStringLiteral("band %1").arg(i + 1)));
    if (r.failed())
        return refuse(InvalidFile, notAReport(r.fault));
    if (report)
        *report = std::move(read);
    return NoError;
}

ErrorCode readReportFile(const QString& path, ReportDefinition* report, QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        if (error)
            *error = QStringLiteral("The report file %1 does not exist.").arg(shown);
        return FileNotFound;
    }
    QFile file(path);
    if (info.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("The report file %1 %2")
                         .arg(shown, notAReport(QStringLiteral("it is larger than %1 MB, which "
                                                               "no report file is")
                                                    .arg(MaxFileSize / (1024 * 1024))));
        return InvalidFile;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The report file %1 could not be read: %2.")
                         .arg(shown, file.errorString());
        return FileSystemError;
    }
    const QByteArray bytes = file.read(MaxFileSize + 1);
    QString why;
    const ErrorCode rc = parseReportFile(bytes, report, &why);
    if (rc != NoError && error)
        *error = QStringLiteral("The report file %1 %2").arg(shown, why);
    return rc;
}

ErrorCode writeReportFile(const QString& path, const ReportDefinition& report, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(formatReportFile(report)) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("The report file %1 could not be written: %2.")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return FileSystemError;
    }
    return NoError;
}

// ---------------------------------------------------------------------------
// The starting report: every category, its web sites with their titles and
// addresses, each site's web pages and the files downloaded from them.

namespace {

ReportFont fontOf(double size, bool bold = false, bool italic = false)
{
    ReportFont f;
    f.pointSize = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

} // namespace

ReportDefinition startingReport()
{
    ReportDefinition r;
    r.type = QString::fromLatin1(InternetReportType);
    r.name = QStringLiteral("Web sites by category");
    // Inside A4's margins the page is 180 mm wide: titles on the left, the
    // addresses and file names from 82 mm.
    constexpr double width = 180;
    constexpr double right = 82;
    using K = ReportBandKind;
    using A = ReportAlignment;
    r.bands.push_back(reportBand(K::ReportHeader, 14,
                                 {textElement(r.name, QRectF(0, 0, 120, 9), fontOf(16, true)),
                                  fieldElement(QStringLiteral("DATE"), QRectF(120, 2, 60, 6),
                                               fontOf(10), A::Right, QStringLiteral("@D6")),
                                  lineElement(QRectF(0, 11, width, 0), 0.5)}));
    r.bands.push_back(reportBand(
        K::PageHeader, 8,
        {textElement(QStringLiteral("Title"), QRectF(0, 0, 80, 5), fontOf(9, true)),
         textElement(QStringLiteral("URL / file name"), QRectF(right, 0, 98, 5), fontOf(9, true)),
         lineElement(QRectF(0, 6, width, 0))}));
    r.bands.push_back(reportBand(
        K::GroupHeader, 10,
        {fieldElement(QStringLiteral("WEB:TYPE"), QRectF(0, 2, width, 7), fontOf(12, true))},
        ReportGroupLevel::Category));
    r.bands.push_back(reportBand(
        K::GroupHeader, 6,
        {fieldElement(QStringLiteral("NET:TITLE"), QRectF(3, 0.5, 77, 5), fontOf(10, true)),
         fieldElement(QStringLiteral("NET:URL"), QRectF(right, 0.5, 98, 5), fontOf(10))},
        ReportGroupLevel::Site));
    r.bands.push_back(
        reportBand(K::GroupHeader, 5,
                   {fieldElement(QStringLiteral("WEB1:TITLE"), QRectF(7, 0.5, 73, 4.5),
                                 fontOf(9, false, true)),
                    fieldElement(QStringLiteral("WEB1:URL"), QRectF(right, 0.5, 98, 4.5),
                                 fontOf(9, false, true))},
                   ReportGroupLevel::Page));
    r.bands.push_back(reportBand(
        K::Detail, 4.5,
        {fieldElement(QStringLiteral("NET1:TITLE"), QRectF(11, 0.25, 69, 4), fontOf(8)),
         fieldElement(QStringLiteral("NET1:FILE_NAME"), QRectF(right, 0.25, 98, 4), fontOf(8))}));
    r.bands.push_back(reportBand(
        K::PageFooter, 9,
        {lineElement(QRectF(0, 1, width, 0)),
         // The page number ends just before "of", the count follows it; a
         // number wider than its place grows outwards, "Page" pushed before it.
         textElement(QStringLiteral("Page"), QRectF(140, 3, 16, 5), fontOf(9), A::Right),
         fieldElement(QStringLiteral("PAGE"), QRectF(156.5, 3, 8, 5), fontOf(9), A::Right),
         textElement(QStringLiteral("of"), QRectF(165, 3, 4.5, 5), fontOf(9), A::Centre),
         fieldElement(QStringLiteral("PAGES"), QRectF(170, 3, 10, 5), fontOf(9), A::Left)}));
    // A heading never ends a page: it goes over with its first lines, and a
    // site's and a page's headings print again where their lines run on.
    for (ReportBand& band : r.bands) {
        if (band.kind != K::GroupHeader)
            continue;
        band.keepWithNext = true;
        band.repeatOnEachPage = true;
    }
    return r;
}

ErrorCode installStartingReport(const QString& folder, QString* error)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The reports folder %1 could not be made.")
                         .arg(QDir::toNativeSeparators(folder));
        return FileSystemError;
    }
    // Any report, in the folder or one of its folders, and the user has reports.
    for (QDirIterator any(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         any.hasNext();) {
        any.next();
        if (any.fileInfo().suffix().compare(QLatin1String(ReportFileExtension),
                                            Qt::CaseInsensitive) == 0)
            return NoError;
    }
    return writeReportFile(
        dir.filePath(QStringLiteral("websites.") + QLatin1String(ReportFileExtension)),
        startingReport(), error);
}

} // namespace koral
