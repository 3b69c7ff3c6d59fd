#include "engine/widgets/browse_list_control.h"

#include "engine/widgets/dialog_units.h"
#include "engine/widgets/one_line_delegate.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QWheelEvent>

namespace koral {

// 32-bit red-green-blue byte order: red in the low byte.
QVariant colourOf(qint32 value)
{
    if (value < 0)
        return {};
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

Qt::Alignment alignmentOf(ColumnAlignment a)
{
    switch (a) {
    case ColumnAlignment::Right:
    case ColumnAlignment::Decimal:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

namespace {

// The list's scroll bar, painted from two layers the style draws once for
// each look they take: the bar without its thumb (the groove and the arrow
// buttons) and the thumb alone. A move of the thumb is then two copies of
// pixels instead of the style's whole drawing of the bar, which costs about
// half what a page of rows costs to paint.
class ListScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect thumb =
            style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        // What a layer looks like besides its size: the state, the part under
        // the mouse or pressed, the palette and the style. Each layer is kept
        // in the process's pixmap cache by its look and size, so that the
        // lists of every window share them.
        const QString look = QStringLiteral("koral-list-bar/%1/%2/%3/%4/%5")
                                 .arg(int(opt.state))
                                 .arg(int(opt.activeSubControls))
                                 .arg(opt.palette.cacheKey())
                                 .arg(quintptr(style()))
                                 .arg(devicePixelRatioF());
        const auto layer = [&](const QSize& size, QStyle::SubControls parts, const QPoint& origin) {
            const QString key =
                look +
                QStringLiteral("/%1/%2x%3").arg(int(parts)).arg(size.width()).arg(size.height());
            QPixmap pixmap;
            if (QPixmapCache::find(key, &pixmap))
                return pixmap;
            const qreal ratio = devicePixelRatioF();
            pixmap = QPixmap(size * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.translate(-origin);
            QStyleOptionSlider part = opt;
            part.subControls = parts;
            style()->drawComplexControl(QStyle::CC_ScrollBar, &part, &p, this);
            p.end();
            QPixmapCache::insert(key, pixmap);
            return pixmap;
        };
        QPainter painter(this);
        painter.drawPixmap(0, 0,
                           layer(size(),
                                 QStyle::SubControls(QStyle::SC_All) &
                                     ~QStyle::SubControls(QStyle::SC_ScrollBarSlider),
                                 QPoint()));
        // The thumb with what the style draws around it (an outline), under
        // the arrow buttons as the style draws them after it.
        const QRect around = thumb.adjusted(-ThumbMargin, -ThumbMargin, ThumbMargin, ThumbMargin);
        if (thumb.isValid() && !thumb.isEmpty()) {
            QRegion uncovered(rect());
            for (QStyle::SubControl button :
                 {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine})
                uncovered -= style()->subControlRect(QStyle::CC_ScrollBar, &opt, button, this);
            painter.setClipRegion(uncovered);
            painter.drawPixmap(around.topLeft(),
                               layer(around.size(), QStyle::SC_ScrollBarSlider, around.topLeft()));
        }
    }

private:
    static constexpr int ThumbMargin = 3;
};

} // namespace

// The page as a table model: as many rows as the queue holds, never more.
class BrowseRowModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    QList<ListColumn> columns;
    BrowseQueue rows;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= rows.size())
            return {};
        const BrowseRow& r = rows[size_t(index.row())];
        const size_t c = size_t(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return r.texts.value(index.column());
        case Qt::ForegroundRole:
            return c < r.colours.size() ? colourOf(r.colours[c].text) : QVariant();
        case Qt::BackgroundRole:
            return c < r.colours.size() ? colourOf(r.colours[c].background) : QVariant();
        case BrowseListControl::SelectedTextRole:
            return c < r.colours.size() ? colourOf(r.colours[c].selectedText) : QVariant();
        case BrowseListControl::SelectedBackgroundRole:
            return c < r.colours.size() ? colourOf(r.colours[c].selectedBackground) : QVariant();
        case Qt::TextAlignmentRole:
            return int(alignmentOf(columns[qsizetype(c)].alignment));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return columns[section].heading;
        if (role == Qt::TextAlignmentRole)
            return int(alignmentOf(columns[section].headingAlignment));
        return {};
    }
    void setColumns(const QList<ListColumn>& c)
    {
        beginResetModel();
        columns = c;
        endResetModel();
    }
    // Takes the queue's rows and tells the view only what changed: rows that
    // left or came in at either edge, and the rows whose contents differ. A
    // scroll by one row is one row out and one in; a move of the highlight
    // changes no row at all.
    void replace(const BrowseQueue& queue)
    {
        const int incoming = int(queue.size());
        // Line the two pages up by a record they share at the top.
        if (!rows.empty() && incoming > 0) {
            const int dropped = indexOf(queue.front().position.row);
            if (dropped > 0) {
                beginRemoveRows({}, 0, dropped - 1);
                rows.erase(rows.begin(), rows.begin() + dropped);
                endRemoveRows();
            } else if (dropped < 0) {
                const int added = indexIn(queue, rows.front().position.row);
                if (added > 0) {
                    beginInsertRows({}, 0, added - 1);
                    rows.insert(rows.begin(), queue.begin(), queue.begin() + added);
                    endInsertRows();
                }
            }
        }
        // The rows both hold: only those that differ are published.
        const int common = std::min(int(rows.size()), incoming);
        int first = -1;
        for (int i = 0; i <= common; ++i) {
            const bool differs = i < common && !sameRow(rows[size_t(i)], queue[size_t(i)]);
            if (differs) {
                rows[size_t(i)] = queue[size_t(i)];
                if (first < 0)
                    first = i;
            } else if (first >= 0) {
                emit dataChanged(index(first, 0), index(i - 1, int(columns.size()) - 1));
                first = -1;
            }
        }
        // Then the rows at the bottom that went or came.
        if (int(rows.size()) > incoming) {
            beginRemoveRows({}, incoming, int(rows.size()) - 1);
            rows.erase(rows.begin() + incoming, rows.end());
            endRemoveRows();
        } else if (int(rows.size()) < incoming) {
            beginInsertRows({}, int(rows.size()), incoming - 1);
            rows.insert(rows.end(), queue.begin() + qsizetype(rows.size()), queue.end());
            endInsertRows();
        }
    }

private:
    int indexOf(qint64 record) const { return indexIn(rows, record); }
    static int indexIn(const BrowseQueue& queue, qint64 record)
    {
        for (size_t i = 0; i < queue.size(); ++i)
            if (queue[i].position.row == record)
                return int(i);
        return -1;
    }
    // Values are compared cheaply when both rows share them (a row copied
    // from the queue shares its texts and memos).
    static bool sameText(const QString& a, const QString& b)
    {
        return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
    }
    static bool sameValue(const QVariant& a, const QVariant& b)
    {
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
            return sameText(*static_cast<const QString*>(a.constData()),
                            *static_cast<const QString*>(b.constData()));
        return a == b;
    }
    static bool sameRow(const BrowseRow& a, const BrowseRow& b)
    {
        if (a.position.row != b.position.row || a.texts.size() != b.texts.size() ||
            a.values.size() != b.values.size() || a.colours != b.colours)
            return false;
        for (qsizetype i = 0; i < a.texts.size(); ++i)
            if (!sameText(a.texts[i], b.texts[i]))
                return false;
        for (qsizetype i = 0; i < a.values.size(); ++i)
            if (!sameValue(a.values[i], b.values[i]))
                return false;
        return true;
    }
};

BrowseListControl::BrowseListControl(QWidget* parent)
    : QWidget(parent), m_table(new QTableView(this)), m_bar(new ListScrollBar(Qt::Vertical, this)),
      m_model(new BrowseRowModel(this))
{
    m_table->setModel(m_model);
    m_table->setItemDelegate(new OneLineDelegate(m_table));
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab leave the list for the window's next and previous
    // control: a list moves its highlight by rows, never cell by cell.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows of one line of text, as compact as a list's rows are.
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // A whole row is highlighted, so every heading would be highlighted
    // always: the headings neither show the highlight nor follow it, and are
    // not repainted with each of its moves.
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setSelectionModel(
        new QItemSelectionModel(m_model, m_table->horizontalHeader()));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    m_bar->setRange(0, 100);
    m_bar->setPageStep(10);
    m_bar->setAccessibleName(tr("Scroll"));
    // The bar paints its whole area: a thumb move repaints the bar alone,
    // not the window behind it and the controls that window holds.
    m_bar->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    layout->addWidget(m_bar);

    connect(m_bar, &QScrollBar::actionTriggered, this, &BrowseListControl::barAction);
    connect(m_bar, &QScrollBar::sliderReleased, this, [this] {
        if (m_engine)
            m_engine->thumbDragged(std::clamp(m_bar->sliderPosition(), 1, 100));
        m_bar->setSliderPosition(m_thumb);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_selecting && m_engine && current.isValid())
                    m_engine->newSelection(current.row() + 1);
            });
    connect(m_table, &QTableView::customContextMenuRequested, this, [this] {
        if (m_engine)
            m_engine->rightClick();
    });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_engine && index.isValid()) {
            m_engine->newSelection(index.row() + 1);
            m_engine->key(ListKey::DoubleClick);
        }
    });
}

