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
#include <QSignalSpy>
#include <QTabBar>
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
        FormWindow::setHelpAction({});
        m_decl = categoriesForm(QStringLiteral("WINDOWWEBTYPES"));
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

    // The status bar shows the weekday and date, and the time, and the
    // window timer rewrites them.
    void statusBarFollowsTheClock()
    {
        m_types->buffer().clear();
        auto run = start(GlobalCodes::InsertRecord);
        FormWindow* w = window();
        QVERIFY(w);
        QCOMPARE(w->statusText(1), QStringLiteral("Thursday, December 24, 2026"));
        QCOMPARE(w->statusText(2), w->engine().statusText(2));
        QVERIFY(!w->statusText(2).isEmpty());
        QVERIFY(w->statusZone(1)->isVisible());
        QCOMPARE(w->statusZone(2)->accessibleName(), QStringLiteral("Time"));
        const QString before = w->statusText(2);
        clock::setFixedNow(QDateTime(QDate(2026, 12, 25), QTime(8, 30)));
        QTRY_COMPARE(w->statusText(1), QStringLiteral("Friday, December 25, 2026"));
        QVERIFY(w->statusText(2) != before);
        // Below the buttons, inside the window.
        QVERIFY(w->statusZone(1)->geometry().top() >= w->okButton()->geometry().bottom());
        QVERIFY(w->rect().contains(w->statusZone(2)->geometry()));
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
    }

    // Help, the toolbar's "Get Help" and F1 itself all come to the window as
    // F1 in the field last in use, and run the standard help for it.
    void helpIsF1InTheField()
    {
        QList<QWidget*> asked;
        FormWindow::setHelpAction([&](FormWindow*, QWidget* c) { asked << c; });
        m_types->buffer().clear();
        auto run = start(GlobalCodes::InsertRecord);
        FormWindow* w = window();
        QVERIFY(w);
        QVERIFY(w->isBrowseButtonEnabled(HelpButton));
        w->activateWindow();
        w->focusField(UpdatedField);
        QTest::mouseClick(w->helpButton(), Qt::LeftButton);
        w->browseButtonPressed(HelpButton);
        w->focusField(TypeField);
        QTest::keyClick(w->control(TypeField), Qt::Key_F1);
        QCOMPARE(asked, (QList<QWidget*>{w->control(UpdatedField), w->control(UpdatedField),
                                         w->control(TypeField)}));
        QCOMPARE(w->helpText(w->control(TypeField)),
                 QStringLiteral("Update Categories  (New)\nAdding a Web Site Category\nCategory"));
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
        QVERIFY(m_presenter->shown().isEmpty());
    }

    // The prompt column is as wide as the longest prompt, so none is cut,
    // and the controls keep their place within the form's width.
    void promptsAreNotCut_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("width");
        QTest::newRow("short") << QStringLiteral("&Name :") << 260;
        QTest::newRow("longer than the old column")
            << QStringLiteral("Key &Term ( key words, expression etc. )") << 320;
        QTest::newRow("longer than the form allows")
            << QStringLiteral("A prompt that goes on and on, far beyond what any form of this "
                              "width can give its prompt column")
            << 200;
    }
    void promptsAreNotCut()
    {
        QFETCH(QString, prompt);
        QFETCH(int, width);
        m_decl.width = width;
        m_decl.tabs[0].fields[TypeField].prompt = prompt;
        m_decl.outside.push_back(formEntry(QStringLiteral("&Outside :"),
                                           QStringLiteral("WEB:DATE_ENTERED"),
                                           QStringLiteral("@d6")));
        m_types->buffer().clear();
        auto run = start(GlobalCodes::InsertRecord);
        FormWindow* w = window();
        QVERIFY(w);
        for (int f = 0; f < w->engine().fieldCount(); ++f) {
            QLabel* label = w->prompt(f);
            if (!label)
                continue;
            // A prompt too long for any column wraps within it instead.
            if (label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                         qPrintable(label->text()));
            else
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            QVERIFY2(label->geometry().right() < w->control(f)->geometry().left(),
                     qPrintable(label->text()));
            QVERIFY(w->control(f)->geometry().right() < w->sheet()->geometry().right());
        }
        QCOMPARE(w->prompt(TypeField)->wordWrap(), width == 200);
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
    }

    // Clicking a tab, also the one already shown, is a selection the engine
    // hears: the first tab takes the toolbar back from a list.
    void clickingTheShownTabRetakesTheToolbar()
    {
        m_decl.retakeToolbarOnFirstTab = true;
        m_types->buffer().clear();
        auto run = start(GlobalCodes::InsertRecord);
        FormWindow* w = window();
        QVERIFY(w);
        QCOMPARE(w->sheet()->currentIndex(), 0);
        QSignalSpy changed(&w->engine(), &FormEngine::toolbarChanged);
        QTabBar* bar = w->sheet()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(changed.count(), 1);
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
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
