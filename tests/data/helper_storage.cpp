// A second process for the storage tests. Arguments: the data folder, then a
// command:
//   lock FILE MS        holds an exclusive lock on FILE for MS milliseconds
// It prints one line when it is ready ("ready"), then does its work.
#include <cstdio>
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

int lockFile(const QString& file, int ms)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return 3;
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 4;
    ready();
    QThread::msleep(ms);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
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
    return 2;
}
