// A browse opened in the real koral frame through the window services and
// driven from the frame toolbar's browse buttons: the buttons follow the
// active browse (enabled, disabled, retitled) and a press reaches it. The
// catalogue's lists as the frame shows them: their sort tabs, their pages
// after a maximise and a restore, and the lists inside a form.
#include "app/frame_harness.h"
#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/window_services.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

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
            co_return FormResult{file->add() == NoError ? 1 : 2, 0};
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

// The catalogue's procedures over a data folder of the test's own, in the
// real frame.
struct CatalogueFrame
{
    ReferenceFiles files;
    std::unique_ptr<MainFrame> frame;
    CatalogueFrame() { files.setUp(); }
    ~CatalogueFrame()
    {
        files.tearDown();
        frame.reset();
    }
    // Shows the frame, starts procedure from it and waits for its window.
    BrowseWindow* start(const QString& procedure)
    {
        frame = std::make_unique<MainFrame>();
        frame->useWindowServices(*files.services);
        frame->resize(1000, 800);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        files.services->start(procedure);
        BrowseWindow* w = nullptr;
        const bool opened = QTest::qWaitFor([&] {
            w = files.list(qPrintable(procedure));
            return w && w->isVisible() && w->engine().sortOrder() > 0;
        });
        return opened ? w : nullptr;
    }
};

} // namespace

