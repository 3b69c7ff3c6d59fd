#pragma once
// The window of a browse procedure (an MDI child started through the window
// services): the sort tabs, the list, the locator entry where an order has
// one, the Insert, Change, Delete, Select, Close and Help buttons the
// declaration offers, the procedure's own buttons after the record buttons,
// and the status bar with the date and time rewritten on
// the window timer. Controls are placed in dialog units and rescaled by the
// window's resizer. While the window is active it serves the frame toolbar's
// browse buttons. Its update form is called through the window services and
// awaited; popup menus go through the Asker in force.

#include "engine/browse_engine.h"
#include "engine/widgets/browse_list_control.h"
#include "engine/widgets/engine_window.h"

#include <QElapsedTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace koral {

class ImageView;

class BrowseWindow : public EngineWindow, public BrowseHost, private FormCaller
{
    Q_OBJECT
public:
    // Control numbers of the window's own controls (the browse buttons of the
    // frame toolbar are 2000 to 2012).
    enum Control
    {
        ListControlNumber = 1,
        TabsControl,
        EntryControl,
        SelectControl,
        InsertControl,
        ChangeControl,
        DeleteControl,
        CloseControl,
        HelpControl,
        // The procedure's own buttons (BrowseDecl::buttons) from here on.
        OwnButtonControl = 20,
    };
    // The window's size when it opens, in dialog units.
    static constexpr int WidthUnits = 360;
    static constexpr int HeightUnits = 220;

    // Opens the browse with the start's request code and context. Without a
    // form caller of its own the window calls decl.form through the window
    // services.
    BrowseWindow(const ProcedureStart& start, const BrowseDecl& decl, CountedOpen& opener,
                 FormCaller* form = nullptr, QWidget* parent = nullptr);
    ~BrowseWindow() override;

    BrowseEngine& engine() { return m_engine; }
    BrowseListControl* list() { return m_list; }
    QTabBar* tabs() { return m_tabs; }
    QLineEdit* locatorEntry() { return m_entry; }
    // The image of the highlighted row's file (BrowseDecl::imageField), or nullptr.
    ImageView* image() const { return m_image; }
    QPushButton* button(const QString& text) const; // by its text without "&"
    QPushButton* ownButton(int index) const { return m_own.value(index); } // BrowseDecl::buttons
    // The box of BrowseDecl::details[index]: a QLineEdit or a QPlainTextEdit.
    QWidget* detail(int index) const { return m_details.value(index); }
    QString detailText(int index) const;
    QLabel* entryLabel() const { return m_entryLabel; }
    const WidgetResizer* resizer() const { return m_resizer; }
    // The opening size: the controls are placed for it.
    QSize sizeHint() const override;

    // BrowseHost
    int popup(const QString& items) override;
    void requestClose() override;
    void postNewSelection() override;
    void stateChanged() override;
    void showBusy(bool busy) override;
    void help() override;
    void rowShown() override;

    // BrowseTarget
    bool isBrowseButtonEnabled(int id) const override;
    QString browseButtonText(int id) const override;

protected:
    // EngineWindow
    bool isEngineOpen() const override { return m_engine.isOpen(); }
    void engineOpened() override;
    void engineGainFocus() override { m_engine.gainFocus(); }
    void engineTimerTick() override { m_engine.timerTick(); }
    int closeEngine() override { return m_engine.close(); }

    void handleWindowEvent(WindowEvent event, int control) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    QCoro::Task<FormResult> callForm(int request) override;
    void accepted(int control);
    QCoro::Task<> ownButton(const BrowseOwnButtonDecl& button);
    void showDetails();

    BrowseListControl* m_list;
    BrowseEngine m_engine;
    QTabBar* m_tabs;
    QLabel* m_entryLabel = nullptr;
    QLineEdit* m_entry = nullptr;
    ImageView* m_image = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    QList<QPushButton*> m_own;
    QList<QWidget*> m_details;
    QList<QLabel*> m_detailPrompts; // beside each detail box, or nullptr
    // The text each memo box is to show, and the text it was last given: a
    // memo is filled once the move's page is painted, never later than the
    // event loop's next idle moment.
    QStringList m_memoWanted, m_memoGiven;
    bool m_memoFillPosted = false;
    int m_heightUnits = HeightUnits;
    bool m_resizePending = false;
    // Since the first refresh, until the window's first activation; a page
    // read less than FreshMillis before is the one the activation shows.
    QElapsedTimer m_firstRefresh;
    static constexpr qint64 FreshMillis = 50;
};

} // namespace koral
