#include "report/report_layout.h"

#include "data/decimal.h"
#include "data/error_codes.h"
#include "data/expression.h"
#include "engine/clock.h"
#include "engine/picture.h"
#include "report/report_data_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <QDataStream>
#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTemporaryFile>
#include <QTextLayout>
#include <vector>

namespace koral {

namespace {

constexpr double Unbounded = std::numeric_limits<double>::infinity();
// Heights closer than this (millimetres) count as equal: sums of band heights
// are not exact in binary.
constexpr double Slack = 1e-6;

const QString PageName = QStringLiteral("PAGE");
const QString PagesName = QStringLiteral("PAGES");
const QString DateName = QStringLiteral("DATE");
const QString TimeName = QStringLiteral("TIME");

// The top and bottom of an element within its band (a line may run up).
double topOf(const ReportElement& e)
{
    return std::min(e.rect.top(), e.rect.bottom());
}
double bottomOf(const ReportElement& e)
{
    return std::max(e.rect.top(), e.rect.bottom());
}

// A value as a report shows it without a picture.
QString plainText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    QString s = value.toString();
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    s.truncate(end);
    return s;
}

// The pages' drawing lists, one after another in a temporary file, and where
// each page's list starts.
class PageStore
{
public:
    bool open(QString* error)
    {
        m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/koral-report-XXXXXX.pages"));
        if (!m_file.open()) {
            if (error)
                *error = QStringLiteral("The report's pages could not be kept: %1.")
                             .arg(m_file.errorString());
            return false;
        }
        return true;
    }
    bool append(const QByteArray& page, QString* error)
    {
        const qint64 at = m_end;
        if (!m_file.seek(at) || m_file.write(page) != page.size()) {
            if (error)
                *error = QStringLiteral("The report's pages could not be kept: %1.")
                             .arg(m_file.errorString());
            return false;
        }
        m_end += page.size();
        m_offsets.push_back(at);
        return true;
    }
    int count() const { return int(m_offsets.size()); }
    QByteArray read(int index) const
    {
        std::lock_guard lock(m_mutex);
        const qint64 at = m_offsets.at(size_t(index));
        const qint64 end =
            size_t(index + 1) < m_offsets.size() ? m_offsets[size_t(index + 1)] : m_end;
        if (!m_file.seek(at))
            return {};
        return m_file.read(end - at);
    }

private:
    mutable QTemporaryFile m_file;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_offsets;
    qint64 m_end = 0;
};

// How an element draws, worked out once for the report.
struct ElementStyle
{
    int font = -1; // into the report's fonts; texts and fields only
    QColor colour;
    QColor fillColour;
    ReportAlignment alignment = ReportAlignment::Left;
};

// One of the report's fonts at the size a device draws it, with what
// measuring a line needs. Advances of single characters are kept as they
// are first asked for: most texts are seen to fit from them alone, without
// laying the text out twice.
class DeviceFont
{
public:
    DeviceFont(const QFont& font, QPaintDevice* device)
        : m_font(font), m_metrics(font, device), m_ascent(m_metrics.ascent()),
          m_height(m_metrics.ascent() + m_metrics.descent())
    {
        m_ascii.fill(-1);
    }
    const QFont& font() const { return m_font; }
    const QFontMetricsF& metrics() const { return m_metrics; }
    double ascent() const { return m_ascent; }
    double height() const { return m_height; }

    // The sum of the characters' own advances; -1 for text whose shape is
    // more than its characters (surrogate pairs).
    double characterWidth(const QString& text)
    {
        double width = 0;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (c.isSurrogate())
                return -1;
            if (u < 128) {
                double& a = m_ascii[u];
                if (a < 0)
                    a = m_metrics.horizontalAdvance(c);
                width += a;
            } else {
                auto it = m_other.find(u);
                if (it == m_other.end())
                    it = m_other.insert(u, m_metrics.horizontalAdvance(c));
                width += *it;
            }
        }
        return width;
    }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    double m_ascent;
    double m_height;
    std::array<double, 128> m_ascii;
    QHash<char16_t, double> m_other;
};

