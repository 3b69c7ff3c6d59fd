// The browser extension's host as the browser runs it: koral --native-host,
// a process of its own, spoken to in framed messages on its standard input
// and output. It saves through the item form's rules while a list of the
// catalogue is open here, refuses what the catalogue cannot take without
// writing anything, ends the session on frames it cannot read, and answers
// the extension alone.

#include "browser_host/catalogue_host.h"
#include "browser_host/native_messaging.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "data/server_fixture.h"
#include "engine/widgets/form_window.h"
#include "startup/instance_socket.h"
#include "startup/program_start.h"

#include <cstring>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <sqlite3.h>
#include <unistd.h>

using namespace koral;
using namespace koral::test;

namespace {

const QString Koral = QStringLiteral(KORAL_TEST_HELPER_DIR "/../koral");
const QString ChromiumOrigin =
    QStringLiteral("chrome-extension://%1/").arg(QLatin1String(browser::ChromiumExtensionId));

QByteArray framed(const QByteArray& body, quint32 length)
{
    QByteArray out(4, '\0');
    std::memcpy(out.data(), &length, 4);
    return out + body;
}
QByteArray framed(const QByteArray& body)
{
    return framed(body, quint32(body.size()));
}
QByteArray framed(const QJsonObject& o)
{
    return framed(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The user's folders of a host process: its profile names the catalogue
// folder (and the server, when given).
struct UserFolders
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    // The server as the profile names it: its password in the user's
    // password file, never in the profile.
    UserFolders(const QString& catalogue, const QString& database = {})
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const QString path = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            env.insert(QString::fromLatin1(name), path);
        }
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QSettings profile(home.filePath(QStringLiteral("XDG_CONFIG_HOME/Koral/koral.conf")),
                          QSettings::IniFormat);
        profile.setValue(QStringLiteral("catalogueFolder"), catalogue);
        if (database.isEmpty())
            return;
        const TestCluster& cluster = TestCluster::shared();
        profile.setValue(QLatin1String(ServerStore::ProfileKey),
                         QStringLiteral("host=127.0.0.1 port=%1 user=koral dbname=%2")
                             .arg(cluster.port())
                             .arg(database));
        QFile pgpass(home.filePath(QStringLiteral("pgpass")));
        pgpass.open(QIODevice::WriteOnly);
        pgpass.write(QStringLiteral("127.0.0.1:%1:*:koral:%2\n")
                         .arg(cluster.port())
                         .arg(cluster.password())
                         .toUtf8());
        pgpass.close();
        pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        env.insert(QStringLiteral("PGPASSFILE"), pgpass.fileName());
    }
};

// A host process as a browser starts it.
struct Host
{
    QProcess process;

    bool start(const UserFolders& user, const QStringList& caller = {ChromiumOrigin},
               const QString& program = Koral)
    {
        process.setProcessEnvironment(user.env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, program == Koral
                                   ? QStringList{QStringLiteral("--native-host")} + caller
                                   : caller);
        return process.waitForStarted(5000);
    }
    ~Host()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The next answer; an empty object when the host ended without one.
    QJsonObject read()
    {
        while (process.bytesAvailable() < 4)
            if (!process.waitForReadyRead(20000))
                return {};
        quint32 length = 0;
        process.read(reinterpret_cast<char*>(&length), 4);
        while (process.bytesAvailable() < qint64(length))
            if (!process.waitForReadyRead(20000))
                return {};
        return QJsonDocument::fromJson(process.read(length)).object();
    }
    QJsonObject ask(const QByteArray& frame)
    {
        process.write(frame);
        return read();
    }
    QJsonObject ask(const QJsonObject& o) { return ask(framed(o)); }
    // Ends the input as the browser does; the exit code, with what stdout
    // still held.
    int end(QByteArray* rest = nullptr)
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(20000))
            return -1;
        if (rest)
            *rest = process.readAllStandardOutput();
        return process.exitCode();
    }
};

QStringList ids(const QJsonArray& duplicates)
{
    QStringList out;
    for (const QJsonValue& d : duplicates)
        out << d.toObject().value(QStringLiteral("id")).toString();
    return out;
}

