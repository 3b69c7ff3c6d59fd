// The catalogue's lists as the program starts them (through the window
// services, declared as the program declares them), timed to the painted
// page in each of their orders, beside a keyset-paged QSqlQueryModel in a
// QTableView that pages the same rows of the same file in the same order,
// draws a cell the same way and shows the list's own columns only, in a
// plain window with the same controls.
//   bench_lists [FOLDER] [LIST ...]
// FOLDER holds a catalogue made by generate_data (default
// /tmp/koral-bench-lists/1000000, made with --items 1000000 --pages 1
// --files 1 when it is missing); LIST names the procedures to time (default:
// all below). Each action is timed from its start until the event loop has
// painted the list; both sides take turns at going first, and every round
// checks that both show the same records in the same order and highlight the
// same one. An order with a range shows the records of the value that holds the
// most. Then the item form is opened from the items list on an item of 50
// pages and 500 files (added to the catalogue once) and on an item as
// generated, and its pages and files tabs are shown, each to its painted
// list; the rows its embedded lists hold are counted. The run fails when a
// round differs or does not paint.
#include "command_line.h"
#include "data_generator.h"
#include "list_anchor.h"

#include "catalog/catalog_procedures.h"
#include "data/dictionary.h"
#include "data/key_collation.h"
#include "data/keyed_file.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_procedure_window.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/window_services.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <tuple>
#include <vector>

using namespace koral;
using namespace koral::bench;

namespace {

constexpr int PageRows = 20;
constexpr int Rounds = 21;
constexpr int OpenRounds = 21;

// The list in its real window, started by name as the frame starts it.
struct ListSide
{
    WindowServices& services;
    QString procedure;
    BrowseWindow* window = nullptr;
    PaintCounter paints;
    int height = 40 * PageRows;

