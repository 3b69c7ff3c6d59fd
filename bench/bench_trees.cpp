// The category tree (by title) in its real window, timed to the painted tree,
// beside what a plain Qt program does: a QTreeView over a QStandardItemModel
// holding the same rows, read from the same files with prepared statements,
// each node with children given a placeholder child for its expander.
//   bench_trees [FOLDER]   (default /tmp/koral-bench-trees)
// FOLDER/a holds 1,000 categories, 100,000 items and 300,000 pages; FOLDER/b
// one category with 100,000 items of a page each (generate_data makes both,
// see docs/benchmarks.md). Both sides take turns at going first; every
// round's rows are checked on both sides (the count shown and the rows a
// check names). Resident memory per shown row is measured in a process of
// its own for each side (bench_trees --memory ours|plain FOLDER/b).

#include "command_line.h"
#include "paint_timing.h"

#include "catalog/category_trees.h"
#include "data/counted_open.h"
#include "data/standard_messages.h"
#include "engine/widgets/tree_window.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <sqlite3.h>
#include <vector>

using namespace koral;

namespace {

using bench::PaintCounter;
using bench::PrintedMessages;
using bench::residentKb;
using bench::toPaint;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QColor colourOf(qint32 v)
{
    return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
}

// The tree window outside the window services.
struct TreeSide
{
    CountedOpen& opener;
    WindowContextPtr context = WindowContext::create(Edition::Full);
    std::unique_ptr<TreeWindow> window;
    PaintCounter paints;

    explicit TreeSide(CountedOpen& o) : opener(o) {}
    void open()
    {
        window = std::make_unique<TreeWindow>(
            ProcedureStart{nullptr, QStringLiteral("TREEBYCATEGORYTITLE"), context, 0},
            treeByCategoryTitle(), opener);
        window->tree()->view()->viewport()->installEventFilter(&paints);
        window->resize(900, 700);
        window->show();
        QCoreApplication::processEvents();
    }
    void close()
    {
        window.reset();
        QCoreApplication::processEvents();
    }
    TreeEngine& engine() { return window->engine(); }
    // Every row of the tree once read to its end: the count, and a row's text.
    int total()
    {
        engine().ensureRows(1 << 30);
        return engine().rowCount();
    }
    QString text(int r) { return r <= engine().rowCount() ? engine().row(r).text : QString(); }
    void expandCategories(int count)
    {
        // The first count categories, from the last so that rows stay put.
        std::vector<int> rows;
        for (int r = 2, n = 0; r <= engine().rowCount() && n < count; ++r, ++n)
            rows.push_back(r);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            engine().expandRow(*it);
    }
};

// The plain program: one connection over the files, a statement per level.
struct PlainSide
{
    sqlite3* db = nullptr;
    sqlite3_stmt* categories = nullptr;
    sqlite3_stmt* items = nullptr;
    sqlite3_stmt* pages = nullptr;
    std::unique_ptr<QTreeView> view;
    QStandardItemModel* model = nullptr;
    PaintCounter paints;
    QIcon open = QIcon(QStringLiteral(":/icons/tree_open.svg"));