class StoredPages final : public ReportPages
{
public:
    explicit StoredPages(const ReportDefinition& definition) : m_definition(definition)
    {
        for (const ReportBand& band : m_definition.bands) {
            std::vector<ElementStyle> styles;
            for (const ReportElement& e : band.elements) {
                ElementStyle s;
                if (e.kind == ReportElementKind::Field || e.kind == ReportElementKind::Text) {
                    const auto known = std::find(m_fonts.begin(), m_fonts.end(), e.font);
                    s.font = int(known - m_fonts.begin());
                    if (known == m_fonts.end())
                        m_fonts.push_back(e.font);
                }
                s.colour = QColor(e.colour);
                s.fillColour = QColor(e.fillColour);
                s.alignment = e.alignment;
                styles.push_back(s);
            }
            m_styles.push_back(std::move(styles));
        }
    }

    PageStore& store() { return m_store; }
    void setPageCount(int count) { m_pageCount = count; }
    void setRecordCount(qint64 count) { m_recordCount = count; }
    qint64 recordCount() const override { return m_recordCount; }

    int pageCount() const override { return m_pageCount; }
    QSizeF pageSize() const override { return m_definition.page.pageSize(); }
    void paintPage(int page, QPainter& painter, const QRectF& target,
                   const std::atomic_bool* stop) const override;

private:
    // The report's fonts for a device and a scale, made when either changes.
    void prepareFonts(QPaintDevice* device, double scale) const;
    void drawLine(QPainter& painter, const QRectF& rect, DeviceFont& font,
                  ReportAlignment alignment, QString text, bool whole) const;
    void drawWrapped(QPainter& painter, const QRectF& rect, DeviceFont& font,
                     ReportAlignment alignment, const QString& text) const;

    ReportDefinition m_definition;
    std::vector<ReportFont> m_fonts;
    std::vector<std::vector<ElementStyle>> m_styles;
    PageStore m_store;
    int m_pageCount = 0;
    qint64 m_recordCount = 0;

    mutable std::mutex m_paintMutex;
    mutable std::vector<DeviceFont> m_deviceFonts;
    mutable double m_fontScale = -1;
    mutable int m_fontDpi = 0;
};

void StoredPages::prepareFonts(QPaintDevice* device, double scale) const
{
    const int dpi = device->logicalDpiY();
    if (scale == m_fontScale && dpi == m_fontDpi && !m_deviceFonts.empty())
        return;
    m_deviceFonts.clear();
    for (const ReportFont& f : m_fonts) {
        QFont font(f.family);
        font.setPointSizeF(f.pointSize * scale);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        // The same breaks and cuts on screen, on paper and in a PDF.
        font.setHintingPreference(QFont::PreferNoHinting);
        // Each character drawn as itself: no ligature ("fi" as one glyph)
        // takes the place of the letters that a PDF's text and a search
        // read.
        font.setStyleStrategy(QFont::PreferNoShaping);
        m_deviceFonts.emplace_back(font, device);
    }
    m_fontScale = scale;
    m_fontDpi = dpi;
}

// One line, centred on the rectangle's height. A text too long for the
// rectangle is cut at a whole character (so that a PDF's text holds what
// shows) and ends in an ellipsis, so that a cut is never taken for the whole;
// a whole text (a page number) instead grows out of the rectangle on the side
// its alignment leaves free.
void StoredPages::drawLine(QPainter& painter, const QRectF& rect, DeviceFont& font,
                           ReportAlignment alignment, QString text, bool whole) const
{
    text.replace(u'\n', u' ');
    double width = font.characterWidth(text);
    if (width < 0 || width > rect.width() * 0.97 || alignment != ReportAlignment::Left) {
        const QFontMetricsF& metrics = font.metrics();
        width = metrics.horizontalAdvance(text);
        if (width > rect.width() && !whole) {
            static const QString ellipsis(QChar(0x2026));
            const double room = rect.width() - metrics.horizontalAdvance(ellipsis);
            qsizetype fits = 0;
            qsizetype over = text.size();
            while (over - fits > 1) {
                const qsizetype mid = (fits + over) / 2;
                if (metrics.horizontalAdvance(text.left(mid)) <= room)
                    fits = mid;
                else
                    over = mid;
            }
            text.truncate(fits);
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            text += ellipsis;
            width = metrics.horizontalAdvance(text);
        }
    }
    if (text.isEmpty())
        return;
    double x = rect.left();
    if (alignment == ReportAlignment::Right)
        x = rect.right() - width;
    else if (alignment == ReportAlignment::Centre)
        x = rect.left() + (rect.width() - width) / 2;
    const double baseline = rect.top() + (rect.height() - font.height()) / 2 + font.ascent();
    painter.drawText(QPointF(x, baseline), text);
}

