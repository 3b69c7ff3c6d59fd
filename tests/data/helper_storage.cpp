// A second process for the storage tests. Arguments: the data folder, then a
// command:
//   lock FILE MS        holds an exclusive lock on FILE for MS milliseconds
//   hold FILE MS        holds a write transaction on FILE for MS milliseconds (as
//                       another station's transaction does: others still read);
//                       with "gate" for MS, until a line comes on its input
//   set-title ID TITLE  sets NET:TITLE of the item ID
//   delete-item ID      deletes the item ID through the integrity delete
//   open-netfiles       opens NETFILES through the counted open with the upgrade
//   delete FILE ID      reads the record of FILE whose ID is ID, watched as a
//                       list reads it, passes the gate, then deletes it through
//                       the integrity delete
//   save-item ID TITLE  reads the item ID watched, passes the gate, then saves it
//                       with NET:TITLE set to TITLE as its form does
//   delete-and-add ID TITLE
//                       reads the item ID, passes the gate, deletes it through
//                       the integrity delete and adds a new item ID
//   start LABEL...      as a program starting: waits for a line on its input,
//                       then opens each file through the counted open with the
//                       upgrade, printing "waiting" when it first waits for
//                       another station's upgrade; exit 0, 5 when a message was
//                       shown, 6 on a halt
//   hold-upgrade MS     holds the upgrade's lock for MS milliseconds (or until
//                       the gate opens, with "gate"), as another station's
//                       conversion does
//   rebuild-terms [MAX] opens a TERMS file whose keys need rebuilding, answering
//                       Yes; with MAX no file may grow beyond MAX bytes (a full
//                       disk); exit 0 when it opened, 6 on a halt
// It prints one line when it is ready ("ready"), then does its work. The
// integrity commands then print the caption of every message shown, one a
// line, and end with the operation's result as exit code (delete-and-add:
// ten times the delete's result, plus 1 if the add failed). The gate: the
// helper waits for a line on its input, then prints "going" and goes on, so
// that a test orders the stations without waiting for the clock.
#include "catalog_fixture.h"
#include "sample_files.h"
#include "server_fixture.h"
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "data/integrity.h"
#include "data/upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

