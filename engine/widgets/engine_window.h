#pragma once
// What the windows of the list procedures share (an MDI child started through
// the window services, whose engine serves the frame toolbar's browse buttons
// while it is active): the status bar's date and time panels rewritten on the
// window timer, the opening, regaining and closing of the engine as the
// window's events come, the window resizer, and the toolbar's presses posted
// as the same control's accepted event.

#include "engine/browse_target.h"
#include "engine/widgets/status_panels.h"
#include "engine/widgets/window_services.h"

class QPushButton;
class QTimer;

namespace koral {

class WidgetResizer;

class EngineWindow : public ProcedureWindow, public BrowseTarget
{
    Q_OBJECT
public:
    // The date for 1, the time for 2; empty where the window has none.
    QString statusText(int part) const { return m_status.text(part); }

    // BrowseTarget
    void browseButtonPressed(int id) override;

signals:
    void closed(int response);
    void helpRequested();

protected:
    explicit EngineWindow(const ProcedureStart& start, QWidget* parent);

    // The engine behind the window.
    virtual bool isEngineOpen() const = 0;
    // The window is open: the engine's first page, and the focus on its list.
    virtual void engineOpened() = 0;
    virtual void engineGainFocus() = 0;
    virtual void engineTimerTick() = 0;
    virtual int closeEngine() = 0;

    // Once the controls are placed: records them for the resizer and starts
    // the window timer, `interval` hundredths of a second.
    void startResizerAndTimer(int resizeMode, int interval);
    // Escape anywhere in the window presses this button (Close, Cancel).
    void closeOnEscape(QPushButton* button);

    void handleWindowEvent(WindowEvent event, int control) override;
    void showEvent(QShowEvent* event) override;

    StatusPanels m_status;
    QTimer* m_timer;
    WidgetResizer* m_resizer = nullptr;
    bool m_hasServices;
    bool m_opened = false;
};

} // namespace koral
