#include "engine/widgets/window_services.h"

#include <algorithm>
#include <coroutine>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>

namespace koral {

namespace {

const QEvent::Type postedType = QEvent::Type(QEvent::registerEventType());

class PostedWindowEvent : public QEvent
{
public:
    PostedWindowEvent(WindowEvent event, int control)
        : QEvent(postedType), m_event(event), m_control(control)
    {}
    WindowEvent m_event;
    int m_control;
};

int keyCodeOf(const QKeyEvent* e)
{
    return QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key())).toCombined();
}

int mouseCodeOf(const QMouseEvent* e, bool twice)
{
    if (e->button() == Qt::RightButton)
        return twice ? keycode::MouseRightDouble : keycode::MouseRight;
    if (e->button() == Qt::LeftButton)
        return twice ? keycode::MouseLeftDouble : keycode::MouseLeft;
    return keycode::None;
}

} // namespace

// The link between a call and the coroutine that waits for it. The called
// window fills in the answer when it ends; the caller resumes on the next
// pass of the event loop, never inside the called window's close.
struct CallState
{
    bool done = false;
    int response = GlobalCodes::RequestCancelled;
    int navigation = 0;
    std::coroutine_handle<> waiting;
    QPointer<ProcedureWindow> caller;

    void complete(int r, int n)
    {
        if (done)
            return;
        done = true;
        response = r;
        navigation = n;
        if (!waiting)
            return;
        auto self = this;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, keep = keepAlive]() {
                // A caller that went away or ended meanwhile is not resumed.
                if (self->caller && !self->caller->isFinished() && self->waiting)
                    std::exchange(self->waiting, {}).resume();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<CallState> keepAlive; // set while a coroutine waits
    std::weak_ptr<CallState> self;
};

namespace {

// Holds a plain pointer: the state outlives the wait (the calling coroutine
// keeps it, and keepAlive while suspended).
struct CallAwaiter
{
    CallState* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept
    {
        state->waiting = h;
        state->keepAlive = state->self.lock();
    }
    int await_resume() const noexcept
    {
        state->keepAlive.reset();
        return state->response;
    }
};

} // namespace

void keepInsideArea(QMdiSubWindow* sub)
{
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect room = area->viewport()->rect();
    // A window that can be smaller than it opened (its content scrolls) is
    // made to fit the room.
    if (const QSize fits = sub->size().boundedTo(room.size()).expandedTo(sub->minimumSizeHint());
        fits != sub->size() && (fits.width() < sub->width() || fits.height() < sub->height()))
        sub->resize(fits);
    const QRect placed = sub->geometry();
    QPoint at = room.topLeft();
    if (placed.width() <= room.width() && placed.height() <= room.height())
        at = QPoint(std::clamp(placed.x(), room.left(), room.right() + 1 - placed.width()),
                    std::clamp(placed.y(), room.top(), room.bottom() + 1 - placed.height()));
    if (at != placed.topLeft())
        sub->move(at);
}

// ---------------------------------------------------------------------------

ProcedureWindow::ProcedureWindow(const ProcedureStart& start, QWidget* parent)
    : QWidget(parent), m_services(start.services), m_procedure(start.procedure),
      m_context(start.context), m_request(start.request), m_response(GlobalCodes::RequestCancelled)
{
    // A procedure takes its request code and clears the shared codes.
    GlobalCodes::request = 0;
    GlobalCodes::response = 0;
    // The right click that started the window opens no popup in it.
    if (keycode::isRightButton(m_context->keyCode()))
        m_context->setKey(keycode::None);
    setAttribute(Qt::WA_DeleteOnClose);
}

ProcedureWindow::~ProcedureWindow()
{
    // A window destroyed without closing (its frame went away) still ends
    // its procedure, so that the registry and a waiting caller hear of it.
    finish();
}

QMdiSubWindow* ProcedureWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void ProcedureWindow::post(WindowEvent event, int control)
{
    QCoreApplication::postEvent(this, new PostedWindowEvent(event, control));
}

void ProcedureWindow::start(const QString& procedure)
{
    m_services->start(procedure, this);
}

QCoro::Task<int> ProcedureWindow::call(const QString& procedure, int request)
{
    GlobalCodes::request = request;
    GlobalCodes::navigation = 0;
    ProcedureWindow* callee = m_services->open(procedure, m_context, request, this);
    if (!callee) {
        // Unknown, or already open elsewhere and brought forward: the caller
        // only refreshes.
        GlobalCodes::response = GlobalCodes::RequestCancelled;
        GlobalCodes::navigation = 0;
        co_return GlobalCodes::RequestCancelled;
    }
    auto state = std::make_shared<CallState>();
    state->self = state;
    state->caller = this;
    callee->m_callState = state;
    m_callee = callee;
    setEnabled(false);

    CallAwaiter awaiter{state.get()};
    const int response = co_await awaiter;

    // The shared codes are meaningful across this one call: set them from
    // this call's answer just before the caller goes on, whatever other
    // windows ended meanwhile.
    GlobalCodes::response = response;
    GlobalCodes::navigation = state->navigation;
    co_return response;
}

void ProcedureWindow::closeWindow()
{
    if (QMdiSubWindow* sub = subWindow())
        sub->close();
    else
        close();
}

void ProcedureWindow::bringForward()
{
    // A window that shows none (a report task) gives way to the window that
    // started it.
    if (!showsWindow()) {
        if (m_starter && !m_starter->m_finished)
            m_starter->bringForward();
        return;
    }
    if (QMdiSubWindow* sub = subWindow()) {
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    }
}

void ProcedureWindow::setControl(int control, QWidget* widget)
{
    m_controls.insert(control, widget);
    widget->installEventFilter(this);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        view->viewport()->installEventFilter(this);
    // The usual signals of the standard widgets become window events.
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        connect(b, &QAbstractButton::clicked, this,
                [this, control] { post(WindowEvent::Accepted, control); });
    } else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        connect(e, &QLineEdit::editingFinished, this,
                [this, control] { post(WindowEvent::Accepted, control); });
    } else if (auto* t = qobject_cast<QTabWidget*>(widget)) {
        connect(t, &QTabWidget::currentChanged, this,
                [this, control] { post(WindowEvent::NewSelection, control); });
    } else if (auto* tb = qobject_cast<QTabBar*>(widget)) {
        connect(tb, &QTabBar::currentChanged, this,
                [this, control] { post(WindowEvent::NewSelection, control); });
    }
}

