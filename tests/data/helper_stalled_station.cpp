// A second process for the tests of a station that stops or waits in the
// middle of an integrity operation. Arguments: the data folder, the moment,
// the operation:
//   delete ID            the integrity delete of the item ID
//   rename OLD NEW       the integrity update of the category OLD to NEW
//   add ID CATEGORY      the add of an item ID in CATEGORY, as its form adds
//   move ID CATEGORY     the save of the item ID with its category changed
// The moments at which it stops itself (SIGSTOP), on files in the folder (on
// the server the operation runs without stopping):
//   before   as the transaction writes its first journal: every file it
//            joins is locked for writing, nothing is written yet
//   during   as the third file's journal is made
//   commit   as the transaction's commit writes NETADDR itself: its journal
//            and the others' exist, NETADDR is locked even for readers
// It prints "stopping" at that moment; once continued it finishes.
// The moments at which it holds or waits, on both stores:
//   gate     holds its transaction once it has every lock, before it writes
//            (on the server as its tables are locked): prints "holding",
//            waits for a line on its input, prints "going" and goes on
//   waits    prints "starting" as the operation starts, then "waiting" when
//            its transaction first finds a file that another station holds
//            (on files; on the server the test sees the wait in the server's
//            own view of its locks)
// At its end it prints each message it showed ("caption: text"), one a line,
// and ends with the operation's result as exit code.
#include "catalog_fixture.h"
#include "server_fixture.h"

#include "data/counted_open.h"
#include "data/integrity.h"
#include "data/server_store.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <QCoreApplication>
#include <QDir>
#include <sqlite3.h>

namespace {

// Every file SQLite opens passes through here on its way to the system's own.
sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_watching;
sqlite3_io_methods g_methods;
QByteArray g_moment;
int g_journals = 0;
bool g_stopped = false;

struct WatchedFile
{
    sqlite3_file base;
    sqlite3_file* real;
    bool netaddr; // NETADDR's own file
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<WatchedFile*>(f)->real;
}

bool g_armed = false; // the operation runs: the gate and the wait are told
bool g_toldWaiting = false;

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void stopHere()
{
    if (g_stopped)
        return;
    g_stopped = true;
    say("stopping");
    std::raise(SIGSTOP);
}

void holdAtGate()
{
    if (g_stopped || !g_armed)
        return;
    g_stopped = true;
    say("holding");
    std::string line;
    std::getline(std::cin, line);
    say("going");
}

int watchedWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at)
{
    if (g_moment == "commit" && reinterpret_cast<WatchedFile*>(f)->netaddr)
        stopHere();
    return real(f)->pMethods->xWrite(real(f), data, n, at);
}

int watchedOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* w = reinterpret_cast<WatchedFile*>(f);
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    w->netaddr =
        name && (flags & SQLITE_OPEN_MAIN_DB) && QByteArray(name).endsWith("/NETADDR.sqlite");
    w->base.pMethods = nullptr;
    const int rc = g_system->xOpen(g_system, name, w->real, flags, outFlags);
    if (rc != SQLITE_OK || !w->real->pMethods)
        return rc;
    if (!g_methods.iVersion) {
        g_methods = *w->real->pMethods;
        g_methods.iVersion = 1; // neither shared memory nor mapping is used
        g_methods.xClose = [](sqlite3_file* file) {
            return real(file)->pMethods->xClose(real(file));
        };
        g_methods.xRead = [](sqlite3_file* file, void* d, int n, sqlite3_int64 at) {
            return real(file)->pMethods->xRead(real(file), d, n, at);
        };
        g_methods.xWrite = watchedWrite;
        g_methods.xTruncate = [](sqlite3_file* file, sqlite3_int64 size) {
            return real(file)->pMethods->xTruncate(real(file), size);
        };
        g_methods.xSync = [](sqlite3_file* file, int flags) {
            return real(file)->pMethods->xSync(real(file), flags);
        };
        g_methods.xFileSize = [](sqlite3_file* file, sqlite3_int64* size) {
            return real(file)->pMethods->xFileSize(real(file), size);
        };
        g_methods.xLock = [](sqlite3_file* file, int level) {
            const int rc = real(file)->pMethods->xLock(real(file), level);
            if (rc == SQLITE_BUSY && g_moment == "waits" && g_armed && !g_toldWaiting) {
                g_toldWaiting = true;
                say("waiting");
            }
            return rc;
        };
        g_methods.xUnlock = [](sqlite3_file* file, int level) {
            return real(file)->pMethods->xUnlock(real(file), level);
        };
        g_methods.xCheckReservedLock = [](sqlite3_file* file, int* out) {
            return real(file)->pMethods->xCheckReservedLock(real(file), out);
        };
        g_methods.xFileControl = [](sqlite3_file* file, int op, void* arg) {
            return real(file)->pMethods->xFileControl(real(file), op, arg);
        };
        g_methods.xSectorSize = [](sqlite3_file* file) {
            return real(file)->pMethods->xSectorSize(real(file));
        };
        g_methods.xDeviceCharacteristics = [](sqlite3_file* file) {
            return real(file)->pMethods->xDeviceCharacteristics(real(file));
        };
    }
    w->base.pMethods = &g_methods;
    if (flags & SQLITE_OPEN_MAIN_JOURNAL) {
        ++g_journals;
        if ((g_moment == "before" && g_journals == 1) || (g_moment == "during" && g_journals == 3))
            stopHere();
        if (g_moment == "gate" && g_journals == 1)
            holdAtGate();
    }
    return rc;
}

