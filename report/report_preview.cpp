#include "report/report_preview.h"

#include "data/error_codes.h"
#include "data/standard_messages.h"
#include "engine/ask.h"
#include "engine/picture.h"
#include "engine/widgets/dialog_units.h"
#include "report/report_pages.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRunnable>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Resources live in static libraries: they are brought in by name, outside
// any namespace.
static void initPreviewResources()
{
    Q_INIT_RESOURCE(report_preview);
    Q_INIT_RESOURCE(icons);
}

namespace koral {

namespace {

const QString PagePicture = QStringLiteral("n4");
const QString JumpPagePicture = QStringLiteral("n5");
const QString AcrossPicture = QStringLiteral("N2");
const QString DownPicture = QStringLiteral("n2");
const QString GridPicture = QStringLiteral("N2");

constexpr int MinimumWidthUnits = 315;
constexpr int OpeningWidthUnits = 400;
constexpr int OpeningHeightUnits = 300;
constexpr double NaturalDotsPerInch = 96;

struct ZoomMode
{
    PreviewZoom zoom;
    const char* menuText; // the View menu's item
    const char* popupText;
    const char* statusText;
    double factor; // 0: the window's width over the page's
};

const ZoomMode zoomModes[] = {
    {PreviewZoom::NoZoom, "No &Zoom", "No Zoom", "No Zoom", 0},
    {PreviewZoom::PageWidth, "Page &Width", "Page Width", "Zoom (Page Width)", 0},
    {PreviewZoom::Percent50, "&50 Percent", "50%", "Zoom (50%)", 0.5},
    {PreviewZoom::Percent75, "&75 Percent", "75%", "Zoom (75%)", 0.75},
    {PreviewZoom::Percent100, "&100 Percent", "100%", "Zoom (100%)", 1.0},
    {PreviewZoom::Percent200, "&200 Percent", "200%", "Zoom (200%)", 2.0},
    {PreviewZoom::Percent300, "&300 Percent", "300%", "Zoom (300%)", 3.0},
};

const ZoomMode& modeOf(PreviewZoom zoom)
{
    return zoomModes[int(zoom) - 1];
}

// What the dialogs are given and hand back, kept per context: a dialog runs
// on the context of the preview that called it.
struct DialogValues
{
    int page = 1;
    int pageCount = 1;
    int across = 1;
    int down = 1;
};

QHash<const WindowContext*, DialogValues>& dialogValues()
{
    static QHash<const WindowContext*, DialogValues> values;
    return values;
}

// A number typed in an entry of `picture`, kept within low..high; nothing
// when the text cannot be read as a number.
std::optional<int> enteredNumber(const QString& picture, const QString& text, int low, int high)
{
    const PictureParse parsed = Picture::parse(picture, text);
    if (!parsed.ok)
        return std::nullopt;
    return int(qBound(qint64(low), parsed.value.toLongLong(), qint64(high)));
}

QLineEdit* numberEntry(QWidget* parent, const QString& picture, const QString& message)
{
    auto* entry = new QLineEdit(parent);
    entry->setMaxLength(Picture::width(picture));
    entry->setAlignment(Qt::AlignRight);
    entry->setToolTip(message);
    entry->setStatusTip(message);
    return entry;
}

// Messages of the preview go to the question service, so that tests answer them.
class AskingPresenter : public MessagePresenter
{
public:
    int present(const MessageRequest& request) override { return ask::current().message(request); }
    void halt(const QString& text) override
    {
        ask::message(QStringLiteral("Report Preview"), text, MessageIcon::Warning);
    }
};

// A magnifying glass over the page, its centre the hot spot.
QCursor makeZoomCursor()
{
    QPixmap glass(32, 32);
    glass.fill(Qt::transparent);
    QPainter painter(&glass);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(19, 19, 29, 29);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(12, 12), 8, 8);
    painter.drawLine(8, 12, 16, 12);
    painter.drawLine(12, 8, 12, 16);
    painter.end();
    return QCursor(glass, 12, 12);
}

} // namespace

// ---------------------------------------------------------------------------
// The preview