class TestBrowseInFrame : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_previous;
    test::UnknownProcedureGuard m_unknownProcedures;

    void makeFile(int records)
    {
        KeyedFile f(*Dictionary::file(QStringLiteral("WEBTYPES")));
        f.removeFile();
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        for (int i = 1; i <= records; ++i) {
            f.buffer().clear();
            f.buffer().setValue(QStringLiteral("WEB:TYPE"),
                                QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
            QCOMPARE(f.add(), NoError);
        }
    }
    // The page shows exactly the rows that fit whole, and the highlighted one
    // among them.
    static void checkPageFits(BrowseWindow* w)
    {
        QTableView* table = w->list()->table();
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        const int fit = table->viewport()->height() / rowHeight;
        QVERIFY(fit > 0);
        QCOMPARE(w->list()->rowCount(), fit);
        QAbstractItemModel* model = table->model();
        const QRect last = table->visualRect(model->index(model->rowCount() - 1, 0));
        QVERIFY2(last.bottom() < table->viewport()->height(), "the last row is cut off");
        QVERIFY(table->rowAt(0) == 0); // no row scrolled out at the top
        const QRect current = table->visualRect(table->currentIndex());
        QVERIFY(table->viewport()->rect().contains(current));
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
        m_unknownProcedures.install();
        QVERIFY(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(m_previous); }
    void cleanup() { m_unknownProcedures.check(); }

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

    // Maximised and restored, the list is refilled for the height it has
    // then: as many rows as fit, none cut off, the highlight in sight.
    void pageFitsAfterMaximiseAndRestore()
    {
        CatalogueFrame catalogue;
        for (int i = 1; i <= 80; ++i)
            QCOMPARE(addRecord(*catalogue.files.data, "KEYTERMS",
                               {{"KEY:KEYTERM",
                                 QStringLiteral("Term %1").arg(i, 3, 10, QLatin1Char('0'))}}),
                     NoError);
        BrowseWindow* w = catalogue.start(QStringLiteral("BROWSEKEYTERMS"));
        QVERIFY(w);
        QTRY_VERIFY(w->list()->rowCount() > 3);
        checkPageFits(w);
        const int opening = w->list()->rowCount();

        w->subWindow()->showMaximized();
        QTRY_VERIFY(w->list()->rowCount() > opening);
        QTest::qWait(50);
        checkPageFits(w);
        QTest::keyClick(w->list()->table(), Qt::Key_End);
        checkPageFits(w);
        QCOMPARE(highlighted(w), QStringLiteral("Term 080"));

        w->subWindow()->showNormal();
        QTRY_COMPARE(w->list()->rowCount(), opening);
        QTest::qWait(50);
        checkPageFits(w);
        QCOMPARE(highlighted(w), QStringLiteral("Term 080"));
    }

    // Every list shows its sheet with the tab of its order, also when it has
    // only one, and screen readers name the list after its window.
    void sortTabsAndNamesOfTheCatalogueLists_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("title");
        QTest::newRow("categories") << "BROWSEWEBTYPES" << QStringList{"Category"} << "Categories";
        QTest::newRow("key terms")
            << "BROWSEKEYTERMS" << QStringList{"&Key Terms"} << "Browse Key Terms";
        QTest::newRow("browsers") << "BROWSEBROWSERS" << QStringList{"... by Application &Name"}
                                  << "Browsers, Editors  ...";
        QTest::newRow("viewers") << "BROWSEVIEWERS"
                                 << QStringList{"... by Viewer Application &Name"}
                                 << "Viewer Applications";
        QTest::newRow("notes") << "BROWSENOTES" << QStringList{"&Note ID ...", "&Follow-Up Date"}
                               << "Browse Notes";
    }
    void sortTabsAndNamesOfTheCatalogueLists()
    {
        QFETCH(QString, procedure);
        QFETCH(QStringList, tabs);
        QFETCH(QString, title);
        CatalogueFrame catalogue;
        BrowseWindow* w = catalogue.start(procedure);
        QVERIFY(w);
        QTabBar* bar = w->tabs();
        QVERIFY(bar->isVisible());
        QStringList shown;
        for (int i = 0; i < bar->count(); ++i) {
            shown << bar->tabText(i);
            // The whole caption fits its tab, and the tab the bar.
            QVERIFY(bar->tabRect(i).height() <= bar->height());
            QVERIFY(bar->tabRect(i).right() <= bar->width());
        }
        QCOMPARE(shown, tabs);
        QCOMPARE(w->list()->table()->accessibleName(), title);
        QCOMPARE(w->list()->accessibleName(), title);
        // Every column heading reads whole.
        QHeaderView* header = w->list()->table()->horizontalHeader();
        QAbstractItemModel* model = w->list()->table()->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(c) > header->fontMetrics().horizontalAdvance(heading),
                     qPrintable(heading));
        }
    }

    // The lists in the key-term form's tabs leave the date and time, and the
    // tab that names them, to the form.
    void embeddedListsHaveNoStatusBar()
    {
        CatalogueFrame catalogue;
        QCOMPARE(addRecord(*catalogue.files.data, "KEYTERMS", {{"KEY:KEYTERM", "perl"}}), NoError);
        BrowseWindow* list = catalogue.start(QStringLiteral("BROWSEKEYTERMS"));
        QVERIFY(list);
        QTRY_COMPARE(list->list()->rowCount(), 1);
        QVERIFY(!list->statusText(1).isEmpty());
        list->button(QStringLiteral("Change"))->click();
        QTRY_VERIFY(catalogue.files.form("UPDATEKEYTERMS"));
        FormWindow& form = catalogue.files.form("UPDATEKEYTERMS")->form();
        QTRY_VERIFY(form.engine().isOpen());
        for (int tab : {1, 2}) {
            form.sheet()->setCurrentIndex(tab);
            BrowseWindow* embedded = nullptr;
            QTRY_VERIFY((embedded = form.listArea(tab - 1)->findChild<BrowseWindow*>()));
            QTRY_VERIFY(embedded->engine().isOpen());
            QVERIFY(embedded->statusText(1).isEmpty());
            QVERIFY(!embedded->tabs()->isVisible()); // the form's tab names the list
            QVERIFY(embedded->statusText(2).isEmpty());
            const QString day = list->statusText(1);
            for (QLabel* label : embedded->findChildren<QLabel*>())
                QVERIFY2(label->text() != day && label->accessibleName() != "Date",
                         "a status bar inside the form");
            // Named after its tab, without the mnemonic.
            QVERIFY(!embedded->list()->table()->accessibleName().contains(u'&'));
            QCOMPARE(embedded->list()->table()->accessibleName(),
                     form.sheet()->tabText(tab).remove(u'&'));
        }
    }
};

QTEST_MAIN(TestBrowseInFrame)
#include "test_browse_in_frame.moc"
