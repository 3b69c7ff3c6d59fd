#pragma once
// The browse list engine: a paged list over one data file in the order of the
// active sort tab. It holds only the visible page (its row queue), reads
// further records through a view when the user scrolls, and re-reads the page
// around a known record after every change. Procedures declare a browse with
// a BrowseDecl; the window around it supplies a ListControl, a FormCaller and
// a BrowseHost. Its files are opened through the counted open, and read errors
// are told through the standard messages.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/expression.h"
#include "data/view.h"
#include "engine/browse_host.h"
#include "engine/browse_row.h"
#include "engine/form_caller.h"
#include "engine/list_control.h"
#include "engine/list_format.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QStringList>
#include <vector>

namespace koral {

enum class LocatorKind
{
    None,
    Incremental, // keys typed into the list
    Entry,       // an entry control bound to the key field
};

enum class ThumbMode
{
    Fixed,        // 0, 50 or 100 by where the page stands
    Proportional, // by a step table over a text key field
};

// A range limit: the sort order shows only the records whose key field equals
// a field of another file's buffer. The browse keeps its own copy of that
// value, bound by name for the filter.
struct BrowseRange
{
    QString keyField;   // "NET:TYPE": the key component the range bounds
    QString boundField; // "WEB:TYPE": the field whose value bounds it
    QString copyName;   // "BRW1::Sort3:Reset:WEB:TYPE"
};

struct BrowseSort
{
    QString tab = {};    // the tab's text
    QString key = {};    // "NET:TITLEKEY"
    QString filter = {}; // as written, or empty
    LocatorKind locator = LocatorKind::Incremental;
    QString locatorField = {}; // empty: the key's first component that no range bounds
    ThumbMode thumb = ThumbMode::Fixed;
    std::optional<BrowseRange> range = {};
    // An entry locator's prompt ("Item ID:"). On an order whose range bounds
    // every key component, a completed entry names the bounding value: the
    // list then shows the records of the value typed.
    QString entryPrompt = {};
};

enum class BrowsePopup
{
    Update,     // "&Insert|&Change|&Delete|-|&Select"
    Embedded,   // lists in forms without a Select button: "&Insert|&Change|&Delete"
    SelectOnly, // "&Select"
    None,       // read-only lists without record buttons: no popup menu
};

class BrowseEngine;

// A button of the procedure's own beside the record buttons (a run button).
// The record buffer holds the highlighted row when its action runs.
struct BrowseOwnButtonDecl
{
    QString text;
    QString tip;
    std::function<void(BrowseEngine& list)> action;
    QString icon = {}; // a resource (":/icons/globe.svg") shown on the button
    // A procedure the button starts on a new context (a quick list, another
    // browse); the list refreshes afterwards.
    QString starts = {};
    // A lookup the button calls with the select request after reading the
    // highlighted record; the list refreshes afterwards, so that a range
    // follows the record chosen.
    QString looksUp = {};
    int tab = 0;       // 1-based: the button shows on that tab only; 0 on every tab
    QString help = {}; // the status-bar help where it differs from the tip
};

// A box showing a field of the highlighted row (a hot field or a column).
struct BrowseDetailDecl
{
    QString prompt = {}; // may be empty
    QString field = {};
    bool memo = false;    // several lines
    QList<int> tabs = {}; // 1-based tabs it shows on; empty: every tab
    QString picture = {}; // the display picture ("s255"); empty: the value as stored
    // 1-based: the box is also the entry locator of that sort order. What
    // the user types there and completes (Enter, or leaving the box) becomes
    // the order's locator value, and the list shows the record it finds.
    int locates = 0;
};

// Computes the colours of a row's columns from the record buffers; the vector
// holds one entry per displayed column, all -1 on entry.
using BrowseColourRule =
    std::function<void(const RecordBuffer& record, std::vector<BrowseColours>& columns)>;

struct BrowseDecl
{
    QString procedure; // "BROWSEWEBTYPES": names the single-instance marker
    QString title;
    QString form;                  // "UPDATEWEBTYPES": the update form its window calls
    QString file;                  // label of the listed file
    QString format;                // the list format string
    QStringList columnFields;      // the field shown in each column of the format
    QStringList hotFields;         // further fields carried in every row (memos too)
    QStringList otherFiles;        // further files opened with the listed one ("NETADDR")
    std::vector<BrowseSort> sorts; // one per tab
    BrowseColourRule colours;
    BrowsePopup popup = BrowsePopup::Update;
    bool hasInsert = true, hasChange = true, hasDelete = true, hasSelect = true, hasHelp = true;
    bool embedded = false;                    // a list inside an update form
    std::vector<BrowseOwnButtonDecl> buttons; // after Select, Insert, Change and Delete
    std::vector<BrowseDetailDecl> details;    // boxes for the highlighted row
    QStringList texts;                        // fixed texts (a colour legend)
    QString listHelp;                         // the list's status-bar help, or empty
    int resizeMode = 1;                       // how the window rescales its controls
    int timer = 100;                          // hundredths of a second
    // An image before the list showing the file this field of the highlighted
    // row names ("NET1:FILE_NAME"), anew after every event of the list; a
    // missing or unreadable file shows an empty box. Empty, none.
    QString imageField;
};

// Events of the list control.
enum class ListEvent
{
    ScrollUp,
    ScrollDown,
    PageUp,
    PageDown,
    ToTop,
    ToBottom,
};

enum class ListKey
{
    DoubleClick,
    Insert,
    Delete,
    CtrlEnter,
    Backspace,
    Space,
    Character, // a key with a character; a key without one does nothing
};

// One frame toolbar button as the browse wants it while it owns the toolbar.
struct ToolbarButtonState
{
    int id = 0;
    bool enabled = false;
    QString tooltip; // empty: the frame's own
};

class BrowseEngine
{
public:
    enum Direction
    {
        Backward = 1,
        Forward = 2
    };
    // Navigation codes an update form leaves, equal to the toolbar buttons.
    enum Navigation
    {
        NavNone = 0,
        NavAddAnother = 2000,
        NavLast = 2004,
        NavFirst = 2005,
        NavPageDown = 2006,
        NavPageUp = 2007,
        NavNext = 2008,
        NavPrevious = 2009,
    };

