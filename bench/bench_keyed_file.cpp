// Keyed file services beside the same work done directly in SQLite, in one run.
//   bench_keyed_file [FOLDER] [ITEMS]     (defaults: /tmp/koral-bench-keyed, 1000000)
// The folder keeps the generated NETADDR file between runs.
#include "data_generator.h"

#include "data/dictionary.h"
#include "data/key_collation.h"
#include "data/keyed_file.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>
#include <vector>

using namespace koral;

namespace {

constexpr quint32 Seed = 7;

struct Direct
{
    sqlite3* db = nullptr;
    const FileDecl& decl;
    QString columns;

    explicit Direct(const FileDecl& d, const QString& path) : decl(d)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        registerKeyCollation(db);
        columns = QStringLiteral("_id,_change");
        for (const FieldDecl& f : d.fields)
            columns += u',' + QLatin1String(f.name);
        for (const MemoDecl& m : d.memos)
            columns += u',' + QLatin1String(m.name);
    }
    ~Direct() { sqlite3_close(db); }

    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        return s;
    }

    int readRows(sqlite3_stmt* s) { return bench::readRowsAsQt(s); }
};

void bindText(sqlite3_stmt* s, int i, const QString& t)
{
    const QByteArray u = t.toUtf8();
    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Row
{
    const char* what;
    double ours;
    double direct;
};

// Runs both sides alternately, so that they share the machine's noise.
Row compare(const char* what, int rounds, const std::function<void(int)>& ours,
            const std::function<void(int)>& direct)
{
    std::vector<double> a, b;
    QElapsedTimer t;
    auto time = [&](const std::function<void(int)>& side, int i, std::vector<double>& into) {
        t.start();
        side(i);
        into.push_back(t.nsecsElapsed() / 1000.0);
    };
    // Each side goes first in every other round: the first to touch a key's
    // pages pays for reading them from the disk.
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            time(ours, i, a);
            time(direct, i, b);
        } else {
            time(direct, i, b);
            time(ours, i, a);
        }
    }
    return {what, median(a), median(b)};
}