BrowseListControl::~BrowseListControl() = default;

void BrowseListControl::setColumns(const QList<ListColumn>& columns)
{
    m_model->setColumns(columns);
    const DialogUnits units(font());
    // A column is never narrower than its heading, so that every heading reads whole.
    const QFontMetrics heading(m_table->horizontalHeader()->font());
    const int margins = 2 * m_table->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    m_columnsWidth = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const int width = std::max(units.toPixelsX(columns[c].width) + 8,
                                   heading.horizontalAdvance(columns[c].heading) + margins);
        m_table->setColumnWidth(c, width);
        m_columnsWidth += width;
    }
}

void BrowseListControl::setListName(const QString& title)
{
    // "&&" is a literal "&"; a lone "&" marks the mnemonic.
    QString name;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&' && ++i >= title.size())
            break;
        name += title[i];
    }
    setAccessibleName(name);
    m_table->setAccessibleName(name);
}

int BrowseListControl::visibleRows() const
{
    // The rows that fit whole in the height the control has now, whether or
    // not the table inside has been laid out for it yet: the table takes the
    // control's height, less its frame, its heading and a horizontal scroll
    // bar when its columns are wider than it.
    const int rowHeight = std::max(1, m_table->verticalHeader()->defaultSectionSize());
    const int frame = 2 * m_table->frameWidth();
    int height = this->height() - frame;
    if (!m_table->horizontalHeader()->isHidden())
        height -= m_table->horizontalHeader()->sizeHint().height();
    const int width = this->width() - frame - (m_bar->isHidden() ? 0 : m_bar->sizeHint().width());
    if (m_columnsWidth > width)
        height -= m_table->horizontalScrollBar()->sizeHint().height();
    return std::max(1, height / rowHeight);
}