int ProcedureWindow::controlNumber(const QWidget* widget) const
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const QWidget* w = it.value();
        if (!w)
            continue;
        if (w == widget)
            return it.key();
        if (auto* view = qobject_cast<const QAbstractItemView*>(w);
            view && view->viewport() == widget)
            return it.key();
    }
    return 0;
}

void ProcedureWindow::alertKey(int control, int keyCode)
{
    m_alerts[control].insert(keyCode);
}

void ProcedureWindow::clearAlerts(int control)
{
    m_alerts.remove(control);
}

bool ProcedureWindow::isAlerted(int control, int keyCode) const
{
    return m_alerts.value(control).contains(keyCode);
}

bool ProcedureWindow::eventFilter(QObject* watched, QEvent* e)
{
    int code = keycode::None;
    QChar character;
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        code = keyCodeOf(k);
        if (!k->text().isEmpty())
            character = k->text().at(0);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(e);
        code = mouseCodeOf(m, e->type() == QEvent::MouseButtonDblClick);
        break;
    }
    default:
        return QWidget::eventFilter(watched, e);
    }
    if (code == keycode::None)
        return QWidget::eventFilter(watched, e);
    // The key of the current event, for whoever handles the event next.
    m_context->setKey(code, character);
    const int control = controlNumber(qobject_cast<QWidget*>(watched));
    if (control != 0 && isAlerted(control, code)) {
        post(WindowEvent::AlertKey, control);
        return true; // the engine handles it, not the widget
    }
    return QWidget::eventFilter(watched, e);
}

void ProcedureWindow::handleWindowEvent(WindowEvent event, int control)
{
    emit windowEvent(event, control);
}

void ProcedureWindow::deliver(WindowEvent event, int control)
{
    if (event == WindowEvent::GainFocus)
        bringForward();
    handleWindowEvent(event, control);
}

bool ProcedureWindow::event(QEvent* e)
{
    // F1 that no control of the window took: the guide at the window's section.
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F1 && k->modifiers() == Qt::NoModifier && m_services &&
            !m_finished && m_services->showHelp(*this))
            return true;
    }
    if (e->type() == postedType) {
        auto* p = static_cast<PostedWindowEvent*>(e);
        if (p->m_event == WindowEvent::CloseWindow)
            closeWindow();
        else if (!m_finished)
            deliver(p->m_event, p->m_control);
        return true;
    }
    return QWidget::event(e);
}

void ProcedureWindow::closeEvent(QCloseEvent* e)
{
    if (m_callee) {
        // The window waits for a window it called: that one comes forward.
        e->ignore();
        m_callee->bringForward();
        return;
    }
    if (!m_finished)
        handleWindowEvent(WindowEvent::CloseWindow, 0);
    finish();
    e->accept();
}