namespace {

void ready(const char* line = "ready")
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void passGate()
{
    std::string line;
    std::getline(std::cin, line);
    ready("going");
}

// MS milliseconds, or until the gate opens when ms is "gate".
void holdFor(const QString& ms)
{
    if (ms == u"gate")
        passGate();
    else
        QThread::msleep(ms.toInt());
}

int lockFile(const QString& file, const QString& ms, const char* begin = "BEGIN EXCLUSIVE")
{
    if (koral::ServerStore::active()) {
        // On the server: a transaction that holds the file named by the
        // path's base name.
        const koral::FileDecl* decl =
            koral::Dictionary::file(QFileInfo(file).completeBaseName().toUpper());
        if (!decl)
            return 3;
        koral::KeyedFile f(*decl);
        koral::Transaction tx;
        if (f.open() != koral::NoError || tx.logout(2, {&f}) != koral::NoError)
            return 4;
        ready();
        holdFor(ms);
        return 0;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return 3;
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        return 4;
    ready();
    holdFor(ms);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int setTitle(const QString& id, const QString& title)
{
    koral::DataContext ctx(koral::Edition::Full);
    koral::KeyedFile& f = *ctx.file(QStringLiteral("NETADDR"));
    if (f.open() != koral::NoError ||
        koral::test::getByPrimary(f, "NET:NETADDR_ID", id) != koral::NoError)
        return 3;
    f.buffer().setValue(QStringLiteral("NET:TITLE"), title);
    ready();
    return f.put() == koral::NoError ? 0 : 4;
}

// One station: its files, its messages answered in advance, its integrity
// operations.
struct Station
{
    koral::DataContext ctx{koral::Edition::Full};
    koral::ScriptedPresenter presenter;
    koral::StandardMessages messages{presenter};
    koral::CountedOpen opener{messages};
    koral::Integrity integrity{ctx, opener};

    // Opens the file and reads the record whose primary key holds id, watched.
    koral::KeyedFile* read(const QString& label, const QString& id)
    {
        koral::KeyedFile* f = ctx.file(label);
        if (!f)
            return nullptr;
        opener.open(*f);
        const QString field = QString::fromLatin1(f->decl().prefix) + u':' +
                              QString::fromLatin1(f->decl().keys[0].components[0]);
        f->watch();
        f->buffer().clear();
        f->buffer().setValue(field, id);
        if (f->get(QLatin1String(f->decl().keys[0].label)) != koral::NoError)
            return nullptr;
        integrity.saveKey(label);
        return f;
    }
    // The operation's result is the helper's exit status.
    int finish(koral::Integrity::Result result) { return finish(int(result)); }
    int finish(int result)
    {
        for (const koral::MessageRequest& m : presenter.shown())
            std::printf("%s\n", m.caption.toUtf8().constData());
        std::fflush(stdout);
        return result;
    }
};

int deleteRecord(const QString& label, const QString& id, bool gated)
{
    Station s;
    if (!s.read(label, id))
        return 3;
    ready();
    if (gated)
        passGate();
    return s.finish(s.integrity.deleteRecord(label));
}

// save-item and delete-and-add: read the item, pass the gate, then work on it.
int onItem(const QString& command, const QString& id, const QString& title)
{
    Station s;
    koral::KeyedFile* f = s.read(QStringLiteral("NETADDR"), id);
    if (!f)
        return 3;
    ready();
    passGate();
    if (command == u"save-item") {
        f->buffer().setValue(QStringLiteral("NET:TITLE"), title);
        return s.finish(s.integrity.updateRecord(QStringLiteral("NETADDR")));
    }
    const koral::Integrity::Result deleted = s.integrity.deleteRecord(QStringLiteral("NETADDR"));
    f->buffer().clear();
    f->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), id);
    f->buffer().setValue(QStringLiteral("NET:TITLE"), title);
    const koral::ErrorCode added = f->add();
    return s.finish(int(deleted) * 10 + (added == koral::NoError ? 0 : 1));
}

int openNetFiles()
{
    using namespace koral;
    DataContext ctx(Edition::Full);
    ScriptedPresenter presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    Upgrade upgrade(opener);
    upgrade.install();
    ready();
    opener.open(*ctx.file(QStringLiteral("NETFILES")));
    return presenter.shown().isEmpty() ? 0 : 5;
}

// Opens files through a counted open with the upgrade, as a program does;
// what it showed goes to the standard error.
int openAll(const std::function<void(koral::CountedOpen&)>& work,
            koral::ScriptedPresenter& presenter, bool tellWaiting = false)
{
    using namespace koral;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    Upgrade upgrade(opener);
    upgrade.install();
    bool told = false;
    if (tellWaiting)
        upgrade.setProgress([&](const UpgradeProgress& p) {
            if (p.stage == UpgradeProgress::Waiting && !told)
                ready("waiting");
            told = told || p.stage == UpgradeProgress::Waiting;
        });
    int rc = 0;
    try {
        work(opener);
    } catch (const ProgramHalt&) {
        rc = 6;
    }
    opener.closeAll();
    for (const MessageRequest& m : presenter.shown())
        std::fprintf(stderr, "shown: %s: %s\n", qPrintable(m.caption), qPrintable(m.text));
    for (const QString& h : presenter.halts())
        std::fprintf(stderr, "halt: %s\n", qPrintable(h));
    return rc ? rc : presenter.shown().isEmpty() ? 0 : 5;
}

int holdUpgrade(const QString& ms)
{
    const QByteArray path =
        QFile::encodeName(koral::KeyedFile::pathFor(QLatin1String(koral::Upgrade::LockFile)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &whole) != 0)
        return 3;
    ready();
    holdFor(ms);
    ::close(fd);
    return 0;
}

int startTogether(const QStringList& labels)
{
    using namespace koral;
    DataContext ctx(Edition::Full);
    ScriptedPresenter presenter;
    ready();
    std::string go;
    std::getline(std::cin, go);
    return openAll(
        [&](CountedOpen& opener) {
            for (const QString& label : labels)
                opener.open(*ctx.file(label));
        },
        presenter, true);
}

int rebuildTerms(qint64 maxBytes)
{
    using namespace koral;
    if (maxBytes > 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails, as on a full disk
        struct rlimit limit = {rlim_t(maxBytes), rlim_t(maxBytes)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
    }
    ScriptedPresenter presenter;
    presenter.setNextAnswer(ButtonYes);
    KeyedFile f(test::termsFile());
    ready();
    return openAll([&](CountedOpen& opener) { opener.open(f); }, presenter) == 6 ? 6 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QDir::setCurrent(args[1]);
    koral::test::useStoreOfStarter();
    const QString command = args[2];
    if (command == u"lock")
        return lockFile(args.value(3), args.value(4));
    if (command == u"hold")
        return lockFile(args.value(3), args.value(4), "BEGIN IMMEDIATE");
    if (command == u"set-title")
        return setTitle(args.value(3), args.value(4));
    if (command == u"open-netfiles")
        return openNetFiles();
    if (command == u"hold-upgrade")
        return holdUpgrade(args.value(3));
    if (command == u"start")
        return startTogether(args.mid(3));
    if (command == u"rebuild-terms")
        return rebuildTerms(args.value(3).toLongLong());
    if (command == u"delete-item")
        return deleteRecord(QStringLiteral("NETADDR"), args.value(3), false);
    if (command == u"delete")
        return deleteRecord(args.value(3), args.value(4), true);
    if (command == u"save-item" || command == u"delete-and-add")
        return onItem(command, args.value(3), args.value(4));
    return 2;
}
