// The items browse over NETADDR, timed to the painted page, beside a
// keyset-paged QSqlQueryModel in a QTableView that pages the same rows, draws
// a cell the same way and shows the same columns, in a plain window of the
// same size with the same controls.
//   bench_browse [FOLDER] [ITEMS ...]   (defaults: /tmp/koral-bench-browse, 1000 1000000)
// Each size keeps its generated files in FOLDER/ITEMS between runs. Every
// action is timed from its start until the event loop has painted the list;
// both sides take turns at going first, and every round checks the whole page
// on both sides (the same records in the same order, the same highlighted
// one, and the one the action must reach).
#include "command_line.h"
#include "data_generator.h"
#include "list_anchor.h"

#include "data/dictionary.h"
#include "data/key_collation.h"
#include "engine/widgets/browse_window.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <sqlite3.h>
#include <vector>

using namespace koral;

namespace {

constexpr quint32 Seed = 7;
constexpr int PageRows = 20;
constexpr int Rounds = 31;
constexpr int OpenRounds = 21;

using bench::ModelView;
using bench::PaintCounter;
using bench::PrintedMessages;
using bench::residentKb;
using bench::toPaint;

BrowseDecl itemsDecl()
{
    BrowseDecl d;
    d.procedure = QStringLiteral("BENCHNETADDR");
    d.title = QStringLiteral("Items");
    d.file = QStringLiteral("NETADDR");
    d.format = QStringLiteral(
        "53L|FM*~ID~C@s10@?61L|M*~Follow-Up Date~C@d6@128L|M*~Title / Name~C@s200@100L|M*~"
        "Category~C@s100@");
    d.columnFields = {QStringLiteral("NET:NETADDR_ID"), QStringLiteral("NET:FOLLOW_UP_DATE"),
                      QStringLiteral("NET:TITLE"), QStringLiteral("NET:TYPE")};
    d.hotFields = {QStringLiteral("NET:NOTE"),
                   QStringLiteral("NET:URL"),
                   QStringLiteral("NET:SHORT_DESCRIPTION"),
                   QStringLiteral("NET:IMPORTANCE"),
                   QStringLiteral("NET:USER_ID"),
                   QStringLiteral("NET:PASSWORD")};
    BrowseSort title{QStringLiteral("Title"), QStringLiteral("NET:TITLEKEY")};
    title.locator = LocatorKind::Entry;
    title.thumb = ThumbMode::Proportional;
    d.sorts = {title};
    d.colours = [](const RecordBuffer& r, std::vector<BrowseColours>& c) {
        if (r.value(QStringLiteral("NET:IMPORTANCE")).toString() == QLatin1String("X"))
            for (BrowseColours& col : c)
                col.text = 255;
    };
    return d;
}

// The browse in its real window, outside the window services.
struct BrowseSide
{
    CountedOpen& opener;
    WindowContextPtr context = WindowContext::create(Edition::Full);
    std::unique_ptr<BrowseWindow> window;
    PaintCounter paints;
    int height = 40 * PageRows; // the window's height for a page of PageRows

