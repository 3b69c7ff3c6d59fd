#pragma once
// Events handed to a window's event loop, and what the engines (lists, forms,
// trees) see of the window they run in.

#include "engine/window_context.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace koral {

enum class WindowEvent
{
    // For the whole window (control 0).
    Opened,      // the window has opened and shows
    CloseWindow, // the window is about to close
    CloseDown,   // the application is closing down
    GainFocus,   // the window gains the focus (also: a second start of it)
    Timer,       // the window timer
    Resized,     // the window has been resized
             // For a control.
    Accepted,     // button pressed, menu chosen, entry completed
    NewSelection, // new selection in a list or sheet
    ScrollUp,
    ScrollDown,
    PageUp,
    PageDown,
    ScrollTop,
    ScrollBottom,
    ScrollDrag, // the list's thumb was dragged
    Locate,
    AlertKey, // a key the control was told to report (see ProcedureWindow::alertKey)
    Selected, // the control got the focus
    Rejected, // an entry was refused
    Expanded,
    Contracted,
};

// The window an engine runs in. The widgets half implements it
// (ProcedureWindow); engine tests can give a fake.
class WindowHandle
{
public:
    virtual ~WindowHandle() = default;
    virtual WindowContext& context() = 0;
    // The request code taken at entry (the shared codes are cleared then).
    virtual int request() const = 0;
    // The response handed back to the caller when the window closes; starts
    // as GlobalCodes::RequestCancelled.
    virtual void setResponse(int response) = 0;
    // The navigation code left for the caller (a form asks to move on with it).
    virtual void setNavigation(int navigation) = 0;
    // Queued: handled after the current event, in the order posted.
    virtual void post(WindowEvent event, int control = 0) = 0;
    // Start a procedure on a new context without waiting.
    virtual void start(const QString& procedure) = 0;
    // Call a procedure on this window's context and wait for it; this window
    // is disabled meanwhile. The result is the called window's response; the
    // shared response and navigation codes hold its answer when the call
    // returns.
    virtual QCoro::Task<int> call(const QString& procedure, int request) = 0;
    virtual void closeWindow() = 0;
};

} // namespace koral
