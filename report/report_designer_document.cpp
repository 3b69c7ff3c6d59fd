#include "report/report_designer_document.h"

#include <algorithm>
#include <cmath>
#include <QDateTime>
#include <QUndoCommand>

namespace koral {

namespace {

// Bands are kept in the order in which they print on a page.
int printOrder(const ReportBand& band)
{
    const int level = int(band.level);
    switch (band.kind) {
    case ReportBandKind::PageHeader:
        return 0;
    case ReportBandKind::ReportHeader:
        return 1;
    case ReportBandKind::GroupHeader:
        return 10 + level;
    case ReportBandKind::Detail:
        return 20;
    case ReportBandKind::GroupFooter:
        return 30 + (4 - level);
    case ReportBandKind::ReportFooter:
        return 40;
    case ReportBandKind::PageFooter:
        return 41;
    }
    return 50;
}

QString levelName(ReportGroupLevel level)
{
    switch (level) {
    case ReportGroupLevel::Category:
        return QStringLiteral("Category");
    case ReportGroupLevel::Site:
        return QStringLiteral("Web site");
    case ReportGroupLevel::Page:
        return QStringLiteral("Web page");
    case ReportGroupLevel::None:
        break;
    }
    return QStringLiteral("No level");
}

bool isGroup(ReportBandKind kind)
{
    return kind == ReportBandKind::GroupHeader || kind == ReportBandKind::GroupFooter;
}

// One edge pair of an element kept within [0, limit]. The part outside is cut
// off; an element wholly outside (nothing would be left of it) is brought
// back to the nearest edge with its extent, as far as the band holds it.
void clipSpan(double& start, double& extent, double limit)
{
    const double end = start + extent;
    const double cutStart = std::clamp(start, 0.0, limit);
    const double cutEnd = std::clamp(end, 0.0, limit);
    if (cutEnd - cutStart >= ReportDesignDocument::MinimumSize ||
        extent < ReportDesignDocument::MinimumSize) {
        // Lines may have no extent in one direction; those are only kept within.
        start = cutStart;
        extent = extent < ReportDesignDocument::MinimumSize ? std::min(extent, limit - cutStart)
                                                            : cutEnd - cutStart;
        return;
    }
    extent = std::min(extent, limit);
    start = std::clamp(start, 0.0, limit - extent);
}

// Places and sizes the designer gives are on a grid of a tenth of a
// millimetre: what the pointer gives is finer than a printer draws, and a
// tenth writes to the report file and reads back exactly.
double snap(double mm)
{
    return std::round(mm * 10) / 10;
}

QRectF snap(const QRectF& r)
{
    return QRectF(snap(r.x()), snap(r.y()), snap(r.width()), snap(r.height()));
}

} // namespace

QString bandCaption(const ReportBand& band)
{
    switch (band.kind) {
    case ReportBandKind::ReportHeader:
        return QStringLiteral("Report header");
    case ReportBandKind::ReportFooter:
        return QStringLiteral("Report footer");
    case ReportBandKind::PageHeader:
        return QStringLiteral("Page header");
    case ReportBandKind::PageFooter:
        return QStringLiteral("Page footer");
    case ReportBandKind::GroupHeader:
        return QStringLiteral("Group header: ") + levelName(band.level);
    case ReportBandKind::GroupFooter:
        return QStringLiteral("Group footer: ") + levelName(band.level);
    case ReportBandKind::Detail:
        return QStringLiteral("Detail: each downloaded file");
    }
    return {};
}

QString elementCaption(const ReportElement& element)
{
    switch (element.kind) {
    case ReportElementKind::Field:
        return QStringLiteral("Field ") + element.field;
    case ReportElementKind::Text:
        return QStringLiteral("Text \"") + element.text + u'"';
    case ReportElementKind::Line:
        return QStringLiteral("Line");
    case ReportElementKind::Box:
        return QStringLiteral("Box");
    }
    return {};
}

// One change: the definition before and after it.
class ReportDesignDocument::Step : public QUndoCommand
{
public:
    Step(ReportDesignDocument* document, const QString& what, ReportDefinition before,
         ReportDefinition after, int mergeKey)
        : QUndoCommand(what), m_document(document), m_before(std::move(before)),
          m_after(std::move(after)), m_mergeKey(mergeKey),
          m_time(QDateTime::currentMSecsSinceEpoch())
    {}
    void undo() override { m_document->setDefinition(m_before); }
    void redo() override { m_document->setDefinition(m_after); }
    int id() const override { return m_mergeKey > 0 ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* step = static_cast<const Step*>(other);
        // Only a quick succession of the same change is one step.
        if (step->m_mergeKey != m_mergeKey || step->m_time - m_time > MergeWindowMs)
            return false;
        m_after = step->m_after;
        m_time = step->m_time;
        return true;
    }

private:
    ReportDesignDocument* m_document;
    ReportDefinition m_before;
    ReportDefinition m_after;
    int m_mergeKey;
    qint64 m_time;
    static constexpr qint64 MergeWindowMs = 1000;
};

ReportDesignDocument::ReportDesignDocument(ReportDefinition definition, QObject* parent)
    : QObject(parent), m_definition(std::move(definition))
{}

ReportDesignDocument::~ReportDesignDocument()
{
    // The steps refer to the document; they go first.
    m_undo.clear();
}

const ReportElement* ReportDesignDocument::element(ReportElementRef ref) const
{
    if (ref.band < 0 || ref.band >= bandCount())
        return nullptr;
    const auto& elements = band(ref.band).elements;
    if (ref.element < 0 || ref.element >= int(elements.size()))
        return nullptr;
    return &elements[size_t(ref.element)];
}

double ReportDesignDocument::printableWidth() const
{
    const ReportPageSetup& page = m_definition.page;
    return page.pageSize().width() - page.margins.left() - page.margins.right();
}

void ReportDesignDocument::setDefinition(const ReportDefinition& definition)
{
    m_definition = definition;
    emit changed();
}

QStringList ReportDesignDocument::clip(ReportDefinition& definition)
{
    const ReportPageSetup& page = definition.page;
    const double width =
        std::max(0.0, page.pageSize().width() - page.margins.left() - page.margins.right());
    QStringList clipped;
    for (ReportBand& band : definition.bands) {
        for (ReportElement& element : band.elements) {
            double x = element.rect.x(), w = element.rect.width();
            double y = element.rect.y(), h = element.rect.height();
            clipSpan(x, w, width);
            clipSpan(y, h, band.height);
            const QRectF rect(x, y, w, h);
            if (rect != element.rect) {
                element.rect = rect;
                clipped.append(elementCaption(element) + QStringLiteral(" in ") +
                               bandCaption(band));
            }
        }
    }
    return clipped;
}

bool ReportDesignDocument::edit(const QString& what,
                                const std::function<bool(ReportDefinition&)>& change, int mergeKey)
{
    ReportDefinition after = m_definition;
    if (!change(after))
        return false;
    m_lastClipped = clip(after);
    if (after == m_definition)
        return false;
    m_undo.push(new Step(this, what, m_definition, std::move(after), mergeKey));
    if (!m_lastClipped.isEmpty())
        emit clipped(m_lastClipped);
    return true;
}

void ReportDesignDocument::clipOpened()
{
    edit(QStringLiteral("Clip to the page"), [](ReportDefinition&) { return true; });
}

bool ReportDesignDocument::canAddBand(ReportBandKind kind, ReportGroupLevel level) const
{
    if (isGroup(kind) == (level == ReportGroupLevel::None))
        return false;
    return std::none_of(m_definition.bands.begin(), m_definition.bands.end(),
                        [&](const ReportBand& b) { return b.kind == kind && b.level == level; });
}

int ReportDesignDocument::addBand(ReportBandKind kind, ReportGroupLevel level)
{
    if (!canAddBand(kind, level))
        return -1;
    ReportBand band;
    band.kind = kind;
    band.level = level;
    band.height = kind == ReportBandKind::Detail ? 6 : 8;
    const int order = printOrder(band);
    const auto& bands = m_definition.bands;
    const int index = int(std::find_if(bands.begin(), bands.end(),
                                       [&](const ReportBand& b) { return printOrder(b) > order; }) -
                          bands.begin());
    edit(QStringLiteral("Add ") + bandCaption(band), [&](ReportDefinition& d) {
        d.bands.insert(d.bands.begin() + index, band);
        return true;
    });
    return index;
}

bool ReportDesignDocument::removeBand(int band)
{
    if (band < 0 || band >= bandCount())
        return false;
    return edit(QStringLiteral("Remove ") + bandCaption(this->band(band)),
                [&](ReportDefinition& d) {
                    d.bands.erase(d.bands.begin() + band);
                    return true;
                });
}

bool ReportDesignDocument::setBandHeight(int band, double height)
{
    if (band < 0 || band >= bandCount())
        return false;
    height = std::max(snap(height), MinimumSize);
    return edit(
        QStringLiteral("Band height"),
        [&](ReportDefinition& d) {
            d.bands[size_t(band)].height = height;
            return true;
        },
        1000 + band);
}

bool ReportDesignDocument::setBandLevel(int band, ReportGroupLevel level, int* moved)
{
    if (band < 0 || band >= bandCount())
        return false;
    const ReportBand& current = this->band(band);
    if (current.level == level || !canAddBand(current.kind, level))
        return false;
    int index = band;
    const bool done = edit(QStringLiteral("Group level"), [&](ReportDefinition& d) {
        ReportBand changed = d.bands[size_t(band)];
        changed.level = level;
        d.bands.erase(d.bands.begin() + band);
        const auto at = std::find_if(d.bands.begin(), d.bands.end(), [&](const ReportBand& b) {
            return printOrder(b) > printOrder(changed);
        });
        index = int(at - d.bands.begin());
        d.bands.insert(at, changed);
        return true;
    });
    if (done && moved)
        *moved = index;
    return done;
}

bool ReportDesignDocument::setBandNewPageBefore(int band, bool on)
{
    if (band < 0 || band >= bandCount())
        return false;
    return edit(QStringLiteral("New page before band"), [&](ReportDefinition& d) {
        d.bands[size_t(band)].newPageBefore = on;
        return true;
    });
}

bool ReportDesignDocument::setBandKeepTogether(int band, bool on)
{
    if (band < 0 || band >= bandCount())
        return false;
    return edit(QStringLiteral("Keep band together"), [&](ReportDefinition& d) {
        d.bands[size_t(band)].keepTogether = on;
        return true;
    });
}

bool ReportDesignDocument::setBandKeepWithNext(int band, bool on)
{
    if (band < 0 || band >= bandCount())
        return false;
    return edit(QStringLiteral("Keep band with the next"), [&](ReportDefinition& d) {
        d.bands[size_t(band)].keepWithNext = on;
        return true;
    });
}

bool ReportDesignDocument::setBandRepeatOnEachPage(int band, bool on)
{
    if (band < 0 || band >= bandCount() || this->band(band).kind != ReportBandKind::GroupHeader)
        return false;
    return edit(QStringLiteral("Repeat band on each page"), [&](ReportDefinition& d) {
        d.bands[size_t(band)].repeatOnEachPage = on;
        return true;
    });
}

QPointF ReportDesignDocument::freePlace(int band, double width) const
{
    double right = 0;
    for (const ReportElement& e : this->band(band).elements)
        right = std::max(right, e.rect.right());
    if (right > 0)
        right += 2;
    return QPointF(right + width <= printableWidth() ? right : 0, 0);
}

ReportElementRef ReportDesignDocument::addElement(int band, ReportElement element)
{
    if (band < 0 || band >= bandCount())
        return {};
    const int index = int(this->band(band).elements.size());
    const bool added =
        edit(QStringLiteral("Add ") + elementCaption(element), [&](ReportDefinition& d) {
            d.bands[size_t(band)].elements.push_back(element);
            return true;
        });
    return added ? ReportElementRef{band, index} : ReportElementRef{};
}

ReportElementRef ReportDesignDocument::addField(int band, const QString& field, QPointF at)
{
    if (band < 0 || band >= bandCount())
        return {};
    ReportElement element;
    element.kind = ReportElementKind::Field;
    element.field = field;
    // A new field fits its band where there is room: it goes no further
    // right or down than leaves it whole.
    const QSizeF size(std::min(40.0, printableWidth()), std::min(5.0, this->band(band).height));
    element.rect =
        snap(QRectF(QPointF(std::clamp(at.x(), 0.0, printableWidth() - size.width()),
                            std::clamp(at.y(), 0.0, this->band(band).height - size.height())),
                    size));
    return addElement(band, element);
}

bool ReportDesignDocument::removeElements(QList<ReportElementRef> refs)
{
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    return edit(QStringLiteral("Delete"), [&](ReportDefinition& d) {
        bool any = false;
        // From the last, so that the places of the others stay as they were.
        for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
            if (!element(*it))
                continue;
            auto& elements = d.bands[size_t(it->band)].elements;
            elements.erase(elements.begin() + it->element);
            any = true;
        }
        return any;
    });
}

