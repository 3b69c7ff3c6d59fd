// Another station's report manager on the same catalogue, in a working
// folder of its own. Each command reads the tree first. Commands:
//   list             prints the path of each report, one a line
//   remove PATH      deletes that report, and reads the tree again
//   append PATH TEXT changes that report's file, and reads the tree again
#include "data/server_store.h"
#include "report/report_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace koral;

namespace {

int listed(ReportManager& manager, const QString& path)
{
    for (int i = 1; i <= manager.rowCount(); ++i)
        if (manager.row(i).relativePath == path)
            return i;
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
    // The store of the test that started it.
    if (const QString server = qEnvironmentVariable("KORAL_TEST_SERVER"); !server.isEmpty())
        ServerStore::useServer(server);
    ReportManager manager;
    QString error;
    if (manager.refreshTree(&error) != NoError) {
        QTextStream(stderr) << error << '\n';
        return 3;
    }
    if (args[2] == u"remove") {
        manager.select(listed(manager, args.value(3)));
        if (manager.removeEntry(&error) != NoError || manager.refreshTree(&error) != NoError)
            return 4;
    } else if (args[2] == u"append") {
        QFile f(QDir(QStringLiteral("REPORTS")).filePath(args.value(3)));
        if (!f.open(QIODevice::Append) || f.write(args.value(4).toUtf8()) < 0)
            return 5;
        f.close();
        if (manager.refreshTree(&error) != NoError)
            return 4;
    } else if (args[2] != u"list") {
        return 2;
    }
    QTextStream out(stdout);
    for (int i = 1; i <= manager.rowCount(); ++i)
        if (manager.row(i).kind == ReportRow::Report)
            out << manager.row(i).relativePath << '\n';
    return 0;
}
