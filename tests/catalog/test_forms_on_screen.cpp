// The reference forms as the user meets them: opened from their lists
// through the window services, typed into with the keyboard, saved while
// another station works on the same files, closed with the frame, tiled and
// cascaded, and read by a screen reader.

#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "data/name_registry.h"
#include "data/server_fixture.h"
#include "data/server_store.h"
#include "engine/browse_target.h"
#include "engine/widgets/frame_base.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

using namespace koral;
using namespace koral::test;

namespace {

// The frame as both programs build it, with the window menu and the
// toolbar's tile and cascade.
class Frame final : public FrameBase
{
public:
    Frame()
    {
        setUp(QStringLiteral("Koral"), {}, {shared::windowMenu()},
              {shared::tileButton(), shared::cascadeButton(), browseButtons()});
    }
    void act(StandardAction action) { perform(action); }
};

// Another station, a process of its own, on the test's data folder.
int otherStation(const QStringList& command)
{
    return QProcess::execute(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_other_station"),
                             QStringList{QDir::currentPath()} + command);
}

QString storedNote(DataContext& data, const QString& type)
{
    KeyedFile* f = data.file(QStringLiteral("WEBTYPES"));
    f->open();
    f->buffer().clear();
    f->buffer().setValue(QStringLiteral("WEB:TYPE"), type);
    const QString note = f->get(QStringLiteral("WEB:TypeKEY")) == NoError
                             ? f->buffer().value(QStringLiteral("WEB:NOTE")).toString()
                             : QStringLiteral("(none)");
    f->close();
    return note;
}

QLineEdit* entry(FormWindow* form, int field)
{
    return qobject_cast<QLineEdit*>(form->control(field));
}
QPlainTextEdit* memo(FormWindow* form, int field)
{
    return qobject_cast<QPlainTextEdit*>(form->control(field));
}

// The index of the form's field that shows field ("NET:TITLE"), -1 if none.
int fieldIndex(FormWindow* form, const QString& field)
{
    for (int i = 0; i < form->engine().fieldCount(); ++i)
        if (form->engine().field(i).field == field)
            return i;
    return -1;
}

bool active(QWidget* w)
{
    w->window()->activateWindow();
    return QTest::qWaitForWindowActive(w->window());
}

// Texts of the buttons and labels of a window that do not fit their control.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString text;
        int room = 0;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            text = b->text();
            room = b->width() - 4;
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            text = c->text();
            room = c->width() - c->iconSize().width() - 4;
        } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap()) {
            text = l->text();
            room = l->contentsRect().width();
        }
        text.remove(u'&');
        if (!text.isEmpty() && w->fontMetrics().horizontalAdvance(text) > room)
            cut << text;
    }
    return cut;
}

} // namespace

class TestFormsOnScreen : public QObject
{
    Q_OBJECT

    ReferenceFiles files;

    // The categories list with its form open on an insert, or on a change of
    // the highlighted category.
    FormWindow* openCategories(const char* button, int rows)
    {
        BrowseWindow* list = files.startList("BROWSEWEBTYPES", rows);
        if (!list)
            return nullptr;
        list->button(QString::fromLatin1(button))->click();
        return files.openForm("UPDATEWEBTYPES");
    }

