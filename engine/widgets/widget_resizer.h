#pragma once
// The resizer applied to a real window. Its controls are the widgets the
// window's code placed: the window's children and, within the pages of a tab
// sheet, group boxes and plain container widgets, theirs; never a widget
// that a layout places, the inner parts of a standard control, or what a
// window with a resizer of its own places. They are numbered from 1, each
// container's children in the order they were created, and a control's box
// is relative to the widget it sits in (which itself follows the window).
// The resizer records them when it is created (or on record()) and rescales
// them whenever the window is resized.
//
// No control's text is ever cut: a button, check box or label keeps at least
// the size its text needs, an entry, a drop list or a tab bar the height its
// text needs, and the window gets the minimum size at which every control
// still scales to that (never more than its opening size).

#include "engine/resizer.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace koral {

class WidgetResizer : public QObject, private ResizerWindow
{
    Q_OBJECT
public:
    // Records `window` in `mode` right away and follows its resize events.
    explicit WidgetResizer(QWidget* window, int mode = 1);
    ~WidgetResizer() override;

    void record(int mode);
    void resize();
    void free();

    const Resizer& resizer() const { return m_resizer; }
    // The widget that is control `number`, or nullptr.
    QWidget* control(int number) const;

    static ControlKind kindOf(const QWidget* widget);
    // The least size at which a control's text is shown whole; 0 for an
    // extent that its text does not need.
    static QSize neededSize(const QWidget* widget);
    // The window's minimum size as the controls need it now.
    QSize minimumWindowSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect windowBox() const override;
    int firstControl() const override;
    int lastControl() const override;
    ControlKind controlKind(int control) const override;
    QRect controlBox(int control) const override;
    void moveControl(int control, const QRect& box, bool keepNaturalWidth) override;
    int deferMoves(int count) override;
    void setDeferredMoves(int setting) override;

    void endDeferral();
    void collect(QWidget* container);
    void collectInside(QWidget* widget);
    void updateMinimumSize();
    QSize openingSize(int control) const;

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_controls;
    QList<QPointer<QWidget>> m_containers; // watched for their controls' new texts
    QSize m_ownMinimum;                    // the minimum the window had of its own
    Resizer m_resizer;
    int m_deferred = 0; // moves still to come in the current batch
    bool m_frozeUpdates = false;
};

} // namespace koral
