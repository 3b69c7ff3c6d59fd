// The browse window with its real list control, offscreen: as a child window
// of the window services, with its popups asked through the Asker.

#include "../data/storage_fixture.h"

#include "engine/ask.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/widget_resizer.h"

#include <functional>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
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

// The counted open and its messages, shared by the windows of a test.
struct Storage
{
    ScriptedPresenter presenter;
    StandardMessages messages{presenter};
    CountedOpen opener{messages};
};

// A browse window on a context of its own, outside the window services.
struct Standalone
{
    Storage storage;
    WindowContextPtr context = WindowContext::create(Edition::Full);
    AddingForm form;
    BrowseWindow w;
    explicit Standalone(const BrowseDecl& d, int request = 0)
        : w(ProcedureStart{nullptr, d.procedure, context, request}, d, storage.opener, &form)
    {
        form.file = context->data().file(d.file);
    }
    // Shows the window at size and waits for a page of more than three rows.
    bool showPage(QSize size = {400, 300})
    {
        w.resize(size);
        w.show();
        return QTest::qWaitForWindowExposed(&w) &&
               QTest::qWaitFor([this] { return w.list()->rowCount() > 3; });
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

// Which widgets were painted, in order.
class PaintLog : public QObject
{
public:
    QList<QObject*> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted << watched;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestBrowseListControl : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_previous;

    // Two letters apiece ("Aa", "Ab", ... "Ba"), in their order: a key of
    // letters spreads a proportional thumb's steps over the file.
    static QString lettered(int n)
    {
        --n;
        return QString(QChar(u'A' + n / 26 % 26)) + QChar(u'a' + n % 26);
    }
    void makeFile(int records, QString (*name)(int) = cat)
    {
        KeyedFile f(*Dictionary::file(QStringLiteral("WEBTYPES")));
        f.removeFile();
        QCOMPARE(f.create(), 0);
        QCOMPARE(f.open(), 0);
        f.stream();
        for (int i = 1; i <= records; ++i) {
            f.buffer().clear();
            f.buffer().setValue(QStringLiteral("WEB:TYPE"), name(i));
            QCOMPARE(f.add(), 0);
        }
        f.flush();
    }
    static QString shownAt(BrowseWindow& w, int row)
    {
        return w.list()->table()->model()->index(row - 1, 0).data().toString();
    }
    static QString highlighted(BrowseWindow& w) { return shownAt(w, w.list()->selectedRow()); }
    static QString popupAsked(const ScriptedAsker& answers, int i)
    {
        return answers.asked().size() > i ? answers.asked().at(i).popup : QString();
    }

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
        ScriptedAsker answers;
        Standalone s(decl());
        BrowseWindow& w = s.w;
        AddingForm& form = s.form;
        w.resize(400, 300);
        QVERIFY(w.engine().isOpen());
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

        // The popup is asked through the Asker.
        emit w.list()->table()->customContextMenuRequested({5, 5});
        QCOMPARE(popupAsked(answers, 0), QStringLiteral("&Insert|&Change|&Delete|-|~&Select"));
        QVERIFY(w.button(QStringLiteral("Select"))->isHidden());
    }

    // A list that meets a damaged key on its way down: message 2, the keys
    // are rebuilt, and the list reads on page by page to the last record.
    void readsOnPastDamagedKeys()
    {
        const int records = 6000;
        makeFile(records);
        const QString path = KeyedFile::pathFor(QStringLiteral("WEBTYPES"));
        QVERIFY(test::damagePage(path, test::pageOf(path, QStringLiteral("TypeKEY"), false)));
        Standalone s(decl());
        BrowseWindow& w = s.w;
        w.resize(400, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.list()->rowCount() > 0);
        QCOMPARE(s.storage.presenter.shown().size(), 0);
        const int visible = w.list()->visibleRows();
        int first = 1;
        while (first + visible <= records) {
            QTest::keyClick(w.list()->table(), Qt::Key_PageDown);
            const int shown = shownAt(w, 1).mid(1).toInt();
            if (shown == first)
                break;
            QCOMPARE(shown, std::min(first + visible, records - visible + 1));
            first = shown;
        }
        QCOMPARE(shownAt(w, w.list()->rowCount()), cat(records));
        QCOMPARE(s.storage.presenter.shown().size(), 1);
        QCOMPARE(s.storage.presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
        QVERIFY(w.isVisible());
    }

    void fewRowsHideTheScrollBar()
    {
        makeFile(2);
        Standalone s(decl());
        BrowseWindow& w = s.w;
        w.resize(400, 300);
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
        Standalone s(decl());
        BrowseWindow& w = s.w;
        AddingForm& form = s.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.button(QStringLiteral("Change"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("Delete"))->isEnabled());
        form.name = QStringLiteral("First");
        QTest::keyClick(w.list()->table(), Qt::Key_Insert);
        QTRY_COMPARE(w.list()->rowCount(), 1);
        QVERIFY(w.button(QStringLiteral("Change"))->isEnabled());
    }

    void secondStartBringsTheFirstForward()
    {
        makeFile(3);
        Storage storage;
        WindowServices services(Edition::Full);
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        services.setMdiArea(&area);
        int made = 0;
        QList<AddingForm*> forms;
        services.registerProcedure(QStringLiteral("GUIWEBTYPES"), [&](const ProcedureStart& st) {
            ++made;
            auto* form = new AddingForm;
            forms << form;
            auto* w = new BrowseWindow(st, decl(), storage.opener, form);
            form->file = w->engine().file().isOpen() ? &w->engine().file() : nullptr;
            return w;
        });
        auto* first = qobject_cast<BrowseWindow*>(services.start(QStringLiteral("GUIWEBTYPES")));
        QVERIFY(first);
        QTRY_COMPARE(first->list()->rowCount(), 3);
        int gained = 0;
        connect(first, &ProcedureWindow::windowEvent, this,
                [&](WindowEvent e, int) { gained += e == WindowEvent::GainFocus; });
        // A second start opens nothing and brings the first forward.
        QCOMPARE(services.start(QStringLiteral("GUIWEBTYPES")), first);
        QTRY_COMPARE(gained, 1);
        QCOMPARE(made, 1);
        QCOMPARE(area.subWindowList().size(), 1);
        QCOMPARE(services.instance(QStringLiteral("GUIWEBTYPES")), first);

        // A lookup is never single-instance.
        auto lookupCall = first->call(QStringLiteral("GUIWEBTYPES"), GlobalCodes::SelectRecord);
        QCOMPARE(made, 2);
        auto* lookup = qobject_cast<BrowseWindow*>(first->callee());
        QVERIFY(lookup);
        QVERIFY(lookup->engine().selectMode());
        QTRY_COMPARE(lookup->list()->rowCount(), 3);
        QTest::mouseClick(lookup->button(QStringLiteral("Select")), Qt::LeftButton);
        QTRY_VERIFY(lookupCall.isReady());
        QCOMPARE(QCoro::waitFor(lookupCall), 1);
        QCOMPARE(services.instance(QStringLiteral("GUIWEBTYPES")), first);

        // Closed, the marker goes; a new start opens a new window.
        first->closeWindow();
        QTRY_VERIFY(!services.instance(QStringLiteral("GUIWEBTYPES")));
        QCOMPARE(storage.opener.usage(QStringLiteral("WEBTYPES")), 0);
        QVERIFY(services.start(QStringLiteral("GUIWEBTYPES")));
        QCOMPARE(made, 3);
        QVERIFY(services.closeAll());
        qDeleteAll(forms);
    }

    void selectedRowInItsOwnColours()
    {
        makeFile(5);
        BrowseDecl d = decl();
        d.colours = [](const RecordBuffer&, std::vector<BrowseColours>& c) {
            c[0].background = 12632256;        // silver
            c[0].selectedBackground = 8388608; // navy
            c[0].selectedText = 65535;         // yellow
        };
        Standalone s(d);
        BrowseWindow& w = s.w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.list()->rowCount() > 2);
        QAbstractItemModel* model = w.list()->table()->model();
        QCOMPARE(model->index(0, 0).data(BrowseListControl::SelectedBackgroundRole).value<QColor>(),
                 QColor(0, 0, 128));
        QCOMPARE(model->index(0, 0).data(BrowseListControl::SelectedTextRole).value<QColor>(),
                 QColor(255, 255, 0));
        QCOMPARE(w.list()->selectedRow(), 1);
        QTableView* table = w.list()->table();
        const QImage image = table->viewport()->grab().toImage();
        auto pixelOfRow = [&](int row) {
            const QRect cell = table->visualRect(model->index(row, 0));
            return QColor(image.pixel(cell.center().x() + cell.width() / 4, cell.center().y()));
        };
        auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        QVERIFY(near(pixelOfRow(0), QColor(0, 0, 128)));     // highlighted
        QVERIFY(near(pixelOfRow(1), QColor(192, 192, 192))); // not
    }

    void controlsFollowTheWindowSize()
    {
        makeFile(40);
        Standalone s(decl());
        BrowseWindow& w = s.w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.list()->rowCount() > 0);
        QVERIFY(w.resizer());
        const QSize opening = w.size();
        const QRect list = w.list()->geometry();
        const QRect close = w.button(QStringLiteral("Close"))->geometry();
        const int rows = w.list()->rowCount();
        w.resize(opening.width() * 2, opening.height() * 2);
        QTRY_COMPARE(w.list()->geometry().width(), list.width() * 2);
        QCOMPARE(w.list()->geometry().height(), list.height() * 2);
        QCOMPARE(w.button(QStringLiteral("Close"))->geometry().x(), close.x() * 2);
        // The taller list shows a longer page.
        QTRY_VERIFY(w.list()->rowCount() > rows);
        QCOMPARE(w.list()->rowCount(), w.list()->visibleRows());
        w.resize(opening);
        QTRY_COMPARE(w.list()->geometry(), list);
        QCOMPARE(w.button(QStringLiteral("Close"))->geometry(), close);
    }

