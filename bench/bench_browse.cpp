// The items browse over NETADDR beside direct SQLite reads of the same rows and
// beside a QSqlQueryModel in a QTableView that scrolls to its last row.
//   bench_browse [FOLDER] [ITEMS]     (defaults: /tmp/koral-bench-browse, 1000000)
// The folder keeps the generated files between runs. Run it once per size to
// compare resident memory: VmRSS is read from /proc/self/status.
#include "data_generator.h"

#include "data/dictionary.h"
#include "data/key_collation.h"
#include "engine/widgets/browse_list_control.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <sqlite3.h>
#include <vector>

using namespace koral;

namespace {

constexpr quint32 Seed = 7;
constexpr int PageRows = 20;

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct NoForm : FormCaller
{
    QCoro::Task<FormResult> callForm(int) override { co_return FormResult{}; }
};

struct NoHost : BrowseHost
{
    int popup(const QString&) override { return 0; }
    void requestClose() override {}
    void postNewSelection() override {}
    void stateChanged() override {}
};

// Messages go to the standard error output.
struct PrintedMessages : MessagePresenter
{
    int present(const MessageRequest& r) override
    {
        std::fprintf(stderr, "message %s: %s\n", qPrintable(r.caption), qPrintable(r.text));
        return r.defaultButton;
    }
    void halt(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

// The direct side: the same rows through prepared keyset statements.
struct Direct
{
    sqlite3* db = nullptr;
    sqlite3_stmt *first = nullptr, *last = nullptr, *from = nullptr, *after = nullptr;
    explicit Direct(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        registerKeyCollation(db);
        const FileDecl& d = *Dictionary::file(QStringLiteral("NETADDR"));
        QString cols = QStringLiteral("_id");
        for (const FieldDecl& f : d.fields)
            cols += u',' + QLatin1String(f.name);
        for (const MemoDecl& m : d.memos)
            cols += u',' + QLatin1String(m.name);
        const QString all = QStringLiteral("SELECT %1 FROM NETADDR ").arg(cols);
        // In the title key's order: by its key column, the folded title.
        first = prepare(all + QStringLiteral("ORDER BY _key_TITLE, _id LIMIT %1").arg(PageRows));
        last = prepare(all +
                       QStringLiteral("ORDER BY _key_TITLE DESC, _id DESC LIMIT %1").arg(PageRows));
        from =
            prepare(all + QStringLiteral("WHERE _key_TITLE >= ? ORDER BY _key_TITLE, _id LIMIT %1")
                              .arg(PageRows));
        after = prepare(all + QStringLiteral("WHERE (_key_TITLE, _id) > (?, ?) ORDER BY "
                                             "_key_TITLE, _id LIMIT ?"));
    }
    ~Direct()
    {
        for (sqlite3_stmt* s : {first, last, from, after})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        return s;
    }
    // Reads every column of every row as a Qt program would hold it; keeps
    // the last row's title and id for the next keyset read.
    QString lastTitle;
    qint64 lastId = 0;
    int read(sqlite3_stmt* s)
    {
        std::vector<QVariant> row;
        const int n = bench::readRowsAsQt(s, &row);
        if (n > 0) {
            lastId = row[0].toLongLong();
            lastTitle = keyText(row[11].toString()); // TITLE: the eleventh field
        }
        return n;
    }
    int readAfter(int count)
    {
        const QByteArray t = lastTitle.toUtf8();
        sqlite3_bind_text(after, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(after, 2, lastId);
        sqlite3_bind_int(after, 3, count);
        return read(after);
    }
    int readFrom(const QString& title)
    {
        const QByteArray t = keyText(title).toUtf8();
        sqlite3_bind_text(from, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return read(from);
    }
};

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

struct Row
{
    QString what;
    int count;
    double ours; // microseconds for the whole group
    double direct;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("/tmp/koral-bench-browse"));
    const int items = args.value(2, QStringLiteral("1000000")).toInt();
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    bench::ensureItems(Seed, items);
    const long rssStart = residentKb();

    DataContext context(Edition::Full);
    NoForm form;
    NoHost host;
    BrowseListControl list;
    list.setColumns(ListFormatParser::parse(itemsDecl().format).columns);
    PrintedMessages presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    list.show();
    for (int h = 20 * PageRows; list.visibleRows() < PageRows; h += 4) {
        list.resize(1600, h);
        app.processEvents();
    }
    Direct direct(KeyedFile::pathFor(QStringLiteral("NETADDR")));
    const QString title = bench::itemTitle(Seed, items / 3);

    QElapsedTimer t;
    std::vector<Row> table;
    auto measure = [&](const QString& what, int count, const std::function<void()>& ours,
                       const std::function<void()>& theirs) {
        t.start();
        ours();
        const double a = t.nsecsElapsed() / 1000.0;
        t.start();
        theirs();
        const double b = t.nsecsElapsed() / 1000.0;
        table.push_back({what, count, a, b});
    };

    std::unique_ptr<BrowseEngine> engine;
    measure(
        QStringLiteral("open with the first page"), 1,
        [&] {
            engine = std::make_unique<BrowseEngine>(itemsDecl(), context, opener, list, form, host);
            list.setEngine(engine.get());
            list.setColumns(engine->columns());
            engine->open(0);
            engine->windowOpened();
        },
        [&] {
            // The direct side opens its own connection too.
            Direct fresh(KeyedFile::pathFor(QStringLiteral("NETADDR")));
            fresh.read(fresh.first);
        });
    // A browse closed and opened again in the same process (the counted open
    // opens the file anew each time; the step table is the process's).
    constexpr int Reopens = 10;
    measure(
        QStringLiteral("open again"), Reopens,
        [&] {
            for (int i = 0; i < Reopens; ++i) {
                engine->close();
                engine =
                    std::make_unique<BrowseEngine>(itemsDecl(), context, opener, list, form, host);
                list.setEngine(engine.get());
                engine->open(0);
                engine->windowOpened();
            }
        },
        [&] {
            for (int i = 0; i < Reopens; ++i) {
                Direct fresh(KeyedFile::pathFor(QStringLiteral("NETADDR")));
                fresh.read(fresh.first);
            }
        });
    const int rows = int(engine->queue().size());
    // Single actions are repeated: each round starts from the same place
    // (untimed), and the two sides take turns at going first, so that neither
    // always pays for reading cold pages.
    constexpr int Rounds = 31;
    auto repeated = [&](const QString& what, const std::function<void(int)>& prepare,
                        const std::function<void(int)>& ours,
                        const std::function<void(int)>& theirs) {
        std::vector<double> a, b;
        auto time = [&](const std::function<void(int)>& side, int i, std::vector<double>& into) {
            t.start();
            side(i);
            into.push_back(t.nsecsElapsed() / 1000.0);
        };
        for (int i = 0; i < Rounds; ++i) {
            prepare(i);
            if (i % 2) {
                time(theirs, i, b);
                time(ours, i, a);
            } else {
                time(ours, i, a);
                time(theirs, i, b);
            }
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        table.push_back({what + QStringLiteral(" (median of %1)").arg(Rounds), 1, a[a.size() / 2],
                         b[b.size() / 2]});
    };
    repeated(
        QStringLiteral("to bottom"), [&](int) { engine->scroll(ListEvent::ToTop); },
        [&](int) { engine->scroll(ListEvent::ToBottom); }, [&](int) { direct.read(direct.last); });
    std::vector<QString> titles;
    for (int i = 0; i < Rounds; ++i)
        titles.push_back(bench::itemTitle(Seed, int((qint64(items) * (i + 1)) / (Rounds + 2))));
    repeated(
        QStringLiteral("locate a title"), [&](int) {},
        [&](int i) { engine->entryCompleted(titles[size_t(i)]); },
        [&](int i) { direct.readFrom(titles[size_t(i)]); });
    engine->entryCompleted(title);
    const bool located = engine->queue().front().texts.value(2) == title.left(200);
    engine->scroll(ListEvent::ToTop);
    direct.read(direct.first);
    // One step a round: both sides move on by the same rows, taking turns at
    // reading them first.
    auto stepwise = [&](const QString& what, int rounds, const std::function<void()>& ours,
                        const std::function<void()>& theirs) {
        std::vector<double> a, b;
        for (int i = 0; i < rounds; ++i) {
            auto time = [&](const std::function<void()>& side, std::vector<double>& into) {
                t.start();
                side();
                into.push_back(t.nsecsElapsed() / 1000.0);
            };
            if (i % 2) {
                time(theirs, b);
                time(ours, a);
            } else {
                time(ours, a);
                time(theirs, b);
            }
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        table.push_back({what + QStringLiteral(" (median of %1)").arg(rounds), 1, a[a.size() / 2],
                         b[b.size() / 2]});
    };
    stepwise(
        QStringLiteral("scroll down"), 100, [&] { engine->scroll(ListEvent::ScrollDown); },
        [&] { direct.readAfter(1); });
    stepwise(
        QStringLiteral("page down"), 21, [&] { engine->scroll(ListEvent::PageDown); },
        [&] { direct.readAfter(PageRows); });
    const int drags[] = {50, 25, 75};
    const auto steps = engine->stepTable(1);
    repeated(
        QStringLiteral("thumb drag"), [&](int) { engine->scroll(ListEvent::ToTop); },
        [&](int i) { engine->thumbDragged(drags[i % 3]); },
        [&](int i) { direct.readFrom(steps.value(drags[i % 3] - 1)); });
    const long rssBrowse = residentKb();

    // What a plain Qt program does: a query model over the table in a view
    // that scrolls to its last row.
    long rssModel = 0;
    double modelOpen = 0, modelBottom = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(KeyedFile::pathFor(QStringLiteral("NETADDR")));
        db.open();
        registerKeyCollation(*static_cast<sqlite3**>(db.driver()->handle().data()));
        auto* model = new QSqlQueryModel;
        QTableView view;
        view.resize(600, 22 * PageRows);
        view.setModel(model);
        view.show();
        t.start();
        model->setQuery(
            QSqlQuery(QStringLiteral("SELECT NETADDR_ID, FOLLOW_UP_DATE, TITLE, TYPE, NOTE, URL, "
                                     "SHORT_DESCRIPTION FROM NETADDR ORDER BY _key_TITLE, _id"),
                      db));
        app.processEvents();
        modelOpen = t.nsecsElapsed() / 1000.0;
        t.start();
        while (model->canFetchMore())
            model->fetchMore();
        view.scrollToBottom();
        app.processEvents();
        modelBottom = t.nsecsElapsed() / 1000.0;
        rssModel = residentKb();
        delete model;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    std::printf("\n%d items, page of %d rows of %d (%s), microseconds per action\n", items, rows,
                list.visibleRows(), located ? "locate found the title" : "LOCATE MISSED");
    std::printf("| action | browse | direct SQLite | ratio |\n|---|---:|---:|---:|\n");
    for (const Row& r : table)
        std::printf("| %s%s | %.1f | %.1f | %.2f |\n", qPrintable(r.what),
                    r.count > 1 ? qPrintable(QStringLiteral(" (each of %1)").arg(r.count)) : "",
                    r.ours / r.count, r.direct / r.count, r.ours / r.direct);
    std::printf("| QSqlQueryModel: first page | %.1f | | |\n", modelOpen);
    std::printf("| QSqlQueryModel: to the last row | %.1f | | %.0fx the browse's to bottom |\n",
                modelBottom, modelBottom / table[2].ours);
    std::printf("\nVmRSS: %ld kB before the browse, %ld kB after its actions (+%ld kB); "
                "after the query model reached its last row %ld kB (+%ld kB)\n",
                rssStart, rssBrowse, rssBrowse - rssStart, rssModel, rssModel - rssBrowse);
    return 0;
}
