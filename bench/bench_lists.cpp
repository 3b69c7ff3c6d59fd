// The catalogue's lists as the program starts them (through the window
// services, declared as the program declares them), timed to the painted
// page in each of their orders, beside a keyset-paged QSqlQueryModel in a
// QTableView that pages the same rows of the same file in the same order.
//   bench_lists [FOLDER] [LIST ...]
// FOLDER holds a catalogue made by generate_data (default
// /tmp/koral-bench-lists/1000000, made with --items 1000000 --pages 1
// --files 1 when it is missing); LIST names the procedures to time (default:
// all below). Each action is timed from its start until the event loop has
// painted the list; both sides take turns at going first, and every round
// checks that both highlight the same record and show the same number of
// rows. The run fails when a round differs.
#include "data_generator.h"
#include "list_timing.h"

#include "catalog/catalog_procedures.h"
#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/window_services.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableView>
#include <vector>

using namespace koral;
using namespace koral::bench;

namespace {

constexpr int PageRows = 20;
constexpr int Rounds = 21;

// The SQL condition that matches an order's filter or range, for the orders
// that have one, by procedure and tab.
struct OrderCondition
{
    const char* procedure;
    const char* tab;
    const char* where;
};
const std::vector<OrderCondition>& conditions()
{
    static const std::vector<OrderCondition> all{};
    return all;
}

QString conditionOf(const QString& procedure, const QString& tab, bool* known)
{
    for (const OrderCondition& c : conditions())
        if (procedure == QLatin1String(c.procedure) && tab == QLatin1String(c.tab)) {
            *known = true;
            return QString::fromLatin1(c.where);
        }
    *known = false;
    return {};
}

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
        window->resize(1100, height);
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
};

// A plain Qt program: a query model in a table view over the same file,
// paged by key set in the order's index columns and the rowid.
struct ModelSide
{
    QSqlDatabase db;
    QSqlQueryModel* model = nullptr;
    std::unique_ptr<QTableView> view;
    PaintCounter paints;
    QString table, columns, where;
    QStringList order; // index columns, then _id
    static inline int connections = 0;

    void open(const QString& file, const QStringList& shown)
    {
        table = file;
        columns = QStringLiteral("_id, ") + shown.join(QStringLiteral(", "));
        const QString name = QStringLiteral("benchlists%1").arg(++connections);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(KeyedFile::pathFor(file));
        db.open();
        view = std::make_unique<QTableView>();
        model = new QSqlQueryModel(view.get());
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->verticalHeader()->hide();
        view->viewport()->installEventFilter(&paints);
        view->resize(1100, 40 * PageRows);
        view->show();
    }
    void close()
    {
        view.reset();
        model = nullptr;
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    void setOrder(const QStringList& indexColumns, const QString& condition)
    {
        order = indexColumns;
        order << QStringLiteral("_id");
        where = condition;
    }
    QString select() const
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
        for (const QVariant& v : values)
            q.addBindValue(v);
        q.exec();
        model->setQuery(std::move(q));
        while (model->canFetchMore())
            model->fetchMore();
        view->setCurrentIndex(model->index(current < 0 ? model->rowCount() - 1 : current, 1));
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
        page(select() + filtered() + orderBy() + QStringLiteral(" LIMIT %1").arg(PageRows), {}, 0);
    }
    void toBottom()
    {
        page(select() + QStringLiteral("WHERE _id IN (SELECT _id FROM ") + table + u' ' +
                 filtered() + orderBy(true) + QStringLiteral(" LIMIT %1)").arg(PageRows) +
                 orderBy(),
             {}, -1);
    }
    void pageDown()
    {
        const int current = view->currentIndex().row();
        const QString tuple = QLatin1Char('(') + order.join(QStringLiteral(", ")) +
                              QStringLiteral(") > (") +
                              QStringList(order.size(), QStringLiteral("?")).join(u',') + u')';
        page(select() + filtered(tuple) + orderBy() + QStringLiteral(" LIMIT %1").arg(PageRows),
             keyOf(model->rowCount() - 1), current);
    }
    qint64 highlighted() const
    {
        return model->record(view->currentIndex().row()).value(0).toLongLong();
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
        const auto mine = [&] { a.push_back(toPaint(ours.paints, oursDoes)); };
        const auto model = [&] { b.push_back(toPaint(theirs.paints, theirsDo)); };
        if (i % 2) {
            model();
            mine();
        } else {
            mine();
            model();
        }
        if (a.back() < 0 || b.back() < 0 || ours.highlighted() != theirs.highlighted() ||
            ours.rows() != theirs.rows() || ours.highlighted() == 0) {
            if (r.faults++ == 0)
                std::fprintf(stderr, "%s %s, round %d: list row %lld of %d, model row %lld of %d\n",
                             qPrintable(list), qPrintable(action), i, ours.highlighted(),
                             ours.rows(), theirs.highlighted(), theirs.rows());
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    r.ours = a[a.size() / 2];
    r.model = b[b.size() / 2];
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
    theirs.open(decl.file, carried(decl));
    QCoreApplication::processEvents();
    ours.fitPage();

    for (int order = 0; order < int(decl.sorts.size()); ++order) {
        const BrowseSort& sort = decl.sorts[size_t(order)];
        bool known = true;
        const QString condition = (sort.filter.isEmpty() && !sort.range)
                                      ? QString()
                                      : conditionOf(procedure, sort.tab, &known);
        const QString name = sort.tab.isEmpty() ? QStringLiteral("key order") : sort.tab;
        if (!known) {
            std::fprintf(stderr, "%s %s: no condition for its filter or range, not timed\n",
                         qPrintable(procedure), qPrintable(name));
            continue;
        }
        theirs.setOrder(keyIndexColumns(*file, *file->key(sort.key)), condition);
        if (order == 0) {
            // Opening the list: a new window to its first painted page.
            results.push_back(compare(
                procedure, QStringLiteral("open"), 11, ours, theirs,
                [&] {
                    ours.close();
                    theirs.close();
                },
                [&] { ours.open(); },
                [&] {
                    theirs.open(decl.file, carried(decl));
                    theirs.toTop();
                }));
        } else {
            ours.window->tabs()->setCurrentIndex(order);
            QCoreApplication::processEvents();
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
        results.push_back(compare(
            procedure, name + QStringLiteral(": page down"), Rounds, ours, theirs, [] {},
            [&] { ours.engine().scroll(ListEvent::PageDown); }, [&] { theirs.pageDown(); }));
    }
    ours.close();
    theirs.close();
    return results;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("/tmp/koral-bench-lists/1000000"));
    QStringList lists = args.mid(2);
    if (lists.isEmpty())
        lists = {QStringLiteral("LISTBOXHOMEPAGES"), QStringLiteral("LISTBOXNETFILES")};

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

    std::printf("\n%s, a page of %d rows, microseconds from the action to the painted list, "
                "medians\n",
                qPrintable(folder), PageRows);
    std::printf("| list | action | list window | QSqlQueryModel | ratio | rounds | faults |\n"
                "|---|---|---:|---:|---:|---:|---:|\n");
    int faults = 0;
    for (const Result& r : all) {
        std::printf("| %s | %s | %.1f | %.1f | %.2f | %d | %d |\n", qPrintable(r.list),
                    qPrintable(r.action), r.ours, r.model, r.ours / r.model, r.rounds, r.faults);
        faults += r.faults;
    }
    std::printf("\nVmRSS: %ld kB at the start, %ld kB at the end\n%d rounds with a wrong or "
                "unpainted highlighted row\n",
                rssStart, residentKb(), faults);
    opener.closeAll();
    return faults ? 1 : 0;
}
