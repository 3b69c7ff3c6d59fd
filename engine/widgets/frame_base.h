#pragma once
// What the frames of both programs share: the MDI area, menus and toolbar built
// from declaration tables, the browse buttons forwarded to the active child
// window, the status-bar date and time, the standard window actions and the
// close rule for a running report designer.

#include "engine/browse_target.h"
#include "engine/folders.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QElapsedTimer;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QToolBar;

namespace koral {

enum class StandardAction
{
    PrintSetup,
    Close,
    Tile,
    Cascade,
    Copy,
    Paste
};

// What a menu item or toolbar button does when chosen.
struct FrameCommand
{
    enum Kind
    {
        Nothing,
        Start,      // start a procedure in a window of its own; the frame does not wait
        Call,       // run a procedure on the frame's own context
        RunFixed,   // run a fixed command line (split on blanks)
        RunSetting, // run the program named by a folder setting
        Standard,   // a standard window action
    };
    Kind kind = Nothing;
    QString argument; // procedure name or command line
    Folders::Folder setting = Folders::Install;
    StandardAction standard = StandardAction::Close;
    bool redisplay = true; // runs: redisplay the frame afterwards

    static FrameCommand nothing() { return {}; }
    static FrameCommand start(const char* procedure);
    static FrameCommand call(const char* procedure);
    static FrameCommand run(const char* commandLine);
    static FrameCommand runWithoutRedisplay(const char* commandLine);
    static FrameCommand runSetting(Folders::Folder setting, bool redisplay = true);
    static FrameCommand action(StandardAction standard);
};

struct MenuEntry
{
    enum Kind
    {
        Item,
        Separator,
        Submenu,
        WindowList
    };
    Kind kind = Item;
    QString text;
    QString help;
    FrameCommand command;
    std::vector<MenuEntry> entries; // of a submenu
};

MenuEntry menuItem(const char* text, const char* help, FrameCommand command);
MenuEntry menuSeparator();
MenuEntry submenu(const char* text, const char* help, std::vector<MenuEntry> entries);
// The list of open child windows, kept up to date by the frame.
MenuEntry windowList();

struct MenuTable
{
    QString title;
    QString help;
    std::vector<MenuEntry> entries;
};

struct ToolEntry
{
    enum Kind
    {
        Button,
        BrowseButtons, // the two rows of browse buttons 2000 to 2012
        CopyPaste,     // copy above paste
    };
    Kind kind = Button;
    QString name; // accessible name and object name
    QString icon; // resource path
    QString tip;
    FrameCommand command;
};

ToolEntry toolButton(const char* name, const char* icon, const char* tip, FrameCommand command);
ToolEntry browseButtons();
ToolEntry copyPasteButtons();

// Menu entries and toolbar buttons that both editions carry. Where the viewer
// edition titles an item differently, the title is passed in.
namespace shared {
MenuEntry printSetup();
MenuEntry exit();
MenuEntry browseFiles();
MenuEntry browseBrowsers();
MenuEntry browseViewers();
MenuEntry browseNotes();
MenuEntry fileManager();
MenuEntry internalWordprocessor();
MenuEntry textEditor(const char* text);
MenuEntry internalReportwriter();
MenuEntry pdfReader();
MenuEntry externalWordprocessor(const char* text);
MenuEntry textSearch();
MenuEntry graphicsViewer(const char* text);
MenuEntry clipboardViewer(const char* text);
MenuEntry mediaPlayer();
// Item n of the external applications: runs "extern0n.exe ".
MenuEntry externalApplication(const char* text, int n);
MenuTable windowMenu();
MenuTable externalApplicationsMenu(std::vector<MenuEntry> entries);
// The guide from its start and at its keys (F1 opens it at a window's section).
MenuTable helpMenu();

ToolEntry exitButton();
ToolEntry fileManagerButton();
ToolEntry cascadeButton();
ToolEntry tileButton();
} // namespace shared

// A control's text as it reads aloud: each "&" that marks a mnemonic
// dropped, "&&" read as one "&".
QString withoutMnemonics(const QString& text);

class FrameBase : public QMainWindow
{
    Q_OBJECT
public:
    using ProcedureHook = std::function<void(const QString& procedureName)>;

    explicit FrameBase(QWidget* parent = nullptr);
    ~FrameBase() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    QToolBar* frameToolBar() const { return m_toolBar; }