ReportPreviewWindow::ReportPreviewWindow(const ProcedureStart& start,
                                         std::shared_ptr<const ReportPages> pages)
    : ProcedureWindow(start), m_pages(std::move(pages))
{
    initPreviewResources();
    setWindowTitle(QStringLiteral("Report Preview"));
    m_zoomCursor = makeZoomCursor();
    buildWindow();

    // The first page's natural size gives every page's shape.
    m_pageCount = m_pages ? qMax(0, m_pages->pageCount()) : 0;
    m_painter.setMaxThreadCount(1);
    if (m_pageCount > 0) {
        const QSizeF mm = m_pages->pageSize();
        m_pageSize = QSize(qMax(1, qRound(mm.width() / 25.4 * NaturalDotsPerInch)),
                           qMax(1, qRound(mm.height() / 25.4 * NaturalDotsPerInch)));
        m_ratio = double(m_pageSize.height()) / double(qMax(1, m_pageSize.width()));
    }
    m_current = 1;
    m_across = 1;
    m_down = 1;

    if (m_pageCount < 2) {
        m_pageEntry->setEnabled(false);
        m_acrossEntry->setEnabled(false);
        m_downEntry->setEnabled(false);
        m_viewMenu->menuAction()->setEnabled(false);
        for (QAction* a : m_viewMenu->actions())
            a->setEnabled(false);
        for (QAction* a : m_zoomActions)
            a->setEnabled(false);
    } else {
        const QString message =
            QStringLiteral("Enter a page number from 1 to ") + QString::number(m_pageCount);
        m_pageEntry->setToolTip(message);
        m_pageEntry->setStatusTip(message);
    }
    if (m_pageCount == 0) {
        // A report that produced nothing has nothing to print or save.
        m_print->setEnabled(false);
        m_savePdf->setEnabled(false);
        m_zoomButton->setEnabled(false);
    }
    m_zoom = PreviewZoom::NoZoom;
    showEntries();
    if (m_pages && m_pages->recordCount() >= 0)
        m_status[0]->setText(recordsText());
}

ReportPreviewWindow::~ReportPreviewWindow()
{
    // A page still being drawn stops at its next element; none waits to start.
    m_stop->store(true);
    m_painter.clear();
    m_painter.waitForDone();
}

QString ReportPreviewWindow::recordsText() const
{
    const qint64 records = m_pages ? m_pages->recordCount() : 0;
    return records == 1 ? QStringLiteral("The report holds 1 record")
                        : QStringLiteral("The report holds %1 records").arg(records);
}

QSize ReportPreviewWindow::sizeHint() const
{
    const DialogUnits units(font());
    return QSize(units.toPixelsX(OpeningWidthUnits), units.toPixelsY(OpeningHeightUnits))
        .expandedTo(minimumSizeHint());
}

