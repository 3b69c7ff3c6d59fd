#include "engine/tree_engine.h"

#include "engine/clock.h"
#include "engine/picture.h"

#include <algorithm>

namespace koral {

namespace {

QString withoutTrailingBlanks(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

bool sameRow(const TreeRow& a, const TreeRow& b)
{
    return a.depth() == b.depth() && a.position == b.position;
}

bool sameLook(const TreeRow& a, const TreeRow& b)
{
    return a.text == b.text && a.colours == b.colours && a.icon == b.icon && a.level == b.level &&
           a.loaded == b.loaded;
}

} // namespace

TreeEngine::TreeEngine(const TreeDecl& decl, DataContext& context, CountedOpen& opener,
                       TreeControl& control, TreeHost& host)
    : m_decl(decl), m_context(context), m_opener(opener), m_control(control), m_host(host)
{
    for (const TreeLevelDecl& d : m_decl.levels) {
        Level l;
        l.decl = &d;
        l.file = context.file(d.file);
        Q_ASSERT(l.file);
        const KeyDecl* k = l.file->decl().key(d.key);
        Q_ASSERT(k);
        l.keyIndex = int(k - l.file->decl().keys.data());
        m_levels.push_back(l);
    }
}

TreeEngine::~TreeEngine()
{
    if (m_open)
        close();
}

// ---------------------------------------------------------------------------
// Opening and closing

void TreeEngine::open(int request)
{
    if (m_open)
        return;
    m_localRequest = request;
    m_localResponse = 2;
    for (Level& l : m_levels)
        m_opener.open(*l.file);
    // The levels' fields and memos by name, as the forms and filters know them.
    m_bindings.push();
    for (Level& l : m_levels) {
        const FileDecl& d = l.file->decl();
        KeyedFile* f = l.file;
        for (const MemoDecl& memo : d.memos) {
            const QString name = d.fullName(memo.name);
            m_bindings.bind(name, [f, name] { return f->buffer().value(name); });
        }
    }
    m_open = true;
    updateStatus();
    // The first build is a Contract All.
    std::vector<TreeRow> none;
    m_notify = false;
    emptyAndBuild(true);
    m_notify = true;
    m_currentRow = 1;
    diffAndNotify(none);
}

void TreeEngine::windowOpened()
{
    takeToolbar();
}

int TreeEngine::close()
{
    if (!m_open)
        return m_localResponse ? m_localResponse : 2;
    if (m_deferredFailure) {
        const auto [name, state] = *std::exchange(m_deferredFailure, std::nullopt);
        m_opener.messages().show(Message::RecordRetrievalError, name, {}, state);
    }
    m_open = false;
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it)
        m_opener.close(*it->file);
    m_toolbarMode = 0;
    m_bindings.pop();
    m_queue.clear();
    m_expanded.clear();
    return m_localResponse ? m_localResponse : 2;
}

void TreeEngine::failRead(int k, ErrorCode error)
{
    if (m_failed)
        return;
    m_failed = true;
    m_closeRequested = true;
    const ErrorState state(error, level(k).file->errorText());
    if (m_painting) {
        // Met while the control paints a row: told as the window closes.
        m_deferredFailure = {level(k).file->name(), state};
    } else {
        m_opener.messages().show(Message::RecordRetrievalError, level(k).file->name(), {}, state);
    }
    m_host.requestClose();
}

// ---------------------------------------------------------------------------
// Rows

void TreeEngine::formatRow(int k, TreeRow& row)
{
    const Level& l = level(k);
    const RecordBuffer& buffer = l.file->buffer();
    // Through the 255-character work area into the 200-character line.
    row.text = buffer.value(l.decl->textField).toString().left(255).left(200);
    row.colours = l.decl->colours ? l.decl->colours(buffer) : BrowseColours{};
    row.icon = qint16(l.decl->icon);
    if (k < depth())
        row.childKey = buffer.value(level(k + 1).decl->parentField).toString();
}

TreeRow TreeEngine::makeRow(int k, qint64 position)
{
    TreeRow row;
    formatRow(k, row);
    row.level = k;
    row.position = position;
    return row;
}

bool TreeEngine::reread(TreeRow& row)
{
    const int k = row.depth();
    if (k < 1 || k > depth())
        return false;
    Level& l = level(k);
    Position p;
    p.key = k == 1 ? l.keyIndex : -1;
    p.row = row.position;
    if (l.file->reget(p) != NoError)
        return false;
    formatRow(k, row);
    return true;
}

void TreeEngine::probe(TreeRow& row)
{
    row.probed = true;
    const int k = row.depth();
    if (k >= depth() || row.loaded)
        return;
    Level& child = level(k + 1);
    KeyedFile& f = *child.file;
    f.buffer().setValue(child.decl->linkField, row.childKey);
    ErrorCode err = f.setFromBuffer(child.decl->key);
    if (err == NoError)
        err = f.next();
    if (err == RecordNotAvailable)
        return; // no children: the level stays positive
    if (err != NoError) {
        failRead(k + 1, err);
        return;
    }
    // The key compares letters without case; so does the question.
    if (withoutTrailingBlanks(f.buffer().value(child.decl->linkField).toString()).toUpper() ==
        withoutTrailingBlanks(row.childKey).toUpper())
        row.level = -k;
}

const TreeRow& TreeEngine::row(int r)
{
    TreeRow& row = m_queue[size_t(r - 1)];
    // Not while a form works on the files' buffers: the rebuild that
    // follows the form asks again.
    if (!row.probed && !m_busy && !m_failed) {
        m_painting = true;
        probe(row);
        m_painting = false;
    }
    return row;
}

void TreeEngine::attach(std::vector<TreeRow>& out, TreeRow* anchor, TreePending pending)
{
    TreeRow& at = out.empty() ? *anchor : out.back();
    if (!at.pending)
        at.pending = std::make_unique<std::vector<TreePending>>();
    at.pending->push_back(std::move(pending));
}

void TreeEngine::loadChildren(std::vector<TreeRow>& out, TreeRow* anchor, const TreePending& from)
{
    const int k = from.level;
    if (k >= depth() || m_failed)
        return;
    const int c = k + 1;
    Level& child = level(c);
    KeyedFile& f = *child.file;
    const QString key = withoutTrailingBlanks(from.key);
    ErrorCode err = NoError;
    qint64 skip = 0;
    if (from.after.isValid()) {
        err = f.reset(from.after);
        skip = from.after.row;
    } else {
        f.buffer().setValue(child.decl->linkField, from.key);
        err = f.setFromBuffer(child.decl->key);
    }
    Position last = from.after;
    const size_t first = out.size();
    while (err == NoError) {
        err = f.next();
        if (err == RecordNotAvailable)
            break;
        if (err != NoError) {
            failRead(c, err);
            break;
        }
        if (skip) {
            const bool same = f.currentRow() == skip;
            skip = 0;
            if (same)
                continue;
        }
        // Only exact matches: the first child that differs ends the node.
        if (withoutTrailingBlanks(f.buffer().value(child.decl->linkField).toString()) != key)
            break;
        if (m_budget <= 0) {
            attach(out, out.size() > first ? nullptr : anchor,
                   TreePending{k, from.key, last, from.all});
            break;
        }
        last = f.position();
        TreeRow row = makeRow(c, f.currentRow());
        --m_budget;
        if (c < depth()) {
            const bool expanded = from.all || expandedNode(c, row.position);
            if (from.all)
                m_expanded.insert({c, row.position});
            if (expanded) {
                row.loaded = true;
                out.push_back(std::move(row));
                const size_t at = out.size() - 1;
                TreePending sub{c, out[at].childKey, {}, from.all};
                std::vector<TreeRow> nested;
                loadChildren(nested, &out[at], sub);
                for (TreeRow& n : nested)
                    out.push_back(std::move(n));
                if (m_failed)
                    break;
                continue;
            }
            row.probed = false;
        }
        out.push_back(std::move(row));
    }
}

void TreeEngine::build()
{
    m_queue.clear();
    m_pendingFrom = 0;
    TreeRow root;
    root.text = m_decl.rootText;
    root.icon = 2;
    m_queue.push_back(std::move(root));
    if (m_levels.empty())
        return;
    m_budget = ChunkRows;
    Level& top = level(1);
    ErrorCode err = top.file->set(top.decl->key);
    while (err == NoError) {
        err = top.file->next();
        if (err == RecordNotAvailable)
            break;
        if (err != NoError) {
            failRead(1, err);
            break;
        }
        // Level-1 rows hold their place in the read key.
        TreeRow row = makeRow(1, top.file->currentRow());
        const bool expanded = m_loadAll || expandedNode(1, row.position);
        if (m_loadAll)
            m_expanded.insert({1, row.position});
        if (expanded && depth() > 1) {
            row.loaded = true;
            m_queue.push_back(std::move(row));
            const size_t at = m_queue.size() - 1;
            TreePending sub{1, m_queue[at].childKey, {}, m_loadAll};
            std::vector<TreeRow> nested;
            loadChildren(nested, &m_queue[at], sub);
            for (TreeRow& n : nested)
                m_queue.push_back(std::move(n));
        } else {
            row.loaded = expanded;
            row.probed = depth() == 1;
            m_queue.push_back(std::move(row));
        }
    }
}

void TreeEngine::insertBlock(size_t index, std::vector<TreeRow>& block, bool notify)
{
    // Children still to come of nodes above the row move to the block's end.
    if (!block.empty() && m_queue[index].pending) {
        TreeRow& last = block.back();
        if (!last.pending)
            last.pending = std::make_unique<std::vector<TreePending>>();
        for (TreePending& p : *m_queue[index].pending)
            last.pending->push_back(std::move(p));
        m_queue[index].pending.reset();
    }
    const int count = int(block.size());
    const bool tell = notify && m_notify && count > 0;
    if (tell)
        m_control.aboutToInsertRows(int(index) + 2, count);
    m_queue.insert(m_queue.begin() + qsizetype(index) + 1, std::make_move_iterator(block.begin()),
                   std::make_move_iterator(block.end()));
    m_pendingFrom = std::min(m_pendingFrom, index);
    if (tell) {
        if (m_currentRow > int(index) + 1)
            m_currentRow += count;
        m_control.rowsInserted(int(index) + 2, count);
    }
}

void TreeEngine::resolve(size_t index)
{
    TreeRow& at = m_queue[index];
    std::vector<TreePending> waiting = std::move(*at.pending);
    at.pending.reset();
    TreePending next = waiting.front();
    waiting.erase(waiting.begin());
    // What follows the next node's children stays after them.
    if (!waiting.empty())
        at.pending = std::make_unique<std::vector<TreePending>>(std::move(waiting));
    std::vector<TreeRow> block;
    m_budget = ChunkRows;
    // Whatever the read leaves for later comes first.
    TreeRow holder;
    loadChildren(block, &holder, next);
    if (holder.pending) {
        if (at.pending)
            holder.pending->insert(holder.pending->end(), at.pending->begin(), at.pending->end());
        at.pending = std::move(holder.pending);
    }
    insertBlock(index, block, true);
}

void TreeEngine::ensureRows(int count)
{
    if (m_busy || m_failed)
        return;
    size_t i = m_pendingFrom;
    while (i < m_queue.size() && int(i) < count) {
        if (m_queue[i].pending && !m_queue[i].pending->empty()) {
            resolve(i);
            if (m_failed)
                break;
            continue;
        }
        m_queue[i].pending.reset();
        ++i;
        m_pendingFrom = i;
    }
}

bool TreeEngine::isLastRow(int r)
{
    ensureRows(r + 1);
    return r >= rowCount();
}

bool TreeEngine::hasChildrenShown(int r)
{
    return r < rowCount() && m_queue[size_t(r)].depth() > m_queue[size_t(r - 1)].depth();
}

int TreeEngine::subtreeEnd(int index)
{
    const int d = m_queue[size_t(index)].depth();
    int j = index + 1;
    for (;;) {
        ensureRows(j + 1);
        if (j >= rowCount() || m_queue[size_t(j)].depth() <= d)
            return j;
        ++j;
    }
}

// ---------------------------------------------------------------------------
// Expanding and contracting

bool TreeEngine::expandAt(int index, bool notify)
{
    TreeRow& row = m_queue[size_t(index)];
    if (row.loaded || index == 0)
        return false;
    const int k = row.depth();
    row.level = k;
    row.loaded = true;
    row.probed = true;
    m_expanded.insert({k, row.position});
    m_contracted.erase({k, row.position});
    reread(row);
    if (notify && m_notify)
        m_control.rowsChanged(index + 1, index + 1);
    if (k >= depth())
        return true;
    std::vector<TreeRow> block;
    m_budget = ChunkRows;
    TreeRow& node = m_queue[size_t(index)];
    TreeRow holder;
    loadChildren(block, &holder, TreePending{k, node.childKey, {}, false});
    if (holder.pending) {
        // Nothing read yet: the node's children come before what waited on it.
        if (node.pending)
            holder.pending->insert(holder.pending->end(), node.pending->begin(),
                                   node.pending->end());
        node.pending = std::move(holder.pending);
    }
    insertBlock(size_t(index), block, notify);
    return true;
}

void TreeEngine::contractAt(int index)
{
    TreeRow& row = m_queue[size_t(index)];
    if (!row.loaded || index == 0)
        return;
    const int k = row.depth();
    row.level = -k;
    row.loaded = false;
    m_expanded.erase({k, row.position});
    if (m_allExpanded)
        m_contracted.insert({k, row.position});
    reread(row);
    // Children still to come of this node or below go; those of nodes above stay.
    std::vector<TreePending> kept;
    auto keep = [&](const TreeRow& r) {
        if (r.pending)
            for (const TreePending& p : *r.pending)
                if (p.level < k)
                    kept.push_back(p);
    };
    keep(row);
    size_t end = size_t(index) + 1;
    while (end < m_queue.size() && m_queue[end].depth() > k)
        keep(m_queue[end++]);
    const int removed = int(end - size_t(index) - 1);
    if (m_notify && removed > 0)
        m_control.aboutToRemoveRows(index + 2, removed);
    m_queue.erase(m_queue.begin() + index + 1, m_queue.begin() + qsizetype(end));
    TreeRow& node = m_queue[size_t(index)];
    node.pending.reset();
    if (!kept.empty())
        node.pending = std::make_unique<std::vector<TreePending>>(std::move(kept));
    m_pendingFrom = std::min(m_pendingFrom, size_t(index));
    if (m_currentRow > index + 1 + removed)
        m_currentRow -= removed;
    else if (m_currentRow > index + 1)
        m_currentRow = index + 1;
    if (m_notify) {
        if (removed > 0)
            m_control.rowsRemoved(index + 2, removed);
        m_control.rowsChanged(index + 1, index + 1);
    }
}

void TreeEngine::expandRow(int r)
{
    if (!m_open || m_busy || r < 1 || r > rowCount())
        return;
    highlighted();
    expandAt(r - 1);
}

void TreeEngine::contractRow(int r)
{
    if (!m_open || m_busy || r < 1 || r > rowCount())
        return;
    highlighted();
    contractAt(r - 1);
    m_control.selectRow(m_currentRow);
}

void TreeEngine::emptyAndBuild(bool clearExpanded)
{
    if (clearExpanded) {
        m_expanded.clear();
        m_contracted.clear();
        m_allExpanded = false;
    }
    build();
}

void TreeEngine::expandAll()
{
    if (!m_open || m_busy)
        return;
    std::vector<TreeRow> old = std::move(m_queue);
    m_notify = false;
    m_expanded.clear();
    m_contracted.clear();
    // Nodes not read yet count as expanded too, until contracted.
    m_allExpanded = true;
    m_loadAll = true;
    build();
    m_loadAll = false;
    ensureRows(int(old.size()));
    m_notify = true;
    diffAndNotify(old);
}

void TreeEngine::contractAll()
{
    if (!m_open || m_busy)
        return;
    std::vector<TreeRow> old = std::move(m_queue);
    m_notify = false;
    emptyAndBuild(true);
    m_notify = true;
    diffAndNotify(old);
}

// ---------------------------------------------------------------------------
// Rebuilding

void TreeEngine::rebuild(const Target& reselect)
{
    std::vector<TreeRow> old = std::move(m_queue);
    m_notify = false;
    build();
    // As far as the tree had been read, so that the scroll position holds.
    ensureRows(int(old.size()));
    m_notify = true;
    diffAndNotify(old);
    if (reselect.level == 0)
        return;
    for (int i = 0;; ++i) {
        ensureRows(i + 1);
        if (i >= rowCount())
            break;
        const TreeRow& r = m_queue[size_t(i)];
        if (r.depth() == reselect.level && r.position == reselect.position &&
            (r.depth() == 1) == reselect.keyPosition) {
            select(i);
            return;
        }
    }
}

void TreeEngine::diffAndNotify(std::vector<TreeRow>& old)
{
    // The control still shows the old rows: it is taken from them to the new
    // ones through the rows both share, rows out and rows in, and changed rows.
    std::vector<TreeRow> fresh = std::move(m_queue);
    m_queue = std::move(old);
    const size_t n = m_queue.size(), m = fresh.size();
    size_t prefix = 0;
    while (prefix < n && prefix < m && sameRow(m_queue[prefix], fresh[prefix]))
        ++prefix;
    size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix &&
           sameRow(m_queue[n - 1 - suffix], fresh[m - 1 - suffix]))
        ++suffix;
    // Shared rows whose look changed, or whose children are to be asked about again.
    std::vector<bool> changed(m, false);
    for (size_t i = 0; i < m; ++i) {
        if (i >= prefix && i < m - suffix)
            continue;
        const TreeRow& o = m_queue[i < prefix ? i : i + n - m];
        changed[i] = o.probed != fresh[i].probed || !sameLook(o, fresh[i]);
    }
    const size_t out = n - prefix - suffix, in = m - prefix - suffix;
    if (out > 0) {
        m_control.aboutToRemoveRows(int(prefix) + 1, int(out));
        m_queue.erase(m_queue.begin() + qsizetype(prefix),
                      m_queue.begin() + qsizetype(prefix + out));
        m_control.rowsRemoved(int(prefix) + 1, int(out));
    }
    if (in > 0) {
        m_control.aboutToInsertRows(int(prefix) + 1, int(in));
        m_queue.insert(m_queue.begin() + qsizetype(prefix),
                       std::make_move_iterator(fresh.begin() + qsizetype(prefix)),
                       std::make_move_iterator(fresh.begin() + qsizetype(prefix + in)));
        m_control.rowsInserted(int(prefix) + 1, int(in));
    }
    for (size_t i = 0; i < m; ++i)
        if (i < prefix || i >= m - suffix)
            m_queue[i] = std::move(fresh[i]);
    m_pendingFrom = 0;
    for (size_t i = 0; i < m;) {
        if (!changed[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < m && changed[j])
            ++j;
        m_control.rowsChanged(int(i) + 1, int(j));
        i = j;
    }
    m_currentRow = std::clamp(m_currentRow, 1, std::max(1, rowCount()));
    m_control.selectRow(m_currentRow);
}

// ---------------------------------------------------------------------------
// Selection and navigation

void TreeEngine::select(int index)
{
    m_currentRow = index + 1;
    m_control.selectRow(m_currentRow);
    if (m_toolbarMode == 3)
        m_host.stateChanged();
}

int TreeEngine::highlighted()
{
    const int r = m_control.selectedRow();
    if (r >= 1 && r <= rowCount())
        m_currentRow = r;
    m_currentRow = std::clamp(m_currentRow, 1, std::max(1, rowCount()));
    return m_currentRow - 1;
}

void TreeEngine::newSelection(int r)
{
    if (r >= 1 && r <= rowCount())
        m_currentRow = r;
}

void TreeEngine::searchBackward(int target)
{
    int i = highlighted();
    for (;;) {
        --i;
        if (i < 0)
            return; // the start: no move
        const int d = m_queue[size_t(i)].depth();
        if (d > target)
            continue;
        if (d == target) {
            select(i);
            return;
        }
        const bool wasLoaded = m_queue[size_t(i)].loaded;
        expandAt(i);
        const int added = wasLoaded ? 0 : subtreeEnd(i) - i - 1;
        if (added > 0)
            i += added + 1; // the next row examined is the last one the expansion added
    }
}

void TreeEngine::searchForward(int target)
{
    int i = highlighted();
    for (;;) {
        ++i;
        ensureRows(i + 1);
        if (i >= rowCount() || m_failed)
            return; // the end: no move
        const int d = m_queue[size_t(i)].depth();
        if (d > target)
            continue;
        if (d == target) {
            select(i);
            return;
        }
        expandAt(i); // its children, if any, follow
    }
}

void TreeEngine::parent()
{
    const int i = highlighted();
    const int d = m_queue[size_t(i)].depth();
    if (d > 1)
        searchBackward(d - 1);
}

void TreeEngine::nextParent()
{
    const int i = highlighted();
    const int d = m_queue[size_t(i)].depth();
    if (d > 1)
        searchForward(d - 1);
}

void TreeEngine::previousSimilar()
{
    searchBackward(m_queue[size_t(highlighted())].depth());
}

void TreeEngine::nextSimilar()
{
    searchForward(m_queue[size_t(highlighted())].depth());
}

void TreeEngine::nextRecord()
{
    const int i = highlighted();
    expandAt(i);
    if (!isLastRow(i + 1))
        select(i + 1);
}

void TreeEngine::previousRecord()
{
    int i = highlighted() - 1;
    if (i < 0)
        return;
    for (;;) {
        const bool wasLoaded = m_queue[size_t(i)].loaded;
        expandAt(i);
        const int added = wasLoaded ? 0 : subtreeEnd(i) - i - 1;
        if (added == 0) {
            select(i);
            return;
        }
        i += added;
    }
}

// ---------------------------------------------------------------------------
// Keys, popup, focus, timer

void TreeEngine::key(TreeKey key)
{
    if (!m_open || m_busy || m_failed)
        return;
    switch (key) {
    case TreeKey::CtrlRight:
        expandAt(highlighted());
        break;
    case TreeKey::CtrlLeft:
        contractAt(highlighted());
        m_control.selectRow(m_currentRow);
        break;
    case TreeKey::DoubleClick:
        (void)changeRecord();
        break;
    }
}

void TreeEngine::rightClick()
{
    if (!m_open || m_busy)
        return;
    popupChoice(m_host.popup(m_decl.popup));
}

void TreeEngine::popupChoice(int choice)
{
    switch (choice) {
    case 1:
        (void)insertRecord();
        break;
    case 2:
        (void)changeRecord();
        break;
    case 3:
        (void)deleteRecord();
        break;
    case 4:
        expandAll();
        break;
    case 5:
        contractAll();
        break;
    default:
        break;
    }
}

void TreeEngine::gainFocus()
{
    if (m_busy)
        m_focusPending = true; // handled once the form's action is done
    if (!m_open || m_busy || m_failed)
        return;
    const TreeRow& r = m_queue[size_t(highlighted())];
    m_reselect = Target{r.depth(), r.position, r.depth() == 1};
    rebuild(m_reselect);
    m_host.activate();
}

int TreeEngine::timerInterval() const
{
    return m_decl.timer >= 1 && m_decl.timer <= 100 ? m_decl.timer : 100;
}

void TreeEngine::updateStatus()
{
    const qint32 day = clock::today();
    m_status[0] =
        browseWeekdayName(day) + QStringLiteral(", ") + Picture::format(QStringLiteral("D4"), day);
    m_status[1] = Picture::format(QStringLiteral("T3"), clock::timeOfDay());
}

void TreeEngine::timerTick()
{
    updateStatus();
    m_host.stateChanged();
}

void TreeEngine::closeButton()
{
    if (m_busy)
        return;
    m_localResponse = 2;
    m_closeRequested = true;
    m_host.requestClose();
}

// ---------------------------------------------------------------------------
// The frame toolbar

std::vector<ToolbarButtonState> TreeEngine::toolbarStates() const
{
    std::vector<ToolbarButtonState> s;
    s.push_back({2000, true, {}});
    s.push_back({2001, true, {}});
    s.push_back({2002, true, {}});
    s.push_back({2004, true, QStringLiteral("Go to next parent record")});
    s.push_back({2005, true, QStringLiteral("Go to parent record")});
    s.push_back({2006, true, QStringLiteral("Go to next similar record")});
    s.push_back({2007, true, QStringLiteral("Go to previous similar record")});
    s.push_back({2008, true, QStringLiteral("Go to next record")});
    s.push_back({2009, true, QStringLiteral("Go to previous record")});
    s.push_back({2012, false, {}});
    return s;
}

void TreeEngine::takeToolbar()
{
    m_toolbarMode = 3;
    m_host.stateChanged();
}

void TreeEngine::move(int id)
{
    // The moves of the frame toolbar's buttons, and of the navigation codes
    // the forms leave, which are the same numbers.
    switch (id) {
    case 2004:
        nextParent();
        break;
    case 2005:
        parent();
        break;
    case 2006:
        nextSimilar();
        break;
    case 2007:
        previousSimilar();
        break;
    case 2008:
        nextRecord();
        break;
    case 2009:
        previousRecord();
        break;
    default:
        break;
    }
}

void TreeEngine::toolbarPressed(int id)
{
    if (m_busy || !m_open || m_failed)
        return;
    switch (id) {
    case 2000:
    case 2001:
    case 2002:
        // Insert, Change and Delete, in the order of the popup's first items.
        popupChoice(id - 1999);
        break;
    case 2012:
        m_host.help();
        break;
    default:
        move(id);
        break;
    }
}

// ---------------------------------------------------------------------------
// Insert, change and delete

QCoro::Task<> TreeEngine::insertRecord()
{
    return update(InsertAction);
}

QCoro::Task<> TreeEngine::changeRecord()
{
    return update(ChangeAction);
}

QCoro::Task<> TreeEngine::deleteRecord()
{
    return update(DeleteAction);
}

QCoro::Task<> TreeEngine::update(int action)
{
    if (m_busy || !m_open || m_failed || m_levels.empty())
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    for (;;) {
        int index = highlighted();
        TreeRow& row = m_queue[size_t(index)];
        int k = row.depth();
        int formLevel = 0;
        if (action == InsertAction) {
            if (k >= depth() && k > 1) {
                // On the deepest level: a sibling, under the row's parent.
                while (index > 0 && m_queue[size_t(index)].depth() != k - 1)
                    --index;
                k -= 1;
            } else if (k >= depth()) {
                k = 0; // a one-level tree: a level-1 record
            }
            formLevel = k + 1;
            Level& l = level(formLevel);
            if (k > 0 && !reread(m_queue[size_t(index)])) {
                // The parent went meanwhile (another window or station): show that.
                rebuild({});
                break;
            }
            const QVariant parentKey =
                k > 0 ? level(k).file->buffer().value(l.decl->parentField) : QVariant();
            l.file->clearCurrent();
            l.file->buffer().clear();
            for (const QString& memo : l.decl->memos)
                l.file->buffer().setValue(memo, QString());
            if (k > 0)
                l.file->buffer().setValue(l.decl->linkField, parentKey);
        } else {
            if (k == 0)
                co_return; // the root is no record
            formLevel = k;
            if (!reread(row)) {
                // Deleted meanwhile: nothing to change or delete; show the tree as it is.
                rebuild({});
                break;
            }
        }
        Level& l = level(formLevel);
        m_busy = true;
        m_localRequest = action;
        const FormResult result = co_await m_host.callForm(l.decl->form, action);
        if (alive.expired())
            co_return; // the tree went away while its form ran
        m_busy = false;
        if (!m_open)
            co_return;
        if (result.response == GlobalCodes::RequestCompleted) {
            // After a delete the row to reselect keeps what it held.
            if (action != DeleteAction)
                m_reselect = Target{formLevel, l.file->currentRow(), false};
            rebuild(m_reselect);
        }
        const int navigation = result.navigation;
        if (navigation == 2000) {
            // Save and add another: from the parent of the row now highlighted.
            parent();
            action = InsertAction;
        } else {
            move(navigation);
        }
        if (navigation == 0 || m_failed || !m_open)
            break;
    }
    m_localRequest = 0;
    m_host.stateChanged();
    // The window regained the focus while the form ran.
    if (std::exchange(m_focusPending, false))
        gainFocus();
}

} // namespace koral
