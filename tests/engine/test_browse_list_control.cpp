// The browse window with its real list control, offscreen.

#include "engine/widgets/browse_window.h"

#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;

namespace {

struct AddingForm : FormCaller
{
    KeyedFile* file = nullptr;
    QString name;
    QCoro::Task<FormResult> callForm(int request) override
    {
        if (request == 1) {
            file->buffer().setValue(QStringLiteral("WEB:TYPE"), name);
            co_return FormResult{file->add() == 0 ? 1 : 2, 0};
        }
        co_return FormResult{2, 0};
    }
};

struct Answers : BrowseQuestions
{
    int answer = 0;
    QStringList asked;
    int popup(QWidget*, const QString& items) override
    {
        asked << items;
        return answer;
    }
    void standardMessage(QWidget*, int number, const QString&) override
    {
        asked << QString::number(number);
    }
};

BrowseDecl decl()
{
    BrowseDecl d;
    d.procedure = QStringLiteral("GUIWEBTYPES");
    d.title = QStringLiteral("Categories");
    d.file = QStringLiteral("WEBTYPES");
    d.format = QStringLiteral("80L|M*~Category~@s100@");
    d.columnFields = {QStringLiteral("WEB:TYPE")};
    d.sorts = {{QStringLiteral("Category"), QStringLiteral("WEB:TypeKEY")}};
    return d;
}

QString cat(int n)
{
    return QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace

class TestBrowseListControl : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_previous;

    void makeFile(int records)
    {
        KeyedFile f(*Dictionary::file(QStringLiteral("WEBTYPES")));
        f.removeFile();
        QCOMPARE(f.create(), 0);
        QCOMPARE(f.open(), 0);
        f.stream();
        for (int i = 1; i <= records; ++i) {
            f.buffer().clear();
            f.buffer().setValue(QStringLiteral("WEB:TYPE"), cat(i));
            QCOMPARE(f.add(), 0);
        }
        f.flush();
    }
    static QString shownAt(BrowseWindow& w, int row)
    {
        return w.list()->table()->model()->index(row - 1, 0).data().toString();
    }
    static QString highlighted(BrowseWindow& w) { return shownAt(w, w.list()->selectedRow()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(m_previous); }

    void showsOnlyThePage()
    {
        makeFile(500);
        DataContext context(Edition::Full);
        AddingForm form;
        form.file = context.file(QStringLiteral("WEBTYPES"));
        Answers answers;
        BrowseWindow w(decl(), context, form, answers);
        w.resize(400, 300);
        QVERIFY(w.start());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.list()->rowCount() > 0);

        const int visible = w.list()->visibleRows();
        QVERIFY(visible >= 3);
        QCOMPARE(w.list()->rowCount(), visible);
        QVERIFY(w.list()->scrollBar()->isVisible());
        QCOMPARE(highlighted(w), cat(1));
        QVERIFY(!w.statusText(1).isEmpty());

        // To the end costs one page; the thumb goes to the bottom.
        QTest::keyClick(w.list()->table(), Qt::Key_End);
        QCOMPARE(w.list()->rowCount(), visible);
        QCOMPARE(highlighted(w), cat(500));
        QCOMPARE(w.list()->scrollBar()->value(), 100);
        QTest::keyClick(w.list()->table(), Qt::Key_Up);
        QCOMPARE(highlighted(w), cat(499));
        QTest::keyClick(w.list()->table(), Qt::Key_Home);
        QCOMPARE(highlighted(w), cat(1));
        QCOMPARE(w.list()->scrollBar()->value(), 0);
        QTest::keyClick(w.list()->table(), Qt::Key_PageDown);
        QCOMPARE(shownAt(w, 1), cat(visible + 1));
        QCOMPARE(w.list()->scrollBar()->value(), 50);

        // Typing locates.
        QTest::keyClicks(w.list()->table(), QStringLiteral("c025"));
        QCOMPARE(highlighted(w), cat(250));

        // Insert from the button: the new row is highlighted.
        form.name = QStringLiteral("C0250a");
        QTest::mouseClick(w.button(QStringLiteral("Insert")), Qt::LeftButton);
        QTRY_COMPARE(highlighted(w), QStringLiteral("C0250a"));
        QCOMPARE(shownAt(w, 1), QStringLiteral("C0250a"));

        // The popup is asked through the questions interface.
        emit w.list()->table()->customContextMenuRequested({5, 5});
        QCOMPARE(answers.asked.value(0), QStringLiteral("&Insert|&Change|&Delete|-|~&Select"));
        QVERIFY(w.button(QStringLiteral("Select"))->isHidden());
    }

    void fewRowsHideTheScrollBar()
    {
        makeFile(2);
        DataContext context(Edition::Full);
        AddingForm form;
        form.file = context.file(QStringLiteral("WEBTYPES"));
        Answers answers;
        BrowseWindow w(decl(), context, form, answers);
        w.resize(400, 300);
        QVERIFY(w.start());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.list()->rowCount(), 2);
        QVERIFY(!w.list()->scrollBar()->isVisible());
        QVERIFY(w.button(QStringLiteral("Change"))->isEnabled());
        // A resize refills the page for the new height.
        w.resize(400, 120);
        QTRY_COMPARE(w.list()->rowCount(), std::min(2, w.list()->visibleRows()));
    }

    void emptyFileDisablesChangeAndDelete()
    {
        makeFile(0);
        DataContext context(Edition::Full);
        AddingForm form;
        form.file = context.file(QStringLiteral("WEBTYPES"));
        Answers answers;
        BrowseWindow w(decl(), context, form, answers);
        QVERIFY(w.start());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.button(QStringLiteral("Change"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("Delete"))->isEnabled());
        form.name = QStringLiteral("First");
        QTest::keyClick(w.list()->table(), Qt::Key_Insert);
        QTRY_COMPARE(w.list()->rowCount(), 1);
        QVERIFY(w.button(QStringLiteral("Change"))->isEnabled());
    }
};

QTEST_MAIN(TestBrowseListControl)
#include "test_browse_list_control.moc"