void ReportPreviewWindow::buildWindow()
{
    setObjectName(QStringLiteral("ReportPreview"));
    const DialogUnits units(font());
    setMinimumWidth(units.toPixelsX(MinimumWidthUnits));
    resize(units.toPixelsX(OpeningWidthUnits), units.toPixelsY(OpeningHeightUnits));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Menus.
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    const auto item = [this](QMenu* menu, const char* text, const char* message) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setStatusTip(QString::fromUtf8(message));
        return a;
    };
    m_print = item(file, "&Print", "Print the report");
    m_savePdf = item(file, "Save as &PDF...", "Save the report as a PDF file");
    file->addSeparator();
    m_exit = item(file, "E&xit", "Exit without printing the report");
    connect(m_print, &QAction::triggered, this, [this] { leave(true); });
    connect(m_savePdf, &QAction::triggered, this, &ReportPreviewWindow::savePdf);
    connect(m_exit, &QAction::triggered, this, [this] { leave(false); });

    m_viewMenu = m_menuBar->addMenu(QStringLiteral("&View"));
    m_next = item(m_viewMenu, "&Next Page(s)", "View the next page or pages of the report");
    m_previous = item(m_viewMenu, "&Previous Page(s)", "View the next page or pages of the report");
    m_jump = item(m_viewMenu, "&Jump to a page", "Jump to a specific page of the report");
    m_changeDisplay = item(m_viewMenu, "&Change Display", "Change the number of pages displayed");
    QMenu* zoomMenu = m_viewMenu->addMenu(QStringLiteral("&Zoom"));
    auto* zoomGroup = new QActionGroup(this);
    for (const ZoomMode& mode : zoomModes) {
        QAction* a = zoomMenu->addAction(QString::fromUtf8(mode.menuText));
        a->setCheckable(true);
        zoomGroup->addAction(a);
        const PreviewZoom zoom = mode.zoom;
        connect(a, &QAction::triggered, this, [this, zoom] { setZoom(zoom); });
        m_zoomActions.append(a);
    }
    connect(m_next, &QAction::triggered, this, &ReportPreviewWindow::nextPages);
    connect(m_previous, &QAction::triggered, this, &ReportPreviewWindow::previousPages);
    connect(m_jump, &QAction::triggered, this, [this] { (void)jumpToPage(); });
    connect(m_changeDisplay, &QAction::triggered, this, [this] { (void)changeDisplay(); });
    // PgDn and PgUp page wherever the focus is in the window.
    m_next->setShortcut(QKeySequence(Qt::Key_PageDown));
    m_previous->setShortcut(QKeySequence(Qt::Key_PageUp));
    for (QAction* a : {m_next, m_previous}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }

    // Toolbar.
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(20, 20));
    layout->addWidget(m_toolBar);
    const auto button = [this](const char* name, const char* icon, const char* tip) {
        auto* b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromUtf8(name));
        b->setAccessibleName(QString::fromUtf8(tip));
        b->setIcon(QIcon(QString::fromUtf8(icon)));
        b->setToolTip(QString::fromUtf8(tip));
        b->setStatusTip(QString::fromUtf8(tip));
        m_toolBar->addWidget(b);
        return b;
    };
    QToolButton* print =
        button("PrintButton", ":/report/icons/preview_print.svg", "Print this report");
    QToolButton* pdf =
        button("SavePdfButton", ":/report/icons/preview_pdf.svg", "Save the report as a PDF file");
    QToolButton* exit =
        button("ExitButton", ":/icons/exit.svg", "Exit without printing the report");
    m_zoomButton =
        button("ZoomButton", ":/report/icons/preview_zoom.svg", "Zoom in on a page of the report");
    connect(print, &QToolButton::clicked, this, [this] { leave(true); });
    connect(pdf, &QToolButton::clicked, this, &ReportPreviewWindow::savePdf);
    connect(exit, &QToolButton::clicked, this, [this] { leave(false); });
    connect(m_zoomButton, &QToolButton::clicked, this, &ReportPreviewWindow::chooseFromZoomButton);
    connect(m_print, &QAction::changed, print,
            [this, print] { print->setEnabled(m_print->isEnabled()); });
    connect(m_savePdf, &QAction::changed, pdf,
            [this, pdf] { pdf->setEnabled(m_savePdf->isEnabled()); });

    m_toolBar->addSeparator();
    const auto labelled = [this, &units](const char* label, QLineEdit* entry, int widthUnits) {
        auto* l = new QLabel(QString::fromUtf8(label), m_toolBar);
        l->setBuddy(entry);
        l->setContentsMargins(units.toPixelsX(3), 0, units.toPixelsX(1), 0);
        entry->setFixedWidth(units.toPixelsX(widthUnits));
        m_toolBar->addWidget(l);
        m_toolBar->addWidget(entry);
        entry->installEventFilter(this);
        connect(entry, &QLineEdit::editingFinished, this, [this, entry] {
            if (!entry->isModified())
                return;
            if (entry == m_pageEntry)
                pageEntered();
            else
                gridEntered(entry);
        });
    };
    m_pageEntry = numberEntry(m_toolBar, PagePicture, QString());
    m_pageEntry->setObjectName(QStringLiteral("PageEntry"));
    m_acrossEntry = numberEntry(m_toolBar, AcrossPicture,
                                QStringLiteral("Select the number of thumbnails in a row"));
    m_acrossEntry->setObjectName(QStringLiteral("AcrossEntry"));
    m_downEntry = numberEntry(m_toolBar, DownPicture,
                              QStringLiteral("Select the number of thumbnails in a column"));
    m_downEntry->setObjectName(QStringLiteral("DownEntry"));
    labelled("&Page:", m_pageEntry, 22);
    labelled("&Across:", m_acrossEntry, 14);
    labelled("&Down:", m_downEntry, 14);

    // The pages.
    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("PageArea"));
    m_pageArea->setBackgroundRole(QPalette::Dark);
    m_pageArea->setAutoFillBackground(true);
    m_pageArea->installEventFilter(this);
    layout->addWidget(m_pageArea, 1);

    // Status bar: messages, the page text, the zoom text.
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(status);
        m_status[i]->setObjectName(QStringLiteral("StatusPart%1").arg(i + 1));
    }
    status->addWidget(m_status[0], 1);
    // The page and zoom texts never push each other about.
    const QFontMetrics metrics(m_status[1]->font());
    const int margin = units.toPixelsX(4);
    m_status[1]->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("Pages 9999-9999 of 9999")) + margin);
    m_status[2]->setMinimumWidth(
        metrics.horizontalAdvance(QString::fromUtf8(modeOf(PreviewZoom::PageWidth).statusText)) +
        margin);
    status->addPermanentWidget(m_status[1]);
    status->addPermanentWidget(m_status[2]);
    layout->addWidget(status);
}

