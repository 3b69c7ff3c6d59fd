#include "report/report_writer_window.h"

#include "data/counted_open.h"
#include "data/error_codes.h"
#include "engine/ask.h"
#include "engine/clock.h"
#include "engine/picture.h"
#include "engine/profile.h"
#include "engine/widgets/browse_list_control.h"
#include "engine/widgets/dialog_units.h"
#include "engine/widgets/frame_base.h"
#include "report/frb_variables.h"
#include "report/nls.h"
#include "report/report_definition.h"
#include "report/report_task.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

static void initReportIcons()
{
    Q_INIT_RESOURCE(report_icons);
}

namespace koral {

namespace {

constexpr int Indent = 16;

const char* const kWidthKeys[5] = {
    "ReportWriterReportColumnWidth", "ReportWriterFileColumnWidth", "ReportWriterDateColumnWidth",
    "ReportWriterTimeColumnWidth",   "ReportWriterSizeColumnWidth",
};
constexpr const char* kSelectedKey = "ReportWriterSelectedReport";
constexpr const char* kSortOrderKey = "ReportWriterSortOrder";
constexpr const char* kSortDirectionKey = "ReportWriterSortDirection";

int profileNumber(const char* key, int defaultValue)
{
    bool ok = false;
    const int value = Profile::application()
                          .value(QLatin1String(ReportWriterWindow::ProfileSection),
                                 QLatin1String(key), QString::number(defaultValue))
                          .trimmed()
                          .toInt(&ok);
    return ok ? value : defaultValue;
}

void writeProfileNumber(const char* key, int value)
{
    Profile::application().setValue(QLatin1String(ReportWriterWindow::ProfileSection),
                                    QLatin1String(key), QString::number(value));
}

const QIcon& rowIcon(int kind)
{
    static const QIcon icons[3] = {QIcon(QStringLiteral(":/report/icons/rm_root.svg")),
                                   QIcon(QStringLiteral(":/report/icons/rm_folder.svg")),
                                   QIcon(QStringLiteral(":/report/icons/rm_report.svg"))};
    return icons[std::clamp(kind, 1, 3) - 1];
}

QString text(const char* key)
{
    return nls(QLatin1String(key));
}

QString tip(const char* key)
{
    return nls(QLatin1String(key), QLatin1String(ToolbarSection));
}

// The status bar's date and time.
struct StatusTexts
{
    QString statusText(int part) const
    {
        if (part == 2)
            return Picture::format(QStringLiteral("T3"), clock::timeOfDay());
        const qint32 day = clock::today();
        return clock::dayName(clock::weekday(day)) + QStringLiteral(", ") +
               Picture::format(QStringLiteral("D4"), day);
    }
};

} // namespace

// The rows that show, as the list's columns take them: field 1 the file's
// name, 2 its date, 3 its time, 4 its size, 5 the report's type, 6 its name
// (with 7 the icon and 8 the level for the tree column).
class ReportTreeModel : public QAbstractTableModel
{
public:
    ReportTreeModel(ReportManager& manager, const ListFormat& format, QObject* parent)
        : QAbstractTableModel(parent), m_manager(manager), m_format(format)
    {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_shown.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_format.columns.size());
    }

    // The manager's row shown at a list row (from 0), 0 for none.
    int managerRow(int listRow) const
    {
        return listRow >= 0 && listRow < int(m_shown.size()) ? m_shown[size_t(listRow)] : 0;
    }
    int listRow(int managerRow) const
    {
        const auto it = std::find(m_shown.begin(), m_shown.end(), managerRow);
        return it == m_shown.end() ? -1 : int(it - m_shown.begin());
    }