    // The item form open on a change of the one item listed.
    FormWindow* changeTheItem()
    {
        BrowseWindow* list = files.startList("BROWSENETADDR", 1);
        if (!list)
            return nullptr;
        list->button("Change")->click();
        return files.openForm("UPDATENETADDR");
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    // Enter saves from an entry and starts a new line in a memo; Tab and
    // Shift+Tab move out of a memo without typing a tab.
    void enterSavesTabLeavesMemo()
    {
        FormWindow* form = openCategories("Insert", 0);
        QVERIFY(form);
        QVERIFY(active(form));
        typeInto(form->control(0), "Music");
        QPlainTextEdit* note = memo(form, 1);
        QCOMPARE(form->focusWidget(), note);
        QTest::keyClicks(note, "one");
        QTest::keyClick(note, Qt::Key_Return);
        QTest::keyClicks(note, "two");
        QTest::keyClick(note, Qt::Key_Tab);
        QCOMPARE(form->focusWidget(), form->control(2));
        QTest::keyClick(form->control(2), Qt::Key_Backtab);
        QCOMPARE(form->focusWidget(), note);
        QTest::keyClick(note, Qt::Key_Backtab);
        QCOMPARE(form->focusWidget(), form->control(0));
        QCOMPARE(note->toPlainText(), "one\ntwo");
        QVERIFY(files.presenter.shown().isEmpty());

        files.presenter.setNextAnswer(ButtonNo); // no further category
        QTest::keyClick(form->control(0), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QCOMPARE(files.captions(), QStringList{"Record Added"});
        QCOMPARE(storedNote(*files.data, "Music"), "one\ntwo");
    }

    // After "add another" every control shows the freshly primed record; the
    // same key again is a duplicate of the record just added.
    void addAnotherShowsPrimedRecord()
    {
        FormWindow* form = openCategories("Insert", 0);
        QVERIFY(form);
        typeInto(form->control(0), "Music");
        memo(form, 1)->setPlainText("about music");
        qobject_cast<QCheckBox*>(form->control(2))->click();
        files.presenter.setNextAnswer(ButtonYes); // add another
        QTest::keyClick(form->control(0), Qt::Key_Return);
        QTRY_COMPARE(files.captions(), QStringList{"Record Added"});
        QVERIFY(form->engine().isOpen());
        QCOMPARE(form->engine().windowTitle(), "Update Categories  (New)");
        QCOMPARE(entry(form, 0)->text(), QString());
        QCOMPARE(memo(form, 1)->toPlainText(), QString());
        QVERIFY(!qobject_cast<QCheckBox*>(form->control(2))->isChecked());

        typeInto(form->control(0), "MUSIC");
        QTest::keyClick(form->control(0), Qt::Key_Return);
        QTRY_COMPARE(files.captions(), (QStringList{"Record Added", "Duplicate Key Error"}));
        QVERIFY(files.presenter.shown().last().text.endsWith("WEB:TypeKEY"));
        QCOMPARE(entry(form, 0)->text(), "MUSIC");
        files.presenter.setNextAnswer(ButtonNo); // discard it
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QTRY_COMPARE(highlighted(files.list("BROWSEWEBTYPES")->engine()), "Music");
        QCOMPARE(countWhere(*files.data, "WEBTYPES"), 1);
    }

    // A delete asks and deletes; no form window is ever shown.
    void deleteShowsNoForm()
    {
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
        BrowseWindow* list = files.startList("BROWSEWEBTYPES", 1);
        QVERIFY(list);
        QStringList seen;
        const auto look = [&] {
            for (QWidget* w : QApplication::allWidgets())
                if ((qobject_cast<FormWindow*>(w) || qobject_cast<FormProcedureWindow*>(w)) &&
                    w->isVisible())
                    seen << w->windowTitle();
        };
        files.presenter.onShow = [&](const MessageRequest&) { look(); };
        files.presenter.setNextAnswer(ButtonOk);
        list->button("Delete")->click();
        QTRY_COMPARE(rows(list->engine()), QStringList{});
        look();
        QCOMPARE(seen, QStringList{});
        QCOMPARE(files.captions(), QStringList{"Confirm Delete"});
        QCOMPARE(countWhere(*files.data, "WEBTYPES"), 0);
    }

    // Another station changes the record while the user confirms its
    // delete: the record stays, with the other station's values, and the
    // delete is not offered again on a version the user has not seen.
    void deleteAfterAnotherStationChanged()
    {
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
        BrowseWindow* list = files.startList("BROWSEWEBTYPES", 1);
        QVERIFY(list);
        files.presenter.onShow = [&](const MessageRequest& m) {
            if (m.caption == u"Confirm Delete")
                QCOMPARE(otherStation({"note", "News", "theirs"}), 0);
        };
        files.presenter.setNextAnswer(ButtonOk);
        files.presenter.setNextAnswer(ButtonOk);
        files.presenter.setNextAnswer(ButtonYes); // were a retry offered
        list->button("Delete")->click();
        QTRY_COMPARE(files.captions(), (QStringList{"Confirm Delete", "Record Was Not Updated"}));
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QTest::qWait(50);
        QCOMPARE(files.captions(), (QStringList{"Confirm Delete", "Record Was Not Updated"}));
        QCOMPARE(storedNote(*files.data, "News"), "theirs");
        QTRY_COMPARE(rows(list->engine()), QStringList{"News"});
    }

    // Another station changes the record while the user edits it: the form
    // shows that version in every control, and the user's own is recalled
    // with Ctrl+'. OK saves what the form shows.
    void anotherStationChanged_data()
    {
        QTest::addColumn<bool>("recall");
        QTest::newRow("saved as shown") << false;
        QTest::newRow("own value recalled") << true;
    }
    void anotherStationChanged()
    {
        QFETCH(bool, recall);
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
        FormWindow* form = openCategories("Change", 1);
        QVERIFY(form);
        QVERIFY(active(form));
        typeInto(form->control(0), "Newer");
        memo(form, 1)->setFocus();
        QTest::keyClicks(memo(form, 1), "mine");
        QCOMPARE(otherStation({"note", "News", "theirs"}), 0);

        form->okButton()->click();
        QTRY_COMPARE(files.captions(), QStringList{"Record Was Not Updated"});
        QVERIFY(form->engine().isOpen());
        QCOMPARE(entry(form, 0)->text(), "News");
        QCOMPARE(memo(form, 1)->toPlainText(), "theirs");
        if (recall) {
            memo(form, 1)->setFocus();
            QTest::keyClick(memo(form, 1), Qt::Key_Apostrophe, Qt::ControlModifier);
            QCOMPARE(memo(form, 1)->toPlainText(), "mine");
        }
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QCOMPARE(files.captions(), QStringList{"Record Was Not Updated"});
        QCOMPARE(storedNote(*files.data, "News"), recall ? "mine" : "theirs");
        QCOMPARE(countWhere(*files.data, "WEBTYPES"), 1);
    }

    // Recall after message 38 in an entry and in a memo, on the files and on
    // the server: the user's text comes back with Ctrl+' and with the
    // "Previous value" button.
    void recallAfterAnotherStationChanged_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("byButton");
        for (const bool server : {false, true})
            for (const char* field : {"NET:TITLE", "NET:SHORT_DESCRIPTION"})
                for (const bool button : {false, true})
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1, %2, %3")
                            .arg(server ? "server" : "files", field, button ? "button" : "Ctrl+'")))
                        << server << QString::fromLatin1(field) << button;
    }
    void recallAfterAnotherStationChanged()
    {
        QFETCH(bool, onServer);
        QFETCH(QString, field);
        QFETCH(bool, byButton);
        if (onServer) {
            files.tearDown();
            QString why;
            QVERIFY2(TestCluster::shared().start(&why), qPrintable(why));
            static int round = 0;
            QVERIFY(ServerStore::useServer(TestCluster::shared().connection(
                QStringLiteral("recall%1_%2").arg(::getpid()).arg(++round))));
            files.setUp();
        }
        const auto back = qScopeGuard([] { ServerStore::useFiles(); });
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TITLE", "Title"},
                            {"NET:SHORT_DESCRIPTION", "Short"}}),
                 0);
        FormWindow* form = changeTheItem();
        QVERIFY(form);
        QWidget* control = form->control(fieldIndex(form, field));
        QVERIFY(control);
        auto text = [&] {
            if (auto* e = qobject_cast<QLineEdit*>(control))
                return e->text();
            return qobject_cast<QPlainTextEdit*>(control)->toPlainText();
        };
        control->setFocus();
        if (auto* m = qobject_cast<QPlainTextEdit*>(control))
            m->selectAll();
        else
            qobject_cast<QLineEdit*>(control)->selectAll();
        QTest::keyClicks(control, "mine");
        {
            DataContext other(Edition::Full);
            KeyedFile* f = other.file(QStringLiteral("NETADDR"));
            QCOMPARE(f->open(), int(NoError));
            f->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("A1"));
            QCOMPARE(f->get(QStringLiteral("NET:NetAddrIDKey")), int(NoError));
            f->buffer().setValue(field, QStringLiteral("theirs"));
            QCOMPARE(f->put(), int(NoError));
        }
        form->okButton()->click();
        QTRY_COMPARE(files.captions(), QStringList{"Record Was Not Updated"});
        QCOMPARE(text().trimmed(), "theirs");
        control->setFocus();
        if (byButton)
            form->engine().browseButtonPressed(PreviousValueButton);
        else
            QTest::keyClick(control, Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(text().trimmed(), "mine");
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(countWhere(*files.data, "NETADDR", qPrintable(field), "mine"), 1);
    }

    // After another station renamed the category, a rename made in the form
    // carries on from the other station's name.
    void renameAfterAnotherStationRenamed()
    {
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
        QCOMPARE(
            addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", "A1"}, {"NET:TYPE", "News"}}), 0);
        FormWindow* form = openCategories("Change", 1);
        QVERIFY(form);
        memo(form, 1)->setPlainText("mine");
        QCOMPARE(otherStation({"rename", "News", "Press"}), 0);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "Press"), 1);

        form->okButton()->click();
        QTRY_COMPARE(files.captions(), QStringList{"Record Was Not Updated"});
        QCOMPARE(entry(form, 0)->text(), "Press");
        typeInto(form->control(0), "Media");
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QCOMPARE(countWhere(*files.data, "WEBTYPES", "WEB:TYPE", "Media"), 1);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "Media"), 1);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "Press"), 0);
    }

    // A category picked in the item's form that another station renames
    // before the save: the save names it and writes nothing, the form stays
    // open with the categories as they now are, and the one picked from
    // those saves.
    void pickedCategoryRenamedBeforeTheSave()
    {
        for (const char* type : {"News", "Sport"})
            QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", type}}), 0);
        QCOMPARE(
            addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", "A1"}, {"NET:TYPE", "News"}}), 0);
        FormWindow* form = changeTheItem();
        QVERIFY(form);
        const int field = fieldIndex(form, QStringLiteral("NET:TYPE"));
        auto* categories = qobject_cast<QComboBox*>(form->control(field));
        QVERIFY(categories);
        const auto shown = [&] {
            QStringList out;
            for (int i = 0; i < categories->count(); ++i)
                out << categories->itemText(i).trimmed();
            return out;
        };
        const auto pick = [&](const QString& type) {
            const int i = int(shown().indexOf(type));
            categories->setCurrentIndex(i);
            form->engine().dropChosen(field, i);
        };
        pick(QStringLiteral("Sport"));
        QCOMPARE(otherStation({"rename", "Sport", "Games"}), 0);

        form->okButton()->click();
        QTRY_COMPARE(files.captions(), QStringList{"Record Update Error"});
        QCOMPARE(files.presenter.shown()[0].text,
                 QStringLiteral("The category \"Sport\" no longer exists: pick another."));
        QVERIFY(form->engine().isOpen());
        QCOMPARE(shown(), (QStringList{"Games", "News"}));
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "News"), 1);
        pick(QStringLiteral("Games"));
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(files.captions(), QStringList{"Record Update Error"});
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "Games"), 1);
    }

    // Another station deletes the record while the user edits it: one
    // message says so and offers to add it again.
    void anotherStationDeleted_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("added again") << int(ButtonYes) << "mine";
        QTest::newRow("left deleted") << int(ButtonNo) << "(none)";
    }
    void anotherStationDeleted()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
        FormWindow* form = openCategories("Change", 1);
        QVERIFY(form);
        memo(form, 1)->setPlainText("mine");
        QCOMPARE(otherStation({"delete", "News"}), 0);

        files.presenter.setNextAnswer(answer);
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QCOMPARE(files.captions(), QStringList{"Record Was Deleted"});
        QVERIFY(files.presenter.shown().first().text.contains("deleted by another station"));
        QCOMPARE(storedNote(*files.data, "News"), stored);
        BrowseWindow* list = files.list("BROWSEWEBTYPES");
        QTRY_COMPARE(rows(list->engine()),
                     answer == ButtonYes ? QStringList{"News"} : QStringList{});
    }

    // Leaving the program with an unsaved insert asks once; the save made on
    // the way out offers no further record.
    void exitWithUnsavedInsertAsksOnce()
    {
        Frame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        FormWindow* form = openCategories("Insert", 0);
        QVERIFY(form);
        QCOMPARE(files.form("UPDATEWEBTYPES")->subWindow()->mdiArea(), frame.mdiArea());
        typeInto(form->control(0), "Music");
        files.presenter.setNextAnswer(ButtonYes); // save the changes
        QVERIFY(frame.close());
        QCOMPARE(files.captions(), QStringList{"Update Cancelled"});
        QCOMPARE(countWhere(*files.data, "WEBTYPES", "WEB:TYPE", "Music"), 1);
        QVERIFY(files.services->windows().isEmpty());
    }

    // Tiled and cascaded in the frame, no button or label shows less than
    // its whole text.
    void tileAndCascadeCutNoText()
    {
        QCOMPARE(addRecord(*files.data, "KEYTERMS", {{"KEY:KEYTERM", "Rust"}}), 0);
        Frame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(files.startList("BROWSENOTES", 0));
        QVERIFY(files.startList("BROWSEVIEWERS", 0));
        BrowseWindow* terms = files.startList("BROWSEKEYTERMS", 1);
        QVERIFY(terms);
        terms->button("Change")->click();
        QVERIFY(files.openForm("UPDATEKEYTERMS"));
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 4);
        for (StandardAction action : {StandardAction::Tile, StandardAction::Cascade}) {
            frame.act(action);
            QCoreApplication::processEvents();
            for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
                QVERIFY2(cutTexts(sub->widget()).isEmpty(),
                         qPrintable(sub->windowTitle() + ": " +
                                    cutTexts(sub->widget()).join(QStringLiteral(", "))));
        }
        files.form("UPDATEKEYTERMS")->form().cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATEKEYTERMS"));
    }

    // The fields on every tab move and grow with the window.
    void tabPageFieldsGrowWithTheWindow()
    {
        QCOMPARE(addRecord(*files.data, "KEYTERMS", {{"KEY:KEYTERM", "Rust"}}), 0);
        BrowseWindow* terms = files.startList("BROWSEKEYTERMS", 1);
        QVERIFY(terms);
        terms->button("Change")->click();
        FormWindow* form = files.openForm("UPDATEKEYTERMS");
        QVERIFY(form);
        QWidget* shown = form->control(1); // "Description  ..." on the items tab
        QCOMPARE(form->engine().fieldTab(1), 1);
        form->sheet()->setCurrentIndex(1);
        const QRect before = shown->geometry();
        QWidget* window = files.form("UPDATEKEYTERMS");
        window->resize(window->width() * 3 / 2, window->height() * 3 / 2);
        QTRY_VERIFY(shown->width() >= before.width() * 14 / 10);
        QVERIFY(shown->x() > before.x());
        QVERIFY(shown->y() > before.y());
        QVERIFY(shown->geometry().right() < shown->parentWidget()->width());
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATEKEYTERMS"));
    }

    // Every control of every form is named for a screen reader by its
    // prompt, mnemonic marks left out; entries and memos take no more than
    // their field holds.
    void controlsNamedAndBounded_data() { referenceFormRows(); }
    void controlsNamedAndBounded()
    {
        QFETCH(QString, procedure);
        auto* host = dynamic_cast<HostWindow*>(files.services->start("HOST"));
        QVERIFY(host);
        auto call = host->call(procedure, GlobalCodes::InsertRecord);
        FormProcedureWindow* called = nullptr;
        QTRY_VERIFY((called = qobject_cast<FormProcedureWindow*>(host->callee())) &&
                    called->form().engine().isOpen());
        FormWindow* form = &called->form();
        const FormEngine& engine = form->engine();
        for (int i = 0; i < engine.fieldCount(); ++i) {
            const FormFieldDecl& f = engine.field(i);
            QString name = (f.prompt.isEmpty() ? f.tip : f.prompt).trimmed();
            name.remove(u'&');
            if (name.endsWith(u':'))
                name = name.chopped(1).trimmed();
            QCOMPARE(form->control(i)->accessibleName(), name);
            QVERIFY(!name.isEmpty());
            if (f.readOnly)
                continue;
            const std::optional<NameEntry> held = NameRegistry::global().resolve(f.field);
            QVERIFY(held);
            if (auto* e = entry(form, i);
                e && held->field() && held->field()->type == FieldType::String)
                QCOMPARE(e->maxLength(),
                         std::min(held->field()->size, f.picture.mid(2).toInt() > 0
                                                           ? f.picture.mid(2).toInt()
                                                           : held->field()->size));
            if (QPlainTextEdit* m = memo(form, i); m && held->memo()) {
                const int capacity = held->memo()->maxLength;
                m->setPlainText(QString(capacity - 2, u'a'));
                m->moveCursor(QTextCursor::End);
                m->insertPlainText(QStringLiteral("bcdef"));
                QCOMPARE(m->toPlainText().size(), capacity);
                QVERIFY(m->toPlainText().endsWith(u"aabc"));
                m->clear();
            }
        }
        // Every control a screen reader meets has a name.
        for (QWidget* w : form->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w);
            bool inList = false;
            for (QWidget* p = w; p && !inList; p = p->parentWidget())
                inList = qobject_cast<BrowseWindow*>(p);
            if (!control || inList || !w->isVisibleTo(form))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(), w->metaObject()->className());
            QVERIFY2(!a->text(QAccessible::Name).contains(u'&'),
                     qPrintable(a->text(QAccessible::Name)));
        }
        files.presenter.setNextAnswer(ButtonNo);
        form->cancelButton()->click();
        QTRY_VERIFY(call.isReady());
    }
};

QTEST_MAIN(TestFormsOnScreen)
#include "test_forms_on_screen.moc"