QString ReportPreviewWindow::statusText(int part) const
{
    return part >= 1 && part <= 3 ? m_status[part - 1]->text() : QString();
}

QLabel* ReportPreviewWindow::thumbnail(int index) const
{
    return index >= 0 && index < m_thumbnails.size() ? m_thumbnails[index].image : nullptr;
}

QFrame* ReportPreviewWindow::thumbnailBox(int index) const
{
    return index >= 0 && index < m_thumbnails.size() ? m_thumbnails[index].box : nullptr;
}

QAction* ReportPreviewWindow::zoomAction(PreviewZoom zoom) const
{
    return m_zoomActions.value(int(zoom) - 1);
}

// --- display ---------------------------------------------------------------

void ReportPreviewWindow::display()
{
    if (m_pageCount == 0) {
        m_status[1]->setText(QStringLiteral("No pages"));
        m_status[2]->setText(QString::fromUtf8(modeOf(m_zoom).statusText));
        return;
    }
    dropPendingPages();
    if (m_zoom == PreviewZoom::NoZoom) {
        removeZoomImage();
        showThumbnails();
        m_status[2]->setText(QString::fromUtf8(modeOf(m_zoom).statusText));
    } else {
        removeThumbnails();
        showZoomed();
        m_lastGrid = QSize(0, 0);
    }
    showEntries();
}

void ReportPreviewWindow::showThumbnails()
{
    if (QSize(m_across, m_down) != m_lastGrid) {
        removeThumbnails();
        for (int i = 0; i < m_across * m_down; ++i) {
            Thumbnail t;
            t.box = new QFrame(m_pageArea);
            t.box->setObjectName(QStringLiteral("ThumbnailBox%1").arg(i + 1));
            QPalette white = t.box->palette();
            white.setColor(QPalette::Window, Qt::white);
            t.box->setPalette(white);
            t.box->setAutoFillBackground(true);
            t.image = new QLabel(m_pageArea);
            t.image->setObjectName(QStringLiteral("Thumbnail%1").arg(i + 1));
            t.image->setAlignment(Qt::AlignCenter);
            t.image->setCursor(m_zoomCursor);
            t.image->installEventFilter(this);
            m_thumbnails.append(t);
        }
        m_lastGrid = QSize(m_across, m_down);
    }
    layOutThumbnails();
    fillThumbnails();
}

void ReportPreviewWindow::removeThumbnails()
{
    // Removed once the event that removes them is done with them.
    for (const Thumbnail& t : std::as_const(m_thumbnails)) {
        t.image->hide();
        t.box->hide();
        t.image->deleteLater();
        t.box->deleteLater();
    }
    m_thumbnails.clear();
    m_thumbnailImages.clear();
}

void ReportPreviewWindow::layOutThumbnails()
{
    // Worked in the window's units: the gaps between thumbnails, a cell each,
    // then the cell narrowed or shortened to the page's shape.
    const DialogUnits units(m_pageArea->font());
    const int width = m_pageArea->width() * 4 / units.baseWidth();
    const int height = m_pageArea->height() * 8 / units.baseHeight();
    const int gapsAcross = GapUnits * m_across - 1;
    const int gapsDown = GapUnits * m_down - 1;
    int cellWidth = qMax(1, (width - gapsAcross) / m_across);
    int cellHeight = qMax(1, (height - FootUnits - gapsDown) / m_down);
    if (m_ratio > double(cellHeight) / double(cellWidth))
        cellWidth = qMax(1, int(cellHeight / m_ratio));
    else
        cellHeight = qMax(1, int(cellWidth * m_ratio));

    int i = 0;
    for (int row = 0; row < m_down; ++row) {
        for (int column = 0; column < m_across; ++column, ++i) {
            const QRect cell = units.toPixels(QRect(MarginUnits + column * (cellWidth + GapUnits),
                                                    MarginUnits + row * (cellHeight + GapUnits),
                                                    cellWidth, cellHeight));
            m_thumbnails[i].box->setGeometry(cell);
            m_thumbnails[i].image->setGeometry(cell);
        }
    }
}

