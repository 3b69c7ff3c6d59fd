#include "engine/widgets/window_services.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace koral;

namespace {

// A window that records the events it is handed.
class RecordingWindow : public ProcedureWindow
{
public:
    explicit RecordingWindow(const ProcedureStart& s) : ProcedureWindow(s)
    {
        setWindowTitle(s.procedure);
        resize(200, 120);
    }
    QList<WindowEvent> events;
    int requestSeenAtEntry = -1;

protected:
    void handleWindowEvent(WindowEvent event, int control) override
    {
        events.append(event);
        ProcedureWindow::handleWindowEvent(event, control);
    }
};

// The answer a caller got back from one call.
struct Answer
{
    bool done = false;
    int response = -1;
    int sharedResponse = -1;
    int navigation = -1;
};

QCoro::Task<> callAndKeep(ProcedureWindow* caller, QString procedure, int request, Answer* out)
{
    out->response = co_await caller->call(procedure, request);
    // Read straight after the call returns, as a list reads the codes its form left.
    out->sharedResponse = GlobalCodes::response;
    out->navigation = GlobalCodes::navigation;
    out->done = true;
}

} // namespace

class TestWindowServices : public QObject
{
    Q_OBJECT

    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<WindowServices> m_services;

    RecordingWindow* started(const QString& name)
    {
        return static_cast<RecordingWindow*>(m_services->start(name));
    }
    RecordingWindow* calleeOf(ProcedureWindow* w)
    {
        return static_cast<RecordingWindow*>(w->callee());
    }

private slots:
    void init()
    {
        GlobalCodes::clear();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(800, 600);
        m_area->show();
        m_services = std::make_unique<WindowServices>(Edition::Full);
        m_services->setMdiArea(m_area.get());
        const auto make = [](const ProcedureStart& s) -> ProcedureWindow* {
            const int shared = GlobalCodes::request; // the window clears it at entry
            auto* w = new RecordingWindow(s);
            w->requestSeenAtEntry = shared;
            return w;
        };
        m_services->registerProcedure("BROWSEA", make);
        m_services->registerProcedure("BROWSEB", make);
        m_services->registerProcedure("UPDATEA", make);
        m_services->registerProcedure("UPDATENOTES", make, {.singleInstance = false});
    }
    void cleanup()
    {
        m_services->closeAll();
        m_services.reset();
        m_area.reset();
    }

    void secondStartBringsFirstForward()
    {
        const auto start = m_services->starter();
        start("BROWSEA");
        RecordingWindow* a = static_cast<RecordingWindow*>(m_services->instance("BROWSEA"));
        QVERIFY(a);
        RecordingWindow* b = started("BROWSEB");
        QTRY_COMPARE(m_area->activeSubWindow(), b->subWindow());
        a->subWindow()->showMinimized();

        start("BROWSEA");
        QCOMPARE(m_area->subWindowList().size(), 2);
        QTRY_VERIFY(a->events.contains(WindowEvent::GainFocus));
        QCOMPARE(m_area->activeSubWindow(), a->subWindow());
        QVERIFY(!a->subWindow()->isMinimized());
        QCOMPARE(m_services->start("BROWSEA"), a);

        // Once closed, the marker is gone and a start opens a new window.
        a->closeWindow();
        QVERIFY(!m_services->instance("BROWSEA"));
        QTRY_COMPARE(m_area->subWindowList().size(), 1);
        RecordingWindow* again = started("BROWSEA");
        QVERIFY(again && again != a);
        QCOMPARE(m_area->subWindowList().size(), 2);
        QTest::ignoreMessage(QtWarningMsg, "No procedure answers to NOSUCHPROCEDURE");
        QVERIFY(!m_services->start("NOSUCHPROCEDURE"));
    }

    // A window brought to the front in the frame gains the focus, as a list
    // must to show what other windows changed; opening sends Opened only.
    void windowBroughtToTheFrontGainsFocus()
    {
        RecordingWindow* a = started("BROWSEA");
        RecordingWindow* b = started("BROWSEB");
        QTRY_COMPARE(m_area->activeSubWindow(), b->subWindow());
        QTest::qWait(20);
        QCOMPARE(a->events, QList<WindowEvent>{WindowEvent::Opened});
        QCOMPARE(b->events, QList<WindowEvent>{WindowEvent::Opened});
        m_area->setActiveSubWindow(a->subWindow());
        QTRY_COMPARE(a->events, (QList<WindowEvent>{WindowEvent::Opened, WindowEvent::GainFocus}));
        QCOMPARE(b->events, QList<WindowEvent>{WindowEvent::Opened});
    }

