// The update form engine over real data files, with a fake window and
// scripted answers to every message.

#include "../data/storage_fixture.h"
#include "data/counted_open.h"
#include "data/data_context.h"
#include "engine/clock.h"
#include "engine/form_engine.h"
#include "test_form_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace koral;
using namespace koral::test;

namespace {

// The window as the engine sees it: each control shows the engine's value
// until the test types into it; a redisplay shows the engine's values again.
class FakeView : public FormView
{
public:
    FormEngine* engine = nullptr;
    QHash<int, QVariant> typed;
    int focused = -1;
    int closes = 0;
    int forward = 0;
    int redisplays = 0;
    QPoint at{10, 20};
    qint32 nextDate = 0;
    std::optional<QString> nextFile;
    QString fileStart;

    QVariant fieldInput(int f) const override
    {
        if (typed.contains(f))
            return typed.value(f);
        switch (engine->field(f).control) {
        case FormControl::Check:
            return engine->isTicked(f);
        case FormControl::Drop:
            return engine->dropSelection(engine->field(f).drop);
        case FormControl::Memo:
            return engine->value(engine->field(f).field);
        default:
            return engine->displayText(f);
        }
    }
    int focusedField() const override { return focused; }
    void focusField(int f) override { focused = f; }
    void redisplay() override
    {
        typed.clear();
        ++redisplays;
    }
    void closeWindow() override { ++closes; }
    void bringForward() override { ++forward; }
    QPoint windowPosition() const override { return at; }
    void moveWindow(const QPoint& p) override { at = p; }
    QCoro::Task<qint32> pickDate(int, qint32) override { co_return nextDate; }
    std::optional<QString> chooseFile(const QString&, const QString& start, const QString&) override
    {
        fileStart = start;
        return nextFile;
    }
};

class StandInList : public FormEmbeddedList
{
public:
    const FormEngine* engine = nullptr;
    QString resetName;
    QStringList seen; // the reset value at each refresh
    int updates = 0;
    int presses = 0;
    std::function<void()> onClosing;
    void formRefreshed() override
    {
        seen << engine->bindings().lookup(resetName).value_or(QVariant()).toString();
    }
    void updateBuffers() override { ++updates; }
    bool isBrowseButtonEnabled(int id) const override { return id == NextRecordButton; }
    QString browseButtonText(int id) const override { return QStringLiteral("list"); }
    void browseButtonPressed(int) override { ++presses; }
    void closing() override
    {
        if (onClosing)
            onClosing();
    }
};

} // namespace

// A key-term form whose one drop list offers the categories.
static FormDecl termsWithCategoryDrop(const QString& filter = {})
{
    FormDecl decl;
    decl.procedure = QStringLiteral("TESTKEYTERMS");
    decl.file = QStringLiteral("KEYTERMS");
    decl.primaryKey = QStringLiteral("KEY:KeytermKEY");
    decl.title = QStringLiteral("Update Key Terms");
    decl.titleField = QStringLiteral("KEY:KEYTERM");
    FormTabDecl tab;
    tab.fields = {formDrop(QStringLiteral("&Term :"), QStringLiteral("KEY:KEYTERM"), 0)};
    decl.tabs.push_back(tab);
    FormDropDecl drop;
    drop.file = QStringLiteral("WEBTYPES");
    drop.key = QStringLiteral("WEB:TypeKEY");
    drop.columns = {QStringLiteral("WEB:TYPE")};
    drop.value = drop.variable = QStringLiteral("WEB:TYPE");
    drop.target = QStringLiteral("KEY:KEYTERM");
    drop.filter = filter;
    decl.drops.push_back(drop);
    return decl;
}

class TestFormEngine : public QObject
{
    Q_OBJECT

    FormFiles m_files;
    ScriptedPresenter* m_presenter = nullptr;
    CountedOpen* m_opener = nullptr;
    DataContext* m_context = nullptr;
    FormDecl m_decl;
    std::unique_ptr<FormDecl> m_formDecl;
    std::unique_ptr<FakeView> m_view;
    std::unique_ptr<FormEngine> m_form;
    KeyedFile* m_types = nullptr;

    // A fresh form, as its caller makes one for each call.
    FormEngine& newForm(const FormDecl& decl)
    {
        m_form.reset();
        m_formDecl = std::make_unique<FormDecl>(decl);
        m_view = std::make_unique<FakeView>();
        m_form = std::make_unique<FormEngine>(*m_formDecl, *m_context, *m_opener, *m_view);
        m_view->engine = m_form.get();
        return *m_form;
    }

    // As the browse does before an insert.
    void blankType() { m_types->buffer().clear(); }

    QString text(const char* name) const
    {
        return m_types->buffer().value(QString::fromLatin1(name)).toString();
    }

private slots:
    void init()
    {
        m_files.setUp({QStringLiteral("News"), QStringLiteral("Sport")});
        m_presenter = m_files.presenter.get();
        m_opener = m_files.opener.get();
        m_context = m_files.context.get();
        m_types = m_files.types;
        m_decl = categoriesForm(QStringLiteral("TESTWEBTYPES"));
    }

