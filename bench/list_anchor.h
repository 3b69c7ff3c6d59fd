#pragma once
// The plain Qt program the lists are compared with: a query model in a table
// view, each cell drawn as the lists draw it (its background and one line of
// text) and only the list's own columns shown, in a window of the list
// window's size with the same controls at the same places (the sheet's tabs,
// the locator, the scroll bar, the buttons, the boxes and the status bar),
// each made by hand as the list window makes its own; and the pages both sides
// show, record by record.

#include "paint_timing.h"

#include "engine/widgets/browse_window.h"
#include "engine/widgets/one_line_delegate.h"

#include <map>
#include <memory>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableView>
#include <vector>

namespace koral::bench {

// The controls of a list window as a plain window copies them: each visible
// control's kind, text and place; the list as its table and its scroll bar.
struct WindowPlan
{
    enum Kind
    {
        Tabs,
        Label,
        Panel, // a status bar panel
        Entry,
        Memo,
        Button,
        Table,
        ScrollBar,
        Other,
    };
    struct Control
    {
        Kind kind;
        QRect box;
        QStringList texts;  // a tab bar's tabs; one text for the others
        QString field = {}; // a box of the highlighted row's: the column it shows
    };
    QSize size;
    std::vector<Control> controls;
    int rowHeight = 0;

    static WindowPlan of(BrowseWindow& w)
    {
        WindowPlan plan;
        plan.size = w.size();
        plan.rowHeight = w.list()->table()->verticalHeader()->defaultSectionSize();
        std::map<QWidget*, QString> boxes;
        const std::vector<BrowseDetailDecl>& details = w.engine().decl().details;
        for (size_t i = 0; i < details.size(); ++i)
            boxes[w.detail(int(i))] = details[i].field.mid(details[i].field.indexOf(u':') + 1);
        for (QObject* o : w.children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isHidden())
                continue;
            if (c == w.list()) {
                QTableView* t = w.list()->table();
                plan.controls.push_back({Table, QRect(t->mapTo(&w, QPoint()), t->size()), {}});
                if (QScrollBar* bar = w.list()->scrollBar(); !bar->isHidden())
                    plan.controls.push_back(
                        {ScrollBar, QRect(bar->mapTo(&w, QPoint()), bar->size()), {}});
            } else if (auto* tabs = qobject_cast<QTabBar*>(c)) {
                QStringList texts;
                for (int i = 0; i < tabs->count(); ++i)
                    texts << tabs->tabText(i);
                plan.controls.push_back({Tabs, c->geometry(), texts});
            } else if (auto* label = qobject_cast<QLabel*>(c)) {
                plan.controls.push_back({label->frameShape() == QFrame::StyledPanel ? Panel : Label,
                                         c->geometry(),
                                         {label->text()}});
            } else if (auto* entry = qobject_cast<QLineEdit*>(c)) {
                plan.controls.push_back({Entry, c->geometry(), {entry->text()}, boxes[c]});
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c)) {
                plan.controls.push_back({Memo, c->geometry(), {memo->toPlainText()}, boxes[c]});
            } else if (auto* button = qobject_cast<QPushButton*>(c)) {
                plan.controls.push_back({Button, c->geometry(), {button->text()}});
            } else {
                plan.controls.push_back({Other, c->geometry(), {}});
            }
        }
        return plan;
    }
};

// A query model over one SQLite file in a table view that selects whole rows
// and shows no row header or vertical scroll bar of its own, in a window made
// after a plan; it counts the paints of the table's rows.
struct ModelView
{
    QSqlDatabase db;
    QSqlQueryModel* model = nullptr;
    std::unique_ptr<QWidget> window;
    QTableView* view = nullptr;
    PaintCounter paints;
    std::vector<std::pair<QWidget*, QString>> boxes; // and the column each shows

