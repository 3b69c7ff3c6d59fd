// Starting the two programs as a user does: the command line, the data folder
// argument, and one window per folder. Each case starts the real programs.
#include "engine/single_start.h"
#include "startup/instance_request.h"

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString programPath(const QString& program)
{
    return QDir(QStringLiteral(KORAL_TEST_HELPER_DIR "/..")).absoluteFilePath(program);
}

// A program that runs until the test ends it.
struct Running
{
    QProcess process;
    ~Running()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

QString currentFolderOf(const QProcess& process)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(process.processId())).symLinkTarget();
}

// Starts the program and waits until it has taken up its data folder.
bool startOn(Running& running, const QString& program, const QStringList& arguments,
             const QString& expectedFolder, const QProcessEnvironment& env)
{
    running.process.setProcessEnvironment(env);
    running.process.start(programPath(program), arguments);
    if (!running.process.waitForStarted(5000))
        return false;
    const QString canonical = QDir(expectedFolder).canonicalPath();
    for (int i = 0; i < 100; ++i) {
        if (running.process.waitForFinished(100))
            return false;
        if (!canonical.isEmpty() && currentFolderOf(running.process) == canonical)
            return true;
        if (canonical.isEmpty() && QDir(expectedFolder).exists())
            return currentFolderOf(running.process) == QDir(expectedFolder).canonicalPath();
    }
    return false;
}

