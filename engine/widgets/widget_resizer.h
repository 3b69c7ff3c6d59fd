#pragma once
// The resizer applied to a real window: the controls are the window's direct
// child widgets, numbered from 1 in the order they were created; the resizer
// records them when it is created (or on record()) and rescales them whenever
// the window is resized.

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

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_controls;
    Resizer m_resizer;
    int m_deferred = 0; // moves still to come in the current batch
    bool m_frozeUpdates = false;
};

} // namespace koral
