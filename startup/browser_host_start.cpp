// The browser extension's host, as the browser starts it: on the user's
// catalogue folder, without a window or the single start, so that it answers
// whether the program runs or not. Its standard output carries the answers
// and nothing else: whatever else would be printed goes to standard error.
#include "browser_host/catalogue_host.h"
#include "browser_host/host_install.h"
#include "startup/instance_socket.h"
#include "startup/program_start.h"

#include <cstdio>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDir>
#include <unistd.h>

namespace koral {

int runBrowserHost(int argc, char** argv, Edition edition, const CommandLine& commandLine)
{
    if (commandLine.browserHost == CommandLine::BrowserHost::Install)
        return browser::installForUser();
    std::fflush(stdout);
    // The answers go out on a copy of standard output that no program the
    // host starts inherits.
    const int answers = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("koral --native-host");
        return 1;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("koral"));
    QString unavailable;
    const QString folder = QDir(commandLine.folder).absolutePath();
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        unavailable = QStringLiteral("The catalogue folder %1 cannot be used.").arg(folder);
    else
        unavailable = chooseStore(edition, commandLine);
    // A program running on the catalogue shows a saved item in its lists.
    const QString running = instanceName(edition, folder);
    return browser::serve(STDIN_FILENO, answers, commandLine.callerArguments, unavailable,
                          [running](const QString& file) {
                              if (!running.isEmpty())
                                  InstanceSocket::tellWritten(running, file);
                          });
}

} // namespace koral
