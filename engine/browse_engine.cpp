#include "engine/browse_engine.h"

#include "engine/clock.h"
#include "engine/picture.h"

#include <algorithm>
#include <QDateTime>
#include <QFileInfo>

namespace koral {

namespace {

// Step tables of the process, by file, key and field width, for orders
// without a filter or range: a browse that shows an order again (another
// window, a focus change, a resize) takes the table instead of reading the
// first and last records. Each entry holds the state of the file's entry as
// it was before the table was read (its size and times of change); any write
// to the file, from this process or another station, changes it and the
// table is read again. Memory is bounded by the number of keys, not by the
// size of the files.
struct CachedSteps
{
    QString fileState;
    QStringList steps;
};

std::map<QString, CachedSteps>& stepCache()
{
    static std::map<QString, CachedSteps> cache;
    return cache;
}

// The state of the file's entry, read without opening the file (closing a
// descriptor of it would give up the locks this process holds on it);
// nothing when there is no such file.
std::optional<QString> fileEntryState(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return QStringLiteral("%1/%2/%3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

bool isNumericType(FieldType type)
{
    return type == FieldType::Long || type == FieldType::Decimal || type == FieldType::Byte;
}

} // namespace

QString browseWeekdayName(qint32 dayNumber)
{
    static const QString names =
        QStringLiteral("Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ");
    const int d = int(((dayNumber % 7) + 7) % 7);
    QString name = names.mid(d * 9, 9);
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

const QString& stepAlphabet()
{
    static const QString alphabet = [] {
        QString a;
        for (int c = 1; c <= 255; ++c)
            if (QChar(c).isUpper())
                a += QChar(c);
        return a;
    }();
    return alphabet;
}

QStringList buildStepEntries(const QString& lowKey, const QString& highKey, int width)
{
    const QString& alphabet = stepAlphabet();
    const int n = int(alphabet.size());
    const qint64 base = n + 1;
    QString low = lowKey.left(width).toUpper();
    QString high = highKey.left(width).toUpper();
    QString highTrimmed = high;
    while (highTrimmed.endsWith(u' '))
        highTrimmed.chop(1);
    if (highTrimmed.size() < width)
        high = highTrimmed.leftJustified(width, alphabet.back());

    int prefixLength = 0;
    while (prefixLength < low.size() && prefixLength < high.size() &&
           low[prefixLength] == high[prefixLength])
        ++prefixLength;
    const QString prefix = low.left(prefixLength);
    const QString lowSuffix = low.mid(prefixLength, 4);
    const QString highSuffix = high.mid(prefixLength, 4);

    auto number = [&](QString suffix) {
        while (suffix.endsWith(u' '))
            suffix.chop(1);
        qint64 value = 0;
        for (int j = 0; j < 4; ++j) {
            int digit = 0;
            if (j < suffix.size())
                digit = int(alphabet.indexOf(suffix[j])) + 1; // 0 when not in it
            value = value * base + digit;
        }
        return value;
    };
    const qint64 lo = number(lowSuffix);
    const qint64 hi = number(highSuffix);
    const qint64 step = (hi - lo) / 99;

    QStringList entries;
    entries.reserve(100);
    entries << prefix + lowSuffix;
    for (int k = 2; k <= 99; ++k) {
        qint64 value = lo + step * (k - 1);
        QString digits(4, u' ');
        for (int j = 3; j >= 0; --j) {
            const int d = int(value % base);
            value /= base;
            digits[j] = d == 0 ? QChar(u' ') : alphabet[d - 1];
        }
        entries << prefix + digits;
    }
    entries << prefix + highSuffix;
    return entries;
}

BrowseEngine::BrowseEngine(const BrowseDecl& decl, DataContext& context, CountedOpen& opener,
                           ListControl& list, FormCaller& form, BrowseHost& host)
    : m_decl(decl), m_context(context), m_opener(opener), m_list(list), m_form(form), m_host(host),
      m_file(context.file(decl.file)), m_columns(ListFormatParser::parse(decl.format).columns)
{
    Q_ASSERT(m_file);
    Q_ASSERT(!decl.sorts.empty());
    for (const QString& f : decl.columnFields)
        m_columnRefs.push_back(resolve(f));
    for (const QString& f : decl.hotFields)
        m_hotRefs.push_back(resolve(f));
    // Columns the format has but no field was named for show blank.
    m_columns.resize(std::max(m_columns.size(), qsizetype(m_columnRefs.size())));
    // The image's field travels in every row: a column's value or a hot field.
    if (!decl.imageField.isEmpty()) {
        const auto same = [&](const QString& f) {
            return f.compare(decl.imageField, Qt::CaseInsensitive) == 0;
        };
        const auto column = std::find_if(decl.columnFields.begin(), decl.columnFields.end(), same);
        const auto hot = std::find_if(decl.hotFields.begin(), decl.hotFields.end(), same);
        if (column != decl.columnFields.end()) {
            m_imageValue = int(column - decl.columnFields.begin());
        } else if (hot != decl.hotFields.end()) {
            m_imageValue = int(m_columns.size() + (hot - decl.hotFields.begin()));
        } else {
            m_imageValue = int(m_columns.size() + qsizetype(m_hotRefs.size()));
            m_hotRefs.push_back(resolve(decl.imageField));
        }
    }
    m_locators.resize(decl.sorts.size());
    m_steps.resize(decl.sorts.size());
    m_rangeCopies.resize(decl.sorts.size());
}

BrowseEngine::~BrowseEngine()
{
    if (m_open)
        close();
}

// ---------------------------------------------------------------------------
// Fields and keys

BrowseEngine::FieldRef BrowseEngine::resolve(const QString& fullName) const
{
    FieldRef ref;
    const int colon = int(fullName.indexOf(u':'));
    if (colon < 0)
        return ref;
    const QString prefix = fullName.left(colon);
    const QString name = fullName.mid(colon + 1);
    KeyedFile* file = m_file;
    if (prefix.compare(QLatin1String(m_file->decl().prefix), Qt::CaseInsensitive) != 0) {
        const FileDecl* d = Dictionary::fileByPrefix(prefix, m_context.edition());
        file = d ? m_context.file(QLatin1String(d->label)) : nullptr;
    }
    if (!file)
        return ref;
    ref.file = file;
    ref.field = file->decl().fieldIndex(name);
    if (ref.field < 0)
        ref.memo = file->decl().memoIndex(name);
    else
        ref.isNumeric = isNumericType(file->decl().fields[size_t(ref.field)].type);
    return ref;
}

QVariant BrowseEngine::valueOf(const FieldRef& ref) const
{
    if (!ref.file)
        return {};
    if (ref.field >= 0)
        return ref.file->buffer().fieldValue(ref.field);
    if (ref.memo >= 0)
        return ref.file->buffer().memo(ref.memo);
    return {};
}

void BrowseEngine::setValueOf(const FieldRef& ref, const QVariant& value)
{
    if (!ref.file)
        return;
    if (ref.field >= 0)
        ref.file->buffer().setFieldValue(ref.field, value);
    else if (ref.memo >= 0)
        ref.file->buffer().setMemo(ref.memo, value.toString());
}

int BrowseEngine::keyIndex(const BrowseSort& sort) const
{
    const KeyDecl* k = m_file->decl().key(sort.key);
    return k ? int(k - m_file->decl().keys.data()) : -1;
}

QString BrowseEngine::locatorField(const BrowseSort& sort) const
{
    if (!sort.locatorField.isEmpty())
        return sort.locatorField;
    const KeyDecl* k = m_file->decl().key(sort.key);
    if (!k)
        return {};
    for (const char* c : k->components) {
        const QString full = m_file->decl().fullName(c);
        if (!sort.range || full.compare(sort.range->keyField, Qt::CaseInsensitive) != 0)
            return full;
    }
    return {};
}

QVariant BrowseEngine::boundValue(const QString& name) const
{
    for (size_t i = 0; i < m_decl.sorts.size(); ++i)
        if (m_decl.sorts[i].range &&
            m_decl.sorts[i].range->copyName.compare(name, Qt::CaseInsensitive) == 0)
            return m_rangeCopies[i];
    return {};
}

// ---------------------------------------------------------------------------
// Opening and closing

void BrowseEngine::open(int request)
{
    if (m_open)
        return;
    m_queue.clear();
    m_localRequest = m_entryRequest = request;
    m_localResponse = 2;
    m_forceRefresh = false;
    // The listed file and the files named to open with it. The counted open
    // repairs what it can and ends the program where nothing helps. A file
    // whose field bounds a range is not opened: the list reads only that
    // field's record buffer, which the caller or the range's lookup fills,
    // and the lookup opens (and checks) the file itself when it runs.
    std::vector<KeyedFile*> files{m_file};
    for (const QString& label : m_decl.otherFiles)
        if (KeyedFile* f = m_context.file(label);
            f && std::find(files.begin(), files.end(), f) == files.end())
            files.push_back(f);
    for (KeyedFile* f : files) {
        m_opener.open(*f);
        m_openedFiles.push_back(f);
    }
    bindNames();
    m_open = true;
    m_addRows = true;
    m_status[0] = m_status[1] = QString();
    updateStatus();
}

void BrowseEngine::windowOpened()
{
    takeToolbar();
    refreshWindow();
}

int BrowseEngine::close()
{
    if (!m_open)
        return m_localResponse ? m_localResponse : 2;
    m_open = false;
    closeView();
    m_queue.clear();
    for (auto it = m_openedFiles.rbegin(); it != m_openedFiles.rend(); ++it)
        m_opener.close(**it);
    m_openedFiles.clear();
    m_toolbarMode = 0;
    m_bindings.pop();
    return m_localResponse ? m_localResponse : 2;
}

void BrowseEngine::bindNames()
{
    m_bindings.push();
    std::vector<KeyedFile*> files{m_file};
    for (const QString& label : m_decl.otherFiles)
        if (KeyedFile* f = m_context.file(label);
            f && std::find(files.begin(), files.end(), f) == files.end())
            files.push_back(f);
    for (const BrowseSort& sort : m_decl.sorts)
        if (sort.range)
            if (const FieldRef ref = resolve(sort.range->boundField); ref.file)
                files.push_back(ref.file);
    for (KeyedFile* f : files) {
        const FileDecl& d = f->decl();
        for (const FieldDecl& field : d.fields) {
            const FieldRef ref = resolve(d.fullName(field.name));
            m_bindings.bind(d.fullName(field.name), [this, ref] { return valueOf(ref); });
        }
        for (const MemoDecl& memo : d.memos) {
            const FieldRef ref = resolve(d.fullName(memo.name));
            m_bindings.bind(d.fullName(memo.name), [this, ref] { return valueOf(ref); });
        }
    }
    for (size_t k = 0; k < m_decl.sorts.size(); ++k)
        if (m_decl.sorts[k].range)
            m_bindings.bind(m_decl.sorts[k].range->copyName,
                            [this, k] { return m_rangeCopies[k]; });
}

void BrowseEngine::message(Message id, const QString& text, const ErrorState& error)
{
    m_opener.messages().show(id, text, {}, error);
}

void BrowseEngine::failRead(ErrorCode error)
{
    if (m_failed)
        return;
    m_failed = true;
    m_itemsToFill = 0;
    message(Message::RecordRetrievalError, m_file->name(), ErrorState(error, m_file->errorText()));
    m_closeRequested = true;
    m_host.requestClose();
}

// ---------------------------------------------------------------------------
// The view

bool BrowseEngine::openView()
{
    const BrowseSort& sort = activeSort();
    m_view = std::make_unique<View>(*m_file, sort.key);
    std::function<bool()> accepts;
    if (sort.range) {
        const FieldRef keyField = resolve(sort.range->keyField);
        const int k = sortIndex();
        accepts = [this, keyField, k] {
            return valueOf(keyField).toString().trimmed().toUpper() ==
                   m_rangeCopies[size_t(k)].toString().trimmed().toUpper();
        };
        // A range on the key's first component is a seek through the index.
        const KeyDecl* key = m_file->decl().key(sort.key);
        if (key && !key->components.empty() &&
            m_file->decl()
                    .fullName(key->components.front())
                    .compare(sort.range->keyField, Qt::CaseInsensitive) == 0)
            m_view->setSeek({m_rangeCopies[size_t(k)].toString()});
    }
    bool ok = true;
    QString error;
    if (!sort.filter.isEmpty()) {
        // The filter as written, over the bound names; a range keeps its own
        // test as well, which costs nothing where the view seeks.
        View probe(*m_file, sort.key);
        ok = probe.setFilter(sort.filter, &m_bindings, &error);
        if (ok && !sort.range)
            m_view->setFilter(sort.filter, &m_bindings, &error);
    }
    if (accepts && ok)
        m_view->setFilter(std::move(accepts));
    if (!ok) {
        // The filter and range limits are ignored; the browse goes on.
        m_view->setFilter(std::function<bool()>());
        m_view->setSeek({});
        message(Message::ViewOpenError, {}, ErrorState(NoError, error));
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Rows

BrowseRow BrowseEngine::buildRow()
{
    BrowseRow row;
    const size_t columns = size_t(m_columns.size());
    row.colours.assign(columns, BrowseColours{});
    for (size_t c = 0; c < columns; ++c) {
        const QVariant v = c < m_columnRefs.size() ? valueOf(m_columnRefs[c]) : QVariant();
        row.texts << (v.isValid() ? Picture::format(m_columns[qsizetype(c)].picture, v)
                                  : QString());
        row.values << v;
    }
    if (m_decl.colours) {
        m_decl.colours(m_file->buffer(), row.colours);
        for (size_t c = 0; c < columns; ++c)
            if (!m_columns[qsizetype(c)].colours)
                row.colours[c] = BrowseColours{};
    }
    for (const FieldRef& ref : m_hotRefs)
        row.values << valueOf(ref);
    row.position = m_view ? m_view->position() : m_file->position();
    return row;
}

void BrowseEngine::loadRow(const BrowseRow& row)
{
    int i = 0;
    for (const FieldRef& ref : m_columnRefs)
        setValueOf(ref, row.values.value(i++));
    i = int(m_columns.size());
    for (const FieldRef& ref : m_hotRefs)
        setValueOf(ref, row.values.value(i++));
}

void BrowseEngine::fill(Direction direction, int count)
{
    m_itemsToFill = count;
    m_fillDirection = direction;
    Position edge;
    if (!m_queue.empty() && m_view) {
        edge = direction == Forward ? m_queue.back().position : m_queue.front().position;
        // A view that stands at the edge reads on from it as it is.
        if (!m_view->standsAt(edge)) {
            m_view->reset(edge);
            m_skipFirst = true;
        }
    }
    const int visible = std::max(1, m_list.visibleRows());
    // The records wanted (the edge read again after a reset) in one read of
    // the file; a probe that a page refresh follows reads that page.
    if (m_view)
        m_view->expectSteps(m_addRows ? count + (m_skipFirst ? 1 : 0) : visible);
    bool repaired = false;
    while (m_itemsToFill > 0 && m_view && !m_failed) {
        const ErrorCode err = direction == Forward ? m_view->next() : m_view->previous();
        if (err == RecordNotAvailable) {
            if (activeSort().range)
                setValueOf(resolve(activeSort().range->boundField),
                           m_rangeCopies[size_t(sortIndex())]);
            break;
        }
        if (err == KeysMustBeRebuilt && !repaired) {
            // The read met damage: the file is repaired (or the program
            // ends), and the list reads on after the last record it holds.
            repaired = true;
            m_opener.repair(*m_file);
            edge = m_queue.empty()        ? Position{}
                   : direction == Forward ? m_queue.back().position
                                          : m_queue.front().position;
            if (edge.isValid()) {
                m_view->reset(edge);
                m_skipFirst = true;
            } else {
                m_view->set();
            }
            continue;
        }
        if (err != NoError) {
            failRead(err);
            break;
        }
        if (m_skipFirst) {
            m_skipFirst = false;
            if (m_view->position().row == edge.row)
                continue;
        }
        if (m_addRows) {
            while (int(m_queue.size()) >= visible && !m_queue.empty()) {
                if (direction == Forward)
                    m_queue.pop_front();
                else
                    m_queue.pop_back();
            }
            if (direction == Forward)
                m_queue.push_back(buildRow());
            else
                m_queue.push_front(buildRow());
        }
        --m_itemsToFill;
    }
    m_skipFirst = false;
    m_addRows = true;
    m_lastFillShort = m_itemsToFill > 0;
    m_lastFillDirection = direction;
}

void BrowseEngine::clearRecord()
{
    m_file->clearCurrent();
    m_file->buffer().clear();
}

void BrowseEngine::refreshPage()
{
    // The wait shape for as long as the page is read.
    struct Busy
    {
        BrowseHost& host;
        explicit Busy(BrowseHost& h) : host(h) { host.showBusy(true); }
        ~Busy() { host.showBusy(false); }
    } busy(m_host);
    if (!m_view)
        openView();
    const int visible = std::max(1, m_list.visibleRows());
    // 1. The starting point. A locate's view stands at the record it found
    // (in the buffer): the page starts with it and reads on from there.
    bool found = false;
    if (m_refreshMode == 1) {
        m_highlighted = m_view->position();
        found = m_view->standsAt(m_highlighted);
        if (!found)
            m_view->reset(m_highlighted);
    } else if (!m_queue.empty()) {
        const int r = (m_currentRow >= 1 && m_currentRow <= int(m_queue.size()))
                          ? m_currentRow
                          : int(m_queue.size());
        m_highlighted = m_queue[size_t(r - 1)].position;
        m_view->reset(m_queue.front().position);
    } else {
        m_highlighted = {};
        m_view->set();
    }
    // 2. A whole page.
    const Direction direction = m_refreshMode == 4 ? Backward : Forward;
    m_queue.clear();
    if (found) {
        m_queue.push_back(buildRow());
        fill(direction, visible - 1);
    } else {
        fill(direction, visible);
    }
    // 3. Near an end of the order the page is filled from the other side.
    if (m_highlighted.isValid() && m_itemsToFill > 0 && !m_failed) {
        if (m_queue.empty())
            m_view->set();
        fill(direction == Forward ? Backward : Forward, visible - int(m_queue.size()));
    }
    // 4. The highlighted row.
    if (!m_queue.empty()) {
        m_entryEnabled = activeSort().locator == LocatorKind::Entry;
        int current = 0;
        if (m_highlighted.isValid()) {
            for (size_t i = 0; i < m_queue.size(); ++i)
                if (m_queue[i].position.row == m_highlighted.row)
                    current = int(i) + 1;
            if (current == 0)
                current = int(m_queue.size());
        } else {
            current = m_refreshMode == 4 ? int(m_queue.size()) : 1;
        }
        m_currentRow = current;
        selectInList();
        loadRow(m_queue[size_t(m_currentRow - 1)]);
    } else {
        clearRecord();
        // An entry that names the bounding value stays open on an empty page.
        m_entryEnabled = activeSort().locator == LocatorKind::Entry && activeSort().range &&
                         locatorField(activeSort()).isEmpty();
        m_currentRow = 0;
        selectInList();
    }
    m_refreshMode = 0;
    m_host.stateChanged();
}

void BrowseEngine::locate(int mode)
{
    if (mode == 1)
        mode = 3;
    closeView();
    const BrowseSort& sort = activeSort();
    // On position: the buffer's key value and the record it came from.
    Position at;
    if (mode == 3) {
        at = m_file->keyPosition(sort.key);
        at.row = m_file->currentRow();
    }
    openView();
    if (mode == 3 && at.isValid())
        m_view->reset(at);
    else
        m_view->setFromBuffer();
    m_queue.clear();
    m_addRows = false;
    fill(Forward, 1);
    if (m_failed)
        return;
    m_refreshMode = m_itemsToFill == 0 ? 1 : 4;
    if (m_refreshMode == 4)
        m_view->set();
    refreshPage();
    newSelection(m_currentRow);
}

void BrowseEngine::readHighlighted()
{
    if (m_queue.empty())
        return;
    const int r = m_list.selectedRow();
    if (r >= 1 && r <= int(m_queue.size()))
        m_currentRow = r;
    if (m_currentRow < 1 || m_currentRow > int(m_queue.size()))
        return;
    m_file->watch();
    m_file->reget(m_queue[size_t(m_currentRow - 1)].position);
}

void BrowseEngine::selectInList()
{
    publish();
}

void BrowseEngine::publish()
{
    m_list.showRows(m_queue);
    m_list.selectRow(m_currentRow);
    m_list.setThumb(m_thumb);
    m_list.setScrollBarVisible(m_scrollBarVisible);
    m_host.rowShown();
}

QString BrowseEngine::imageFile() const
{
    if (m_imageValue < 0 || m_currentRow < 1 || m_currentRow > int(m_queue.size()))
        return {};
    return m_queue[size_t(m_currentRow - 1)].values.value(m_imageValue).toString().trimmed();
}

// ---------------------------------------------------------------------------
// Refreshing the window

void BrowseEngine::refreshWindow()
{
    if (!m_open || m_failed)
        return;
    m_lastSort = m_sort;
    m_sort = std::clamp(m_selectedTab, 0, int(m_decl.sorts.size()) - 1) + 1;
    const BrowseSort& sort = activeSort();
    const size_t k = size_t(sortIndex());
    const bool sortChanged = m_sort != m_lastSort;
    if (sortChanged) {
        // The first refresh keeps the key value in the buffer, so that a
        // lookup opens at its caller's record.
        if (!sort.range) {
            m_locators[k].clear();
            if (m_lastSort != 0)
                storeLocator();
        }
    } else if (sort.range) {
        const QVariant bound = valueOf(resolve(sort.range->boundField));
        if (bound.toString().trimmed().toUpper() != m_rangeCopies[k].toString().trimmed().toUpper())
            m_rangeChanged = true;
    }
    if (sortChanged || m_rangeChanged || m_forceRefresh) {
        const bool first = !m_firstRefreshDone;
        m_firstRefreshDone = true;
        if (sort.range)
            m_rangeCopies[k] = valueOf(resolve(sort.range->boundField));
        readHighlighted();
        openView();
        if ((!first && m_rangeChanged) || (first && !selectMode())) {
            m_queue.clear();
            m_refreshMode = 3;
            refreshPage();
        } else {
            locate(2);
        }
        if (!m_queue.empty() && m_currentRow > 0)
            loadRow(m_queue[size_t(m_currentRow - 1)]);
        buildStepTable(true);
        if (sort.thumb == ThumbMode::Proportional && !m_queue.empty())
            thumbFromStepTable();
        m_rangeChanged = false;
    } else if (!m_queue.empty() && m_currentRow > 0) {
        loadRow(m_queue[size_t(m_currentRow - 1)]);
    }
    m_forceRefresh = false;
    m_scrollBarVisible = int(m_queue.size()) >= m_list.visibleRows() && !m_queue.empty();
    publish();
    m_host.stateChanged();
}

// ---------------------------------------------------------------------------
// Step table and thumb

void BrowseEngine::buildStepTable(bool mayReuse)
{
    const BrowseSort& sort = activeSort();
    const size_t k = size_t(sortIndex());
    if (sort.thumb != ThumbMode::Proportional || !m_view)
        return;
    const FieldRef ref = resolve(locatorField(sort));
    if (ref.field < 0 || ref.isNumeric)
        return;
    const int width = ref.file->decl().fields[size_t(ref.field)].size;
    // Only an order over the whole file has one table for every browse.
    const bool shared = sort.filter.isEmpty() && !sort.range;
    const QString path = QFileInfo(m_file->path()).absoluteFilePath();
    const QString cacheKey = path + u'|' + sort.key.toUpper() + u'|' + QString::number(width);
    const std::optional<QString> counter = shared ? fileEntryState(path) : std::optional<QString>();
    if (counter && mayReuse) {
        const auto it = stepCache().find(cacheKey);
        if (it != stepCache().end() && it->second.fileState == *counter) {
            m_steps[k] = it->second.steps;
            return;
        }
    }
    const RecordBuffer saved = m_file->buffer();
    ErrorCode err = NoError;
    QString high, low;
    for (bool repaired = false;; repaired = true) {
        m_view->set();
        err = m_view->previous();
        if (err == NoError) {
            high = valueOf(ref).toString();
            m_view->set();
            err = m_view->next();
            low = valueOf(ref).toString();
        }
        if (err != KeysMustBeRebuilt || repaired)
            break;
        m_opener.repair(*m_file); // the ends met damage: read them again once repaired
    }
    m_file->buffer() = saved;
    if (err == RecordNotAvailable) {
        m_steps[k].clear();
        if (sort.range)
            setValueOf(resolve(sort.range->boundField), m_rangeCopies[k]);
        return;
    }
    if (err != NoError) {
        failRead(err);
        return;
    }
    m_steps[k] = buildStepEntries(low, high, width);
    if (counter)
        stepCache()[cacheKey] = CachedSteps{*counter, m_steps[k]};
}

void BrowseEngine::thumbFromStepTable()
{
    const QStringList& steps = m_steps[size_t(sortIndex())];
    if (steps.isEmpty() || m_currentRow < 1)
        return;
    const FieldRef ref = resolve(locatorField(activeSort()));
    const QString value = valueOf(ref).toString().toUpper();
    int number = 0;
    for (int i = 0; i < steps.size(); ++i)
        if (steps[i].compare(value) >= 0) {
            number = i + 1;
            break;
        }
    m_thumb = number == 1 ? 0 : number == 0 ? 100 : number;
}

QStringList BrowseEngine::stepTable(int sort) const
{
    return sort >= 1 && sort <= int(m_steps.size()) ? m_steps[size_t(sort - 1)] : QStringList();
}

void BrowseEngine::thumbDragged(int position)
{
    if (m_queue.empty())
        return;
    if (position <= 1) {
        scroll(ListEvent::ToTop);
        return;
    }
    if (position >= 100) {
        scroll(ListEvent::ToBottom);
        return;
    }
    const QStringList& steps = m_steps[size_t(sortIndex())];
    if (activeSort().thumb != ThumbMode::Proportional || steps.size() < position)
        return;
    setValueOf(resolve(locatorField(activeSort())), steps[position - 1]);
    locate(2);
}

// ---------------------------------------------------------------------------
// Scrolling

void BrowseEngine::scroll(ListEvent event)
{
    if (m_queue.empty() || m_failed)
        return;
    if (!m_view)
        openView();
    moveBy(event);
    afterScroll();
    if (activeSort().thumb == ThumbMode::Fixed) {
        const int visible = m_list.visibleRows();
        if (int(m_queue.size()) < visible)
            m_thumb = 0;
        else if (event == ListEvent::ToTop)
            m_thumb = 0;
        else if (event == ListEvent::ToBottom)
            m_thumb = 100;
        else if (m_lastFillShort)
            m_thumb = m_lastFillDirection == Backward ? 0 : 100;
        else
            m_thumb = 50;
    }
    m_list.setThumb(m_thumb);
}

void BrowseEngine::moveBy(ListEvent event)
{
    const int visible = std::max(1, m_list.visibleRows());
    m_lastFillShort = false;
    switch (event) {
    case ListEvent::ScrollUp:
        if (m_currentRow > 1)
            --m_currentRow;
        else
            fill(Backward, 1);
        break;
    case ListEvent::ScrollDown:
        if (m_currentRow < int(m_queue.size()))
            ++m_currentRow;
        else {
            fill(Forward, 1);
            m_currentRow = int(m_queue.size());
        }
        break;
    case ListEvent::PageUp:
        fill(Backward, visible);
        if (m_itemsToFill > 0)
            m_currentRow = std::max(1, m_currentRow - m_itemsToFill);
        break;
    case ListEvent::PageDown:
        fill(Forward, visible);
        if (m_itemsToFill > 0)
            m_currentRow = std::min(int(m_queue.size()), m_currentRow + m_itemsToFill);
        break;
    case ListEvent::ToTop:
    case ListEvent::ToBottom:
        m_queue.clear();
        m_view->set();
        fill(event == ListEvent::ToTop ? Forward : Backward, visible);
        m_currentRow = event == ListEvent::ToTop ? 1 : int(m_queue.size());
        break;
    }
    m_currentRow = std::clamp(m_currentRow, m_queue.empty() ? 0 : 1, int(m_queue.size()));
}

void BrowseEngine::afterScroll()
{
    selectInList();
    newSelection(m_currentRow);
    clearLocator();
}

// ---------------------------------------------------------------------------
// Selection, popup, keys

void BrowseEngine::postSelection()
{
    if (m_selectionPosted)
        return;
    m_selectionPosted = true;
    m_host.postNewSelection();
}

void BrowseEngine::selectionEvent()
{
    m_selectionPosted = false;
    if (!m_open || m_failed || m_busy)
        return;
    newSelection(m_list.selectedRow());
}

void BrowseEngine::newSelection(int row)
{
    if (m_queue.empty())
        return;
    if (row >= 1 && row <= int(m_queue.size()))
        m_currentRow = row;
    m_currentRow = std::clamp(m_currentRow, 1, int(m_queue.size()));
    loadRow(m_queue[size_t(m_currentRow - 1)]);
    m_scrollBarVisible = int(m_queue.size()) >= m_list.visibleRows();
    if (activeSort().thumb == ThumbMode::Proportional)
        thumbFromStepTable();
    publish();
    if (m_toolbarMode == 2)
        takeToolbar();
}

QString BrowseEngine::popupText() const
{
    const bool rows = !m_queue.empty();
    const QString select =
        rows && selectMode() ? QStringLiteral("&Select") : QStringLiteral("~&Select");
    switch (m_decl.popup) {
    case BrowsePopup::Update:
        return (rows ? QStringLiteral("&Insert|&Change|&Delete|-|")
                     : QStringLiteral("&Insert|~&Change|~&Delete|-|")) +
               select;
    case BrowsePopup::Embedded:
        return rows ? QStringLiteral("&Insert|&Change|&Delete")
                    : QStringLiteral("&Insert|~&Change|~&Delete");
    case BrowsePopup::SelectOnly:
        return select;
    case BrowsePopup::None:
        return {};
    }
    return select;
}

void BrowseEngine::rightClick()
{
    if (m_decl.popup == BrowsePopup::None)
        return;
    const int choice = m_host.popup(popupText());
    popupChoice(choice);
}

void BrowseEngine::popupChoice(int choice)
{
    if (choice <= 0)
        return;
    if (m_decl.popup == BrowsePopup::SelectOnly) {
        if (choice == 1 && !m_queue.empty() && selectMode())
            selectRecord();
        return;
    }
    switch (choice) {
    case 1:
        (void)insertRecord();
        break;
    case 2:
        if (!m_queue.empty())
            (void)changeRecord();
        break;
    case 3:
        if (!m_queue.empty())
            (void)deleteRecord();
        break;
    case 4:
        if (m_decl.popup == BrowsePopup::Update && !m_queue.empty() && selectMode())
            selectRecord();
        break;
    default:
        break;
    }
}

void BrowseEngine::key(ListKey key, QChar character)
{
    if (m_failed)
        return;
    // Lists inside forms hear only double-click, backspace, space and characters.
    if (m_decl.embedded &&
        (key == ListKey::Insert || key == ListKey::Delete || key == ListKey::CtrlEnter))
        return;
    if (key == ListKey::Insert) {
        if (m_decl.hasInsert)
            (void)insertRecord();
        return;
    }
    if (m_queue.empty())
        return;
    switch (key) {
    case ListKey::DoubleClick:
        if (selectMode()) {
            if (m_decl.hasSelect)
                selectRecord();
        } else {
            loadRow(m_queue[size_t(m_currentRow - 1)]);
            if (m_decl.hasChange)
                (void)changeRecord();
        }
        return;
    case ListKey::Delete:
        if (m_decl.hasDelete)
            (void)deleteRecord();
        return;
    case ListKey::CtrlEnter:
        if (m_decl.hasChange)
            (void)changeRecord();
        return;
    default:
        break;
    }
    if (activeSort().locator != LocatorKind::Incremental)
        return;
    QString& value = m_locators[size_t(sortIndex())];
    if (key == ListKey::Backspace) {
        if (value.isEmpty())
            return;
        value.chop(1);
    } else {
        const QChar c = key == ListKey::Space ? QChar(u' ') : character;
        if (c.isNull() || !c.isPrint())
            return;
        if (value.size() < 30)
            value += c;
    }
    applyLocator();
    postSelection();
}

void BrowseEngine::applyLocator()
{
    storeLocator();
    locate(2);
}

void BrowseEngine::storeLocator()
{
    const FieldRef ref = resolve(locatorField(activeSort()));
    const QString& value = m_locators[size_t(sortIndex())];
    if (ref.isNumeric) {
        // Typed digits are a date's day number or an amount.
        if (ref.file->decl().fields[size_t(ref.field)].type == FieldType::Decimal)
            setValueOf(ref, value.trimmed().isEmpty() ? QStringLiteral("0") : value.trimmed());
        else
            setValueOf(ref, value.trimmed().toLongLong());
    } else {
        setValueOf(ref, value);
    }
}

void BrowseEngine::clearLocator()
{
    m_locators[size_t(sortIndex())].clear();
    storeLocator();
}

QString BrowseEngine::locatorValue() const
{
    if (m_sort <= 0)
        return {};
    // An entry that names the range's bounding value shows the value the
    // list is limited to, however it was chosen (typed, or from a lookup).
    if (activeSort().range && locatorField(activeSort()).isEmpty() &&
        activeSort().locator == LocatorKind::Entry)
        return m_rangeCopies[size_t(sortIndex())].toString().trimmed();
    return m_locators[size_t(sortIndex())];
}

void BrowseEngine::entryCompleted(const QString& text)
{
    if (activeSort().locator != LocatorKind::Entry || text.trimmed().isEmpty())
        return;
    QString value = text.left(30);
    while (value.endsWith(u' '))
        value.chop(1);
    if (activeSort().range && locatorField(activeSort()).isEmpty()) {
        // The range bounds the whole key: the value typed bounds it now.
        m_locators[size_t(sortIndex())] = value;
        setValueOf(resolve(activeSort().range->boundField), value);
        refreshWindow();
        postSelection();
        return;
    }
    m_locators[size_t(sortIndex())] = value;
    storeLocator();
    locate(2);
    postSelection();
}

void BrowseEngine::detailCompleted(int sort, const QString& text)
{
    if (!m_open || m_busy || sort < 1 || sort > int(m_decl.sorts.size()))
        return;
    QString value = text.left(30);
    while (value.endsWith(u' '))
        value.chop(1);
    if (value.trimmed().isEmpty())
        return;
    const BrowseSort& target = m_decl.sorts[size_t(sort - 1)];
    m_locators[size_t(sort - 1)] = value;
    closeView();
    setValueOf(resolve(locatorField(target)), value);
    if (sort == m_sort) {
        locate(2);
        postSelection();
        return;
    }
    // The record the value finds in its own order is shown in the active
    // one; past the last value, the last record of the active order.
    ErrorCode rc = m_file->setFromBuffer(target.key);
    if (rc == NoError)
        rc = m_file->next();
    if (rc != NoError && m_file->set(activeSort().key) == NoError)
        rc = m_file->previous();
    if (rc == NoError)
        locate(3);
    else
        refreshWindow();
    postSelection();
}

// ---------------------------------------------------------------------------
// Window events

void BrowseEngine::gainFocus()
{
    m_forceRefresh = true;
    // While its form runs, the list leaves the file's current record to the
    // form (the saved record is where the list finds itself again); the
    // refresh follows when the form has returned.
    if (!m_busy)
        refreshWindow();
}

void BrowseEngine::resized()
{
    m_forceRefresh = true;
    if (!m_busy)
        refreshWindow();
}

void BrowseEngine::tabSelected(int tab)
{
    m_selectedTab = tab;
    refreshWindow();
}

int BrowseEngine::timerInterval() const
{
    return m_decl.timer >= 1 && m_decl.timer <= 100 ? m_decl.timer : 100;
}

void BrowseEngine::updateStatus()
{
    const qint32 day = clock::today();
    m_status[0] =
        browseWeekdayName(day) + QStringLiteral(", ") + Picture::format(QStringLiteral("D4"), day);
    m_status[1] = Picture::format(QStringLiteral("T3"), clock::timeOfDay());
}

void BrowseEngine::timerTick()
{
    updateStatus();
    m_host.stateChanged();
}

// ---------------------------------------------------------------------------
// The frame toolbar

std::vector<ToolbarButtonState> BrowseEngine::toolbarStates() const
{
    std::vector<ToolbarButtonState> s;
    s.push_back({2000, insertEnabled(), QStringLiteral("Insert a new Record")});
    s.push_back({2001, changeEnabled(), QStringLiteral("Edit This Record")});
    s.push_back({2002, deleteEnabled(), QStringLiteral("Delete This Record")});
    s.push_back({2003, selectVisible() && !m_queue.empty(), QStringLiteral("Select This Record")});
    s.push_back({2004, true, QStringLiteral("Go to the Last Page")});
    s.push_back({2005, true, QStringLiteral("Go to the First Page")});
    s.push_back({2006, true, QStringLiteral("Go to the Next Page")});
    s.push_back({2007, true, QStringLiteral("Go to the Prior Page")});
    s.push_back({2008, true, QStringLiteral("Go to the Next Record")});
    s.push_back({2009, true, QStringLiteral("Go to the Prior Record")});
    s.push_back({2010, true, QStringLiteral("Locate record")});
    s.push_back({2011, false, QStringLiteral("Previous value")});
    s.push_back({2012, m_decl.hasHelp, QStringLiteral("Get Help")});
    return s;
}

void BrowseEngine::takeToolbar()
{
    m_toolbarMode = 2;
    m_host.stateChanged();
}

void BrowseEngine::toolbarPressed(int id)
{
    if (m_busy || !m_open)
        return;
    switch (id) {
    case 2000:
        if (m_decl.hasInsert)
            (void)insertRecord();
        break;
    case 2001:
        if (changeEnabled())
            (void)changeRecord();
        break;
    case 2002:
        if (deleteEnabled())
            (void)deleteRecord();
        break;
    case 2003:
        if (selectVisible() && !m_queue.empty())
            selectRecord();
        break;
    case 2004:
        scroll(ListEvent::ToBottom);
        break;
    case 2005:
        scroll(ListEvent::ToTop);
        break;
    case 2006:
        scroll(ListEvent::PageDown);
        break;
    case 2007:
        scroll(ListEvent::PageUp);
        break;
    case 2008:
        scroll(ListEvent::ScrollDown);
        break;
    case 2009:
        scroll(ListEvent::ScrollUp);
        break;
    case 2012:
        if (m_decl.hasHelp)
            m_host.help();
        break;
    default:
        break; // 2010 locate: no browse acts on it; 2011 is disabled
    }
    if (m_open)
        takeToolbar();
}

// ---------------------------------------------------------------------------
// Select and close

void BrowseEngine::selectRecord()
{
    if (m_busy)
        return;
    readHighlighted();
    m_localResponse = 1;
    m_closeRequested = true;
    m_host.requestClose();
}

void BrowseEngine::closeButton()
{
    if (m_busy)
        return;
    readHighlighted();
    m_localResponse = 2;
    m_closeRequested = true;
    m_host.requestClose();
}

// ---------------------------------------------------------------------------
// Insert, change and delete

QCoro::Task<> BrowseEngine::insertRecord()
{
    return update(GlobalCodes::InsertRecord);
}

QCoro::Task<> BrowseEngine::changeRecord()
{
    return update(GlobalCodes::ChangeRecord);
}

QCoro::Task<> BrowseEngine::deleteRecord()
{
    return update(GlobalCodes::DeleteRecord);
}

void BrowseEngine::beforeOwnCall()
{
    readHighlighted();
}

void BrowseEngine::afterOwnCall()
{
    m_localRequest = m_entryRequest;
    refreshWindow();
}

QVariant BrowseEngine::fieldValue(const QString& fullName) const
{
    const FieldRef ref = resolve(fullName);
    return ref.file ? valueOf(ref) : QVariant();
}

void BrowseEngine::primeRange()
{
    const BrowseSort& sort = activeSort();
    if (sort.range)
        setValueOf(resolve(sort.range->keyField), m_rangeCopies[size_t(sortIndex())]);
}

QCoro::Task<> BrowseEngine::update(int request)
{
    if (m_busy || !m_open || m_failed)
        co_return;
    if (request != GlobalCodes::InsertRecord && m_queue.empty())
        co_return;
    m_busy = true;
    readHighlighted();
    if (request == GlobalCodes::InsertRecord) {
        clearRecord();
        primeRange();
    }
    const int deletedRow = m_currentRow;
    m_localRequest = request;
    const std::weak_ptr<bool> alive = m_alive;
    co_await callFormLoop();
    if (alive.expired())
        co_return; // the browse went away while its form ran
    if (!m_open) {
        m_busy = false;
        co_return;
    }
    if (!m_view)
        openView();
    if (m_localResponse == GlobalCodes::RequestCompleted && request != GlobalCodes::DeleteRecord) {
        // The new or changed record heads the page and is highlighted.
        locate(3);
    } else if (m_localResponse == GlobalCodes::RequestCompleted) {
        // The row that takes the deleted one's place is highlighted; the last
        // row when the deleted one was the last of the file.
        if (deletedRow >= 1 && deletedRow <= int(m_queue.size()))
            m_queue.erase(m_queue.begin() + (deletedRow - 1));
        m_currentRow = std::min(deletedRow, int(m_queue.size()));
        m_refreshMode = 2;
        refreshPage();
        if (!m_queue.empty()) {
            m_currentRow = std::clamp(deletedRow, 1, int(m_queue.size()));
            loadRow(m_queue[size_t(m_currentRow - 1)]);
        }
    } else {
        m_refreshMode = 2;
        refreshPage();
    }
    buildStepTable();
    m_list.selectRow(m_currentRow);
    postSelection();
    m_localRequest = m_entryRequest;
    m_localResponse = 2;
    m_busy = false;
    refreshWindow();
}

QCoro::Task<> BrowseEngine::callFormLoop()
{
    const std::weak_ptr<bool> alive = m_alive;
    for (;;) {
        closeView();
        const FormResult result = co_await m_form.callForm(m_localRequest);
        if (alive.expired() || !m_open)
            co_return;
        m_localResponse = result.response;
        int navigation = result.navigation;
        if (navigation == NavNone) {
            openView();
            co_return;
        }
        if (navigation == NavAddAnother) {
            if (m_localRequest == GlobalCodes::ChangeRecord)
                m_localRequest = GlobalCodes::InsertRecord;
            navigation = NavNext;
        }
        if (navigation == NavNext && m_localRequest == GlobalCodes::InsertRecord) {
            clearRecord();
            primeRange();
            continue;
        }
        std::optional<ListEvent> move;
        switch (navigation) {
        case NavNext:
            move = ListEvent::ScrollDown;
            break;
        case NavPrevious:
            move = ListEvent::ScrollUp;
            break;
        case NavPageDown:
            move = ListEvent::PageDown;
            break;
        case NavPageUp:
            move = ListEvent::PageUp;
            break;
        case NavFirst:
            move = ListEvent::ToTop;
            break;
        case NavLast:
            move = ListEvent::ToBottom;
            break;
        default:
            break;
        }
        if (!move)
            continue;
        openView();
        locate(3);
        if (m_queue.empty())
            continue;
        scroll(*move);
        // The form is called again on the record now highlighted.
        m_list.selectRow(m_currentRow);
        newSelection(m_currentRow);
        readHighlighted();
    }
}

} // namespace koral
