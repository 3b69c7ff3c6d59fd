#pragma once
// A report as its file describes it: the report type and name, the page
// set-up, and bands holding the elements that print. The report reads one
// record at a time from the catalogue's joined view (category, site, page,
// downloaded file); a band prints once per record of its level, and group
// bands print where the value that names their level changes.
//
// Sizes and positions are in millimetres; an element's place is relative to
// its band's top left corner, inside the page's margins.

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace koral {

// The report type the catalogue's reports carry, and how a user knows it.
inline constexpr const char* InternetReportType = "Websites_allocatedFiles";
inline constexpr const char* InternetReportDescription = "Report: Internet";

// The three group levels of the joined view, outermost first. A group band
// of a level prints when the field that names the level changes.
enum class ReportGroupLevel
{
    None = 0,
    Category = 1, // WEB:TYPE
    Site = 2,     // NET:NETADDR_ID
    Page = 3,     // WEB1:WEBPAGE_ID
};

// The field whose change starts a new group of that level.
inline QString groupField(ReportGroupLevel level)
{
    switch (level) {
    case ReportGroupLevel::Category:
        return QStringLiteral("WEB:TYPE");
    case ReportGroupLevel::Site:
        return QStringLiteral("NET:NETADDR_ID");
    case ReportGroupLevel::Page:
        return QStringLiteral("WEB1:WEBPAGE_ID");
    case ReportGroupLevel::None:
        break;
    }
    return {};
}

enum class ReportBandKind
{
    ReportHeader, // once, at the start of the report
    ReportFooter, // once, at the end
    PageHeader,   // at the top of every page
    PageFooter,   // at the bottom of every page
    GroupHeader,  // where a group of its level starts
    GroupFooter,  // where a group of its level ends
    Detail,       // once per downloaded file (per record of the view)
};

struct ReportFont
{
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const ReportFont&) const = default;
};

enum class ReportElementKind
{
    Field, // the value of a bound name ("NET:TITLE"), or one of the report's
           // own values ("PAGE", "PAGES", "DATE", "TIME")
    Text,  // fixed text
    Line,  // from the rectangle's top left to its bottom right corner
    Box,   // the rectangle's outline, filled when fill is set
};

enum class ReportAlignment
{
    Left,
    Centre,
    Right,
};

struct ReportElement
{
    ReportElementKind kind = ReportElementKind::Text;
    QRectF rect;   // millimetres, relative to the band
    QString field; // Field: the bound name
    QString text;  // Text: the text; Field: a display picture ("@D17"), empty for none
    ReportFont font;
    ReportAlignment alignment = ReportAlignment::Left;
    bool wordWrap = false;  // Field and Text: wrap within the rectangle
    double lineWidth = 0.3; // Line and Box, and the border of a Field or Text; millimetres
    bool border = false;    // Field and Text: draw the rectangle's outline
    bool fill = false;      // Box: filled with the fill colour
    QString colour = QStringLiteral("#000000");
    QString fillColour = QStringLiteral("#ffffff");
    bool operator==(const ReportElement&) const = default;
};

struct ReportBand
{
    ReportBandKind kind = ReportBandKind::Detail;
    ReportGroupLevel level = ReportGroupLevel::None; // group bands only
    double height = 6;                               // millimetres
    bool newPageBefore = false;                      // start this band on a new page
    bool keepTogether = true;                        // never split across pages
    // Never the last band of a page: it moves to the next page with the band
    // that follows it (a group's heading stays with the group's first lines).
    bool keepWithNext = false;
    // Group headers: printed again at the top of each page its group runs on to.
    bool repeatOnEachPage = false;
    std::vector<ReportElement> elements;
    bool operator==(const ReportBand&) const = default;
};

struct ReportPageSetup
{
    QSizeF size{210, 297}; // millimetres, portrait; A4 unless set
    bool landscape = false;
    QMarginsF margins{15, 15, 15, 15};
    bool operator==(const ReportPageSetup&) const = default;
    // The page as printed (landscape swaps the sides).
    QSizeF pageSize() const { return landscape ? size.transposed() : size; }
};

// Elements and bands built in one call, as a report written in code (the
// starting report) builds them.
inline ReportElement textElement(const QString& text, QRectF rect, ReportFont font = {},
                                 ReportAlignment alignment = ReportAlignment::Left)
{
    ReportElement e;
    e.kind = ReportElementKind::Text;
    e.text = text;
    e.rect = rect;
    e.font = font;
    e.alignment = alignment;
    return e;
}

inline ReportElement fieldElement(const QString& field, QRectF rect, ReportFont font = {},
                                  ReportAlignment alignment = ReportAlignment::Left,
                                  const QString& picture = {})
{
    ReportElement e = textElement(picture, rect, font, alignment);
    e.kind = ReportElementKind::Field;
    e.field = field;
    return e;
}

inline ReportElement lineElement(QRectF rect, double width = 0.3)
{
    ReportElement e;
    e.kind = ReportElementKind::Line;
    e.rect = rect;
    e.lineWidth = width;
    return e;
}

inline ReportBand reportBand(ReportBandKind kind, double height,
                             std::vector<ReportElement> elements,
                             ReportGroupLevel level = ReportGroupLevel::None)
{
    ReportBand b;
    b.kind = kind;
    b.level = level;
    b.height = height;
    b.elements = std::move(elements);
    return b;
}

struct ReportDefinition
{
    static constexpr int FormatVersion = 1;
    QString type = QString::fromLatin1(InternetReportType); // up to 32 characters
    QString name;                                           // up to 64 characters
    // The view's order and filter: expressions over the bound names, up to
    // 1024 characters each; empty for the view's own order and no filter.
    QString sortExpression;
    QString filterExpression;
    ReportPageSetup page;
    std::vector<ReportBand> bands;
    bool operator==(const ReportDefinition&) const = default;
};

} // namespace koral