    // The list tells its view only what changed: rows in and out at the
    // edges, and the rows whose contents differ; it never resets itself. The
    // model stays sound throughout and shows the engine's page row for row.
    void publishesOnlyWhatChanged()
    {
        makeFile(200);
        Standalone s(decl());
        BrowseWindow& w = s.w;
        QVERIFY(s.showPage());
        QAbstractItemModel* model = w.list()->table()->model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        const int visible = w.list()->visibleRows();
        auto rowsOf = [](const QSignalSpy& spy) {
            int n = 0;
            for (const QList<QVariant>& args : spy)
                n += args.at(2).toInt() - args.at(1).toInt() + 1;
            return n;
        };
        auto changedRows = [&] {
            int n = 0;
            for (const QList<QVariant>& args : changed)
                n += args.at(1).toModelIndex().row() - args.at(0).toModelIndex().row() + 1;
            return n;
        };
        struct Step
        {
            Qt::Key key;
            int in, out, changed; // rows told; -1: any number
            QString highlighted;
        };
        const Step steps[] = {
            {Qt::Key_Down, 0, 0, 0, cat(2)},        // the highlight moves, no row changes
            {Qt::Key_End, 0, 0, visible, cat(200)}, // another page: its rows' data
            {Qt::Key_Up, 0, 0, 0, cat(199)},        // within the page
            {Qt::Key_Home, 0, 0, visible, cat(1)},  // another page
            {Qt::Key_PageDown, 0, 0, visible, cat(1 + visible)},
            {Qt::Key_PageUp, 0, 0, visible, cat(1)},
        };
        for (const Step& step : steps) {
            inserted.clear();
            removed.clear();
            changed.clear();
            QTest::keyClick(w.list()->table(), step.key);
            QCOMPARE(reset.size(), 0);
            QCOMPARE(rowsOf(inserted), step.in);
            QCOMPARE(rowsOf(removed), step.out);
            QCOMPARE(changedRows(), step.changed);
            QCOMPARE(highlighted(w), step.highlighted);
        }
        // At the bottom of the page one row scrolls out and one in.
        for (int i = 1; i < visible; ++i)
            QTest::keyClick(w.list()->table(), Qt::Key_Down);
        inserted.clear();
        removed.clear();
        changed.clear();
        const QString next = cat(visible + 1);
        QCOMPARE(highlighted(w), cat(visible));
        QTest::keyClick(w.list()->table(), Qt::Key_Down);
        QCOMPARE(highlighted(w), next);
        QCOMPARE(rowsOf(inserted), 1);
        QCOMPARE(rowsOf(removed), 1);
        QCOMPARE(changedRows(), 0);
        QCOMPARE(reset.size(), 0);
        // A change of one record's text is that row's data only.
        s.form.name = QStringLiteral("C0100a");
        QTest::keyClick(w.list()->table(), Qt::Key_Insert);
        QTRY_COMPARE(highlighted(w), QStringLiteral("C0100a"));
        QCOMPARE(reset.size(), 0);
        for (int r = 0; r < model->rowCount(); ++r)
            QCOMPARE(model->index(r, 0).data().toString(),
                     w.engine().queue()[size_t(r)].texts.value(0));
        QCOMPARE(model->rowCount(), int(w.engine().queue().size()));
    }