    static QVariant field(const ReportRow& row, int number)
    {
        switch (number) {
        case 1:
            return row.fileName;
        case 2:
            return row.date;
        case 3:
            return row.time;
        case 4:
            return row.size;
        case 5:
            return row.type;
        case 6:
            return row.name;
        case 7:
            return int(row.kind);
        case 8:
            return row.level;
        }
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int number = managerRow(index.row());
        if (!number || index.column() >= m_format.columns.size())
            return {};
        const ReportRow& row = m_manager.row(number);
        const ListColumn& column = m_format.columns[index.column()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return Picture::format(column.picture, field(row, column.firstField));
        case Qt::DecorationRole:
            return column.icon ? QVariant(rowIcon(row.kind)) : QVariant();
        case Qt::TextAlignmentRole:
            return int(alignmentOf(column.alignment));
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section >= m_format.columns.size())
            return {};
        const ListColumn& column = m_format.columns[section];
        if (role == Qt::DisplayRole)
            return column.heading;
        if (role == Qt::TextAlignmentRole)
            return int(alignmentOf(column.headingAlignment));
        return {};
    }

    // The rows that show anew. Where one block of rows came or went (a folder
    // expanded or contracted) the view hears of just that block.
    void refresh()
    {
        std::vector<int> shown = m_manager.shownRows();
        size_t prefix = 0;
        while (prefix < shown.size() && prefix < m_shown.size() && shown[prefix] == m_shown[prefix])
            ++prefix;
        size_t suffix = 0;
        while (suffix < shown.size() - prefix && suffix < m_shown.size() - prefix &&
               shown[shown.size() - 1 - suffix] == m_shown[m_shown.size() - 1 - suffix])
            ++suffix;
        const int removed = int(m_shown.size() - prefix - suffix);
        const int added = int(shown.size() - prefix - suffix);
        if (removed == 0 && added == 0) {
            if (!shown.empty())
                emit dataChanged(index(0, 0), index(int(shown.size()) - 1, columnCount() - 1));
            return;
        }
        if (removed > 0 && added > 0) {
            beginResetModel();
            m_shown = std::move(shown);
            endResetModel();
            return;
        }
        if (added > 0) {
            beginInsertRows({}, int(prefix), int(prefix) + added - 1);
            m_shown = std::move(shown);
            endInsertRows();
        } else {
            beginRemoveRows({}, int(prefix), int(prefix) + removed - 1);
            m_shown = std::move(shown);
            endRemoveRows();
        }
        // The folder whose expander changed.
        if (prefix > 0)
            emit dataChanged(index(int(prefix) - 1, 0), index(int(prefix) - 1, 0));
    }

    void reset()
    {
        beginResetModel();
        m_shown = m_manager.shownRows();
        endResetModel();
    }

private:
    ReportManager& m_manager;
    const ListFormat& m_format;
    std::vector<int> m_shown;
};

