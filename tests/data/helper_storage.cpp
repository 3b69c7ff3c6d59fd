// A second process for the storage tests. Arguments: the data folder, then a
// command:
//   lock FILE MS        holds an exclusive lock on FILE for MS milliseconds
//   hold FILE MS        holds a write transaction on FILE for MS milliseconds (as
//                       another station's transaction does: others still read)
//   set-title ID TITLE  sets NET:TITLE of the item ID
//   delete-item ID      deletes the item ID through the integrity delete
//   open-netfiles       opens NETFILES through the counted open with the upgrade
// It prints one line when it is ready ("ready"), then does its work.
#include "catalog_fixture.h"
#include <cstdio>

#include "data/integrity.h"
#include "data/upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <sqlite3.h>

namespace {

void ready(const char* line = "ready")
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int lockFile(const QString& file, int ms, const char* begin = "BEGIN EXCLUSIVE")
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return 3;
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        return 4;
    ready();
    QThread::msleep(ms);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int setTitle(const QString& id, const QString& title)
{
    koral::DataContext ctx(koral::Edition::Full);
    koral::KeyedFile& f = *ctx.file(QStringLiteral("NETADDR"));
    if (f.open() != 0 || koral::test::getByPrimary(f, "NET:NETADDR_ID", id) != 0)
        return 3;
    f.buffer().setValue(QStringLiteral("NET:TITLE"), title);
    ready();
    return f.put() == 0 ? 0 : 4;
}

int deleteItem(const QString& id)
{
    using namespace koral;
    DataContext ctx(Edition::Full);
    ScriptedPresenter presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    Integrity integrity(ctx, opener);
    KeyedFile& f = *ctx.file(QStringLiteral("NETADDR"));
    opener.open(f);
    if (test::getByPrimary(f, "NET:NETADDR_ID", id) != 0)
        return 3;
    ready();
    return integrity.deleteRecord(QStringLiteral("NETADDR"));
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QDir::setCurrent(args[1]);
    const QString command = args[2];
    if (command == u"lock")
        return lockFile(args.value(3), args.value(4).toInt());
    if (command == u"hold")
        return lockFile(args.value(3), args.value(4).toInt(), "BEGIN IMMEDIATE");
    if (command == u"set-title")
        return setTitle(args.value(3), args.value(4));
    if (command == u"open-netfiles")
        return openNetFiles();
    if (command == u"delete-item")
        return deleteItem(args.value(3));
    return 2;
}
