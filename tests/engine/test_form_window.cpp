// The form window offscreen with real widgets over real data files.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "engine/clock.h"
#include "engine/widgets/form_window.h"
#include "test_form_fixture.h"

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
using namespace koral::test;

class TestFormWindow : public QObject
{
    Q_OBJECT

    FormFiles m_files;
    ScriptedPresenter* m_presenter = nullptr;
    FormDecl m_decl = categoriesForm(QStringLiteral("WINDOWWEBTYPES"));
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
            // As a browse calls its form.
            FormWindowCaller caller(self->m_decl, *self->m_files.context, *self->m_files.opener);
            const FormResult r = co_await caller.callForm(request);
            p->outcome = {r.response, r.navigation};
            p->done = true;
        }(this, p, request);
        return r;
    }
    FormWindow* window() const { return FormWindow::openWindowOf(m_decl.procedure); }
    QLineEdit* entry(int field) const { return qobject_cast<QLineEdit*>(window()->control(field)); }

private slots:
    void init()
    {
        m_files.setUp({QStringLiteral("News")});
        m_presenter = m_files.presenter.get();
        m_types = m_files.types;
    }
    void cleanup()
    {
        QTRY_VERIFY(!window());
        FormWindow::setDatePicker({});
        m_files.tearDown();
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
        QCOMPARE(m_files.captions(), QStringList{"Record Added"});
        QCOMPARE(m_files.storedTypes(), (QStringList{"Music", "News"}));
        QVERIFY(!m_types->buffer().value(QStringLiteral("WEB:IMPORTANCE")).toString().isEmpty());
    }

    // Typing and closing with the close box asks; Yes saves as OK would.
    void closeBoxAsks()
    {
        m_files.readType(QStringLiteral("News"));
        auto run = start(GlobalCodes::ChangeRecord);
        QVERIFY(window());
        QCOMPARE(window()->windowTitle(), QStringLiteral("Update Categories  (News)"));
        qobject_cast<QPlainTextEdit*>(window()->control(NoteField))
            ->setPlainText(QStringLiteral("typed"));
        m_presenter->setNextAnswer(ButtonYes);
        window()->close();
        QTRY_VERIFY(run->done);
        QCOMPARE(m_files.captions(), QStringList{"Update Cancelled"});
        QCOMPARE(run->outcome.response, 1);
        m_files.readType(QStringLiteral("News"));
        QCOMPARE(m_types->buffer().value(QStringLiteral("WEB:NOTE")).toString(),
                 QStringLiteral("typed"));
    }

    // A bad date is refused with a message; the text stays and has the focus.
    // The calendar button writes the date picked; Ctrl+' recalls the last save.
    void refusedEntryCalendarAndHistory()
    {
        m_files.readType(QStringLiteral("News"));
        auto run = start(GlobalCodes::ChangeRecord);
        QVERIFY(window());
        FormWindow* w = window();
        w->activateWindow();
        entry(UpdatedField)->setText(QStringLiteral("31/02/2001"));
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QCOMPARE(m_files.captions(), QStringList{"Invalid Entry"});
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
