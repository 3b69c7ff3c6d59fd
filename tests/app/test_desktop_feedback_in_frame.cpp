// What the catalogue's windows say and show when a user does what is not
// possible, or what another window changed: text typed into a drop list that
// names no entry, a new record saved without its key, a globe with no browser,
// and the lists that show a record written through another window.

#include "app/frame_harness.h"
#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "engine/launcher.h"
#include "engine/widgets/tree_window.h"

#include <QAction>
#include <QComboBox>
#include <QListView>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QToolTip>

using namespace koral;
using namespace koral::test;

class TestDesktopFeedbackInFrame : public QObject
{
    Q_OBJECT

    ReferenceFiles files;

    FormWindow* itemForm(BrowseWindow* list, const char* button)
    {
        if (!list)
            return nullptr;
        list->button(QString::fromLatin1(button))->click();
        return files.openForm("UPDATENETADDR");
    }

private slots:
    void init()
    {
        files.setUp();
        DataContext& d = *files.data;
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "News"}}), NoError);
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Travel"}}), NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TITLE", "Zoo"},
                            {"NET:TYPE", "News"},
                            {"NET:URL", "http://zoo.example/"}}),
                 NoError);
        QCOMPARE(
            addRecord(d, "NETADDR",
                      {{"NET:NETADDR_ID", "A2"}, {"NET:TITLE", "Museum"}, {"NET:TYPE", "News"}}),
            NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "A3"},
                            {"NET:TITLE", "Gallery"},
                            {"NET:TYPE", "Travel"},
                            {"NET:URL", "http://gallery.example/"},
                            {"NET:EXE_PATH", "/usr/bin/alpha"}}),
                 NoError);
    }
    void cleanup()
    {
        Launcher::setRunner(nullptr);
        files.tearDown();
    }

    // Typing into the category list searches its entries; text that begins
    // none of them is refused with a word and never leaves the item without
    // the category the user then picks.
    void typedCategoryNotInTheList()
    {
        FormWindow* form = itemForm(files.startList("BROWSENETADDR", 3), "Insert");
        QVERIFY(form);
        auto* category = qobject_cast<QComboBox*>(controlFor(*form, "NET:TYPE"));
        QVERIFY(category);
        category->setFocus();
        QTRY_VERIFY(category->hasFocus());
        const int before = category->currentIndex();
        QTest::keyClick(category, Qt::Key_Z);
        QCOMPARE(category->currentIndex(), before);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(u"Category") && QToolTip::text().contains(u"\"z\""),
                 qPrintable(QToolTip::text()));
        QTest::keyClick(category, Qt::Key_T);
        QTRY_COMPARE(category->currentText(), "Travel");

        typeInto(controlFor(*form, "NET:NETADDR_ID"), "N1");
        files.presenter.setNextAnswer(ButtonNo); // no further item
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(storedItem(*files.data, "NET:TYPE", "N1"), "Travel");
    }

    // A new record without its key is refused naming the field, which takes
    // the focus; nothing is added until it is filled in. Message::RecordAdded asks.
    void newRecordWithoutItsKey()
    {
        BrowseWindow* list = files.startList("BROWSENETADDR", 3);
        FormWindow* form = itemForm(list, "Insert");
        QVERIFY(form);
        typeInto(controlFor(*form, "NET:TITLE"), "Untitled");
        form->okButton()->click();
        QCOMPARE(files.presenter.shown().size(), 1);
        QCOMPARE(files.presenter.shown().last().caption, "Invalid Entry");
        QVERIFY(files.presenter.shown().last().text.startsWith(u"ID"));
        QVERIFY(files.form("UPDATENETADDR"));
        QCOMPARE(storedItem(*files.data, "NET:TITLE", ""), "(none)");
        QTRY_COMPARE(QApplication::focusWidget(), controlFor(*form, "NET:NETADDR_ID"));

        typeInto(controlFor(*form, "NET:NETADDR_ID"), "N2");
        files.presenter.setNextAnswer(ButtonNo);
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(files.presenter.shown().last().caption, "Record Added");
        QCOMPARE(files.presenter.shown().last().icon, MessageIcon::Question);
        QCOMPARE(storedItem(*files.data, "NET:TITLE", "N2"), "Untitled");
    }

    // The globe of an item with a URL but no browser says so instead of
    // doing nothing; with a browser it starts it.
    void globeWithoutABrowser_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("browser");
        QTest::newRow("form, none") << "form"
                                    << "";
        QTest::newRow("list, none") << "list"
                                    << "";
        QTest::newRow("form, set") << "form"
                                   << "/usr/bin/alpha";
    }
    void globeWithoutABrowser()
    {
        QFETCH(QString, where);
        QFETCH(QString, browser);
        if (!browser.isEmpty())
            Launcher::allow(browser); // the user's own browser: nothing asked before it runs
        QStringList log;
        LoggingRunner runner(&log);
        Launcher::setRunner(&runner);
        BrowseWindow* list = files.startList("BROWSENETADDR", 3);
        QVERIFY(list);
        // A1 has no browser, A3 has one.
        list->list()->table()->setFocus();
        QTest::keyClick(list->list()->table(), browser.isEmpty() ? Qt::Key_Home : Qt::Key_End);
        QTRY_COMPARE(highlighted(list->engine()), browser.isEmpty() ? "A1" : "A3");
        QPushButton* globe = nullptr;
        if (where == u"form") {
            FormWindow* form = itemForm(list, "Change");
            QVERIFY(form);
            globe = form->button(0);
        } else {
            for (int i = 0; list->ownButton(i); ++i)
                if (list->ownButton(i)->toolTip().contains(u"globe"))
                    globe = list->ownButton(i);
        }
        QVERIFY(globe);
        globe->click();
        if (browser.isEmpty()) {
            QTRY_COMPARE(files.asker->asked().size(), 1);
            QCOMPARE(files.asker->asked().last().message.caption, "No Browser or Viewer Set");
            QVERIFY(log.isEmpty());
        } else {
            QTRY_COMPARE(log, QStringList{"run /usr/bin/alpha|http://gallery.example/"});
            QVERIFY(files.asker->asked().isEmpty());
        }
    }

    // A list shows at once what another window of the program wrote:
    // a tree's form changes an item, the items list shows the new title.
    void listRefreshedAfterAnotherWindowWrites()
    {
        BrowseWindow* list = files.startList("BROWSENETADDR", 3);
        QVERIFY(list);
        QCOMPARE(rows(list->engine()).value(0).section(u'|', 2, 2), "Zoo");
        files.services->start(QStringLiteral("TREEBYCATEGORYTITLE"));
        TreeWindow* tree = files.window<TreeWindow>("TREEBYCATEGORYTITLE");
        QVERIFY(tree);
        QTRY_VERIFY(tree->tree()->rowCount() >= 2);
        tree->button(QStringLiteral("Expand All"))->click();
        int zoo = -1;
        QTRY_VERIFY([&] {
            for (int r = 1; r <= tree->tree()->rowCount(); ++r)
                if (tree->engine().row(r).text.contains(u"Zoo"))
                    zoo = r;
            return zoo > 0;
        }());
        QListView* view = tree->tree()->view();
        view->setCurrentIndex(view->model()->index(zoo - 1, 0));
        QTest::keyClick(view, Qt::Key_Return);
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        typeInto(controlFor(*form, "NET:TITLE"), "Zoo and Aquarium");
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(storedItem(*files.data, "NET:TITLE", "A1"), "Zoo and Aquarium");
        // Nobody touches the list: it reads its page anew by itself.
        QTRY_COMPARE(rows(list->engine()).value(0).section(u'|', 2, 2), "Zoo and Aquarium");
    }

    // Enter on a row does what a double-click does, Escape closes a list as
    // its Close or Cancel button does.
    void listKeys_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::newRow("items list") << "BROWSENETADDR";
        QTest::newRow("categories") << "BROWSEWEBTYPES";
        QTest::newRow("tree") << "TREEBYCATEGORYTITLE";
    }
    void listKeys()
    {
        QFETCH(QString, procedure);
        files.services->start(procedure);
        QWidget* view = nullptr;
        if (auto* tree = files.window<TreeWindow>("TREEBYCATEGORYTITLE")) {
            QTRY_VERIFY(tree->tree()->rowCount() >= 2);
            view = tree->tree()->view();
        } else {
            BrowseWindow* list = files.list(qPrintable(procedure));
            QVERIFY(list);
            QTRY_VERIFY(list->engine().isOpen() && !list->engine().queue().empty());
            view = list->list()->table();
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Return);
            FormWindow* form =
                files.openForm(procedure == u"BROWSENETADDR" ? "UPDATENETADDR" : "UPDATEWEBTYPES");
            QVERIFY(form);
            const bool items = procedure == u"BROWSENETADDR";
            QCOMPARE(
                form->engine().value(items ? "NET:NETADDR_ID" : "WEB:TYPE").toString().trimmed(),
                items ? "A1" : "News");
            form->cancelButton()->click();
            QTRY_VERIFY(!list->isWaiting());
        }
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!files.services->instance(procedure));
    }

    // The keys between a form's tabs, round the sheet, from a control on it.
    void formTabKeys()
    {
        FormWindow* form = itemForm(files.startList("BROWSENETADDR", 3), "Change");
        QVERIFY(form);
        QTabWidget* sheet = form->sheet();
        const int last = sheet->count() - 1;
        QVERIFY(last > 1);
        const struct
        {
            QKeyCombination keys;
            int tab;
        } steps[] = {{Qt::CTRL | Qt::Key_Tab, 1},       {Qt::CTRL | Qt::Key_PageDown, 2},
                     {Qt::CTRL | Qt::Key_PageUp, 1},    {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, 0},
                     {Qt::CTRL | Qt::Key_PageUp, last}, {Qt::CTRL | Qt::Key_PageDown, 0}};
        form->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window()));
        // The first from inside the URL box, the others from the tab bar.
        QWidget* focus = controlFor(*form, "NET:URL");
        for (const auto& step : steps) {
            focus->setFocus();
            QTRY_VERIFY(focus->hasFocus());
            QTest::keyClick(focus, step.keys.key(), step.keys.keyboardModifiers());
            QCOMPARE(sheet->currentIndex(), step.tab);
            focus = sheet->tabBar();
        }
    }

    // Exit has Ctrl+Q, and the menu shows it.
    void exitKey()
    {
        MainFrame frame;
        QAction* exit = nullptr;
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->text() == u"E&xit")
                exit = a;
        QVERIFY(exit);
        QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
};

QTEST_MAIN(TestDesktopFeedbackInFrame)
#include "test_desktop_feedback_in_frame.moc"
