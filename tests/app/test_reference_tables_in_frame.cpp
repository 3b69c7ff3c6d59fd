// The reference tables in the real frame: started from its menu, driven by
// its toolbar, with the forms they call opening beside them.

#include "app/frame_harness.h"
#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace koral;
using namespace koral::test;

class TestReferenceTablesInFrame : public QObject
{
    Q_OBJECT
    test::UnknownProcedureGuard m_unknownProcedures;

private:
    ReferenceFiles files;

    QAction* menuAction(MainFrame& frame, const QString& text)
    {
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // The form window open for procedure, once its form has opened.
    FormWindow* openForm(const char* procedure)
    {
        FormProcedureWindow* w = nullptr;
        const bool open = QTest::qWaitFor([&] {
            w = files.form(procedure);
            return w && w->form().engine().isOpen();
        });
        return open ? &w->form() : nullptr;
    }

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void init() { files.setUp(); }
    void cleanup()
    {
        files.tearDown();
        m_unknownProcedures.check();
    }

    void categoriesFromMenuAndToolbar()
    {
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "Alpha"}}), NoError);
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "Mid"}}), NoError);
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));

        QAction* categories = menuAction(frame, "Browse/Update:   &Categories");
        QVERIFY(categories);
        categories->trigger();
        QTRY_VERIFY(files.list("BROWSEWEBTYPES"));
        BrowseWindow* list = files.list("BROWSEWEBTYPES");
        QVERIFY(list->subWindow());
        QCOMPARE(list->subWindow()->mdiArea(), frame.mdiArea());
        QCOMPARE(list->subWindow()->windowTitle(), "Categories");
        QTRY_COMPARE(rows(list->engine()), (QStringList{"Alpha", "Mid"}));
        // A second choice of the menu item brings the same list forward.
        categories->trigger();
        QTest::qWait(20);
        QCOMPARE(files.services->windows().size(), 1);

        // The toolbar's Insert opens the form beside the list.
        QTRY_VERIFY(frame.browseAction(InsertButton)->isEnabled());
        QVERIFY(frame.browseAction(ChangeButton)->isEnabled());
        QVERIFY(!frame.browseAction(PreviousValueButton)->isEnabled());
        frame.browseAction(InsertButton)->trigger();
        FormWindow* form = openForm("UPDATEWEBTYPES");
        QVERIFY(form);
        QCOMPARE(files.form("UPDATEWEBTYPES")->subWindow()->mdiArea(), frame.mdiArea());
        QCOMPARE(form->engine().windowTitle(), "Update Categories  (New)");
        QTRY_VERIFY(frame.browseAction(PreviousValueButton)->isEnabled());
        QVERIFY(!frame.browseAction(ChangeButton)->isEnabled());

        typeInto(form->control(0), "Beta");
        files.presenter.setNextAnswer(ButtonNo); // no further category
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QTRY_COMPARE(rows(list->engine()), (QStringList{"Alpha", "Beta", "Mid"}));
        QCOMPARE(highlighted(list->engine()), "Beta");
        QCOMPARE(files.captions(), QStringList{"Record Added"});

        // The list has the toolbar again: next record, then change it.
        QTRY_VERIFY(frame.browseAction(NextRecordButton)->isEnabled());
        QTRY_VERIFY(!frame.browseAction(PreviousValueButton)->isEnabled());
        frame.browseAction(NextRecordButton)->trigger();
        QTRY_COMPARE(highlighted(list->engine()), "Mid");
        frame.browseAction(ChangeButton)->trigger();
        form = openForm("UPDATEWEBTYPES");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(), "Update Categories  (Mid)");

        // In the form, "previous record" saves (nothing changed) and the list
        // opens the form again on the record before.
        QTRY_VERIFY(frame.browseAction(PriorRecordButton)->isEnabled());
        frame.browseAction(PriorRecordButton)->trigger();
        QTRY_VERIFY((form = openForm("UPDATEWEBTYPES")) &&
                    form->engine().windowTitle() == u"Update Categories  (Beta)");
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QTRY_VERIFY(!list->isWaiting());
        QCOMPARE(highlighted(list->engine()), "Beta");
        QCOMPARE(countWhere(*files.data, "WEBTYPES"), 3);
    }
};

QTEST_MAIN(TestReferenceTablesInFrame)
#include "test_reference_tables_in_frame.moc"
