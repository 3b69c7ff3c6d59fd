// Another station checking links on the same catalogue, from a working folder
// of its own. Commands:
//   check URL...   checks the URLs and keeps the results with the catalogue
//   list           prints each stored result as "URL|result|first status|status"
#include "catalog/link_check/http_link_checker.h"
#include "catalog/link_results.h"
#include "data/server_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTextStream>

using namespace koral;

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
    if (args[2] == u"check") {
        HttpLinkChecker checker;
        QEventLoop loop;
        QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
        checker.start(args.mid(3));
        if (checker.isRunning())
            loop.exec();
        return codeNumber(link_results::save(checker.results(), 1)); // the exit status
    }
    if (args[2] == u"list") {
        QStringList lines;
        const auto stored = link_results::read();
        for (const StoredLinkResult& r : stored)
            lines << QStringLiteral("%1|%2|%3|%4")
                         .arg(r.url, LinkResult::stateText(r.state))
                         .arg(r.firstStatus)
                         .arg(r.status);
        lines.sort();
        QTextStream(stdout) << lines.join(u'\n') << '\n';
        return 0;
    }
    return 2;
}