// From now on, every connection made opens its files through the watch.
void watchFiles()
{
    g_system = sqlite3_vfs_find(nullptr);
    g_watching = *g_system;
    g_watching.zName = "watching";
    g_watching.szOsFile = int(sizeof(WatchedFile)) + g_system->szOsFile;
    g_watching.xOpen = watchedOpen;
    sqlite3_vfs_register(&g_watching, 1);
}

} // namespace

// On the server every plain statement passes through here on its way to the
// client library: the gate holds the transaction once its tables are locked.
extern "C" PGresult* PQexec(PGconn* conn, const char* query)
{
    using Exec = PGresult* (*)(PGconn*, const char*);
    static const auto exec = reinterpret_cast<Exec>(::dlsym(RTLD_NEXT, "PQexec"));
    PGresult* result = exec(conn, query);
    if (g_moment == "gate" && std::strstr(query, "LOCK TABLE"))
        holdAtGate();
    return result;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    QDir::setCurrent(args[1]);
    koral::test::useStoreOfStarter();
    g_moment = args[2].toLatin1();
    using namespace koral;
    DataContext ctx(Edition::Full);
    ScriptedPresenter presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    Integrity integrity(ctx, opener);
    const QString operation = args[3];
    const bool onItem = operation != u"rename";
    const QString label = onItem ? QStringLiteral("NETADDR") : QStringLiteral("WEBTYPES");
    const QString field = onItem ? QStringLiteral("NET:NETADDR_ID") : QStringLiteral("WEB:TYPE");
    KeyedFile& f = *ctx.file(label);
    // The files the item's form holds open while it is shown.
    KeyedFile& categories = *ctx.file(QStringLiteral("WEBTYPES"));
    opener.open(categories);
    opener.open(f);
    f.buffer().clear();
    f.buffer().setValue(field, args.value(4));
    if (operation != u"add") {
        f.watch();
        if (f.get(QLatin1String(f.decl().keys[0].label)) != 0)
            return 3;
        integrity.saveKey(label);
    }
    const bool stops = g_moment == "before" || g_moment == "during" || g_moment == "commit";
    if (!ServerStore::active())
        watchFiles();
    else if (stops)
        say("stopping");
    if (g_moment == "waits")
        say("starting");
    g_armed = true;
    int rc = 0;
    if (operation == u"delete") {
        rc = integrity.deleteRecord(label);
    } else if (operation == u"rename") {
        f.buffer().setValue(field, args.value(5));
        rc = integrity.updateRecord(label);
    } else {
        f.buffer().setValue(QStringLiteral("NET:TYPE"), args.value(5));
        rc = operation == u"add" ? integrity.addRecord(label) : integrity.updateRecord(label);
    }
    g_armed = false;
    for (const MessageRequest& m : presenter.shown())
        std::printf("%s: %s\n", m.caption.toUtf8().constData(), m.text.toUtf8().constData());
    std::fflush(stdout);
    opener.close(f);
    opener.close(categories);
    return rc;
}
