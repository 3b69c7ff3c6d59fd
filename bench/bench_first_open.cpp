// The first open of a file in a fresh process: the counted open of NETADDR
// (layout check, upgrades, key probe) beside sqlite3_open_v2 and one prepared
// statement over the same file. Each side runs in a process of its own, the
// two taking turns at going first; the time is taken inside the process, from
// just before the open to just after it, so that neither side counts the
// loading of libraries. Two series: the file unchanged since a process last
// probed its keys, and the file written by another connection just before.
//
//   build/bench/bench_first_open [folder] [items] [rounds]
#include "command_line.h"
#include "data_generator.h"

#include "data/integrity.h"
#include "data/key_collation.h"
#include "data/keyed_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <sqlite3.h>
#include <vector>

using namespace koral;

namespace {

constexpr const char* KeyedFlag = "--keyed-open";
constexpr const char* DirectFlag = "--direct-open";
constexpr const char* ProbeSql = "SELECT * FROM NETADDR WHERE _key_NETADDR_ID = ?";

[[noreturn]] void failed(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
}

void check(bool ok, const char* what)
{
    if (!ok)
        failed(what);
}

// The child's side: one open, its time in milliseconds on the standard
// output; the record half way through the file read back after the timing.
int childOpen(bool keyed, int items)
{
    const QString id = bench::itemId(items / 2);
    QElapsedTimer t;
    if (keyed) {
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        DataContext ctx(Edition::Full);
        KeyedFile& f = *ctx.file(QStringLiteral("NETADDR"));
        t.start();
        opener.open(f);
        const qint64 ns = t.nsecsElapsed();
        check(f.isOpen() && presenter.shown().isEmpty(), "counted open");
        f.buffer().clear();
        f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), id);
        check(f.get(QStringLiteral("NetAddrIDKey")) == 0, "the record by its key");
        std::printf("%.4f\n", double(ns) / 1e6);
        opener.close(f);
        return 0;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray path = KeyedFile::pathFor(QStringLiteral("NETADDR")).toUtf8();
    t.start();
    check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr) == SQLITE_OK,
          "open");
    check(sqlite3_prepare_v2(db, ProbeSql, -1, &stmt, nullptr) == SQLITE_OK, "prepare");
    const qint64 ns = t.nsecsElapsed();
    const QByteArray key = keyText(id).toUtf8();
    sqlite3_bind_text(stmt, 1, key.constData(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(stmt) == SQLITE_ROW, "the record by its key column");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    std::printf("%.4f\n", double(ns) / 1e6);
    return 0;
}

double runChild(const QString& folder, const char* flag, int items)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(flag), folder, QString::number(items)});
    check(p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
          flag);
    bool ok = false;
    const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    check(ok, "the child's time");
    return ms;
}

// A write by another connection: the file's state changes, as after another
// station's save.
void writeElsewhere()
{
    sqlite3* db = nullptr;
    check(sqlite3_open(KeyedFile::pathFor(QStringLiteral("NETADDR")).toUtf8().constData(), &db) ==
              SQLITE_OK,
          "open for the write");
    check(sqlite3_exec(db, "UPDATE NETADDR SET _change = _change + 1 WHERE _id = 1", nullptr,
                       nullptr, nullptr) == SQLITE_OK,
          "write");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_first_open",
                                   "[FOLDER] [ITEMS] [ROUNDS]",
                                   "First open of NETADDR in a fresh process beside "
                                   "sqlite3_open_v2 and one prepare.",
                                   {KeyedFlag, DirectFlag},
                                   {},
                                   3});
    const bool keyedChild = argc > 1 && std::strcmp(argv[1], KeyedFlag) == 0;
    const bool directChild = argc > 1 && std::strcmp(argv[1], DirectFlag) == 0;
    const int first = keyedChild || directChild ? 2 : 1;
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString folder = argc > first ? QString::fromLocal8Bit(argv[first])
                                        : QDir::temp().filePath(QStringLiteral("koral-first-open"));
    const int items = argc > first + 1 ? std::atoi(argv[first + 1]) : 1000;
    const int rounds = argc > first + 2 ? std::atoi(argv[first + 2]) : 21;
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    if (keyedChild || directChild)
        return childOpen(keyedChild, items);

    bench::ensureItems(1, items);
    runChild(folder, KeyedFlag, items); // the file as any earlier run of the program left it
    for (const bool written : {false, true}) {
        std::vector<double> keyed;
        std::vector<double> direct;
        for (int r = 0; r < rounds; ++r) {
            if (written)
                writeElsewhere();
            if (r % 2 == 0) {
                keyed.push_back(runChild(folder, KeyedFlag, items));
                direct.push_back(runChild(folder, DirectFlag, items));
            } else {
                direct.push_back(runChild(folder, DirectFlag, items));
                keyed.push_back(runChild(folder, KeyedFlag, items));
            }
        }
        std::sort(keyed.begin(), keyed.end());
        std::sort(direct.begin(), direct.end());
        const double k = keyed[keyed.size() / 2];
        const double d = direct[direct.size() / 2];
        std::printf("first open of NETADDR (%d items) in a fresh process, %s, median of %d: "
                    "counted open %.3f ms, sqlite3_open_v2 and one prepare %.3f ms, ratio %.2f\n",
                    items,
                    written ? "after another connection's write" : "unchanged since the last check",
                    rounds, k, d, k / d);
    }
    return 0;
}