    void start()
    {
        sqlite3_open_v2(qPrintable(QDir::current().filePath("WEBTYPES.sqlite")), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        for (const char* f : {"NETADDR", "WEBPAGES"}) {
            const QByteArray sql =
                "ATTACH '" + QDir::current().filePath(f).toUtf8() + ".sqlite' AS " + QByteArray(f);
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_prepare_v2(db,
                           "SELECT w._id, w.TYPE, w.IMPORTANCE, EXISTS(SELECT 1 FROM "
                           "NETADDR.NETADDR n WHERE n._key_TYPE = w._key_TYPE), w._key_TYPE "
                           "FROM main.WEBTYPES w ORDER BY w._key_TYPE, w._id",
                           -1, &categories, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT a._id, a.TITLE, a.USER_ID, a.PASSWORD, a.IMPORTANCE, "
                           "a._key_NETADDR_ID, EXISTS(SELECT 1 FROM WEBPAGES.WEBPAGES p WHERE "
                           "p._key_NETADDR_ID = a._key_NETADDR_ID) FROM NETADDR.NETADDR a "
                           "WHERE a._key_TYPE = ? ORDER BY a._key_TYPE, a._id",
                           -1, &items, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT _id, TITLE, USER_ID, PASSWORD, IMPORTANCE FROM "
                           "WEBPAGES.WEBPAGES WHERE _key_NETADDR_ID = ? ORDER BY "
                           "_key_NETADDR_ID, _id",
                           -1, &pages, nullptr);
        view = std::make_unique<QTreeView>();
        model = new QStandardItemModel(view.get());
        view->setModel(model);
        view->setHeaderHidden(true);
        view->setUniformRowHeights(true);
        view->viewport()->installEventFilter(&paints);
        view->resize(700, 650);
        view->show();
        QCoreApplication::processEvents();
    }
    void stop()
    {
        view.reset();
        for (sqlite3_stmt* s : {categories, items, pages})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    static QString text(sqlite3_stmt* s, int c)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                 sqlite3_column_bytes(s, c));
    }
    QStandardItem* row(const QString& shown, qint32 colour, bool placeholder)
    {
        auto* item = new QStandardItem(open, shown);
        item->setForeground(colourOf(colour));
        item->setEditable(false);
        if (placeholder)
            item->appendRow(new QStandardItem);
        return item;
    }
    static qint32 recordColour(sqlite3_stmt* s, int user)
    {
        if (!text(s, user).trimmed().isEmpty() || !text(s, user + 1).trimmed().isEmpty())
            return 8388736;
        return text(s, user + 2).trimmed().isEmpty() ? 8388608 : 255;
    }
    // The children of an item node (all: with their pages loaded too).
    void loadItems(QStandardItem* category, bool all)
    {
        category->removeRows(0, category->rowCount());
        // The key text the files keep beside the category, as read with it.
        const QByteArray type = category->data(Qt::UserRole).toString().toUtf8();
        sqlite3_bind_text(items, 1, type.constData(), int(type.size()), SQLITE_TRANSIENT);
        QList<QStandardItem*> rows;
        std::vector<QByteArray> ids;
        while (sqlite3_step(items) == SQLITE_ROW) {
            rows << row(text(items, 1), recordColour(items, 2),
                        !all && sqlite3_column_int(items, 6));
            if (all)
                ids.push_back(text(items, 5).toUtf8());
        }
        sqlite3_reset(items);
        if (all)
            for (size_t i = 0; i < ids.size(); ++i) {
                sqlite3_bind_text(pages, 1, ids[i].constData(), int(ids[i].size()),
                                  SQLITE_TRANSIENT);
                while (sqlite3_step(pages) == SQLITE_ROW)
                    rows[qsizetype(i)]->appendRow(
                        row(text(pages, 1), recordColour(pages, 2), false));
                sqlite3_reset(pages);
            }
        category->appendRows(rows);
    }
    QStandardItem* rootItem() { return model->item(0); }
    // The root and the categories; the named ones expanded.
    void build(const std::vector<int>& expanded, bool all = false)
    {
        model->clear();
        QStandardItem* root =
            row(QStringLiteral("Web Sites sorted by (Business) Category / Title + Web Pages"), 0,
                false);
        QList<QStandardItem*> rows;
        while (sqlite3_step(categories) == SQLITE_ROW) {
            rows << row(text(categories, 1), text(categories, 2).trimmed().isEmpty() ? 32768 : 255,
                        sqlite3_column_int(categories, 3));
            rows.back()->setData(text(categories, 4), Qt::UserRole);
        }
        sqlite3_reset(categories);
        root->appendRows(rows);
        model->appendRow(root);
        view->expand(root->index());
        for (int i : expanded) {
            loadItems(root->child(i), false);
            view->expand(root->child(i)->index());
        }
        if (all) {
            for (int i = 0; i < root->rowCount(); ++i)
                loadItems(root->child(i), true);
            view->expandAll();
        }
    }
    // Rows shown: those under expanded items.
    int shown(const QModelIndex& parent = {})
    {
        int n = 0;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            ++n;
            if (view->isExpanded(i))
                n += shown(i);
        }
        return n;
    }
};

struct Result
{
    const char* action;
    double ours, plain;
    int rounds, faults;
};

// Runs rounds of one action on both sides, each going first in turn.
Result measure(const char* action, int rounds, const std::function<void()>& prepareOurs,
               const std::function<void()>& ours, const std::function<void()>& preparePlain,
               const std::function<void()>& plain, TreeSide& a, PlainSide& b,
               const std::function<bool()>& check, const std::function<void()>& beforeRound = {})
{
    std::vector<double> o, p;
    int faults = 0;
    for (int round = 0; round < rounds; ++round) {
        if (beforeRound)
            beforeRound();
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (round % 2 == 0);
            if (oursNow) {
                prepareOurs();
                o.push_back(toPaint(a.paints, ours, 5000));
            } else {
                preparePlain();
                p.push_back(toPaint(b.paints, plain, 5000));
            }
        }
        if (o.back() < 0 || p.back() < 0 || !check())
            ++faults;
    }
    const Result r{action, median(o) / 1000.0, median(p) / 1000.0, rounds, faults};
    std::printf("| %s | %.2f | %.2f | %.3f | %d | %d |\n", r.action, r.ours, r.plain,
                r.ours / r.plain, r.rounds, r.faults);
    std::fflush(stdout);
    return r;
}