namespace {

// The tree column: the row's indent with tree lines, a folder's expander,
// its icon and its text.
class ReportTreeDelegate : public QStyledItemDelegate
{
public:
    ReportTreeDelegate(ReportManager& manager, ReportTreeModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_manager(manager), m_model(model)
    {}

    static QRect expanderBox(const QRect& cell, int depth)
    {
        const int mid = cell.top() + cell.height() / 2;
        const int left = cell.left() + std::max(0, depth - 1) * Indent;
        return {left + Indent / 2 - 4, mid - 4, 9, 9};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const int number = m_model.managerRow(index.row());
        if (!number)
            return;
        const ReportRow& row = m_manager.row(number);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QRect cell = opt.rect;
        const int depth = row.depth();
        const int mid = cell.top() + cell.height() / 2;

        painter->save();
        painter->setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
        for (int d = 1; d <= depth; ++d) {
            const int x = cell.left() + (d - 1) * Indent + Indent / 2;
            if (d < depth)
                painter->drawLine(x, cell.top(), x, cell.bottom());
            else {
                painter->drawLine(x, cell.top(), x, mid);
                painter->drawLine(x, mid, x + Indent / 2, mid);
            }
        }
        if (row.kind == ReportRow::Folder) {
            const QRect box = expanderBox(cell, depth);
            painter->setPen(QPen(QColor(96, 96, 96), 1));
            painter->fillRect(box, opt.palette.base());
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            if (!row.isExpanded())
                painter->drawLine(box.center().x(), box.top() + 2, box.center().x(),
                                  box.bottom() - 2);
        }
        painter->restore();

        opt.rect.setLeft(cell.left() + depth * Indent + 2);
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    ReportManager& m_manager;
    ReportTreeModel& m_model;
};

} // namespace

QString ReportWriterWindow::listFormatText()
{
    return QStringLiteral("160L|MIT~") + text("ReportHeaderText") +
           QStringLiteral("~L(20)@s64@#6#") + QStringLiteral("60L(1)|M~") + text("FileHeaderText") +
           QStringLiteral("~C(0)@s12@#1#") + QStringLiteral("38C|M~") + text("DateHeaderText") +
           QStringLiteral("~@D17b@#2#") + QStringLiteral("26C|M~") + text("TimeHeaderText") +
           QStringLiteral("~@T1b@#3#") + QStringLiteral("36R(1)|M~") + text("SizeHeaderText") +
           QStringLiteral("~C(0)@N9b@#4#");
}

QString ReportWriterWindow::popupText()
{
    return text("SelectPopupText") + QStringLiteral("|-|") + text("InsertPopupText") + u'|' +
           text("ChangePopupText") + u'|' + text("DeletePopupText") + QStringLiteral("|-|") +
           text("ExpandPopupText") + u'|' + text("ContractPopupText");
}

ReportWriterWindow::ReportWriterWindow(const ProcedureStart& start, CountedOpen& opener,
                                       QWidget* parent)
    : EngineWindow(start, parent), m_opener(opener),
      m_format(ListFormatParser::parse(listFormatText())), m_sheet(new QTabWidget(this)),
      m_list(new QTreeView), m_model(nullptr)
{
    initReportIcons();
    setWindowTitle(QStringLiteral("Report Writer"));
    setWindowIcon(QIcon(QStringLiteral(":/report/icons/rm_root.svg")));
    resize(sizeHint());

    // The manager: the report type it knows, the sort kept from last time,
    // the reports folder and the root's name.
    FrbVariables::setUserVariables();
    m_manager.addReportType({QString::fromLatin1(InternetReportType),
                             QString::fromLatin1(InternetReportDescription), 1});
    m_sortOrderRead = profileNumber(kSortOrderKey, 0);
    m_sortDirectionRead = profileNumber(kSortDirectionKey, 0);
    m_manager.setSort(m_sortOrderRead, m_sortDirectionRead);
    m_manager.setSearchPath(QStringLiteral("./REPORTS"));
    m_manager.setRootName(QStringLiteral("Reports"));
    openFiles();

    // A sheet with the tab "General" holding the list, the buttons beside it.
    constexpr int Side = 84;
    const int sheetWidth = WidthUnits - Side - 12;
    const int bottom = HeightUnits - 20;
    DialogUnits::place(m_sheet, 4, 4, sheetWidth, bottom - 4);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    m_sheet->addTab(page, QStringLiteral("General"));
    setControl(SheetControl, m_sheet);

    m_model = new ReportTreeModel(m_manager, m_format, this);
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setItemDelegateForColumn(0, new ReportTreeDelegate(m_manager, *m_model, this));
    m_list->setAccessibleName(withoutMnemonics(text("ReportHeaderText")));
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSortIndicatorShown(true);
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    setControl(ListControl, m_list);
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortByColumn(section); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (m_showing)
                    return;
                if (const int number = m_model->managerRow(current.row()))
                    m_manager.select(number);
            });

    const int sideX = 4 + sheetWidth + 4;
    int y = 10;
    const struct
    {
        Control control;
        const char* text;
        int gap;
    } buttons[] = {
        {PrintControl, "&Print selected Report", 18},
        {NewControl, "&New Report", 16},
        {ChangeControl, "&Change Design", 16},
        {DeleteControl, "&Delete Report", 22},
        {ExpandAllControl, "E&xpand all", 16},
        {ContractAllControl, "C&ontract all", 22},
        {CloseControl, "Close", 16},
    };
    for (const auto& b : buttons) {
        auto* push = new QPushButton(QString::fromLatin1(b.text), this);
        DialogUnits::place(push, sideX, y, Side, 14);
        y += b.gap;
        setControl(b.control, push);
        m_buttons.push_back(push);
    }

