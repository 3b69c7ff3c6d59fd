// Start-up of both programs: the command line, the choice of store, the
// single start on a data folder, and the window services that the frame
// runs on.
#include "startup/program_start.h"

#include "catalog/url_record_form.h"
#include "data/error_codes.h"
#include "data/server_store.h"
#include "data/startup.h"
#include "data/storage_services.h"
#include "data/store/server_side.h"
#include "engine/record_writes.h"
#include "engine/secrets_key.h"
#include "engine/single_start.h"
#include "engine/widgets/frame_base.h"
#include "engine/widgets/message_box_presenter.h"
#include "engine/widgets/upgrade_progress_window.h"
#include "engine/widgets/widget_asker.h"
#include "engine/widgets/window_services.h"
#include "startup/instance_socket.h"

#include <cstdio>
#include <QApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace koral {

namespace {

QString programName(Edition edition)
{
    return edition == Edition::Full ? QStringLiteral("koral") : QStringLiteral("krfloppy");
}

// The user's own catalogue folder, where the programs keep their data when
// started from the application menu: the setting "catalogueFolder", by
// default under the user's data folder.
QString userCatalogueFolder(Edition edition)
{
    QSettings settings(QStringLiteral("Koral"), programName(edition));
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QLatin1Char('/') + programName(edition) + QStringLiteral("/catalogue");
    return settings.value(QStringLiteral("catalogueFolder"), fallback).toString();
}

// Makes the folder when it is missing and checks that files can be written in
// it. Returns an empty string when it is fit to hold the data files, else the
// reason why not.
QString prepareDataFolder(const QString& path)
{
    const QString absolute = QDir(path).absolutePath();
    if (!QDir().mkpath(absolute))
        return QStringLiteral("The data folder %1 cannot be made.").arg(absolute);
    QTemporaryFile probe(absolute + QStringLiteral("/.koral-write-check-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("Files cannot be written in the data folder %1.").arg(absolute);
    return {};
}

void refuseStart(Edition edition, const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(programName(edition)), qPrintable(message));
    // A dialog nobody can see would only hold the start up.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, programName(edition), message);
}

} // namespace

// Each data folder has one running program of each edition, named after the
// folder in a folder of the user's alone.
QString instanceName(Edition edition, const QString& folder)
{
    const QString own = SingleStart::folder();
    if (own.isEmpty())
        return {};
    const QByteArray key = QDir(folder).canonicalPath().toUtf8();
    return own + QStringLiteral("/%1-%2")
                     .arg(programName(edition))
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16)));
}

