#include "report/report_designer_canvas.h"

#include <algorithm>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace koral {

namespace {

constexpr double PixelsPerMm = 96.0 / 25.4;
const QColor CurrentBandColour(235, 242, 255);
const QColor CaptionColour(225, 225, 225);
const QColor CurrentCaptionColour(200, 215, 240);
// Text is drawn at a tenth of a millimetre so that font sizes stay exact.
constexpr double TextScale = 10.0;

Qt::Alignment toQt(ReportAlignment alignment)
{
    switch (alignment) {
    case ReportAlignment::Centre:
        return Qt::AlignHCenter;
    case ReportAlignment::Right:
        return Qt::AlignRight;
    case ReportAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

QFont toQt(const ReportFont& font)
{
    QFont f(font.family);
    f.setPixelSize(std::max(1, int(std::lround(font.pointSize * 25.4 / 72.0 * TextScale))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

// An element as the canvas shows it, in millimetres from its top left corner.
void paintElement(QPainter& painter, const ReportElement& element, QSizeF size)
{
    const QRectF rect(QPointF(0, 0), size);
    QPen pen{QColor(element.colour)};
    pen.setWidthF(std::max(element.lineWidth, 0.1));
    switch (element.kind) {
    case ReportElementKind::Line:
        painter.setPen(pen);
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        return;
    case ReportElementKind::Box:
        painter.setPen(pen);
        painter.setBrush(element.fill ? QBrush(QColor(element.fillColour)) : Qt::NoBrush);
        painter.drawRect(rect);
        return;
    case ReportElementKind::Field:
    case ReportElementKind::Text:
        break;
    }
    if (element.border) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
    const bool field = element.kind == ReportElementKind::Field;
    const QString shown = field ? u'[' + element.field + u']' : element.text;
    painter.save();
    painter.setClipRect(rect);
    painter.scale(1 / TextScale, 1 / TextScale);
    painter.setFont(toQt(element.font));
    painter.setPen(field ? QColor(0, 0, 128) : QColor(element.colour));
    const QRectF textRect(0, 0, size.width() * TextScale, size.height() * TextScale);
    // A field's name longer than its place is cut at its end, so that its start shows.
    const QString text =
        field ? QFontMetricsF(painter.font()).elidedText(shown, Qt::ElideRight, textRect.width())
              : shown;
    painter.drawText(textRect,
                     toQt(element.alignment) | Qt::AlignVCenter |
                         (element.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine),
                     text);
    painter.restore();
}

} // namespace

class ReportDesignScene::ElementItem : public QGraphicsItem
{
public:
    ElementItem(ReportElementRef ref, const ReportElement& element, QGraphicsItem* band)
        : QGraphicsItem(band), m_ref(ref), m_element(element), m_size(element.rect.size())
    {
        setPos(element.rect.topLeft());
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setToolTip(elementCaption(element));
    }
    ReportElementRef ref() const { return m_ref; }
    QSizeF size() const { return m_size; }
    void setSize(QSizeF size)
    {
        prepareGeometryChange();
        m_size = size;
    }
    bool inGrip(QPointF scenePoint) const
    {
        const QPointF p = mapFromScene(scenePoint);
        return isSelected() && std::abs(p.x() - m_size.width()) <= GripSize &&
               std::abs(p.y() - m_size.height()) <= GripSize;
    }

    QRectF boundingRect() const override
    {
        return QRectF(QPointF(0, 0), m_size).adjusted(-GripSize, -GripSize, GripSize, GripSize);
    }
    QPainterPath shape() const override
    {
        QPainterPath path;
        // Lines and empty boxes are picked anywhere in their rectangle.
        path.addRect(QRectF(QPointF(0, 0), m_size).adjusted(-0.7, -0.7, 0.7, 0.7));
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        paintElement(*painter, m_element, m_size);
        if (isSelected()) {
            QPen dashed(QColor(0, 120, 215), 0, Qt::DashLine);
            painter->setPen(dashed);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(QPointF(0, 0), m_size));
            painter->setBrush(QColor(0, 120, 215));
            painter->setPen(Qt::NoPen);
            painter->drawRect(QRectF(m_size.width() - 0.6, m_size.height() - 0.6, 1.2, 1.2));
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        // Dragging stops at the band's edges.
        if (change == ItemPositionChange && parentItem()) {
            const QRectF band = static_cast<QGraphicsRectItem*>(parentItem())->rect();
            QPointF p = value.toPointF();
            p.setX(std::clamp(p.x(), 0.0, std::max(0.0, band.width() - m_size.width())));
            p.setY(std::clamp(p.y(), 0.0, std::max(0.0, band.height() - m_size.height())));
            return p;
        }
        return QGraphicsItem::itemChange(change, value);
    }

private:
    ReportElementRef m_ref;
    ReportElement m_element;
    QSizeF m_size;
};

class ReportDesignScene::BandItem : public QGraphicsRectItem
{
public:
    BandItem(int band, QSizeF size, bool current)
        : QGraphicsRectItem(QRectF(QPointF(0, 0), size)), m_band(band)
    {
        setPen(QPen(QColor(150, 150, 150), 0, Qt::DotLine));
        setBrush(current ? CurrentBandColour : QColor(Qt::white));
    }
    int band() const { return m_band; }
    bool inGrip(QPointF scenePoint) const
    {
        const QPointF p = mapFromScene(scenePoint);
        return p.x() >= 0 && p.x() <= rect().width() &&
               std::abs(p.y() - rect().height()) <= GripSize / 2;
    }

private:
    int m_band;
};

ReportDesignScene::ReportDesignScene(ReportDesignDocument& document, QObject* parent)
    : QGraphicsScene(parent), m_document(document)
{
    connect(&m_document, &ReportDesignDocument::changed, this, &ReportDesignScene::rebuild);
    connect(this, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_rebuilding)
            return;
        const QList<ReportElementRef> refs = selectedElements();
        if (!refs.isEmpty() && refs.first().band != m_currentBand)
            setCurrentBand(refs.first().band);
        emit elementSelectionChanged();
    });
    m_currentBand = m_document.bandCount() > 0 ? 0 : -1;
    rebuild();
}

ReportDesignScene::~ReportDesignScene()
{
    // The items go without telling anyone that the selection changed.
    m_rebuilding = true;
    blockSignals(true);
    clear();
}

void ReportDesignScene::setCurrentBand(int band)
{
    band = m_document.bandCount() == 0 ? -1 : std::clamp(band, 0, m_document.bandCount() - 1);
    if (band == m_currentBand)
        return;
    m_currentBand = band;
    showCurrentBand();
    emit currentBandChanged(band);
}

void ReportDesignScene::showCurrentBand()
{
    // Only the colours change, so that the items stay: the band may change
    // while the scene handles a click on one of them.
    for (int b = 0; b < int(m_bandItems.size()); ++b) {
        const bool current = b == m_currentBand;
        m_bandItems[b]->setBrush(current ? CurrentBandColour : QColor(Qt::white));
        m_captionItems[b]->setBrush(current ? CurrentCaptionColour : CaptionColour);
    }
}

QList<ReportDesignScene::ElementItem*> ReportDesignScene::elementItems() const
{
    QList<ElementItem*> result;
    for (QGraphicsItem* item : items(Qt::AscendingOrder)) {
        if (auto* e = dynamic_cast<ElementItem*>(item))
            result.append(e);
    }
    std::sort(result.begin(), result.end(),
              [](const ElementItem* a, const ElementItem* b) { return a->ref() < b->ref(); });
    return result;
}

ReportDesignScene::ElementItem* ReportDesignScene::itemOf(ReportElementRef ref) const
{
    for (ElementItem* item : elementItems()) {
        if (item->ref() == ref)
            return item;
    }
    return nullptr;
}

QList<ReportElementRef> ReportDesignScene::selectedElements() const
{
    QList<ReportElementRef> refs;
    for (ElementItem* item : elementItems()) {
        if (item->isSelected())
            refs.append(item->ref());
    }
    return refs;
}

void ReportDesignScene::selectElements(const QList<ReportElementRef>& refs)
{
    {
        const bool was = m_rebuilding;
        m_rebuilding = true;
        clearSelection();
        for (const ReportElementRef& ref : refs) {
            if (ElementItem* item = itemOf(ref))
                item->setSelected(true);
        }
        m_rebuilding = was;
    }
    if (!refs.isEmpty() && m_document.element(refs.first()))
        setCurrentBand(refs.first().band);
    if (!m_rebuilding)
        emit elementSelectionChanged();
}

void ReportDesignScene::selectNext(bool forward)
{
    QList<ReportElementRef> all;
    for (int b = 0; b < m_document.bandCount(); ++b) {
        for (int e = 0; e < int(m_document.band(b).elements.size()); ++e)
            all.append({b, e});
    }
    if (all.isEmpty())
        return;
    const QList<ReportElementRef> selected = selectedElements();
    int at = selected.isEmpty() ? -1 : int(all.indexOf(selected.first()));
    if (at < 0) {
        // From the current band's first (or last) element.
        const auto inBand = std::find_if(
            all.begin(), all.end(), [&](ReportElementRef r) { return r.band >= m_currentBand; });
        at = int(inBand - all.begin()) - (forward ? 1 : 0);
    }
    at = (at + (forward ? 1 : -1) + int(all.size())) % int(all.size());
    selectElements({all[at]});
}

QRectF ReportDesignScene::bandRect(int band) const
{
    if (band < 0 || band >= int(m_bandTops.size()))
        return {};
    return QRectF(m_document.definition().page.margins.left(), m_bandTops[band],
                  m_document.printableWidth(), m_document.band(band).height);
}

QRectF ReportDesignScene::elementRect(ReportElementRef ref) const
{
    const ReportElement* element = m_document.element(ref);
    if (!element)
        return {};
    return element->rect.translated(bandRect(ref.band).topLeft());
}

int ReportDesignScene::bandAt(QPointF scenePoint, QPointF* inBand) const
{
    for (int b = 0; b < int(m_bandTops.size()); ++b) {
        // The caption strip above a band counts as the band.
        const QRectF body = bandRect(b);
        if (body.adjusted(0, -CaptionHeight, 0, 0).contains(scenePoint)) {
            if (inBand) {
                const QPointF p = scenePoint - body.topLeft();
                *inBand = QPointF(std::max(0.0, p.x()), std::max(0.0, p.y()));
            }
            return b;
        }
    }
    return -1;
}

void ReportDesignScene::rebuild()
{
    const QList<ReportElementRef> keep = selectedElements();
    m_rebuilding = true;
    m_drag = Drag::None;
    clear();
    m_bandTops.clear();
    m_bandItems.clear();
    m_captionItems.clear();
    const ReportDefinition& report = m_document.definition();
    if (m_currentBand >= m_document.bandCount())
        m_currentBand = m_document.bandCount() - 1;
    if (m_currentBand < 0 && m_document.bandCount() > 0)
        m_currentBand = 0;

    const QSizeF page = report.page.pageSize();
    const QMarginsF& margins = report.page.margins;
    const double width = m_document.printableWidth();
    double y = margins.top();
    for (int b = 0; b < m_document.bandCount(); ++b) {
        const ReportBand& band = m_document.band(b);
        auto* caption = addRect(QRectF(margins.left(), y, width, CaptionHeight), Qt::NoPen,
                                b == m_currentBand ? CurrentCaptionColour : CaptionColour);
        m_captionItems.append(caption);
        caption->setZValue(1);
        auto* label = new QGraphicsSimpleTextItem(bandCaption(band), caption);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(30);
        label->setFont(f);
        label->setScale(0.1);
        label->setPos(margins.left() + 1, y + 0.6);
        y += CaptionHeight;
        m_bandTops.append(y);
        auto* body = new BandItem(b, QSizeF(width, band.height), b == m_currentBand);
        m_bandItems.append(body);
        body->setPos(margins.left(), y);
        body->setZValue(1);
        addItem(body);
        for (int e = 0; e < int(band.elements.size()); ++e)
            new ElementItem({b, e}, band.elements[size_t(e)], body);
        y += band.height;
    }
    // The page, at least as long as the bands stacked on it.
    const double height = std::max(page.height(), y + margins.bottom());
    auto* sheet = addRect(QRectF(0, 0, page.width(), height), QPen(Qt::gray, 0), Qt::white);
    sheet->setZValue(-2);
    QPen guide(QColor(180, 180, 220), 0, Qt::DashLine);
    addLine(margins.left(), 0, margins.left(), height, guide)->setZValue(-1);
    addLine(page.width() - margins.right(), 0, page.width() - margins.right(), height, guide)
        ->setZValue(-1);
    addLine(0, margins.top(), page.width(), margins.top(), guide)->setZValue(-1);
    addLine(0, page.height() - margins.bottom(), page.width(), page.height() - margins.bottom(),
            guide)
        ->setZValue(-1);
    setSceneRect(QRectF(-5, -5, page.width() + 10, height + 10));
    m_rebuilding = false;
    selectElements(keep);
}

void ReportDesignScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    const QPointF p = event->scenePos();
    for (QGraphicsItem* item : items(p)) {
        if (auto* e = dynamic_cast<ElementItem*>(item); e && e->inGrip(p)) {
            m_drag = Drag::ResizeElement;
            m_dragElement = e->ref();
            m_dragStart = p;
            event->accept();
            return;
        }
    }
    for (int b = 0; b < int(m_bandTops.size()); ++b) {
        const QRectF body = bandRect(b);
        if (p.x() >= body.left() && p.x() <= body.right() &&
            std::abs(p.y() - body.bottom()) <= GripSize / 2) {
            m_drag = Drag::ResizeBand;
            m_dragBand = b;
            m_dragStart = p;
            event->accept();
            return;
        }
    }
    const int band = bandAt(p);
    QGraphicsScene::mousePressEvent(event);
    if (band >= 0 && selectedElements().isEmpty())
        setCurrentBand(band);
}

void ReportDesignScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF delta = event->scenePos() - m_dragStart;
    if (m_drag == Drag::ResizeElement) {
        if (ElementItem* item = itemOf(m_dragElement)) {
            const ReportElement* e = m_document.element(m_dragElement);
            item->setSize(QSizeF(std::max(0.0, e->rect.width() + delta.x()),
                                 std::max(0.0, e->rect.height() + delta.y())));
        }
        return;
    }
    if (m_drag == Drag::ResizeBand) {
        for (QGraphicsItem* item : items()) {
            if (auto* b = dynamic_cast<BandItem*>(item); b && b->band() == m_dragBand) {
                QRectF r = b->rect();
                r.setHeight(std::max(ReportDesignDocument::MinimumSize,
                                     m_document.band(m_dragBand).height + delta.y()));
                b->setRect(r);
            }
        }
        return;
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void ReportDesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF delta = event->scenePos() - m_dragStart;
    if (m_drag == Drag::ResizeElement) {
        m_drag = Drag::None;
        const ReportElement* e = m_document.element(m_dragElement);
        if (e && !delta.isNull()) {
            QRectF r = e->rect;
            r.setSize(QSizeF(std::max(0.0, r.width() + delta.x()),
                             std::max(0.0, r.height() + delta.y())));
            m_document.setElementRect(m_dragElement, r);
        }
        return;
    }
    if (m_drag == Drag::ResizeBand) {
        m_drag = Drag::None;
        if (!delta.isNull())
            m_document.setBandHeight(m_dragBand, m_document.band(m_dragBand).height + delta.y());
        return;
    }
    QGraphicsScene::mouseReleaseEvent(event);
    // Elements dragged with the mouse: one step for all of them.
    QList<ReportElementRef> moved;
    QPointF by;
    for (ElementItem* item : elementItems()) {
        const ReportElement* e = m_document.element(item->ref());
        if (item->isSelected() && e && item->pos() != e->rect.topLeft()) {
            if (moved.isEmpty())
                by = item->pos() - e->rect.topLeft();
            moved.append(item->ref());
        }
    }
    if (!moved.isEmpty())
        m_document.moveElements(moved, by);
}

ReportDesignView::ReportDesignView(ReportDesignScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent), m_scene(scene)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundBrush(QColor(160, 160, 160));
    setFocusPolicy(Qt::StrongFocus);
    setZoom(1.0);
}

void ReportDesignView::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    setTransform(QTransform::fromScale(m_zoom * PixelsPerMm, m_zoom * PixelsPerMm));
}

void ReportDesignView::fitPageWidth()
{
    const double page = m_scene->sceneRect().width();
    const double room = viewport()->width() - 4;
    if (page > 0 && room > 0)
        setZoom(room / (page * PixelsPerMm));
    ensureVisible(QRectF(0, 0, 1, 1), 0, 0);
}

void ReportDesignView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(FieldMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReportDesignView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool onBand = m_scene->bandAt(mapToScene(event->position().toPoint())) >= 0;
    if (onBand && event->mimeData()->hasFormat(QString::fromLatin1(FieldMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReportDesignView::dropEvent(QDropEvent* event)
{
    const QString field =
        QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(FieldMimeType)));
    QPointF at;
    const int band = m_scene->bandAt(mapToScene(event->position().toPoint()), &at);
    if (field.isEmpty() || band < 0) {
        event->ignore();
        return;
    }
    const ReportElementRef ref = m_scene->document().addField(band, field, at);
    if (!ref.isValid()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_scene->setCurrentBand(band);
    m_scene->selectElements({ref});
    emit fieldDropped(ref);
}

} // namespace koral
