#include "engine/widgets/tree_list_control.h"

#include "engine/widgets/readable_colour.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace koral {

namespace {

const QPixmap& iconPixmap(int icon, int size)
{
    static QPixmap edit, open;
    static int madeFor = 0;
    if (madeFor != size) {
        edit = QIcon(QStringLiteral(":/icons/tree_edit.svg")).pixmap(size, size);
        open = QIcon(QStringLiteral(":/icons/tree_open.svg")).pixmap(size, size);
        madeFor = size;
    }
    return icon == 1 ? edit : open;
}

} // namespace

// The queue as a flat list: as many rows as the control was told of.
class TreeRowModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    TreeEngine* engine = nullptr;
    int rows = 0;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : rows;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!engine || !index.isValid() || index.row() >= rows || index.row() >= engine->rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return engine->row(index.row() + 1).text;
        return {};
    }
    void aboutToInsert(int first, int count) { beginInsertRows({}, first - 1, first + count - 2); }
    void inserted(int count)
    {
        rows += count;
        endInsertRows();
    }
    void aboutToRemove(int first, int count) { beginRemoveRows({}, first - 1, first + count - 2); }
    void removed(int count)
    {
        rows -= count;
        endRemoveRows();
    }
    void changed(int first, int last) { emit dataChanged(index(first - 1), index(last - 1)); }
};

namespace {

// One row: tree lines for its ancestors, its expander, icon and text, drawn
// directly in the row's colours.
class TreeRowDelegate : public QStyledItemDelegate
{
public:
    TreeRowDelegate(TreeEngine** engine, QObject* parent)
        : QStyledItemDelegate(parent), m_engine(engine)
    {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {800, std::max(option.fontMetrics.height() + 2, 18)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        TreeEngine* engine = *m_engine;
        if (!engine || index.row() >= engine->rowCount())
            return;
        const int r = index.row() + 1;
        const TreeRow& row = engine->row(r);
        const int d = row.depth();
        const bool selected = option.state & QStyle::State_Selected;
        const QRect rect = option.rect;
        const int ind = TreeListControl::Indent;
        const int mid = rect.top() + rect.height() / 2;

        // Tree lines: a vertical for every ancestor, the row's own connector.
        painter->setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
        const bool lastShown = r >= engine->rowCount();
        const int nextDepth = lastShown ? 0 : engine->row(r + 1).depth();
        for (int j = 1; j < d; ++j) {
            const int x = rect.left() + (j - 1) * ind + ind / 2 + 2;
            painter->drawLine(x, rect.top(), x, rect.bottom());
        }
        if (d > 0) {
            const int x = rect.left() + (d - 1) * ind + ind / 2 + 2;
            painter->drawLine(x, rect.top(), x, nextDepth >= d ? rect.bottom() : mid);
            painter->drawLine(x, mid, x + ind / 2 + 2, mid);
        }
        // The expander: + on a collapsed node, - on one whose children show.
        const int left = rect.left() + d * ind + 2;
        const bool collapsed = row.level < 0;
        const bool open = row.loaded && nextDepth > d;
        if (collapsed || open) {
            const QRect box(left + ind / 2 - 4, mid - 4, 8, 8);
            painter->setPen(QPen(QColor(96, 96, 96), 1));
            painter->fillRect(box, option.palette.base());
            painter->drawRect(box);
            painter->drawLine(box.left() + 2, mid, box.right() - 2, mid);
            if (collapsed)
                painter->drawLine(box.left() + box.width() / 2, box.top() + 2,
                                  box.left() + box.width() / 2, box.bottom() - 2);
        }
        // The icon, then the text in the row's colours.
        const int iconSize = std::min(16, rect.height() - 2);
        const int iconX = left + ind;
        painter->drawPixmap(iconX, mid - iconSize / 2, iconPixmap(row.icon, iconSize));
        const QRect textRect(iconX + iconSize + 4, rect.top(), rect.right() - iconX - iconSize - 4,
                             rect.height());
        const int advance = option.fontMetrics.horizontalAdvance(row.text);
        const QRect box = textRect.adjusted(-2, 0, 0, 0).intersected(rect);
        const QRect textBox(box.left(), box.top(), std::min(box.width(), advance + 4),
                            box.height());
        // The row's colours, its text always readable on its background.
        const CellColours colours = cellColours(row.colours, option.palette, selected);
        if (selected || row.colours.background >= 0)
            painter->fillRect(textBox, colours.background);
        const QColor text = colours.text;
        painter->setPen(text);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          row.text);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(text, 1, Qt::DotLine));
            painter->drawRect(textBox.adjusted(0, 0, -1, -1));
        }
    }

