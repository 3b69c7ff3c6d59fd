#pragma once
// The window services: procedures by name, started in MDI child windows of
// the frame on contexts of their own, or called on their caller's context
// and awaited as coroutines.
//
//   services.registerProcedure("BROWSENETADDR", [](const ProcedureStart& s) {
//       return new BrowseNetAddrWindow(s);
//   });
//   frame.setStarter(services.starter());            // menu commands start procedures
//   ...
//   int response = co_await window->call("UPDATENETADDR", GlobalCodes::ChangeRecord);
//
// A call never runs a nested event loop: the caller is disabled until the
// called window closes, every other window stays usable, and calls made from
// different windows return to their own callers in whatever order they end.

#include "engine/window_event.h"

#include <functional>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class QPrinter;

namespace koral {

class WindowServices;
struct CallState;

// Places a child window wholly inside the visible part of its frame's area
// where it fits, and at the area's top-left where it does not.
void keepInsideArea(QMdiSubWindow* sub);

// What a procedure's factory is given to make its window.
struct ProcedureStart
{
    WindowServices* services = nullptr;
    QString procedure;
    WindowContextPtr context;
    int request = 0; // the request code of the call; 0 for a start from the frame
};

// The content of one child window: the window of one running procedure.
class ProcedureWindow : public QWidget, public WindowHandle
{
    Q_OBJECT

public:
    explicit ProcedureWindow(const ProcedureStart& start, QWidget* parent = nullptr);
    ~ProcedureWindow() override;

    QString procedure() const { return m_procedure; }
    WindowServices& services() const { return *m_services; }
    const WindowContextPtr& contextPtr() const { return m_context; }
    QMdiSubWindow* subWindow() const;

    // WindowHandle
    WindowContext& context() override { return *m_context; }
    int request() const override { return m_request; }
    void setResponse(int response) override { m_response = response; }
    int response() const { return m_response; }
    void setNavigation(int navigation) override { m_navigation = navigation; }
    void post(WindowEvent event, int control = 0) override;
    void start(const QString& procedure) override;
    QCoro::Task<int> call(const QString& procedure, int request) override;
    void closeWindow() override;

    // The window has closed (or is closing); it handles no further events.
    bool isFinished() const { return m_finished; }
    // A called window is open and this one waits for it.
    bool isWaiting() const { return m_callee != nullptr; }
    ProcedureWindow* callee() const { return m_callee; }

    // Make the window the active one, restored if it was minimised.
    void bringForward();
    // False for a window that does its work without being seen (a form
    // called to delete): the services neither show it nor make it a child
    // window of the frame.
    virtual bool showsWindow() const { return true; }

    // Controls by their number, so that events can name them.
    void setControl(int control, QWidget* widget);
    QWidget* control(int control) const { return m_controls.value(control); }
    int controlNumber(const QWidget* widget) const; // 0 when not a control of this window
    // Keys a control reports as alerted-key events instead of handling them
    // itself (key codes as in WindowContext: Qt key | modifiers, or a mouse code).
    void alertKey(int control, int keyCode);
    void clearAlerts(int control);
    bool isAlerted(int control, int keyCode) const;

signals:
    void windowEvent(koral::WindowEvent event, int control);
    void finished(int response);

protected:
    // Every event of the window, in order. The default emits windowEvent.
    virtual void handleWindowEvent(WindowEvent event, int control);
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend class WindowServices;
    void finish();
    void deliver(WindowEvent event, int control);

    WindowServices* m_services;
    QString m_procedure;
    WindowContextPtr m_context;
    int m_request;
    int m_response;
    int m_navigation = -1; // -1: take the shared navigation code when the window ends
    bool m_finished = false;
    bool m_holdsMarker = false;
    QPointer<ProcedureWindow> m_caller;
    QPointer<ProcedureWindow> m_starter; // the window that started this one, if any
    QPointer<ProcedureWindow> m_callee;
    std::shared_ptr<CallState> m_callState; // the caller's coroutine waiting for this window
    QHash<int, QPointer<QWidget>> m_controls;
    QHash<int, QSet<int>> m_alerts;
};

class WindowServices : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<ProcedureWindow*(const ProcedureStart&)>;
    struct Options
    {
        // One window at a time; a second start brings it forward. Calls with
        // request code 4 (select) neither check nor take the marker.
        bool singleInstance = true;
    };