int BrowseListControl::rowCount() const
{
    return m_model->rowCount();
}

void BrowseListControl::showRows(const BrowseQueue& rows)
{
    m_selecting = true;
    m_model->replace(rows);
    m_selecting = false;
}

int BrowseListControl::selectedRow() const
{
    const QModelIndex i = m_table->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void BrowseListControl::selectRow(int row)
{
    m_selecting = true;
    if (row >= 1 && row <= m_model->rowCount())
        m_table->selectRow(row - 1);
    else
        m_table->clearSelection();
    m_selecting = false;
}

void BrowseListControl::setThumb(int thumb)
{
    m_thumb = thumb;
    if (!m_bar->isSliderDown())
        m_bar->setSliderPosition(thumb);
}

void BrowseListControl::setScrollBarVisible(bool visible)
{
    m_bar->setVisible(visible);
}

void BrowseListControl::barAction(int action)
{
    if (!m_engine)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        m_engine->scroll(ListEvent::ScrollDown);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        m_engine->scroll(ListEvent::ScrollUp);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_engine->scroll(ListEvent::PageDown);
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_engine->scroll(ListEvent::PageUp);
        break;
    case QAbstractSlider::SliderToMinimum:
        m_engine->scroll(ListEvent::ToTop);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_engine->scroll(ListEvent::ToBottom);
        break;
    default:
        return; // a drag reports on release
    }
    m_bar->setSliderPosition(m_thumb);
}

bool BrowseListControl::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_engine)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        const auto* w = static_cast<QWheelEvent*>(event);
        m_engine->scroll(w->angleDelta().y() > 0 ? ListEvent::ScrollUp : ListEvent::ScrollDown);
        return true;
    }
    if (event->type() != QEvent::KeyPress || watched != m_table)
        return QWidget::eventFilter(watched, event);
    const auto* k = static_cast<QKeyEvent*>(event);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    switch (k->key()) {
    case Qt::Key_Up:
        m_engine->scroll(ListEvent::ScrollUp);
        return true;
    case Qt::Key_Down:
        m_engine->scroll(ListEvent::ScrollDown);
        return true;
    case Qt::Key_PageUp:
        m_engine->scroll(ctrl ? ListEvent::ToTop : ListEvent::PageUp);
        return true;
    case Qt::Key_PageDown:
        m_engine->scroll(ctrl ? ListEvent::ToBottom : ListEvent::PageDown);
        return true;
    case Qt::Key_Home:
        m_engine->scroll(ListEvent::ToTop);
        return true;
    case Qt::Key_End:
        m_engine->scroll(ListEvent::ToBottom);
        return true;
    case Qt::Key_Insert:
        m_engine->key(ListKey::Insert);
        return true;
    case Qt::Key_Delete:
        m_engine->key(ListKey::Delete);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl) {
            m_engine->key(ListKey::CtrlEnter);
            return true;
        }
        // Enter on a row does what a double-click on it does.
        if (m_engine->currentRow() >= 1) {
            m_engine->key(ListKey::DoubleClick);
            return true;
        }
        break;
    case Qt::Key_Backspace:
        m_engine->key(ListKey::Backspace);
        return true;
    case Qt::Key_Space:
        m_engine->key(ListKey::Space);
        return true;
    default:
        break;
    }
    const QString text = k->text();
    if (!ctrl && text.size() == 1 && text[0].isPrint()) {
        m_engine->key(ListKey::Character, text[0]);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace koral
