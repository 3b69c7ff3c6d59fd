// The form window offscreen with real widgets over real data files.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "engine/clock.h"
#include "engine/widgets/form_window.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace koral;

namespace {

FormDecl categoriesForm()
{
    FormDecl d;
    d.procedure = QStringLiteral("WINDOWWEBTYPES");
    d.file = QStringLiteral("WEBTYPES");
    d.primaryKey = QStringLiteral("WEB:TypeKEY");
    d.title = QStringLiteral("Update Categories");
    d.addingText = QStringLiteral("Adding a Web Site Category");
    d.changingText = QStringLiteral("Changing a Web Site Category");
    d.titleField = QStringLiteral("WEB:TYPE");
    FormTabDecl general;
    general.text = QStringLiteral("&General");
    general.fields = {
        formEntry(QStringLiteral("&Category :"), QStringLiteral("WEB:TYPE"),
                  QStringLiteral("@s100")),
        formMemo(QStringLiteral("&Description :"), QStringLiteral("WEB:NOTE")),
        formCheck(QStringLiteral(" Category is important"), QStringLiteral("WEB:IMPORTANCE")),
        formDate(QStringLiteral("&Updated :"), QStringLiteral("WEB:DATE_UPDATED"), true)};
    d.tabs.push_back(general);
    d.primeToday = {QStringLiteral("WEB:DATE_ENTERED"), QStringLiteral("WEB:DATE_UPDATED")};
    return d;
}

constexpr int TypeField = 0, NoteField = 1, ImportanceField = 2, UpdatedField = 3;

} // namespace

class TestFormWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_saved;
    std::unique_ptr<ScriptedPresenter> m_presenter;
    std::unique_ptr<StandardMessages> m_messages;
    std::unique_ptr<CountedOpen> m_opener;
    std::unique_ptr<DataContext> m_context;
    FormDecl m_decl = categoriesForm();
    KeyedFile* m_types = nullptr;

    // A call of the form as its browse makes it; the window found while open.
    struct Running
    {
        bool done = false;
        FormOutcome outcome;
        QCoro::Task<> task;
    };
    std::unique_ptr<Running> start(int request)
    {
        auto r = std::make_unique<Running>();
        Running* p = r.get();
        r->task = [](TestFormWindow* self, Running* p, int request) -> QCoro::Task<> {
            p->outcome =
                co_await FormWindow::call(self->m_decl, *self->m_context, *self->m_opener, request);
            p->done = true;
        }(this, p, request);
        return r;
    }
    FormWindow* window() const { return FormWindow::openWindowOf(m_decl.procedure); }
    QLineEdit* entry(int field) const { return qobject_cast<QLineEdit*>(window()->control(field)); }

    void readType(const QString& type)
    {
        m_types->buffer().clear();
        m_types->buffer().setValue(QStringLiteral("WEB:TYPE"), type);
        m_types->watch();
        QCOMPARE(m_types->get(QStringLiteral("WEB:TypeKEY")), int(NoError));
    }
    QStringList storedTypes()
    {
        QStringList out;
        KeyedFile f(m_types->decl());
        f.open();
        f.set(QStringLiteral("WEB:TypeKEY"));
        while (f.next() == NoError)
            out << f.buffer().value(QStringLiteral("WEB:TYPE")).toString();
        return out;
    }
    QStringList captions() const
    {
        QStringList out;
        for (const MessageRequest& r : m_presenter->shown())
            out << r.caption;
        return out;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_saved = QDir::currentPath();
        const QString sub = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QDir().mkpath(sub);
        QDir::setCurrent(sub);
        clock::setFixedNow(QDateTime(QDate(2026, 12, 24), QTime(21, 5)));
        FormEngine::forgetAll();
        m_presenter = std::make_unique<ScriptedPresenter>();
        m_messages = std::make_unique<StandardMessages>(*m_presenter);
        m_opener = std::make_unique<CountedOpen>(*m_messages);
        m_context = std::make_unique<DataContext>(Edition::Full);
        m_types = m_context->file(QStringLiteral("WEBTYPES"));
        m_opener->open(*m_types);
        m_types->buffer().clear();
        m_types->buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("News"));
        QCOMPARE(m_types->add(), int(NoError));
    }
    void cleanup()
    {
        QTRY_VERIFY(!window());
        m_opener->close(*m_types);
        m_opener->closeAll();
        m_context.reset();
        FormWindow::setDatePicker({});
        clock::clearFixedNow();
        QDir::setCurrent(m_saved);
    }

    // The window built from the declaration: tabs, prompts bound to their
    // controls, the calendar button, OK / Cancel / Help; typing and OK add.
    void insertThroughTheWindow()
    {
        m_types->buffer().clear();
        auto run = start(GlobalCodes::InsertRecord);
        QVERIFY(window());
        FormWindow* w = window();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Update Categories  (New)"));
        QCOMPARE(w->sheet()->tabText(0), QStringLiteral("&General"));
        QCOMPARE(w->prompt(TypeField)->text(), QStringLiteral("&Category :"));
        QCOMPARE(w->prompt(TypeField)->buddy(), w->control(TypeField));
        QCOMPARE(w->control(TypeField)->accessibleName(), QStringLiteral("Category"));
        QVERIFY(qobject_cast<QPlainTextEdit*>(w->control(NoteField)));
        QCOMPARE(qobject_cast<QCheckBox*>(w->control(ImportanceField))->text(),
                 QStringLiteral(" Category is important"));
        QCOMPARE(w->calendarButton(UpdatedField)->toolTip(), QStringLiteral("Select date"));
        QCOMPARE(entry(UpdatedField)->text(), QStringLiteral("24/12/2026"));
        QCOMPARE(entry(TypeField)->maxLength(), 100);
        QVERIFY(w->okButton() && w->cancelButton() && w->helpButton());
        QVERIFY(w->isBrowseButtonEnabled(NextRecordButton));

        QTest::keyClicks(entry(TypeField), QStringLiteral("Music"));
        qobject_cast<QCheckBox*>(w->control(ImportanceField))->click();
        m_presenter->setNextAnswer(ButtonNo);
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
        QCOMPARE(run->outcome.response, 1);
        QCOMPARE(captions(), QStringList{"Record Added"});
        QCOMPARE(storedTypes(), (QStringList{"Music", "News"}));
        QVERIFY(!m_types->buffer().value(QStringLiteral("WEB:IMPORTANCE")).toString().isEmpty());
    }

    // Typing and closing with the close box asks; Yes saves as OK would.
    void closeBoxAsks()
    {
        readType(QStringLiteral("News"));
        auto run = start(GlobalCodes::ChangeRecord);
        QVERIFY(window());
        QCOMPARE(window()->windowTitle(), QStringLiteral("Update Categories  (News)"));
        qobject_cast<QPlainTextEdit*>(window()->control(NoteField))
            ->setPlainText(QStringLiteral("typed"));
        m_presenter->setNextAnswer(ButtonYes);
        window()->close();
        QTRY_VERIFY(run->done);
        QCOMPARE(captions(), QStringList{"Update Cancelled"});
        QCOMPARE(run->outcome.response, 1);
        readType(QStringLiteral("News"));
        QCOMPARE(m_types->buffer().value(QStringLiteral("WEB:NOTE")).toString(),
                 QStringLiteral("typed"));
    }

    // A bad date is refused with a message; the text stays and has the focus.
    // The calendar button writes the date picked; Ctrl+' recalls the last save.
    void refusedEntryCalendarAndHistory()
    {
        readType(QStringLiteral("News"));
        auto run = start(GlobalCodes::ChangeRecord);
        QVERIFY(window());
        FormWindow* w = window();
        w->activateWindow();
        entry(UpdatedField)->setText(QStringLiteral("31/02/2001"));
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QCOMPARE(captions(), QStringList{"Invalid Entry"});
        QCOMPARE(entry(UpdatedField)->text(), QStringLiteral("31/02/2001"));
        QCOMPARE(w->focusedField(), UpdatedField);
        QVERIFY(!run->done);

        FormWindow::setDatePicker([](QWidget*, qint32) -> QCoro::Task<qint32> {
            co_return clock::dayNumber(2, 1, 2027);
        });
        QTest::mouseClick(w->calendarButton(UpdatedField), Qt::LeftButton);
        QTRY_COMPARE(entry(UpdatedField)->text(), QStringLiteral("02/01/2027"));

        entry(TypeField)->setText(QStringLiteral("Press"));
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
        QTRY_VERIFY(!window());

        m_types->buffer().clear();
        auto again = start(GlobalCodes::InsertRecord);
        QVERIFY(window());
        window()->focusField(TypeField);
        QTest::keyClick(entry(TypeField), Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(entry(TypeField)->text(), QStringLiteral("Press"));
        m_presenter->setNextAnswer(ButtonNo);
        QTest::mouseClick(window()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(again->done);
        QCOMPARE(again->outcome.response, 2);
    }

    // The controls follow the window's size through the resizer.
    void resizedWindowScalesTheSheet()
    {
        m_types->buffer().clear();
        auto run = start(GlobalCodes::InsertRecord);
        FormWindow* w = window();
        QVERIFY(w);
        const QSize before = w->sheet()->size();
        w->resize(w->width() * 2, w->height() * 2);
        QTRY_VERIFY(w->sheet()->width() > before.width() * 3 / 2);
        QVERIFY(w->sheet()->height() > before.height());
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
        QVERIFY(m_presenter->shown().isEmpty());
    }
};

QTEST_MAIN(TestFormWindow)
#include "test_form_window.moc"