    m_status.place(this, WidthUnits, HeightUnits);

    // The column widths and the selected row kept from last time; the tree.
    const DialogUnits units(font());
    for (int c = 0; c < m_format.columns.size(); ++c) {
        const int width = c < 5 ? profileNumber(kWidthKeys[c], m_format.columns[c].width)
                                : m_format.columns[c].width;
        m_widthsRead.push_back(width);
        m_fitted.push_back(-1);
        m_list->setColumnWidth(c, units.toPixelsX(width));
    }
    m_selectedRead = profileNumber(kSelectedKey, 1);
    refreshTree();
    m_manager.contractAll();
    showTree();
    m_open = true;

    setMinimumSize(sizeHint());
    startResizerAndTimer(1, 100);
    engineTimerTick();
}

ReportWriterWindow::~ReportWriterWindow()
{
    if (m_open)
        closeFiles();
}

QSize ReportWriterWindow::sizeHint() const
{
    const DialogUnits units(font());
    return {units.toPixelsX(WidthUnits), units.toPixelsY(HeightUnits)};
}

QPushButton* ReportWriterWindow::button(Control c) const
{
    return qobject_cast<QPushButton*>(control(c));
}

void ReportWriterWindow::openFiles()
{
    static const char* const labels[] = {"BROWSERS", "EMAIL",   "KEYTERMS", "MAILAPP", "NETFILES",
                                         "NOTES",    "VIEWERS", "WEBPAGES", "WEBTYPES"};
    for (const char* label : labels) {
        // A file the edition does not declare is passed over.
        if (KeyedFile* file = context().data().file(QLatin1String(label))) {
            m_opener.open(*file);
            m_files.push_back(file);
        }
    }
}

void ReportWriterWindow::closeFiles()
{
    for (KeyedFile* file : m_files)
        m_opener.close(*file);
    m_files.clear();
}

void ReportWriterWindow::engineOpened()
{
    // The row selected last time; a report inside a folder shows its folder open.
    const int saved = m_selectedRead;
    if (saved >= 1 && saved <= m_manager.rowCount()) {
        if (m_manager.row(saved).kind == ReportRow::Report && m_manager.row(saved).depth() >= 2)
            m_manager.reveal(saved);
        m_manager.select(saved);
    } else {
        m_manager.select(1);
    }
    showRows();
    m_list->setFocus();
    notifyBrowseButtonsChanged();
}

void ReportWriterWindow::engineGainFocus()
{
    // After a design, the tree is read again: a report that came in is
    // selected (the newest), else the row selected before.
    if (!m_pendingDesign || FrbVariables::desktopThread() != 0)
        return;
    refreshTree();
    if (m_manager.rowCount() != m_rowsBeforeDesign) {
        if (const int newest = m_manager.newestReport()) {
            m_manager.reveal(newest);
            m_manager.select(newest);
        }
    } else {
        m_manager.select(m_selectedBeforeDesign);
    }
    m_pendingDesign = 0;
    // The window as it was before the design: a designer that ran maximised
    // leaves its state to no other window.
    if (QMdiSubWindow* frame = subWindow(); frame && frame->isMaximized() && !m_maximisedBefore)
        frame->showNormal();
    showTree();
    // Back on the row the user was on, never on a button a key would press.
    m_list->setFocus();
}

void ReportWriterWindow::engineTimerTick()
{
    m_status.show(StatusTexts{});
}

void ReportWriterWindow::refreshTree()
{
    // A reports folder that cannot be made, or the starting report written.
    QString error;
    if (const ErrorCode code = m_manager.refreshTree(&error); code != NoError)
        m_opener.messages().show(Message::FileAccessError, m_manager.searchPath(), {},
                                 ErrorState{code, error});
}

