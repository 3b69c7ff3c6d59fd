#include "engine/wmf_reader.h"

#include "engine/dib_reader.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>

#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace koral {

namespace {

constexpr quint32 PlaceableKey = 0x9ac6cdd7;
constexpr int MetafileHeaderBytes = 18;
// Paths of more points are drawn without smoothing their edges.
constexpr int SmoothPoints = 1000;
// A longer text is cut: no real picture writes one.
constexpr int MostTextBytes = 8192;

// A count read from a record, at most most (none when most is negative).
int upTo(int count, int most)
{
    return std::clamp(count, 0, std::max(0, most));
}

quint32 dword(const uchar* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | quint32(p[3]) << 24;
}

// The bytes 0x20 to 0x7e and 0xa0 to 0xfe of the Symbol font, as the
// characters they draw.
constexpr char16_t SymbolLow[95] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C};
constexpr char16_t SymbolHigh[95] = {
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0xFFFD, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};

// The code page a font's character set names; empty for the Symbol set.
const char* codePage(int charset)
{
    switch (charset) {
    case 2:
        return "";
    case 77:
        return "macintosh";
    case 128:
        return "Shift_JIS";
    case 129:
        return "windows-949";
    case 134:
        return "GBK";
    case 136:
        return "Big5";
    case 161:
        return "windows-1253";
    case 162:
        return "windows-1254";
    case 163:
        return "windows-1258";
    case 177:
        return "windows-1255";
    case 178:
        return "windows-1256";
    case 186:
        return "windows-1257";
    case 204:
        return "windows-1251";
    case 222:
        return "windows-874";
    case 238:
        return "windows-1250";
    case 255:
        return "IBM437";
    default: // ANSI, the default set and those of no code page of their own
        return "windows-1252";
    }
}

QString decodeText(const QByteArray& bytes, int charset, bool symbolFace)
{
    if (charset == 2 || symbolFace) {
        QString out;
        for (char b : bytes) {
            const uchar u = uchar(b);
            if (!symbolFace)
                out += QChar(0xF000 + u); // a picture font: its own characters
            else if (u >= 0x20 && u < 0x7f)
                out += QChar(SymbolLow[u - 0x20]);
            else if (u >= 0xa0 && u < 0xff)
                out += QChar(SymbolHigh[u - 0xa0]);
            else
                out += QChar(u);
        }
        return out;
    }
    QStringDecoder decoder(codePage(charset));
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder.decode(bytes);
}

// The fonts of this machine, by their names in lower case, read once, and
// the common faces of the system metafiles come from, which the font set-up
// gives a like font for.
const QSet<QString>& installedFamilies()
{
    static const QSet<QString> families = [] {
        QSet<QString> out{"arial",          "helvetica",     "times new roman", "times",
                          "courier new",    "courier",       "verdana",         "tahoma",
                          "georgia",        "trebuchet ms",  "comic sans ms",   "calibri",
                          "cambria",        "ms sans serif", "ms serif",        "segoe ui",
                          "lucida console", "impact",        "garamond",        "century gothic"};
        for (const QString& f : QFontDatabase::families())
            out.insert(f.toLower());
        return out;
    }();
    return families;
}

// The family to draw a face in: the face itself when this machine has it or a like one,
// else the kind the metafile names (roman, swiss, modern), so that the names
// of a stranger's file never reach the font look-up.
QString familyFor(const QString& face, int pitchAndFamily)
{
    if (!face.isEmpty() && installedFamilies().contains(face.toLower()))
        return face;
    switch (pitchAndFamily >> 4) {
    case 1:
        return QStringLiteral("Serif");
    case 3:
        return QStringLiteral("Monospace");
    default:
        return QStringLiteral("Sans Serif");
    }
}

struct Pen
{
    int style = 0; // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside frame
    int width = 0;
    QColor colour = Qt::black;
};