QList<ReportElementRef> ReportDesignDocument::duplicateElements(const QList<ReportElementRef>& refs)
{
    QList<ReportElementRef> copies;
    edit(QStringLiteral("Duplicate"), [&](ReportDefinition& d) {
        for (const ReportElementRef& r : refs) {
            const ReportElement* e = element(r);
            if (!e)
                continue;
            ReportElement copy = *e;
            copy.rect.translate(2, 2);
            auto& elements = d.bands[size_t(r.band)].elements;
            elements.push_back(copy);
            copies.append({r.band, int(elements.size()) - 1});
        }
        return !copies.isEmpty();
    });
    return copies;
}

QList<ReportElementRef>
ReportDesignDocument::moveElementsToBand(const QList<ReportElementRef>& refs, int band)
{
    QList<ReportElementRef> moved;
    if (band < 0 || band >= bandCount())
        return moved;
    QList<ReportElementRef> sorted = refs;
    std::sort(sorted.begin(), sorted.end());
    edit(QStringLiteral("Move to ") + bandCaption(this->band(band)), [&](ReportDefinition& d) {
        std::vector<ReportElement> taken;
        // From the last, so that the places of the others stay as they were.
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
            if (!element(*it) || it->band == band)
                continue;
            auto& elements = d.bands[size_t(it->band)].elements;
            taken.insert(taken.begin(), elements[size_t(it->element)]);
            elements.erase(elements.begin() + it->element);
        }
        auto& target = d.bands[size_t(band)].elements;
        for (ReportElement& e : taken) {
            // Whole where it fits: moved up rather than cut at the band's foot.
            e.rect.moveTop(std::max(
                0.0, std::min(e.rect.top(), d.bands[size_t(band)].height - e.rect.height())));
            target.push_back(e);
            moved.append({band, int(target.size()) - 1});
        }
        return !taken.empty();
    });
    return moved;
}

