// Keyed file services beside the same work done directly in SQLite, in one run.
//   bench_keyed_file [FOLDER] [ITEMS]     (defaults: /tmp/koral-bench-keyed, 1000000)
// The folder keeps the generated NETADDR file between runs.
#include "command_line.h"
#include "data_generator.h"

#include "data/dictionary.h"
#include "data/key_collation.h"
#include "data/keyed_file.h"
#include "data/store/sqlite/sqlite_functions.h"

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
    ~Direct() { close(); }
    void close()
    {
        sqlite3_close(db);
        db = nullptr;
    }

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

// What a side of a round got: the rows read and the row of the last one
// (for a write, what reading the record back afterwards finds).
struct Outcome
{
    int rows = 0;
    qint64 last = 0;
    bool operator==(const Outcome&) const = default;
};

int g_mismatches = 0;

// Runs both sides alternately, so that they share the machine's noise, and
// checks every round that both got the same.
// A write's outcome must show it done (expectRows 1).
Row compare(const char* what, int rounds, const std::function<Outcome(int)>& ours,
            const std::function<Outcome(int)>& direct, int expectRows = 0)
{
    std::vector<double> a, b;
    QElapsedTimer t;
    auto time = [&](const std::function<Outcome(int)>& side, int i, std::vector<double>& into) {
        t.start();
        const Outcome o = side(i);
        into.push_back(t.nsecsElapsed() / 1000.0);
        return o;
    };
    // Each side goes first in every other round: the first to touch a key's
    // pages pays for reading them from the disk.
    for (int i = 0; i < rounds; ++i) {
        Outcome x, y;
        if (i % 2 == 0) {
            x = time(ours, i, a);
            y = time(direct, i, b);
        } else {
            y = time(direct, i, b);
            x = time(ours, i, a);
        }
        if (!(x == y) || x.rows < expectRows) {
            if (++g_mismatches <= 5)
                std::fprintf(
                    stderr, "%s, round %d: keyed file %d rows (last %lld), direct %d (last %lld)\n",
                    what, i, x.rows, static_cast<long long>(x.last), y.rows,
                    static_cast<long long>(y.last));
        }
    }
    return {what, median(a), median(b)};
}

// The direct side's rows of a statement.
Outcome readDirect(sqlite3_stmt* s)
{
    std::vector<QVariant> row;
    const int n = bench::readRowsAsQt(s, &row);
    return {n, n > 0 ? row[0].toLongLong() : 0};
}

// Up to count steps of the keyed file, with the last row read.
Outcome readOurs(KeyedFile& f, int count, bool forward = true)
{
    Outcome o;
    for (int i = 0; i < count && (forward ? f.next() : f.previous()) == NoError; ++i) {
        ++o.rows;
        o.last = f.currentRow();
    }
    return o;
}

