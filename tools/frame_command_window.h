#pragma once
// The procedures behind the frame's commands that run on its own context.

#include "engine/widgets/window_services.h"

#include <functional>

namespace koral {

// A procedure that does its work on the context it is given when it opens and
// then closes, without ever showing a window: the frame's commands that run on
// its own context are such procedures.
class FrameCommandWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    using Work = std::function<void(FrameCommandWindow&)>;
    FrameCommandWindow(const ProcedureStart& start, Work work);
    bool showsWindow() const override { return false; }

    // Shows a line in the status bar of the frame that holds the services'
    // windows; nothing when there is none.
    void showStatus(const QString& text, int milliseconds);

protected:
    void handleWindowEvent(WindowEvent event, int control) override;

private:
    Work m_work;
};

} // namespace koral