    explicit BrowseSide(CountedOpen& o) : opener(o) {}
    void open()
    {
        window = std::make_unique<BrowseWindow>(
            ProcedureStart{nullptr, QStringLiteral("BENCHNETADDR"), context, 0}, itemsDecl(),
            opener);
        window->list()->table()->viewport()->installEventFilter(&paints);
        window->resize(1000, height);
        window->show();
    }
    void close()
    {
        window.reset(); // its engine closes with it
        QCoreApplication::processEvents();
    }
    // Sizes the window so that the list shows a page of PageRows.
    void fitPage()
    {
        for (height = 200; window->list()->visibleRows() != PageRows && height < 4000;
             height += 2) {
            window->resize(1000, height);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    BrowseEngine& engine() { return window->engine(); }
    QString highlighted() const
    {
        const QTableView* table = window->list()->table();
        return table->currentIndex().siblingAtColumn(0).data().toString().trimmed();
    }
    std::vector<qint64> records() const { return bench::shownRecords(*window); }
};

// What a plain Qt program does: a query model in a table view, paged by key
// set (each page a query from the edge row's title and rowid). Near the end
// of the order a page is filled from the other side, as the list fills it:
// the last page, with the record the action reached highlighted.
struct ModelSide : ModelView
{
    static inline int connections = 0;

    // The columns the browse shows, then the ones it carries in every row and
    // the key.
    static QString selectSql()
    {
        return QStringLiteral(
            "SELECT NETADDR_ID, FOLLOW_UP_DATE, TITLE, TYPE, NOTE, URL, SHORT_DESCRIPTION, "
            "IMPORTANCE, USER_ID, PASSWORD, _key_TITLE, _id FROM NETADDR ");
    }
    static constexpr int ShownColumns = 4;
    void open(const bench::WindowPlan& plan)
    {
        ModelView::open(QStringLiteral("bench%1").arg(++connections),
                        KeyedFile::pathFor(QStringLiteral("NETADDR")), plan);
        toTop();
        window->show();
    }
    void page(const QString& tail, const QVariantList& values, int current)
    {
        QSqlQuery q(db);
        q.prepare(selectSql() + tail);
        for (const QVariant& v : values)
            q.addBindValue(v);
        q.exec();
        model->setQuery(std::move(q));
        while (model->canFetchMore())
            model->fetchMore();
        showFirst(ShownColumns);
        select(current < 0 ? model->rowCount() - 1 : current);
    }
    int current() const { return view->currentIndex().row(); }
    QVariantList keyOf(int row) const
    {
        const QSqlRecord r = model->record(row);
        return {r.value(QStringLiteral("_key_TITLE")), r.value(QStringLiteral("_id"))};
    }
    qint64 idOf(int row) const
    {
        return model->record(row).value(QStringLiteral("_id")).toLongLong();
    }
    QString highlighted() const
    {
        return model->record(current()).value(QStringLiteral("NETADDR_ID")).toString().trimmed();
    }
    // A page read forward that ended short reached the end of the order: the
    // last page instead, `record` highlighted in it (the last row for none).
    void fillFromTheEnd(qint64 record)
    {
        toBottom();
        for (int r = 0; r < model->rowCount(); ++r)
            if (idOf(r) == record)
                select(r);
    }

    void toTop() { page(QStringLiteral("ORDER BY _key_TITLE, _id LIMIT %1").arg(PageRows), {}, 0); }
    void toBottom()
    {
        page(QStringLiteral(
                 "WHERE _id IN (SELECT _id FROM NETADDR ORDER BY _key_TITLE DESC, _id DESC "
                 "LIMIT %1) ORDER BY _key_TITLE, _id")
                 .arg(PageRows),
             {}, -1);
    }
    void locate(const QString& title)
    {
        page(
            QStringLiteral("WHERE _key_TITLE >= ? ORDER BY _key_TITLE, _id LIMIT %1").arg(PageRows),
            {keyText(title)}, 0);
        if (model->rowCount() < PageRows)
            fillFromTheEnd(model->rowCount() > 0 ? idOf(0) : -1);
    }
    void after(const QVariantList& key, int current)
    {
        page(QStringLiteral("WHERE (_key_TITLE, _id) > (?, ?) ORDER BY _key_TITLE, _id LIMIT %1")
                 .arg(PageRows),
             key, current);
    }
    // Down one row: within the page the highlight moves; from its last row
    // the page slides by one.
    void scrollDown()
    {
        const int row = current();
        if (row + 1 < model->rowCount()) {
            select(row + 1);
            return;
        }
        const qint64 last = idOf(row);
        after(keyOf(0), -1);
        if (model->rowCount() < PageRows)
            fillFromTheEnd(last);
    }
    // A page on; short of a page at the end, the last page with the highlight
    // as many rows further down as the page fell short.
    void pageDown()
    {
        const int row = current();
        after(keyOf(model->rowCount() - 1), row);
        if (const int got = model->rowCount(); got < PageRows) {
            toBottom();
            select(std::min(model->rowCount() - 1, row + (PageRows - got)));
        }
    }
};

struct Result
{
    QString action;
    double browse = 0, model = 0; // medians, microseconds
    int rounds = 0;
    int faults = 0; // rounds whose highlighted row was wrong on either side, or never painted
};

// Times one action a round on both sides, taking turns at going first; a
// round starts from prepare(i) (untimed) and its highlighted rows must
// agree with each other and with expected(i) when that names one.
Result compare(const QString& action, int rounds, BrowseSide& ours, ModelSide& theirs,
               const std::function<void(int)>& prepare, const std::function<void(int)>& browseDoes,
               const std::function<void(int)>& modelDoes,
               const std::function<QString(int)>& expected = {})
{
    std::vector<double> a, b;
    Result r{action, 0, 0, rounds, 0};
    for (int i = 0; i < rounds; ++i) {
        prepare(i);
        QCoreApplication::processEvents();
        bench::inTurns(
            i, [&] { a.push_back(toPaint(ours.paints, [&] { browseDoes(i); })); },
            [&] { b.push_back(toPaint(theirs.paints, [&] { modelDoes(i); })); });
        const QString want = expected ? expected(i) : theirs.highlighted();
        const std::vector<qint64> page = ours.records(), theirPage = theirs.pageIds();
        if (a.back() < 0 || b.back() < 0 || ours.highlighted() != theirs.highlighted() ||
            ours.highlighted() != want || want.isEmpty() || page != theirPage) {
            if (r.faults++ == 0)
                std::fprintf(stderr,
                             "%s, round %d: browse %s of %d rows (first %lld), model %s of %d "
                             "rows (first %lld), wanted %s\n",
                             qPrintable(action), i, qPrintable(ours.highlighted()),
                             int(page.size()), page.empty() ? 0LL : page.front(),
                             qPrintable(theirs.highlighted()), int(theirPage.size()),
                             theirPage.empty() ? 0LL : theirPage.front(), qPrintable(want));
        }
    }
    r.browse = bench::median(a);
    r.model = bench::median(b);
    return r;
}

std::vector<Result> run(int items, CountedOpen& opener)
{
    bench::ensureItems(Seed, items);
    std::vector<Result> results;
    BrowseSide ours(opener);
    ModelSide theirs;
    const auto noPrepare = [](int) {};

    // Opening: a new window over the file, to its first painted page. The
    // first open in the process checks the file's keys and builds the
    // thumb's step table; the later ones find both done.
    // The plain window copies the browse window at the size that shows a
    // page of PageRows.
    Result first{QStringLiteral("open, first in the process"), 0, 0, 1, 0};
    first.browse = toPaint(ours.paints, [&] { ours.open(); });
    ours.fitPage();
    const bench::WindowPlan plan = bench::WindowPlan::of(*ours.window);
    first.model = toPaint(theirs.paints, [&] { theirs.open(plan); });
    if (first.browse < 0 || first.model < 0 || ours.highlighted() != theirs.highlighted() ||
        ours.records() != theirs.pageIds())
        first.faults = 1;
    results.push_back(first);
    results.push_back(compare(
        QStringLiteral("open again"), OpenRounds, ours, theirs,
        [&](int) {
            ours.close();
            theirs.close();
        },
        [&](int) { ours.open(); }, [&](int) { theirs.open(plan); }));

    // The key at the bottom, and titles spread over the file.
    theirs.toBottom();
    const QString lastId = theirs.highlighted();
    results.push_back(compare(
        QStringLiteral("to bottom"), Rounds, ours, theirs,
        [&](int) {
            ours.engine().scroll(ListEvent::ToTop);
            theirs.toTop();
        },
        [&](int) { ours.engine().scroll(ListEvent::ToBottom); }, [&](int) { theirs.toBottom(); },
        [&](int) { return lastId; }));

    std::vector<QString> titles;
    for (int i = 0; i < Rounds; ++i)
        titles.push_back(bench::itemTitle(Seed, int((qint64(items) * (i + 1)) / (Rounds + 2))));
    // The title is in the entry as the user typed it; Enter completes it.
    results.push_back(compare(
        QStringLiteral("locate a title"), Rounds, ours, theirs,
        [&](int i) { ours.window->locatorEntry()->setText(titles[size_t(i)]); },
        [&](int i) { ours.engine().entryCompleted(titles[size_t(i)]); },
        [&](int i) { theirs.locate(titles[size_t(i)]); }));

    // Steps from the top, one a round: both sides move on by the same rows.
    ours.engine().scroll(ListEvent::ToTop);
    theirs.toTop();
    results.push_back(compare(
        QStringLiteral("scroll down"), 100, ours, theirs, noPrepare,
        [&](int) { ours.engine().scroll(ListEvent::ScrollDown); },
        [&](int) { theirs.scrollDown(); }));
    results.push_back(compare(
        QStringLiteral("page down"), Rounds, ours, theirs, noPrepare,
        [&](int) { ours.engine().scroll(ListEvent::PageDown); }, [&](int) { theirs.pageDown(); }));

    const int drags[] = {50, 25, 75};
    const QStringList steps = ours.engine().stepTable(1);
    results.push_back(compare(
        QStringLiteral("thumb drag"), Rounds, ours, theirs,
        [&](int) {
            ours.engine().scroll(ListEvent::ToTop);
            theirs.toTop();
        },
        [&](int i) { ours.engine().thumbDragged(drags[i % 3]); },
        [&](int i) { theirs.locate(steps.value(drags[i % 3] - 1)); }));

    std::printf("\n%d items, a page of %d rows (the model's %d), microseconds from the action to "
                "the painted list, medians\n",
                items, ours.window->list()->visibleRows(), theirs.model->rowCount());
    std::printf("| action | browse | QSqlQueryModel | ratio | rounds | faults |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    for (const Result& r : results)
        std::printf("| %s | %.1f | %.1f | %.2f | %d | %d |\n", qPrintable(r.action), r.browse,
                    r.model, r.browse / r.model, r.rounds, r.faults);
    ours.close();
    theirs.close();
    return results;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_browse",
                                   "[FOLDER] [ITEMS ...]",
                                   "The items browse timed to the painted page (defaults: "
                                   "/tmp/koral-bench-browse, 1000 1000000).",
                                   {},
                                   {},
                                   -1});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("/tmp/koral-bench-browse"));
    QList<int> sizes;
    for (int i = 2; i < args.size(); ++i)
        sizes << args[i].toInt();
    if (sizes.isEmpty())
        sizes = {1000, 1000000};

    PrintedMessages presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    int faults = 0, slow = 0;
    const long rssStart = residentKb();
    for (int items : sizes) {
        const QString here = folder + u'/' + QString::number(items);
        QDir().mkpath(here);
        QDir::setCurrent(here);
        for (const Result& r : run(items, opener)) {
            faults += r.faults;
            // The first open in a process is the one that checks the file; a
            // new window may take half as long again as the plain one.
            const bool open = r.action == QLatin1String("open again");
            if (r.action != QLatin1String("open, first in the process") &&
                (r.browse > r.model * (open ? 1.5 : 1.0) || r.browse > 3000))
                ++slow;
        }
        opener.closeAll();
    }
    std::printf("\nVmRSS: %ld kB at the start, %ld kB at the end\n", rssStart, residentKb());
    std::printf("%d rounds with a wrong page or highlighted row, or unpainted; %d actions beyond "
                "their target (a move 1.0x the model, opening 1.5x; 3 ms)\n",
                faults, slow);
    return faults ? 1 : 0;
}
