// The tree of the address book through the window services: what it shows
// of categories and addresses, and addresses and categories inserted through
// it with the real forms.

#include "email_fixture.h"
#include "engine/widgets/tree_window.h"

#include <QLabel>
#include <QListView>

using namespace koral;
using namespace koral::test;

namespace {

// Each row's text and level (negative: collapsed with children to show).
QStringList shownRows(TreeWindow& w)
{
    QStringList s;
    for (int r = 1; r <= w.tree()->rowCount(); ++r) {
        const TreeRow& row = w.engine().row(r);
        s << row.text + u'|' + QString::number(row.level);
    }
    return s;
}

const QString Root = QStringLiteral("E-Mail Addresses (allocated to Categories)");

} // namespace

class TestEmailTree : public QObject
{
    Q_OBJECT

    EmailFiles files;

    TreeWindow* startTree()
    {
        files.services->start(QStringLiteral("TREEEMAILBYCATEGORY"));
        TreeWindow* w = files.window<TreeWindow>("TREEEMAILBYCATEGORY");
        return w && QTest::qWaitFor([w] { return w->tree()->rowCount() > 0; }) ? w : nullptr;
    }
    void add(const char* label, Values values)
    {
        QCOMPARE(addRecord(*files.data, label, values), NoError);
    }
    // Inserts an address through the tree on row, filed as the form offers.
    void insertAddress(TreeWindow* w, int row, const char* id, const QString& category)
    {
        w->tree()->selectRow(row);
        w->button("Insert")->click();
        FormWindow* form = files.openForm("UPDATEEMAIL");
        QVERIFY(form);
        QCOMPARE(dropOf(form, 3)->currentText(), category);
        typeInto(form->control(0), QString::fromLatin1(id));
        typeIntoMemo(form->control(4), QString::fromLatin1(id).toLower() + "@example.org");
        files.presenter.setNextAnswer(ButtonNo); // no further address
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEEMAIL"));
        QTRY_VERIFY(!w->isWaiting());
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    // Categories in order, each with its addresses; an address without text
    // is an empty line, one in no known category is not shown, and an empty
    // category has nothing to expand.
    void rowsAndColours()
    {
        add("EMCATEG", {{"EMC:EMAIL_CATEGORY", "Work"}, {"EMC:IMPORTANCE", "X"}});
        add("EMCATEG", {{"EMC:EMAIL_CATEGORY", "Family"}});
        add("EMCATEG", {{"EMC:EMAIL_CATEGORY", "Empty"}});
        add("EMAIL", {{"EMA:EMAIL_ID", "W1"},
                      {"EMA:EMAIL_CATEGORY", "Work"},
                      {"EMA:EMAIL_ADDRESS", "boss@example.org"}});
        add("EMAIL", {{"EMA:EMAIL_ID", "W2"}, {"EMA:EMAIL_CATEGORY", "Work"}});
        add("EMAIL", {{"EMA:EMAIL_ID", "F1"},
                      {"EMA:EMAIL_CATEGORY", "Family"},
                      {"EMA:EMAIL_ADDRESS", "mum@example.org"}});
        add("EMAIL", {{"EMA:EMAIL_ID", "G1"},
                      {"EMA:EMAIL_CATEGORY", "Gone"},
                      {"EMA:EMAIL_ADDRESS", "lost@example.org"}});
        TreeWindow* w = startTree();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), Root);
        QCOMPARE(w->hintTexts(), (QStringList{"Ctrl --->", "to expand / contract", "Ctrl <---"}));
        QVERIFY(!w->legend());
        QCOMPARE(w->engine().decl().popup, "&Insert|&Change|&Delete|-|&Expand All|Co&ntract All");
        // Collapsed: the categories with addresses can be expanded, the empty one not.
        QTRY_COMPARE(shownRows(*w), (QStringList{Root + "|0", "Empty|1", "Family|-1", "Work|-1"}));
        QVERIFY(w->tree()->expanderRect(2).isEmpty());
        QVERIFY(!w->tree()->expanderRect(3).isEmpty());
        w->button("Expand All")->click();
        QTRY_COMPARE(shownRows(*w),
                     (QStringList{Root + "|0", "Empty|1", "Family|1", "mum@example.org|2", "Work|1",
                                  "boss@example.org|2", "|2"}));
        QCOMPARE(w->engine().row(2).colours, (BrowseColours{32768, -1, 0, 65535}));
        QCOMPARE(w->engine().row(5).colours, (BrowseColours{255, -1, 255, 65535}));
        QCOMPARE(w->engine().row(4).colours, (BrowseColours{8388608, -1, 8388608, 65535}));
        QCOMPARE(w->engine().row(4).icon, 1);
        QCOMPARE(w->engine().row(3).icon, 2);
    }

    // An address inserted on an empty category is filed there and makes the
    // category expandable; one inserted on an address row joins that
    // address's category; an insert on the root adds a category.
    void insertsThroughTheTree()
    {
        add("EMCATEG", {{"EMC:EMAIL_CATEGORY", "Alpha"}});
        add("EMCATEG", {{"EMC:EMAIL_CATEGORY", "Zeta"}});
        TreeWindow* w = startTree();
        QVERIFY(w);
        QTRY_COMPARE(shownRows(*w), (QStringList{Root + "|0", "Alpha|1", "Zeta|1"}));
        QVERIFY(w->tree()->expanderRect(3).isEmpty());

        insertAddress(w, 3, "Z1", "Zeta");
        QCOMPARE(storedValue(*files.data, "EMAIL", "EMA:EMAIL_ID", "Z1", "EMA:EMAIL_CATEGORY"),
                 "Zeta");
        QTRY_COMPARE(shownRows(*w), (QStringList{Root + "|0", "Alpha|1", "Zeta|-1"}));

        // Zeta has an expander now: the user opens it, then inserts on its address.
        const QRect expander = w->tree()->expanderRect(3);
        QVERIFY(!expander.isEmpty());
        QTest::mouseClick(w->tree()->view()->viewport(), Qt::LeftButton, {}, expander.center());
        QTRY_COMPARE(shownRows(*w).mid(3), QStringList{"z1@example.org|2"});
        insertAddress(w, 4, "Z2", "Zeta");
        QTRY_COMPARE(shownRows(*w).mid(3), (QStringList{"z1@example.org|2", "z2@example.org|2"}));

        w->tree()->selectRow(1);
        w->button("Insert")->click();
        FormWindow* form = files.openForm("UPDATEEMCATEG");
        QVERIFY(form);
        typeInto(form->control(0), "Mid");
        files.presenter.setNextAnswer(ButtonNo); // no further category
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEEMCATEG"));
        QTRY_COMPARE(shownRows(*w).mid(1, 2), (QStringList{"Alpha|1", "Mid|1"}));
        QCOMPARE(countWhere(*files.data, "EMAIL"), 2);
    }
};

QTEST_MAIN(TestEmailTree)
#include "test_email_tree.moc"