void ReportPreviewWindow::fillThumbnails()
{
    // Images are kept for the pages shown, at the size they are shown.
    const QSize size = m_thumbnails.isEmpty() ? QSize() : m_thumbnails.first().image->size();
    if (size != m_thumbnailImageSize) {
        m_thumbnailImages.clear();
        m_thumbnailImageSize = size;
    }
    QHash<int, QPixmap> kept;
    for (int i = 0; i < m_thumbnails.size(); ++i) {
        const Thumbnail& t = m_thumbnails[i];
        const int page = m_current + i;
        if (page > m_pageCount) {
            t.box->hide();
            t.image->hide();
            t.image->clear();
            continue;
        }
        QPixmap image = m_thumbnailImages.value(page);
        if (image.isNull()) {
            bool ready = false;
            image = pageImage(page, size, &ready);
            if (ready)
                kept.insert(page, image);
        } else {
            kept.insert(page, image);
        }
        t.image->setPixmap(image);
        t.box->show();
        t.image->show();
        t.box->lower();
    }
    m_thumbnailImages = std::move(kept);

    const int shown = int(m_thumbnails.size());
    if (m_pageCount > 1) {
        m_previous->setEnabled(m_current != 1);
        m_next->setEnabled(m_current + shown <= m_pageCount);
    }
    const int lastShown = qMin(m_current + shown - 1, m_pageCount);
    m_status[1]->setText(pageText(shown < 2 ? m_current : lastShown));
}

QString ReportPreviewWindow::pageText(int lastShown) const
{
    if (lastShown <= m_current)
        return QStringLiteral("Page %1 of %2").arg(m_current).arg(m_pageCount);
    return QStringLiteral("Pages %1-%2 of %3").arg(m_current).arg(lastShown).arg(m_pageCount);
}

void ReportPreviewWindow::showZoomed()
{
    if (!m_zoomArea) {
        m_zoomArea = new QScrollArea(m_pageArea);
        m_zoomArea->setObjectName(QStringLiteral("ZoomImage"));
        m_zoomArea->setFrameShape(QFrame::NoFrame);
        m_zoomArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_zoomPicture = new QLabel;
        m_zoomPicture->setObjectName(QStringLiteral("ZoomPicture"));
        m_zoomPicture->setCursor(m_zoomCursor);
        m_zoomPicture->installEventFilter(this);
        m_zoomArea->setWidget(m_zoomPicture);
        m_zoomArea->viewport()->setCursor(m_zoomCursor);
        m_zoomArea->viewport()->installEventFilter(this);
        m_zoomArea->show();
    }
    m_zoomArea->setGeometry(m_pageArea->rect());

    const ZoomMode& mode = modeOf(m_zoom);
    m_factor = mode.factor;
    if (m_zoom == PreviewZoom::PageWidth) {
        // The window's width; less the scroll bar when the page is taller
        // than the window, so that the whole width stays in sight.
        int width = m_pageArea->width();
        if (m_pageSize.height() * double(width) / m_pageSize.width() > m_pageArea->height())
            width -= m_zoomArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                      m_zoomArea->verticalScrollBar());
        m_factor = double(qMax(1, width)) / double(m_pageSize.width());
    }
    m_status[2]->setText(QString::fromUtf8(mode.statusText));
    const QSize size(qMax(1, qRound(m_pageSize.width() * m_factor)),
                     qMax(1, qRound(m_pageSize.height() * m_factor)));
    m_zoomBox = size;
    const QPixmap image = pageImage(m_current, size);
    m_zoomPicture->setPixmap(image);
    m_zoomPicture->resize(image.deviceIndependentSize().toSize());
    m_status[1]->setText(pageText(m_current));
    m_previous->setEnabled(m_pageCount > 1 && m_current > 1);
    m_next->setEnabled(m_pageCount > 1 && m_current < m_pageCount);
}

void ReportPreviewWindow::removeZoomImage()
{
    if (m_zoomArea) {
        m_zoomArea->hide();
        m_zoomArea->deleteLater();
    }
    m_zoomArea = nullptr;
    m_zoomPicture = nullptr;
    m_factor = 0;
}

void ReportPreviewWindow::showEntries()
{
    for (int i = 0; i < m_zoomActions.size(); ++i)
        m_zoomActions[i]->setChecked(i == int(m_zoom) - 1);
    m_pageEntry->setText(Picture::format(PagePicture, m_current));
    m_acrossEntry->setText(Picture::format(AcrossPicture, m_across));
    m_downEntry->setText(Picture::format(DownPicture, m_down));
}

