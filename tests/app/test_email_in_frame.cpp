// The address book in the real frame: its E-Mail menu starts every list of
// it, and a category and an address are added from the menus.

#include "app/main_frame.h"
#include "email/email_fixture.h"
#include "engine/widgets/tree_window.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace koral;
using namespace koral::test;

class TestEmailInFrame : public QObject
{
    Q_OBJECT

private:
    EmailFiles files;

    QAction* menuAction(MainFrame& frame, const QString& text)
    {
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    void showFrame(MainFrame& frame)
    {
        frame.useWindowServices(*files.services);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    void menuStartsLists_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("title");
        QTest::newRow("addresses") << "Browse/Update:   &E-Mail Addresses"
                                   << "BROWSEEMAIL"
                                   << "Browse E-Mail Addresses";
        QTest::newRow("categories") << "Browse/Update:   E-M&ail Address Categories"
                                    << "BROWSEEMAILCATEGORIES"
                                    << "Browse E-Mail Categories";
        QTest::newRow("applications") << "Browse/Update:   E-&Mail Applications"
                                      << "BROWSEMAILAPP"
                                      << "E-Mail Applications";
        QTest::newRow("tree") << "&Tree Display:        E-Mail Addresses (allocated to Categories)"
                              << "TREEEMAILBYCATEGORY"
                              << "E-Mail Addresses (allocated to Categories)";
    }
    void menuStartsLists()
    {
        QFETCH(QString, item);
        QFETCH(QString, procedure);
        QFETCH(QString, title);
        MainFrame frame;
        showFrame(frame);
        QAction* action = menuAction(frame, item);
        QVERIFY(action);
        action->trigger();
        ProcedureWindow* window = nullptr;
        QTRY_VERIFY((window = files.services->instance(procedure)));
        QVERIFY(window->subWindow());
        QCOMPARE(window->subWindow()->mdiArea(), frame.mdiArea());
        QCOMPARE(window->subWindow()->windowTitle(), title);
    }

    // The user adds a category from the categories list, then an address
    // from the addresses list, which files it under that category.
    void categoryAndAddressFromMenus()
    {
        MainFrame frame;
        showFrame(frame);
        menuAction(frame, "Browse/Update:   E-M&ail Address Categories")->trigger();
        QTRY_VERIFY(files.list("BROWSEEMAILCATEGORIES"));
        BrowseWindow* categories = files.list("BROWSEEMAILCATEGORIES");
        QTRY_VERIFY(frame.browseAction(InsertButton)->isEnabled());
        frame.browseAction(InsertButton)->trigger();
        FormWindow* form = files.openForm("UPDATEEMCATEG");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(), "Update E-Mail Category  (New)");
        typeInto(form->control(0), "Friends");
        files.presenter.setNextAnswer(ButtonNo); // no further category
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEEMCATEG"));
        QTRY_COMPARE(rows(categories->engine()), QStringList{"Friends"});

        menuAction(frame, "Browse/Update:   &E-Mail Addresses")->trigger();
        QTRY_VERIFY(files.list("BROWSEEMAIL"));
        BrowseWindow* addresses = files.list("BROWSEEMAIL");
        QTRY_VERIFY(addresses->engine().isOpen());
        QTRY_VERIFY(frame.browseAction(InsertButton)->isEnabled());
        frame.browseAction(InsertButton)->trigger();
        form = files.openForm("UPDATEEMAIL");
        QVERIFY(form);
        QCOMPARE(files.form("UPDATEEMAIL")->subWindow()->mdiArea(), frame.mdiArea());
        QCOMPARE(dropOf(form, 3)->currentText(), "Friends");
        typeInto(form->control(0), "ANNA");
        typeIntoMemo(form->control(4), "anna@example.org");
        typeInto(form->control(6), "Anna");
        files.presenter.setNextAnswer(ButtonNo); // no further address
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEEMAIL"));
        QTRY_COMPARE(rows(addresses->engine()), QStringList{"ANNA|Anna||Friends"});
        QCOMPARE(storedValue(*files.data, "EMAIL", "EMA:EMAIL_ID", "ANNA", "EMA:EMAIL_ADDRESS"),
                 "anna@example.org");
        QCOMPARE(files.captions(), (QStringList{"Record Added", "Record Added"}));

        // The tree shows the address under its category.
        menuAction(frame, "&Tree Display:        E-Mail Addresses (allocated to Categories)")
            ->trigger();
        TreeWindow* tree = nullptr;
        QTRY_VERIFY((tree = files.window<TreeWindow>("TREEEMAILBYCATEGORY")));
        QTRY_COMPARE(tree->tree()->rowCount(), 2);
        QCOMPARE(tree->engine().row(2).text, "Friends");
        tree->button("Expand All")->click();
        QTRY_COMPARE(tree->tree()->rowCount(), 3);
        QCOMPARE(tree->engine().row(3).text, "anna@example.org");
        QCOMPARE(tree->engine().row(3).depth(), 2);
    }
};

QTEST_MAIN(TestEmailInFrame)
#include "test_email_in_frame.moc"
