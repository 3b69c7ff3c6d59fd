#include "engine/ask.h"
#include "engine/widgets/dialog_units.h"
#include "report/report_pages.h"
#include "report/report_preview.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace koral;

namespace {

// Pages filled with a colour of their own and their number written large.
class NumberedPages : public ReportPages
{
public:
    explicit NumberedPages(int count) : m_count(count) {}
    int pageCount() const override { return m_count; }
    QSizeF pageSize() const override { return {100, 140}; }
    void paintPage(int page, QPainter& painter, const QRectF& target,
                   const std::atomic_bool*) const override
    {
        painter.fillRect(target, colourOf(page));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(qMax(4, int(target.height() / 8)));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(target, Qt::AlignCenter, QStringLiteral("Page %1").arg(page));
    }
    static QColor colourOf(int page) { return QColor::fromHsv((page * 47) % 360, 160, 240); }

private:
    int m_count;
};

// The page a picture shows, read from its colour near the top left corner;
// 0 when it shows none of them.
int pageShown(const QLabel* label, int pageCount)
{
    if (!label || label->pixmap().isNull())
        return 0;
    const QImage image = label->pixmap().toImage();
    const QColor seen = image.pixelColor(image.width() / 8, image.height() / 8);
    for (int page = 1; page <= pageCount; ++page)
        if (NumberedPages::colourOf(page).rgb() == seen.rgb())
            return page;
    return 0;
}

// The report task: a window that shows nothing, calls the preview and keeps
// its answer. As a child window of the frame it stands for any caller seen.
class CallingWindow : public ProcedureWindow
{
public:
    CallingWindow(const ProcedureStart& s, bool shows) : ProcedureWindow(s), m_shows(shows) {}
    bool showsWindow() const override { return m_shows; }
    int response = -1;

private:
    bool m_shows;
};

QCoro::Task<> callPreview(CallingWindow* caller)
{
    caller->response = co_await caller->call(QStringLiteral("REPORTPREVIEW"), 0);
}

void enter(QLineEdit* entry, const QString& text)
{
    entry->selectAll();
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<WindowServices> m_services;
    CallingWindow* m_caller = nullptr;

    // Opens the preview on `count` pages from a report task window, its child
    // window at a known size.
    ReportPreviewWindow* open(int count, bool fromChildWindow = false)
    {
        setPreviewPages(std::make_shared<NumberedPages>(count));
        m_caller = static_cast<CallingWindow*>(m_services->start(
            fromChildWindow ? QStringLiteral("CHILDWINDOW") : QStringLiteral("REPORTTASK")));
        (void)callPreview(m_caller);
        auto* preview = qobject_cast<ReportPreviewWindow*>(m_caller->callee());
        if (!preview)
            return nullptr;
        // Called from a child window or from the task, it is a child window of the frame.
        if (!preview->subWindow())
            return nullptr;
        frameOf(preview)->resize(900, 700);
        QTest::qWait(0);
        return preview;
    }

    // The window the user resizes and closes: the child window, else the preview's own.
    static QWidget* frameOf(ReportPreviewWindow* p)
    {
        return p->subWindow() ? static_cast<QWidget*>(p->subWindow()) : p;
    }

    // The pages the visible thumbnails show, in order; hidden ones give 0.
    static QList<int> thumbnailPages(const ReportPreviewWindow* p)
    {
        QList<int> pages;
        for (int i = 0; i < p->shownThumbnails(); ++i)
            pages.append(p->thumbnail(i)->isVisible() ? pageShown(p->thumbnail(i), p->pageCount())
                                                      : 0);
        return pages;
    }

private slots:
    void init()
    {
        GlobalCodes::clear();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1100, 900);
        m_area->show();
        m_services = std::make_unique<WindowServices>(Edition::Full);
        m_services->setMdiArea(m_area.get());
        m_services->registerProcedure(QStringLiteral("REPORTTASK"), [](const ProcedureStart& s) {
            return new CallingWindow(s, false);
        });
        m_services->registerProcedure(QStringLiteral("CHILDWINDOW"), [](const ProcedureStart& s) {
            return new CallingWindow(s, true);
        });
        registerReportPreview(*m_services);
    }
    void cleanup()
    {
        m_services->closeAll();
        m_services.reset();
        m_area.reset();
        setPreviewPages(nullptr);
    }