struct Brush
{
    int style = 0; // 0 solid, 1 none, 2 hatched, 3 and 5 patterns
    QColor colour = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct Font
{
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    int pitchAndFamily = 0;
    QString face;
};

struct Palette
{
    QList<QRgb> colours;
};

struct Other
{
};

using Object = std::variant<std::monostate, Pen, Brush, Font, Palette, Other>;

// What SaveDC keeps.
struct State
{
    Pen pen;
    Brush brush;
    Font font;
    Palette palette;
    QColor text = Qt::black;
    QColor background = Qt::white;
    bool opaque = true;
    Qt::FillRule fill = Qt::OddEvenFill;
    int align = 0;
    QPointF windowOrg{0, 0}, windowExt{1, 1};
    QPointF viewOrg{0, 0}, viewExt{1, 1};
    bool viewSet = false;
    QPointF position{0, 0};
    std::optional<QRegion> clip;
};

// The records' parameters, read as 16-bit words; beyond the end reads 0.
class Params
{
public:
    Params(const uchar* p, qsizetype bytes) : m_p(p), m_bytes(bytes) {}
    int count() const { return int(m_bytes / 2); }
    qint16 s(int i) const { return i < count() ? qint16(m_p[2 * i] | m_p[2 * i + 1] << 8) : 0; }
    quint16 u(int i) const { return quint16(s(i)); }
    quint32 d(int i) const { return u(i) | quint32(u(i + 1)) << 16; }
    const uchar* at(int i) const { return m_p + 2 * i; }
    qsizetype bytesFrom(int i) const { return std::max<qsizetype>(0, m_bytes - 2 * i); }

private:
    const uchar* m_p;
    qsizetype m_bytes;
};

class Player
{
public:
    Player(QPainter& painter, const QRectF& frame, const QSizeF& image, int objects,
           const WmfLimits& limits)
        : m_painter(painter), m_frame(frame), m_imageSize(image), m_objects(size_t(objects)),
          m_limits(limits)
    {
        m_state.windowOrg = m_state.viewOrg = frame.topLeft();
        m_state.windowExt = m_state.viewExt = QPointF(frame.width(), frame.height());
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
        applyTransform();
    }

    // False once the play is to end (the end record).
    bool play(quint16 function, const Params& p);

private:
    QPainter& m_painter;
    QRectF m_frame;
    QSizeF m_imageSize;
    std::vector<Object> m_objects;
    const WmfLimits& m_limits;
    State m_state;
    std::vector<State> m_saved;
    QTransform m_transform;
    qint64 m_bitmapPixels = 0;
    qint64 m_points = 0;

    QColor colour(quint32 ref) const
    {
        if ((ref >> 24) == 1) { // an index into the selected palette
            const int i = int(ref & 0xffff);
            return i < m_state.palette.colours.size() ? QColor(m_state.palette.colours[i])
                                                      : QColor(Qt::black);
        }
        return QColor(int(ref & 0xff), int((ref >> 8) & 0xff), int((ref >> 16) & 0xff));
    }

    // Logical units to the image's pixels: window onto viewport, and the
    // viewport (the device the metafile was made for) onto the frame.
    void applyTransform()
    {
        const State& s = m_state;
        const double wx = s.windowExt.x() ? s.windowExt.x() : 1;
        const double wy = s.windowExt.y() ? s.windowExt.y() : 1;
        const QTransform toView = QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) *
                                  QTransform::fromScale(s.viewExt.x() / wx, s.viewExt.y() / wy) *
                                  QTransform::fromTranslate(s.viewOrg.x(), s.viewOrg.y());
        const QTransform toImage = QTransform::fromTranslate(-m_frame.left(), -m_frame.top()) *
                                   QTransform::fromScale(m_imageSize.width() / m_frame.width(),
                                                         m_imageSize.height() / m_frame.height());
        m_transform = toView * toImage;
        m_painter.setTransform(m_transform);
    }

    // How many image pixels one logical unit is, along each axis.
    double scaleX() const { return std::hypot(m_transform.m11(), m_transform.m12()); }
    double scaleY() const { return std::hypot(m_transform.m21(), m_transform.m22()); }