QPixmap ReportPreviewWindow::pageImage(int page, QSize box, bool* ready)
{
    if (ready)
        *ready = false;
    if (!m_pages || box.isEmpty())
        return {};
    // The page is drawn at the size shown, on the device's own pixels, on the
    // painter's thread; until it comes a blank page of that size stands in.
    const double deviceRatio = devicePixelRatioF();
    const double width = qMin(double(box.width()), box.height() / m_ratio);
    const QSizeF millimetres = m_pages->pageSize();
    const double dotsPerInch =
        width * deviceRatio * 25.4 / (millimetres.width() > 0 ? millimetres.width() : 1);
    const QSize pixels(qMax(1, qRound(millimetres.width() / 25.4 * dotsPerInch)),
                       qMax(1, qRound(millimetres.height() / 25.4 * dotsPerInch)));
    const std::tuple key(page, box.width(), box.height());
    if (!m_requested.count(key)) {
        m_requested.insert(key);
        std::shared_ptr<const ReportPages> pages = m_pages;
        std::shared_ptr<std::atomic_bool> stop = m_stop;
        m_painter.start(QRunnable::create([this, pages, stop, page, box, dotsPerInch] {
            QImage image = renderPageImage(*pages, page, dotsPerInch, stop.get());
            if (stop->load())
                return;
            QMetaObject::invokeMethod(
                this, [this, page, box, image = std::move(image)] { pageDrawn(page, box, image); },
                Qt::QueuedConnection);
        }));
    }
    QPixmap blank(pixels);
    blank.fill(Qt::white);
    blank.setDevicePixelRatio(deviceRatio);
    return blank;
}

void ReportPreviewWindow::pageDrawn(int page, QSize box, const QImage& image)
{
    m_requested.erase(std::tuple(page, box.width(), box.height()));
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    if (m_zoomPicture && page == m_current && box == m_zoomBox)
        m_zoomPicture->setPixmap(pixmap);
    if (box != m_thumbnailImageSize)
        return;
    const int index = page - m_current;
    if (index < 0 || index >= m_thumbnails.size())
        return;
    m_thumbnailImages.insert(page, pixmap);
    m_thumbnails[index].image->setPixmap(pixmap);
}

void ReportPreviewWindow::dropPendingPages()
{
    // Pages asked for but no longer shown are not drawn.
    m_painter.clear();
    m_requested.clear();
}

// --- actions ---------------------------------------------------------------

void ReportPreviewWindow::setZoom(PreviewZoom zoom)
{
    m_zoom = zoom;
    display();
}

void ReportPreviewWindow::nextPages()
{
    if (m_pageCount < 2)
        return;
    if (m_zoom == PreviewZoom::NoZoom) {
        const int shown = int(m_thumbnails.size());
        if (m_current + shown <= m_pageCount)
            m_current += shown;
    } else if (m_current < m_pageCount) {
        ++m_current;
    }
    display();
}

void ReportPreviewWindow::previousPages()
{
    if (m_pageCount < 2)
        return;
    if (m_zoom == PreviewZoom::NoZoom)
        m_current = qMax(1, m_current - int(m_thumbnails.size()));
    else if (m_current > 1)
        --m_current;
    display();
}

void ReportPreviewWindow::setGrid(int across, int down)
{
    m_across = qBound(1, across, MaxGrid);
    m_down = qBound(1, down, MaxGrid);
    m_zoom = PreviewZoom::NoZoom;
    display();
}

void ReportPreviewWindow::pageEntered()
{
    const std::optional<int> page = enteredNumber(PagePicture, m_pageEntry->text(), 1, m_pageCount);
    if (!page) {
        QApplication::beep();
        showEntries();
        return;
    }
    m_current = *page;
    display();
}

void ReportPreviewWindow::gridEntered(QLineEdit* entry)
{
    const bool across = entry == m_acrossEntry;
    const std::optional<int> value =
        enteredNumber(across ? AcrossPicture : DownPicture, entry->text(), 1, MaxGrid);
    if (!value) {
        QApplication::beep();
        showEntries();
        return;
    }
    setGrid(across ? *value : m_across, across ? m_down : *value);
}

void ReportPreviewWindow::thumbnailClicked(int index)
{
    if (m_current + index > m_pageCount)
        return;
    m_current += index;
    setZoom(PreviewZoom::PageWidth);
}

void ReportPreviewWindow::chooseFromZoomButton()
{
    QStringList items;
    for (const ZoomMode& mode : zoomModes) {
        items.append((mode.zoom == m_zoom ? u'+' : u'-') + QString::fromUtf8(mode.popupText));
        if (mode.zoom == PreviewZoom::NoZoom)
            items.append(QStringLiteral("-"));
    }
    const int chosen =
        ask::popup(items.join(u'|'), m_zoomButton->mapToGlobal(m_zoomButton->rect().bottomLeft()));
    if (chosen >= 1 && chosen <= int(std::size(zoomModes)))
        setZoom(PreviewZoom(chosen));
}