int ReportDesignDocument::mergeKeyOf(const QList<ReportElementRef>& refs, int kind)
{
    size_t seed = size_t(kind);
    for (const ReportElementRef& r : refs)
        seed = seed * 131 + size_t(r.band) * 1009 + size_t(r.element);
    return int(seed % 1000000) + 2000;
}

bool ReportDesignDocument::moveElements(const QList<ReportElementRef>& refs, QPointF delta)
{
    const double width = printableWidth();
    return edit(
        QStringLiteral("Move"),
        [&](ReportDefinition& d) {
            bool any = false;
            for (const ReportElementRef& r : refs) {
                if (!element(r))
                    continue;
                const ReportBand& b = d.bands[size_t(r.band)];
                QRectF& rect = d.bands[size_t(r.band)].elements[size_t(r.element)].rect;
                // Moving keeps the element whole: it stops at the band's edges.
                const double x =
                    std::clamp(rect.x() + delta.x(), 0.0, std::max(0.0, width - rect.width()));
                const double y =
                    std::clamp(rect.y() + delta.y(), 0.0, std::max(0.0, b.height - rect.height()));
                rect.moveTo(snap(x), snap(y));
                any = true;
            }
            return any;
        },
        mergeKeyOf(refs, 1));
}

bool ReportDesignDocument::setElementRect(ReportElementRef ref, QRectF rect)
{
    if (!element(ref))
        return false;
    return edit(QStringLiteral("Size and place"), [&](ReportDefinition& d) {
        d.bands[size_t(ref.band)].elements[size_t(ref.element)].rect = snap(rect.normalized());
        return true;
    });
}