void answerInstanceRequests(InstanceSocket& socket, QWidget& frame, WindowServices& services,
                            CountedOpen& opener)
{
    const auto forward = [&frame] {
        if (frame.isMinimized())
            frame.showNormal();
        frame.raise();
        frame.activateWindow();
    };
    // Queued: a message box shown for a request runs outside the socket's
    // own handling.
    QObject::connect(&socket, &InstanceSocket::forwardAsked, &frame, forward, Qt::QueuedConnection);
    QObject::connect(
        &socket, &InstanceSocket::openItemAsked, &frame,
        [forward, &services, &opener](const QString& id) {
            forward();
            if (services.edition() == Edition::Full)
                openItemForm(services, opener, id);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &socket, &InstanceSocket::writtenElsewhere, &frame,
        [&services](const QString& file) {
            if (Dictionary::file(file, services.edition()))
                RecordWrites::instance().tell(file);
        },
        Qt::QueuedConnection);
}

CommandLine readCommandLine(int argc, char** argv, Edition edition)
{
    // Qt's own options (-platform, -style and the like) are left to
    // QApplication.
    static const QStringList qtWithValue = {
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("style"),           QStringLiteral("stylesheet"),
        QStringLiteral("display"),         QStringLiteral("geometry"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"),     QStringLiteral("session"),
        QStringLiteral("title"),           QStringLiteral("name"),
        QStringLiteral("qmljsdebugger")};
    static const QStringList qtFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                        QStringLiteral("nograb"), QStringLiteral("dograb"),
                                        QStringLiteral("sync")};
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        QString bare = argument;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (i > 0 && argument.startsWith(QLatin1Char('-'))) {
            const QString key = bare.section(QLatin1Char('='), 0, 0);
            if (qtFlags.contains(key))
                continue;
            if (qtWithValue.contains(key)) {
                if (!bare.contains(QLatin1Char('=')))
                    ++i;
                continue;
            }
        }
        arguments << argument;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(
        edition == Edition::Full
            ? QStringLiteral("Koral, a desktop catalogue of internet information.")
            : QStringLiteral("Koral viewer, shows a catalogue handed on as a viewer set."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows these options."));
    parser.addOption(helpOption);
    const QCommandLineOption versionOption(
        {QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Shows the version and the SQLite and Qt versions it runs on."));
    parser.addOption(versionOption);
    const QCommandLineOption catalogueOption(
        QStringLiteral("catalogue"),
        QStringLiteral("Uses the user's catalogue folder (the setting catalogueFolder, by "
                       "default %1).")
            .arg(QDir::toNativeSeparators(userCatalogueFolder(edition))));
    parser.addOption(catalogueOption);
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("Keeps the catalogue on a database server shared by many stations, named by "
                       "a connection string (the setting %1 otherwise; a password is better kept "
                       "in the user's password file than on the command line).")
            .arg(QLatin1String(ServerStore::ProfileKey)),
        QStringLiteral("connection"));
    const QCommandLineOption nativeHostOption(
        QStringLiteral("native-host"),
        QStringLiteral("Answers the browser extension on the user's catalogue folder (started "
                       "by the browser, which passes its own arguments)."));
    const QCommandLineOption installHostOption(
        QStringLiteral("install-browser-host"),
        QStringLiteral("Lets Firefox and Chromium of this user reach this program from the "
                       "browser extension."));
    const QCommandLineOption openItemOption(
        QStringLiteral("open-item"),
        QStringLiteral("Opens the form of the item with this ID (in the program already running "
                       "on the folder, if one is)."),
        QStringLiteral("id"));
    if (edition == Edition::Full) {
        parser.addOption(serverOption);
        parser.addOption(openItemOption);
        parser.addOption(nativeHostOption);
        parser.addOption(installHostOption);
    }
    parser.addPositionalArgument(
        QStringLiteral("folder"),
        QStringLiteral("The data folder, made when missing. Without it, the current folder."),
        QStringLiteral("[folder]"));
    const QString name = programName(edition);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(name),
                     qPrintable(parser.errorText()), qPrintable(name));
        return {2, {}};
    }
    if (parser.isSet(helpOption)) {
        QString help = parser.helpText();
        help.replace(QRegularExpression(QStringLiteral("^Usage: \\S*")),
                     QStringLiteral("Usage: ") + name);
        std::printf("%s", qPrintable(help));
        return {0, {}};
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s %s\nSQLite %s\nQt %s\n", qPrintable(name), KORAL_VERSION,
                    qPrintable(Startup::sqliteVersion()), qVersion());
        // The server store's module, which a start on the data folder leaves
        // unloaded.
        if (edition == Edition::Full) {
            QString why;
            if (ServerSide* side = serverSide(&why))
                std::printf("PostgreSQL client %s\n", qPrintable(side->clientVersion()));
            else
                std::printf("%s\n", qPrintable(why));
        }
        return {0, {}};
    }
    const QStringList positional = parser.positionalArguments();
    if (edition == Edition::Full && parser.isSet(nativeHostOption)) {
        CommandLine host{std::nullopt, userCatalogueFolder(edition), parser.value(serverOption)};
        host.browserHost = CommandLine::BrowserHost::Serve;
        host.callerArguments = positional;
        return host;
    }
    if (edition == Edition::Full && parser.isSet(installHostOption)) {
        CommandLine install;
        install.browserHost = CommandLine::BrowserHost::Install;
        return install;
    }
    if (positional.size() > 1) {
        std::fprintf(stderr, "%s: only one data folder can be given.\n", qPrintable(name));
        return {2, {}};
    }
    const QString server = edition == Edition::Full ? parser.value(serverOption) : QString();
    CommandLine start{std::nullopt, QDir::currentPath(), server};
    if (!positional.isEmpty())
        start.folder = positional.first();
    else if (parser.isSet(catalogueOption))
        start.folder = userCatalogueFolder(edition);
    if (edition == Edition::Full)
        start.openItem = parser.value(openItemOption);
    // One that cannot be handed to a running program is no item's ID.
    if (!start.openItem.isEmpty() &&
        InstanceRequest{InstanceRequest::OpenItem, start.openItem}.line().isEmpty()) {
        std::fprintf(stderr, "%s: the ID after --open-item is no item's ID.\n", qPrintable(name));
        return {2, {}};
    }
    return start;
}

QString chooseStore(Edition edition, const CommandLine& commandLine)
{
    if (edition != Edition::Full)
        return {};
    QSettings settings(QStringLiteral("Koral"), programName(edition));
    const QString server = !commandLine.server.isEmpty()
                               ? commandLine.server
                               : settings.value(QLatin1String(ServerStore::ProfileKey)).toString();
    if (server.trimmed().isEmpty())
        return {};
    if (ServerStore::holdsPassword(server))
        return QStringLiteral("The catalogue's server setting holds a password. Keep it in the "
                              "password file (~/.pgpass) instead.");
    const QString tlsSetting = settings.value(QLatin1String(ServerStore::TlsProfileKey)).toString();
    const std::optional<ServerStore::Tls> tls = ServerStore::tlsFromText(tlsSetting);
    if (!tls)
        return ServerStore::unknownTls(
            QStringLiteral("The setting %1").arg(QLatin1String(ServerStore::TlsProfileKey)),
            tlsSetting);
    QString why;
    if (!ServerStore::useServer(server, *tls, &why))
        return why;
    std::printf("%s: the catalogue is on the server %s (%s).\n", qPrintable(programName(edition)),
                qPrintable(ServerStore::shownConnection()), qPrintable(ServerStore::tlsInForce()));
    return {};
}

int runProgram(int argc, char** argv, Edition edition, const DatePicker& datePicker,
               const ProcedureRegistration& registerProcedures, const FrameMaker& makeFrame)
{
    QElapsedTimer started;
    started.start();
    // A runtime other than the one the program was built for ends it at once.
    if (!Startup::initialise(edition))
        return 0;
    const CommandLine commandLine = readCommandLine(argc, argv, edition);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    if (commandLine.browserHost != CommandLine::BrowserHost::None)
        return runBrowserHost(argc, argv, edition, commandLine);
    QApplication app(argc, argv);
    QApplication::setApplicationName(programName(edition));
    QApplication::setApplicationVersion(QStringLiteral(KORAL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.koral.") + programName(edition));
    // The data folder is made when missing and becomes the current folder; one
    // that cannot hold the data files starts nothing.
    if (const QString problem = prepareDataFolder(commandLine.folder); !problem.isEmpty()) {
        refuseStart(edition, problem);
        return 1;
    }
    QDir::setCurrent(commandLine.folder);
    if (const QString problem = chooseStore(edition, commandLine); !problem.isEmpty()) {
        refuseStart(edition, problem);
        return 2;
    }
    // A second start on the same folder brings the first forward and ends.
    // Two starts at the same moment take turns, so that one listens and the
    // other finds it.
    const QString name = instanceName(edition, QDir::currentPath());
    InstanceSocket instance;
    if (name.isEmpty()) {
        QString why;
        SingleStart::folder(&why);
        std::fprintf(stderr, "%s: a second start on this folder will not find this one: %s\n",
                     qPrintable(programName(edition)), qPrintable(why));
    } else {
        QLockFile turn(name + QStringLiteral(".lock"));
        turn.lock();
        // Whatever else listens there is no program of the user's.
        if (commandLine.openItem.isEmpty() ? InstanceSocket::bringForward(name)
                                           : InstanceSocket::openItem(name, commandLine.openItem)) {
            std::printf("%s already runs on %s: brought it forward.\n",
                        qPrintable(programName(edition)), qPrintable(QDir::currentPath()));
            return 0;
        }
        instance.listen(name);
    }
    // Questions go to real dialogs; tests answer them in advance instead.
    WidgetAsker::install();
    // The full edition reads and writes access details with the key; the
    // viewer edition shows none and leaves them sealed as they are.
    if (edition == Edition::Full && SecretsKey::load() != NoError)
        std::fprintf(stderr, "%s: passwords stay locked: %s\n", qPrintable(programName(edition)),
                     qPrintable(SecretsKey::problem()));
    // Data files open through the counted open, which repairs and upgrades
    // them and reports through the standard messages.
    MessageBoxPresenter presenter;
    StorageServices storage(presenter);
    UpgradeProgressWindow upgradeWindow;
    upgradeWindow.attach(storage.upgrade());
    FormWindow::setDatePicker(datePicker);
    WindowServices services(edition);
    if (registerProcedures)
        registerProcedures(services);
    const std::unique_ptr<FrameBase> owned = makeFrame();
    FrameBase& frame = *owned;
    frame.useWindowServices(services);
    frame.restorePlacement();
    answerInstanceRequests(instance, frame, services, storage.opener());
    watchFirstPaint(&frame, started);
    frame.show();
    if (!commandLine.openItem.isEmpty())
        QTimer::singleShot(0, &frame, [&services, &storage, id = commandLine.openItem] {
            openItemForm(services, storage.opener(), id);
        });
    return app.exec();
}

} // namespace koral