void ReportPreviewWindow::savePdf()
{
    if (!m_pages || m_pageCount == 0)
        return;
    const std::optional<QString> chosen =
        ask::chooseSaveFile(QStringLiteral("Save the Report as PDF"), QStringLiteral("REPORT.PDF"),
                            QStringLiteral("PDF Files|*.pdf|All Files|*.*"));
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    const ErrorCode rc = writePdf(*m_pages, path, QFileInfo(path).completeBaseName(), &error);
    if (rc != NoError) {
        AskingPresenter presenter;
        StandardMessages(presenter).show(Message::FileAccessError, QFileInfo(path).fileName(), {},
                                         ErrorState(rc, error));
    }
}

void ReportPreviewWindow::leave(bool print)
{
    m_printChosen = print;
    setResponse(print ? GlobalCodes::RequestCompleted : GlobalCodes::RequestCancelled);
    closeWindow();
}

QCoro::Task<> ReportPreviewWindow::jumpToPage()
{
    if (m_pageCount < 2)
        co_return;
    const WindowContext* key = &context();
    dialogValues().insert(key, DialogValues{m_current, m_pageCount, m_across, m_down});
    co_await call(QStringLiteral("PREVIEW:JUMPTOPAGE"), 0);
    // Resumed only while this window is open.
    m_current = qBound(1, dialogValues().take(key).page, m_pageCount);
    display();
}

QCoro::Task<> ReportPreviewWindow::changeDisplay()
{
    if (m_pageCount < 2)
        co_return;
    const WindowContext* key = &context();
    dialogValues().insert(key, DialogValues{m_current, m_pageCount, m_across, m_down});
    co_await call(QStringLiteral("PREVIEW:SELECTDISPLAY"), 0);
    const DialogValues values = dialogValues().take(key);
    m_across = qBound(1, values.across, MaxGrid);
    m_down = qBound(1, values.down, MaxGrid);
    // The mode stays; a new grid shows once thumbnails do.
    display();
}

// --- events ----------------------------------------------------------------

bool ReportPreviewWindow::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        m_status[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return ProcedureWindow::event(event);
}

bool ReportPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_pageArea) {
            // Resizing lays everything out again.
            display();
        }
        break;
    case QEvent::FocusIn:
        if (auto* entry = qobject_cast<QLineEdit*>(watched))
            m_status[0]->setText(entry->statusTip());
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        if (m_zoomArea && (watched == m_zoomPicture || watched == m_zoomArea->viewport())) {
            setZoom(PreviewZoom::NoZoom);
            return true;
        }
        for (int i = 0; i < m_thumbnails.size(); ++i) {
            if (watched == m_thumbnails[i].image) {
                thumbnailClicked(i);
                return true;
            }
        }
        break;
    default:
        break;
    }
    return ProcedureWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The two dialogs

namespace {

class PreviewDialog : public ProcedureWindow
{
public:
    explicit PreviewDialog(const ProcedureStart& start)
        : ProcedureWindow(start), m_values(dialogValues().value(start.context.get()))
    {}

protected:
    // Wide enough for the title.
    static constexpr int DialogWidth = 150;

    void showEvent(QShowEvent* event) override
    {
        // A dialog is neither minimised nor maximised.
        if (QMdiSubWindow* sub = subWindow())
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        ProcedureWindow::showEvent(event);
    }
    // Hands the values back to the preview and closes.
    void done(bool take)
    {
        if (take)
            dialogValues()[&context()] = m_values;
        setResponse(take ? GlobalCodes::RequestCompleted : GlobalCodes::RequestCancelled);
        closeWindow();
    }
    QPushButton* addButton(const char* text, const char* message, int x, int y)
    {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setToolTip(QString::fromUtf8(message));
        b->setStatusTip(QString::fromUtf8(message));
        DialogUnits::place(b, x, y, 40, 14);
        return b;
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            done(false);
            return;
        }
        ProcedureWindow::keyPressEvent(event);
    }

    DialogValues m_values;
};