void ProcedureWindow::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    const int response = m_response == 0 ? int(GlobalCodes::RequestCancelled) : m_response;
    const int navigation = m_navigation >= 0 ? m_navigation : GlobalCodes::navigation;
    GlobalCodes::response = response;
    if (m_services)
        m_services->windowEnded(this);
    if (m_caller) {
        m_caller->m_callee = nullptr;
        m_caller->setEnabled(true);
        if (!m_caller->m_finished)
            m_caller->bringForward();
    }
    if (m_callState)
        m_callState->complete(response, navigation);
    emit finished(response);
}

// ---------------------------------------------------------------------------

WindowServices::WindowServices(Edition edition, QObject* parent)
    : QObject(parent), m_edition(edition), m_frameContext(WindowContext::create(edition))
{}

WindowServices::~WindowServices()
{
    // Windows outliving the services must not report back to them.
    for (const auto& w : m_windows)
        if (w)
            w->m_services = nullptr;
}

QPrinter& WindowServices::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

void WindowServices::registerProcedure(const QString& name, Factory factory, Options options)
{
    m_procedures.insert(name, Procedure{std::move(factory), options});
}

QStringList WindowServices::procedures() const
{
    QStringList names = m_procedures.keys();
    names.sort();
    return names;
}

bool WindowServices::showHelp(const ProcedureWindow& window, const QString& topic)
{
    if (!m_helpHandler)
        return false;
    m_helpHandler(window, topic);
    return true;
}

void WindowServices::setMdiArea(QMdiArea* area)
{
    if (m_mdiArea)
        disconnect(m_mdiArea, &QMdiArea::subWindowActivated, this, nullptr);
    m_mdiArea = area;
    if (area)
        connect(area, &QMdiArea::subWindowActivated, this, &WindowServices::giveWayToCallee);
}

void WindowServices::giveWayToCallee(QMdiSubWindow* activated)
{
    // However a window comes to the front (Ctrl+Tab, the window list, a
    // click on its title), one that waits for the window it called gives way
    // to that window, and so on down a chain of calls.
    auto* window = activated ? qobject_cast<ProcedureWindow*>(activated->widget()) : nullptr;
    if (!window || window->isFinished() || window == m_opening)
        return;
    if (!window->isWaiting()) {
        // The window that comes to the front gains the focus: a list
        // refreshes itself, so that it never shows what another window has
        // changed or deleted meanwhile.
        window->post(WindowEvent::GainFocus);
        return;
    }
    ProcedureWindow* front = frontOf(window);
    if (front != window && front->subWindow() && front->subWindow()->mdiArea() == m_mdiArea)
        m_mdiArea->setActiveSubWindow(front->subWindow());
}

ProcedureWindow* WindowServices::frontOf(ProcedureWindow* window)
{
    ProcedureWindow* front = window;
    while (front->callee() && !front->callee()->isFinished())
        front = front->callee();
    return front;
}

bool WindowServices::eventFilter(QObject* watched, QEvent* e)
{
    // A click anywhere on a window that waits for the window it called (its
    // title bar, its disabled controls) brings that window forward instead,
    // in front and with the keyboard, once the click has been handled.
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, e);
    auto* sub = qobject_cast<QMdiSubWindow*>(watched);
    auto* window = sub ? qobject_cast<ProcedureWindow*>(sub->widget()) : nullptr;
    if (!window || window->isFinished() || !window->isWaiting())
        return QObject::eventFilter(watched, e);
    ProcedureWindow* front = frontOf(window);
    if (front == window || !front->subWindow())
        return QObject::eventFilter(watched, e);
    QMetaObject::invokeMethod(
        this,
        [target = QPointer<QMdiSubWindow>(front->subWindow())] {
            if (!target)
                return;
            target->raise();
            if (QMdiArea* area = target->mdiArea())
                area->setActiveSubWindow(target);
            if (QWidget* w = target->widget())
                if (QWidget* focus = w->focusWidget())
                    focus->setFocus(Qt::ActiveWindowFocusReason);
        },
        Qt::QueuedConnection);
    return true;
}

QMdiArea* WindowServices::mdiArea() const
{
    return m_mdiArea;
}

bool WindowServices::answers(const QString& procedure) const
{
    if (m_procedures.contains(procedure))
        return true;
    // A name that nothing answers to is a fault of the program, never the
    // user's: it is logged, and tests fail on it.
    qWarning("%s %s", UnknownProcedureMessage, qPrintable(procedure));
    return false;
}