    void applyClip()
    {
        if (!m_state.clip) {
            m_painter.setClipping(false);
            return;
        }
        // The region is in the image's pixels.
        m_painter.resetTransform();
        m_painter.setClipRegion(*m_state.clip);
        m_painter.setTransform(m_transform);
    }

    QRect deviceRect(const QRectF& logical) const
    {
        return m_transform.mapRect(logical.normalized()).toAlignedRect();
    }

    QPen pen() const
    {
        const Pen& p = m_state.pen;
        if (p.style == 5)
            return Qt::NoPen;
        QPen pen(p.colour);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        const double pixels = p.width * scaleX();
        // Dashes and dots are drawn by thin pens only; a wide one is solid.
        if (p.style >= 1 && p.style <= 4 && pixels <= 1.5) {
            static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                      Qt::DashDotLine, Qt::DashDotDotLine};
            pen.setStyle(styles[p.style]);
            pen.setCapStyle(Qt::FlatCap);
            pen.setCosmetic(true);
            pen.setWidthF(1);
        } else if (pixels <= 1) {
            pen.setCosmetic(true);
            pen.setWidthF(1);
        } else {
            pen.setWidthF(p.width);
        }
        return pen;
    }

    // Fills path with the selected brush; hatches keep their spacing in
    // image pixels, whatever the scale.
    void fill(const QPainterPath& path)
    {
        const Brush& b = m_state.brush;
        if (b.style == 1)
            return;
        const QTransform pixels = m_transform.inverted();
        if (b.style == 2) {
            static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                         Qt::FDiagPattern, Qt::BDiagPattern,
                                                         Qt::CrossPattern, Qt::DiagCrossPattern};
            if (m_state.opaque)
                m_painter.fillPath(path, m_state.background);
            QBrush brush(b.colour, hatches[std::clamp(b.hatch, 0, 5)]);
            brush.setTransform(pixels);
            m_painter.fillPath(path, brush);
        } else if ((b.style == 3 || b.style == 5) && !b.pattern.isNull()) {
            QBrush brush(b.pattern);
            brush.setTransform(pixels);
            m_painter.fillPath(path, brush);
        } else {
            m_painter.fillPath(path, b.colour);
        }
    }

    void shape(const QPainterPath& path, bool filled = true)
    {
        QPainterPath p = path;
        p.setFillRule(m_state.fill);
        // Smoothing the edges of a path of many points costs seconds where
        // drawing it plain costs milliseconds.
        m_painter.setRenderHint(QPainter::Antialiasing, p.elementCount() <= SmoothPoints);
        if (filled)
            fill(p);
        m_painter.strokePath(p, pen());
    }

    static QRectF box(const Params& p, int first) // bottom, right, top, left
    {
        return QRectF(QPointF(p.s(first + 3), p.s(first + 2)), QPointF(p.s(first + 1), p.s(first)))
            .normalized();
    }

    QPolygonF points(const Params& p, int first, int n)
    {
        QPolygonF out;
        n = upTo(n, (p.count() - first) / 2);
        n = int(std::min<qint64>(n, m_limits.maxPoints - m_points));
        m_points += n;
        out.reserve(n);
        for (int i = 0; i < n; ++i)
            out << QPointF(p.s(first + 2 * i), p.s(first + 2 * i + 1));
        return out;
    }

    void arc(const Params& p, int kind) // 0 arc, 1 pie, 2 chord
    {
        const QRectF r = box(p, 4);
        if (r.isEmpty())
            return;
        const QPointF c = r.center();
        const auto angle = [&](double x, double y) {
            return std::atan2(-(y - c.y()) * r.width(), (x - c.x()) * r.height()) * 180 / M_PI;
        };
        const double start = angle(p.s(3), p.s(2));
        double sweep = angle(p.s(1), p.s(0)) - start;
        while (sweep <= 0)
            sweep += 360;
        QPainterPath path;
        if (kind == 1)
            path.moveTo(c);
        else
            path.arcMoveTo(r, start);
        path.arcTo(r, start, sweep);
        if (kind)
            path.closeSubpath();
        shape(path, kind != 0);
    }

    QFont font(double& pixelHeight) const
    {
        const Font& f = m_state.font;
        // The Symbol font's texts are converted to the characters they show,
        // which any font draws; a font of that name here may place them elsewhere.
        const bool symbol = f.face.compare(u"Symbol", Qt::CaseInsensitive) == 0;
        QFont font(symbol ? QStringLiteral("Serif") : familyFor(f.face, f.pitchAndFamily));
        // A negative height is the characters' own, a positive one the cell's.
        const double units = f.height == 0 ? 12 : f.height < 0 ? -f.height : f.height / 1.15;
        pixelHeight = std::clamp(units * scaleY(), 1.0, 4000.0);
        font.setPixelSize(std::max(1, int(std::lround(pixelHeight))));
        font.setWeight(QFont::Weight(std::clamp(f.weight ? f.weight : 400, 1, 1000)));
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        if (f.width > 0) {
            const double average = QFontMetricsF(font).averageCharWidth();
            if (average > 0)
                font.setStretch(std::clamp(int(f.width * scaleX() * 100 / average), 1, 4000));
        }
        return font;
    }

    void text(QPointF at, const QByteArray& bytes, const std::vector<int>& dx,
              const QRectF* opaqueBox)
    {
        // Fonts come with the graphical application; without one, no text.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        if (m_state.align & 1) // from the current position
            at = m_state.position;
        const Font& f = m_state.font;
        const QString shown =
            decodeText(bytes, f.charset, f.face.compare(u"Symbol", Qt::CaseInsensitive) == 0);
        double pixelHeight = 0;
        const QFont qfont = font(pixelHeight);
        const QFontMetricsF metrics(qfont);
        std::vector<double> advances;
        double width = 0;
        const double sx = scaleX();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const double w =
                i < qsizetype(dx.size()) ? dx[size_t(i)] * sx : metrics.horizontalAdvance(shown[i]);
            advances.push_back(w);
            width += w;
        }
        m_painter.save();
        if (opaqueBox)
            m_painter.fillRect(*opaqueBox, m_state.background);
        const QPointF origin = m_transform.map(at);
        m_painter.resetTransform();
        m_painter.translate(origin);
        m_painter.rotate(-f.escapement / 10.0);
        double x = 0, y = 0;
        switch (m_state.align & 6) {
        case 2:
            x = -width;
            break;
        case 6:
            x = -width / 2;
            break;
        }
        switch (m_state.align & 24) {
        case 0:
            y = metrics.ascent();
            break;
        case 8:
            y = -metrics.descent();
            break;
        }
        if (m_state.opaque && !opaqueBox)
            m_painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()),
                               m_state.background);
        m_painter.setFont(qfont);
        m_painter.setPen(m_state.text);
        if (dx.empty()) {
            m_painter.drawText(QPointF(x, y), shown);
        } else {
            for (qsizetype i = 0; i < shown.size(); ++i) {
                m_painter.drawText(QPointF(x, y), QString(shown[i]));
                x += advances[size_t(i)];
            }
        }
        m_painter.restore();
        if (m_state.align & 1)
            m_state.position = m_transform.inverted().map(origin + QPointF(width, 0));
    }

    // A bitmap from first on: a null image when it cannot be read or the
    // play has decoded its share of bitmap pixels.
    QImage bitmap(const Params& p, int first)
    {
        if (first >= p.count())
            return {};
        const QImage image = DibReader::read(p.at(first), p.bytesFrom(first), {4096, 4 << 20});
        if (image.isNull())
            return {};
        m_bitmapPixels += qint64(image.width()) * image.height();
        return m_bitmapPixels <= m_limits.maxBitmapPixels ? image : QImage();
    }

    void drawBitmap(const QImage& image, const QRectF& target, QRect source, quint32 rop)
    {
        if (image.isNull())
            return;
        source = source.intersected(image.rect());
        if (source.isEmpty())
            source = image.rect();
        m_painter.save();
        switch (rop) {
        case 0x008800C6: // source and destination
            m_painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case 0x00EE0086: // source or destination
            m_painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case 0x00660046: // source xor destination
            m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        }
        m_painter.drawImage(target.normalized(), image, source);
        m_painter.restore();
    }

    void patternBlit(const QRectF& r, quint32 rop)
    {
        QPainterPath path;
        path.addRect(r.normalized());
        if (rop == 0x00000042)
            m_painter.fillPath(path, Qt::black);
        else if (rop == 0x00FF0062)
            m_painter.fillPath(path, Qt::white);
        else if (rop != 0x00AA0029) // leaves the destination as it is
            fill(path);
    }

    void create(Object object)
    {
        for (Object& slot : m_objects)
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
    }

    void select(int index)
    {
        if (index < 0 || size_t(index) >= m_objects.size())
            return;
        const Object& o = m_objects[size_t(index)];
        if (auto* pen = std::get_if<Pen>(&o))
            m_state.pen = *pen;
        else if (auto* brush = std::get_if<Brush>(&o))
            m_state.brush = *brush;
        else if (auto* font = std::get_if<Font>(&o))
            m_state.font = *font;
        else if (auto* palette = std::get_if<Palette>(&o))
            m_state.palette = *palette;
    }

    void clipRect(const QRectF& logical, bool exclude)
    {
        const QRegion rect(deviceRect(logical));
        const QRegion all(QRect(QPoint(0, 0), m_imageSize.toSize()));
        const QRegion current = m_state.clip.value_or(all);
        m_state.clip = exclude ? current.subtracted(rect) : current.intersected(rect);
        applyClip();
    }
};

