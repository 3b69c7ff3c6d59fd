#pragma once
// The designer's page canvas: the page at its set-up's size with its margins,
// the bands stacked down it with their captions, and their elements. Scene
// units are millimetres. Elements are selected and moved with the mouse (and
// through the designer's actions), resized at their bottom right handle;
// a band is made higher or lower by dragging its lower edge. Fields dragged
// from the dictionary tree drop onto the band under the pointer.

#include "report/report_designer_document.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>

namespace koral {

class ReportDesignScene : public QGraphicsScene
{
    Q_OBJECT

public:
    // Height of a band's caption strip, mm.
    static constexpr double CaptionHeight = 4.5;
    // How near (mm) the pointer must be to a band's lower edge or an
    // element's corner to resize it.
    static constexpr double GripSize = 1.5;

    explicit ReportDesignScene(ReportDesignDocument& document, QObject* parent = nullptr);
    ~ReportDesignScene() override;

    ReportDesignDocument& document() { return m_document; }

    // The band new elements go to: the one last clicked or chosen; -1 when
    // the report has none.
    int currentBand() const { return m_currentBand; }
    void setCurrentBand(int band);

    QList<ReportElementRef> selectedElements() const;
    void selectElements(const QList<ReportElementRef>& refs);
    // Selects the next (or previous) element after the selected one, in band order.
    void selectNext(bool forward);

    // Where a band's body and an element lie in the scene.
    QRectF bandRect(int band) const;
    QRectF elementRect(ReportElementRef ref) const;
    // The band whose body holds the scene point, and the point relative to it.
    int bandAt(QPointF scenePoint, QPointF* inBand = nullptr) const;

    // Rebuilds the items from the document (after every change).
    void rebuild();

signals:
    void currentBandChanged(int band);
    void elementSelectionChanged();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class ElementItem;
    class BandItem;
    ElementItem* itemOf(ReportElementRef ref) const;
    QList<ElementItem*> elementItems() const;
    void showCurrentBand();

    ReportDesignDocument& m_document;
    int m_currentBand = -1;
    QList<double> m_bandTops; // scene y of each band's body
    QList<QGraphicsRectItem*> m_bandItems;
    QList<QGraphicsRectItem*> m_captionItems;
    bool m_rebuilding = false;

    enum class Drag
    {
        None,
        ResizeBand,
        ResizeElement
    } m_drag = Drag::None;
    int m_dragBand = -1;
    ReportElementRef m_dragElement;
    QPointF m_dragStart;
};

class ReportDesignView : public QGraphicsView
{
    Q_OBJECT

public:
    // The type dragged from the dictionary: the bound name as UTF-8.
    static constexpr const char* FieldMimeType = "application/x-koral-report-field";

    explicit ReportDesignView(ReportDesignScene* scene, QWidget* parent = nullptr);

    ReportDesignScene* designScene() const { return m_scene; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The zoom at which the page fills the view's width; the top of the page in sight.
    void fitPageWidth();

signals:
    // A field was dropped and added.
    void fieldDropped(ReportElementRef ref);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ReportDesignScene* m_scene;
    double m_zoom = 1.0;
};

} // namespace koral