    void open()
    {
        window = qobject_cast<BrowseWindow*>(services.start(procedure));
        window->list()->table()->viewport()->installEventFilter(&paints);
    }
    void close()
    {
        window->closeWindow();
        window = nullptr;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void fitPage()
    {
        for (height = 200; window->list()->visibleRows() != PageRows && height < 4000;
             height += 2) {
            window->resize(1100, height);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    BrowseEngine& engine() { return window->engine(); }
    qint64 highlighted()
    {
        const int row = engine().currentRow();
        return row >= 1 && row <= int(engine().queue().size())
                   ? engine().queue()[size_t(row - 1)].position.row
                   : 0;
    }
    int rows() { return int(engine().queue().size()); }
    std::vector<qint64> records() { return bench::shownRecords(*window); }
};

// A plain Qt program: a query model in a table view over the same file,
// paged by key set in the order's index columns and the rowid. Near the end
// of the order a page is filled from the other side, as the list fills it.
struct ModelSide : bench::ModelView
{
    QString table, columns, where;
    int shown = 0;            // the list's own columns, first in the query
    QVariantList whereValues; // bound to the ?s of where
    int pageRows = PageRows;  // as many as the list window shows
    QStringList order;        // index columns, then _id
    static inline int connections = 0;

    void open(const QString& file, const QStringList& carried, int columnCount,
              const bench::WindowPlan& plan)
    {
        table = file;
        columns = carried.join(QStringLiteral(", ")) + QStringLiteral(", _id");
        shown = columnCount;
        ModelView::open(QStringLiteral("benchlists%1").arg(++connections), KeyedFile::pathFor(file),
                        plan);
        window->show();
    }
    void setOrder(const QStringList& indexColumns, const QString& condition = {},
                  const QVariantList& values = {})
    {
        order = indexColumns;
        order << QStringLiteral("_id");
        where = condition;
        whereValues = values;
    }
    QString selectSql() const
    {
        QStringList all{columns};
        for (const QString& c : order)
            if (!columns.split(QStringLiteral(", ")).contains(c))
                all << c;
        return QStringLiteral("SELECT ") + all.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM ") + table + u' ';
    }
    QString orderBy(bool descending = false) const
    {
        QStringList parts;
        for (const QString& c : order)
            parts << c + (descending ? QStringLiteral(" DESC") : QString());
        return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
    }
    QString filtered(const QString& more = {}) const
    {
        QStringList w;
        if (!where.isEmpty())
            w << QLatin1Char('(') + where + QLatin1Char(')');
        if (!more.isEmpty())
            w << more;
        return w.isEmpty() ? QString() : QStringLiteral("WHERE ") + w.join(QStringLiteral(" AND "));
    }
    void page(const QString& sql, const QVariantList& values, int current)
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : whereValues)
            q.addBindValue(v);
        for (const QVariant& v : values)
            q.addBindValue(v);
        q.exec();
        model->setQuery(std::move(q));
        while (model->canFetchMore())
            model->fetchMore();
        showFirst(shown);
        select(current < 0 ? model->rowCount() - 1 : current);
    }
    QVariantList keyOf(int row) const
    {
        QVariantList out;
        const QSqlRecord r = model->record(row);
        for (const QString& c : order)
            out << r.value(c);
        return out;
    }
    void toTop()
    {
        page(selectSql() + filtered() + orderBy() + QStringLiteral(" LIMIT %1").arg(pageRows), {}, 0);
    }
    void toBottom()
    {
        // The condition's values are bound once, in the inner query.
        page(QStringLiteral("SELECT * FROM (") + selectSql() + filtered() + orderBy(true) +
                 QStringLiteral(" LIMIT %1)").arg(pageRows) + orderBy(),
             {}, -1);
    }
    // A page on; short of a page at the end, the last page with the
    // highlight as many rows further down as the page fell short.
    void pageDown()
    {
        const int current = view->currentIndex().row();
        const QString tuple = QLatin1Char('(') + order.join(QStringLiteral(", ")) +
                              QStringLiteral(") > (") +
                              QStringList(order.size(), QStringLiteral("?")).join(u',') + u')';
        page(selectSql() + filtered(tuple) + orderBy() + QStringLiteral(" LIMIT %1").arg(pageRows),
             keyOf(model->rowCount() - 1), current);
        if (const int got = model->rowCount(); got < pageRows) {
            toBottom();
            select(std::min(model->rowCount() - 1, current + (pageRows - got)));
        }
    }
    qint64 highlighted() const
    {
        return model->record(view->currentIndex().row()).value(QStringLiteral("_id")).toLongLong();
    }
    int rows() const { return model->rowCount(); }
};

struct Result
{
    QString list, action;
    double ours = 0, model = 0; // medians, microseconds
    int rounds = 0;
    int faults = 0;
};

Result compare(const QString& list, const QString& action, int rounds, ListSide& ours,
               ModelSide& theirs, const std::function<void()>& prepare,
               const std::function<void()>& oursDoes, const std::function<void()>& theirsDo)
{
    std::vector<double> a, b;
    Result r{list, action, 0, 0, rounds, 0};
    for (int i = 0; i < rounds; ++i) {
        prepare();
        QCoreApplication::processEvents();
        bench::inTurns(
            i, [&] { a.push_back(toPaint(ours.paints, oursDoes)); },
            [&] { b.push_back(toPaint(theirs.paints, theirsDo)); });
        if (a.back() < 0 || b.back() < 0 || ours.highlighted() != theirs.highlighted() ||
            ours.records() != theirs.pageIds() || ours.highlighted() == 0) {
            if (r.faults++ == 0)
                std::fprintf(stderr, "%s %s, round %d: list row %lld of %d, model row %lld of %d\n",
                             qPrintable(list), qPrintable(action), i, ours.highlighted(),
                             ours.rows(), theirs.highlighted(), theirs.rows());
        }
    }
    r.ours = bench::median(a);
    r.model = bench::median(b);
    return r;
}

// The fields a list's rows carry, as the model's columns.
QStringList carried(const BrowseDecl& d)
{
    QStringList out;
    for (const QString& f : d.columnFields + d.hotFields) {
        const QString column = f.mid(f.indexOf(u':') + 1);
        if (!out.contains(column))
            out << column;
    }
    return out;
}

std::vector<Result> timeList(WindowServices& services, const QString& procedure)
{
    std::vector<Result> results;
    ListSide ours{services, procedure};
    ModelSide theirs;
    ours.open();
    if (!ours.window) {
        std::fprintf(stderr, "%s: no such list\n", qPrintable(procedure));
        return {{procedure, QStringLiteral("open"), 0, 0, 1, 1}};
    }
    const BrowseDecl decl = ours.engine().decl();
    const FileDecl* file = Dictionary::file(decl.file);
    const int shownColumns =
        int(QSet<QString>(decl.columnFields.begin(), decl.columnFields.end()).size());
    QCoreApplication::processEvents();
    // Opening: a new window at its opening size to its first painted page,
    // beside a plain window made after it.
    bench::WindowPlan plan = bench::WindowPlan::of(*ours.window);
    theirs.open(decl.file, carried(decl), shownColumns, plan);
    theirs.pageRows = ours.window->list()->visibleRows();
    theirs.setOrder(keyIndexColumns(*file, *file->key(decl.sorts.front().key)));
    theirs.toTop();
    results.push_back(compare(
        procedure, QStringLiteral("open"), OpenRounds, ours, theirs,
        [&] {
            ours.close();
            theirs.close();
        },
        [&] { ours.open(); },
        [&] {
            theirs.open(decl.file, carried(decl), shownColumns, plan);
            theirs.toTop();
        }));
    // Then a page of 20 rows, or as many as the window shows at the screen's
    // height (boxes and texts below the list take their room), the plain
    // window made again after it.
    ours.fitPage();
    theirs.close();
    plan = bench::WindowPlan::of(*ours.window);
    theirs.open(decl.file, carried(decl), shownColumns, plan);
    theirs.pageRows = ours.window->list()->visibleRows();

    for (int order = 0; order < int(decl.sorts.size()); ++order) {
        const BrowseSort& sort = decl.sorts[size_t(order)];
        const QString name = sort.tab.isEmpty() ? QStringLiteral("key order") : sort.tab;
        const QStringList columns = keyIndexColumns(*file, *file->key(sort.key));
        if (sort.range) {
            // The records of one value, as the user chooses it: the bounding
            // field's buffer holds the value that holds the most records.
            QSqlQuery q(theirs.db);
            q.exec(QStringLiteral("SELECT %1, COUNT(*) AS n FROM %2 GROUP BY %1 ORDER BY n DESC "
                                  "LIMIT 1")
                       .arg(columns.front(), decl.file));
            q.next();
            // The key column holds the folded text: the field of a record of it.
            QSqlQuery field(theirs.db);
            field.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1")
                              .arg(sort.range->keyField.mid(sort.range->keyField.indexOf(u':') + 1),
                                   decl.file, columns.front()));
            field.addBindValue(q.value(0));
            field.exec();
            field.next();
            const QString value = field.value(0).toString();
            const FileDecl* bound = Dictionary::fileByPrefix(
                sort.range->boundField.left(sort.range->boundField.indexOf(u':')));
            ours.window->context()
                .data()
                .file(QLatin1String(bound->label))
                ->buffer()
                .setValue(sort.range->boundField, value);
            theirs.setOrder(columns, columns.front() + QStringLiteral(" = ?"), {keyText(value)});
        } else if (!sort.filter.isEmpty()) {
            std::fprintf(stderr, "%s %s: a filter without a range, not timed\n",
                         qPrintable(procedure), qPrintable(name));
            continue;
        } else {
            theirs.setOrder(columns);
        }
        if (order > 0) {
            ours.window->tabs()->setCurrentIndex(order);
            ours.engine().gainFocus(); // the range follows the bounding value
            QCoreApplication::processEvents();
        }
        theirs.toBottom();
        if (sort.range && theirs.rows() < theirs.pageRows) {
            std::fprintf(stderr, "%s %s: the largest range fills one page, not timed\n",
                         qPrintable(procedure), qPrintable(name));
            continue;
        }
        results.push_back(compare(
            procedure, name + QStringLiteral(": to top"), Rounds, ours, theirs,
            [&] {
                ours.engine().scroll(ListEvent::ToBottom);
                theirs.toBottom();
            },
            [&] { ours.engine().scroll(ListEvent::ToTop); }, [&] { theirs.toTop(); }));
        results.push_back(compare(
            procedure, name + QStringLiteral(": to bottom"), Rounds, ours, theirs,
            [&] {
                ours.engine().scroll(ListEvent::ToTop);
                theirs.toTop();
            },
            [&] { ours.engine().scroll(ListEvent::ToBottom); }, [&] { theirs.toBottom(); }));
        ours.engine().scroll(ListEvent::ToTop);
        theirs.toTop();
        if (theirs.rows() < theirs.pageRows)
            continue; // one page: nothing to page down to
        results.push_back(compare(
            procedure, name + QStringLiteral(": page down"), Rounds, ours, theirs, [] {},
            [&] { ours.engine().scroll(ListEvent::PageDown); }, [&] { theirs.pageDown(); }));
    }
    ours.close();
    theirs.close();
    return results;
}

// An item with pages pages and files files (spread over its pages), added
// once to the generated catalogue.
void ensureItemWith(const QString& id, int pages, int files)
{
    KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")));
    items.open();
    items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), id);
    if (items.get(QStringLiteral("NET:NetAddrIDKey")) == 0)
        return;
    KeyedFile webPages(*Dictionary::file(QStringLiteral("WEBPAGES")));
    KeyedFile netFiles(*Dictionary::file(QStringLiteral("NETFILES")));
    webPages.open();
    netFiles.open();
    items.buffer().clear();
    items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), id);
    items.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Item of many pages"));
    items.add();
    for (int p = 0; p < pages; ++p) {
        const QString page = id + QStringLiteral("P%1").arg(p, 2, 10, QLatin1Char('0'));
        webPages.buffer().clear();
        webPages.buffer().setValue(QStringLiteral("WEB1:WEBPAGE_ID"), page);
        webPages.buffer().setValue(QStringLiteral("WEB1:NETADDR_ID"), id);
        webPages.buffer().setValue(QStringLiteral("WEB1:TITLE"), QStringLiteral("Page %1").arg(p));
        webPages.add();
        for (int f = p * files / pages; f < (p + 1) * files / pages; ++f) {
            netFiles.buffer().clear();
            netFiles.buffer().setValue(QStringLiteral("NET1:NETFILE_ID"),
                                       id + QStringLiteral("F%1").arg(f, 3, 10, QLatin1Char('0')));
            netFiles.buffer().setValue(QStringLiteral("NET1:NETADDR_ID"), id);
            netFiles.buffer().setValue(QStringLiteral("NET1:WEBPAGE_ID"), page);
            netFiles.buffer().setValue(QStringLiteral("NET1:TITLE"),
                                       QStringLiteral("File %1").arg(f));
            netFiles.add();
        }
    }
}