bool ReportDesignDocument::resizeElements(const QList<ReportElementRef>& refs, QSizeF delta)
{
    return edit(
        QStringLiteral("Resize"),
        [&](ReportDefinition& d) {
            bool any = false;
            for (const ReportElementRef& r : refs) {
                if (!element(r))
                    continue;
                QRectF& rect = d.bands[size_t(r.band)].elements[size_t(r.element)].rect;
                rect.setWidth(std::max(0.0, snap(rect.width() + delta.width())));
                rect.setHeight(std::max(0.0, snap(rect.height() + delta.height())));
                any = true;
            }
            return any;
        },
        mergeKeyOf(refs, 2));
}

bool ReportDesignDocument::alignElements(const QList<ReportElementRef>& refs, ReportEdge edge)
{
    if (refs.size() < 2 || !element(refs.first()))
        return false;
    const QRectF first = element(refs.first())->rect;
    return edit(QStringLiteral("Align"), [&](ReportDefinition& d) {
        for (const ReportElementRef& r : refs) {
            if (!element(r))
                continue;
            QRectF& rect = d.bands[size_t(r.band)].elements[size_t(r.element)].rect;
            switch (edge) {
            case ReportEdge::Left:
                rect.moveLeft(first.left());
                break;
            case ReportEdge::Right:
                rect.moveRight(first.right());
                break;
            case ReportEdge::Top:
                rect.moveTop(first.top());
                break;
            case ReportEdge::Bottom:
                rect.moveBottom(first.bottom());
                break;
            }
        }
        return true;
    });
}

