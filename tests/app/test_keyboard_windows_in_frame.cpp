// The catalogue's windows as a person at the keyboard meets them in the full
// edition's frame: what the item form stores of its browser list, Tab out of
// every kind of list, the entry locators, windows that open inside the frame,
// and a form that stays in front of the list waiting for it.

#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "engine/picture.h"
#include "engine/widgets/readable_colour.h"
#include "engine/widgets/tree_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>

using namespace koral;
using namespace koral::test;

namespace {

bool inList(QWidget* focus, QWidget* list)
{
    return focus && (focus == list || list->isAncestorOf(focus));
}

} // namespace

class TestKeyboardWindowsInFrame : public QObject
{
    Q_OBJECT

    ReferenceFiles files;

    FormWindow* itemForm(const char* button)
    {
        BrowseWindow* list = files.startList("BROWSENETADDR", 4);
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
        QCOMPARE(addRecord(d, "BROWSERS",
                           {{"BRO:APPLICAT_NAME", "Alpha"}, {"BRO:EXE_PATH", "/usr/bin/alpha"}}),
                 NoError);
        QCOMPARE(addRecord(d, "BROWSERS",
                           {{"BRO:APPLICAT_NAME", "Beta"}, {"BRO:EXE_PATH", "/usr/bin/beta"}}),
                 NoError);
        const char* titles[] = {"Zoo", "Museum", "Gallery", "Archive"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(addRecord(d, "NETADDR",
                               {{"NET:NETADDR_ID", QStringLiteral("A%1").arg(i + 1)},
                                {"NET:TITLE", QString::fromLatin1(titles[i])},
                                {"NET:EXE_PATH", i == 0 ? "/opt/own/viewer" : ""}}),
                     NoError);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(addRecord(d, "NETFILES",
                               {{"NET1:NETFILE_ID", QStringLiteral("F%1").arg(i)},
                                {"NET1:WEBPAGE_ID", QStringLiteral("P%1").arg(i)},
                                {"NET1:TITLE", QStringLiteral("File %1").arg(i)}}),
                     NoError);
    }
    void cleanup() { files.tearDown(); }

    // The browser list shows a browser, but the item's own program path
    // changes only when the user picks one.
    void browserStoredOnlyWhenPicked_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("pick"); // -1: none
        QTest::addColumn<QString>("path");
        QTest::newRow("own path kept") << "Change" << -1 << "/opt/own/viewer";
        QTest::newRow("own path replaced by a pick") << "Change" << 1 << "/usr/bin/beta";
        QTest::newRow("new item without a pick") << "Insert" << -1 << "";
        QTest::newRow("new item, first picked") << "Insert" << 0 << "/usr/bin/alpha";
    }
    void browserStoredOnlyWhenPicked()
    {
        QFETCH(QString, button);
        QFETCH(int, pick);
        QFETCH(QString, path);
        FormWindow* form = itemForm(qPrintable(button));
        QVERIFY(form);
        auto* browsers = qobject_cast<QComboBox*>(controlFor(*form, "NET:EXE_PATH"));
        QVERIFY(browsers);
        QCOMPARE(browsers->currentText(), "Alpha"); // the first, when none matches
        const QString id = button == u"Insert" ? QStringLiteral("N1") : QStringLiteral("A1");
        if (button == u"Insert")
            typeInto(controlFor(*form, "NET:NETADDR_ID"), id);
        typeInto(controlFor(*form, "NET:TITLE"), "Edited");
        if (pick >= 0) {
            browsers->setFocus();
            browsers->setCurrentIndex(pick);
            emit browsers->activated(pick);
        }
        files.presenter.setNextAnswer(ButtonNo); // no further item
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(storedItem(*files.data, "NET:TITLE", id), "Edited");
        QCOMPARE(storedItem(*files.data, "NET:EXE_PATH", id), path);
    }

