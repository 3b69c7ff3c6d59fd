#pragma once
// Starting lists from a real frame: each command, found by its text or tip
// among the frame's actions, opens its list as a child window of the frame,
// and a second choice brings that window forward.

#include "catalog/reference_fixture.h"
#include "engine/widgets/frame_base.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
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

} // namespace koral::test
