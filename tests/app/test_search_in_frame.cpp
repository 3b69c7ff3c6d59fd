// The catalogue's search where the user meets it: Ctrl+F or the Data menu in
// the real frame, results as the user types, and Enter or a double-click
// opening the record's own form.

#include "app/main_frame.h"
#include "catalog/search_window.h"
#include "data/search_index.h"
#include "email/email_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <sqlite3.h>

using namespace koral;
using namespace koral::test;

class TestSearchInFrame : public QObject
{
    Q_OBJECT

private:
    EmailFiles files;

    void showFrame(MainFrame& frame)
    {
        frame.useWindowServices(*files.services);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
    }
    // Shows the frame and opens the search with Ctrl+F: the window once Find
    // takes the keys, else nullptr.
    SearchWindow* searchByCtrlF(MainFrame& frame)
    {
        frame.useWindowServices(*files.services);
        frame.show();
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame))
            return nullptr;
        QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
        SearchWindow* w = nullptr;
        QTest::qWaitFor([&] {
            w = files.window<SearchWindow>("SEARCHCATALOGUE");
            return w && w->entry()->hasFocus();
        });
        return w && w->entry()->hasFocus() ? w : nullptr;
    }
    static int fieldIndex(FormWindow* form, const QString& name)
    {
        for (int i = 0; i < form->engine().fieldCount(); ++i)
            if (form->engine().field(i).field == name)
                return i;
        return -1;
    }
    static QStringList shown(SearchWindow* w)
    {
        QStringList out;
        const QAbstractItemModel* m = w->results()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + u' ' + m->index(r, 1).data().toString() +
                       u' ' + m->index(r, 2).data().toString();
        return out;
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    // The user presses Ctrl+F, types a word's start and sees the records
    // holding it, the word marked; Enter opens the highlighted one's form, an
    // edit there is what the next search finds, and a double-click opens an
    // address's form.
    void typeFindOpen()
    {
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"}, {"NET:TITLE", "Walrus society"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A2"}, {"NET:TITLE", "Puffin club"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "EMAIL",
                           {{"EMA:EMAIL_ID", "E1"}, {"EMA:NAME_COMPANY", "Wälrus Ltd"}}),
                 NoError);
        MainFrame frame;
        SearchWindow* w = searchByCtrlF(frame);
        QVERIFY(w);
        QCOMPARE(w->subWindow()->mdiArea(), frame.mdiArea());

        QTest::keyClicks(w->entry(), "walr*");
        QTRY_COMPARE(shown(w), (QStringList{"Item A1 Walrus society", "E-mail E1 Wälrus Ltd"}));
        QVERIFY(w->messageLine()->text().isEmpty());
        QCOMPARE(w->hits()[1].snippet, QString(HitStart) + "Wälrus" + QString(HitEnd) + " Ltd");

        QTest::keyClick(w->entry(), Qt::Key_Return);
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        QCOMPARE(form->engine().value("NET:NETADDR_ID").toString().trimmed(), "A1");
        typeInto(form->control(fieldIndex(form, "NET:TITLE")), "Gannet society");
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QTRY_COMPARE(shown(w), QStringList{"E-mail E1 Wälrus Ltd"});

        const QModelIndex address = w->results()->model()->index(0, 2);
        const QPoint at = w->results()->visualRect(address).center();
        QTRY_VERIFY(w->isEnabled());
        // A double-click's first click, then the second.
        QTest::mouseClick(w->results()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->results()->viewport(), Qt::LeftButton, {}, at);
        form = files.openForm("UPDATEEMAIL");
        QVERIFY(form);
        QCOMPARE(form->engine().value("EMA:EMAIL_ID").toString().trimmed(), "E1");
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATEEMAIL"));

        // A query that cannot be read says so and shows nothing.
        w->entry()->selectAll();
        QTest::keyClicks(w->entry(), "\"gannet");
        QTRY_VERIFY(w->messageLine()->text().contains("quote is not closed"));
        QCOMPARE(shown(w), QStringList{});
        QTest::keyClicks(w->entry(), "\"");
        QTRY_COMPARE(shown(w), QStringList{"Item A1 Gannet society"});
    }

    // The user's place survives a form: Down from Find highlights the next
    // row (Find keeps the keys), Enter opens that row's form, and once the
    // form closes by OK or by Esc the same row is highlighted and typing
    // reaches Find again. On the first page Previous Page is off; an ID
    // alone finds its record.
    void placeKeptAroundAForm()
    {
        for (const char* id : {"A1", "A2", "A3"})
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", id},
                                {"NET:TITLE", QStringLiteral("Walrus %1").arg(QLatin1String(id))}}),
                     NoError);
        MainFrame frame;
        SearchWindow* w = searchByCtrlF(frame);
        QVERIFY(w);
        QTest::keyClicks(w->entry(), "walrus");
        QTRY_COMPARE(shown(w).size(), 3);
        QCOMPARE(w->results()->currentIndex().row(), 0);
        QVERIFY(!w->previousButton()->isEnabled());

        QTest::keyClick(w->entry(), Qt::Key_Down);
        QCOMPARE(w->results()->currentIndex().row(), 1);
        QVERIFY(w->entry()->hasFocus());
        for (const bool byEsc : {true, false}) {
            QTest::keyClick(w->entry(), Qt::Key_Return);
            FormWindow* form = files.openForm("UPDATENETADDR");
            QVERIFY(form);
            QCOMPARE(form->engine().value("NET:NETADDR_ID").toString().trimmed(), "A2");
            if (byEsc)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                form->okButton()->click();
            QTRY_VERIFY(!files.form("UPDATENETADDR"));
            QTRY_VERIFY(w->entry()->hasFocus());
            QCOMPARE(w->results()->currentIndex().row(), 1);
        }
        QTest::keyClick(w->entry(), Qt::Key_Up);
        QCOMPARE(w->results()->currentIndex().row(), 0);

        // Typing goes on in Find; an ID finds its record.
        w->entry()->selectAll();
        QTest::keyClicks(w->entry(), "a3");
        QTRY_COMPARE(shown(w), QStringList{"Item A3 Walrus A3"});
    }

    // A catalogue made before the index: the window's files get it when the
    // window opens them, so the first search already finds their records.
    void catalogueWithoutIndexIsIndexedWhenSearched()
    {
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"}, {"NET:TITLE", "Walrus society"}}),
                 NoError);
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(qPrintable(KeyedFile::pathFor("NETADDR")), &db), SQLITE_OK);
            const FileDecl& decl = files.data->file("NETADDR")->decl();
            for (const SearchIndexObject& o : searchIndexObjects(decl)) {
                const QString drop = QStringLiteral("DROP %1 IF EXISTS \"%2\"").arg(o.type, o.name);
                QCOMPARE(sqlite3_exec(db, qPrintable(drop), nullptr, nullptr, nullptr), SQLITE_OK);
            }
            sqlite3_close(db);
        }
        MainFrame frame;
        showFrame(frame);
        QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
        SearchWindow* w = nullptr;
        QTRY_VERIFY((w = files.window<SearchWindow>("SEARCHCATALOGUE")));
        QTest::keyClicks(w->entry(), "walrus");
        QTRY_COMPARE(shown(w), QStringList{"Item A1 Walrus society"});
    }

    // The Data menu starts the same window; pages follow one another with
    // Page Down and Page Up.
    void menuAndPages()
    {
        for (int i = 1; i <= 30; ++i)
            QCOMPARE(addRecord(*files.data, "NOTES",
                               {{"NOT:NOTE_ID", QStringLiteral("N%1").arg(i, 2, 10, QChar(u'0'))},
                                {"NOT:NOTE", QStringLiteral("harbour note %1").arg(i)}}),
                     NoError);
        MainFrame frame;
        showFrame(frame);
        QAction* item = nullptr;
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->text() == "&Search the Catalogue...")
                item = a;
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        item->trigger();
        SearchWindow* w = nullptr;
        QTRY_VERIFY((w = files.window<SearchWindow>("SEARCHCATALOGUE")));
        QTest::keyClicks(w->entry(), "harbour");
        QTRY_VERIFY(!w->hits().empty());
        const int page = int(w->hits().size());
        QVERIFY(page < 30);
        QCOMPARE(w->hits().front().id, "N01");
        QVERIFY(!w->previousButton()->isEnabled());
        QStringList seen;
        for (int guard = 0; guard < 30; ++guard) {
            for (const SearchHit& h : w->hits())
                seen << h.id;
            const QString last = w->hits().back().id;
            QTest::keyClick(w->entry(), Qt::Key_PageDown);
            if (w->hits().back().id == last)
                break;
        }
        QCOMPARE(seen.size(), 30);
        QCOMPARE(seen.last(), "N30");
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 30);
        QVERIFY(w->previousButton()->isEnabled());
        QTest::keyClick(w->results(), Qt::Key_PageUp);
        QVERIFY(w->hits().back().id < "N30");
        for (int guard = 0; guard < 30 && w->hits().front().id != "N01"; ++guard)
            QTest::keyClick(w->results(), Qt::Key_PageUp);
        QCOMPARE(w->hits().front().id, "N01");
        QCOMPARE(int(w->hits().size()), page);
        QVERIFY(!w->previousButton()->isEnabled());
    }
};

QTEST_MAIN(TestSearchInFrame)
#include "test_search_in_frame.moc"
