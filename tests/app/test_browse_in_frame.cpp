// A browse opened in the real koral frame through the window services and
// driven from the frame toolbar's browse buttons: the buttons follow the
// active browse (enabled, disabled, retitled) and a press reaches it.
#include "app/main_frame.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/window_services.h"

#include <QDir>
#include <QMdiArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;

namespace {

struct AddingForm : FormCaller
{
    KeyedFile* file = nullptr;
    int calls = 0;
    QCoro::Task<FormResult> callForm(int request) override
    {
        ++calls;
        if (request == GlobalCodes::InsertRecord) {
            file->buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("C0005a"));
            co_return FormResult{file->add() == 0 ? 1 : 2, 0};
        }
        co_return FormResult{2, 0};
    }
};

BrowseDecl categories()
{
    BrowseDecl d;
    d.procedure = QStringLiteral("BROWSEWEBTYPES");
    d.title = QStringLiteral("Categories");
    d.file = QStringLiteral("WEBTYPES");
    d.format = QStringLiteral("80L|M*~Category~@s100@");
    d.columnFields = {QStringLiteral("WEB:TYPE")};
    BrowseSort sort;
    sort.tab = QStringLiteral("Category");
    sort.key = QStringLiteral("WEB:TypeKEY");
    d.sorts = {sort};
    return d;
}

} // namespace

class TestBrowseInFrame : public QObject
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
        for (int i = 1; i <= records; ++i) {
            f.buffer().clear();
            f.buffer().setValue(QStringLiteral("WEB:TYPE"),
                                QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
            QCOMPARE(f.add(), 0);
        }
    }
    static QString highlighted(BrowseWindow* w)
    {
        return w->list()
            ->table()
            ->model()
            ->index(w->list()->selectedRow() - 1, 0)
            .data()
            .toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(m_previous); }

    void toolbarDrivesTheActiveBrowse()
    {
        makeFile(40);
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        AddingForm form;
        WindowServices services(Edition::Full);
        services.registerProcedure(
            QStringLiteral("BROWSEWEBTYPES"), [&](const ProcedureStart& start) {
                auto* w = new BrowseWindow(start, categories(), opener, &form);
                form.file = &w->engine().file();
                return w;
            });
        MainFrame frame;
        frame.useWindowServices(services);
        frame.resize(1000, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        for (int id = FirstBrowseButton; id <= LastBrowseButton; ++id)
            QVERIFY(!frame.browseAction(id)->isEnabled());

        auto* w = qobject_cast<BrowseWindow*>(services.start(QStringLiteral("BROWSEWEBTYPES")));
        QVERIFY(w);
        QTRY_VERIFY(w->list()->rowCount() > 3);
        QTRY_VERIFY(frame.browseAction(LastPageButton)->isEnabled());

        // Taken by the browse: the moves and locate enabled, "Previous value"
        // disabled, Select disabled outside a lookup, Insert retitled.
        for (int id = LastPageButton; id <= LocateButton; ++id)
            QVERIFY2(frame.browseAction(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(!frame.browseAction(PreviousValueButton)->isEnabled());
        QVERIFY(!frame.browseAction(SelectButton)->isEnabled());
        QVERIFY(frame.browseAction(ChangeButton)->isEnabled());
        QVERIFY(frame.browseAction(HelpButton)->isEnabled());
        QCOMPARE(frame.browseAction(InsertButton)->toolTip(),
                 QStringLiteral("Insert a new Record"));
        QCOMPARE(frame.browseAction(NextRecordButton)->toolTip(),
                 QStringLiteral("Go to the Next Record"));

        // Presses reach the browse as posted events.
        frame.browseAction(LastPageButton)->trigger();
        QTRY_COMPARE(highlighted(w), QStringLiteral("C0040"));
        frame.browseAction(PriorRecordButton)->trigger();
        QTRY_COMPARE(highlighted(w), QStringLiteral("C0039"));
        frame.browseAction(FirstPageButton)->trigger();
        QTRY_COMPARE(highlighted(w), QStringLiteral("C0001"));
        frame.browseAction(NextRecordButton)->trigger();
        QTRY_COMPARE(highlighted(w), QStringLiteral("C0002"));
        frame.browseAction(NextPageButton)->trigger();
        QTRY_COMPARE(
            w->list()->table()->model()->index(0, 0).data().toString(),
            QStringLiteral("C%1").arg(w->list()->visibleRows() + 1, 4, 10, QLatin1Char('0')));
        frame.browseAction(PriorPageButton)->trigger();
        QTRY_COMPARE(w->list()->table()->model()->index(0, 0).data().toString(),
                     QStringLiteral("C0001"));

        QSignalSpy help(w, &BrowseWindow::helpRequested);
        frame.browseAction(HelpButton)->trigger();
        QTRY_COMPARE(help.size(), 1);

        frame.browseAction(InsertButton)->trigger();
        QTRY_COMPARE(highlighted(w), QStringLiteral("C0005a"));
        QCOMPARE(form.calls, 1);

        // Closed, the browse gives the toolbar back.
        w->closeWindow();
        QTRY_VERIFY(services.windows().isEmpty());
        QTRY_VERIFY(!frame.browseAction(LastPageButton)->isEnabled());
        QCOMPARE(opener.usage(QStringLiteral("WEBTYPES")), 0);
    }

    void emptyListDisablesChangeAndDelete()
    {
        makeFile(0);
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        AddingForm form;
        WindowServices services(Edition::Full);
        services.registerProcedure(
            QStringLiteral("BROWSEWEBTYPES"), [&](const ProcedureStart& start) {
                auto* w = new BrowseWindow(start, categories(), opener, &form);
                form.file = &w->engine().file();
                return w;
            });
        MainFrame frame;
        frame.useWindowServices(services);
        frame.show();
        auto* w = qobject_cast<BrowseWindow*>(services.start(QStringLiteral("BROWSEWEBTYPES")));
        QVERIFY(w);
        QTRY_VERIFY(frame.browseAction(InsertButton)->isEnabled());
        QVERIFY(!frame.browseAction(ChangeButton)->isEnabled());
        QVERIFY(!frame.browseAction(DeleteButton)->isEnabled());
        // Insert from the toolbar fills the list, and Change and Delete follow.
        frame.browseAction(InsertButton)->trigger();
        QTRY_COMPARE(w->list()->rowCount(), 1);
        QTRY_VERIFY(frame.browseAction(ChangeButton)->isEnabled());
        QVERIFY(frame.browseAction(DeleteButton)->isEnabled());
        QVERIFY(services.closeAll());
    }
};

QTEST_MAIN(TestBrowseInFrame)
#include "test_browse_in_frame.moc"