    BrowseEngine(const BrowseDecl& decl, DataContext& context, CountedOpen& opener,
                 ListControl& list, FormCaller& form, BrowseHost& host);
    ~BrowseEngine();
    BrowseEngine(const BrowseEngine&) = delete;
    BrowseEngine& operator=(const BrowseEngine&) = delete;

    const BrowseDecl& decl() const { return m_decl; }
    const QList<ListColumn>& columns() const { return m_columns; }
    KeyedFile& file() { return *m_file; }

    // Opening with the request code received (0 from the frame, 4 for a
    // lookup): every file the browse uses goes through the counted open. One
    // window per browse procedure is the window services' concern.
    void open(int request);
    // The window has opened: first refresh.
    void windowOpened();
    // Ends the browse; the response code to leave (1 completed, 2 cancelled).
    int close();
    bool isOpen() const { return m_open; }
    bool closeRequested() const { return m_closeRequested; }

    // Events.
    void gainFocus();
    void resized();
    void tabSelected(int tab); // 0-based
    void scroll(ListEvent event);
    void thumbDragged(int position); // 1 to 100
    void newSelection(int row);      // the control highlighted row (1-based)
    // The posted new-selection event arrives: the list's highlighted row.
    void selectionEvent();
    bool selectionPosted() const { return m_selectionPosted; }
    void rightClick();
    void key(ListKey key, QChar character = {});
    void entryCompleted(const QString& text); // the entry locator of the active order
    // A detail box that is the entry locator of sort order (1-based) was
    // completed: the list shows, in the active order, the first record at or
    // after text in that order.
    void detailCompleted(int sort, const QString& text);
    void timerTick();

    // Buttons of the window (each reads the highlighted record first).
    QCoro::Task<> insertRecord();
    QCoro::Task<> changeRecord();
    QCoro::Task<> deleteRecord();
    void selectRecord(); // response 1, close
    void closeButton();  // response 2, close
    // Around a call or start made by one of the procedure's own buttons: the
    // highlighted record is read first; afterwards the local request is
    // restored and the window refreshed.
    void beforeOwnCall();
    void afterOwnCall();

    // The frame toolbar while this browse owns it (toolbar mode 2).
    std::vector<ToolbarButtonState> toolbarStates() const;
    void toolbarPressed(int id);
    int toolbarMode() const { return m_toolbarMode; }

    // State the window shows.
    const BrowseQueue& queue() const { return m_queue; }
    int currentRow() const { return m_currentRow; }
    int thumb() const { return m_thumb; }
    bool scrollBarVisible() const { return m_scrollBarVisible; }
    int sortOrder() const { return m_sort; } // 1-based; 0 before the first refresh
    int localRequest() const { return m_localRequest; }
    int localResponse() const { return m_localResponse; }
    bool selectMode() const { return m_entryRequest == 4; }
    bool insertEnabled() const { return m_decl.hasInsert; }
    bool changeEnabled() const { return m_decl.hasChange && !m_queue.empty(); }
    bool deleteEnabled() const { return m_decl.hasDelete && !m_queue.empty(); }
    bool selectVisible() const { return m_decl.hasSelect && selectMode(); }
    bool locatorEntryEnabled() const { return m_entryEnabled; }
    QString locatorValue() const;
    // The file the highlighted row's image field names (BrowseDecl::imageField);
    // empty without a highlighted row.
    QString imageFile() const;
    QString popupText() const;
    QString statusText(int part) const { return m_status[part == 2 ? 1 : 0]; }
    int timerInterval() const;
    QStringList stepTable(int sort) const; // 1-based order
    // A range copy by its bound name ("BRW1::Sort3:Reset:WEB:TYPE").
    QVariant boundValue(const QString& name) const;
    // A field of the listed file or of a file bounding a range, by full name,
    // as its buffer holds it (the highlighted row's after a highlight).
    QVariant fieldValue(const QString& fullName) const;

