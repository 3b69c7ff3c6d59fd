// The koral frame over the real window services: a menu command opens its
// procedure in a child window of the frame, a second start brings it forward,
// and closing the frame closes the procedure windows first.
#include "frame_harness.h"

#include "app/main_frame.h"
#include "engine/widgets/window_services.h"

#include <QMdiArea>
#include <QtTest>

using namespace koral;

class TestFrameServices : public QObject
{
    Q_OBJECT

    test::UnknownProcedureGuard m_unknownProcedures;

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void cleanup() { m_unknownProcedures.check(); }

    void menuCommandOpensAChildWindow()
    {
        WindowServices services(Edition::Full);
        int made = 0;
        services.registerProcedure(QStringLiteral("BROWSEWEBTYPES"),
                                   [&](const ProcedureStart& start) {
                                       ++made;
                                       auto* w = new ProcedureWindow(start);
                                       w->setWindowTitle(QStringLiteral("Categories"));
                                       return w;
                                   });
        MainFrame frame;
        frame.useWindowServices(services);
        frame.show();
        QAction* item = test::findMenuAction(
            frame.menuBar(),
            QStringLiteral("&Data && Web Information > Browse/Update:   &Categories"));
        QVERIFY(item);
        item->trigger();
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 1);
        item->trigger(); // single instance: brought forward, not opened again
        QTest::qWait(20);
        QCOMPARE(made, 1);
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        // A command whose procedure is not built opens nothing and is logged.
        QAction* tree = test::findMenuAction(
            frame.menuBar(),
            QStringLiteral(
                "&Data && Web Information > Tr&ee Display:        Items by Category / URL"));
        QVERIFY(tree);
        tree->trigger();
        QTest::qWait(20);
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(m_unknownProcedures.take(), QStringList{"TREEWEBSITESBYCATEGORY"});

        QVERIFY(frame.close());
        QTRY_VERIFY(services.windows().isEmpty());
    }
};

QTEST_MAIN(TestFrameServices)
#include "test_frame_services.moc"
