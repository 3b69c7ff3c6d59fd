// The category trees in the real frame, offscreen: started from the menu,
// expanded with the mouse, a site's form opened by a double-click and the edit
// seen in the tree after its rebuild.

#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "engine/widgets/tree_window.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace koral;
using namespace koral::test;

namespace {

QStringList shownRows(TreeWindow& w)
{
    QStringList s;
    const int n = w.tree()->rowCount();
    for (int r = 1; r <= n; ++r) {
        const TreeRow& row = w.engine().row(r);
        s << row.text + u'|' + QString::number(row.level);
    }
    return s;
}

} // namespace

class TestCategoryTreesInFrame : public QObject
{
    Q_OBJECT

    ReferenceFiles files;

    QAction* menuAction(QWidget& frame, const QString& text)
    {
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

private slots:
    void init()
    {
        files.setUp();
        DataContext& d = *files.data;
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Art"}}), NoError);
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "News"}, {"WEB:IMPORTANCE", "X"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TYPE", "Art"},
                            {"NET:TITLE", "Gallery"},
                            {"NET:URL", "http://gallery.example"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "A2"},
                            {"NET:TYPE", "Art"},
                            {"NET:TITLE", "Museum"},
                            {"NET:USER_ID", "me"}}),
                 NoError);
        QCOMPARE(addRecord(d, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A1"},
                            {"WEB1:TITLE", "Hall"},
                            {"WEB1:URL", "http://gallery.example/hall"}}),
                 NoError);
    }
    void cleanup() { files.tearDown(); }

    void titleTreeFromMenu()
    {
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));

        QAction* item = menuAction(frame, "&Tree Display:        Items by Category / Title");
        QVERIFY(item);
        item->trigger();
        TreeWindow* w = nullptr;
        QTRY_VERIFY((w = files.window<TreeWindow>("TREEBYCATEGORYTITLE")));
        QCOMPARE(w->subWindow()->mdiArea(), frame.mdiArea());
        QCOMPARE(w->subWindow()->windowTitle(),
                 "Items listed by: Category, Title, Web Pages, individual Files");
        QCOMPARE(w->legend()->text(),
                 "[ Items in purple may contain confidential passwords and IDs ]");
        QVERIFY(w->button("Change"));
        QTRY_COMPARE(shownRows(*w),
                     (QStringList{"Web Sites sorted by (Business) Category / Title + Web Pages|0",
                                  "Art|-1", "News|1"}));
        // The tree owns the frame toolbar, with its own tooltips.
        QTRY_VERIFY(frame.browseAction(NextRecordButton)->isEnabled());
        QVERIFY(!frame.browseAction(HelpButton)->isEnabled());

        // A click on Art's expander shows its sites; the one with a user ID in purple.
        QListView* view = w->tree()->view();
        QAbstractItemModelTester tester(view->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!w->tree()->expanderRect(2).isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          w->tree()->expanderRect(2).center());
        QTRY_COMPARE(shownRows(*w).mid(1, 3), (QStringList{"Art|1", "Gallery|-2", "Museum|2"}));
        QCOMPARE(w->engine().row(4).colours, (BrowseColours{8388736, -1, 8388736, 65535}));
        QCOMPARE(w->engine().row(3).colours, (BrowseColours{8388608, -1, 8388608, 65535}));
        QCOMPARE(w->engine().row(5).colours, (BrowseColours{255, -1, 255, 65535}));

        // A double-click on Museum opens its form; the edit shows after the rebuild,
        // with Art still expanded and Museum's row highlighted.
        const QRect museum = view->visualRect(view->model()->index(3, 0));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, museum.center());
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        QWidget* title = controlFor(*form, "NET:TITLE");
        QVERIFY(title);
        typeInto(title, "Modern Art Museum");
        files.presenter.setNextAnswer(ButtonNo); // nothing further
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QTRY_COMPARE(shownRows(*w).mid(1, 3),
                     (QStringList{"Art|1", "Gallery|-2", "Modern Art Museum|2"}));
        QTRY_COMPARE(w->tree()->selectedRow(), 4);
        QCOMPARE(w->engine().currentRow(), 4);

        // Ctrl+Left on Art contracts it again.
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
        QTRY_COMPARE(shownRows(*w).size(), 3);
    }

    void urlTreeShowsAddresses()
    {
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        QAction* item = menuAction(frame, "Tr&ee Display:        Items by Category / URL");
        QVERIFY(item);
        item->trigger();
        TreeWindow* w = nullptr;
        QTRY_VERIFY((w = files.window<TreeWindow>("TREEWEBSITESBYCATEGORY")));
        QVERIFY(w->legend()->text().contains("\"purple\""));
        QCOMPARE(w->button("Change")->text(), "&Change ");
        // The toolbar's Tree button starts the tree by title beside it.
        auto* tree = frame.findChild<QAction*>("Tree");
        QVERIFY(tree);
        tree->trigger();
        QTRY_VERIFY(files.window<TreeWindow>("TREEBYCATEGORYTITLE"));
        w->bringForward();
        w->button("Expand All")->click();
        QTRY_COMPARE(shownRows(*w).mid(1),
                     (QStringList{"Art|1", "http://gallery.example|2",
                                  "http://gallery.example/hall|3", "|2", "News|1"}));
    }
};

QTEST_MAIN(TestCategoryTreesInFrame)
#include "test_category_trees_in_frame.moc"