    explicit WindowServices(Edition edition, QObject* parent = nullptr);
    ~WindowServices() override;

    Edition edition() const { return m_edition; }
    // The printer every print of the program uses, as Print Setup left it.
    QPrinter& printer();
    // The frame's own context (the first thread).
    const WindowContextPtr& frameContext() const { return m_frameContext; }

    void registerProcedure(const QString& name, Factory factory, Options options);
    void registerProcedure(const QString& name, Factory factory)
    {
        registerProcedure(name, std::move(factory), Options{});
    }
    bool isRegistered(const QString& name) const { return m_procedures.contains(name); }
    // Every registered procedure name, sorted.
    QStringList procedures() const;
    // Logged as a warning, followed by a blank and the name, when a start or
    // call names no registered procedure.
    static constexpr const char* UnknownProcedureMessage = "No procedure answers to";

    // Child windows open in this area; without one they are top-level windows.
    void setMdiArea(QMdiArea* area);
    QMdiArea* mdiArea() const;

    // Start a procedure on a new context and return at once. The key of the
    // starter's current event carries over (a right click that started it is
    // cleared when the window opens). Returns the window, the open one when
    // a single-instance procedure was already running, nullptr for an unknown
    // name.
    ProcedureWindow* start(const QString& procedure, ProcedureWindow* starter = nullptr);
    // What the frame's menu commands call.
    std::function<void(QString)> starter();
    // Run a procedure on the frame's own context, as the frame's commands that
    // it waits for do; a window it opens is not a child of another window.
    // Returns the window, nullptr for an unknown name or when none opened.
    ProcedureWindow* callOnFrame(const QString& procedure);
    // What the frame's commands that run on its own context call.
    std::function<void(QString)> frameCaller();
    // Open a procedure on a context made ready for it (the record a form is
    // to change in its file's buffer), with the request code given and no
    // caller waiting. Returns the window, nullptr as start() does.
    ProcedureWindow* startOn(const QString& procedure, const WindowContextPtr& context,
                             int request);

    // The open window that holds a procedure's instance marker, if any.
    ProcedureWindow* instance(const QString& procedure) const;
    QList<ProcedureWindow*> windows() const;

    // Help: F1 in a window, its Help button and the toolbar's "Get Help" ask
    // the program's guide for the window's section. The topic names the
    // field of a form where help was asked ("NET:TITLE"), or is empty.
    using HelpHandler = std::function<void(const ProcedureWindow& window, const QString& topic)>;
    void setHelpHandler(HelpHandler handler) { m_helpHandler = std::move(handler); }
    // False when the program has no guide to show.
    bool showHelp(const ProcedureWindow& window, const QString& topic = {});

    // Close every window, the most recently called first; the windows get
    // the closing-down event first. False when a window refused to close.
    bool closeAll();

signals:
    void windowOpened(koral::ProcedureWindow* window);

private:
    friend class ProcedureWindow;
    struct Procedure
    {
        Factory factory;
        Options options;
    };
    // Make and show a procedure's window; nullptr when none opened.
    ProcedureWindow* open(const QString& name, const WindowContextPtr& context, int request,
                          ProcedureWindow* caller, bool* broughtForward = nullptr);
    void windowEnded(ProcedureWindow* window);
    // Whether a procedure of that name is registered; logs it when not.
    bool answers(const QString& procedure) const;
    void giveWayToCallee(QMdiSubWindow* activated);
    // The window at the end of the chain of calls that window waits for.
    static ProcedureWindow* frontOf(ProcedureWindow* window);
    bool eventFilter(QObject* watched, QEvent* e) override;

    Edition m_edition;
    WindowContextPtr m_frameContext;
    QHash<QString, Procedure> m_procedures;
    QHash<QString, QPointer<ProcedureWindow>> m_markers;
    QList<QPointer<ProcedureWindow>> m_windows;
    QPointer<QMdiArea> m_mdiArea;
    ProcedureWindow* m_opening = nullptr; // while its child window is shown at open
    std::unique_ptr<QPrinter> m_printer;
    HelpHandler m_helpHandler;
};

} // namespace koral