int ReportWriterWindow::columnWidth(int column) const
{
    const DialogUnits units(font());
    const int px = m_list->columnWidth(column);
    // Unchanged when it shows as the width read at open did, or as the
    // window widened it to its texts.
    if (size_t(column) < m_widthsRead.size() &&
        (units.toPixelsX(m_widthsRead[size_t(column)]) == px || m_fitted[size_t(column)] == px))
        return m_widthsRead[size_t(column)];
    return units.baseWidth() > 0 ? (px * 4 + units.baseWidth() / 2) / units.baseWidth() : px;
}

int ReportWriterWindow::closeEngine()
{
    // Only what differs from what was read at open is written.
    for (int c = 0; c < 5 && c < m_format.columns.size(); ++c) {
        const int width = columnWidth(c);
        if (width != m_widthsRead[size_t(c)])
            writeProfileNumber(kWidthKeys[c], width);
    }
    if (m_manager.selected() != m_selectedRead)
        writeProfileNumber(kSelectedKey, m_manager.selected());
    if (m_manager.sortOrder() != m_sortOrderRead)
        writeProfileNumber(kSortOrderKey, m_manager.sortOrder());
    if (m_manager.sortDirection() != m_sortDirectionRead)
        writeProfileNumber(kSortDirectionKey, m_manager.sortDirection());
    closeFiles();
    m_open = false;
    return GlobalCodes::RequestCancelled;
}

void ReportWriterWindow::handleWindowEvent(WindowEvent event, int control)
{
    if (event == WindowEvent::Accepted)
        accepted(control);
    EngineWindow::handleWindowEvent(event, control);
}

void ReportWriterWindow::accepted(int control)
{
    if (!m_open || isWaiting())
        return;
    switch (control) {
    case PrintControl:
    case SelectButton:
        print();
        break;
    case NewControl:
    case InsertButton:
        newReport();
        break;
    case ChangeControl:
    case ChangeButton:
        changeDesign();
        break;
    case DeleteControl:
    case DeleteButton:
        removeReport();
        break;
    case ExpandAllControl:
        expandAll();
        break;
    case ContractAllControl:
        contractAll();
        break;
    case CloseControl:
        setResponse(GlobalCodes::RequestCancelled);
        post(WindowEvent::CloseWindow);
        break;
    case LastPageButton:
        if (m_manager.nextParent())
            showSelected();
        break;
    case FirstPageButton:
        if (m_manager.previousParent())
            showSelected();
        break;
    case NextPageButton:
        if (m_manager.nextLevel())
            showSelected();
        break;
    case PriorPageButton:
        if (m_manager.previousLevel())
            showSelected();
        break;
    case NextRecordButton:
        if (m_manager.nextRecord())
            showSelected();
        break;
    case PriorRecordButton:
        if (m_manager.previousRecord())
            showSelected();
        break;
    case HelpButton:
        emit helpRequested();
        break;
    default:
        break;
    }
}

void ReportWriterWindow::showRows()
{
    // The view moves its current row off rows that go: the manager's
    // selection is the one shown afterwards.
    m_showing = true;
    m_model->refresh();
    m_showing = false;
    showSelected();
}

void ReportWriterWindow::showTree()
{
    m_showing = true;
    m_model->reset();
    m_showing = false;
    fitColumns();
    m_list->header()->setSortIndicator(m_manager.sortOrder(), m_manager.sortDirection() == 0
                                                                  ? Qt::AscendingOrder
                                                                  : Qt::DescendingOrder);
    showSelected();
}

void ReportWriterWindow::fitColumns()
{
    // Each column at least as wide as its heading and its longest text, as
    // this locale writes dates, times and sizes.
    const QFontMetrics metrics(m_list->font());
    const QFontMetrics headingMetrics(m_list->header()->font());
    const int padding = 2 * m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int needed = headingMetrics.horizontalAdvance(
                         m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                     padding + 12; // the sort indicator
        for (int r = 0; r < m_model->rowCount(); ++r) {
            const QModelIndex index = m_model->index(r, c);
            int width = metrics.horizontalAdvance(index.data().toString()) + padding;
            if (c == 0) {
                const int number = m_model->managerRow(r);
                width += (number ? m_manager.row(number).depth() : 0) * Indent + 2 +
                         std::max(16, m_list->iconSize().width()) + 8;
            }
            needed = std::max(needed, width);
        }
        if (m_list->columnWidth(c) < needed)
            m_list->setColumnWidth(c, needed);
        // A width the window chose is no change of the user's.
        if (size_t(c) < m_fitted.size())
            m_fitted[size_t(c)] = m_list->columnWidth(c);
    }
}