ProcedureWindow* WindowServices::start(const QString& procedure, ProcedureWindow* starter)
{
    if (!answers(procedure))
        return nullptr;
    const WindowContextPtr& from = starter ? starter->contextPtr() : m_frameContext;
    WindowContextPtr context = WindowContext::create(m_edition);
    context->setKey(from->keyCode(), from->keyChar());
    GlobalCodes::request = GlobalCodes::FromFrame;
    bool broughtForward = false;
    ProcedureWindow* w = open(procedure, context, GlobalCodes::FromFrame, nullptr, &broughtForward);
    if (w)
        w->m_starter = starter;
    return broughtForward ? instance(procedure) : w;
}

std::function<void(QString)> WindowServices::starter()
{
    QPointer<WindowServices> self(this);
    return [self](const QString& procedure) {
        if (self)
            self->start(procedure);
    };
}

ProcedureWindow* WindowServices::callOnFrame(const QString& procedure)
{
    if (!answers(procedure))
        return nullptr;
    GlobalCodes::request = GlobalCodes::FromFrame;
    return open(procedure, m_frameContext, GlobalCodes::FromFrame, nullptr);
}

std::function<void(QString)> WindowServices::frameCaller()
{
    QPointer<WindowServices> self(this);
    return [self](const QString& procedure) {
        if (self)
            self->callOnFrame(procedure);
    };
}

ProcedureWindow* WindowServices::startOn(const QString& procedure, const WindowContextPtr& context,
                                         int request)
{
    if (!answers(procedure))
        return nullptr;
    GlobalCodes::request = request;
    return open(procedure, context, request, nullptr);
}

ProcedureWindow* WindowServices::instance(const QString& procedure) const
{
    return m_markers.value(procedure);
}

QList<ProcedureWindow*> WindowServices::windows() const
{
    QList<ProcedureWindow*> out;
    for (const auto& w : m_windows)
        if (w && !w->m_finished)
            out.append(w);
    return out;
}

ProcedureWindow* WindowServices::open(const QString& name, const WindowContextPtr& context,
                                      int request, ProcedureWindow* caller, bool* broughtForward)
{
    if (!answers(name))
        return nullptr;
    const auto it = m_procedures.constFind(name);
    const bool marked = it->options.singleInstance && request != GlobalCodes::SelectRecord;
    if (marked) {
        if (ProcedureWindow* open = m_markers.value(name); open && !open->m_finished) {
            open->post(WindowEvent::GainFocus);
            if (broughtForward)
                *broughtForward = true;
            return nullptr;
        }
    }

    ProcedureWindow* w = it->factory(ProcedureStart{this, name, context, request});
    if (!w)
        return nullptr;
    w->m_caller = caller;
    w->m_holdsMarker = marked;
    if (marked)
        m_markers.insert(name, w);
    m_windows.append(w);

    // A called window opens where its caller is; one called by a window
    // that shows none (a report task) opens in the frame.
    QMdiArea* area = m_mdiArea;
    if (caller && caller->showsWindow())
        area = caller->subWindow() ? caller->subWindow()->mdiArea() : nullptr;
    if (!w->showsWindow()) {
        w->setAttribute(Qt::WA_QuitOnClose, false);
    } else if (area) {
        QMdiSubWindow* sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->installEventFilter(this);
        sub->setWindowTitle(w->windowTitle());
        connect(w, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        // Opened comes first: the window's first refresh needs no gain of focus.
        m_opening = w;
        sub->show();
        keepInsideArea(sub);
        area->setActiveSubWindow(sub);
        m_opening = nullptr;
    } else {
        w->show();
    }
    w->post(WindowEvent::Opened);
    emit windowOpened(w);
    return w;
}

void WindowServices::windowEnded(ProcedureWindow* window)
{
    if (window->m_holdsMarker && m_markers.value(window->procedure()) == window)
        m_markers.remove(window->procedure());
    m_windows.removeAll(window);
    m_windows.removeAll(nullptr);
}

bool WindowServices::closeAll()
{
    // Called windows first: a caller refuses to close while it waits.
    QList<ProcedureWindow*> open = windows();
    for (ProcedureWindow* w : open) {
        PostedWindowEvent closingDown(WindowEvent::CloseDown, 0);
        QCoreApplication::sendEvent(w, &closingDown);
    }
    for (int i = int(open.size()) - 1; i >= 0; --i) {
        QPointer<ProcedureWindow> w = open.at(i);
        if (w && !w->m_finished)
            w->closeWindow();
    }
    return windows().isEmpty();
}

} // namespace koral
