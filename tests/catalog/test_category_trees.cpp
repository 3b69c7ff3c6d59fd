// The category trees through the window services: the rows each tree shows
// for the same catalogue, their colours, and inserting and deleting
// categories through the tree with the real category form.

#include "catalog/category_trees.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "engine/widgets/tree_window.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QScrollBar>

using namespace koral;
using namespace koral::test;

namespace {

QStringList shownRows(TreeWindow& w)
{
    QStringList s;
    for (int r = 1; r <= w.tree()->rowCount(); ++r) {
        const TreeRow& row = w.engine().row(r);
        s << row.text + u'|' + QString::number(row.level);
    }
    return s;
}

} // namespace

class TestCategoryTrees : public QObject
{
    Q_OBJECT

    ReferenceFiles files;

    TreeWindow* startTree(const char* procedure)
    {
        files.services->start(QString::fromLatin1(procedure));
        TreeWindow* w = files.window<TreeWindow>(procedure);
        return w && QTest::qWaitFor([w] { return w->tree()->rowCount() > 0; }) ? w : nullptr;
    }
    void add(const char* label, Values values)
    {
        QCOMPARE(addRecord(*files.data, label, values), NoError);
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    void rowsOfEachTree_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QStringList>("rows");
        const QString longUrl = "http://" + QString(250, u'x');
        QTest::newRow("by URL")
            << "TREEWEBSITESBYCATEGORY"
            << QStringList{"Web Sites sorted by (Business) Category / URL + Web Pages|0",
                           "Hobby|1",
                           "http://a.example|2",
                           "http://a.example/p|3",
                           "a.pdf|4",
                           "|2",
                           longUrl.left(200) + "|2",
                           "Work|1"};
        QTest::newRow("by title") << "TREEBYCATEGORYTITLE"
                                  << QStringList{
                                         "Web Sites sorted by (Business) Category / Title + Web "
                                         "Pages|0",
                                         "Hobby|1",
                                         "Alpha|2",
                                         "Page|3",
                                         "A file|4",
                                         "No address|2",
                                         "Long|2",
                                         "Work|1"};
    }
    void rowsOfEachTree()
    {
        QFETCH(QString, procedure);
        QFETCH(QStringList, rows);
        add("WEBTYPES", {{"WEB:TYPE", "Hobby"}});
        add("WEBTYPES", {{"WEB:TYPE", "Work"}, {"WEB:IMPORTANCE", "X"}});
        add("NETADDR", {{"NET:NETADDR_ID", "S1"},
                        {"NET:TYPE", "Hobby"},
                        {"NET:TITLE", "Alpha"},
                        {"NET:URL", "http://a.example"},
                        {"NET:IMPORTANCE", "X"}});
        add("NETADDR", {{"NET:NETADDR_ID", "S2"},
                        {"NET:TYPE", "Hobby"},
                        {"NET:TITLE", "No address"},
                        {"NET:PASSWORD", "secret"}});
        add("NETADDR", {{"NET:NETADDR_ID", "S3"},
                        {"NET:TYPE", "Hobby"},
                        {"NET:TITLE", "Long"},
                        {"NET:URL", "http://" + QString(250, u'x')}});
        // Names no category: in neither tree.
        add("NETADDR", {{"NET:NETADDR_ID", "S4"}, {"NET:TYPE", "Gone"}, {"NET:TITLE", "Orphan"}});
        add("WEBPAGES", {{"WEB1:WEBPAGE_ID", "P1"},
                         {"WEB1:NETADDR_ID", "S1"},
                         {"WEB1:TITLE", "Page"},
                         {"WEB1:URL", "http://a.example/p"},
                         {"WEB1:USER_ID", "me"}});
        add("NETFILES", {{"NET1:NETFILE_ID", "F1"},
                         {"NET1:WEBPAGE_ID", "P1"},
                         {"NET1:TITLE", "A file"},
                         {"NET1:FILE_NAME", "a.pdf"}});
        // Allocated to a site alone: not shown.
        add("NETFILES", {{"NET1:NETFILE_ID", "F2"},
                         {"NET1:NETADDR_ID", "S1"},
                         {"NET1:TITLE", "Site file"},
                         {"NET1:FILE_NAME", "s.pdf"}});

        TreeWindow* w = startTree(qPrintable(procedure));
        QVERIFY(w);
        w->button("Expand All")->click();
        QTRY_COMPARE(shownRows(*w), rows);

        const qint32 purple = 8388736, navy = 8388608, red = 255;
        auto colours = [&](int r) { return w->engine().row(r).colours; };
        QCOMPARE(colours(1), BrowseColours{});
        QCOMPARE(colours(2), (BrowseColours{32768, -1, 0, 65535})); // category
        QCOMPARE(colours(8), (BrowseColours{red, -1, red, 65535})); // important category
        QCOMPARE(colours(3), (BrowseColours{red, -1, red, 65535})); // important item
        // A user ID or password shows purple, whatever else.
        QCOMPARE(colours(4), (BrowseColours{purple, -1, purple, 65535}));
        QCOMPARE(colours(6), (BrowseColours{purple, -1, purple, 65535}));
        QCOMPARE(colours(7), (BrowseColours{navy, -1, navy, 65535}));
        QCOMPARE(colours(5), BrowseColours{}); // files: the list's own
        QCOMPARE(w->engine().row(5).icon, 1);
        QCOMPARE(w->engine().row(4).icon, 2);

        // As painted: the important category's text in red, the highlighted
        // row on its yellow.
        QListView* view = w->tree()->view();
        w->tree()->selectRow(3);
        auto paintedWhere = [&](int r, const std::function<bool(const QColor&)>& is) {
            const QImage image = view->viewport()->grab().toImage();
            const QRect rect = view->visualRect(view->model()->index(r - 1, 0));
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right() && x < image.width(); ++x)
                    if (is(image.pixelColor(x, y)))
                        return true;
            return false;
        };
        auto painted = [&](int r, const QColor& colour) {
            return paintedWhere(r, [&](const QColor& c) { return c == colour; });
        };
        QTRY_VERIFY(painted(3, QColor(255, 255, 0)));
        // Red, as dark as it must be to read on the list's background.
        auto reddish = [](const QColor& c) {
            return c.red() > 120 && c.green() < 40 && c.blue() < 40;
        };
        QVERIFY(paintedWhere(8, reddish));
        QVERIFY(!paintedWhere(7, reddish));
        QVERIFY(!painted(2, QColor(255, 255, 0)));
    }

    void windowTexts()
    {
        TreeWindow* url = startTree("TREEWEBSITESBYCATEGORY");
        QVERIFY(url);
        QCOMPARE(url->windowTitle(),
                 "Items sorted by Category / URL (Web Site Address) and allocated Web Pages");
        QCOMPARE(url->legend()->text(), "   Web sites (URLs) listed in \"purple\" may have a ( "
                                        "confidential ) password or user ID.");
        QCOMPARE(url->engine().decl().popup,
                 "&Insert|&Change |&Delete|-|&Expand All|Co&ntract All");
        QCOMPARE(url->hintTexts(),
                 (QStringList{"Press", "ENTER", "twice", "to access Web Site", "or to view item !",
                              "Ctrl --->", "Ctrl <---", "to expand / contract"}));
        QStringList buttons;
        for (const char* b : {"Insert", "Change", "Delete", "Expand All", "Contract All", "Cancel"})
            buttons << (url->button(b) ? url->button(b)->text() : QString());
        QCOMPARE(buttons, (QStringList{"&Insert", "&Change ", "&Delete", "&Expand All",
                                       "Co&ntract All", "Cancel"}));
        TreeWindow* title = startTree("TREEBYCATEGORYTITLE");
        QVERIFY(title);
        QCOMPARE(title->button("Change")->text(), "&Change");
        QCOMPARE(title->engine().decl().popup,
                 "&Insert|&Change|&Delete|-|&Expand All|Co&ntract All");
        // Cancel closes the tree and leaves "cancelled".
        title->button("Cancel")->click();
        QTRY_VERIFY(!files.window<TreeWindow>("TREEBYCATEGORYTITLE"));
    }

    void viewerHasTitleTreeOnly()
    {
        files.tearDown();
        files.setUp(Edition::Viewer);
        QVERIFY(!files.services->isRegistered("TREEWEBSITESBYCATEGORY"));
        TreeWindow* w = startTree("TREEBYCATEGORYTITLE");
        QVERIFY(w);
        QVERIFY(!w->legend());
    }

    void insertCategoryOnRoot()
    {
        add("WEBTYPES", {{"WEB:TYPE", "Mid"}});
        TreeWindow* w = startTree("TREEBYCATEGORYTITLE");
        QVERIFY(w);
        w->button("Insert")->click();
        FormWindow* form = files.openForm("UPDATEWEBTYPES");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(), "Update Categories  (New)");
        typeInto(form->control(0), "Alpha");
        files.presenter.setNextAnswer(ButtonNo); // no further category
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QTRY_COMPARE(shownRows(*w).mid(1), (QStringList{"Alpha|1", "Mid|1"}));
        // A new category is not reselected: the root stays highlighted.
        QCOMPARE(w->tree()->selectedRow(), 1);
    }

    void scrollingReadsOn()
    {
        // More items than the tree reads at a time; the view reads on as it scrolls.
        const int count = TreeEngine::ChunkRows * 3;
        add("WEBTYPES", {{"WEB:TYPE", "Big"}});
        add("WEBTYPES", {{"WEB:TYPE", "Next"}});
        KeyedFile& f = *files.data->file("NETADDR");
        if (f.open() == FileNotFound)
            f.create(), f.open();
        f.stream();
        for (int i = 0; i < count; ++i) {
            f.buffer().clear();
            f.buffer().setValue("NET:NETADDR_ID", QString::number(i));
            f.buffer().setValue("NET:TYPE", "Big");
            f.buffer().setValue("NET:TITLE", QStringLiteral("item %1").arg(i, 4, 10, QChar(u'0')));
            QCOMPARE(f.add(), NoError);
        }
        f.flush();
        f.close();
        TreeWindow* w = startTree("TREEBYCATEGORYTITLE");
        QVERIFY(w);
        QListView* view = w->tree()->view();
        QAbstractItemModelTester tester(view->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        QTRY_VERIFY(w->tree()->rowCount() > 3);
        QVERIFY(w->tree()->rowCount() < count);
        QCOMPARE(view->model()->index(2, 0).data().toString(), "item 0000");
        // To the bottom, again and again, until the tree ends with the next category.
        QScrollBar* bar = view->verticalScrollBar();
        QTRY_VERIFY((bar->setValue(bar->maximum()),
                     w->tree()->rowCount() == count + 3 &&
                         view->model()->index(count + 2, 0).data().toString() == "Next"));
        QCOMPARE(view->model()->index(count + 1, 0).data().toString(),
                 QStringLiteral("item %1").arg(count - 1, 4, 10, QChar(u'0')));
        // Contracting drops them all at once.
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
        QTRY_COMPARE(w->tree()->rowCount(), 3);
    }

    void deleteCategory_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::newRow("unused") << false;
        QTest::newRow("with items") << true;
    }
    void deleteCategory()
    {
        QFETCH(bool, inUse);
        add("WEBTYPES", {{"WEB:TYPE", "Art"}});
        add("WEBTYPES", {{"WEB:TYPE", "News"}});
        if (inUse)
            add("NETADDR",
                {{"NET:NETADDR_ID", "N1"}, {"NET:TYPE", "News"}, {"NET:TITLE", "Daily"}});
        TreeWindow* w = startTree("TREEBYCATEGORYTITLE");
        QVERIFY(w);
        w->tree()->selectRow(3);
        files.presenter.setNextAnswer(ButtonOk); // confirm the delete
        files.presenter.setNextAnswer(ButtonNo); // do not try again
        w->button("Delete")->click();
        QTRY_VERIFY(!files.presenter.shown().isEmpty());
        QCOMPARE(files.presenter.shown().first().caption, "Confirm Delete");
        QTRY_VERIFY(!w->isWaiting());
        if (!inUse) {
            QTRY_COMPARE(shownRows(*w).mid(1), QStringList{"Art|1"});
            return;
        }
        QTRY_VERIFY(files.presenter.shown().size() >= 2);
        QCOMPARE(files.presenter.shown().at(1).caption, "Referential Integrity Delete Error");
        QCOMPARE(shownRows(*w).mid(1), (QStringList{"Art|1", "News|-1"}));
        QCOMPARE(countWhere(*files.data, "WEBTYPES"), 2);
    }
};

QTEST_MAIN(TestCategoryTrees)
#include "test_category_trees.moc"