    void onePageReportIsOneThumbnailWithPagingOff()
    {
        ScriptedAsker asker;
        ReportPreviewWindow* p = open(1);
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("Report Preview"));
        QCOMPARE(p->minimumWidth(), DialogUnits(p->font()).toPixelsX(315));
        QCOMPARE(p->zoom(), PreviewZoom::NoZoom);
        QCOMPARE(p->shownThumbnails(), 1);
        QTRY_COMPARE(thumbnailPages(p), QList<int>{1});
        QVERIFY(!p->pageEntry()->isEnabled());
        QVERIFY(!p->acrossEntry()->isEnabled());
        QVERIFY(!p->downEntry()->isEnabled());
        QVERIFY(!p->viewMenu()->menuAction()->isEnabled());
        QVERIFY(!p->nextAction()->isEnabled());
        QVERIFY(!p->previousAction()->isEnabled());
        QCOMPARE(p->statusText(2), QStringLiteral("Page 1 of 1"));
        QCOMPARE(p->statusText(3), QStringLiteral("No Zoom"));
        // The page keeps its shape in the thumbnail, which fits the page area.
        const QSize shown = p->thumbnail(0)->pixmap().deviceIndependentSize().toSize();
        QVERIFY(qAbs(shown.height() * 100 - shown.width() * 140) <= 140);
        QVERIFY(p->pageArea()->rect().contains(p->thumbnail(0)->geometry()));
    }

    void gridOfFourOnPageFiveOfSix()
    {
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        QCOMPARE(p->pageEntry()->statusTip(), QStringLiteral("Enter a page number from 1 to 6"));
        enter(p->acrossEntry(), QStringLiteral("2"));
        enter(p->downEntry(), QStringLiteral("2"));
        QCOMPARE(p->shownThumbnails(), 4);
        QTRY_COMPARE(thumbnailPages(p), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(p->statusText(2), QStringLiteral("Pages 1-4 of 6"));

        enter(p->pageEntry(), QStringLiteral("5"));
        QCOMPARE(p->currentPage(), 5);
        QTRY_COMPARE(thumbnailPages(p), (QList<int>{5, 6, 0, 0}));
        QVERIFY(p->thumbnailBox(0)->isVisible() && p->thumbnailBox(1)->isVisible());
        QVERIFY(!p->thumbnailBox(2)->isVisible() && !p->thumbnailBox(3)->isVisible());
        QCOMPARE(p->statusText(2), QStringLiteral("Pages 5-6 of 6"));
        QVERIFY(p->previousAction()->isEnabled());
        QVERIFY(!p->nextAction()->isEnabled());

        // Two rows of two from one unit in, three units apart, in the page's
        // shape, as large as the page area allows above a foot of 18 units.
        const DialogUnits units(p->pageArea()->font());
        const QRect a = p->thumbnail(0)->geometry(), b = p->thumbnail(1)->geometry(),
                    c = p->thumbnail(2)->geometry(), d = p->thumbnail(3)->geometry();
        QCOMPARE(a.topLeft(), QPoint(units.toPixelsX(1), units.toPixelsY(1)));
        QCOMPARE(b.top(), a.top());
        QCOMPARE(c.left(), a.left());
        QVERIFY(qAbs(b.left() - a.right() - 1 - units.toPixelsX(3)) <= 1);
        QVERIFY(qAbs(c.top() - a.bottom() - 1 - units.toPixelsY(3)) <= 1);
        QVERIFY(qAbs(a.height() * 100.0 / a.width() - 140) <
                140.0 * units.toPixelsY(1) / a.height());
        const QRect area = p->pageArea()->rect();
        QVERIFY(area.contains(d));
        const int roomRight = area.width() - d.right();
        const int roomBelow = area.height() - units.toPixelsY(18) - d.bottom();
        QVERIFY2(qMin(roomRight, roomBelow) <= units.toPixelsY(4) && roomBelow >= 0,
                 qPrintable(QStringLiteral("%1 %2").arg(roomRight).arg(roomBelow)));

        // Resizing lays the grid out again.
        const int before = a.width();
        frameOf(p)->resize(600, 500);
        QTRY_VERIFY(p->thumbnail(0)->geometry().width() < before);
        QTRY_COMPARE(thumbnailPages(p), (QList<int>{5, 6, 0, 0}));
    }

    void paging_data()
    {
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        QTest::addColumn<PreviewZoom>("zoom");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("pageText");
        const auto grid = PreviewZoom::NoZoom;
        const auto zoom = PreviewZoom::Percent50;
        QTest::newRow("grid next") << 2 << 2 << grid << 1 << true << 5 << "Pages 5-6 of 6";
        QTest::newRow("grid next on the last grid")
            << 2 << 2 << grid << 3 << true << 3 << "Pages 3-6 of 6";
        QTest::newRow("grid next to the last page")
            << 2 << 2 << grid << 2 << true << 6 << "Page 6 of 6";
        QTest::newRow("grid previous") << 2 << 2 << grid << 5 << false << 1 << "Pages 1-4 of 6";
        QTest::newRow("grid previous stops at 1")
            << 2 << 2 << grid << 2 << false << 1 << "Pages 1-4 of 6";
        QTest::newRow("grid previous on page 1")
            << 2 << 2 << grid << 1 << false << 1 << "Pages 1-4 of 6";
        QTest::newRow("one thumbnail next") << 1 << 1 << grid << 5 << true << 6 << "Page 6 of 6";
        QTest::newRow("one thumbnail on the last page")
            << 1 << 1 << grid << 6 << true << 6 << "Page 6 of 6";
        QTest::newRow("row of three on the last page")
            << 3 << 1 << grid << 4 << true << 4 << "Pages 4-6 of 6";
        QTest::newRow("zoomed next") << 1 << 1 << zoom << 2 << true << 3 << "Page 3 of 6";
        QTest::newRow("zoomed next on the last page")
            << 1 << 1 << zoom << 6 << true << 6 << "Page 6 of 6";
        QTest::newRow("zoomed previous") << 2 << 2 << zoom << 4 << false << 3 << "Page 3 of 6";
        QTest::newRow("zoomed previous on page 1")
            << 1 << 1 << zoom << 1 << false << 1 << "Page 1 of 6";
    }
    void paging()
    {
        QFETCH(int, across);
        QFETCH(int, down);
        QFETCH(PreviewZoom, zoom);
        QFETCH(int, from);
        QFETCH(bool, next);
        QFETCH(int, to);
        QFETCH(QString, pageText);
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        p->setGrid(across, down);
        p->setZoom(zoom);
        enter(p->pageEntry(), QString::number(from));
        QCOMPARE(p->currentPage(), from);
        // The menu item is offered exactly when it moves.
        QAction* action = next ? p->nextAction() : p->previousAction();
        QCOMPARE(action->isEnabled(), to != from);
        // PgDn and PgUp do what the items do, and a refused move does nothing.
        if (next)
            p->nextPages();
        else
            p->previousPages();
        QCOMPARE(p->currentPage(), to);
        QCOMPARE(p->statusText(2), pageText);
        QCOMPARE(p->pageEntry()->text(), QString::number(to));
    }

    void keysPageThroughTheReport()
    {
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        p->setGrid(2, 1);
        m_area->activateWindow();
        p->pageArea()->setFocus();
        QTest::keyClick(p->pageArea(), Qt::Key_PageDown);
        QTRY_COMPARE(p->currentPage(), 3);
        QTest::keyClick(p->pageArea(), Qt::Key_PageUp);
        QTRY_COMPARE(p->currentPage(), 1);
    }

    void clickOnSecondThumbnailZoomsItsPage()
    {
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        p->setGrid(2, 2);
        enter(p->pageEntry(), QStringLiteral("3"));
        QTRY_COMPARE(thumbnailPages(p), (QList<int>{3, 4, 5, 6}));

        QTest::mouseClick(p->thumbnail(1), Qt::LeftButton);
        QCOMPARE(p->zoom(), PreviewZoom::PageWidth);
        QCOMPARE(p->currentPage(), 4);
        QCOMPARE(p->shownThumbnails(), 0);
        QVERIFY(p->zoomImage() && p->zoomImage()->isVisible());
        QTRY_COMPARE(pageShown(p->zoomPicture(), 6), 4);
        // The page is as wide as the window shows it: the vertical scroll bar
        // takes its place beside the page.
        QTRY_VERIFY(p->zoomImage()->viewport()->width() < p->pageArea()->width());
        QCOMPARE(p->zoomPicture()->width(), p->zoomImage()->viewport()->width());
        QCOMPARE(p->statusText(2), QStringLiteral("Page 4 of 6"));
        QCOMPARE(p->statusText(3), QStringLiteral("Zoom (Page Width)"));
        QVERIFY(p->zoomAction(PreviewZoom::PageWidth)->isChecked());

        // A wider window, a wider page.
        const int before = p->zoomPicture()->width();
        frameOf(p)->resize(1000, 700);
        QTRY_VERIFY(p->zoomPicture()->width() > before);
        QCOMPARE(p->zoomPicture()->width(), p->zoomImage()->viewport()->width());

        // A click on the zoomed page goes back to the thumbnails, from that page.
        QTest::mouseClick(p->zoomPicture(), Qt::LeftButton);
        QCOMPARE(p->zoom(), PreviewZoom::NoZoom);
        QVERIFY(!p->zoomImage());
        QTRY_COMPARE(thumbnailPages(p), (QList<int>{4, 5, 6, 0}));
        QCOMPARE(p->statusText(3), QStringLiteral("No Zoom"));
    }

    void pageEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::newRow("within the report") << "4" << 4;
        QTest::newRow("above the page count") << "9" << 6;
        QTest::newRow("far above") << "9999" << 6;
        QTest::newRow("below the first page") << "0" << 1;
        QTest::newRow("not a number") << "x" << 2;
    }
    void pageEntry()
    {
        QFETCH(QString, typed);
        QFETCH(int, page);
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        p->setZoom(PreviewZoom::Percent50);
        enter(p->pageEntry(), QStringLiteral("2"));
        enter(p->pageEntry(), typed);
        QCOMPARE(p->currentPage(), page);
        QCOMPARE(p->pageEntry()->text(), QString::number(page));
        QTRY_COMPARE(pageShown(p->zoomPicture(), 6), page);
    }

    void gridEntriesKeepToTheirBounds()
    {
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        p->setZoom(PreviewZoom::Percent75);
        // A new grid shows the thumbnails.
        enter(p->acrossEntry(), QStringLiteral("3"));
        QCOMPARE(p->zoom(), PreviewZoom::NoZoom);
        QCOMPARE(p->shownThumbnails(), 3);
        enter(p->downEntry(), QStringLiteral("0"));
        QCOMPARE(p->down(), 1);
        enter(p->downEntry(), QStringLiteral("99"));
        QCOMPARE(p->down(), ReportPreviewWindow::MaxGrid);
        QCOMPARE(p->downEntry()->text(), QString::number(ReportPreviewWindow::MaxGrid));
        QCOMPARE(p->shownThumbnails(), 3 * ReportPreviewWindow::MaxGrid);
        QTRY_COMPARE(thumbnailPages(p).mid(5, 2), (QList<int>{6, 0}));
    }

    void zoomModes_data()
    {
        QTest::addColumn<PreviewZoom>("zoom");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("text");
        QTest::newRow("50") << PreviewZoom::Percent50 << 0.5 << "Zoom (50%)";
        QTest::newRow("75") << PreviewZoom::Percent75 << 0.75 << "Zoom (75%)";
        QTest::newRow("100") << PreviewZoom::Percent100 << 1.0 << "Zoom (100%)";
        QTest::newRow("200") << PreviewZoom::Percent200 << 2.0 << "Zoom (200%)";
        QTest::newRow("300") << PreviewZoom::Percent300 << 3.0 << "Zoom (300%)";
    }
    void zoomModes()
    {
        QFETCH(PreviewZoom, zoom);
        QFETCH(double, factor);
        QFETCH(QString, text);
        ReportPreviewWindow* p = open(3);
        QVERIFY(p);
        p->zoomAction(zoom)->trigger();
        QCOMPARE(p->zoom(), zoom);
        QCOMPARE(p->zoomFactor(), factor);
        QCOMPARE(p->statusText(3), text);
        QVERIFY(p->zoomAction(zoom)->isChecked());
        QVERIFY(!p->zoomAction(PreviewZoom::NoZoom)->isChecked());
        // Drawn at the size shown, not an enlarged small image.
        const QSize natural = p->pageSize();
        QVERIFY(qAbs(p->zoomPicture()->pixmap().width() - natural.width() * factor) <= 1);
        QVERIFY(qAbs(p->zoomPicture()->pixmap().height() - natural.height() * factor) <= 1);
        QTRY_COMPARE(pageShown(p->zoomPicture(), 3), 1);
    }

    void zoomButtonOffersTheModesWithTheCurrentChecked()
    {
        ScriptedAsker asker;
        ReportPreviewWindow* p = open(3);
        QVERIFY(p);
        asker.setNextChoice(5);
        QTest::mouseClick(p->zoomButton(), Qt::LeftButton);
        QCOMPARE(p->zoom(), PreviewZoom::Percent100);
        asker.setNextChoice(0); // the popup left without a choice
        QTest::mouseClick(p->zoomButton(), Qt::LeftButton);
        QCOMPARE(p->zoom(), PreviewZoom::Percent100);
        asker.setNextChoice(1);
        QTest::mouseClick(p->zoomButton(), Qt::LeftButton);
        QCOMPARE(p->zoom(), PreviewZoom::NoZoom);
        QCOMPARE(p->shownThumbnails(), 1);

        QCOMPARE(asker.asked().size(), 3);
        QCOMPARE(asker.asked()[0].popup,
                 QStringLiteral("+No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|-300%"));
        QCOMPARE(asker.asked()[1].popup,
                 QStringLiteral("-No Zoom|-|-Page Width|-50%|-75%|+100%|-200%|-300%"));
    }

    void jumpDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("page");
        QTest::newRow("ok") << "5" << true << 5;
        QTest::newRow("cancel") << "5" << false << 2;
        QTest::newRow("above the page count") << "77" << true << 6;
        QTest::newRow("zero") << "0" << true << 1;
    }
    void jumpDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(int, page);
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        enter(p->pageEntry(), QStringLiteral("2"));
        p->jumpAction()->trigger();
        QTRY_VERIFY(p->callee());
        ProcedureWindow* dialog = p->callee();
        QCOMPARE(dialog->procedure(), QStringLiteral("PREVIEW:JUMPTOPAGE"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Jump to a Report Page"));
        auto* entry = dialog->findChild<QLineEdit*>(QStringLiteral("PageEntry"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("2"));
        entry->selectAll();
        QTest::keyClicks(entry, typed);
        QTest::mouseClick(
            dialog->findChild<QPushButton*>(ok ? QStringLiteral("OkButton") : "CancelButton"),
            Qt::LeftButton);
        QTRY_VERIFY(!p->callee());
        QTRY_COMPARE(p->currentPage(), page);
        QTRY_COMPARE(thumbnailPages(p), QList<int>{page});
    }

    void changeDisplayDialogSetsTheGrid()
    {
        ReportPreviewWindow* p = open(6);
        QVERIFY(p);
        p->setZoom(PreviewZoom::Percent200);
        p->changeDisplayAction()->trigger();
        QTRY_VERIFY(p->callee());
        ProcedureWindow* dialog = p->callee();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Change the Report Display"));
        auto* across = dialog->findChild<QLineEdit*>(QStringLiteral("AcrossEntry"));
        auto* down = dialog->findChild<QLineEdit*>(QStringLiteral("DownEntry"));
        QVERIFY(across && down);
        QCOMPARE(across->text(), QStringLiteral("1"));
        across->selectAll();
        QTest::keyClicks(across, QStringLiteral("3"));
        down->selectAll();
        QTest::keyClicks(down, QStringLiteral("2"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!p->callee());
        // The mode stays; the grid shows once the thumbnails do.
        QTRY_COMPARE(p->across(), 3);
        QCOMPARE(p->down(), 2);
        QCOMPARE(p->zoom(), PreviewZoom::Percent200);
        QCOMPARE(p->acrossEntry()->text(), QStringLiteral("3"));
        p->zoomAction(PreviewZoom::NoZoom)->trigger();
        QTRY_COMPARE(thumbnailPages(p), (QList<int>{1, 2, 3, 4, 5, 6}));
    }

    void savesThePagesAsPdf()
    {
        ScriptedAsker asker;
        QTemporaryDir dir;
        ReportPreviewWindow* p = open(3);
        QVERIFY(p);
        asker.setNextFile(dir.filePath(QStringLiteral("sites")));
        p->savePdfAction()->trigger();
        QCOMPARE(asker.asked().size(), 1);
        QCOMPARE(asker.asked()[0].kind, ScriptedAsker::Question::File);
        QVERIFY(asker.asked()[0].file.save);
        const QString pdf = dir.filePath(QStringLiteral("sites.pdf"));
        QVERIFY(QFileInfo::exists(pdf));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        for (int page = 1; page <= 3; ++page)
            QVERIFY2(out.contains(QStringLiteral("Page %1").arg(page)), qPrintable(out));

        // The toolbar button asks the same; a cancelled question writes nothing.
        asker.setNextFile(std::nullopt);
        p->findChild<QToolButton*>(QStringLiteral("SavePdfButton"))->click();
        QCOMPARE(asker.asked().size(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

        // A file that cannot be written is a standard message, and the preview stays.
        asker.setNextFile(dir.filePath(QStringLiteral("missing/folder/sites.pdf")));
        p->savePdfAction()->trigger();
        QCOMPARE(asker.asked().size(), 4);
        const MessageRequest& message = asker.asked()[3].message;
        QCOMPARE(asker.asked()[3].kind, ScriptedAsker::Question::Message);
        QCOMPARE(message.caption, QStringLiteral("File Access Error"));
        QVERIFY2(message.text.startsWith(QStringLiteral("File (sites.pdf) could not be opened.")),
                 qPrintable(message.text));
        QVERIFY(!p->isFinished());
    }

    void statusBarShowsWhatIsPointedAt()
    {
        ReportPreviewWindow* p = open(4);
        QVERIFY(p);
        // Hovering a menu item or a toolbar button says what it does.
        QVERIFY(p->jumpAction()->showStatusText(p->menuBar()));
        QCOMPARE(p->statusText(1), QStringLiteral("Jump to a specific page of the report"));
        QStatusTipEvent tip(p->findChild<QToolButton*>(QStringLiteral("ExitButton"))->statusTip());
        QCoreApplication::sendEvent(p->findChild<QToolButton*>(QStringLiteral("ExitButton")), &tip);
        QCOMPARE(p->statusText(1), QStringLiteral("Exit without printing the report"));
        // An entry says what to type once it has the focus.
        QFocusEvent focus(QEvent::FocusIn);
        QCoreApplication::sendEvent(p->pageEntry(), &focus);
        QCOMPARE(p->statusText(1), QStringLiteral("Enter a page number from 1 to 4"));
    }

    void reportWithoutPagesOffersOnlyExit()
    {
        ScriptedAsker asker;
        ReportPreviewWindow* p = open(0);
        QVERIFY(p);
        QCOMPARE(p->shownThumbnails(), 0);
        QVERIFY(!p->printAction()->isEnabled());
        QVERIFY(!p->savePdfAction()->isEnabled());
        QVERIFY(!p->findChild<QToolButton*>(QStringLiteral("PrintButton"))->isEnabled());
        QVERIFY(!p->viewMenu()->menuAction()->isEnabled());
        p->savePdf();
        p->nextPages();
        QTest::mouseClick(p->zoomButton(), Qt::LeftButton);
        QVERIFY(asker.asked().isEmpty());
        p->exitAction()->trigger();
        QTRY_COMPARE(m_caller->response, 2);
    }

    void leaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fromChildWindow");
        QTest::addColumn<int>("response");
        QTest::newRow("print item") << "print" << false << 1;
        QTest::newRow("print button") << "PrintButton" << false << 1;
        QTest::newRow("exit item") << "exit" << false << 2;
        QTest::newRow("exit button") << "ExitButton" << false << 2;
        QTest::newRow("window closed") << "close" << false << 2;
        QTest::newRow("print in a child window") << "print" << true << 1;
        QTest::newRow("child window closed") << "close" << true << 2;
    }
    void leaving()
    {
        QFETCH(QString, how);
        QFETCH(bool, fromChildWindow);
        QFETCH(int, response);
        ReportPreviewWindow* p = open(2, fromChildWindow);
        QVERIFY(p);
        if (how == u"print")
            p->printAction()->trigger();
        else if (how == u"exit")
            p->exitAction()->trigger();
        else if (how == u"close")
            frameOf(p)->close();
        else
            p->findChild<QToolButton*>(how)->click();
        QTRY_COMPARE(m_caller->response, response);
        QVERIFY(m_services->windows().size() == 1);
    }
};

QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