// Counts the paints of everything inside the windows of one procedure.
class ProcedurePaints : public QObject
{
public:
    explicit ProcedurePaints(QString procedure) : m_procedure(std::move(procedure)) {}
    int paints = 0;
    bool listPainted = false; // the rows of a list in the window, since last cleared

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            for (QObject* o = watched; o; o = o->parent())
                if (auto* w = qobject_cast<ProcedureWindow*>(o);
                    w && w->procedure() == m_procedure) {
                    ++paints;
                    if (qobject_cast<QTableView*>(watched->parent()))
                        listPainted = true;
                    break;
                }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_procedure;
};

struct FormTimes
{
    QString item;
    double open = 0, pagesTab = 0, filesTab = 0; // medians, microseconds
    int pagesRows = 0, filesRows = 0;            // rows the embedded lists hold
    int faults = 0;
};

// Opens the item form from the items list on item id, to its first paint,
// then shows its pages tab and its files tab, each to the painted list.
FormTimes timeItemForm(WindowServices& services, const QString& id, int rounds)
{
    FormTimes r{id};
    ListSide list{services, QStringLiteral("BROWSENETADDR")};
    list.open();
    QCoreApplication::processEvents();
    for (QChar c : id)
        list.engine().key(ListKey::Character, c);
    QCoreApplication::processEvents();
    ProcedurePaints paints(QStringLiteral("UPDATENETADDR"));
    qApp->installEventFilter(&paints);
    std::vector<double> open, pages, files;
    const auto toPainted = [&](const std::function<void()>& action, auto&& done) {
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const int before = paints.paints;
        action();
        while ((paints.paints == before || !done()) && t.elapsed() < 5000)
            QCoreApplication::processEvents();
        return paints.paints == before || !done() ? -1.0 : t.nsecsElapsed() / 1000.0;
    };
    for (int i = 0; i < rounds; ++i) {
        FormProcedureWindow* form = nullptr;
        open.push_back(toPainted([&] { (void)list.engine().changeRecord(); },
                                 [&] {
                                     form = qobject_cast<FormProcedureWindow*>(
                                         services.instance(QStringLiteral("UPDATENETADDR")));
                                     return form && form->form().engine().isOpen();
                                 }));
        if (!form || open.back() < 0) {
            ++r.faults;
            break;
        }
        QTabWidget* sheet = form->form().sheet();
        const auto tabNamed = [&](const QString& text) {
            for (int t = 0; t < sheet->count(); ++t)
                if (sheet->tabText(t) == text)
                    return t;
            return -1;
        };
        for (auto [tab, list, times, rows] :
             {std::tuple{QStringLiteral("&Web Pages"), 0, &pages, &r.pagesRows},
              std::tuple{QStringLiteral("&Files"), 1, &files, &r.filesRows}}) {
            const int index = tabNamed(tab);
            BrowseEngine* embedded = form->embeddedList(list);
            paints.listPainted = false;
            times->push_back(toPainted([&] { sheet->setCurrentIndex(index); },
                                       [&] { return paints.listPainted; }));
            *rows = embedded ? int(embedded->queue().size()) : -1;
            if (index < 0 || times->back() < 0 || !embedded || embedded->queue().empty())
                ++r.faults;
        }
        form->form().cancelButton()->click();
        QTest::qWaitFor([&] { return !services.instance(QStringLiteral("UPDATENETADDR")); });
    }
    qApp->removeEventFilter(&paints);
    list.close();
    r.open = bench::median(open);
    r.pagesTab = bench::median(pages);
    r.filesTab = bench::median(files);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"bench_lists",
         "[FOLDER] [LIST ...]",
         "The catalogue's lists timed to the painted page in each of their orders.",
         {},
         {},
         -1});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("/tmp/koral-bench-lists/1000000"));
    QStringList lists = args.mid(2);
    if (lists.isEmpty())
        lists = {QStringLiteral("BROWSENETADDR"), QStringLiteral("BROWSENETFILES"),
                 QStringLiteral("LISTBOXHOMEPAGES"), QStringLiteral("LISTBOXNETFILES")};

    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    if (!QFile::exists(KeyedFile::pathFor(QStringLiteral("NETFILES")))) {
        std::printf("generating the catalogue in %s...\n", qPrintable(folder));
        GeneratorCounts c;
        c.seed = 7;
        c.items = 1000000;
        c.pagesPerItem = 1;
        c.filesPerPage = 1;
        generateCatalogue(c);
    }

    const QString bigItem = QStringLiteral("B50");
    ensureItemWith(bigItem, 50, 500);
    int middleItem = 0;
    {
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")));
        items.open();
        middleItem = int(items.records() / 2);
    }

    PrintedMessages presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    WindowServices services(Edition::Full);
    registerCatalogProcedures(services, opener);
    const long rssStart = residentKb();
    std::vector<Result> all;
    for (const QString& list : lists)
        for (const Result& r : timeList(services, list))
            all.push_back(r);

    std::printf("\n%s, a page of %d rows or as many as the window shows, microseconds from "
                "the action to the painted list, medians\n",
                qPrintable(folder), PageRows);
    std::printf("| list | action | list window | QSqlQueryModel | ratio | rounds | faults |\n"
                "|---|---|---:|---:|---:|---:|---:|\n");
    int faults = 0;
    for (const Result& r : all) {
        std::printf("| %s | %s | %.1f | %.1f | %.2f | %d | %d |\n", qPrintable(r.list),
                    qPrintable(r.action), r.ours, r.model, r.ours / r.model, r.rounds, r.faults);
        faults += r.faults;
    }
    std::printf("\nThe item form from the items list, microseconds to its first paint, then "
                "each embedded list's tab to its painted list, medians of 11\n"
                "| item | pages, files | open the form | Web Pages tab | rows held | Files tab | "
                "rows held | faults |\n|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [item, sizes] :
         {std::pair{bigItem, QStringLiteral("50, 500")},
          std::pair{itemId(middleItem), QStringLiteral("as generated")}}) {
        const FormTimes f = timeItemForm(services, item, 11);
        std::printf("| %s | %s | %.1f | %.1f | %d | %.1f | %d | %d |\n", qPrintable(item),
                    qPrintable(sizes), f.open, f.pagesTab, f.pagesRows, f.filesTab, f.filesRows,
                    f.faults);
        faults += f.faults;
    }

    std::printf("\nVmRSS: %ld kB at the start, %ld kB at the end\n%d rounds with a wrong or "
                "unpainted highlighted row\n",
                rssStart, residentKb(), faults);
    opener.closeAll();
    return faults ? 1 : 0;
}