private:
    TreeEngine** m_engine;
};

} // namespace

TreeListControl::TreeListControl(QWidget* parent)
    : QWidget(parent), m_view(new QListView(this)), m_model(new TreeRowModel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setModel(m_model);
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setItemDelegate(new TreeRowDelegate(&m_engine, this));
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    setFocusProxy(m_view);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_selecting && m_engine && current.isValid())
                    m_engine->newSelection(current.row() + 1);
            });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { readAhead(); });
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { readAhead(); });
}

TreeListControl::~TreeListControl() = default;

void TreeListControl::setEngine(TreeEngine* engine)
{
    m_engine = engine;
    m_model->engine = engine;
}

void TreeListControl::setListName(const QString& title)
{
    QString name = title;
    m_view->setAccessibleName(name.remove(u'&'));
}

void TreeListControl::aboutToInsertRows(int first, int count)
{
    m_model->aboutToInsert(first, count);
}

void TreeListControl::rowsInserted(int, int count)
{
    m_model->inserted(count);
}

void TreeListControl::aboutToRemoveRows(int first, int count)
{
    m_model->aboutToRemove(first, count);
}

void TreeListControl::rowsRemoved(int, int count)
{
    m_model->removed(count);
}

void TreeListControl::rowsChanged(int first, int last)
{
    m_model->changed(first, last);
}

int TreeListControl::selectedRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void TreeListControl::selectRow(int row)
{
    if (row < 1 || row > m_model->rows || selectedRow() == row)
        return;
    m_selecting = true;
    const QModelIndex i = m_model->index(row - 1);
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(i);
    m_selecting = false;
}

int TreeListControl::rowCount() const
{
    return m_model->rows;
}

std::pair<int, int> TreeListControl::shownRows() const
{
    const QModelIndex top = m_view->indexAt(QPoint(1, 1));
    if (!top.isValid())
        return {0, 0};
    const QModelIndex bottom = m_view->indexAt(QPoint(1, m_view->viewport()->height() - 2));
    return {top.row() + 1, bottom.isValid() ? bottom.row() + 1 : m_model->rows};
}

void TreeListControl::readAhead()
{
    // The rows of the next page are read before they come into view.
    if (!m_engine)
        return;
    const auto [top, bottom] = shownRows();
    const int page = std::max(1, bottom - top + 1);
    m_engine->ensureRows(std::max(bottom, 1) + page * 2);
}

QRect TreeListControl::expanderRect(int row) const
{
    if (!m_engine || row < 1 || row > m_model->rows)
        return {};
    const TreeRow& r = m_engine->row(row);
    const bool open = r.loaded && m_engine->hasChildrenShown(row);
    if (r.level >= 0 && !open)
        return {};
    const QRect rect = m_view->visualRect(m_model->index(row - 1));
    return {rect.left() + r.depth() * Indent + 2, rect.top(), Indent, rect.height()};
}

bool TreeListControl::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_engine)
        return QWidget::eventFilter(watched, event);
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex i = m_view->indexAt(e->position().toPoint());
            if (e->button() == Qt::LeftButton && i.isValid() &&
                expanderRect(i.row() + 1).contains(e->position().toPoint())) {
                // The clicked row is the action row.
                const int r = i.row() + 1;
                if (m_engine->row(r).level < 0)
                    m_engine->expandRow(r);
                else
                    m_engine->contractRow(r);
                return true;
            }
            if (e->button() == Qt::RightButton) {
                if (i.isValid())
                    m_view->setCurrentIndex(i);
                m_engine->rightClick();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex i = m_view->indexAt(e->position().toPoint());
            if (e->button() == Qt::LeftButton && i.isValid() &&
                !expanderRect(i.row() + 1).contains(e->position().toPoint())) {
                m_view->setCurrentIndex(i);
                m_engine->key(TreeKey::DoubleClick);
                return true;
            }
        }
    } else if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->modifiers() == Qt::ControlModifier &&
            (e->key() == Qt::Key_Right || e->key() == Qt::Key_Left)) {
            m_engine->key(e->key() == Qt::Key_Right ? TreeKey::CtrlRight : TreeKey::CtrlLeft);
            return true;
        }
        // Enter on a row does what a double-click on it does.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            m_view->currentIndex().isValid()) {
            m_engine->key(TreeKey::DoubleClick);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace koral