class JumpToPageDialog : public PreviewDialog
{
public:
    explicit JumpToPageDialog(const ProcedureStart& start) : PreviewDialog(start)
    {
        setWindowTitle(QStringLiteral("Jump to a Report Page"));
        setObjectName(QStringLiteral("JumpToPage"));
        auto* label = new QLabel(QStringLiteral("&Page:"), this);
        DialogUnits::place(label, 38, 10, 0, 0);
        m_entry = numberEntry(this, JumpPagePicture, QStringLiteral("Select a page of the report"));
        m_entry->setObjectName(QStringLiteral("PageEntry"));
        m_entry->setText(Picture::format(JumpPagePicture, m_values.page));
        label->setBuddy(m_entry);
        DialogUnits::place(m_entry, 70, 8, 40, 12);
        QPushButton* ok = addButton("OK", "Jump to the selected page", 27, 28);
        ok->setObjectName(QStringLiteral("OkButton"));
        ok->setDefault(true);
        QPushButton* cancel = addButton("Cancel", "Cancel this selection", 83, 28);
        cancel->setObjectName(QStringLiteral("CancelButton"));
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
        connect(m_entry, &QLineEdit::returnPressed, this, [this] { accept(); });
        const DialogUnits units(font());
        setFixedSize(units.toPixelsX(DialogWidth), units.toPixelsY(50));
    }

private:
    void accept()
    {
        // Kept within the report's pages.
        const std::optional<int> page =
            enteredNumber(JumpPagePicture, m_entry->text(), 1, qMax(1, m_values.pageCount));
        if (!page) {
            QApplication::beep();
            m_entry->setText(Picture::format(JumpPagePicture, m_values.page));
            m_entry->setFocus();
            return;
        }
        m_values.page = *page;
        done(true);
    }

    QLineEdit* m_entry = nullptr;
};

class SelectDisplayDialog : public PreviewDialog
{
public:
    explicit SelectDisplayDialog(const ProcedureStart& start) : PreviewDialog(start)
    {
        setWindowTitle(QStringLiteral("Change the Report Display"));
        setObjectName(QStringLiteral("SelectDisplay"));
        auto* group = new QGroupBox(QStringLiteral("Pages Displayed"), this);
        DialogUnits::place(group, 8, 4, DialogWidth - 16, 46);
        m_across = addEntry(group, "Across", 12, m_values.across);
        m_down = addEntry(group, "Down", 28, m_values.down);
        m_across->setObjectName(QStringLiteral("AcrossEntry"));
        m_down->setObjectName(QStringLiteral("DownEntry"));
        QPushButton* ok = addButton("OK", "Use this display", (DialogWidth - 40) / 2, 56);
        ok->setObjectName(QStringLiteral("OkButton"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        const DialogUnits units(font());
        setFixedSize(units.toPixelsX(DialogWidth), units.toPixelsY(76));
    }

private:
    QLineEdit* addEntry(QGroupBox* group, const char* text, int y, int value)
    {
        auto* label = new QLabel(QString::fromUtf8(text), group);
        DialogUnits::place(label, 30, y + 2, 0, 0);
        QLineEdit* entry = numberEntry(group, GridPicture, QString());
        entry->setText(Picture::format(GridPicture, value));
        label->setBuddy(entry);
        DialogUnits::place(entry, 70, y, 20, 12);
        connect(entry, &QLineEdit::returnPressed, this, [this] { accept(); });
        return entry;
    }
    void accept()
    {
        const std::optional<int> across =
            enteredNumber(GridPicture, m_across->text(), 1, ReportPreviewWindow::MaxGrid);
        const std::optional<int> down =
            enteredNumber(GridPicture, m_down->text(), 1, ReportPreviewWindow::MaxGrid);
        if (!across || !down) {
            QApplication::beep();
            m_across->setText(Picture::format(GridPicture, m_values.across));
            m_down->setText(Picture::format(GridPicture, m_values.down));
            return;
        }
        m_values.across = *across;
        m_values.down = *down;
        done(true);
    }

    QLineEdit* m_across = nullptr;
    QLineEdit* m_down = nullptr;
};

} // namespace

void registerReportPreview(WindowServices& services)
{
    const WindowServices::Options several{.singleInstance = false};
    services.registerProcedure(
        QStringLiteral("REPORTPREVIEW"),
        [](const ProcedureStart& s) { return new ReportPreviewWindow(s, previewPages()); },
        several);
    services.registerProcedure(
        QStringLiteral("PREVIEW:JUMPTOPAGE"),
        [](const ProcedureStart& s) { return new JumpToPageDialog(s); }, several);
    services.registerProcedure(
        QStringLiteral("PREVIEW:SELECTDISPLAY"),
        [](const ProcedureStart& s) { return new SelectDisplayDialog(s); }, several);
}

} // namespace koral