    // Procedures started in a window of their own, and those run on the frame's
    // context (it waits for them). Until served, choosing them does nothing.
    void setProcedureStarter(ProcedureHook starter) { m_starter = std::move(starter); }
    // Procedures start through the window services in this frame's MDI area,
    // those the frame waits for run on the services' frame context, and
    // closing the frame closes their windows, called ones first.
    void useWindowServices(class WindowServices& services);
    void setProcedureCaller(ProcedureHook caller) { m_caller = std::move(caller); }
    // Asked on every close request: returns true when a report designer was
    // running and has been asked to close down; the frame then stays open.
    void setDesignerCloseHook(std::function<bool()> hook) { m_designerClose = std::move(hook); }

    // The status-bar timer in hundredths of a second; values outside 1..100 become 100.
    void setTimerHundredths(int hundredths);
    int timerHundredths() const { return m_timerHundredths; }

    // Size, position and maximised state of the frame are kept in the
    // program's profile (section "Frame"): this restores the last ones, when
    // they lie on a screen that exists, and has them written when the frame
    // closes. With none kept (a first start) the frame takes most of the
    // screen it opens on.
    void restorePlacement();
    void savePlacement() const;
    static constexpr const char* PlacementSection = "Frame";

    // The printer that prints use, as Print Setup left it: the window
    // services' one once the frame uses them. Made when first asked for, as
    // making one asks the print system for its printers.
    QPrinter& printer();

    // Status zones 1 and 2 as shown, and as they are computed for this moment.
    QString dateZoneText() const;
    QString timeZoneText() const;
    static QString currentDateText();
    static QString currentTimeText();

    QAction* browseAction(int id) const;
    void refreshStatusZones();

    // Dialog units of the frame's font.
    int dluX(int units) const;
    int dluY(int units) const;

protected:
    // Builds the frame: title, icon, menus, a toolbar 36 dialog units high, and
    // an opening size of 379 by 226 dialog units that is also its minimum.
    void setUp(const QString& title, const QString& icon, const std::vector<MenuTable>& menus,
               const std::vector<ToolEntry>& tools);

    void dispatch(const FrameCommand& command);
    // A companion program that could not be started is named in the status
    // bar, without a message box.
    // The line goes with the next command, or after a few seconds. `why`,
    // where known, replaces "Could not start".
    void showNotStarted(const QString& program, const QString& why = {});
    static constexpr int NotStartedMessageMs = 5000;
    virtual void perform(StandardAction action);
    virtual void redisplay();

    void closeEvent(QCloseEvent* event) override;
    // F1 that no child window took: the guide from its start.
    void keyPressEvent(QKeyEvent* event) override;
    std::function<bool()> m_closeProcedures;
    std::function<void()> m_openGuide;

private:
    void buildMenus(const std::vector<MenuTable>& menus);
    void buildToolBar(const std::vector<ToolEntry>& tools, int heightDlu);
    void setOpeningSize(int widthDlu, int heightDlu);
    void addEntries(QMenu* menu, const std::vector<MenuEntry>& entries);
    // A menu's companion-program items settle their tips when `menu` opens.
    QAction* commandAction(const QString& text, const QString& help, const FrameCommand& command,
                           QMenu* menu = nullptr);
    QWidget* makeBrowseButtons();
    QWidget* makeCopyPaste();
    void fillWindowList(QMenu* menu, QAction* marker);
    void onSubWindowChanged();
    void refreshBrowseButtons();
    void forwardBrowseButton(int id);
    void copyOrPaste(bool copy);
    void askPrintSetup();

    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_dateZone = nullptr;
    QLabel* m_timeZone = nullptr;
    QTimer m_clockTimer;
    int m_timerHundredths = 100;
    bool m_keepsPlacement = false;
    void fillScreen();
    std::unique_ptr<QPrinter> m_ownPrinter;
    std::function<QPrinter&()> m_sharedPrinter; // the window services' one, once used
    ProcedureHook m_starter;
    QString m_notStartedLine; // the status bar's line of a run that did not start
    ProcedureHook m_caller;
    std::function<bool()> m_designerClose;

    struct BrowseButtonState
    {
        int id;
        QString tip;
        QAction* action;
        QWidget* button;
    };
    std::vector<BrowseButtonState> m_browseButtons;
    int m_localRequest = 0;
    BrowseTarget* m_target = nullptr;
    QPointer<QObject> m_targetObject;
};

// For measuring and documenting the frame: with KORAL_MEASURE_STARTUP set, prints
// the time from `started` to the frame's first paint ("startup-to-first-paint-ms
// 123.45"); with KORAL_SCREENSHOT=file.png, saves a picture of the frame; either
// ends the program right after the first paint.
void watchFirstPaint(QWidget* frame, const QElapsedTimer& started);

} // namespace koral