    // A move repaints what changed and nothing else: the list's rows and,
    // where it moves, the scroll bar's thumb; never the window behind them,
    // the headings, the tabs, the locator, the buttons or the status bar.
    void movesRepaintOnlyTheRowsAndTheThumb()
    {
        makeFile(500, lettered);
        BrowseDecl d = decl();
        d.sorts.front().locator = LocatorKind::Entry;
        d.sorts.front().thumb = ThumbMode::Proportional;
        Standalone s(d);
        BrowseWindow& w = s.w;
        QVERIFY(s.showPage());
        QTRY_VERIFY(!w.engine().stepTable(1).isEmpty());
        QTableView* table = w.list()->table();
        QWidget* rows = table->viewport();
        QScrollBar* bar = w.list()->scrollBar();
        PaintLog paints;
        qApp->installEventFilter(&paints);
        // What opening left to paint goes with a first move.
        QTest::keyClick(table, Qt::Key_Down);
        QTRY_VERIFY(paints.painted.contains(rows));
        const struct
        {
            const char* move;
            std::function<void()> act;
            bool thumbMoves;
        } moves[] = {
            {"down a row", [&] { QTest::keyClick(table, Qt::Key_Down); }, false},
            {"page down", [&] { QTest::keyClick(table, Qt::Key_PageDown); }, true},
            {"to the end", [&] { QTest::keyClick(table, Qt::Key_End); }, true},
            {"up a row", [&] { QTest::keyClick(table, Qt::Key_Up); }, false},
            {"thumb drag", [&] { w.engine().thumbDragged(50); }, true},
            {"to the top", [&] { QTest::keyClick(table, Qt::Key_Home); }, true},
        };
        for (const auto& m : moves) {
            QCoreApplication::processEvents();
            paints.painted.clear();
            const int thumb = bar->value();
            m.act();
            QTRY_VERIFY2(paints.painted.contains(rows), m.move);
            QCoreApplication::processEvents();
            QCOMPARE(bar->value() != thumb, m.thumbMoves);
            QSet<QObject*> expected{rows};
            if (m.thumbMoves)
                expected << bar;
            QCOMPARE(QSet<QObject*>(paints.painted.begin(), paints.painted.end()), expected);
        }
        qApp->removeEventFilter(&paints);
    }