    // The names filters refer to: the fields and memos of the listed file and
    // of the files that bound ranges, and each range copy.
    const Bindings& bindings() const { return m_bindings; }

private:
    struct FieldRef
    {
        KeyedFile* file = nullptr;
        int field = -1; // index among the fields, or
        int memo = -1;  // among the memos
        bool isNumeric = false;
    };

    const BrowseSort& activeSort() const
    {
        return m_decl.sorts[size_t(m_sort > 0 ? m_sort - 1 : 0)];
    }
    int sortIndex() const { return m_sort > 0 ? m_sort - 1 : 0; }
    FieldRef resolve(const QString& fullName) const;
    QVariant valueOf(const FieldRef& ref) const;
    void setValueOf(const FieldRef& ref, const QVariant& value);
    int keyIndex(const BrowseSort& sort) const;
    QString locatorField(const BrowseSort& sort) const;

    bool openView();
    void closeView() { m_view.reset(); }
    void fill(Direction direction, int count);
    BrowseRow buildRow();
    void loadRow(const BrowseRow& row);
    void refreshPage();
    void locate(int mode);
    void refreshWindow();
    void readHighlighted();
    void clearRecord();
    void primeRange();
    // Reads the first and last records of the order, or with mayReuse takes
    // the process's table for an unchanged file.
    void buildStepTable(bool mayReuse = false);
    void thumbFromStepTable();
    void clearLocator();
    void storeLocator();
    void applyLocator();
    void moveBy(ListEvent event);
    void afterScroll();
    void selectInList();
    void postSelection();
    void publish();
    void takeToolbar();
    void updateStatus();
    void failRead(ErrorCode error);
    void message(Message id, const QString& text, const ErrorState& error);
    void bindNames();
    QCoro::Task<> update(int request);
    QCoro::Task<> callFormLoop();
    void popupChoice(int choice);

    const BrowseDecl m_decl; // its own copy: declarations are often temporaries
    DataContext& m_context;
    CountedOpen& m_opener;
    ListControl& m_list;
    FormCaller& m_form;
    BrowseHost& m_host;
    KeyedFile* m_file = nullptr;
    QList<ListColumn> m_columns;
    std::vector<FieldRef> m_columnRefs;
    std::vector<FieldRef> m_hotRefs;
    int m_imageValue = -1; // the image field among a row's values
    std::unique_ptr<View> m_view;

    bool m_open = false;
    std::vector<KeyedFile*> m_openedFiles; // through the counted open, in order
    // Shared with the coroutines that await a form: a browse destroyed while
    // its form runs is never touched when the form returns.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_closeRequested = false;
    bool m_failed = false;
    bool m_busy = false; // a form is running
    int m_localRequest = 0;
    int m_entryRequest = 0;
    int m_localResponse = 2;
    int m_sort = 0;
    int m_lastSort = 0;
    int m_selectedTab = 0;
    bool m_rangeChanged = false;
    bool m_forceRefresh = false;
    bool m_firstRefreshDone = false;
    BrowseQueue m_queue;
    int m_itemsToFill = 0;
    Direction m_fillDirection = Forward;
    bool m_addRows = true;
    int m_refreshMode = 0;
    int m_currentRow = 0;
    int m_thumb = 0;
    bool m_scrollBarVisible = false;
    Position m_highlighted;
    bool m_skipFirst = false;
    bool m_selectionPosted = false;
    bool m_lastFillShort = false;
    Direction m_lastFillDirection = Forward;
    bool m_entryEnabled = false;
    int m_toolbarMode = 0;
    std::vector<QString> m_locators;     // per sort order
    std::vector<QStringList> m_steps;    // per sort order with a proportional thumb
    std::vector<QVariant> m_rangeCopies; // per sort order with a range limit
    QString m_status[2];
    Bindings m_bindings;
};

// The weekday's name for a day number, from the fixed nine-character slots.
QString browseWeekdayName(qint32 dayNumber);
// The upper-case letters among character codes 1 to 255, in code order.
const QString& stepAlphabet();
// The 100 entries between two key values, for a key field of length width.
QStringList buildStepEntries(const QString& low, const QString& high, int width);

} // namespace koral