QProcessEnvironment offscreen(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("xdg-data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("xdg-config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    QDir().mkpath(home.filePath(QStringLiteral("home")));
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

// A print server that answers nothing: it listens on a port of its own on
// 127.0.0.1, which CUPS_SERVER points the print system at.
struct SilentPrintServer
{
    int fd = -1;
    quint16 port = 0;
    SilentPrintServer()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~SilentPrintServer()
    {
        if (fd >= 0)
            ::close(fd);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // A connection made to it waits to be taken: the handshake is over by
    // the time the connecting call returns.
    bool wasAsked() const
    {
        pollfd waiting{fd, POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 1;
    }
};

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    // A running program takes from its socket only the fixed requests, each
    // one whole line; whatever else a peer sends asks for nothing.
    void socketTakesOnlyItsRequests_data()
    {
        using R = koral::InstanceRequest;
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("forward") << QByteArray("forward\n") << int(R::Forward) << QString();
        QTest::newRow("open") << QByteArray("open A 1\n") << int(R::OpenItem) << "A 1";
        QTest::newRow("written") << QByteArray("written NETADDR\n") << int(R::Written) << "NETADDR";
        QTest::newRow("first line only")
            << QByteArray("open A1\nwritten X\n") << int(R::OpenItem) << "A1";
        QTest::newRow("no line end") << QByteArray("forward") << int(R::None) << QString();
        QTest::newRow("other verb") << QByteArray("run /bin/sh\n") << int(R::None) << QString();
        QTest::newRow("no name") << QByteArray("open \n") << int(R::None) << QString();
        QTest::newRow("control character")
            << QByteArray("open A\x1b[2J\n") << int(R::None) << QString();
        QTest::newRow("not UTF-8") << QByteArray("open A\xff\n") << int(R::None) << QString();
        QTest::newRow("too long") << "open " + QByteArray(300, 'A') + '\n'
                                  << int(R::None) << QString();
    }
    void socketTakesOnlyItsRequests()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, kind);
        QFETCH(QString, name);
        const koral::InstanceRequest r = koral::InstanceRequest::read(sent);
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.name, name);
        // What is taken is sent the same way; a name that would not be read
        // back is never sent.
        if (kind != koral::InstanceRequest::None)
            QCOMPARE(r.line(), sent.left(sent.indexOf('\n') + 1));
        const koral::InstanceRequest twoLines{koral::InstanceRequest::OpenItem,
                                              QStringLiteral("A\n1")};
        QVERIFY(twoLines.line().isEmpty());
    }

    // Making a printer asks the print system for its printers, a network
    // round trip: neither program may do it before its frame has painted.
    void firstPaintAsksNoPrintServer()
    {
        SilentPrintServer server;
        QVERIFY(server.port != 0);
        for (const char* program : {"koral", "krfloppy"}) {
            QTemporaryDir tmp;
            QProcessEnvironment env = offscreen(tmp);
            env.insert(QStringLiteral("CUPS_SERVER"), server.address());
            env.insert(QStringLiteral("KORAL_MEASURE_STARTUP"), QStringLiteral("1"));
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(programPath(QString::fromLatin1(program)),
                    {tmp.filePath(QStringLiteral("data"))});
            // A program that asks waits on the server and never paints.
            const bool finished = p.waitForFinished(20000);
            QVERIFY2(!server.wasAsked(), program);
            QVERIFY2(finished, program);
            QVERIFY2(p.readAllStandardOutput().contains("startup-to-first-paint-ms"), program);
        }
        // The stand-in is the one a printer asks: listing the printers here
        // reaches it (answered by closing, so that the list comes back empty).
        std::atomic<bool> taken{false};
        std::thread answer([&] {
            const int c = ::accept4(server.fd, nullptr, nullptr, SOCK_CLOEXEC);
            taken = c >= 0;
            if (c >= 0)
                ::close(c);
        });
        qputenv("CUPS_SERVER", server.address().toLatin1());
        QPrinterInfo::availablePrinterNames();
        qunsetenv("CUPS_SERVER");
        ::shutdown(server.fd, SHUT_RDWR); // ends a wait that nothing reached
        answer.join();
        QVERIFY(taken);
    }

    // A start on the data folder loads none of the libraries that only the
    // server store needs (the database client with its TLS, Kerberos and
    // directory libraries) nor the network classes of the link check: they
    // come with the first server named and the first check.
    void firstPaintLoadsNoServerOrNetworkLibraries()
    {
        for (const char* program : {"koral", "krfloppy"}) {
            QTemporaryDir tmp;
            QProcessEnvironment env = offscreen(tmp);
            env.insert(QStringLiteral("KORAL_MEASURE_STARTUP"), QStringLiteral("1"));
            env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(programPath(QString::fromLatin1(program)),
                    {tmp.filePath(QStringLiteral("data"))});
            QVERIFY2(p.waitForFinished(20000), program);
            QVERIFY2(p.readAllStandardOutput().contains("startup-to-first-paint-ms"), program);
            // The loader's trace of every library it started, to the end.
            const QByteArray trace = p.readAllStandardError();
            QVERIFY2(trace.contains("calling init: ") && trace.contains("libQt6Widgets.so"),
                     program);
            for (const char* library :
                 {"libpq.so", "libssl.so", "libldap", "libgssapi_krb5", "libQt6Network.so",
                  "libQt6Pdf.so", "libgumbo.so", "koral_server.so", "koral_links.so"})
                QVERIFY2(!trace.contains(library),
                         qPrintable(QStringLiteral("%1 loads %2")
                                        .arg(QLatin1String(program), QLatin1String(library))));
        }
    }

    void versionNamesTheRuntime_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("koral") << "koral";
        QTest::newRow("krfloppy") << "krfloppy";
    }
    void versionNamesTheRuntime()
    {
        QFETCH(QString, program);
        // Both answer without any display to show windows on.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(programPath(program), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.startsWith(program + QStringLiteral(" " KORAL_VERSION "\n")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("\nSQLite 3.")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("\nQt ") + QString::fromLatin1(qVersion())),
                 qPrintable(out));
        // The full program names the client its server store's module brings.
        if (program == QLatin1String("koral"))
            QVERIFY2(out.contains(QStringLiteral("\nPostgreSQL client ")), qPrintable(out));

        p.start(programPath(program), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY(help.contains(QStringLiteral("[folder]")));
        QVERIFY(help.contains(QStringLiteral("--catalogue")));
    }

    void missingFolderIsMadeAndCurrent()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("new/catalogue"));
        Running koral;
        QVERIFY(startOn(koral, QStringLiteral("koral"), {folder}, folder, offscreen(tmp)));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // From the menu the programs start on the user's catalogue folder under
    // the data folder, never on the home folder.
    void menuStartUsesTheUserCatalogue_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("koral") << "koral";
        QTest::newRow("krfloppy") << "krfloppy";
    }
    void menuStartUsesTheUserCatalogue()
    {
        QFETCH(QString, program);
        QTemporaryDir tmp;
        const QProcessEnvironment env = offscreen(tmp);
        const QString folder =
            tmp.filePath(QStringLiteral("xdg-data/") + program + QStringLiteral("/catalogue"));
        Running running;
        running.process.setWorkingDirectory(tmp.filePath(QStringLiteral("home")));
        QVERIFY(startOn(running, program, {QStringLiteral("--catalogue")}, folder, env));
        QVERIFY(QDir(tmp.filePath(QStringLiteral("home")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .filter(QStringLiteral(".sqlite"))
                    .isEmpty());

        // The setting moves it elsewhere.
        running.process.kill();
        running.process.waitForFinished(5000);
        const QString moved = tmp.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(tmp.filePath(QStringLiteral("xdg-config/Koral")));
        QFile conf(
            tmp.filePath(QStringLiteral("xdg-config/Koral/") + program + QStringLiteral(".conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\ncatalogueFolder=" + moved.toUtf8() + "\n");
        conf.close();
        Running again;
        QVERIFY(startOn(again, program, {QStringLiteral("--catalogue")}, moved, env));
    }

    void unusableFolderStartsNothing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("under a file") << "FILE/catalogue"
                                      << "cannot be made";
        QTest::newRow("not writable") << "/proc/self"
                                      << "cannot be written";
    }
    void unusableFolderStartsNothing()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        QFile file(tmp.filePath(QStringLiteral("FILE")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        folder.replace(QStringLiteral("FILE"), file.fileName());
        QProcess p;
        p.setProcessEnvironment(offscreen(tmp));
        p.start(programPath(QStringLiteral("koral")), {folder});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("koral: ")) && err.contains(message), qPrintable(err));
    }

    // A server setting that holds a password, or that is no connection
    // string, starts nothing: the password belongs in the password file.
    void unusableServerSettingStartsNothing_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("message");
        QTest::newRow("password") << "host=127.0.0.1 port=1 password=s3cret"
                                  << "holds a password";
        QTest::newRow("no connection string") << "host=127.0.0.1 port"
                                              << "no connection string";
        QTest::newRow("password in a text that does not parse")
            << "host=127.0.0.1 user=u  password=s3cret junk"
            << "holds a password";
        QTest::newRow("sslmode not known") << "host=127.0.0.1 port=1 sslmode=verify_full"
                                           << "is no TLS mode";
    }
    void unusableServerSettingStartsNothing()
    {
        QFETCH(QString, server);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        QProcess p;
        p.setProcessEnvironment(offscreen(tmp));
        p.start(programPath(QStringLiteral("koral")),
                {QStringLiteral("--server"), server, tmp.filePath(QStringLiteral("catalogue"))});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message) && !err.contains(QLatin1String("s3cret")), qPrintable(err));
    }

    // A second start on the same folder brings the first forward and ends; on
    // another folder it is a program of its own.
    void secondStart()
    {
        QTemporaryDir tmp;
        const QProcessEnvironment env = offscreen(tmp);
        const QString one = tmp.filePath(QStringLiteral("one"));
        const QString two = tmp.filePath(QStringLiteral("two"));
        Running first;
        QVERIFY(startOn(first, QStringLiteral("koral"), {one}, one, env));
        // Let it open its window and listen.
        QTest::qWait(1000);

        QProcess same;
        same.setProcessEnvironment(env);
        same.setWorkingDirectory(one);
        same.start(programPath(QStringLiteral("koral")), {QStringLiteral(".")});
        QVERIFY(same.waitForFinished(10000));
        QCOMPARE(same.exitCode(), 0);
        QVERIFY(same.readAllStandardOutput().contains("brought it forward"));
        QCOMPARE(first.process.state(), QProcess::Running);

        Running other;
        QVERIFY(startOn(other, QStringLiteral("koral"), {two}, two, env));
        QVERIFY(!other.process.waitForFinished(1500));
        // The viewer on the first folder is a program of its own as well.
        Running viewer;
        QVERIFY(startOn(viewer, QStringLiteral("krfloppy"), {one}, one, env));
        QVERIFY(!viewer.process.waitForFinished(1500));
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // Another user cannot keep koral from starting on a folder: neither a
    // socket at the name the single start once used in the shared temporary
    // folder, nor one at the single start's own name that another user
    // listens on, is taken for a running koral. The start goes on, and a
    // second start of the same user finds it. Where $XDG_RUNTIME_DIR is not
    // the user's alone, a folder of the user's own serves instead.
    void anotherUsersSocketIsIgnored_data()
    {
        QTest::addColumn<bool>("privateRuntime");
        QTest::newRow("in $XDG_RUNTIME_DIR") << true;
        QTest::newRow("runtime folder open to others") << false;
    }
    void anotherUsersSocketIsIgnored()
    {
        QFETCH(bool, privateRuntime);
        if (::geteuid() != 0)
            QSKIP("a listener of another user needs the right to become one");
        QTemporaryDir tmp;
        QProcessEnvironment env = offscreen(tmp);
        const QString runtime = tmp.filePath(QStringLiteral("runtime"));
        if (!privateRuntime)
            QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7777)));
        const QString own =
            privateRuntime ? runtime : tmp.filePath(QStringLiteral("home/.cache/koral-run"));
        QVERIFY(QDir().mkpath(own));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString folder = tmp.filePath(QStringLiteral("catalogue"));
        QVERIFY(QDir().mkpath(folder));
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(QDir(folder).canonicalPath().toUtf8(),
                                                         QCryptographicHash::Sha1)
                                    .toHex()
                                    .left(16));
        // The stranger listens at both names, as user nobody.
        const QStringList names = {own + QStringLiteral("/koral-") + hash,
                                   QDir::tempPath() + QStringLiteral("/koral-0-") + hash};
        std::vector<std::unique_ptr<Running>> strangers;
        for (const QString& name : names) {
            strangers.push_back(std::make_unique<Running>());
            QProcess& p = strangers.back()->process;
            p.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_foreign_listener"),
                    {name, QStringLiteral("65534")});
            QVERIFY(p.waitForReadyRead(5000));
            QCOMPARE(p.readLine(), QByteArray("listening\n"));
        }
        Running first;
        QVERIFY(startOn(first, QStringLiteral("koral"), {folder}, folder, env));
        // It listens at its own name, as this user: a second start finds it
        // and ends.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(names[0]);
                return probe.waitForConnected(1000) &&
                       koral::SingleStart::peerIsUser(probe.socketDescriptor());
            }(),
            10000);
        QProcess same;
        same.setProcessEnvironment(env);
        same.start(programPath(QStringLiteral("koral")), {folder});
        QVERIFY(same.waitForFinished(10000));
        QCOMPARE(same.exitCode(), 0);
        QVERIFY(same.readAllStandardOutput().contains("brought it forward"));
        QCOMPARE(first.process.state(), QProcess::Running);
        QFile::remove(names[1]);
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "test_program_start.moc"
