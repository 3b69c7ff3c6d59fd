#include "tools/frame_command_window.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

namespace koral {

FrameCommandWindow::FrameCommandWindow(const ProcedureStart& start, Work work)
    : ProcedureWindow(start), m_work(std::move(work))
{}

void FrameCommandWindow::showStatus(const QString& text, int milliseconds)
{
    QMdiArea* area = services().mdiArea();
    if (auto* frame = area ? qobject_cast<QMainWindow*>(area->window()) : nullptr)
        frame->statusBar()->showMessage(text, milliseconds);
}

void FrameCommandWindow::handleWindowEvent(WindowEvent event, int control)
{
    ProcedureWindow::handleWindowEvent(event, control);
    if (event != WindowEvent::Opened)
        return;
    if (m_work)
        m_work(*this);
    closeWindow();
}

} // namespace koral

// Its meta-object code stays in this object, so that a program linking the
// library for other parts (the viewer edition, for the calendar) leaves it out.
#include "moc_frame_command_window.cpp"