double addRate(const FileDecl& decl, int count, bool direct)
{
    const QString name = direct ? QStringLiteral("ADDDIRECT") : QStringLiteral("ADDOURS");
    QFile::remove(KeyedFile::pathFor(name));
    KeyedFile f(decl, name);
    f.create();
    f.open();
    QElapsedTimer t;
    QRandomGenerator rng(Seed);
    if (!direct) {
        t.start();
        f.stream();
        for (int n = 0; n < count; ++n) {
            f.buffer().clear();
            f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), bench::itemId(n));
            f.buffer().setValue(QStringLiteral("NET:TITLE"), bench::itemTitle(Seed, n));
            f.buffer().setValue(QStringLiteral("NET:TYPE"),
                                QStringLiteral("Category %1").arg(rng.bounded(50)));
            f.buffer().setValue(QStringLiteral("NET:URL"),
                                QStringLiteral("https://www.%1.example/").arg(n));
            f.add();
            if (n % 5000 == 4999) {
                f.flush();
                f.stream();
            }
        }
        f.flush();
        return count / (t.nsecsElapsed() / 1e9);
    }
    f.close();
    Direct d(decl, KeyedFile::pathFor(name));
    QString cols, marks;
    for (const FieldDecl& fd : decl.fields) {
        cols += QLatin1String(fd.name) + u',';
        marks += QStringLiteral("?,");
    }
    for (const MemoDecl& m : decl.memos) {
        cols += QLatin1String(m.name) + u',';
        marks += QStringLiteral("?,");
    }
    cols.chop(1);
    marks.chop(1);
    sqlite3_stmt* ins =
        d.prepare(QStringLiteral("INSERT INTO NETADDR(%1) VALUES(%2)").arg(cols, marks));
    const int idCol = decl.fieldIndex(QStringLiteral("NETADDR_ID")) + 1;
    const int titleCol = decl.fieldIndex(QStringLiteral("TITLE")) + 1;
    const int typeCol = decl.fieldIndex(QStringLiteral("TYPE")) + 1;
    const int urlCol = int(decl.fields.size()) + decl.memoIndex(QStringLiteral("URL")) + 1;
    t.start();
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    for (int n = 0; n < count; ++n) {
        for (int c = 1; c <= int(decl.fields.size() + decl.memos.size()); ++c) {
            if (c <= int(decl.fields.size()) &&
                decl.fields[size_t(c - 1)].type != FieldType::String)
                sqlite3_bind_int64(ins, c, 0);
            else
                sqlite3_bind_text(ins, c, "", 0, SQLITE_STATIC);
        }
        bindText(ins, idCol, bench::itemId(n));
        bindText(ins, titleCol, bench::itemTitle(Seed, n));
        bindText(ins, typeCol, QStringLiteral("Category %1").arg(rng.bounded(50)));
        bindText(ins, urlCol, QStringLiteral("https://www.%1.example/").arg(n));
        sqlite3_step(ins);
        sqlite3_reset(ins);
        if (n % 5000 == 4999) {
            sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    return count / (t.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("/tmp/koral-bench-keyed"));
    const int items = args.value(2, QStringLiteral("1000000")).toInt();
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    const FileDecl& decl = *Dictionary::file(QStringLiteral("NETADDR"));

    // The add rate on a fresh file with all keys, both ways.
    const int addCount = std::min(items, 100000);
    const double oursRate = addRate(decl, addCount, false);
    const double directRate = addRate(decl, addCount, true);
    std::printf("add, %d records into an empty file with %zu keys: ours %.0f/s, direct %.0f/s, "
                "ratio %.2f\n",
                addCount, decl.keys.size(), oursRate, directRate, directRate / oursRate);

    bench::ensureItems(Seed, items);

    KeyedFile f(decl);
    if (f.open() != 0) {
        std::fprintf(stderr, "open: %d %s\n", f.errorCode(), qPrintable(f.errorText()));
        return 1;
    }
    Direct d(decl, f.path());
    const QString all = QStringLiteral("SELECT %1 FROM NETADDR ").arg(d.columns);
    sqlite3_stmt* first = d.prepare(all + QStringLiteral("ORDER BY TITLE, _id LIMIT 20"));
    sqlite3_stmt* last = d.prepare(all + QStringLiteral("ORDER BY TITLE DESC, _id DESC LIMIT 20"));
    sqlite3_stmt* fwd =
        d.prepare(all + QStringLiteral("WHERE TITLE >= ? ORDER BY TITLE, _id LIMIT 20"));
    sqlite3_stmt* back =
        d.prepare(all + QStringLiteral("WHERE TITLE <= ? ORDER BY TITLE DESC, _id DESC LIMIT 20"));
    sqlite3_stmt* byId = d.prepare(all + QStringLiteral("WHERE NETADDR_ID = ? LIMIT 1"));
    QString sets;
    for (const FieldDecl& fd : decl.fields)
        sets += QLatin1String(fd.name) + QStringLiteral("=?,");
    for (const MemoDecl& m : decl.memos)
        sets += QLatin1String(m.name) + QStringLiteral("=?,");
    sqlite3_stmt* upd = d.prepare(
        QStringLiteral("UPDATE NETADDR SET %1 _change=_change+1 WHERE _id=? AND _change=?")
            .arg(sets));

    QRandomGenerator rng(99);
    std::vector<int> picks;
    for (int i = 0; i < 400; ++i)
        picks.push_back(int(rng.bounded(items)));
    const int rounds = int(picks.size());
    int rows = 0;
    std::vector<Row> table;

    table.push_back(compare(
        "first 20 by NET:TITLEKEY", rounds,
        [&](int) {
            f.set(QStringLiteral("NET:TITLEKEY"));
            for (int i = 0; i < 20; ++i)
                rows += f.next() == 0;
        },
        [&](int) { rows += d.readRows(first); }));

    table.push_back(compare(
        "20 forward from a title in the middle", rounds,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:TITLE"),
                                bench::itemTitle(Seed, picks[size_t(i)]));
            f.setFromBuffer(QStringLiteral("NET:TITLEKEY"));
            for (int k = 0; k < 20; ++k)
                rows += f.next() == 0;
        },
        [&](int i) {
            bindText(fwd, 1, bench::itemTitle(Seed, picks[size_t(i)]));
            rows += d.readRows(fwd);
        }));

    table.push_back(compare(
        "20 backward from a title in the middle", rounds,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:TITLE"),
                                bench::itemTitle(Seed, picks[size_t(i)]));
            f.setFromBuffer(QStringLiteral("NET:TITLEKEY"));
            for (int k = 0; k < 20; ++k)
                rows += f.previous() == 0;
        },
        [&](int i) {
            bindText(back, 1, bench::itemTitle(Seed, picks[size_t(i)]));
            rows += d.readRows(back);
        }));

    // A category shared by about 20,000 items: 20 from an item in its middle.
    sqlite3_stmt* inCategory =
        d.prepare(all + QStringLiteral("WHERE TYPE = ? AND _id > ? ORDER BY TYPE, _id LIMIT 20"));
    std::vector<Position> middles;
    for (int i = 0; i < rounds; ++i) {
        f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), bench::itemId(picks[size_t(i)]));
        f.get(QStringLiteral("NET:NetAddrIDKey"));
        Position p = f.keyPosition(QStringLiteral("NET:TYPEKEY"));
        p.row = f.currentRow();
        middles.push_back(p);
    }
    table.push_back(compare(
        "20 within a category, from an item in its middle", rounds,
        [&](int i) {
            const Position& p = middles[size_t(i)];
            f.setWithin(QStringLiteral("NET:TYPEKEY"), {p.values.value(0)});
            f.reset(p);
            f.next(); // the item itself
            for (int k = 0; k < 20; ++k)
                rows += f.next() == 0;
        },
        [&](int i) {
            bindText(inCategory, 1, middles[size_t(i)].values.value(0).toString());
            sqlite3_bind_int64(inCategory, 2, middles[size_t(i)].row);
            rows += d.readRows(inCategory);
        }));

    table.push_back(compare(
        "last 20 by NET:TITLEKEY", rounds,
        [&](int) {
            f.set(QStringLiteral("NET:TITLEKEY"));
            for (int i = 0; i < 20; ++i)
                rows += f.previous() == 0;
        },
        [&](int) { rows += d.readRows(last); }));

    table.push_back(compare(
        "get by NET:NetAddrIDKey", rounds,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), bench::itemId(picks[size_t(i)]));
            rows += f.get(QStringLiteral("NET:NetAddrIDKey")) == 0;
        },
        [&](int i) {
            bindText(byId, 1, bench::itemId(picks[size_t(i)]));
            rows += d.readRows(byId);
        }));

    table.push_back(compare(
        "watch, get and put", rounds / 4,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), bench::itemId(picks[size_t(i)]));
            f.watch();
            f.get(QStringLiteral("NET:NetAddrIDKey"));
            f.buffer().setValue(QStringLiteral("NET:USERDEF02"),
                                QStringLiteral("changed %1").arg(i));
            rows += f.put() == 0;
        },
        [&](int i) {
            bindText(byId, 1, bench::itemId(picks[size_t(i) + 1]));
            qint64 id = 0, change = 0;
            std::vector<QVariant> values;
            if (sqlite3_step(byId) == SQLITE_ROW) {
                id = sqlite3_column_int64(byId, 0);
                change = sqlite3_column_int64(byId, 1);
                for (int col = 2; col < sqlite3_column_count(byId); ++col)
                    values.push_back(sqlite3_column_type(byId, col) == SQLITE_TEXT
                                         ? QVariant(QString::fromUtf8(reinterpret_cast<const char*>(
                                               sqlite3_column_text(byId, col))))
                                         : QVariant(qint64(sqlite3_column_int64(byId, col))));
            }
            sqlite3_reset(byId);
            values[size_t(decl.fieldIndex(QStringLiteral("USERDEF02")))] =
                QStringLiteral("changed %1").arg(i);
            int c = 1;
            for (const QVariant& v : values) {
                if (v.userType() == QMetaType::QString)
                    bindText(upd, c++, v.toString());
                else
                    sqlite3_bind_int64(upd, c++, v.toLongLong());
            }
            sqlite3_bind_int64(upd, c++, id);
            sqlite3_bind_int64(upd, c++, change);
            if (sqlite3_step(upd) != SQLITE_DONE || sqlite3_changes(d.db) != 1)
                std::fprintf(stderr, "direct put failed: %s\n", sqlite3_errmsg(d.db));
            sqlite3_reset(upd);
        }));

    std::printf("\n%d items, medians over %d rounds (put: %d), microseconds\n", items, rounds,
                rounds / 4);
    std::printf("| action | keyed file | direct SQLite | ratio |\n|---|---:|---:|---:|\n");
    for (const Row& r : table)
        std::printf("| %s | %.1f | %.1f | %.2f |\n", r.what, r.ours, r.direct, r.ours / r.direct);
    std::printf("(rows read: %d)\n", rows);
    for (sqlite3_stmt* s : {first, last, fwd, back, byId, upd, inCategory})
        sqlite3_finalize(s);
    return 0;
}