// NETADDR as files were before key columns: the collation on every text
// column, the keys over the fields. Copied from the current file, with its
// size and how the first open converts it.
void earlierLayoutSizes(const FileDecl& decl, const QString& current)
{
    const QString name = QStringLiteral("EARLIER");
    const QString path = KeyedFile::pathFor(name);
    auto sizeOf = [](const QString& file) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT page_size * page_count, page_size * (page_count - "
                           "freelist_count) FROM pragma_page_size, pragma_page_count, "
                           "pragma_freelist_count",
                           -1, &s, nullptr);
        qint64 file_ = 0, used = 0;
        if (sqlite3_step(s) == SQLITE_ROW) {
            file_ = sqlite3_column_int64(s, 0);
            used = sqlite3_column_int64(s, 1);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return std::pair{file_, used};
    };
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    registerKeyCollation(db);
    QString cols =
        QStringLiteral("\"_id\" INTEGER PRIMARY KEY, \"_change\" INTEGER NOT NULL DEFAULT 0");
    QString names = QStringLiteral("_id,_change");
    for (const FieldDecl& f : decl.fields) {
        const bool text = f.type == FieldType::String || f.type == FieldType::CString;
        cols += QStringLiteral(",\"%1\" %2")
                    .arg(QLatin1String(f.name),
                         text ? QStringLiteral("TEXT NOT NULL DEFAULT '' COLLATE KEYTEXT")
                              : QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        names += u',' + QLatin1String(f.name);
    }
    for (const MemoDecl& m : decl.memos) {
        cols += QStringLiteral(",\"%1\" TEXT NOT NULL DEFAULT ''").arg(QLatin1String(m.name));
        names += u',' + QLatin1String(m.name);
    }
    QString sql = QStringLiteral("PRAGMA journal_mode=DELETE; BEGIN; CREATE TABLE \"NETADDR\"(%1);")
                      .arg(cols);
    sql += QStringLiteral(
               "ATTACH '%1' AS cur; INSERT INTO main.NETADDR(%2) SELECT %2 FROM cur.NETADDR;")
               .arg(current, names);
    for (const KeyDecl& k : decl.keys) {
        QStringList kc;
        for (const char* c : k.components)
            kc << QStringLiteral("\"%1\"").arg(QLatin1String(c));
        sql += QStringLiteral("CREATE %1INDEX \"%2\" ON \"NETADDR\"(%3);")
                   .arg(k.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(k.label),
                        kc.join(u','));
    }
    sql += QStringLiteral("COMMIT; DETACH cur;");
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
        std::fprintf(stderr, "earlier layout: %s\n", err);
    sqlite3_free(err);
    sqlite3_close(db);
    const auto before = sizeOf(path);
    const auto now = sizeOf(current);
    QElapsedTimer t;
    t.start();
    KeyedFile earlier(decl, name);
    const ErrorCode rc = earlier.open();
    const double seconds = t.nsecsElapsed() / 1e9;
    const qint64 records = earlier.records();
    earlier.close();
    const auto after = sizeOf(path);
    std::printf("\nsize of NETADDR, %lld records, MB (file / pages in use):\n"
                "  earlier layout (collation on the text columns): %.1f / %.1f\n"
                "  converted on first open (%.1f s, result %d): %.1f / %.1f\n"
                "  made with key columns by the keyed file services: %.1f / %.1f\n",
                static_cast<long long>(records), before.first / 1e6, before.second / 1e6, seconds,
                codeNumber(rc), after.first / 1e6, after.second / 1e6, now.first / 1e6, now.second / 1e6);
    QFile::remove(path);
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
    // The key columns, filled as the keyed file fills them.
    std::vector<int> keyed; // field index of each key column, in the table's order
    for (size_t i = 0; i < decl.fields.size(); ++i)
        for (const KeyDecl& k : decl.keys)
            if (keyIndexColumns(decl, k).contains(QStringLiteral("_key_") +
                                                  QLatin1String(decl.fields[i].name))) {
                keyed.push_back(int(i));
                cols += QStringLiteral("_key_") + QLatin1String(decl.fields[i].name) + u',';
                marks += QStringLiteral("?,");
                break;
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
            // (key columns are bound below)
            if (c <= int(decl.fields.size()) &&
                decl.fields[size_t(c - 1)].type != FieldType::String)
                sqlite3_bind_int64(ins, c, 0);
            else
                sqlite3_bind_text(ins, c, "", 0, SQLITE_STATIC);
        }
        const QString type = QStringLiteral("Category %1").arg(rng.bounded(50));
        bindText(ins, idCol, bench::itemId(n));
        bindText(ins, titleCol, bench::itemTitle(Seed, n));
        bindText(ins, typeCol, type);
        bindText(ins, urlCol, QStringLiteral("https://www.%1.example/").arg(n));
        for (size_t k = 0; k < keyed.size(); ++k) {
            const int field = keyed[k] + 1;
            const int col = int(decl.fields.size() + decl.memos.size() + k) + 1;
            bindText(ins, col,
                     keyText(field == idCol      ? bench::itemId(n)
                             : field == titleCol ? bench::itemTitle(Seed, n)
                             : field == typeCol  ? type
                                                 : QString()));
        }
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
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_keyed_file",
                                   "[FOLDER] [ITEMS]",
                                   "Keyed file services beside the same work in SQLite (defaults: "
                                   "/tmp/koral-bench-keyed, 1000000).",
                                   {},
                                   {},
                                   2});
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
    if (f.open() != NoError) {
        std::fprintf(stderr, "open: %d %s\n", codeNumber(f.errorCode()), qPrintable(f.errorText()));
        return 1;
    }
    Direct d(decl, f.path());
    const QString all = QStringLiteral("SELECT %1 FROM NETADDR ").arg(d.columns);
    // The direct side orders and seeks by the key columns, as any SQLite
    // program would that wants the program's order.
    sqlite3_stmt* first = d.prepare(all + QStringLiteral("ORDER BY _key_TITLE, _id LIMIT 20"));
    sqlite3_stmt* last =
        d.prepare(all + QStringLiteral("ORDER BY _key_TITLE DESC, _id DESC LIMIT 20"));
    sqlite3_stmt* fwd =
        d.prepare(all + QStringLiteral("WHERE _key_TITLE >= ? ORDER BY _key_TITLE, _id LIMIT 20"));
    sqlite3_stmt* back = d.prepare(
        all + QStringLiteral("WHERE _key_TITLE <= ? ORDER BY _key_TITLE DESC, _id DESC LIMIT 20"));
    sqlite3_stmt* byId = d.prepare(all + QStringLiteral("WHERE _key_NETADDR_ID = ? LIMIT 1"));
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
    std::vector<Row> table;

    table.push_back(compare(
        "first 20 by NET:TITLEKEY", rounds,
        [&](int) {
            f.set(QStringLiteral("NET:TITLEKEY"));
            return readOurs(f, 20);
        },
        [&](int) { return readDirect(first); }));

    table.push_back(compare(
        "20 forward from a title in the middle", rounds,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:TITLE"),
                                bench::itemTitle(Seed, picks[size_t(i)]));
            f.setFromBuffer(QStringLiteral("NET:TITLEKEY"));
            return readOurs(f, 20);
        },
        [&](int i) {
            bindText(fwd, 1, keyText(bench::itemTitle(Seed, picks[size_t(i)])));
            return readDirect(fwd);
        }));

    table.push_back(compare(
        "20 backward from a title in the middle", rounds,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:TITLE"),
                                bench::itemTitle(Seed, picks[size_t(i)]));
            f.setFromBuffer(QStringLiteral("NET:TITLEKEY"));
            return readOurs(f, 20, false);
        },
        [&](int i) {
            bindText(back, 1, keyText(bench::itemTitle(Seed, picks[size_t(i)])));
            return readDirect(back);
        }));

    // A category shared by about 20,000 items: 20 from an item in its middle.
    sqlite3_stmt* inCategory = d.prepare(
        all + QStringLiteral("WHERE _key_TYPE = ? AND _id > ? ORDER BY _key_TYPE, _id LIMIT 20"));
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
            return readOurs(f, 20);
        },
        [&](int i) {
            bindText(inCategory, 1, middles[size_t(i)].values.value(0).toString());
            sqlite3_bind_int64(inCategory, 2, middles[size_t(i)].row);
            return readDirect(inCategory);
        }));

    table.push_back(compare(
        "last 20 by NET:TITLEKEY", rounds,
        [&](int) {
            f.set(QStringLiteral("NET:TITLEKEY"));
            return readOurs(f, 20, false);
        },
        [&](int) { return readDirect(last); }));

    table.push_back(compare(
        "get by NET:NetAddrIDKey", rounds,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), bench::itemId(picks[size_t(i)]));
            const bool found = f.get(QStringLiteral("NET:NetAddrIDKey")) == NoError;
            return Outcome{found ? 1 : 0, found ? f.currentRow() : 0};
        },
        [&](int i) {
            bindText(byId, 1, keyText(bench::itemId(picks[size_t(i)])));
            return readDirect(byId);
        }));

    // Whether a record's USERDEF02 holds a value, read back after a write
    // (the same read on both sides).
    sqlite3_stmt* readBack =
        d.prepare(QStringLiteral("SELECT _change, USERDEF02 = ? FROM NETADDR WHERE _id = ?"));
    auto written = [&](qint64 row, const QString& value) {
        bindText(readBack, 1, value);
        sqlite3_bind_int64(readBack, 2, row);
        // Each side writes its own record: the outcome is whether it holds
        // what was written.
        Outcome o;
        if (sqlite3_step(readBack) == SQLITE_ROW && sqlite3_column_int(readBack, 1) == 1)
            o.rows = 1;
        sqlite3_reset(readBack);
        return o;
    };

    table.push_back(compare(
        "watch, get and put", rounds / 4,
        [&](int i) {
            f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), bench::itemId(picks[size_t(i)]));
            f.watch();
            f.get(QStringLiteral("NET:NetAddrIDKey"));
            const QString value = QStringLiteral("changed %1").arg(i);
            f.buffer().setValue(QStringLiteral("NET:USERDEF02"), value);
            return f.put() == NoError ? written(f.currentRow(), value) : Outcome{};
        },
        [&](int i) {
            bindText(byId, 1, keyText(bench::itemId(picks[size_t(i) + 1])));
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
            const QString value = QStringLiteral("changed %1").arg(i);
            values[size_t(decl.fieldIndex(QStringLiteral("USERDEF02")))] = value;
            int c = 1;
            for (const QVariant& v : values) {
                if (v.userType() == QMetaType::QString)
                    bindText(upd, c++, v.toString());
                else
                    sqlite3_bind_int64(upd, c++, v.toLongLong());
            }
            sqlite3_bind_int64(upd, c++, id);
            sqlite3_bind_int64(upd, c++, change);
            const bool ok = sqlite3_step(upd) == SQLITE_DONE && sqlite3_changes(d.db) == 1;
            sqlite3_reset(upd);
            return ok ? written(id, value) : Outcome{};
        },
        1));

    // A put of one changed field beside a direct UPDATE of that one column,
    // on the same record: one commit each, then 100 in one transaction.
    sqlite3_stmt* oneColumn = d.prepare(
        QStringLiteral("UPDATE NETADDR SET USERDEF03 = ?, _change = _change + 1 WHERE _id = ?"));
    f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), bench::itemId(picks[0]));
    f.get(QStringLiteral("NET:NetAddrIDKey"));
    const qint64 putRow = f.currentRow();
    auto putOurs = [&](const QString& value) {
        f.buffer().setValue(QStringLiteral("NET:USERDEF03"), value);
        return f.put() == NoError;
    };
    auto putDirect = [&](const QString& value) {
        bindText(oneColumn, 1, value);
        sqlite3_bind_int64(oneColumn, 2, putRow);
        const bool ok = sqlite3_step(oneColumn) == SQLITE_DONE && sqlite3_changes(d.db) == 1;
        sqlite3_reset(oneColumn);
        return ok;
    };
    sqlite3_stmt* readBack3 =
        d.prepare(QStringLiteral("SELECT USERDEF03 = ? FROM NETADDR WHERE _id = ?"));
    auto holds = [&](const QString& value) {
        bindText(readBack3, 1, value);
        sqlite3_bind_int64(readBack3, 2, putRow);
        const bool ok = sqlite3_step(readBack3) == SQLITE_ROW && sqlite3_column_int(readBack3, 0);
        sqlite3_reset(readBack3);
        return ok ? Outcome{1, putRow} : Outcome{};
    };
    table.push_back(compare(
        "put of one changed field (one commit)", rounds / 4,
        [&](int i) {
            const QString v = QStringLiteral("ours %1").arg(i);
            return putOurs(v) ? holds(v) : Outcome{};
        },
        [&](int i) {
            const QString v = QStringLiteral("direct %1").arg(i);
            return putDirect(v) ? holds(v) : Outcome{};
        },
        1));
    table.push_back(compare(
        "100 puts of one changed field in one transaction", rounds / 4,
        [&](int i) {
            f.stream();
            bool ok = true;
            for (int k = 0; k < 100; ++k)
                ok = putOurs(QStringLiteral("ours %1.%2").arg(i).arg(k)) && ok;
            ok = f.flush() == NoError && ok;
            return ok ? holds(QStringLiteral("ours %1.99").arg(i)) : Outcome{};
        },
        [&](int i) {
            sqlite3_exec(d.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            bool ok = true;
            for (int k = 0; k < 100; ++k)
                ok = putDirect(QStringLiteral("direct %1.%2").arg(i).arg(k)) && ok;
            ok = sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
            return ok ? holds(QStringLiteral("direct %1.99").arg(i)) : Outcome{};
        },
        1));

    std::printf("\n%d items, medians over %d rounds (put: %d), microseconds\n", items, rounds,
                rounds / 4);
    std::printf("| action | keyed file | direct SQLite | ratio |\n|---|---:|---:|---:|\n");
    for (const Row& r : table)
        std::printf("| %s | %.1f | %.1f | %.2f |\n", r.what, r.ours, r.direct, r.ours / r.direct);
    std::printf("rounds where the two sides differed: %d\n", g_mismatches);
    for (sqlite3_stmt* s :
         {first, last, fwd, back, byId, upd, inCategory, readBack, oneColumn, readBack3})
        sqlite3_finalize(s);
    f.close();
    d.close();
    earlierLayoutSizes(decl, KeyedFile::pathFor(QStringLiteral("NETADDR")));
    return g_mismatches == 0 ? 0 : 1;
}