    // Opens the file on a connection of its own named `connection` and makes
    // the window, not shown yet.
    void open(const QString& connection, const QString& path, const WindowPlan& plan)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        window = std::make_unique<QWidget>();
        window->resize(plan.size);
        for (const WindowPlan::Control& c : plan.controls) {
            QWidget* made = nullptr;
            const QString text = c.texts.value(0);
            switch (c.kind) {
            case WindowPlan::Tabs: {
                auto* tabs = new QTabBar(window.get());
                tabs->setExpanding(false);
                for (const QString& t : c.texts)
                    tabs->addTab(t);
                made = tabs;
                break;
            }
            case WindowPlan::Label:
                made = new QLabel(text, window.get());
                break;
            case WindowPlan::Panel: {
                auto* panel = new QLabel(text, window.get());
                panel->setFrameShape(QFrame::StyledPanel);
                made = panel;
                break;
            }
            case WindowPlan::Entry:
                made = new QLineEdit(text, window.get());
                break;
            case WindowPlan::Memo: {
                auto* memo = new QPlainTextEdit(text, window.get());
                memo->setReadOnly(true);
                made = memo;
                break;
            }
            case WindowPlan::Button:
                made = new QPushButton(text, window.get());
                break;
            case WindowPlan::ScrollBar: {
                auto* bar = new QScrollBar(Qt::Vertical, window.get());
                bar->setRange(0, 100);
                made = bar;
                break;
            }
            case WindowPlan::Table:
                view = new QTableView(window.get());
                model = new QSqlQueryModel(view);
                view->setModel(model);
                view->setItemDelegate(new OneLineDelegate(view));
                view->setSelectionBehavior(QAbstractItemView::SelectRows);
                view->setSelectionMode(QAbstractItemView::SingleSelection);
                view->setEditTriggers(QAbstractItemView::NoEditTriggers);
                view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                view->verticalHeader()->hide();
                view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                view->verticalHeader()->setMinimumSectionSize(1);
                view->verticalHeader()->setDefaultSectionSize(plan.rowHeight);
                view->horizontalHeader()->setStretchLastSection(true);
                view->viewport()->installEventFilter(&paints);
                made = view;
                break;
            case WindowPlan::Other:
                made = new QWidget(window.get());
                break;
            }
            made->setGeometry(c.box);
            if (!c.field.isEmpty())
                boxes.emplace_back(made, c.field);
        }
    }
    // The highlighted row: selected, and its fields in the boxes that show
    // them (a box is written only when its text changes, as the list's are).
    void select(int row)
    {
        view->setCurrentIndex(model->index(row, 0));
        const QSqlRecord r = model->record(row);
        for (const auto& [box, field] : boxes) {
            const QString text = r.value(field).toString().trimmed();
            if (auto* line = qobject_cast<QLineEdit*>(box); line && line->text() != text) {
                line->setText(text);
                line->setCursorPosition(0);
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(box);
                       memo && memo->toPlainText() != text) {
                memo->setPlainText(text);
            }
        }
    }
    // Only the first `shown` columns of the model's query are seen; the others
    // (the row id, key columns, fields the rows carry) are not drawn.
    void showFirst(int shown)
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (view->isColumnHidden(c) != (c >= shown))
                view->setColumnHidden(c, c >= shown);
    }
    // The records of the page, by row id (the query's "_id" column).
    std::vector<qint64> pageIds() const
    {
        std::vector<qint64> ids;
        for (int r = 0; r < model->rowCount(); ++r)
            ids.push_back(model->record(r).value(QStringLiteral("_id")).toLongLong());
        return ids;
    }
    void close()
    {
        boxes.clear();
        window.reset();
        view = nullptr;
        model = nullptr;
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

// The records a list window shows, by row id: the rows of its table, each
// checked against the engine's page (the same texts in every column); a row
// that differs, or a table of another number of rows, gives row id -1 there.
inline std::vector<qint64> shownRecords(BrowseWindow& w)
{
    const BrowseQueue& queue = w.engine().queue();
    const QAbstractItemModel* shown = w.list()->table()->model();
    std::vector<qint64> ids;
    for (size_t r = 0; r < queue.size(); ++r) {
        bool same = int(r) < shown->rowCount();
        for (int c = 0; same && c < shown->columnCount(); ++c)
            same = shown->index(int(r), c).data().toString() == queue[r].texts.value(c);
        ids.push_back(same ? queue[r].position.row : -1);
    }
    if (shown->rowCount() != int(queue.size()))
        ids.push_back(-1);
    return ids;
}

} // namespace koral::bench