    // The scroll bar paints as the style paints a scroll bar, wherever its
    // thumb stands and whatever its size.
    void scrollBarLooksAsTheStyleDrawsIt()
    {
        makeFile(50);
        Standalone s(decl());
        QVERIFY(s.showPage());
        QScrollBar* bar = s.w.list()->scrollBar();
        QScrollBar plain(Qt::Vertical, s.w.list());
        plain.setRange(0, 100);
        plain.setPageStep(bar->pageStep());
        plain.setAutoFillBackground(true);
        for (const int height : {120, 254}) {
            bar->setFixedHeight(height);
            plain.setGeometry(bar->geometry());
            for (const int value : {0, 1, 37, 50, 99, 100}) {
                bar->setSliderPosition(value);
                plain.setSliderPosition(value);
                const QImage ours = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QImage style = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
                QCOMPARE(ours.size(), style.size());
                // The same pixels but where the thumb's corner meets the
                // groove's edge, which the two layers blend a shade apart.
                int differing = 0;
                for (int y = 0; y < ours.height(); ++y)
                    for (int x = 0; x < ours.width(); ++x) {
                        const QRgb a = ours.pixel(x, y), b = style.pixel(x, y);
                        differing +=
                            std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))}) > 2;
                    }
                QVERIFY2(differing <= 2, qPrintable(QStringLiteral("height %1, thumb %2: %3 pixels")
                                                        .arg(height)
                                                        .arg(value)
                                                        .arg(differing)));
            }
        }
    }

    // Near the end of the file a located record's page is filled upward: the
    // page is full, ends with the last record and highlights the one found.
    void locatedPageNearTheEndIsFull_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("found"); // 0: beyond the last record
        QTest::newRow("a few before the end") << cat(196) << 196;
        QTest::newRow("the last record") << cat(200) << 200;
        QTest::newRow("beyond the last") << QStringLiteral("Z") << 0;
        QTest::newRow("a page before the end") << cat(150) << 150;
    }
    void locatedPageNearTheEndIsFull()
    {
        QFETCH(QString, typed);
        QFETCH(int, found);
        makeFile(200);
        BrowseDecl d = decl();
        d.sorts.front().locator = LocatorKind::Entry;
        Standalone s(d);
        BrowseWindow& w = s.w;
        QVERIFY(s.showPage());
        const int visible = w.list()->visibleRows();
        QVERIFY(visible > 5 && visible < 50);
        w.locatorEntry()->setText(typed);
        w.locatorEntry()->setFocus();
        QTest::keyClick(w.locatorEntry(), Qt::Key_Return);
        const int first = std::min(found > 0 ? found : 200, 200 - visible + 1);
        QTRY_COMPARE(shownAt(w, 1), cat(first));
        QCOMPARE(w.list()->rowCount(), visible);
        for (int r = 1; r <= visible; ++r)
            QCOMPARE(shownAt(w, r), cat(first + r - 1));
        QCOMPARE(highlighted(w), cat(found > 0 ? found : 200));
    }

    // A page refresh shows the wait cursor while it reads, and gives the
    // cursor back after.
    void waitCursorWhileThePageIsRead()
    {
        makeFile(50);
        Standalone s(decl());
        BrowseWindow& w = s.w;
        QVERIFY(s.showPage());
        QList<int> shapes;
        auto note = [&] {
            const QCursor* c = QGuiApplication::overrideCursor();
            shapes << (c ? int(c->shape()) : -1);
        };
        QAbstractItemModel* model = w.list()->table()->model();
        connect(model, &QAbstractItemModel::dataChanged, this, note);
        connect(model, &QAbstractItemModel::rowsInserted, this, note);
        QTest::keyClicks(w.list()->table(), QStringLiteral("c004"));
        QVERIFY(!shapes.isEmpty());
        for (int shape : std::as_const(shapes))
            QCOMPARE(shape, int(Qt::WaitCursor));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(highlighted(w), cat(40));
    }

    // Headings keep the alignment the list format gives them.
    void headingAlignment_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("alignment");
        QTest::newRow("centred") << "80L|M~Category~C@s100@" << int(Qt::AlignHCenter);
        QTest::newRow("left") << "80L|M~Category~L@s100@" << int(Qt::AlignLeft);
        QTest::newRow("right") << "80R|M~Category~R(2)@s100@" << int(Qt::AlignRight);
        QTest::newRow("as the column") << "80R|M~Category~@s100@" << int(Qt::AlignRight);
    }
    void headingAlignment()
    {
        QFETCH(QString, format);
        QFETCH(int, alignment);
        makeFile(3);
        BrowseDecl d = decl();
        d.format = format;
        Standalone s(d);
        s.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.w));
        QAbstractItemModel* model = s.w.list()->table()->model();
        const int shown = model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        QCOMPARE(shown & int(Qt::AlignHorizontal_Mask), alignment);
    }

    // The button row: no gap where a hidden Select would be, and the usual
    // spacing between neighbours, Close and Help included.
    void buttonRowWithoutGaps_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("from the frame") << 0 << QStringList{"Insert", "Change", "Delete"};
        QTest::newRow("lookup") << 4 << QStringList{"Select", "Insert", "Change", "Delete"};
    }
    void buttonRowWithoutGaps()
    {
        QFETCH(int, request);
        QFETCH(QStringList, left);
        makeFile(3);
        Standalone s(decl(), request);
        BrowseWindow& w = s.w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int margin = w.list()->geometry().left();
        QCOMPARE(w.button(left.first())->geometry().left(), margin);
        QList<QPushButton*> row;
        for (const QString& text : left)
            row << w.button(text);
        row << w.button(QStringLiteral("Close")) << w.button(QStringLiteral("Help"));
        const int spacing =
            w.button(left[1])->geometry().left() - w.button(left[0])->geometry().right() - 1;
        QVERIFY(spacing >= 4);
        for (int i = 1; i < left.size(); ++i)
            QCOMPARE(row[i]->geometry().left() - row[i - 1]->geometry().right() - 1, spacing);
        QPushButton* close = w.button(QStringLiteral("Close"));
        QPushButton* help = w.button(QStringLiteral("Help"));
        QCOMPARE(help->geometry().left() - close->geometry().right() - 1, spacing);
        QCOMPARE(help->geometry().right(), w.list()->geometry().right());
        for (QPushButton* b : std::as_const(row))
            QVERIFY(b->isVisible());
    }
};

QTEST_MAIN(TestBrowseListControl)
#include "test_browse_list_control.moc"