    void cleanup()
    {
        m_form.reset();
        m_view.reset();
        m_files.tearDown();
    }

    // Priming alone is no change: Cancel at once asks nothing and writes nothing.
    void insertCancelledAtOnce()
    {
        blankType();
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::InsertRecord));
        form.windowOpened();
        QCOMPARE(form.windowTitle(), QStringLiteral("Update Categories  (New)"));
        QCOMPARE(form.actionMessage(), QStringLiteral("Adding a Web Site Category"));
        QCOMPARE(m_types->buffer().value(QStringLiteral("WEB:DATE_ENTERED")).toInt(),
                 clock::today());
        QCOMPARE(form.displayText(UpdatedField), QStringLiteral("24/12/2026"));
        QCOMPARE(m_view->focused, TypeField);
        form.cancelPressed();
        QVERIFY(form.isClosed());
        QCOMPARE(m_view->closes, 1);
        QCOMPARE(form.outcome().response, 2);
        QVERIFY(m_presenter->shown().isEmpty());
        QCOMPARE(m_files.storedTypes(), (QStringList{"News", "Sport"}));
    }

    // "Save record and add another" (or OK), then Yes or No to "Record Added".
    void insertAddAnother_data()
    {
        QTest::addColumn<int>("press"); // 0: OK, else the toolbar button
        QTest::addColumn<int>("answer");
        QTest::newRow("toolbar 2008, Yes") << int(NextRecordButton) << int(ButtonYes);
        QTest::newRow("toolbar 2000, No") << int(InsertButton) << int(ButtonNo);
        QTest::newRow("OK, No") << 0 << int(ButtonNo);
    }
    void insertAddAnother()
    {
        QFETCH(int, press);
        QFETCH(int, answer);
        blankType();
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::InsertRecord));
        form.windowOpened();
        QVERIFY(form.isBrowseButtonEnabled(NextRecordButton));
        QCOMPARE(form.browseButtonText(NextRecordButton),
                 QStringLiteral("Save record and add another"));
        m_view->typed[TypeField] = QStringLiteral("Music");
        m_view->typed[ImportanceField] = true;
        m_presenter->setNextAnswer(answer);
        if (press)
            form.browseButtonPressed(press);
        else
            form.okPressed();
        QCOMPARE(m_files.captions(), QStringList{"Record Added"});
        QCOMPARE(m_files.storedTypes(), (QStringList{"Music", "News", "Sport"}));
        QCOMPARE(form.navigation(), 0);
        if (answer == ButtonYes) {
            // Open again on a freshly primed record, which is no change.
            QVERIFY(!form.isClosed());
            QCOMPARE(text("WEB:TYPE"), QString());
            QCOMPARE(text("WEB:IMPORTANCE"), QString());
            QCOMPARE(m_types->buffer().value(QStringLiteral("WEB:DATE_UPDATED")).toInt(),
                     clock::today());
            QVERIFY(!form.recordChanged());
            QCOMPARE(m_view->focused, TypeField);
            form.cancelPressed();
            QCOMPARE(m_presenter->shown().size(), 1);
        }
        QVERIFY(form.isClosed());
        // The caller finds the added record in the buffer and positions on it.
        QCOMPARE(form.outcome().response, 1);
        QCOMPARE(form.outcome().navigation, 0);
        QCOMPARE(text("WEB:TYPE"), QStringLiteral("Music"));
        QCOMPARE(m_types->currentRow(), m_types->position().row);
        QVERIFY(m_types->currentRow() != 0);
    }

    // A clash on the primary key names the key and keeps the input.
    void duplicateKey()
    {
        blankType();
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::InsertRecord));
        form.windowOpened();
        m_view->typed[TypeField] = QStringLiteral("NEWS ");
        m_view->typed[NoteField] = QStringLiteral("typed note");
        form.browseButtonPressed(NextRecordButton);
        QCOMPARE(m_files.captions(), QStringList{"Duplicate Key Error"});
        QCOMPARE(
            m_presenter->shown().first().text,
            QStringLiteral("Adding this record creates a duplicate entry for the key:WEB:TypeKEY"));
        QVERIFY(!form.isClosed());
        QCOMPARE(form.navigation(), 0);
        QCOMPARE(m_view->focused, TypeField);
        QCOMPARE(form.displayText(TypeField), QStringLiteral("NEWS"));
        QCOMPARE(text("WEB:NOTE"), QStringLiteral("typed note"));
        QCOMPARE(m_files.storedTypes(), (QStringList{"News", "Sport"}));

        m_view->typed[TypeField] = QStringLiteral("Weather");
        m_presenter->setNextAnswer(ButtonNo);
        form.okPressed();
        QCOMPARE(m_files.storedTypes(), (QStringList{"News", "Sport", "Weather"}));
        QCOMPARE(form.outcome().response, 1);
    }

    // OK or "Save changes and go to next record", with and without a change.
    void saveAndNavigate_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("response");
        QTest::newRow("OK, no change") << 0 << false << 1;
        QTest::newRow("OK, renamed") << 0 << true << 1;
        QTest::newRow("next, no change") << int(NextRecordButton) << false << 2;
        QTest::newRow("next, renamed") << int(NextRecordButton) << true << 1;
        QTest::newRow("last, renamed") << int(LastPageButton) << true << 1;
    }
    void saveAndNavigate()
    {
        QFETCH(int, press);
        QFETCH(bool, change);
        QFETCH(int, response);
        // An item that uses the category carries a rename.
        KeyedFile* items = m_context->file(QStringLiteral("NETADDR"));
        m_opener->open(*items);
        items->buffer().clear();
        items->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("I1"));
        items->buffer().setValue(QStringLiteral("NET:TYPE"), QStringLiteral("News"));
        QCOMPARE(items->add(), int(NoError));

        m_files.readType(QStringLiteral("News"));
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();
        QCOMPARE(form.windowTitle(), QStringLiteral("Update Categories  (News)"));
        QCOMPARE(form.browseButtonText(NextRecordButton),
                 QStringLiteral("Save changes and go to next record"));
        if (change)
            m_view->typed[TypeField] = QStringLiteral("Press");
        if (press)
            form.browseButtonPressed(press);
        else
            form.okPressed();
        QVERIFY(form.isClosed());
        QVERIFY(m_presenter->shown().isEmpty());
        QCOMPARE(form.outcome().response, response);
        QCOMPARE(form.outcome().navigation, press);
        QCOMPARE(m_files.storedTypes(),
                 (change ? QStringList{"Press", "Sport"} : QStringList{"News", "Sport"}));
        items->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("I1"));
        QCOMPARE(items->get(QStringLiteral("NET:NetAddrIDKey")), int(NoError));
        QCOMPARE(items->buffer().value(QStringLiteral("NET:TYPE")).toString(),
                 change ? QStringLiteral("Press") : QStringLiteral("News"));
        m_opener->close(*items);
    }

    // A failed update offers to try again: Yes retries, No leaves, Cancel stays.
    void updateFails_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No") << QList<int>{ButtonNo} << true;
        QTest::newRow("Cancel") << QList<int>{ButtonCancel} << false;
        QTest::newRow("Yes, then No") << QList<int>{ButtonYes, ButtonNo} << true;
    }
    void updateFails()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, closed);
        m_files.readType(QStringLiteral("News"));
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();
        m_view->typed[TypeField] = QStringLiteral("sport"); // clashes: the write fails
        for (int a : answers)
            m_presenter->setNextAnswer(ButtonOk), m_presenter->setNextAnswer(a);
        form.browseButtonPressed(NextRecordButton);
        QStringList expected;
        for (int i = 0; i < answers.size(); ++i)
            expected << "Update Operation Error"
                     << "Record Update Error";
        QCOMPARE(m_files.captions(), expected);
        QCOMPARE(form.isClosed(), closed);
        QCOMPARE(form.outcome().response, 2);
        QCOMPARE(form.navigation(), closed ? int(NextRecordButton) : 0);
        if (!closed) {
            QCOMPARE(text("WEB:TYPE"), QStringLiteral("sport")); // the input is kept
            QCOMPARE(m_view->focused, TypeField);
        }
        QCOMPARE(m_files.storedTypes(), (QStringList{"News", "Sport"}));
    }

    // Another station changed the record: message 38, the other version shown,
    // the user's own values recallable, and a further OK saves over it.
    void changedByAnotherStation()
    {
        m_files.readType(QStringLiteral("News"));
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();
        {
            DataContext other(Edition::Full);
            KeyedFile* f = other.file(QStringLiteral("WEBTYPES"));
            QCOMPARE(f->open(), int(NoError));
            f->buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("News"));
            QCOMPARE(f->get(QStringLiteral("WEB:TypeKEY")), int(NoError));
            f->buffer().setMemo(0, QStringLiteral("theirs"));
            QCOMPARE(f->put(), int(NoError));
        }
        m_view->typed[NoteField] = QStringLiteral("mine");
        form.browseButtonPressed(NextRecordButton);
        QCOMPARE(m_files.captions(), QStringList{"Record Was Not Updated"});
        QVERIFY(!form.isClosed());
        QCOMPARE(form.navigation(), 0);
        QCOMPARE(text("WEB:NOTE"), QStringLiteral("theirs"));
        QCOMPARE(
            FormEngine::historyOf(m_decl.procedure)->value(QStringLiteral("WEB:NOTE")).toString(),
            QStringLiteral("mine"));
        m_view->focused = NoteField;
        form.browseButtonPressed(PreviousValueButton);
        QCOMPARE(text("WEB:NOTE"), QStringLiteral("mine"));
        form.okPressed();
        QVERIFY(form.isClosed());
        QCOMPARE(form.outcome().response, 1);
        m_files.readType(QStringLiteral("News"));
        QCOMPARE(text("WEB:NOTE"), QStringLiteral("mine"));
    }

    // Ctrl+' before any save gives the cleared value; after one, the value saved.
    void historyBeforeAndAfterSave()
    {
        m_files.readType(QStringLiteral("News"));
        FormEngine& first = newForm(m_decl);
        QVERIFY(first.open(GlobalCodes::ChangeRecord));
        first.windowOpened();
        m_view->focused = TypeField;
        first.historyKey();
        QCOMPARE(text("WEB:TYPE"), QString());
        m_view->focused = ImportanceField;
        m_view->typed[TypeField] = QStringLiteral("Press");
        m_view->typed[ImportanceField] = true;
        first.okPressed();
        QVERIFY(first.isClosed());

        m_files.readType(QStringLiteral("Sport"));
        FormEngine& second = newForm(m_decl);
        QVERIFY(second.open(GlobalCodes::ChangeRecord));
        second.windowOpened();
        QVERIFY(!second.isTicked(ImportanceField));
        m_view->focused = ImportanceField;
        second.historyKey();
        QVERIFY(second.isTicked(ImportanceField));
        QCOMPARE(text("WEB:TYPE"), QStringLiteral("Sport")); // only the focused field
        m_view->focused = TypeField;
        second.browseButtonPressed(PreviousValueButton);
        QCOMPARE(text("WEB:TYPE"), QStringLiteral("Press"));
    }

    // Typing and closing with the close box asks; Yes saves as OK would.
    void closeWithUnsavedChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("Yes") << int(ButtonYes) << true << QStringList{"News", "Weather"};
        QTest::newRow("No") << int(ButtonNo) << true << QStringList{"News", "Sport"};
        QTest::newRow("Cancel") << int(ButtonCancel) << false << QStringList{"News", "Sport"};
    }
    void closeWithUnsavedChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QStringList, stored);
        m_files.readType(QStringLiteral("Sport"));
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();
        m_view->typed[TypeField] = QStringLiteral("Weather"); // typed, never accepted
        m_presenter->setNextAnswer(answer);
        QCOMPARE(form.closeRequested(), closed);
        QCOMPARE(m_files.captions(), QStringList{"Update Cancelled"});
        QCOMPARE(form.isClosed(), closed);
        QCOMPARE(m_files.storedTypes(), stored);
        QCOMPARE(form.outcome().response, answer == ButtonYes ? 1 : 2);
    }

    // After records were added, any close leaves "completed" and the last added
    // record in the buffer, but only when the window really closes.
    void closeAfterAdding()
    {
        blankType();
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::InsertRecord));
        form.windowOpened();
        m_view->typed[TypeField] = QStringLiteral("Music");
        m_presenter->setNextAnswer(ButtonYes);
        form.okPressed();
        m_view->typed[TypeField] = QStringLiteral("Opera");
        m_presenter->setNextAnswer(ButtonCancel);
        QVERIFY(!form.closeRequested());
        QCOMPARE(text("WEB:TYPE"), QStringLiteral("Opera")); // the new input stays
        m_presenter->setNextAnswer(ButtonNo);
        QVERIFY(form.closeRequested());
        QCOMPARE(form.outcome().response, 1);
        QCOMPARE(text("WEB:TYPE"), QStringLiteral("Music"));
        QCOMPARE(m_files.storedTypes(), (QStringList{"Music", "News", "Sport"}));
    }

    // A delete asks only for the confirmation and never opens the window.
    void deleteRecord_data()
    {
        QTest::addColumn<bool>("used");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("response");
        QTest::newRow("Cancel") << false << QList<int>{ButtonCancel}
                                << QStringList{"Confirm Delete"} << 2;
        QTest::newRow("OK") << false << QList<int>{ButtonOk} << QStringList{"Confirm Delete"} << 1;
        QTest::newRow("used, retried, No")
            << true << QList<int>{ButtonOk, ButtonOk, ButtonYes, ButtonOk, ButtonNo}
            << QStringList{"Confirm Delete", "Referential Integrity Delete Error",
                           "Record Update Error", "Referential Integrity Delete Error",
                           "Record Update Error"}
            << 2;
    }
    void deleteRecord()
    {
        QFETCH(bool, used);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, captions);
        QFETCH(int, response);
        if (used) {
            KeyedFile* items = m_context->file(QStringLiteral("NETADDR"));
            m_opener->open(*items);
            items->buffer().clear();
            items->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("I1"));
            items->buffer().setValue(QStringLiteral("NET:TYPE"), QStringLiteral("Sport"));
            QCOMPARE(items->add(), int(NoError));
            m_opener->close(*items);
        }
        for (int a : answers)
            m_presenter->setNextAnswer(a);
        m_files.readType(QStringLiteral("Sport"));
        FormEngine& form = newForm(m_decl);
        QVERIFY(!form.open(GlobalCodes::DeleteRecord));
        QVERIFY(form.isClosed());
        QCOMPARE(m_view->closes, 0);
        QCOMPARE(m_view->redisplays, 0);
        QCOMPARE(m_files.captions(), captions);
        QCOMPARE(form.outcome().response, response);
        QCOMPARE(m_files.storedTypes(),
                 (response == 1 ? QStringList{"News"} : QStringList{"News", "Sport"}));
    }

    // Entries go through their pictures: a bad date is refused with a clear
    // message, the focus goes to it, nothing is lost or saved.
    void entryRefused()
    {
        m_files.readType(QStringLiteral("News"));
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();
        m_view->typed[NoteField] = QStringLiteral("kept");
        m_view->typed[UpdatedField] = QStringLiteral("31/02/2001");
        form.okPressed();
        QCOMPARE(m_files.captions(), QStringList{"Invalid Entry"});
        QVERIFY(m_presenter->shown().first().text.startsWith(QStringLiteral("Updated :|")));
        QVERIFY(!form.isClosed());
        QCOMPARE(m_view->focused, UpdatedField);
        QCOMPARE(m_view->fieldInput(UpdatedField).toString(), QStringLiteral("31/02/2001"));
        QCOMPARE(text("WEB:NOTE"), QStringLiteral("kept"));
        QVERIFY(!FormEngine::historyOf(m_decl.procedure)
                     ->value(QStringLiteral("WEB:NOTE"))
                     .toString()
                     .size());
        // Closing asks, since what the control holds is a change.
        m_presenter->setNextAnswer(ButtonCancel);
        QVERIFY(!form.closeRequested());
        m_view->typed[UpdatedField] = QStringLiteral("1/3/2001");
        form.okPressed();
        QVERIFY(form.isClosed());
        m_files.readType(QStringLiteral("News"));
        QCOMPARE(m_types->buffer().value(QStringLiteral("WEB:DATE_UPDATED")).toInt(),
                 clock::dayNumber(1, 3, 2001));
    }

    // A number its picture takes but its DECIMAL(11,2) field cannot hold is
    // refused as a bad date is, never stored as another number.
    void entryTooLargeForItsField()
    {
        KeyedFile* income = m_context->file(QStringLiteral("INCOME"));
        m_opener->open(*income);
        income->buffer().clear();
        FormDecl d;
        d.procedure = QStringLiteral("TESTINCOME");
        d.file = QStringLiteral("INCOME");
        d.primaryKey = QStringLiteral("INC:INCOMEIDKEY");
        d.title = QStringLiteral("Update Income");
        d.titleField = QStringLiteral("INC:INCOME_ID");
        FormTabDecl general;
        general.text = QStringLiteral("&General");
        general.fields = {
            formEntry(QStringLiteral("&Income :"), QStringLiteral("INC:INCOME_ID"),
                      QStringLiteral("@s10")),
            formEntry(QStringLiteral("&Amount :"), QStringLiteral("INC:AMOUNT"),
                      QStringLiteral("@n-17.2")),
            formEntry(QStringLiteral("&Tax :"), QStringLiteral("INC:TAX"), QString())};
        d.tabs.push_back(general);
        FormEngine& form = newForm(d);
        QVERIFY(form.open(GlobalCodes::InsertRecord));
        form.windowOpened();
        m_view->typed[0] = QStringLiteral("I1");
        m_view->typed[1] = QStringLiteral("1,000,000,000.00");
        form.okPressed();
        QCOMPARE(m_files.captions(), QStringList{"Invalid Entry"});
        QVERIFY(m_presenter->shown().first().text.startsWith(QStringLiteral("Amount :|")));
        QVERIFY(!form.isClosed());
        QCOMPARE(m_view->focused, 1);
        QCOMPARE(income->buffer().decimalUnits(6), 0);
        m_view->typed[1] = QStringLiteral("999,999,999.99");
        m_view->typed[2] = QStringLiteral("100000"); // TAX is DECIMAL(7,2), no picture
        form.okPressed();
        QCOMPARE(m_files.captions(), (QStringList{"Invalid Entry", "Invalid Entry"}));
        QVERIFY(m_presenter->shown().last().text.startsWith(QStringLiteral("Tax :|")));
        QCOMPARE(m_view->focused, 2);
        m_view->typed[2] = QStringLiteral("99999.99");
        m_presenter->setNextAnswer(ButtonNo); // no further record
        form.okPressed();
        QCOMPARE(m_files.captions().last(), QStringLiteral("Record Added"));
        QVERIFY(form.isClosed());
        KeyedFile stored(income->decl());
        QCOMPARE(stored.open(), 0);
        stored.buffer().setValue(QStringLiteral("INC:INCOME_ID"), QStringLiteral("I1"));
        QCOMPARE(stored.get(QStringLiteral("INC:INCOMEIDKEY")), 0);
        QCOMPARE(stored.buffer().value(QStringLiteral("INC:AMOUNT")).toString(),
                 QStringLiteral("999999999.99"));
        QCOMPARE(stored.buffer().value(QStringLiteral("INC:TAX")).toString(),
                 QStringLiteral("99999.99"));
        m_form.reset();
        m_opener->close(*income);
    }

    // The form-mode toolbar by request.
    void toolbarStates_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QList<int>>("enabled");
        QTest::newRow("insert") << int(GlobalCodes::InsertRecord)
                                << QList<int>{2000, 2008, 2011, 2012};
        QTest::newRow("change") << int(GlobalCodes::ChangeRecord)
                                << QList<int>{2000, 2004, 2005, 2006, 2007, 2008, 2009, 2011, 2012};
    }
    void toolbarStates()
    {
        QFETCH(int, request);
        QFETCH(QList<int>, enabled);
        if (request == GlobalCodes::ChangeRecord)
            m_files.readType(QStringLiteral("News"));
        else
            blankType();
        FormEngine& form = newForm(m_decl);
        QVERIFY(form.open(request));
        form.windowOpened();
        QList<int> on;
        for (int id = FirstBrowseButton; id <= LastBrowseButton; ++id)
            if (form.isBrowseButtonEnabled(id))
                on << id;
        QCOMPARE(on, enabled);
        QCOMPARE(form.toolbarMode(), 1);
        form.cancelPressed();
        QVERIFY(!form.isBrowseButtonEnabled(InsertButton));
    }

    // One window per form: a second start brings the first forward. The
    // window position is kept for later calls.
    void singleInstanceAndPosition()
    {
        m_files.readType(QStringLiteral("News"));
        FormEngine& first = newForm(m_decl);
        QVERIFY(first.open(GlobalCodes::ChangeRecord));
        QCOMPARE(FormEngine::positionOf(m_decl.procedure), QPoint(10, 20));
        first.windowMoved(QPoint(300, 200));
        FakeView otherView;
        FormEngine second(m_decl, *m_context, *m_opener, otherView, 2);
        otherView.engine = &second;
        QVERIFY(!second.open(GlobalCodes::ChangeRecord));
        QCOMPARE(second.outcome().response, 2);
        QCOMPARE(m_view->forward, 1);
        first.cancelPressed();

        FormEngine& third = newForm(m_decl);
        QVERIFY(third.open(GlobalCodes::ChangeRecord));
        QCOMPARE(m_view->at, QPoint(300, 200));
    }

    // The calendar button writes the chosen date; the file button the file.
    void calendarAndFileButtons()
    {
        FormDecl decl = m_decl;
        decl.tabs[0].fields[NoteField].control = FormControl::Entry;
        decl.tabs[0].fields[NoteField].fileButton = true;
        m_files.readType(QStringLiteral("News"));
        FormEngine& form = newForm(decl);
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();
        m_view->nextDate = clock::dayNumber(5, 6, 2027);
        QCoro::waitFor(form.calendarPressed(UpdatedField));
        QCOMPARE(form.displayText(UpdatedField), QStringLiteral("05/06/2027"));
        m_types->buffer().setValue(QStringLiteral("WEB:NOTE"), QStringLiteral("/tmp/start.txt"));
        form.fileButtonPressed(NoteField);
        QCOMPARE(m_view->fileStart, QStringLiteral("/tmp/start.txt"));
        QCOMPARE(text("WEB:NOTE"), QStringLiteral("/tmp/start.txt")); // cancelled
        m_view->nextFile = QStringLiteral("/data/chosen.pdf");
        form.fileButtonPressed(NoteField);
        QCOMPARE(text("WEB:NOTE"), QStringLiteral("/data/chosen.pdf"));
        QVERIFY(form.recordChanged());
    }

    // Drop lists filled from a file, a display lookup beside the coded field,
    // and an embedded list whose reset name follows the form's field.
    void dropListsLookupsAndLists()
    {
        m_files.addType(QStringLiteral("Arts"));
        KeyedFile* terms = m_context->file(QStringLiteral("KEYTERMS"));
        m_opener->open(*terms);
        for (const char* t : {"zeta", "Alpha", "beta"}) {
            terms->buffer().clear();
            terms->buffer().setValue(QStringLiteral("KEY:KEYTERM"), QString::fromLatin1(t));
            QCOMPARE(terms->add(), int(NoError));
        }
        FormDecl decl;
        decl.procedure = QStringLiteral("TESTNETADDR");
        decl.file = QStringLiteral("NETADDR");
        decl.primaryKey = QStringLiteral("NET:NetAddrIDKey");
        decl.title = QStringLiteral("Update Items");
        decl.titleField = QStringLiteral("NET:NETADDR_ID");
        FormTabDecl tab;
        tab.fields = {formEntry(QStringLiteral("&ID :"), QStringLiteral("NET:NETADDR_ID"),
                                QStringLiteral("@s10")),
                      formDrop(QStringLiteral("Category :"), QStringLiteral("WEB:TYPE"), 0),
                      formDrop(QStringLiteral("Key term :"), QStringLiteral("NET:KEYTERM"), 1)};
        decl.tabs.push_back(tab);
        decl.drops.push_back({QStringLiteral("WEBTYPES"),
                              QStringLiteral("WEB:TypeKEY"),
                              {QStringLiteral("WEB:TYPE")},
                              QStringLiteral("WEB:TYPE"),
                              QStringLiteral("WEB:TYPE"),
                              QStringLiteral("NET:TYPE")});
        decl.drops.push_back({QStringLiteral("KEYTERMS"),
                              QStringLiteral("KEY:KeytermKEY"),
                              {QStringLiteral("KEY:KEYTERM")},
                              QStringLiteral("KEY:KEYTERM"),
                              QStringLiteral("NET:KEYTERM"),
                              QStringLiteral("NET:KEYTERM"),
                              true});
        decl.lookups.push_back({QStringLiteral("NET:TYPE"), QStringLiteral("WEBTYPES"),
                                QStringLiteral("WEB:TYPE"), QStringLiteral("WEB:TypeKEY")});
        FormListDecl pages;
        pages.file = QStringLiteral("WEBPAGES");
        pages.key = QStringLiteral("WEB1:NETADDRKEY");
        pages.resetName = QStringLiteral("BRW13::Sort1:Reset:NET:NETADDR_ID");
        pages.resetField = QStringLiteral("NET:NETADDR_ID");
        pages.takesToolbar = true;
        decl.lists.push_back(pages);

        KeyedFile* items = m_context->file(QStringLiteral("NETADDR"));
        m_opener->open(*items);
        items->buffer().clear();
        items->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("I1"));
        items->buffer().setValue(QStringLiteral("NET:TYPE"), QStringLiteral("Sport"));
        items->buffer().setValue(QStringLiteral("NET:KEYTERM"), QStringLiteral("beta"));
        QCOMPARE(items->add(), int(NoError));
        items->watch();
        QCOMPARE(items->get(QStringLiteral("NET:NetAddrIDKey")), int(NoError));

        m_view = std::make_unique<FakeView>();
        FormEngine form(decl, *m_context, *m_opener, *m_view);
        m_view->engine = &form;
        StandInList list;
        list.engine = &form;
        list.resetName = pages.resetName;
        form.setEmbeddedList(0, &list);
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();

        auto columns = [&](int drop) {
            QStringList out;
            for (const FormDropEntry& e : form.dropEntries(drop))
                out << e.columns.value(0);
            return out;
        };
        QCOMPARE(columns(0), (QStringList{"Arts", "News", "Sport"})); // key order
        QCOMPARE(columns(1), (QStringList{"Alpha", "beta", "zeta"})); // sorted by first column
        QCOMPARE(form.dropSelection(0), 2); // the lookup put NET:TYPE's category in WEB:TYPE
        QCOMPARE(form.dropSelection(1), 1);
        QCOMPARE(form.displayText(1), QStringLiteral("Sport"));

        m_view->typed[1] = 0; // choose "Arts"
        form.dropChosen(1, 0);
        QCOMPARE(items->buffer().value(QStringLiteral("NET:TYPE")).toString(),
                 QStringLiteral("Arts"));
        QCOMPARE(m_types->buffer().value(QStringLiteral("WEB:TYPE")).toString(),
                 QStringLiteral("Arts"));

        // A coded value with no related record clears the related buffer.
        items->buffer().setValue(QStringLiteral("NET:TYPE"), QStringLiteral("Gone"));
        form.gainFocus();
        QCOMPARE(m_types->buffer().value(QStringLiteral("WEB:TYPE")).toString(), QString());
        QCOMPARE(form.dropSelection(0), -1);
        // (A save names a category that is there.)
        items->buffer().setValue(QStringLiteral("NET:TYPE"), QStringLiteral("Arts"));

        // The list follows the form's key field and owns the toolbar.
        m_view->typed[0] = QStringLiteral("I2");
        form.fieldAccepted(0);
        QCOMPARE(list.seen.last(), QStringLiteral("I2"));
        QCOMPARE(form.toolbarMode(), 2);
        QCOMPARE(form.browseButtonText(NextRecordButton), QStringLiteral("list"));
        form.browseButtonPressed(NextRecordButton);
        QCOMPARE(list.presses, 1);
        QVERIFY(!form.isClosed());
        form.takeToolbar();
        QCOMPARE(form.browseButtonText(NextRecordButton),
                 QStringLiteral("Save changes and go to next record"));
        form.okPressed();
        QCOMPARE(list.updates, 1);
        QVERIFY(form.isClosed());
        QCOMPARE(form.outcome().response, 1);
        m_opener->close(*items);
        m_opener->close(*terms);
    }

    // Selecting a tab: the first takes the toolbar back for the form, a list's
    // tab hands it to its list where the list takes it. Closing tells the
    // lists before the files they read are closed.
    void tabsAndEmbeddedListClosing()
    {
        FormDecl decl = m_decl;
        decl.retakeToolbarOnFirstTab = true;
        FormListDecl items;
        items.file = QStringLiteral("NETADDR");
        items.key = QStringLiteral("NET:TYPEKEY");
        items.resetName = QStringLiteral("BRW2::Sort1:Reset:WEB:TYPE");
        items.resetField = QStringLiteral("WEB:TYPE");
        items.takesToolbar = true;
        decl.lists = {items, items};
        decl.lists[1].takesToolbar = false;
        FormTabDecl listed, plain;
        listed.text = QStringLiteral("&Items");
        listed.list = 0;
        plain.text = QStringLiteral("&Others");
        plain.list = 1;
        decl.tabs.push_back(listed);
        decl.tabs.push_back(plain);

        m_files.readType(QStringLiteral("News"));
        FormEngine& form = newForm(decl);
        StandInList lists[2];
        QList<int> usageAtClosing;
        for (int i = 0; i < 2; ++i) {
            lists[i].engine = &form;
            lists[i].resetName = items.resetName;
            lists[i].onClosing = [&] {
                usageAtClosing << m_opener->usage(QStringLiteral("NETADDR"));
            };
            form.setEmbeddedList(i, &lists[i]);
        }
        QVERIFY(form.open(GlobalCodes::ChangeRecord));
        form.windowOpened();
        QCOMPARE(form.toolbarMode(), 2); // given to the list as the window opened

        struct Step
        {
            int tab;
            int mode;
        };
        for (const Step& step : {Step{0, 1}, Step{2, 1}, Step{1, 2}, Step{0, 1}, Step{0, 1}}) {
            form.tabSelected(step.tab);
            QCOMPARE(form.toolbarMode(), step.mode);
        }
        QCOMPARE(form.browseButtonText(NextRecordButton),
                 QStringLiteral("Save changes and go to next record"));

        const int usageOpen = m_opener->usage(QStringLiteral("NETADDR"));
        QVERIFY(usageOpen > 0);
        form.cancelPressed();
        QVERIFY(form.isClosed());
        QCOMPARE(usageAtClosing, (QList<int>{usageOpen, usageOpen}));
        QCOMPARE(m_opener->usage(QStringLiteral("NETADDR")), 0);
    }

    // A drop list's filter limits its entries; one that cannot be applied
    // shows "View Open Error" and the list goes on with every record.
    void dropListFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("none") << QString() << QStringList{"News", "Sport"} << QStringList{};
        QTest::newRow("applied") << QStringLiteral("UPPER(WEB:TYPE) <> 'NEWS'")
                                 << QStringList{"Sport"} << QStringList{};
        QTest::newRow("does not parse")
            << QStringLiteral("UPPER(WEB:TYPE = 'NEWS'") << QStringList{"News", "Sport"}
            << QStringList{"View Open Error"};
    }
    void dropListFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, captions);
        const FormDecl decl = termsWithCategoryDrop(filter);

        m_context->file(QStringLiteral("KEYTERMS"))->buffer().clear();
        m_types->buffer().clear();
        FormEngine& form = newForm(decl);
        QVERIFY(form.open(GlobalCodes::InsertRecord));
        form.windowOpened();
        QVERIFY(!form.isClosed());
        QStringList shown;
        for (const FormDropEntry& e : form.dropEntries(0))
            shown << e.columns.value(0);
        QCOMPARE(shown, entries);
        QCOMPARE(m_files.captions(), captions);
        QCOMPARE(form.dropSelection(0), 0);
        form.cancelPressed();
    }

    // A drop list that meets damaged keys while it reads them: message 2, the
    // keys are rebuilt, and the list holds every record.
    void dropListReadsPastDamagedKeys()
    {
        const int count = 6000;
        m_types->stream();
        for (int i = 0; i < count; ++i)
            m_files.addType(QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0')));
        m_types->flush();
        const QString path = m_types->path();
        m_opener->close(*m_types); // the disk is damaged between two runs
        QVERIFY(damagePage(path, pageOf(path, QStringLiteral("TypeKEY"), false)));
        m_opener->open(*m_types);
        QVERIFY(m_presenter->shown().isEmpty());
        FormEngine& form = newForm(termsWithCategoryDrop());
        QVERIFY(form.open(GlobalCodes::InsertRecord));
        form.windowOpened();
        QVERIFY(!form.isClosed());
        QCOMPARE(m_files.captions(), QStringList{"Invalid Key"});
        QCOMPARE(int(form.dropEntries(0).size()), count + 2);
        form.cancelPressed();
        QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
    }

    // The awaitable call: a FormCaller awaits it and reads the outcome.
    void awaitedCall()
    {
        m_files.readType(QStringLiteral("News"));
        FormEngine& form = newForm(m_decl);
        bool done = false;
        FormOutcome result;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await form.call(GlobalCodes::ChangeRecord);
            done = true;
        };
        auto task = run();
        QVERIFY(!done);
        QVERIFY(form.isOpen());
        m_view->typed[TypeField] = QStringLiteral("Press");
        form.browseButtonPressed(PriorRecordButton);
        QTRY_VERIFY(done);
        QCOMPARE(result.response, 1);
        QCOMPARE(result.navigation, int(PriorRecordButton));
    }
};

QTEST_MAIN(TestFormEngine)
#include "test_form_engine.moc"