// Rows of the items file as SQLite holds them.
int itemRows(const QString& folder)
{
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(qPrintable(folder + QStringLiteral("/NETADDR.sqlite")), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM NETADDR", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// The program running on the catalogue, as far as its single start goes: its
// socket's requests answered on the fixture's windows.
struct RunningProgram
{
    QWidget frame;
    InstanceSocket socket;
    bool listening = false;

    explicit RunningProgram(ReferenceFiles& files)
    {
        listening = socket.listen(instanceName(Edition::Full, QDir::currentPath()));
        answerInstanceRequests(socket, frame, *files.services, *files.opener);
    }
};

} // namespace

class TestBrowserHost : public QObject
{
    Q_OBJECT

    ReferenceFiles files;
    QString m_database; // on the server; empty on the files

    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        // The single start's sockets in a folder of this test's alone, which
        // the programs it starts share.
        QVERIFY(QFile::setPermissions(m_runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void init()
    {
        m_database.clear();
        if (QString::fromLatin1(QTest::currentDataTag()) == u"server") {
            QString why;
            QVERIFY2(TestCluster::shared().start(&why), qPrintable(why));
            static int round = 0;
            m_database = QStringLiteral("host%1_%2").arg(::getpid()).arg(++round);
            QVERIFY(ServerStore::useServer(TestCluster::shared().connection(m_database)));
        }
        files.setUp();
        DataContext& d = *files.data;
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Art"}}), NoError);
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "News"}}), NoError);
        QCOMPARE(addRecord(d, "KEYTERMS", {{"KEY:KEYTERM", "Painting"}}), NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TYPE", "Art"},
                            {"NET:TITLE", "Gallery"},
                            {"NET:URL", "http://gallery.example/"}}),
                 NoError);
    }
    void cleanup()
    {
        files.tearDown();
        if (!m_database.isEmpty())
            ServerStore::useFiles();
    }

    // A page saved from the browser lands in the catalogue through the item
    // form's rules, and the list open in the program shows it at once.
    void savesWhileTheProgramShowsTheList_data()
    {
        // init() reads the store from the row's name.
        QTest::addColumn<QString>("store");
        QTest::newRow("files") << "files";
        QTest::newRow("server") << "server";
    }
    void savesWhileTheProgramShowsTheList()
    {
        BrowseWindow* list = files.startList("BROWSENETADDR", 1);
        QVERIFY(list);
        RunningProgram running(files);
        QVERIFY(running.listening);
        UserFolders user(QDir::currentPath(), m_database);
        Host host;
        QVERIFY(host.start(user));

        const QJsonObject lists = host.ask({{"type", "lists"}});
        QVERIFY2(lists.value("ok").toBool(), qPrintable(lists.value("error").toString()));
        QCOMPARE(lists.value("categories").toArray(), (QJsonArray{"Art", "News"}));
        QCOMPARE(lists.value("keyTerms").toArray(), QJsonArray{"Painting"});
        // The same address written another way is the same address.
        QJsonObject check = host.ask({{"type", "check"}, {"url", "HTTP://Gallery.example:80"}});
        QVERIFY(check.value("ok").toBool());
        QCOMPARE(ids(check.value("duplicates").toArray()), QStringList{"A1"});

        const QJsonObject page{
            {"type", "save"},           {"url", "https://news.example/story#top"},
            {"title", "A story"},       {"description", "The selected\nlines"},
            {"category", "News"},       {"keyTerm", "Painting"},
            {"followUp", "2027-02-01"}, {"important", true}};
        const qint32 before = clock::fromQDate(QDate::currentDate());
        const QJsonObject saved = host.ask(page);
        const qint32 after = clock::fromQDate(QDate::currentDate());
        QVERIFY2(saved.value("ok").toBool(), qPrintable(saved.value("error").toString()));
        const QString id = saved.value("id").toString();
        QCOMPARE(id, "BR00000001");
        // The host tells the running program, whose list reads the file
        // again while the user stays in the browser.
        QTRY_VERIFY(rows(list->engine()).join(u'\n').contains("A story"));

        KeyedFile& items = *files.data->file("NETADDR");
        QCOMPARE(items.open(), NoError);
        QCOMPARE(getByPrimary(items, "NET:NETADDR_ID", id), NoError);
        const RecordBuffer& r = items.buffer();
        QCOMPARE(r.value("NET:TITLE").toString().trimmed(), "A story");
        QCOMPARE(r.value("NET:URL").toString(), "https://news.example/story#top");
        QCOMPARE(r.value("NET:SHORT_DESCRIPTION").toString(), "The selected\nlines");
        QCOMPARE(r.value("NET:TYPE").toString().trimmed(), "News");
        QCOMPARE(r.value("NET:KEYTERM").toString().trimmed(), "Painting");
        QCOMPARE(r.value("NET:FOLLOW_UP_DATE").toInt(), clock::dayNumber(1, 2, 2027));
        QCOMPARE(r.value("NET:IMPORTANCE").toString(), "X");
        QVERIFY(QList<qint32>({before, after}).contains(r.value("NET:DATE_ENTERED").toInt()));
        items.close();

        // Again: the duplicate rule of the form answers, and nothing is
        // written until the user says to save all the same.
        const QJsonObject again = host.ask(page);
        QVERIFY(!again.value("ok").toBool());
        QVERIFY(again.value("error").toString().contains("already in the catalogue"));
        QCOMPARE(ids(again.value("duplicates").toArray()), QStringList{id});
        QCOMPARE(countWhere(*files.data, "NETADDR"), 2);
        QJsonObject anyway = page;
        anyway.insert("saveAnyway", true);
        QCOMPARE(host.ask(anyway).value("id").toString(), "BR00000002");
        QCOMPARE(countWhere(*files.data, "NETADDR"), 3);
        QCOMPARE(host.end(), 0);
    }

    // "Open in Koral": a second start hands the item's ID to the program
    // running on the catalogue, which opens the item's form on it, or says
    // that it has no such item. An ID no command line should carry starts
    // nothing.
    void secondStartOpensTheItem_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opens");
        QTest::newRow("in the catalogue") << "A1" << 0 << true;
        QTest::newRow("not in it") << "Z9" << 0 << false;
        QTest::newRow("longer than an ID") << QString(40, u'A') << 0 << false;
        QTest::newRow("control character") << "A\n1" << 2 << false;
    }
    void secondStartOpensTheItem()
    {
        QFETCH(QString, id);
        QFETCH(int, exitCode);
        QFETCH(bool, opens);
        RunningProgram running(files);
        QVERIFY(running.listening);
        UserFolders user(QDir::currentPath());
        user.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess second;
        second.setProcessEnvironment(user.env);
        second.start(Koral, {QStringLiteral("--open-item"), id, QDir::currentPath()});
        // The running program answers while the second start waits.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), exitCode);
        if (opens) {
            FormWindow* form = files.openForm("UPDATENETADDR");
            QVERIFY(form);
            QCOMPARE(form->engine().localRequest(), GlobalCodes::ChangeRecord);
            QCOMPARE(form->engine().value("NET:TITLE").toString().trimmed(), "Gallery");
            return;
        }
        // A request taken is answered before the second start ends: what it
        // asks for waits in the event queue.
        QCoreApplication::processEvents();
        if (exitCode == 0)
            QTRY_VERIFY(!files.asker->asked().isEmpty());
        QVERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(files.asker->asked().size(), exitCode == 0 ? 1 : 0);
        if (exitCode == 0) {
            const MessageRequest& said = files.asker->asked().front().message;
            QCOMPARE(said.caption, "Open Item");
            QVERIFY2(said.text.startsWith("The catalogue has no item"), qPrintable(said.text));
        }
    }

    // The host's numbering goes past the IDs in use, also where the user
    // typed one of its form that is no number.
    void numbersPastTheIdsInUse()
    {
        for (const char* id : {"BR00000001", "BR12AB"})
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", id},
                                {"NET:URL", QStringLiteral("https://%1.example/").arg(id)}}),
                     NoError);
        UserFolders user(QDir::currentPath());
        Host host;
        QVERIFY(host.start(user));
        const QJsonObject saved = host.ask({{"type", "save"}, {"url", "https://new.example/"}});
        QCOMPARE(saved.value("id").toString(), "BR00000002");
        QCOMPARE(host.end(), 0);
    }

    // Each refusal is a clear answer in the same session, and nothing of the
    // message is written.
    void refusesWhatTheCatalogueCannotTake_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const auto save = [](const char* member, const QJsonValue& value) {
            QJsonObject o{{"type", "save"}, {"url", "https://ok.example/"}, {"title", "T"}};
            o.insert(QLatin1String(member), value);
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("not JSON") << QByteArray("{\"type\": \"save\", ") << "not a JSON object";
        QTest::newRow("an array") << QByteArray("[1, 2]") << "not a JSON object";
        QTest::newRow("unknown request") << QByteArray("{\"type\":\"drop\"}") << "asks for nothing";
        QTest::newRow("unknown member") << save("exePath", "/bin/sh") << "\"exePath\"";
        QTest::newRow("title too long") << save("title", QString(201, u'x')) << "200 characters";
        QTest::newRow("description too long")
            << save("description", QString(1001, u'x')) << "1000 characters";
        QTest::newRow("category too long") << save("category", QString(101, u'x')) << "100";
        QTest::newRow("no scheme") << save("url", "gallery.example/x") << "scheme";
        QTest::newRow("an option") << save("url", "-oProxyCommand=touch /tmp/x") << "scheme";
        QTest::newRow("a script") << save("url", "javascript:alert(1)") << "script";
        QTest::newRow("a line break") << save("url", "https://a.example/\nX") << "control";
        QTest::newRow("no URL") << save("url", "") << "URL is missing";
        QTest::newRow("unknown category") << save("category", "Sport") << "no category";
        QTest::newRow("unknown key term") << save("keyTerm", "Music") << "no key term";
        QTest::newRow("no date") << save("followUp", "2027-02-30") << "follow-up date";
        QTest::newRow("flag as text") << save("important", "yes") << "yes or no";
        QTest::newRow("title as number") << save("title", 7) << "not text";
        QTest::newRow("open without an item")
            << QByteArray("{\"type\":\"open\"}") << "ID is missing";
        QTest::newRow("open another item")
            << QByteArray("{\"type\":\"open\",\"id\":\"B7\"}") << "no item B7";
    }
    void refusesWhatTheCatalogueCannotTake()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        UserFolders user(QDir::currentPath());
        Host host;
        QVERIFY(host.start(user));
        const QJsonObject answer = host.ask(framed(body));
        QCOMPARE(answer.value("ok"), QJsonValue(false));
        QVERIFY2(answer.value("error").toString().contains(error),
                 qPrintable(answer.value("error").toString()));
        QCOMPARE(itemRows(QDir::currentPath()), 1);
        // The session goes on.
        QVERIFY(host.ask({{"type", "lists"}}).value("ok").toBool());
        QCOMPARE(host.end(), 0);
    }

    // A frame the host cannot take in step ends the session, with an answer
    // where one can still be given; standard output carries frames only.
    void framesOutOfBoundsEndTheSession_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error"); // empty: no answer
        QTest::addColumn<int>("exitCode");
        QTest::newRow("oversized")
            << framed(QByteArray(64, '{'), browser::MaximumRequest + 1) << "longer than" << 1;
        QTest::newRow("huge length") << framed({}, 0xFFFFFFFFu) << "longer than" << 1;
        QTest::newRow("cut message")
            << framed(QByteArray("{\"type\":"), 100) << "ended before" << 1;
        QTest::newRow("cut length") << QByteArray("\x10\x00", 2) << QString() << 1;
        QTest::newRow("nothing") << QByteArray() << QString() << 0;
    }
    void framesOutOfBoundsEndTheSession()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        QFETCH(int, exitCode);
        UserFolders user(QDir::currentPath());
        Host host;
        QVERIFY(host.start(user));
        host.process.write(input);
        QByteArray rest;
        QCOMPARE(host.end(&rest), exitCode);
        if (error.isEmpty()) {
            QCOMPARE(rest, QByteArray());
        } else {
            quint32 length = 0;
            QVERIFY(rest.size() >= 4);
            std::memcpy(&length, rest.constData(), 4);
            QCOMPARE(qsizetype(length) + 4, rest.size());
            const QJsonObject answer = QJsonDocument::fromJson(rest.mid(4)).object();
            QVERIFY2(answer.value("error").toString().contains(error), rest.constData());
        }
        QCOMPARE(itemRows(QDir::currentPath()), 1);
    }

    // Only the extension's own id, as each browser passes it, is answered.
    void answersTheExtensionAlone_data()
    {
        QTest::addColumn<QStringList>("caller");
        QTest::addColumn<bool>("answered");
        QTest::newRow("chromium") << QStringList{ChromiumOrigin} << true;
        QTest::newRow("firefox") << QStringList{"/usr/lib/mozilla/native-messaging-hosts/x.json",
                                                browser::FirefoxExtensionId}
                                 << true;
        QTest::newRow("other chromium extension")
            << QStringList{"chrome-extension://aaaabbbbccccddddeeeeffffgggghhhh/"} << false;
        QTest::newRow("origin without its slash")
            << QStringList{ChromiumOrigin.chopped(1)} << false;
        QTest::newRow("other firefox extension")
            << QStringList{"/tmp/x.json", "evil@example.org"} << false;
        QTest::newRow("no caller") << QStringList{} << false;
    }
    void answersTheExtensionAlone()
    {
        QFETCH(QStringList, caller);
        QFETCH(bool, answered);
        UserFolders user(QDir::currentPath());
        Host host;
        QVERIFY(host.start(user, caller));
        const QJsonObject answer =
            host.ask({{"type", "save"}, {"url", "https://other.example/"}, {"title", "Planted"}});
        QCOMPARE(answer.value("ok").toBool(), answered);
        if (!answered)
            QVERIFY(answer.value("error").toString().contains("Only Koral's own"));
        host.end();
        QCOMPARE(itemRows(QDir::currentPath()), answered ? 2 : 1);
    }

    // The extension as built carries the ids the host accepts, and the
    // user install makes a starter and manifests that reach the host.
    void userInstallReachesTheHost()
    {
        QFile built(QStringLiteral(KORAL_TEST_HELPER_DIR "/../browser/extension/manifest.json"));
        QVERIFY(built.open(QIODevice::ReadOnly));
        const QJsonObject extension = QJsonDocument::fromJson(built.readAll()).object();
        const QByteArray key = QByteArray::fromBase64(extension.value("key").toString().toLatin1());
        QString id;
        for (const char c :
             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
            id += QChar(u'a' + QByteArray(1, c).toInt(nullptr, 16));
        QCOMPARE(id, QLatin1String(browser::ChromiumExtensionId));
        QCOMPARE(extension.value("browser_specific_settings")["gecko"]["id"].toString(),
                 QLatin1String(browser::FirefoxExtensionId));

        UserFolders user(QDir::currentPath());
        QProcess install;
        install.setProcessEnvironment(user.env);
        install.start(Koral, {QStringLiteral("--install-browser-host")});
        QVERIFY(install.waitForFinished(20000));
        QCOMPARE(install.exitCode(), 0);
        const QString name = QLatin1String(browser::HostName) + QStringLiteral(".json");
        const auto manifest = [&](const QString& path) {
            QFile f(user.home.filePath(path));
            return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                               : QJsonObject();
        };
        const QJsonObject firefox = manifest("HOME/.mozilla/native-messaging-hosts/" + name);
        const QJsonObject chromium =
            manifest("XDG_CONFIG_HOME/chromium/NativeMessagingHosts/" + name);
        QCOMPARE(firefox.value("allowed_extensions").toArray(),
                 QJsonArray{browser::FirefoxExtensionId});
        QCOMPARE(chromium.value("allowed_origins").toArray(), QJsonArray{ChromiumOrigin});
        QCOMPARE(firefox.value("path"), chromium.value("path"));
        QCOMPARE(chromium.value("name").toString(), QLatin1String(browser::HostName));
        QCOMPARE(manifest("XDG_CONFIG_HOME/google-chrome/NativeMessagingHosts/" + name), chromium);

        // The browser runs the starter with its own arguments alone.
        Host host;
        QVERIFY(host.start(user, {ChromiumOrigin}, chromium.value("path").toString()));
        const QJsonObject saved = host.ask({{"type", "save"}, {"url", "https://x.example/"}});
        QVERIFY2(saved.value("ok").toBool(), qPrintable(saved.value("error").toString()));
        QCOMPARE(host.end(), 0);
        QCOMPARE(itemRows(QDir::currentPath()), 2);
    }
};

QTEST_MAIN(TestBrowserHost)
#include "test_browser_host.moc"
