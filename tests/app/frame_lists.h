#pragma once
// Starting lists from a real frame: each command, found by its text or tip
// among the frame's actions, opens its list as a child window of the frame,
// and a second choice brings that window forward.

#include "app/frame_harness.h"
#include "catalog/reference_fixture.h"
#include "engine/widgets/frame_base.h"
#include "guide/user_guide.h"

#include <functional>
#include <map>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <utility>
#include <vector>

namespace koral::test {

inline void opensLists(ReferenceFiles& files, FrameBase& frame,
                       const std::vector<std::pair<QString, QString>>& commands)
{
    frame.useWindowServices(*files.services);
    frame.show();
    for (const auto& [text, procedure] : commands) {
        QAction* action = nullptr;
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->text() == text || a->toolTip() == text)
                action = a;
        QVERIFY2(action, qPrintable(text));
        action->trigger();
        BrowseWindow* list = nullptr;
        QTRY_VERIFY2((list = files.list(procedure.toLatin1().constData())), qPrintable(text));
        QVERIFY(list->subWindow());
        QCOMPARE(list->subWindow()->mdiArea(), frame.mdiArea());
        QCOMPARE(list->subWindow()->windowTitle(), list->engine().decl().title);
        const qsizetype open = files.services->windows().size();
        action->trigger();
        QTest::qWait(20);
        QCOMPARE(files.services->windows().size(), open);
    }
}

// The commands of a frame, toolbar first and then the menu tree, each with
// where the user finds it.
inline std::vector<std::pair<QString, QAction*>> frameCommands(FrameBase& frame)
{
    std::vector<std::pair<QString, QAction*>> out;
    for (QAction* action : frame.frameToolBar()->actions())
        out.emplace_back(QStringLiteral("toolbar ") + action->objectName(), action);
    for (const auto& [path, action] : menuTree(frame.menuBar()))
        if (!action->menu() && !action->isSeparator())
            out.emplace_back(path, action);
    return out;
}

// The open window of a procedure, the latest when there are several.
inline ProcedureWindow* openWindowOf(const WindowServices& services, const QString& procedure)
{
    ProcedureWindow* found = nullptr;
    for (ProcedureWindow* w : services.windows())
        if (w->procedure() == procedure && !w->isFinished())
            found = w;
    return found;
}

// Walks every menu item and toolbar button of a real frame over the files'
// window services: each one that starts or calls a procedure opens that
// procedure's window, shown as a child window of the frame, which then closes
// again; a procedure that works without a window of its own asks its
// question or tells its outcome (a message, a line in the status bar). What
// the commands start is read from a logged frame of the same kind; effects
// checks further what a named procedure did.
using ProcedureEffects = std::map<QString, std::function<void()>>;
template <class Frame>
void checkEveryStartOpensItsWindow(ReferenceFiles& files, const ProcedureEffects& effects = {})
{
    QStringList started; // per command, the procedure it starts or calls, or empty
    {
        LoggedFrame<Frame> logged;
        for (const auto& [where, action] : frameCommands(logged)) {
            logged.log.clear();
            action->trigger();
            const QStringList starts =
                logged.log.filter(QRegularExpression(QStringLiteral("^(start|call) ")));
            started << (starts.isEmpty() ? QString() : starts.constFirst().section(u' ', 1));
        }
    }
    Frame frame;
    frame.useWindowServices(*files.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    struct Opened
    {
        QString procedure;
        bool shows = true;
        QPointer<ProcedureWindow> window;
    };
    std::vector<Opened> opened;
    QObject::connect(files.services.get(), &WindowServices::windowOpened, &frame,
                     [&opened](ProcedureWindow* w) {
                         opened.push_back({w->procedure(), w->showsWindow(), w});
                     });
    const auto commands = frameCommands(frame);
    QCOMPARE(qsizetype(commands.size()), started.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        const QString& procedure = started[qsizetype(i)];
        if (procedure.isEmpty())
            continue;
        const QByteArray where = (commands[i].first + QStringLiteral(": ") + procedure).toUtf8();
        opened.clear();
        const qsizetype asked = files.asker->asked().size();
        const qsizetype shown = files.presenter.shown().size();
        frame.statusBar()->clearMessage();
        commands[i].second->trigger();
        // The Help menu opens the guide's own window beside the frame.
        if (UserGuide* guide = UserGuide::of(*files.services);
            guide && (procedure == QLatin1String("USERSGUIDE") ||
                      procedure == QLatin1String("KEYBOARDSHORTCUTS"))) {
            QTRY_VERIFY2(guide->hasWindow() && guide->window().isVisible(), where.constData());
            QVERIFY(opened.empty());
            guide->window().close();
            continue;
        }
        QTRY_VERIFY2(!opened.empty(), where.constData());
        QCOMPARE(opened.front().procedure, procedure);
        if (opened.front().shows) {
            ProcedureWindow* window = opened.front().window;
            QVERIFY2(window, where.constData());
            QTRY_VERIFY2(window->subWindow() && window->subWindow()->isVisible(),
                         where.constData());
            QCOMPARE(window->subWindow()->mdiArea(), frame.mdiArea());
            QVERIFY2(!window->subWindow()->windowTitle().trimmed().isEmpty(), where.constData());
        } else {
            QTRY_VERIFY2(files.asker->asked().size() > asked ||
                             files.presenter.shown().size() > shown ||
                             !frame.statusBar()->currentMessage().isEmpty(),
                         where.constData());
        }
        if (const auto effect = effects.find(procedure); effect != effects.end()) {
            effect->second();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(files.services->closeAll(), where.constData());
        QTRY_VERIFY2(files.services->windows().isEmpty(), where.constData());
    }
}

} // namespace koral::test