    // Tab and Shift+Tab leave a list for the window's next and previous
    // control, and the highlight stays on the record it was on.
    void tabLeavesLists_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::newRow("browse list") << "BROWSENETADDR";
        QTest::newRow("quick list") << "LISTBOXHOMEPAGES";
        QTest::newRow("lookup") << "SELECTNETADDR";
        QTest::newRow("list in a form") << "UPDATENETADDR";
        QTest::newRow("tree") << "TREEBYCATEGORYTITLE";
    }
    void tabLeavesLists()
    {
        QFETCH(QString, procedure);
        QWidget* view = nullptr;
        std::function<int()> highlight;
        if (procedure == u"TREEBYCATEGORYTITLE") {
            for (const char* type : {"Art", "News", "Travel"})
                QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", type}}), NoError);
            files.services->start(procedure);
            TreeWindow* w = files.window<TreeWindow>("TREEBYCATEGORYTITLE");
            QVERIFY(w);
            QTRY_COMPARE(w->tree()->rowCount(), 4);
            view = w->tree()->view();
            w->tree()->selectRow(2);
            highlight = [w] { return w->tree()->selectedRow(); };
        } else {
            BrowseEngine* engine = nullptr;
            if (procedure == u"UPDATENETADDR") {
                QCOMPARE(addRecord(*files.data, "WEBPAGES",
                                   {{"WEB1:WEBPAGE_ID", "P1"}, {"WEB1:NETADDR_ID", "A1"}}),
                         NoError);
                QCOMPARE(addRecord(*files.data, "WEBPAGES",
                                   {{"WEB1:WEBPAGE_ID", "P2"}, {"WEB1:NETADDR_ID", "A1"}}),
                         NoError);
                FormWindow* form = itemForm("Change");
                QVERIFY(form);
                form->sheet()->setCurrentIndex(2); // "&Web Pages"
                auto* owner = files.form("UPDATENETADDR");
                QTRY_VERIFY(owner->embeddedList(0) && owner->embeddedList(0)->queue().size() == 2);
                engine = owner->embeddedList(0);
                view = qobject_cast<BrowseListControl*>(
                           form->listArea(0)->findChild<BrowseListControl*>())
                           ->table();
            } else if (procedure == u"SELECTNETADDR") {
                ProcedureWindow* host = files.services->start(QStringLiteral("HOST"));
                (void)host->call(procedure, GlobalCodes::SelectRecord);
                BrowseWindow* w = nullptr;
                QTRY_VERIFY((w = qobject_cast<BrowseWindow*>(host->callee())) &&
                            w->engine().queue().size() == 4);
                engine = &w->engine();
                view = w->list()->table();
            } else {
                BrowseWindow* w = files.startList(qPrintable(procedure), 4);
                QVERIFY(w);
                engine = &w->engine();
                view = w->list()->table();
            }
            view->setFocus();
            QTest::keyClick(view, Qt::Key_End);
            QTRY_COMPARE(engine->currentRow(), int(engine->queue().size()));
            highlight = [engine] { return engine->currentRow(); };
        }
        view->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view->window()));
        const int before = highlight();
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            view->setFocus();
            QTRY_VERIFY(view->hasFocus());
            for (int i = 0; i < 4 && inList(QApplication::focusWidget(), view); ++i)
                QTest::keyClick(QApplication::focusWidget(), key);
            QVERIFY2(!inList(QApplication::focusWidget(), view),
                     qPrintable(QStringLiteral("focus stays in the list after %1").arg(int(key))));
            QCOMPARE(highlight(), before);
        }
    }

    // The title box of the items list's ID tab and the files list's
    // "Web Page ID:" locate on Enter and on leaving them with Tab.
    void entryLocators_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("Enter") << true;
        QTest::newRow("Tab") << false;
    }
    void entryLocators()
    {
        QFETCH(bool, enter);
        const auto complete = [&](QLineEdit* box, const QString& text) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Tab);
        };

        BrowseWindow* items = files.startList("BROWSENETADDR", 4);
        QVERIFY(items);
        auto* title = qobject_cast<QLineEdit*>(items->detail(0));
        QVERIFY(title && title->isVisible() && !title->isReadOnly());
        complete(title, "Mus");
        QTRY_COMPARE(highlighted(items->engine()), "A2"); // Museum, in ID order
        QCOMPARE(items->engine().sortOrder(), 1);
        QCOMPARE(title->text(), "Museum");
        items->closeWindow();

        BrowseWindow* filesList = files.startList("BROWSENETFILES", 3);
        QVERIFY(filesList);
        filesList->tabs()->setCurrentIndex(3); // "... by Web &Page"
        QTRY_COMPARE(filesList->engine().sortOrder(), 4);
        QLineEdit* page = filesList->locatorEntry();
        QVERIFY(page->isVisible());
        complete(page, "P2");
        QTRY_COMPARE(rows(filesList->engine()).size(), 1);
        QVERIFY(rows(filesList->engine()).first().startsWith("F2|"));
        QCOMPARE(page->text(), "P2");
        // Orders without an entry locator show none.
        filesList->tabs()->setCurrentIndex(0);
        QTRY_COMPARE(filesList->engine().sortOrder(), 1);
        QVERIFY(!page->isVisible());
    }

    // After a page is chosen with "Select Web Page" the files list's
    // "Web Page ID:" names it; a long URL shows from its start.
    void boxesShowTheRecordChosen()
    {
        const QString longUrl =
            QStringLiteral("http://start.example/") + QString(300, u'x') + QStringLiteral("/end");
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(addRecord(*files.data, "WEBPAGES",
                               {{"WEB1:WEBPAGE_ID", QStringLiteral("P%1").arg(i)},
                                {"WEB1:NETADDR_ID", "A1"},
                                {"WEB1:URL", i == 1 ? longUrl : QString()}}),
                     NoError);
        BrowseWindow* filesList = files.startList("BROWSENETFILES", 3);
        QVERIFY(filesList);
        filesList->tabs()->setCurrentIndex(3); // "... by Web &Page"
        QTRY_COMPARE(filesList->engine().sortOrder(), 4);
        filesList->button(QStringLiteral("Select Web Page"))->click();
        BrowseWindow* lookup = nullptr;
        QTRY_VERIFY((lookup = qobject_cast<BrowseWindow*>(filesList->callee())) &&
                    lookup->engine().queue().size() == 3);
        lookup->list()->table()->selectRow(2);
        lookup->button(QStringLiteral("Select"))->click();
        QTRY_COMPARE(rows(filesList->engine()).size(), 1);
        QVERIFY(rows(filesList->engine()).first().startsWith("F3|"));
        QTRY_COMPARE(filesList->locatorEntry()->text(), "P3");

        BrowseWindow* pages = files.startList("BROWSEWEBPAGES", 3);
        QVERIFY(pages);
        auto* url = qobject_cast<QLineEdit*>(pages->detail(0));
        QVERIFY(url);
        QTRY_COMPARE(url->text(), longUrl);
        QCOMPARE(url->cursorPosition(), 0);
    }

    // Enter in the URL box completes it: nothing is added to the URL.
    void enterEndsTheUrl()
    {
        FormWindow* form = itemForm("Change");
        QVERIFY(form);
        auto* url = qobject_cast<QPlainTextEdit*>(controlFor(*form, "NET:URL"));
        QVERIFY(url);
        url->setFocus();
        QTest::keyClicks(url, "http://zoo.example/");
        QTest::keyClick(url, Qt::Key_Return);
        QCOMPARE(url->toPlainText(), "http://zoo.example/");
        QVERIFY(!url->hasFocus());
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(storedItem(*files.data, "NET:URL", "A1"), "http://zoo.example/");
    }

    // The item form's pages are coloured as in the pages list, its important
    // flag is red, and the page form's item list shows dates as dates.
    void formListsAsDeclared()
    {
        clock::setFixedNow(QDateTime(QDate(2026, 12, 24), QTime(12, 0)));
        const qint32 yesterday = clock::today() - 1;
        const QString dayBefore = QString::number(yesterday);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A1"},
                            {"WEB1:IMPORTANCE", "X"},
                            {"WEB1:FOLLOW_UP_DATE", dayBefore}}),
                 NoError);
        QCOMPARE(
            addRecord(
                *files.data, "WEBPAGES",
                {{"WEB1:WEBPAGE_ID", "P2"}, {"WEB1:NETADDR_ID", "A1"}, {"WEB1:USER_ID", "me"}}),
            NoError);
        FormWindow* form = itemForm("Change");
        QVERIFY(form);
        auto* important = form->findChild<QCheckBox*>();
        for (QCheckBox* c : form->findChildren<QCheckBox*>())
            if (c->text().contains("mportant"))
                important = c;
        // Red, as it reads on the window.
        QCOMPARE(important->palette().color(QPalette::WindowText),
                 readableOn(QColor(Qt::red), important->palette().color(QPalette::Window)));
        QVERIFY(important->palette().color(QPalette::WindowText).red() > 150);
        form->sheet()->setCurrentIndex(2); // "&Web Pages"
        FormProcedureWindow* owner = files.form("UPDATENETADDR");
        QTRY_VERIFY(owner->embeddedList(0) && owner->embeddedList(0)->queue().size() == 2);
        const BrowseQueue& pages = owner->embeddedList(0)->queue();
        QCOMPARE(pages[0].colours[0], (BrowseColours{255, -1, 255, 65535}));         // important
        QCOMPARE(pages[0].colours[1], (BrowseColours{255, -1, 255, 65535}));         // overdue
        QCOMPARE(pages[1].colours[2], (BrowseColours{8388736, -1, 8388736, 65535})); // user ID
        // The list's buttons lie on its tab.
        for (const char* text : {"Access allocated Web Page", "Browse / Update Web Pages  ..."}) {
            QPushButton* b = nullptr;
            for (QPushButton* p : form->findChildren<QPushButton*>())
                if (p->text().remove(u'&') == QLatin1String(text))
                    b = p;
            QVERIFY2(b && form->sheet()->widget(2)->isAncestorOf(b), text);
        }
        // A page added in another window shows once the form is back in front
        // (the services tell a window that comes to the front so).
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P3"}, {"WEB1:NETADDR_ID", "A1"}}),
                 NoError);
        owner->post(WindowEvent::GainFocus);
        QTRY_COMPARE(owner->embeddedList(0)->queue().size(), size_t(3));
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));

        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A9"}, {"NET:FOLLOW_UP_DATE", dayBefore}}),
                 NoError);
        BrowseWindow* list = files.startList("BROWSEWEBPAGES", 3);
        QVERIFY(list);
        list->button(QStringLiteral("Change"))->click();
        FormWindow* page = files.openForm("UPDATEWEBPAGES");
        QVERIFY(page);
        const auto& items = page->engine().dropEntries(0);
        QCOMPARE(items.back().columns.value(1), Picture::format("@d6", yesterday));
        clock::clearFixedNow();
    }

    // The first start fills most of the screen; every window opens wholly
    // inside the frame's client area where it fits, else at its top-left,
    // also a form whose last place lies outside the frame now.
    void windowsOpenInsideTheFrame()
    {
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.restorePlacement();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QRect screen = frame.screen()->availableGeometry();
        QVERIFY(frame.width() >= screen.width() * 8 / 10);
        QVERIFY(frame.height() >= screen.height() * 8 / 10);
        const QRect room = frame.mdiArea()->viewport()->rect();
        const auto inside = [&](ProcedureWindow* w) {
            const QRect g = w->subWindow()->geometry();
            const bool fits = g.width() <= room.width() && g.height() <= room.height();
            return fits ? room.contains(g) : g.topLeft() == room.topLeft();
        };
        for (const char* p : {"BROWSENETADDR", "BROWSEWEBPAGES", "BROWSENETFILES", "BROWSEWEBTYPES",
                              "TREEBYCATEGORYTITLE", "TREEWEBSITESBYCATEGORY", "SEARCHCATALOGUE",
                              "CHECKLINKS", "FINDDUPLICATEURLS"}) {
            ProcedureWindow* w = files.services->start(QString::fromLatin1(p));
            QVERIFY2(w && inside(w), p);
        }
        FormWindow* form = nullptr;
        for (int round = 0; round < 2; ++round) {
            BrowseWindow* list = files.list("BROWSENETADDR");
            QTRY_COMPARE(list->engine().queue().size(), size_t(4));
            list->bringForward();
            list->button(QStringLiteral("Change"))->click();
            QVERIFY2((form = files.openForm("UPDATENETADDR")), qPrintable(QString::number(round)));
            QVERIFY2(inside(files.form("UPDATENETADDR")), "form");
            // Moved off the frame's edge, it opens inside again next time.
            files.form("UPDATENETADDR")->subWindow()->move(room.width() - 20, room.height() - 20);
            form->cancelButton()->click();
            QTRY_VERIFY(!files.form("UPDATENETADDR"));
        }
    }

    // A click on the list that waits for its form brings the form forward,
    // and what is typed then goes into the form.
    void formStaysInFrontOfItsList()
    {
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        FormWindow* form = itemForm("Change");
        QVERIFY(form);
        BrowseWindow* list = files.list("BROWSENETADDR");
        QMdiSubWindow* formWindow = files.form("UPDATENETADDR")->subWindow();
        QTRY_COMPARE(frame.mdiArea()->activeSubWindow(), formWindow);
        QWidget* typedInto = QApplication::focusWidget();

        QTest::mouseClick(list->list()->table()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(list->subWindow(), Qt::LeftButton, {}, QPoint(30, 5));
        QTRY_COMPARE(frame.mdiArea()->activeSubWindow(), formWindow);
        QTRY_COMPARE(frame.mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), formWindow);
        QVERIFY(form->isAncestorOf(QApplication::focusWidget()));
        Q_UNUSED(typedInto);
    }
};

QTEST_MAIN(TestKeyboardWindowsInFrame)
#include "test_keyboard_windows_in_frame.moc"