// As many whole lines as the rectangle holds, from its top.
void StoredPages::drawWrapped(QPainter& painter, const QRectF& rect, DeviceFont& font,
                              ReportAlignment alignment, const QString& text) const
{
    // No more of the text than the rectangle could show, whatever its length:
    // lines of characters no narrower than a fifth of the font's height.
    const double lineHeight = std::max(1.0, font.metrics().lineSpacing());
    const double lines = std::ceil(rect.height() / lineHeight) + 1;
    const double perLine = std::ceil(rect.width() / std::max(0.5, font.height() * 0.2)) + 1;
    const qsizetype most = qsizetype(std::min(lines * perLine, double(text.size())));
    QString laid = text.left(most);
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font.font(), painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    qsizetype shownEnd = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        if (height + line.height() > rect.height() + Slack && height > 0)
            break;
        height += line.height();
        shownEnd = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const int flags = alignment == ReportAlignment::Right    ? Qt::AlignRight
                      : alignment == ReportAlignment::Centre ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    painter.drawText(rect, flags | Qt::AlignTop | Qt::TextWordWrap, text.left(shownEnd));
}

void StoredPages::paintPage(int page, QPainter& painter, const QRectF& target,
                            const std::atomic_bool* stop) const
{
    if (page < 1 || page > m_store.count() || !painter.device())
        return;
    std::lock_guard lock(m_paintMutex);
    const QByteArray bytes = m_store.read(page - 1);
    QDataStream in(bytes);
    const QSizeF size = pageSize();
    const double sx = target.width() / size.width();
    const double sy = target.height() / size.height();
    const auto map = [&](const QRectF& r) {
        return QRectF(target.x() + r.x() * sx, target.y() + r.y() * sy, r.width() * sx,
                      r.height() * sy);
    };
    // Point sizes as the device counts them, scaled to the target.
    const int dpi = painter.device()->logicalDpiY();
    prepareFonts(painter.device(), sy * 25.4 / (dpi > 0 ? dpi : 96));
    const double left = m_definition.page.margins.left();
    const QString pages = QString::number(m_pageCount);

    painter.save();
    painter.setBrush(Qt::NoBrush);
    int fontInUse = -1;
    QColor textColour;
    bool textPen = false; // the pen is the text colour's
    struct Item
    {
        quint16 band = 0;
        quint16 element = 0;
        double top = 0;
        double clipBottom = 0;
        QString text;
        double dx = 0; // millimetres it is pushed aside by a page number beside it
    };
    std::vector<Item> items;
    while (!in.atEnd()) {
        Item item;
        in >> item.band >> item.element >> item.top >> item.clipBottom >> item.text;
        if (in.status() != QDataStream::Ok || item.band >= m_definition.bands.size() ||
            item.element >= m_definition.bands[item.band].elements.size())
            break;
        items.push_back(std::move(item));
    }
    const auto elementOf = [this](const Item& item) -> const ReportElement& {
        return m_definition.bands[item.band].elements[item.element];
    };
    const auto isPageField = [](const ReportElement& e) {
        return e.kind == ReportElementKind::Field &&
               (e.field.compare(PagesName, Qt::CaseInsensitive) == 0 ||
                e.field.compare(PageName, Qt::CaseInsensitive) == 0);
    };
    const auto shownText = [&](const ReportElement& e, const QString& text) {
        if (e.kind == ReportElementKind::Text)
            return e.text;
        if (e.field.compare(PagesName, Qt::CaseInsensitive) == 0)
            return e.text.isEmpty() ? pages : Picture::format(e.text, m_pageCount);
        return text;
    };
    // A page number wider than its rectangle grows out of it on the side its
    // alignment leaves free, and pushes what stands beside it there on its
    // line ("Page" before a number that grows to the left) as far.
    for (const Item& item : items) {
        const ReportElement& e = elementOf(item);
        if (!isPageField(e) || e.wordWrap || e.alignment == ReportAlignment::Centre)
            continue;
        const DeviceFont& font = m_deviceFonts[size_t(m_styles[item.band][item.element].font)];
        const double over =
            font.metrics().horizontalAdvance(shownText(e, item.text)) / sx - e.rect.width();
        if (over <= Slack)
            continue;
        for (Item& other : items) {
            const ReportElement& o = elementOf(other);
            if (&other == &item || other.band != item.band || other.top != item.top ||
                bottomOf(o) <= topOf(e) || topOf(o) >= bottomOf(e))
                continue;
            if (e.alignment == ReportAlignment::Right && o.rect.right() <= e.rect.left() + Slack)
                other.dx -= over;
            else if (e.alignment == ReportAlignment::Left &&
                     o.rect.left() >= e.rect.right() - Slack)
                other.dx += over;
        }
    }

    for (const Item& item : items) {
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        const double top = item.top;
        const double clipBottom = item.clipBottom;
        const ReportElement& e = elementOf(item);
        const ElementStyle& style = m_styles[item.band][item.element];
        const QRectF rect = map(e.rect.translated(left + item.dx, top));
        const bool clipped = top + bottomOf(e) > clipBottom + Slack;
        if (clipped) {
            painter.save();
            painter.setClipRect(map(QRectF(0, 0, size.width(), clipBottom)));
        }
        const double penWidth = e.lineWidth * sx;
        switch (e.kind) {
        case ReportElementKind::Field:
        case ReportElementKind::Text: {
            if (e.border && e.lineWidth > 0) {
                painter.setPen(QPen(style.colour, penWidth));
                painter.drawRect(rect);
                textPen = false;
            }
            const QString shown = shownText(e, item.text);
            const bool pageField = isPageField(e);
            if (shown.isEmpty())
                break;
            DeviceFont& font = m_deviceFonts[size_t(style.font)];
            if (fontInUse != style.font) {
                painter.setFont(font.font());
                fontInUse = style.font;
            }
            if (!textPen || textColour != style.colour) {
                painter.setPen(style.colour);
                textColour = style.colour;
                textPen = true;
            }
            if (e.wordWrap)
                drawWrapped(painter, rect, font, style.alignment, shown);
            else
                drawLine(painter, rect, font, style.alignment, shown, pageField);
            break;
        }
        case ReportElementKind::Line:
            if (e.lineWidth > 0) {
                painter.setPen(QPen(style.colour, penWidth, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(QLineF(rect.topLeft(), rect.bottomRight()));
                textPen = false;
            }
            break;
        case ReportElementKind::Box:
            painter.setPen(e.lineWidth > 0 ? QPen(style.colour, penWidth) : QPen(Qt::NoPen));
            painter.setBrush(e.fill ? QBrush(style.fillColour) : QBrush(Qt::NoBrush));
            painter.drawRect(rect.normalized());
            painter.setBrush(Qt::NoBrush);
            textPen = false;
            break;
        }
        if (clipped) {
            painter.restore();
            fontInUse = -1;
            textPen = false;
        }
    }
    painter.restore();
}

// ---------------------------------------------------------------------------

class Layouter
{
public:
    Layouter(const ReportDefinition& definition, ReportDataSource& source,
             const ReportLayoutOptions& options, StoredPages& pages)
        : m_definition(definition), m_source(source), m_options(options), m_pages(pages)
    {
        const QDateTime at = options.runAt.isValid() ? options.runAt : clock::now();
        m_date = clock::fromQDate(at.date());
        m_time = clock::fromQTime(at.time());
        for (int i = 0; i < int(definition.bands.size()); ++i) {
            const ReportBand& b = definition.bands[size_t(i)];
            const int level = std::clamp(int(b.level), 0, 3);
            switch (b.kind) {
            case ReportBandKind::ReportHeader:
                m_reportHeaders.push_back(i);
                break;
            case ReportBandKind::ReportFooter:
                m_reportFooters.push_back(i);
                break;
            case ReportBandKind::PageHeader:
                m_pageHeaders.push_back(i);
                break;
            case ReportBandKind::PageFooter:
                m_pageFooters.push_back(i);
                break;
            case ReportBandKind::GroupHeader:
                if (level > 0) {
                    m_groupHeaders[level].push_back(i);
                    if (b.repeatOnEachPage)
                        m_repeated[level].push_back(i);
                }
                break;
            case ReportBandKind::GroupFooter:
                if (level > 0)
                    m_groupFooters[level].push_back(i);
                break;
            case ReportBandKind::Detail:
                m_details.push_back(i);
                break;
            }
        }
    }

    ErrorCode run(QString* errorText)
    {
        const ErrorCode rc = layOut();
        if (rc != NoError && errorText)
            *errorText = m_error;
        return rc;
    }

    bool viewRefused() const { return m_viewRefused; }

private:
    // A definition made in the designer has not passed the file's checks:
    // sizes that are not numbers or run backwards are refused here.
    ErrorCode checkSizes()
    {
        const auto size = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1e4; };
        const auto place = [](double v) { return std::isfinite(v) && std::fabs(v) <= 1e4; };
        const ReportPageSetup& page = m_definition.page;
        const QMarginsF& m = page.margins;
        if (!size(page.size.width()) || !size(page.size.height()) || page.size.width() <= 0 ||
            page.size.height() <= 0 || !size(m.left()) || !size(m.top()) || !size(m.right()) ||
            !size(m.bottom()))
            return fail(InvalidFile, QStringLiteral("The report's page set-up is not valid."));
        for (size_t i = 0; i < m_definition.bands.size(); ++i) {
            const ReportBand& b = m_definition.bands[i];
            bool valid = size(b.height);
            for (const ReportElement& e : b.elements)
                valid = valid && place(e.rect.x()) && place(e.rect.y()) && place(e.rect.width()) &&
                        place(e.rect.height()) && std::isfinite(e.lineWidth);
            if (!valid)
                return fail(InvalidFile,
                            QStringLiteral("Band %1 of the report has a size or place that is "
                                           "not valid.")
                                .arg(i + 1));
        }
        return NoError;
    }

    ErrorCode layOut()
    {
        if (const ErrorCode rc = checkSizes(); rc != NoError)
            return rc;
        const ReportPageSetup& page = m_definition.page;
        double headers = 0;
        for (int b : m_pageHeaders)
            headers += band(b).height;
        double footers = 0;
        for (int b : m_pageFooters)
            footers += band(b).height;
        m_footerTop = page.pageSize().height() - page.margins.bottom() - footers;
        if (page.margins.top() + headers >= m_footerTop - Slack)
            return fail(InvalidFile,
                        QStringLiteral("The page headers and footers of the report leave no "
                                       "room on the page for anything else."));
        if (!m_pages.store().open(&m_error))
            return FileSystemError;

        QString viewError;
        const ErrorCode opened = m_source.openView(m_definition.sortExpression,
                                                   m_definition.filterExpression, &viewError);
        if (opened != NoError) {
            m_viewRefused = true;
            return fail(opened, viewError.isEmpty()
                                    ? QStringLiteral("The report's records could not be read.")
                                    : viewError);
        }
        const ErrorCode rc = records();
        m_source.closeView();
        return rc;
    }

    ErrorCode records()
    {
        // The first page starts with the report's header, its page headers
        // below it.
        m_page = 1;
        m_y = m_definition.page.margins.top();
        for (int b : m_reportHeaders)
            if (!place(b))
                return m_code;
        if (m_page == 1) {
            for (int b : m_pageHeaders)
                if (!place(b))
                    return m_code;
            // The first group asking for a new page finds one.
            m_bodyUsed = false;
        }

        std::array<QVariant, 4> previous;
        bool any = false;
        qint64 read = 0;
        ErrorCode rc = m_source.nextRecord();
        while (rc == NoError) {
            std::array<QVariant, 4> keys;
            for (int level = 1; level <= 3; ++level)
                if (!keyOf(level, &keys[size_t(level)]))
                    return m_code;
            int changed = 1;
            if (any) {
                changed = 4;
                for (int level = 1; level <= 3; ++level)
                    if (Expression::compare(keys[size_t(level)], previous[size_t(level)]) != 0) {
                        changed = level;
                        break;
                    }
            }
            if (any && changed <= 3) {
                // The ended groups' footers, with the values of their last
                // record, then back to the record just read.
                m_source.saveBuffers();
                m_source.restoreSecond();
                const bool done = groupFooters(changed, previous);
                m_source.restoreFirst();
                if (!done)
                    return m_code;
            }
            m_openLevel = std::min(m_openLevel, changed - 1);
            for (int level = changed; level <= 3; ++level) {
                if (!present(keys[size_t(level)]))
                    continue;
                for (int b : m_groupHeaders[level])
                    if (!place(b))
                        return m_code;
                m_openLevel = level;
            }
            QVariant file;
            if (!fieldValue(QStringLiteral("NET1:NETFILE_ID"), &file))
                return m_code;
            if (present(file))
                for (int b : m_details)
                    if (!place(b))
                        return m_code;
            previous = keys;
            any = true;
            ++read;
            if (m_options.progress && !m_options.progress(read))
                return fail(RecordNotAvailable, QStringLiteral("The report was stopped."));
            m_source.saveBuffers();
            rc = m_source.nextRecord();
        }
        if (rc != RecordNotAvailable)
            return fail(rc, QStringLiteral("The report's records could not be read (error %1).")
                                .arg(codeNumber(rc)));
        if (any) {
            m_source.restoreFirst();
            if (!groupFooters(1, previous))
                return m_code;
        }
        for (int b : m_reportFooters)
            if (!place(b))
                return m_code;
        if (!finishPage())
            return m_code;
        m_pages.setPageCount(m_pages.store().count());
        m_pages.setRecordCount(read);
        return NoError;
    }

    // Footers of the levels from the innermost down to level, each where its
    // group had a record.
    bool groupFooters(int level, const std::array<QVariant, 4>& keys)
    {
        for (int l = 3; l >= level; --l) {
            if (present(keys[size_t(l)]))
                for (int b : m_groupFooters[l])
                    if (!place(b))
                        return false;
            m_openLevel = std::min(m_openLevel, l - 1);
        }
        return true;
    }

    // A level has a record where its identifier is set: a number not 0, a
    // text not blank.
    static bool present(const QVariant& key) { return Expression::truth(key); }

    bool keyOf(int level, QVariant* value)
    {
        return fieldValue(groupField(ReportGroupLevel(level)), value);
    }

    bool fieldValue(const QString& name, QVariant* value)
    {
        const std::optional<QVariant> v = m_source.scope().lookup(name);
        if (!v) {
            fail(InvalidFile, QStringLiteral("The report uses the field %1, which its records "
                                             "do not have.")
                                  .arg(name));
            return false;
        }
        *value = *v;
        return true;
    }

    const ReportBand& band(int index) const { return m_definition.bands[size_t(index)]; }

    ErrorCode fail(ErrorCode code, const QString& text)
    {
        if (m_error.isEmpty()) {
            m_code = code;
            m_error = text;
        }
        return code;
    }

    void startPage()
    {
        ++m_page;
        m_y = m_definition.page.margins.top();
        for (int b : m_pageHeaders) {
            put(b, m_y, -Unbounded, Unbounded, m_footerTop);
            m_y += band(b).height;
        }
        // The headings of the groups that run on to this page, where they
        // leave room for more; they do not count as the page's body, so
        // that what follows them is never pushed on for their sake.
        for (int level = 1; level <= m_openLevel; ++level)
            for (int b : m_repeated[size_t(level)])
                if (m_y + band(b).height < m_footerTop - Slack) {
                    put(b, m_y, -Unbounded, Unbounded, m_footerTop);
                    m_y += band(b).height;
                }
        m_bodyUsed = false;
        m_kept.clear();
    }

    bool finishPage()
    {
        double y = m_footerTop;
        for (int b : m_pageFooters) {
            put(b, y, -Unbounded, Unbounded, Unbounded);
            y += band(b).height;
        }
        if (!m_error.isEmpty())
            return false;
        if (!m_pages.store().append(m_pageBytes, &m_error)) {
            m_code = FileSystemError;
            return false;
        }
        m_pageBytes.clear();
        return true;
    }

    bool newPage()
    {
        if (!finishPage())
            return false;
        startPage();
        return true;
    }

    // A band of the report's body at the current place, on as many pages as
    // it takes.
    bool place(int index)
    {
        const ReportBand& b = band(index);
        if (b.newPageBefore && m_bodyUsed && !newPage())
            return false;
        // Bands to be kept with this one that would end the page alone: they
        // are taken off it and placed again on the next, this one after them.
        if (!m_kept.empty() && m_keptAfterBody && b.height > m_footerTop - m_y + Slack) {
            const std::vector<int> kept = std::move(m_kept);
            const int openLevel = m_openLevel;
            m_pageBytes.truncate(m_keptBytes);
            m_openLevel = m_keptOpenLevel;
            m_kept.clear();
            if (!newPage())
                return false;
            for (int k : kept)
                if (!placeKept(k))
                    return false;
            m_openLevel = openLevel;
        }
        return placeKept(index);
    }

    // Places a band, and keeps the bands marked to stay with what follows
    // them in the chain the next band checks.
    bool placeKept(int index)
    {
        const ReportBand& b = band(index);
        const int page = m_page;
        const qsizetype bytes = m_pageBytes.size();
        const bool bodyBefore = m_bodyUsed;
        const int openLevel = m_openLevel;
        if (!placeBand(index))
            return false;
        if (!b.keepWithNext) {
            m_kept.clear();
            return true;
        }
        if (m_kept.empty() || m_page != page) {
            // The chain starts here: where to cut the page back to. A band
            // that went to a new page on its own starts it after that page's
            // headers, where moving it on would gain nothing.
            m_kept.clear();
            m_keptBytes = bytes;
            m_keptAfterBody = m_page == page && bodyBefore;
            m_keptOpenLevel = openLevel;
        }
        m_kept.push_back(index);
        return true;
    }

    bool placeBand(int index)
    {
        const ReportBand& b = band(index);
        double from = -Unbounded; // the elements still to print start here
        double done = 0;          // the band's height printed so far
        for (;;) {
            const double rest = b.height - done;
            const double room = m_footerTop - m_y;
            if (rest <= room + Slack) {
                put(index, m_y - done, from, Unbounded, m_footerTop);
                m_y += rest;
                m_bodyUsed = true;
                return m_error.isEmpty();
            }
            // What starts above the cut prints here, the rest on the next page.
            const double cut = b.keepTogether ? done : cutAt(b, done, room);
            if (cut <= done + Slack) {
                if (m_bodyUsed) {
                    if (!newPage())
                        return false;
                    continue;
                }
                // Taller than a whole page: cut at the page's foot.
                put(index, m_y - done, from, Unbounded, m_footerTop);
                m_y = m_footerTop;
                m_bodyUsed = true;
                return m_error.isEmpty();
            }
            put(index, m_y - done, from, cut, m_footerTop);
            m_bodyUsed = true;
            from = cut;
            done = cut;
            if (!newPage())
                return false;
        }
    }

    // Where a band split at room below done is cut: no element is cut in two
    // unless it is taller than the page.
    static double cutAt(const ReportBand& b, double done, double room)
    {
        double cut = done + room;
        for (const ReportElement& e : b.elements)
            if (topOf(e) >= done && topOf(e) < cut && bottomOf(e) > cut + Slack)
                cut = topOf(e);
        return cut;
    }
    // The elements of a band whose tops lie in [from, to), its top at y.
    void put(int index, double y, double from, double to, double clipBottom)
    {
        const ReportBand& b = band(index);
        QDataStream out(&m_pageBytes, QIODevice::WriteOnly | QIODevice::Append);
        for (size_t i = 0; i < b.elements.size(); ++i) {
            const ReportElement& e = b.elements[i];
            const double top = topOf(e);
            // Nothing that starts below the page's foot prints.
            if (top < from - Slack || top >= to - Slack || y + top >= clipBottom - Slack)
                continue;
            QString text;
            if (e.kind == ReportElementKind::Field && !fieldText(e, &text))
                return;
            out << quint16(index) << quint16(i) << y << clipBottom << text;
        }
    }

    bool fieldText(const ReportElement& e, QString* text)
    {
        const QString& name = e.field;
        if (name.compare(PagesName, Qt::CaseInsensitive) == 0)
            return true; // known once the report is laid out: drawn late
        if (name.compare(PageName, Qt::CaseInsensitive) == 0) {
            *text = e.text.isEmpty() ? QString::number(m_page) : Picture::format(e.text, m_page);
            return true;
        }
        if (name.compare(DateName, Qt::CaseInsensitive) == 0) {
            *text = Picture::format(e.text.isEmpty() ? QStringLiteral("@D17") : e.text, m_date);
            return true;
        }
        if (name.compare(TimeName, Qt::CaseInsensitive) == 0) {
            *text = Picture::format(e.text.isEmpty() ? QStringLiteral("@T1") : e.text, m_time);
            return true;
        }
        QVariant value;
        if (!fieldValue(name, &value))
            return false;
        *text = e.text.isEmpty() ? plainText(value) : Picture::format(e.text, value);
        return true;
    }

    const ReportDefinition& m_definition;
    ReportDataSource& m_source;
    const ReportLayoutOptions& m_options;
    StoredPages& m_pages;
    qint32 m_date = 0;
    qint32 m_time = 0;
    std::vector<int> m_reportHeaders, m_reportFooters, m_pageHeaders, m_pageFooters, m_details;
    std::array<std::vector<int>, 4> m_groupHeaders, m_groupFooters, m_repeated;
    // The deepest group level whose heading has printed and whose group runs on.
    int m_openLevel = 0;
    // The bands just placed that are to stay with the next one, where the
    // page's drawing is cut back to if they must move, whether anything of
    // the body came before them, and the group level open before them.
    std::vector<int> m_kept;
    qsizetype m_keptBytes = 0;
    bool m_keptAfterBody = false;
    int m_keptOpenLevel = 0;
    double m_footerTop = 0;
    double m_y = 0;
    bool m_bodyUsed = false;
    int m_page = 0;
    QByteArray m_pageBytes;
    ErrorCode m_code = NoError;
    QString m_error;
    bool m_viewRefused = false;
};

} // namespace

ReportLayoutResult layoutReport(const ReportDefinition& definition, ReportDataSource& source,
                                const ReportLayoutOptions& options)
{
    auto pages = std::make_shared<StoredPages>(definition);
    Layouter layouter(definition, source, options, *pages);
    ReportLayoutResult result;
    result.error = layouter.run(&result.errorText);
    result.viewRefused = layouter.viewRefused();
    if (result.error == NoError)
        result.pages = std::move(pages);
    return result;
}

} // namespace koral
