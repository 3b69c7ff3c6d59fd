#include "engine/widgets/engine_window.h"

#include "engine/record_writes.h"
#include "engine/widgets/widget_resizer.h"

#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace koral {

EngineWindow::EngineWindow(const ProcedureStart& start, QWidget* parent)
    : ProcedureWindow(start, parent), m_timer(new QTimer(this)), m_hasServices(start.services)
{
    connect(m_timer, &QTimer::timeout, this, [this] { engineTimerTick(); });
    // A record written through any other window of this program shows here
    // as written, not when the list is next clicked; a list waiting for its
    // own form refreshes when the form returns.
    connect(&RecordWrites::instance(), &RecordWrites::written, this, [this] {
        if (m_opened && !isFinished() && !isWaiting())
            post(WindowEvent::GainFocus);
    });
    // The Help button and the toolbar's "Get Help" open the guide at the window.
    connect(this, &EngineWindow::helpRequested, this, [this] {
        if (m_hasServices)
            services().showHelp(*this);
    });
}

void EngineWindow::startResizerAndTimer(int resizeMode, int interval)
{
    m_resizer = new WidgetResizer(this, resizeMode);
    m_timer->start(interval * 10);
}

void EngineWindow::closeOnEscape(QPushButton* button)
{
    if (!button)
        return;
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

void EngineWindow::showEvent(QShowEvent* event)
{
    ProcedureWindow::showEvent(event);
    // Shown without the window services (which post it themselves).
    if (!m_opened)
        post(WindowEvent::Opened);
}

void EngineWindow::handleWindowEvent(WindowEvent event, int control)
{
    switch (event) {
    case WindowEvent::Opened:
        if (m_opened || !isEngineOpen())
            break;
        m_opened = true;
        engineOpened();
        break;
    case WindowEvent::GainFocus:
        if (m_opened && isEngineOpen())
            engineGainFocus();
        break;
    case WindowEvent::CloseWindow:
        if (isEngineOpen()) {
            m_timer->stop();
            m_resizer->free();
            const int response = closeEngine();
            setResponse(response);
            emit closed(response);
        }
        break;
    default:
        break;
    }
    ProcedureWindow::handleWindowEvent(event, control);
}

void EngineWindow::browseButtonPressed(int id)
{
    // The same control's accepted event, handled in turn with the others.
    if (isBrowseButton(id) && !isFinished())
        post(WindowEvent::Accepted, id);
}

} // namespace koral
