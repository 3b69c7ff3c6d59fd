#pragma once
// The report preview (REPORTPREVIEW): the pages of a produced report before
// they print, one page zoomed to the window's width or to a fixed scale, or
// several pages at once as thumbnails in a grid. The user pages through the
// report, jumps to a page, changes the grid, saves it as a PDF file, and
// leaves through Print (response 1) or Exit (response 2).
//
// The pages are those set with setPreviewPages() before the call:
//
//   setPreviewPages(pages);
//   const bool print = co_await window.call("REPORTPREVIEW", 0) == 1;
//
// Its two small dialogs are procedures of their own, called on the preview's
// context: PREVIEW:JUMPTOPAGE (the page to show) and PREVIEW:SELECTDISPLAY
// (the size of the thumbnail grid).

#include "engine/widgets/window_services.h"

#include <atomic>
#include <memory>
#include <QCoro/QCoroTask>
#include <QCursor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <set>
#include <tuple>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace koral {

class ReportPages;

// The display modes, numbered as the zoom button's popup numbers them.
enum class PreviewZoom
{
    NoZoom = 1, // thumbnails
    PageWidth,
    Percent50,
    Percent75,
    Percent100,
    Percent200,
    Percent300
};

class ReportPreviewWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    // The bounds of the Across and Down entries.
    static constexpr int MaxGrid = 10;
    // Units kept free at the foot of the page area by the thumbnail layout,
    // the gap between thumbnails and the margin before the first one.
    static constexpr int FootUnits = 18;
    static constexpr int GapUnits = 3;
    static constexpr int MarginUnits = 1;

    ReportPreviewWindow(const ProcedureStart& start, std::shared_ptr<const ReportPages> pages);
    ~ReportPreviewWindow() override;
    // The opening size, so that a child window opens showing a page or more.
    QSize sizeHint() const override;

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_current; }
    PreviewZoom zoom() const { return m_zoom; }
    int across() const { return m_across; }
    int down() const { return m_down; }
    // Across times down while thumbnails exist, otherwise 0.
    int shownThumbnails() const { return m_thumbnails.size(); }
    // The natural size of the first page's image, measured at the opening.
    QSize pageSize() const { return m_pageSize; }
    // The factor of the zoom modes (Page Width: the window's width over the
    // page's); 0 without a zoom.
    double zoomFactor() const { return m_factor; }
    // The status bar's three panes: messages, the page text, the zoom text.
    QString statusText(int part) const;

    // The controls, for the tests and the keyboard.
    QWidget* pageArea() const { return m_pageArea; }
    QLabel* thumbnail(int index) const; // 0.. shownThumbnails() - 1
    QFrame* thumbnailBox(int index) const;
    QScrollArea* zoomImage() const { return m_zoomArea; }
    QLabel* zoomPicture() const { return m_zoomPicture; }
    QLineEdit* pageEntry() const { return m_pageEntry; }
    QLineEdit* acrossEntry() const { return m_acrossEntry; }
    QLineEdit* downEntry() const { return m_downEntry; }
    QToolButton* zoomButton() const { return m_zoomButton; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QMenu* viewMenu() const { return m_viewMenu; }
    QAction* printAction() const { return m_print; }
    QAction* savePdfAction() const { return m_savePdf; }
    QAction* exitAction() const { return m_exit; }
    QAction* nextAction() const { return m_next; }
    QAction* previousAction() const { return m_previous; }
    QAction* jumpAction() const { return m_jump; }
    QAction* changeDisplayAction() const { return m_changeDisplay; }
    QAction* zoomAction(PreviewZoom zoom) const;

    // The actions of the window, as the menus and the toolbar choose them.
    void setZoom(PreviewZoom zoom);
    void nextPages();
    void previousPages();
    void setGrid(int across, int down);
    void chooseFromZoomButton();
    void savePdf();
    void leave(bool print);
    QCoro::Task<> jumpToPage();
    QCoro::Task<> changeDisplay();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void display();
    void showThumbnails();
    void removeThumbnails();
    void layOutThumbnails();
    void fillThumbnails();
    void showZoomed();
    void removeZoomImage();
    void showEntries();
    void pageEntered();
    void gridEntered(QLineEdit* entry);
    void thumbnailClicked(int index);
    // A page's image fitting `box` (device pixels kept sharp): the drawn page
    // when *ready, else a blank one while the page is drawn.
    QPixmap pageImage(int page, QSize box, bool* ready = nullptr);
    void pageDrawn(int page, QSize box, const QImage& image);
    void dropPendingPages();
    QString recordsText() const;
    QString pageText(int lastShown) const;

    std::shared_ptr<const ReportPages> m_pages;
    int m_pageCount = 0;
    int m_current = 1;
    QSize m_pageSize;
    double m_ratio = 1.0;
    PreviewZoom m_zoom = PreviewZoom::NoZoom;
    double m_factor = 0;
    int m_across = 1;
    int m_down = 1;
    QSize m_lastGrid;
    bool m_printChosen = false;

    struct Thumbnail
    {
        QFrame* box = nullptr;
        QLabel* image = nullptr;
    };
    QList<Thumbnail> m_thumbnails;
    // The images of the shown thumbnails by page, at the thumbnails' size.
    QHash<int, QPixmap> m_thumbnailImages;
    QSize m_thumbnailImageSize;

    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_pageArea = nullptr;
    QScrollArea* m_zoomArea = nullptr;
    QLabel* m_zoomPicture = nullptr;
    QLabel* m_status[3] = {nullptr, nullptr, nullptr};
    QLineEdit* m_pageEntry = nullptr;
    QLineEdit* m_acrossEntry = nullptr;
    QLineEdit* m_downEntry = nullptr;
    QToolButton* m_zoomButton = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_print = nullptr;
    QAction* m_savePdf = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_next = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_jump = nullptr;
    QAction* m_changeDisplay = nullptr;
    QList<QAction*> m_zoomActions; // in the order of PreviewZoom
    QCursor m_zoomCursor;

    // Pages are drawn on a thread of their own, one at a time, so that the
    // window answers while a page of many elements draws; closing stops it.
    QThreadPool m_painter;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
    std::set<std::tuple<int, int, int>> m_requested; // page and box asked for, not yet drawn
    QSize m_zoomBox;
};

// REPORTPREVIEW, PREVIEW:JUMPTOPAGE and PREVIEW:SELECTDISPLAY.
void registerReportPreview(WindowServices& services);

} // namespace koral