bool ReportDesignDocument::changeElements(const QList<ReportElementRef>& refs, const QString& what,
                                          const std::function<void(ReportElement&)>& change)
{
    return edit(what, [&](ReportDefinition& d) {
        bool any = false;
        for (const ReportElementRef& r : refs) {
            if (!element(r))
                continue;
            change(d.bands[size_t(r.band)].elements[size_t(r.element)]);
            any = true;
        }
        return any;
    });
}

bool ReportDesignDocument::setPageSetup(const ReportPageSetup& page)
{
    // A page must leave room between its margins.
    const QSizeF size = page.pageSize();
    if (page.margins.left() < 0 || page.margins.right() < 0 || page.margins.top() < 0 ||
        page.margins.bottom() < 0 ||
        size.width() - page.margins.left() - page.margins.right() < 10 ||
        size.height() - page.margins.top() - page.margins.bottom() < 10)
        return false;
    return edit(QStringLiteral("Page set-up"), [&](ReportDefinition& d) {
        d.page = page;
        return true;
    });
}

bool ReportDesignDocument::setReportName(const QString& name)
{
    return edit(QStringLiteral("Report name"), [&](ReportDefinition& d) {
        d.name = name.left(64);
        return true;
    });
}

bool ReportDesignDocument::setViewExpressions(const QString& sort, const QString& filter)
{
    if (sort.size() > MaxExpression || filter.size() > MaxExpression)
        return false;
    return edit(QStringLiteral("Order and filter"), [&](ReportDefinition& d) {
        d.sortExpression = sort.trimmed();
        d.filterExpression = filter.trimmed();
        return true;
    });
}

} // namespace koral