    void eventsArriveInOrderAfterOpened()
    {
        RecordingWindow* a = started("BROWSEA");
        a->post(WindowEvent::ScrollDown, 7);
        a->post(WindowEvent::PageUp, 7);
        QTRY_COMPARE(a->events.size(), 3);
        QCOMPARE(a->events, (QList<WindowEvent>{WindowEvent::Opened, WindowEvent::ScrollDown,
                                                WindowEvent::PageUp}));
        QSignalSpy finished(a, &ProcedureWindow::finished);
        QSignalSpy events(a, &ProcedureWindow::windowEvent);
        a->post(WindowEvent::CloseWindow);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(GlobalCodes::RequestCancelled));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).value<WindowEvent>(), WindowEvent::CloseWindow);
    }

    void contextsOwnedAndShared()
    {
        RecordingWindow* a = started("BROWSEA");
        RecordingWindow* b = started("BROWSEB");
        QVERIFY(&a->context() != &b->context());
        QVERIFY(a->context().id() != b->context().id());
        QVERIFY(&a->context().data() != &b->context().data());
        QVERIFY(&a->context() != m_services->frameContext().get());

        Answer answer;
        callAndKeep(a, "UPDATEA", GlobalCodes::ChangeRecord, &answer);
        RecordingWindow* form = calleeOf(a);
        QVERIFY(form);
        QCOMPARE(&form->context(), &a->context()); // the caller's buffers
        // The form is a child window of the same frame, in front.
        QCOMPARE(form->subWindow()->mdiArea(), m_area.get());
        QCOMPARE(m_area->activeSubWindow(), form->subWindow());
        form->closeWindow();
        QTRY_VERIFY(answer.done);
    }

    void codesPassedAndReturned_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("response");
        QTest::addColumn<int>("navigation");
        QTest::addColumn<int>("expectedResponse");
        QTest::newRow("change, completed") << 2 << 1 << 0 << 1;
        QTest::newRow("insert, save and add another") << 1 << 1 << 2000 << 1;
        QTest::newRow("change, next record") << 2 << 1 << 2008 << 1;
        QTest::newRow("delete, cancelled") << 3 << 2 << 0 << 2;
        QTest::newRow("no response set means cancelled") << 2 << 0 << 0 << 2;
    }
    void codesPassedAndReturned()
    {
        QFETCH(int, request);
        QFETCH(int, response);
        QFETCH(int, navigation);
        QFETCH(int, expectedResponse);
        RecordingWindow* list = started("BROWSEA");
        Answer answer;
        callAndKeep(list, "UPDATEA", request, &answer);
        RecordingWindow* form = calleeOf(list);
        QVERIFY(form);
        QCOMPARE(form->request(), request);
        QCOMPARE(form->requestSeenAtEntry, request);
        QCOMPARE(GlobalCodes::request, 0); // taken and cleared at entry
        if (response)
            form->setResponse(response);
        form->setNavigation(navigation);
        form->closeWindow();
        QVERIFY(!answer.done); // resumes on the next pass of the event loop
        QTRY_VERIFY(answer.done);
        QCOMPARE(answer.response, expectedResponse);
        QCOMPARE(answer.sharedResponse, expectedResponse);
        QCOMPARE(answer.navigation, navigation);
    }

    // Forms called from two windows are open together; each returns to its own
    // caller with its own codes, whichever closes first.
    void twoAwaitedFormsClosedInReverseOrder()
    {
        RecordingWindow* a = started("BROWSEA");
        RecordingWindow* b = started("BROWSEB");
        Answer fromA, fromB;
        callAndKeep(a, "UPDATENOTES", GlobalCodes::InsertRecord, &fromA);
        RecordingWindow* formA = calleeOf(a);
        callAndKeep(b, "UPDATENOTES", GlobalCodes::ChangeRecord, &fromB);
        RecordingWindow* formB = calleeOf(b);
        QVERIFY(formA && formB && formA != formB);
        QCOMPARE(formA->request(), 1);
        QCOMPARE(formB->request(), 2);

        // Each caller is disabled while it waits; the other windows are not.
        QVERIFY(!a->isEnabled());
        QVERIFY(!b->isEnabled());
        QVERIFY(formA->isEnabled() && formB->isEnabled());
        RecordingWindow* other = started("UPDATEA");
        QVERIFY(other->isEnabled());
        other->closeWindow();

        formB->setResponse(GlobalCodes::RequestCompleted);
        formB->setNavigation(2008);
        formB->closeWindow();
        QTRY_VERIFY(fromB.done);
        QVERIFY(!fromA.done);
        QVERIFY(b->isEnabled());
        QVERIFY(!a->isEnabled());
        QVERIFY(a->isWaiting());

        formA->setResponse(GlobalCodes::RequestCancelled);
        formA->setNavigation(0);
        formA->closeWindow();
        QTRY_VERIFY(fromA.done);
        QVERIFY(a->isEnabled());

        QCOMPARE(fromB.response, 1);
        QCOMPARE(fromB.navigation, 2008);
        QCOMPARE(fromA.response, 2);
        QCOMPARE(fromA.navigation, 0);
    }

    // Both forms end before either caller resumes: each still gets its own codes.
    void formsEndingInOnePass()
    {
        RecordingWindow* a = started("BROWSEA");
        RecordingWindow* b = started("BROWSEB");
        Answer fromA, fromB;
        callAndKeep(a, "UPDATENOTES", 2, &fromA);
        callAndKeep(b, "UPDATENOTES", 2, &fromB);
        calleeOf(a)->setResponse(1);
        calleeOf(a)->setNavigation(2005);
        calleeOf(b)->setResponse(2);
        calleeOf(b)->setNavigation(0);
        calleeOf(a)->closeWindow();
        calleeOf(b)->closeWindow();
        QTRY_VERIFY(fromA.done && fromB.done);
        QCOMPARE(fromA.sharedResponse, 1);
        QCOMPARE(fromA.navigation, 2005);
        QCOMPARE(fromB.sharedResponse, 2);
        QCOMPARE(fromB.navigation, 0);
    }

    void singleInstanceFormAndLookups()
    {
        RecordingWindow* a = started("BROWSEA");
        RecordingWindow* b = started("BROWSEB");
        Answer fromA, fromB;
        callAndKeep(a, "UPDATEA", GlobalCodes::ChangeRecord, &fromA);
        RecordingWindow* form = calleeOf(a);
        // The same form from another window: the open one comes forward, the
        // call ends at once with "cancelled".
        callAndKeep(b, "UPDATEA", GlobalCodes::ChangeRecord, &fromB);
        QVERIFY(fromB.done);
        QCOMPARE(fromB.response, 2);
        QVERIFY(b->isEnabled());
        QTRY_VERIFY(form->events.contains(WindowEvent::GainFocus));
        QCOMPARE(m_area->activeSubWindow(), form->subWindow());

        // A lookup (request 4) neither checks nor takes the marker.
        Answer lookup;
        callAndKeep(b, "BROWSEA", GlobalCodes::SelectRecord, &lookup);
        RecordingWindow* select = calleeOf(b);
        QVERIFY(select && select != a);
        QCOMPARE(m_services->instance("BROWSEA"), a);
        select->setResponse(1);
        select->closeWindow();
        QTRY_VERIFY(lookup.done);
        QCOMPARE(lookup.response, 1);
        QCOMPARE(m_services->instance("BROWSEA"), a);
        form->closeWindow();
        QTRY_VERIFY(fromA.done);
    }

    void callerStaysOpenWhileWaiting()
    {
        RecordingWindow* a = started("BROWSEA");
        Answer answer;
        callAndKeep(a, "UPDATEA", 2, &answer);
        RecordingWindow* form = calleeOf(a);
        a->closeWindow();
        QVERIFY(!a->isFinished());
        QCOMPARE(m_area->activeSubWindow(), form->subWindow());
        form->closeWindow();
        QTRY_VERIFY(answer.done);
        a->closeWindow();
        QVERIFY(a->isFinished());
    }

    // A list waiting for its form never comes in front of it: Ctrl+Tab or
    // choosing it brings the form (the last of a chain of calls) instead.
    void waitingWindowGivesWayToItsForm()
    {
        RecordingWindow* other = started("BROWSEB");
        RecordingWindow* list = started("BROWSEA");
        Answer answer, inner;
        callAndKeep(list, "UPDATEA", 2, &answer);
        RecordingWindow* form = calleeOf(list);
        QVERIFY(form);
        QTRY_COMPARE(m_area->activeSubWindow(), form->subWindow());

        m_area->setActiveSubWindow(list->subWindow());
        QCOMPARE(m_area->activeSubWindow(), form->subWindow());
        // Ctrl+Tab walks the windows in the order they opened: past the other
        // list and the waiting one, it always lands on a window that can be used.
        for (int press = 0; press < 4; ++press) {
            m_area->activateNextSubWindow();
            QVERIFY(m_area->activeSubWindow() != list->subWindow());
        }
        m_area->setActiveSubWindow(other->subWindow());
        QCOMPARE(m_area->activeSubWindow(), other->subWindow()); // a free window stays in front

        callAndKeep(form, "UPDATENOTES", 1, &inner);
        RecordingWindow* lookup = calleeOf(form);
        QVERIFY(lookup);
        m_area->setActiveSubWindow(list->subWindow());
        QCOMPARE(m_area->activeSubWindow(), lookup->subWindow());
        lookup->closeWindow();
        QTRY_VERIFY(inner.done);
        m_area->setActiveSubWindow(list->subWindow());
        QCOMPARE(m_area->activeSubWindow(), form->subWindow());
        form->closeWindow();
        QTRY_VERIFY(answer.done);
        m_area->setActiveSubWindow(list->subWindow());
        QCOMPARE(m_area->activeSubWindow(), list->subWindow());
    }

    void closeAllEndsCalledWindowsFirst()
    {
        RecordingWindow* a = started("BROWSEA");
        Answer answer;
        callAndKeep(a, "UPDATEA", 2, &answer);
        QPointer<RecordingWindow> form = calleeOf(a);
        QPointer<RecordingWindow> list = a;
        QVERIFY(m_services->closeAll());
        QVERIFY(m_services->windows().isEmpty());
        QTRY_VERIFY(!form && !list);
        QVERIFY(!answer.done); // a caller that has ended is not resumed
    }

    void rightClickThatStartedWindowIsCleared_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("right button") << keycode::MouseRight << int(keycode::None);
        QTest::newRow("right double click") << keycode::MouseRightDouble << int(keycode::None);
        QTest::newRow("left button") << keycode::MouseLeft << keycode::MouseLeft;
        QTest::newRow("Insert key") << int(Qt::Key_Insert) << int(Qt::Key_Insert);
    }
    void rightClickThatStartedWindowIsCleared()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        m_services->frameContext()->setKey(key);
        RecordingWindow* a = started("BROWSEA");
        QCOMPARE(a->context().keyCode(), expected);
        // Called on the caller's context: the same rule.
        a->context().setKey(key);
        Answer answer;
        callAndKeep(a, "UPDATEA", 2, &answer);
        QCOMPARE(a->context().keyCode(), expected);
        calleeOf(a)->closeWindow();
        QTRY_VERIFY(answer.done);
    }

    void alertedKeysAndControls()
    {
        RecordingWindow* a = started("BROWSEA");
        auto* list = new QListWidget(a);
        list->addItems({"one", "two"});
        auto* insert = new QPushButton("&Insert", a);
        insert->move(0, 100);
        a->setControl(1, list);
        a->setControl(2, insert);
        a->alertKey(1, Qt::Key_Insert);
        a->alertKey(1, QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined());
        a->alertKey(1, keycode::MouseLeftDouble);
        QTRY_COMPARE(a->events.size(), 1); // opened
        QSignalSpy events(a, &ProcedureWindow::windowEvent);

        QTest::keyClick(list, Qt::Key_Insert);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).value<WindowEvent>(), WindowEvent::AlertKey);
        QCOMPARE(events.at(0).at(1).toInt(), 1);
        QCOMPARE(a->context().keyCode(), int(Qt::Key_Insert));

        QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(a->context().keyCode(),
                 QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined());

        // A key not alerted is the control's own: no event, but it is the
        // current key.
        QTest::keyClick(list, Qt::Key_X);
        QCOMPARE(a->context().keyChar(), QChar('x'));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton);
        QTRY_COMPARE(events.size(), 3);
        QCOMPARE(a->context().keyCode(), keycode::MouseLeftDouble);

        a->clearAlerts(1);
        QTest::keyClick(list, Qt::Key_Insert);
        insert->click();
        QTRY_COMPARE(events.size(), 4);
        QCOMPARE(events.at(3).at(0).value<WindowEvent>(), WindowEvent::Accepted);
        QCOMPARE(events.at(3).at(1).toInt(), 2);
    }
};

QTEST_MAIN(TestWindowServices)
#include "test_window_services.moc"
