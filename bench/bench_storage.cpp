// Storage benchmarks: open-and-check of a large file, the integrity delete of
// a large item, renaming a much-used category, and the NETFILES upgrade beside
// a direct SQLite copy of the same data.
//
//   build/bench/bench_storage [folder] [records]
//
// folder defaults to a new temporary folder, records (version-1 NETFILES) to
// 1000000.
#include "command_line.h"
#include "data/integrity.h"
#include "data/key_collation.h"
#include "data/store/sqlite/sqlite_functions.h"
#include "data/upgrade.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace koral;

namespace {

double seconds(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

void fillNetFilesV1(int count)
{
    KeyedFile f(*Dictionary::upgradeLayout(QStringLiteral("V1_NET1")), QStringLiteral("NETFILES"));
    check(f.create() == 0 && f.open() == 0, "create v1");
    f.stream();
    for (int i = 0; i < count; ++i) {
        RecordBuffer& b = f.buffer();
        b.clear();
        b.setText(0, QStringLiteral("F%1").arg(i, 8, 10, QLatin1Char('0')));
        b.setText(1, QStringLiteral("A%1").arg(i % 100000));
        b.setText(4, QStringLiteral("title of file %1").arg(i));
        b.setLong(5, 80000 + i % 3000);
        b.setLong(6, 80000 + i % 3000);
        b.setText(8, QStringLiteral("/data/files/%1/document-%2.pdf").arg(i % 97).arg(i));
        b.setMemo(0, QStringLiteral("description of file %1").arg(i));
        check(f.append() == 0, "append v1");
    }
    check(f.flush() == 0 && f.build() == 0, "build v1");
    f.close();
}

// The same data copied with SQLite alone: an empty version-2 file without
// indexes, one INSERT ... SELECT, then the indexes.
double directCopy()
{
    KeyedFile target(*Dictionary::upgradeLayout(QStringLiteral("V2_NET1")),
                     QStringLiteral("direct"));
    check(target.create() == 0, "create direct");
    sqlite3* db = nullptr;
    check(sqlite3_open(target.path().toUtf8().constData(), &db) == SQLITE_OK, "open direct");
    registerKeyCollation(db);
    QStringList indexSql;
    QStringList indexNames;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name, sql FROM sqlite_schema WHERE type='index' AND sql NOT NULL",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        indexNames << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        indexSql << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    for (const QString& n : indexNames)
        sqlite3_exec(db, ("DROP INDEX \"" + n + "\"").toUtf8().constData(), nullptr, nullptr,
                     nullptr);
    QElapsedTimer t;
    t.start();
    const QString attach = QStringLiteral("ATTACH '%1' AS src").arg(KeyedFile::pathFor("NETFILES"));
    check(sqlite3_exec(db, attach.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
          "attach");
    check(sqlite3_exec(db, "BEGIN; INSERT INTO main.NETFILES SELECT * FROM src.NETFILES; COMMIT;",
                       nullptr, nullptr, nullptr) == SQLITE_OK,
          "copy");
    check(sqlite3_exec(db, ("BEGIN;" + indexSql.join(u';') + ";COMMIT;").toUtf8().constData(),
                       nullptr, nullptr, nullptr) == SQLITE_OK,
          "index");
    const double s = seconds(t);
    sqlite3_close(db);
    return s;
}

// items records of category type (and as many of category other, if given).
void addItems(DataContext& ctx, int items, const QString& type, const QString& other = {})
{
    KeyedFile& net = *ctx.file(QStringLiteral("NETADDR"));
    if (net.open() != 0)
        check(net.create() == 0 && net.open() == 0, "create NETADDR");
    net.stream();
    const int all = other.isEmpty() ? items : 2 * items;
    for (int i = 0; i < all; ++i) {
        net.buffer().clear();
        net.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("I%1").arg(i));
        net.buffer().setValue(QStringLiteral("NET:TYPE"), i % 2 && !other.isEmpty() ? other : type);
        net.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("item %1").arg(i));
        check(net.append() == 0, "append item");
    }
    check(net.flush() == 0 && net.build() == 0, "build NETADDR");
    net.close();
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"bench_storage",
         "[FOLDER] [RECORDS] [RENAME_ITEMS]",
         "Open-and-check, integrity delete, category rename and upgrade beside direct SQLite.",
         {},
         {},
         3});
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const int records = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int renameItems = argc > 3 ? std::atoi(argv[3]) : 100000;
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        QFile::remove(f);

    ScriptedPresenter presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    Upgrade upgrade(opener);
    upgrade.install();
    QElapsedTimer t;

    // The NETFILES upgrade beside a direct copy of the same data.
    t.start();
    fillNetFilesV1(records);
    std::printf("generated %d version-1 NETFILES records in %.1f s\n", records, seconds(t));
    const double direct = directCopy();
    {
        DataContext ctx(Edition::Full);
        t.restart();
        opener.open(*ctx.file(QStringLiteral("NETFILES")));
        const double up = seconds(t);
        opener.close(*ctx.file(QStringLiteral("NETFILES")));
        check(presenter.shown().isEmpty(), "upgrade without messages");
        std::printf("upgrade of %d records: %.2f s; direct SQLite copy and index build: %.2f s; "
                    "ratio %.2f\n",
                    records, up, direct, up / direct);
    }

    // Open-and-check of the undamaged converted file.
    {
        std::vector<double> runs;
        for (int i = 0; i < 7; ++i) {
            DataContext ctx(Edition::Full);
            KeyedFile& f = *ctx.file(QStringLiteral("NETFILES"));
            t.restart();
            opener.open(f);
            runs.push_back(seconds(t) * 1000);
            opener.close(f);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("counted open (open-and-check) of the %d-record NETFILES: median %.2f ms "
                    "(min %.2f, max %.2f)\n",
                    records, runs[runs.size() / 2], runs.front(), runs.back());
    }

    // The integrity delete of an item with 1,000 pages and 10,000 files.
    {
        DataContext ctx(Edition::Full);
        KeyedFile& net = *ctx.file(QStringLiteral("NETADDR"));
        addItems(ctx, 1, QStringLiteral("Cat"));
        KeyedFile& pages = *ctx.file(QStringLiteral("WEBPAGES"));
        KeyedFile& files = *ctx.file(QStringLiteral("NETFILES"));
        opener.open(pages);
        opener.open(files);
        pages.stream();
        files.stream();
        for (int p = 0; p < 1000; ++p) {
            pages.buffer().clear();
            pages.buffer().setValue(QStringLiteral("WEB1:WEBPAGE_ID"),
                                    QStringLiteral("P%1").arg(p));
            pages.buffer().setValue(QStringLiteral("WEB1:NETADDR_ID"), QStringLiteral("I0"));
            check(pages.add() == 0, "page");
            for (int n = 0; n < 10; ++n) {
                files.buffer().clear();
                files.buffer().setValue(QStringLiteral("NET1:NETFILE_ID"),
                                        QStringLiteral("PF%1").arg(n));
                files.buffer().setValue(QStringLiteral("NET1:WEBPAGE_ID"),
                                        QStringLiteral("P%1").arg(p));
                check(files.add() == 0, "file");
            }
        }
        pages.flush();
        files.flush();
        opener.close(pages);
        opener.close(files);
        Integrity integrity(ctx, opener);
        opener.open(net);
        net.buffer().clear();
        net.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("I0"));
        check(net.get(QStringLiteral("NetAddrIDKey")) == 0, "item");
        t.restart();
        check(integrity.deleteRecord(QStringLiteral("NETADDR")) == 0, "delete");
        std::printf("integrity delete of an item with 1000 pages and 10000 files: %.2f s\n",
                    seconds(t));
        opener.close(net);
    }

    // Renaming a category that 100,000 items use, beside a direct SQLite UPDATE
    // of that one column over the same rows. The two sides take turns at
    // renaming the category back and forth, each going first in every other
    // round; each side's result is counted after every round.
    {
        QFile::remove(KeyedFile::pathFor(QStringLiteral("NETADDR")));
        QFile::remove(KeyedFile::pathFor(QStringLiteral("WEBTYPES")));
        DataContext ctx(Edition::Full);
        addItems(ctx, renameItems, QStringLiteral("Name A"), QStringLiteral("Other"));
        KeyedFile& types = *ctx.file(QStringLiteral("WEBTYPES"));
        opener.open(types);
        for (const char* name : {"Name A", "Other"}) {
            types.buffer().clear();
            types.buffer().setValue(QStringLiteral("WEB:TYPE"), QString::fromLatin1(name));
            check(types.add() == 0, "category");
        }
        Integrity integrity(ctx, opener);
        sqlite3* db = nullptr;
        check(sqlite3_open(KeyedFile::pathFor(QStringLiteral("NETADDR")).toUtf8().constData(),
                           &db) == SQLITE_OK,
              "open direct");
        sqlite3_busy_timeout(db, 2000);
        // The items of a category, counted over a connection.
        auto itemsIn = [](sqlite3* over, const QString& type) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(over, "SELECT count(*) FROM NETADDR WHERE TYPE = ?", -1, &stmt,
                               nullptr);
            const QByteArray t = type.toUtf8();
            sqlite3_bind_text(stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
            const qint64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
            sqlite3_finalize(stmt);
            return n;
        };
        auto itemsOf = [&](const QString& type) { return itemsIn(db, type); };
        // The keyed side: the category's form has read it; the integrity
        // update writes it and carries the new name into its items.
        auto keyed = [&](const QString& from, const QString& to) {
            types.buffer().clear();
            types.buffer().setValue(QStringLiteral("WEB:TYPE"), from);
            types.watch();
            check(types.get(QStringLiteral("TypeKEY")) == 0, "get category");
            integrity.saveKey(QStringLiteral("WEBTYPES"));
            types.buffer().setValue(QStringLiteral("WEB:TYPE"), to);
            t.restart();
            check(integrity.updateRecord(QStringLiteral("WEBTYPES")) == 0, "rename");
            return seconds(t);
        };
        // The direct side: one UPDATE of the items' column in one transaction
        // (the category record itself is renamed outside the timing). The
        // column's key column is written with it and matched, as the file's
        // key over the category needs: without it the file would no longer
        // find its items by category. The change counter is raised as the
        // program raises it: an UPDATE that leaves it is another tool's,
        // whose every row the key triggers key again.
        auto direct = [&](const QString& from, const QString& to) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db,
                               "UPDATE NETADDR SET TYPE = ?, _key_TYPE = ?, _change = _change + 1 "
                               "WHERE _key_TYPE = ?",
                               -1, &stmt, nullptr);
            const QByteArray f = keyText(from).toUtf8();
            const QByteArray n = to.toUtf8();
            const QByteArray nk = keyText(to).toUtf8();
            sqlite3_bind_text(stmt, 1, n.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, nk.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 3, f.constData(), -1, SQLITE_TRANSIENT);
            t.restart();
            check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                      sqlite3_step(stmt) == SQLITE_DONE &&
                      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK,
                  "direct update");
            const double s = seconds(t);
            sqlite3_finalize(stmt);
            types.buffer().clear();
            types.buffer().setValue(QStringLiteral("WEB:TYPE"), from);
            check(types.get(QStringLiteral("TypeKEY")) == 0, "category for the direct side");
            types.buffer().setValue(QStringLiteral("WEB:TYPE"), to);
            check(types.put() == 0, "category renamed for the direct side");
            return s;
        };
        // The floor: the same rows in a copy of the file without its word
        // index and key triggers, one UPDATE of the category column alone
        // (its key column and so its key left as they were, which the file
        // itself could not do).
        const QString plainPath = QStringLiteral("plain.sqlite");
        QFile::remove(plainPath);
        check(QFile::copy(KeyedFile::pathFor(QStringLiteral("NETADDR")), plainPath), "copy");
        sqlite3* plain = nullptr;
        check(sqlite3_open(plainPath.toUtf8().constData(), &plain) == SQLITE_OK, "open plain");
        {
            QStringList drops;
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(plain, "SELECT name FROM sqlite_schema WHERE type = 'trigger'", -1,
                               &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                drops << QStringLiteral("DROP TRIGGER \"%1\"")
                             .arg(QString::fromUtf8(
                                 reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
            sqlite3_finalize(stmt);
            drops << QStringLiteral("DROP TABLE NETADDR_search");
            check(sqlite3_exec(plain, drops.join(u';').toUtf8().constData(), nullptr, nullptr,
                               nullptr) == SQLITE_OK,
                  "plain copy without word index and triggers");
        }
        const QByteArray plainKey = keyText(QStringLiteral("Name A")).toUtf8();
        auto plainItemsOf = [&](const QString& type) { return itemsIn(plain, type); };
        QString plainName = QStringLiteral("Name A");
        auto plainTurn = [&](std::vector<double>& runs) {
            const QString from = plainName;
            plainName =
                plainName == u"Name A" ? QStringLiteral("Name B") : QStringLiteral("Name A");
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(plain,
                               "UPDATE NETADDR INDEXED BY TYPEKEY SET TYPE = ? WHERE _key_TYPE = ?",
                               -1, &stmt, nullptr);
            const QByteArray n = plainName.toUtf8();
            sqlite3_bind_text(stmt, 1, n.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, plainKey.constData(), -1, SQLITE_TRANSIENT);
            t.restart();
            check(sqlite3_exec(plain, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                      sqlite3_step(stmt) == SQLITE_DONE &&
                      sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK,
                  "one-column update");
            runs.push_back(seconds(t));
            sqlite3_finalize(stmt);
            check(plainItemsOf(plainName) == renameItems && plainItemsOf(from) == 0 &&
                      plainItemsOf(QStringLiteral("Other")) == renameItems,
                  "every row of the category changed in the copy, no other");
        };
        std::vector<double> keyedRuns;
        std::vector<double> directRuns;
        std::vector<double> plainRuns;
        QString name = QStringLiteral("Name A");
        auto flipped = [](const QString& n) {
            return n == u"Name A" ? QStringLiteral("Name B") : QStringLiteral("Name A");
        };
        // One side's turn: renames the category to the other name and checks
        // that every item of the category, and no other, carries it.
        auto turn = [&](std::vector<double>& runs, auto rename) {
            const QString from = name;
            name = flipped(name);
            runs.push_back(rename(from, name));
            check(itemsOf(name) == renameItems && itemsOf(from) == 0 &&
                      itemsOf(QStringLiteral("Other")) == renameItems,
                  "every item of the category renamed, no other");
        };
        // The three sides take turns at going first.
        const int rounds = 21;
        for (int r = 0; r < rounds; ++r) {
            for (int side = 0; side < 3; ++side)
                switch ((r + side) % 3) {
                case 0:
                    turn(keyedRuns, keyed);
                    break;
                case 1:
                    turn(directRuns, direct);
                    break;
                default:
                    plainTurn(plainRuns);
                }
        }
        sqlite3_close(db);
        sqlite3_close(plain);
        QFile::remove(plainPath);
        for (auto* runs : {&keyedRuns, &directRuns, &plainRuns})
            std::sort(runs->begin(), runs->end());
        const double k = keyedRuns[keyedRuns.size() / 2];
        const double d = directRuns[directRuns.size() / 2];
        const double p = plainRuns[plainRuns.size() / 2];
        std::printf("renaming a category that %d items use (median of %d): integrity update "
                    "%.3f s (%.3f-%.3f); direct UPDATE of the column and its key column %.3f s "
                    "(%.3f-%.3f), ratio %.2f; one-column UPDATE without word index and key "
                    "triggers %.3f s (%.3f-%.3f), ratio %.2f\n",
                    renameItems, rounds, k, keyedRuns.front(), keyedRuns.back(), d,
                    directRuns.front(), directRuns.back(), k / d, p, plainRuns.front(),
                    plainRuns.back(), k / p);
        opener.close(types);
    }
    return 0;
}