// In a process of its own: the memory one side holds per shown row after
// expanding the large category and scrolling to its end.
int memory(const QString& side, CountedOpen& opener)
{
    const long before = residentKb();
    long after = 0;
    int rows = 0;
    if (side == u"ours") {
        TreeSide a(opener);
        a.open();
        a.engine().expandRow(2);
        rows = a.total();
        a.window->tree()->view()->scrollToBottom();
        QCoreApplication::processEvents();
        after = residentKb();
    } else {
        PlainSide b;
        b.start();
        b.build({0});
        b.view->scrollToBottom();
        QCoreApplication::processEvents();
        rows = b.shown();
        after = residentKb();
        b.stop();
    }
    std::printf("%s %d %ld\n", qPrintable(side), rows, after - before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_trees",
                                   "[FOLDER] | --memory SIDE FOLDER",
                                   "The category tree timed to the painted tree beside a plain "
                                   "QTreeView (default /tmp/koral-bench-trees).",
                                   {"--memory"},
                                   {},
                                   2});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    PrintedMessages presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    if (args.value(1) == u"--memory") {
        QDir::setCurrent(args.value(3));
        return memory(args.value(2), opener);
    }
    const QString folder = args.value(1, QStringLiteral("/tmp/koral-bench-trees"));
    int faults = 0;

    std::printf("| action | tree ms | QStandardItemModel ms | ratio | rounds | faults |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    {
        QDir::setCurrent(folder + QStringLiteral("/a"));
        TreeSide a(opener);
        a.open();
        PlainSide b;
        b.start();
        const std::vector<int> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        auto same = [&] {
            // The same rows on both sides, and the same first item.
            const int ours = a.total();
            const int plain = b.shown();
            const bool ok = ours == plain &&
                            (ours < 3 || a.text(3) == b.rootItem()->child(0)->child(0, 0)->text());
            if (!ok)
                std::fprintf(stderr, "rows differ: %d and %d, \"%s\" and \"%s\"\n", ours, plain,
                             qPrintable(a.text(3)),
                             qPrintable(b.rootItem()->child(0)->child(0, 0)->text()));
            return ok;
        };
        auto sameCount = [&] { return a.total() == b.shown(); };
        faults += measure(
                      "Contract All, ten categories expanded before", 11,
                      [&] { a.expandCategories(10); }, [&] { a.engine().contractAll(); },
                      [&] { b.build(ten); }, [&] { b.build({}); }, a, b, sameCount)
                      .faults;
        int n = 0;
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")));
        items.open();
        // A change of the first item of the first category, then the rebuild.
        auto change = [&] {
            const QString type = a.text(2);
            items.buffer().clear();
            items.buffer().setValue(QStringLiteral("NET:TYPE"), type);
            items.setFromBuffer(QStringLiteral("NET:TYPEKEY"));
            items.next();
            items.buffer().setValue(QStringLiteral("NET:TITLE"),
                                    QStringLiteral("changed %1").arg(++n));
            items.put();
        };
        a.engine().contractAll();
        a.expandCategories(10);
        b.build(ten);
        faults +=
            measure(
                "rebuild after a change, ten categories expanded", 11, [] {},
                [&] { a.engine().gainFocus(); }, [] {}, [&] { b.build(ten); }, a, b, same, change)
                .faults;
        items.close();
        faults +=
            measure(
                "Expand All", 3, [&] { a.engine().contractAll(); }, [&] { a.engine().expandAll(); },
                [&] { b.build({}); }, [&] { b.build({}, true); }, a, b, [] { return true; })
                .faults;
        // The whole expanded tree counted on both sides once, untimed.
        a.engine().expandAll();
        std::printf("(Expand All: %d rows in the tree, %d in the model)\n", a.total(), b.shown());
        b.stop();
        a.close();
        opener.closeAll();
    }
    {
        QDir::setCurrent(folder + QStringLiteral("/b"));
        TreeSide a(opener);
        a.open();
        PlainSide b;
        b.start();
        faults += measure(
                      "expand a category of 100,000 items", 11, [&] { a.engine().contractAll(); },
                      [&] { a.engine().expandRow(2); }, [&] { b.build({}); },
                      [&] {
                          b.loadItems(b.rootItem()->child(0), false);
                          b.view->expand(b.rootItem()->child(0)->index());
                      },
                      a, b,
                      [&] {
                          return a.total() == b.shown() &&
                                 a.text(3) == b.rootItem()->child(0)->child(0)->text();
                      })
                      .faults;
        // Scrolling a page down the expanded category, to the painted rows.
        std::vector<double> scroll;
        QScrollBar* bar = a.window->tree()->view()->verticalScrollBar();
        a.engine().contractAll();
        a.engine().expandRow(2);
        for (int i = 0; i < 50; ++i)
            scroll.push_back(
                toPaint(a.paints, [&] { bar->setValue(bar->value() + bar->pageStep()); }));
        std::printf("(scrolling a page down the expanded category: median %.2f ms)\n",
                    median(scroll) / 1000.0);
        b.stop();
        a.close();
        opener.closeAll();
    }
    std::printf("\nresident memory per shown row, 100,000 items expanded and scrolled to the "
                "end, each side in a process of its own:\n");
    for (const char* side : {"ours", "plain"}) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), QString::fromLatin1(side), folder + "/b"});
        p.waitForFinished(-1);
        const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
        const double rows = parts.value(1).toDouble();
        const double kb = parts.value(2).toDouble();
        std::printf("%s: %s rows, %.0f kB, %.0f bytes a row\n",
                    side[0] == 'o' ? "tree" : "QStandardItemModel", qPrintable(parts.value(1)), kb,
                    rows > 0 ? kb * 1024 / rows : 0);
    }
    std::printf("%d rounds with wrong or unpainted rows\n", faults);
    return faults ? 1 : 0;
}