bool Player::play(quint16 function, const Params& p)
{
    State& s = m_state;
    switch (function) {
    case 0x0000: // end
        return false;
    case 0x001E: // save the state
        if (m_saved.size() < 1000)
            m_saved.push_back(s);
        break;
    case 0x0127: { // restore it
        int n = p.s(0);
        n = n < 0 ? -n : int(m_saved.size()) - n + 1;
        if (n >= 1 && size_t(n) <= m_saved.size()) {
            s = m_saved[m_saved.size() - size_t(n)];
            m_saved.resize(m_saved.size() - size_t(n));
            applyTransform();
            applyClip();
        }
        break;
    }
    case 0x0201:
        s.background = colour(p.d(0));
        break;
    case 0x0209:
        s.text = colour(p.d(0));
        break;
    case 0x0102:
        s.opaque = p.u(0) == 2;
        break;
    case 0x0106:
        s.fill = p.u(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case 0x012E:
        s.align = p.u(0);
        break;
    case 0x020B: // window origin
        s.windowOrg = QPointF(p.s(1), p.s(0));
        applyTransform();
        break;
    case 0x020C: // window extent
        s.windowExt = QPointF(p.s(1), p.s(0));
        if (!s.viewSet) // the frame stands for the window until a viewport is given
            s.viewOrg = m_frame.topLeft(), s.viewExt = QPointF(m_frame.width(), m_frame.height());
        applyTransform();
        break;
    case 0x020D:
        s.viewOrg = QPointF(p.s(1), p.s(0));
        s.viewSet = true;
        applyTransform();
        break;
    case 0x020E:
        s.viewExt = QPointF(p.s(1), p.s(0));
        s.viewSet = true;
        applyTransform();
        break;
    case 0x020F:
        s.windowOrg += QPointF(p.s(1), p.s(0));
        applyTransform();
        break;
    case 0x0211:
        s.viewOrg += QPointF(p.s(1), p.s(0));
        applyTransform();
        break;
    case 0x0410: // scale the window extent: y denominator, y numerator, x ...
    case 0x0412:
        if (p.s(0) && p.s(2)) {
            QPointF& ext = function == 0x0410 ? s.windowExt : s.viewExt;
            ext = QPointF(ext.x() * p.s(3) / p.s(2), ext.y() * p.s(1) / p.s(0));
            applyTransform();
        }
        break;
    case 0x0214:
        s.position = QPointF(p.s(1), p.s(0));
        break;
    case 0x0213: {
        const QPointF to(p.s(1), p.s(0));
        QPainterPath path(s.position);
        path.lineTo(to);
        m_painter.strokePath(path, pen());
        s.position = to;
        break;
    }
    case 0x041B: {
        QPainterPath path;
        path.addRect(box(p, 0));
        shape(path);
        break;
    }
    case 0x061C: {
        QPainterPath path;
        path.addRoundedRect(box(p, 2), std::abs(p.s(1)) / 2.0, std::abs(p.s(0)) / 2.0);
        shape(path);
        break;
    }
    case 0x0418: {
        QPainterPath path;
        path.addEllipse(box(p, 0));
        shape(path);
        break;
    }
    case 0x0817:
        arc(p, 0);
        break;
    case 0x081A:
        arc(p, 1);
        break;
    case 0x0830:
        arc(p, 2);
        break;
    case 0x0324:   // polygon: closed and filled
    case 0x0325: { // polyline: open, never filled
        QPainterPath path;
        path.addPolygon(points(p, 1, p.s(0)));
        if (function == 0x0324)
            path.closeSubpath();
        shape(path, function == 0x0324);
        break;
    }
    case 0x0538: { // several polygons
        const int n = upTo(p.u(0), p.count());
        QPainterPath path;
        int at = 1 + n;
        for (int i = 0; i < n && at < p.count(); ++i) {
            const int k = p.u(1 + i);
            path.addPolygon(points(p, at, k));
            path.closeSubpath();
            at += 2 * k;
        }
        shape(path);
        break;
    }
    case 0x041F: { // a pixel
        const QRectF dot = m_transform.inverted().mapRect(QRectF(0, 0, 1, 1));
        m_painter.fillRect(QRectF(QPointF(p.s(3), p.s(2)), dot.size()), colour(p.d(0)));
        break;
    }
    case 0x0521: { // text: length, the text, y, x
        const int n = upTo(p.u(0), std::min(MostTextBytes, 2 * p.count() - 2));
        const int after = 1 + (n + 1) / 2;
        text(QPointF(p.s(after + 1), p.s(after)),
             QByteArray(reinterpret_cast<const char*>(p.at(1)), n), {}, nullptr);
        break;
    }
    case 0x0A32: { // text with options: y, x, length, options, [box], text, [advances]
        const int n = upTo(p.u(2), MostTextBytes);
        const int options = p.u(3);
        int at = 4;
        QRectF opaqueBox;
        if (options & 6) {
            opaqueBox = QRectF(QPointF(p.s(4), p.s(5)), QPointF(p.s(6), p.s(7))).normalized();
            at = 8;
        }
        const int bytes = int(std::min<qsizetype>(n, p.bytesFrom(at)));
        const QByteArray chars(reinterpret_cast<const char*>(p.at(at)), bytes);
        std::vector<int> dx;
        const int dxAt = at + (n + 1) / 2;
        if (dxAt + n <= p.count())
            for (int i = 0; i < n; ++i)
                dx.push_back(p.s(dxAt + i));
        m_painter.save();
        if (options & 4)
            m_painter.setClipRect(opaqueBox, Qt::IntersectClip);
        text(QPointF(p.s(1), p.s(0)), chars, dx, (options & 2) ? &opaqueBox : nullptr);
        m_painter.restore();
        break;
    }
    case 0x02FA: { // pen: style, width, (height), colour
        Pen pen;
        pen.style = p.u(0) & 0xf;
        pen.width = std::abs(p.s(1));
        pen.colour = colour(p.d(3));
        create(pen);
        break;
    }
    case 0x02FC: { // brush: style, colour, hatch
        Brush brush;
        brush.style = p.u(0);
        brush.colour = colour(p.d(1));
        brush.hatch = p.u(3);
        create(brush);
        break;
    }
    case 0x0142: { // brush of a bitmap: style, colour use, bitmap
        Brush brush;
        brush.style = 5;
        brush.pattern = bitmap(p, 2);
        if (brush.pattern.isNull())
            brush.style = 0, brush.colour = Qt::gray;
        create(brush);
        break;
    }
    case 0x01F9: { // brush of an older kind of bitmap: drawn grey
        Brush brush;
        brush.colour = Qt::gray;
        create(brush);
        break;
    }
    case 0x02FB: { // font
        Font f;
        f.height = p.s(0);
        f.width = std::abs(p.s(1));
        f.escapement = p.s(2);
        f.weight = p.s(4);
        const uchar* b = p.at(5);
        const qsizetype rest = p.bytesFrom(5);
        if (rest >= 8) {
            f.italic = b[0];
            f.underline = b[1];
            f.strikeOut = b[2];
            f.charset = b[3];
            f.pitchAndFamily = b[7];
            QByteArray face(reinterpret_cast<const char*>(b + 8),
                            std::min<qsizetype>(32, rest - 8));
            face.truncate(int(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')));
            f.face = decodeText(face, f.charset == 2 ? 0 : f.charset, false);
        }
        create(f);
        break;
    }
    case 0x00F7: { // palette: start, count, entries
        Palette palette;
        const int n = upTo(p.u(1), (p.count() - 2) / 2);
        for (int i = 0; i < n; ++i) {
            const quint32 e = p.d(2 + 2 * i);
            palette.colours << qRgb(int(e & 0xff), int((e >> 8) & 0xff), int((e >> 16) & 0xff));
        }
        create(palette);
        break;
    }
    case 0x06FF: // region, and objects drawn no differently
    case 0x00F8:
        create(Other{});
        break;
    case 0x012D:
    case 0x0234:
        select(p.u(0));
        break;
    case 0x01F0:
        if (p.u(0) < m_objects.size())
            m_objects[p.u(0)] = std::monostate{};
        break;
    case 0x0416:
        clipRect(box(p, 0), false);
        break;
    case 0x0415:
        clipRect(box(p, 0), true);
        break;
    case 0x012C: // a region selected as the clip: none, as no region is kept
        s.clip.reset();
        applyClip();
        break;
    case 0x061D: // fill with the brush: operation, height, width, y, x
        patternBlit(QRectF(p.s(5), p.s(4), p.s(3), p.s(2)), p.d(0));
        break;
    case 0x0940: // blit: operation, source y, x, height, width, y, x [, bitmap]
        if (p.count() > 11)
            drawBitmap(bitmap(p, 8), QRectF(p.s(7), p.s(6), p.s(5), p.s(4)),
                       QRect(p.s(3), p.s(2), p.s(5), p.s(4)), p.d(0));
        else // the short form has a word more before the places
            patternBlit(QRectF(p.s(8), p.s(7), p.s(6), p.s(5)), p.d(0));
        break;
    case 0x0B41: // stretched blit: operation, source h, w, y, x, h, w, y, x [, bitmap]
        if (p.count() > 13)
            drawBitmap(bitmap(p, 10), QRectF(p.s(9), p.s(8), p.s(7), p.s(6)),
                       QRect(p.s(5), p.s(4), p.s(3), p.s(2)), p.d(0));
        else
            patternBlit(QRectF(p.s(10), p.s(9), p.s(8), p.s(7)), p.d(0));
        break;
    case 0x0F43: // bitmap stretched: operation, use, source h, w, y, x, h, w, y, x, bitmap
        drawBitmap(bitmap(p, 11), QRectF(p.s(10), p.s(9), p.s(8), p.s(7)),
                   QRect(p.s(6), p.s(5), p.s(4), p.s(3)), p.d(0));
        break;
    case 0x0D33: // bitmap to the device: use, lines, first, source y, x, h, w, y, x, bitmap
        drawBitmap(bitmap(p, 9), QRectF(p.s(8), p.s(7), p.s(6), p.s(5)),
                   QRect(p.s(4), p.s(3), p.s(6), p.s(5)), 0x00CC0020);
        break;
    default: // mapping mode, raster operation, escapes and the like: nothing drawn
        break;
    }
    return true;
}

// Where the records begin, the frame the picture covers and how many
// objects it makes; nothing when data holds no metafile.
struct Layout
{
    int records = 0;
    QRectF frame;
    int objects = 0;
};

std::optional<Layout> layout(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    Layout out;
    int at = 0;
    if (dword(p) == PlaceableKey) {
        const Params head(p + 6, 8);
        out.frame =
            QRectF(QPointF(head.s(0), head.s(1)), QPointF(head.s(2), head.s(3))).normalized();
        at = 22;
    }
    if (data.size() < at + MetafileHeaderBytes)
        return std::nullopt;
    const Params header(p + at, MetafileHeaderBytes);
    out.objects = header.u(5);
    out.records = at + header.u(1) * 2;
    if (out.records < at + MetafileHeaderBytes || out.records > data.size())
        return std::nullopt;
    if (out.frame.isEmpty()) {
        // No placeable header: the first window the records set.
        QPointF origin(0, 0), extent(0, 0);
        qsizetype r = out.records;
        for (int seen = 0; r + 6 <= data.size() && seen < 10000; ++seen) {
            const quint32 words = dword(p + r);
            const Params rec(p + r + 6, std::min<qsizetype>(data.size() - r - 6, 8));
            const quint16 function = quint16(p[r + 4] | p[r + 5] << 8);
            if (function == 0x020B)
                origin = QPointF(rec.s(1), rec.s(0));
            if (function == 0x020C) {
                extent = QPointF(rec.s(1), rec.s(0));
                break;
            }
            if (function == 0 || words < 3)
                break;
            r += qsizetype(words) * 2;
        }
        if (extent.x() == 0 || extent.y() == 0)
            extent = QPointF(1000, 1000);
        out.frame = QRectF(origin, QSizeF(extent.x(), extent.y())).normalized();
    }
    if (out.frame.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

bool WmfReader::canRead(const QByteArray& data)
{
    if (data.size() < MetafileHeaderBytes)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    if (dword(p) == PlaceableKey)
        return data.size() >= 22 + MetafileHeaderBytes;
    // The plain header: memory or disk metafile, nine words long, version 1 or 3.
    const Params header(p, MetafileHeaderBytes);
    return (header.u(0) == 1 || header.u(0) == 2) && header.u(1) == 9 &&
           (header.u(2) == 0x100 || header.u(2) == 0x300);
}

QImage WmfReader::read(const QByteArray& data, const QSize& fit, const WmfLimits& limits,
                       WmfPlay* play)
{
    WmfPlay local;
    WmfPlay& done = play ? *play : local;
    done = {};
    if (!canRead(data) || fit.isEmpty())
        return {};
    const std::optional<Layout> where = layout(data);
    if (!where)
        return {};
    QSizeF shape = where->frame.size();
    shape.scale(QSizeF(fit.boundedTo(QSize(4096, 4096))), Qt::KeepAspectRatio);
    const QSize size = shape.toSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    Player player(painter, where->frame, QSizeF(size), where->objects, limits);
    QElapsedTimer clock;
    clock.start();
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    qsizetype at = where->records;
    while (at + 6 <= data.size()) {
        if (done.records >= limits.maxRecords ||
            ((done.records & 15) == 0 &&
             ((limits.stop && limits.stop->load(std::memory_order_relaxed)) ||
              clock.elapsed() > limits.maxMilliseconds))) {
            done.cut = true;
            break;
        }
        const quint32 words = dword(p + at);
        const quint16 function = quint16(p[at + 4] | p[at + 5] << 8);
        if (words < 3)
            break; // no record is shorter: the rest cannot be read
        const qsizetype end = std::min<qsizetype>(at + qsizetype(words) * 2, data.size());
        ++done.records;
        if (!player.play(function, Params(p + at + 6, end - at - 6)))
            break;
        at = end;
    }
    painter.end();
    return image;
}

} // namespace koral
