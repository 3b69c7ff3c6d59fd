#pragma once
// The tree list engine: the records of up to four related files as one
// expandable hierarchy under a root line, in display order (each node directly
// followed by its shown descendants). Only expanded nodes have their children
// in memory, and those are read in chunks as the rows come into use: a node
// with a hundred thousand children shows its first rows at once and reads on
// as the user scrolls or moves. Whether a collapsed node has children is asked
// of the child file when its row is first shown. The expanded nodes are kept
// by (level, position) and survive every rebuild, which is how the tree keeps
// its shape after an update. Procedures declare a tree with a TreeDecl; the
// window around it supplies a TreeControl and a TreeHost.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/expression.h"
#include "engine/browse_engine.h"
#include "engine/tree_control.h"
#include "engine/tree_decl.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace koral {

struct TreePending;

// One row of the tree queue.
struct TreeRow
{
    QString text; // at most 200 characters
    BrowseColours colours;
    qint16 icon = 0;
    qint32 level = 0;    // 0 the root; negative while the node's children are not shown
    bool loaded = false; // the node's children are in the queue
    qint64 position = 0; // the record's row in its file (on level 1 in the read key); 0 the root

    // The value of the key field the children link to, for asking whether there are any.
    QString childKey;
    bool probed = true; // false until asked whether a collapsed node has children
    // Children not yet read, of this row's node or of nodes above it, in display order.
    std::unique_ptr<std::vector<TreePending>> pending;

    int depth() const { return level < 0 ? -level : level; }
};

struct TreePending
{
    int level = 0;    // the level of the node whose children are still to come
    QString key;      // that node's key value
    Position after;   // the last child read, in the read key; invalid: from the first
    bool all = false; // read under Expand All: every node expanded and recorded
};

enum class TreeKey
{
    CtrlRight,
    CtrlLeft,
    DoubleClick,
};

class TreeEngine
{
public:
    enum Action
    {
        InsertAction = 1,
        ChangeAction = 2,
        DeleteAction = 3,
    };
    // Rows read at a time from the children of one node and below it.
    static constexpr int ChunkRows = 256;

    TreeEngine(const TreeDecl& decl, DataContext& context, CountedOpen& opener,
               TreeControl& control, TreeHost& host);
    ~TreeEngine();
    TreeEngine(const TreeEngine&) = delete;
    TreeEngine& operator=(const TreeEngine&) = delete;

    const TreeDecl& decl() const { return m_decl; }

    // Opening with the request code received: the files through the counted
    // open, their memos bound by name, and the first build (a Contract All).
    void open(int request);
    void windowOpened(); // takes the frame toolbar
    int close();         // the response code to leave
    bool isOpen() const { return m_open; }
    bool closeRequested() const { return m_closeRequested; }
    bool isBusy() const { return m_busy; }

    // The queue. Rows are numbered from 1; a row's level is final once asked for.
    int rowCount() const { return int(m_queue.size()); }
    const TreeRow& row(int r);
    // Reads on until rows 1 to count are final (or the tree ends there).
    void ensureRows(int count);
    // Whether the row is the last of the whole tree.
    bool isLastRow(int r);
    bool hasChildrenShown(int r); // the next row is deeper
    int currentRow() const { return m_currentRow; }
    bool isExpanded(int level, qint64 position) const { return expandedNode(level, position); }
    int expandedCount() const { return int(m_expanded.size()); }

    // Events of the control.
    void newSelection(int row);
    void expandRow(int row);   // a click on the row's expander
    void contractRow(int row); // likewise
    void key(TreeKey key);
    void rightClick();
    void gainFocus();
    void timerTick();

    // Buttons, popup items and toolbar moves (each on the highlighted row).
    QCoro::Task<> insertRecord();
    QCoro::Task<> changeRecord();
    QCoro::Task<> deleteRecord();
    void expandAll();
    void contractAll();
    void closeButton();
    void parent();
    void nextParent();
    void previousSimilar();
    void nextSimilar();
    void nextRecord();
    void previousRecord();

    // The frame toolbar while the tree owns it (toolbar mode 3).
    std::vector<ToolbarButtonState> toolbarStates() const;
    void toolbarPressed(int id);
    int toolbarMode() const { return m_toolbarMode; }

    QString statusText(int part) const { return m_status[part == 2 ? 1 : 0]; }
    int timerInterval() const;
    int localResponse() const { return m_localResponse; }
    const Bindings& bindings() const { return m_bindings; }

private:
    struct Level
    {
        const TreeLevelDecl* decl = nullptr;
        KeyedFile* file = nullptr;
        int keyIndex = -1;
    };
    struct Target
    {
        int level = 0; // 0: none
        qint64 position = 0;
        bool keyPosition = false; // a position in the level-1 read key
    };

    int depth() const { return int(m_levels.size()); }
    bool expandedNode(int level, qint64 position) const
    {
        return m_expanded.count({level, position}) > 0 ||
               (m_allExpanded && m_contracted.count({level, position}) == 0);
    }
    Level& level(int k) { return m_levels[size_t(k - 1)]; }
    void formatRow(int k, TreeRow& row);
    TreeRow makeRow(int k, qint64 position);
    bool reread(TreeRow& row);
    void probe(TreeRow& row);
    void build();
    void loadChildren(std::vector<TreeRow>& out, TreeRow* anchor, const TreePending& from);
    void attach(std::vector<TreeRow>& out, TreeRow* anchor, TreePending pending);
    void resolve(size_t index);
    void insertBlock(size_t index, std::vector<TreeRow>& block, bool notify);
    int subtreeEnd(int index);
    bool expandAt(int index, bool notify = true);
    void contractAt(int index);
    void rebuild(const Target& reselect);
    void emptyAndBuild(bool clearExpanded);
    void diffAndNotify(std::vector<TreeRow>& old);
    void select(int index);
    int highlighted();
    void searchBackward(int target);
    void searchForward(int target);
    void failRead(int k, ErrorCode error);
    void takeToolbar();
    void move(int id); // 2004 to 2009
    void updateStatus();
    QCoro::Task<> update(int action);
    void popupChoice(int choice);

    const TreeDecl m_decl;
    DataContext& m_context;
    CountedOpen& m_opener;
    TreeControl& m_control;
    TreeHost& m_host;
    std::vector<Level> m_levels;
    std::vector<TreeRow> m_queue;
    std::set<std::pair<int, qint64>> m_expanded; // (level, position)
    // After Expand All every node counts as expanded but those contracted
    // since, whether or not it has been read yet.
    bool m_allExpanded = false;
    std::set<std::pair<int, qint64>> m_contracted;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    size_t m_pendingFrom = 0; // no row before this one has children still to read
    int m_budget = 0;         // rows the present read may still add
    bool m_open = false;
    bool m_failed = false;
    bool m_closeRequested = false;
    bool m_busy = false;
    bool m_notify = true;
    bool m_loadAll = false;
    bool m_painting = false;     // a row is being read for the control
    bool m_focusPending = false; // the window regained the focus while a form ran
    std::optional<std::pair<QString, ErrorState>> m_deferredFailure;
    int m_localRequest = 0;
    int m_localResponse = 2;
    int m_currentRow = 0; // the highlighted row, from 1; 0 when none
    Target m_reselect;    // the row a rebuild selects
    int m_toolbarMode = 0;
    QString m_status[2];
    Bindings m_bindings;
};

} // namespace koral