void ReportWriterWindow::showSelected()
{
    const int row = m_model->listRow(m_manager.selected());
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

void ReportWriterWindow::print()
{
    const int selected = m_manager.selected();
    if (selected < 1)
        return;
    const ReportRow& row = m_manager.row(selected);
    switch (row.kind) {
    case ReportRow::Root:
        return;
    case ReportRow::Folder:
        m_manager.toggle(selected);
        showRows();
        post(m_manager.row(selected).isExpanded() ? WindowEvent::Expanded : WindowEvent::Contracted,
             ListControl);
        return;
    case ReportRow::Report:
        if (showFault(row))
            return;
        if (row.type != QLatin1String(InternetReportType))
            return;
        FrbVariables::setReportFileName(row.relativePath);
        FrbVariables::setReportSearchPath(m_manager.searchPath());
        FrbVariables::setReportEditAction(FrbVariables::Print);
        startTask(0);
        return;
    }
}

void ReportWriterWindow::newReport()
{
    m_rowsBeforeDesign = m_manager.rowCount();
    m_selectedBeforeDesign = m_manager.selected();
    const int selected = m_manager.selected();
    if (selected < 1 || m_manager.row(selected).type != QLatin1String(InternetReportType))
        return;
    FrbVariables::setReportFileName({});
    FrbVariables::setReportSearchPath(m_manager.searchPath());
    FrbVariables::setReportEditAction(FrbVariables::Design);
    m_maximisedBefore = subWindow() && subWindow()->isMaximized();
    m_pendingDesign = 1;
    startTask(1);
}

void ReportWriterWindow::changeDesign()
{
    m_rowsBeforeDesign = m_manager.rowCount();
    m_selectedBeforeDesign = m_manager.selected();
    const int selected = m_manager.selected();
    if (selected >= 1 && showFault(m_manager.row(selected)))
        return;
    if (selected < 1 || m_manager.row(selected).type != QLatin1String(InternetReportType))
        return;
    FrbVariables::setReportFileName(m_manager.row(selected).relativePath);
    FrbVariables::setReportSearchPath(m_manager.searchPath());
    FrbVariables::setReportEditAction(FrbVariables::Design);
    m_maximisedBefore = subWindow() && subWindow()->isMaximized();
    m_pendingDesign = 2;
    startTask(1);
}

void ReportWriterWindow::startTask(int editAction)
{
    if (!m_hasServices)
        return;
    ProcedureWindow* task = services().start(QLatin1String(ReportTaskProcedure), this);
    // A design that ends brings the writer forward, which reads the tree again.
    if (task && editAction == 1) {
        QPointer<ReportWriterWindow> self(this);
        connect(task, &ProcedureWindow::finished, this, [self] {
            if (self && !self->isFinished())
                self->post(WindowEvent::GainFocus);
        });
    }
}

bool ReportWriterWindow::showFault(const ReportRow& row)
{
    if (row.kind != ReportRow::Report || row.fault.isEmpty())
        return false;
    QApplication::beep();
    ask::message(QStringLiteral("Report File Error"), row.fault, MessageIcon::Warning);
    return true;
}

void ReportWriterWindow::removeReport()
{
    const int selected = m_manager.selected();
    if (selected < 1 || m_manager.row(selected).kind != ReportRow::Report)
        return;
    const ReportRow row = m_manager.row(selected);
    const QString shown = QDir::toNativeSeparators(localReportPath(row.relativePath));
    // Whatever the answer, the keyboard goes back to the list, never to the
    // button that asked: another key there would ask again.
    const auto backToList = qScopeGuard([this] { m_list->setFocus(); });
    // Asked first, No the default: a key pressed by mistake removes nothing.
    if (ask::message(QStringLiteral("Delete Report"),
                     QStringLiteral("Delete the report \"%1\" (%2)? It is moved to the trash, "
                                    "from where it can be brought back.")
                         .arg(row.name.trimmed(), shown),
                     MessageIcon::Warning, ButtonYes | ButtonNo, ButtonNo) != ButtonYes)
        return;
    QString error;
    ErrorCode code = m_manager.removeEntry(&error);
    if (code == FileSystemError &&
        ask::message(QStringLiteral("Delete Report"),
                     error + QStringLiteral("||Delete the report file for good?"),
                     MessageIcon::Warning, ButtonYes | ButtonNo, ButtonNo) == ButtonYes)
        code = m_manager.removeEntry(&error, false);
    if (code == FileSystemError)
        ask::message(QStringLiteral("Delete Report"), error, MessageIcon::Warning);
    if (code == NoError)
        showTree();
}

void ReportWriterWindow::expandAll()
{
    m_manager.expandAll();
    showRows();
}

void ReportWriterWindow::contractAll()
{
    m_manager.contractAll();
    showRows();
}

void ReportWriterWindow::sortByColumn(int column)
{
    if (m_manager.setSortOrder(column))
        showTree();
}

void ReportWriterWindow::popup(const QPoint& at)
{
    switch (ask::popup(popupText(), at)) {
    case 1:
        print();
        break;
    case 2:
        newReport();
        break;
    case 3:
        changeDesign();
        break;
    case 4:
        removeReport();
        break;
    case 5:
        expandAll();
        break;
    case 6:
        contractAll();
        break;
    default:
        break;
    }
}

bool ReportWriterWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_open || isWaiting())
        return EngineWindow::eventFilter(watched, event);
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint at = e->position().toPoint();
            const QModelIndex index = m_list->indexAt(at);
            const int number = m_model->managerRow(index.row());
            if (e->button() == Qt::RightButton) {
                if (number) {
                    m_manager.select(number);
                    showSelected();
                }
                popup(e->globalPosition().toPoint());
                return true;
            }
            if (e->button() == Qt::LeftButton && number && index.column() == 0 &&
                m_manager.row(number).kind == ReportRow::Folder &&
                ReportTreeDelegate::expanderBox(m_list->visualRect(index),
                                                m_manager.row(number).depth())
                    .adjusted(-2, -2, 2, 2)
                    .contains(at)) {
                m_manager.toggle(number);
                showRows();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(e->position().toPoint());
            if (e->button() == Qt::LeftButton && index.isValid()) {
                m_manager.select(m_model->managerRow(index.row()));
                print();
                return true;
            }
        }
    } else if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            e->modifiers() == Qt::NoModifier) {
            print();
            return true;
        }
    }
    return EngineWindow::eventFilter(watched, event);
}

bool ReportWriterWindow::isBrowseButtonEnabled(int id) const
{
    return m_open && m_opened && !isWaiting() && id >= InsertButton && id <= PriorRecordButton;
}

QString ReportWriterWindow::browseButtonText(int id) const
{
    switch (id) {
    case InsertButton:
        return tip("InsertToolTip");
    case ChangeButton:
        return tip("ChangeToolTip");
    case DeleteButton:
        return tip("DeleteToolTip");
    case SelectButton:
        return tip("SelectToolTip");
    case LastPageButton:
        return tip("BottomToolTip");
    case FirstPageButton:
        return tip("TopToolTip");
    case NextPageButton:
        return tip("PageDownToolTip");
    case PriorPageButton:
        return tip("PageUpToolTip");
    case NextRecordButton:
        return tip("DownToolTip");
    case PriorRecordButton:
        return tip("UPToolTip");
    case HelpButton:
        return tip("HelpToolTip");
    }
    return {};
}

} // namespace koral
