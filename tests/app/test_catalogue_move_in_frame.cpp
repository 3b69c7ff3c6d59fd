// Moving the catalogue to a database server and back as the user meets it:
// the two File menu items of a real frame over the real window services,
// against a throwaway server whose password lives in a password file.
#include "frame_harness.h"

#include "app/catalogue_move_window.h"
#include "app/main_frame.h"
#include "data/catalog_fixture.h"
#include "data/data_context.h"
#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "data/server_fixture.h"
#include "data/server_store.h"
#include "engine/ask.h"
#include "engine/widgets/widget_asker.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

namespace {

const QString ToServerItem = QStringLiteral("&File > &Copy this catalogue to a server...");
const QString ToFolderItem = QStringLiteral("&File > C&opy the server's catalogue to a folder...");
const QString ReportsOutItem = QStringLiteral("&File > Save the server's reports to a fo&lder...");
const QString ReportsInItem =
    QStringLiteral("&File > &Upload reports from a folder to the server...");

std::vector<const FileDecl*> catalogueFiles()
{
    std::vector<const FileDecl*> files = Dictionary::files(Edition::Full);
    files.push_back(&Dictionary::versionFile());
    return files;
}

// Every record of every catalogue file there (files of folder, or the
// server's when folder is empty), by label: row, change counter, fields, memos.
QMap<QString, QStringList> dumpAll(const QString& folder)
{
    QMap<QString, QStringList> out;
    for (const FileDecl* d : catalogueFiles()) {
        KeyedFile inFolder(*d, QDir(folder).absoluteFilePath(QLatin1String(d->label)),
                           KeyedFile::Store::Files);
        KeyedFile onServer(*d);
        KeyedFile& f = folder.isEmpty() ? onServer : inFolder;
        if (!f.exists())
            continue;
        QStringList& rows = out[QLatin1String(d->label)];
        if (f.open() != NoError) {
            rows << QStringLiteral("cannot open: ") + f.errorText();
            continue;
        }
        f.setPhysical();
        while (f.next() == NoError) {
            QStringList r{QString::number(f.currentRow()), QString::number(f.currentChange())};
            for (size_t i = 0; i < d->fields.size(); ++i)
                r << f.buffer().fieldValue(int(i)).toString();
            for (size_t i = 0; i < d->memos.size(); ++i)
                r << f.buffer().memo(int(i));
            rows << r.join(u'|');
        }
        f.close();
    }
    return out;
}

// One count from a database of the test server, asked as another program
// would; -1 when it cannot be asked.
qint64 serverCount(const QString& database, const QString& sql)
{
    const QByteArray info = TestCluster::shared().connection(database).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    qint64 n = -1;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            n = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        PQclear(r);
    }
    PQfinish(c);
    return n;
}

bool serverHasDatabase(const QString& database)
{
    const qint64 n = serverCount(
        QStringLiteral("postgres"),
        QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(database));
    [&] { QVERIFY(n >= 0); }();
    return n > 0;
}

// Follows the progress window: whether it showed, the percents its bar went
// through and whether it is still on screen.
class ProgressWatch : public QObject
{
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show &&
            o->objectName() == QLatin1String(CatalogueMoveWindow::WindowName)) {
            window = qobject_cast<QWidget*>(o);
            ++shown;
            auto* bar = window->findChild<QProgressBar*>();
            connect(bar, &QProgressBar::valueChanged, this, [this](int v) { percents << v; });
        }
        return false;
    }
    bool stillVisible() const { return window && window->isVisible(); }

    int shown = 0;
    QList<int> percents;
    QPointer<QWidget> window;
};

} // namespace

class TestCatalogueMoveInFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_previousFolder;
    QString m_data;
    QString m_database;
    std::unique_ptr<WindowServices> m_services;
    std::unique_ptr<MainFrame> m_frame;

    // The test server's login, without its password: that is in the
    // password file.
    QString connection(const QString& database, const QString& user = QStringLiteral("koral"))
    {
        return QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3")
            .arg(TestCluster::shared().port())
            .arg(user, database);
    }
    QString serverSetting() const
    {
        return QSettings(QStringLiteral("Koral"), QStringLiteral("koral"))
            .value(QLatin1String(ServerStore::ProfileKey))
            .toString();
    }
    void choose(const QString& item)
    {
        QAction* action = findMenuAction(m_frame->menuBar(), item);
        QVERIFY2(action, qPrintable(item));
        action->trigger();
        QTRY_VERIFY(m_services->windows().isEmpty());
    }
    QString status() const { return m_frame->statusBar()->currentMessage(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_previousFolder = QDir::currentPath();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_root.filePath(QStringLiteral("config")));
        QString why;
        QVERIFY2(TestCluster::shared().start(&why), qPrintable(why));
        QFile pgpass(m_root.filePath(QStringLiteral("pgpass")));
        QVERIFY(pgpass.open(QIODevice::WriteOnly));
        pgpass.write(QStringLiteral("127.0.0.1:%1:*:koral:%2\n")
                         .arg(TestCluster::shared().port())
                         .arg(TestCluster::shared().password())
                         .toUtf8());
        pgpass.close();
        QVERIFY(pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        qputenv("PGPASSFILE", QFile::encodeName(pgpass.fileName()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_previousFolder); }

    // Each test: a data folder of its own holding a small catalogue, the
    // program on its files, and a database name of its own on the server.
    void init()
    {
        static int round = 0;
        ++round;
        m_data = m_root.filePath(QStringLiteral("round%1/data").arg(round));
        m_database = QStringLiteral("move%1_%2").arg(::getpid()).arg(round);
        QVERIFY(QDir().mkpath(m_data));
        QVERIFY(QDir::setCurrent(m_data));
        ServerStore::useFiles();
        QSettings(QStringLiteral("Koral"), QStringLiteral("koral")).clear();
        {
            DataContext ctx(Edition::Full);
            for (int i = 0; i < 40; ++i)
                QCOMPARE(addRecord(ctx, "NETADDR",
                                   {{"NET:NETADDR_ID", QStringLiteral("A%1").arg(i)},
                                    {"NET:TITLE", QStringLiteral("Titel Ärger %1").arg(i)},
                                    {"NET:URL", QStringLiteral("https://example.org/%1").arg(i)}}),
                         NoError);
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "News"}}), NoError);
            QCOMPARE(
                addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F1"}, {"NET1:NETADDR_ID", "A1"}}),
                NoError);
        }
        m_services = std::make_unique<WindowServices>(Edition::Full);
        registerCatalogueMove(*m_services);
        m_frame = std::make_unique<MainFrame>();
        m_frame->useWindowServices(*m_services);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void cleanup()
    {
        m_frame.reset();
        m_services.reset();
        ServerStore::useFiles();
        QVERIFY(QDir::setCurrent(m_data));
    }

    // To the server and back through the menu: the progress window shows
    // and closes, the program stays on its files until started on the
    // server, the settings follow the answers, and every file comes back
    // with the same records.
    void roundTripKeepsEveryRecord()
    {
        const QMap<QString, QStringList> original = dumpAll(m_data);
        QCOMPARE(original.value(QStringLiteral("NETADDR")).size(), 40);
        {
            ScriptedAsker asker;
            ProgressWatch watch;
            asker.setNextText(connection(m_database));
            asker.setNextAnswer(ButtonYes); // make the server the setting
            choose(ToServerItem);
            QCOMPARE(asker.asked().size(), 2);
            QCOMPARE(asker.asked()[0].kind, ScriptedAsker::Question::Text);
            QVERIFY(asker.asked()[0].refusal.isEmpty());
            const MessageRequest& told = asker.asked()[1].message;
            QVERIFY2(told.text.contains(
                         QStringLiteral("koral --server \"%1\"").arg(connection(m_database))),
                     qPrintable(told.text));
            QCOMPARE(watch.shown, 1);
            QVERIFY(!watch.percents.isEmpty());
            QCOMPARE(watch.percents.last(), 100);
            QVERIFY(std::is_sorted(watch.percents.begin(), watch.percents.end()));
            QVERIFY(!watch.stillVisible());
        }
        QVERIFY(!ServerStore::active());
        QCOMPARE(serverSetting(), connection(m_database));
        QVERIFY(status().startsWith(QStringLiteral("The catalogue's setting is now the server")));
        QVERIFY(ServerStore::useServer(connection(m_database)));
        QCOMPARE(dumpAll({}), original);

        // Started on the server, back to a folder that does not exist yet;
        // the setting is cleared on request.
        const QString back = m_root.filePath(QStringLiteral("back/koral"));
        {
            ScriptedAsker asker;
            ProgressWatch watch;
            asker.setNextFile(back);
            asker.setNextAnswer(ButtonYes); // clear the server setting
            choose(ToFolderItem);
            QCOMPARE(asker.asked().size(), 2);
            QVERIFY(asker.asked()[0].file.folder);
            QVERIFY(asker.asked()[1].message.text.contains(
                QStringLiteral("koral \"%1\"").arg(QDir::toNativeSeparators(back))));
            QCOMPARE(watch.shown, 1);
            QCOMPARE(watch.percents.last(), 100);
            QVERIFY(!watch.stillVisible());
        }
        QVERIFY(ServerStore::active());
        QVERIFY(serverSetting().isEmpty());
        QCOMPARE(dumpAll(back), original);
        QCOMPARE(QDir(back).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QDir(m_data).entryList({QStringLiteral("*.sqlite")}, QDir::Files));
    }

    // A server that refuses the login, a server that holds a catalogue
    // already and a folder that holds one: one message with the reason each,
    // and the target as it was.
    void failuresLeaveTheTargetAsItWas()
    {
        {
            ScriptedAsker asker;
            asker.setNextText(connection(m_database, QStringLiteral("stranger")));
            choose(ToServerItem);
            QCOMPARE(asker.asked().size(), 2);
            const MessageRequest& told = asker.asked()[1].message;
            QCOMPARE(told.icon, MessageIcon::Warning);
            QVERIFY2(told.text.contains(QStringLiteral("password")), qPrintable(told.text));
            QVERIFY(told.text.contains(QStringLiteral("Nothing was copied")));
            QVERIFY(!serverHasDatabase(m_database));
            QVERIFY(!ServerStore::active());
            QVERIFY(serverSetting().isEmpty());
        }
        // A catalogue on the server is never replaced, nor is its copy left.
        QVERIFY(ServerStore::useServer(connection(m_database)));
        QCOMPARE(CatalogueMove::toServer(m_data, {}, nullptr), NoError);
        const QMap<QString, QStringList> onServer = dumpAll({});
        ServerStore::useFiles();
        {
            DataContext ctx(Edition::Full);
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "Later"}}), NoError);
        }
        {
            ScriptedAsker asker;
            asker.setNextText(connection(m_database));
            choose(ToServerItem);
            QCOMPARE(asker.asked().size(), 2);
            QVERIFY(asker.asked()[1].message.text.contains(QStringLiteral("already")));
            QVERIFY(!ServerStore::active());
        }
        QVERIFY(ServerStore::useServer(connection(m_database)));
        QCOMPARE(dumpAll({}), onServer);
        QCOMPARE(serverCount(m_database, QStringLiteral("SELECT count(*) FROM pg_namespace "
                                                        "WHERE nspname LIKE '%.copying'")),
                 0);

        // A folder that holds a catalogue file keeps it, and only it.
        const QString taken = m_root.filePath(QStringLiteral("taken"));
        QVERIFY(QDir().mkpath(taken));
        QVERIFY(QFile::copy(m_data + QStringLiteral("/WEBTYPES.sqlite"),
                            taken + QStringLiteral("/WEBTYPES.sqlite")));
        const QMap<QString, QStringList> before = dumpAll(taken);
        {
            ScriptedAsker asker;
            asker.setNextFile(taken);
            choose(ToFolderItem);
            QCOMPARE(asker.asked().size(), 2);
            QCOMPARE(asker.asked()[1].message.icon, MessageIcon::Warning);
            QVERIFY(asker.asked()[1].message.text.contains(QStringLiteral("WEBTYPES")));
        }
        QCOMPARE(QDir(taken).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("WEBTYPES.sqlite")});
        QCOMPARE(dumpAll(taken), before);
    }

    // Stop, pressed while the copy runs, ends it with the server as it was
    // and the window closed.
    void stopEndsTheCopyCleanly()
    {
        QVERIFY(ServerStore::useServer(connection(m_database)));
        CatalogueMoveWindow window(QString::fromLatin1(catalogue_move::ToServerCaption),
                                   m_frame.get());
        ProgressWatch watch;
        // The frame takes no input while the copy runs.
        QWidget* modal = nullptr;
        QTimer::singleShot(0, &window, [&] {
            modal = QApplication::activeModalWidget();
            QTest::mouseClick(window.stopButton(), Qt::LeftButton);
        });
        QString why;
        const QString folder = m_data;
        const CatalogueMove::Result rc = window.run(
            [folder](const CatalogueMove::Progress& progress, QString* text,
                     const std::atomic<bool>* stop) {
                progress(QStringLiteral("NETADDR"), 0);
                // Runs on until the button is pressed.
                for (int i = 0; i < 1000 && !stop->load(); ++i)
                    QThread::msleep(10);
                return CatalogueMove::toServer(folder, progress, text, stop);
            },
            &why);
        QCOMPARE(rc, CatalogueMove::Result::stopped());
        QCOMPARE(modal, &window);
        QVERIFY(!window.stopButton()->isEnabled());
        QCOMPARE(watch.shown, 1);
        QVERIFY(!window.isVisible());
        QVERIFY(dumpAll({}).isEmpty());
        QCOMPARE(serverCount(m_database, QStringLiteral("SELECT count(*) FROM pg_namespace "
                                                        "WHERE nspname LIKE '%.copying'")),
                 0);
    }

    // Where a command does not fit the store it explains why and asks
    // nothing more; a password typed into the connection string is refused
    // and told where it belongs, by the dialog as by the command.
    // The server's reports out to a folder and in from one, on request: a
    // report uploaded from one folder comes out whole into another. On files
    // both commands say where the reports are instead.
    void reportsMoveOnRequest()
    {
        for (const QString& item : {ReportsOutItem, ReportsInItem}) {
            ScriptedAsker asker;
            choose(item);
            QCOMPARE(asker.asked().size(), 1);
            QVERIFY(asker.asked()[0].message.text.contains(QStringLiteral("not on a server")));
        }
        QVERIFY(ServerStore::useServer(connection(m_database)));
        QString why;
        QVERIFY2(CatalogueMove::toServer(m_data, {}, &why) == NoError, qPrintable(why));
        const QString in = m_root.filePath(QStringLiteral("reports-in"));
        const QString out = m_root.filePath(QStringLiteral("reports-out"));
        QVERIFY(QDir().mkpath(in));
        const QByteArray report("{\"format\": \"koral-report\", \"version\": 1}\n");
        QFile file(QDir(in).filePath(QStringLiteral("SITES.krp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(report);
        file.close();
        {
            ScriptedAsker asker;
            asker.setNextFile(in);
            choose(ReportsInItem);
            QCOMPARE(asker.asked().size(), 1);
            QVERIFY2(status().contains(QStringLiteral("are on the server")), qPrintable(status()));
        }
        {
            ScriptedAsker asker;
            asker.setNextFile(out);
            choose(ReportsOutItem);
            QCOMPARE(asker.asked().size(), 1);
            QVERIFY2(status().contains(QStringLiteral("are saved to")), qPrintable(status()));
        }
        QFile back(QDir(out).filePath(QStringLiteral("SITES.krp")));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), report);
    }

    void commandsOutOfPlaceOrWithAPassword()
    {
        {
            ScriptedAsker asker;
            choose(ToFolderItem);
            QCOMPARE(asker.asked().size(), 1);
            QVERIFY(asker.asked()[0].message.text.contains(QStringLiteral("not on a server")));
            QCOMPARE(status(), QStringLiteral("The catalogue is not on a server"));
        }
        {
            ScriptedAsker asker;
            asker.setNextText(connection(m_database) + QStringLiteral(" password=secret"));
            choose(ToServerItem);
            QCOMPARE(asker.asked().size(), 1);
            QVERIFY(asker.asked()[0].refusal.contains(QStringLiteral("~/.pgpass")));
            QVERIFY(!serverHasDatabase(m_database));
        }
        // A text that does not parse is never shown back, and a password in
        // it is found all the same.
        for (const QString& text : {QStringLiteral("host=127.0.0.1 user=u  password=s3cret junk"),
                                    QStringLiteral("host=127.0.0.1 user=u s3cret junk")}) {
            ScriptedAsker asker;
            asker.setNextText(text);
            choose(ToServerItem);
            QVERIFY(!asker.asked().isEmpty());
            const bool password = text.contains(QStringLiteral("password"));
            QVERIFY2(asker.asked()[0].refusal.contains(QStringLiteral("~/.pgpass")) == password,
                     qPrintable(text));
            for (const auto& asked : asker.asked())
                QVERIFY(!asked.message.text.contains(QStringLiteral("s3cret")) &&
                        !asked.refusal.contains(QStringLiteral("s3cret")));
            if (!password)
                QVERIFY(asker.asked().back().message.text.contains(
                    QStringLiteral("no connection string")));
            QVERIFY(!ServerStore::active());
        }
        // A TLS setting that names no mode copies nothing and says so.
        QSettings(QStringLiteral("Koral"), QStringLiteral("koral"))
            .setValue(QLatin1String(ServerStore::TlsProfileKey), QStringLiteral("verify_full"));
        {
            ScriptedAsker asker;
            asker.setNextText(connection(m_database));
            choose(ToServerItem);
            QVERIFY(asker.asked().back().message.text.contains(QStringLiteral("is no TLS mode")));
            QVERIFY(!ServerStore::active());
            QVERIFY(!serverHasDatabase(m_database));
        }
        QSettings(QStringLiteral("Koral"), QStringLiteral("koral"))
            .remove(QLatin1String(ServerStore::TlsProfileKey));
        {
            TextRequest request;
            request.refusal = &catalogue_move::connectionRefusal;
            TextQuestionDialog dialog(request);
            dialog.show();
            QVERIFY(!dialog.okButton()->isEnabled());
            QTest::keyClicks(dialog.field(), connection(m_database));
            QVERIFY(dialog.okButton()->isEnabled());
            QTest::keyClicks(dialog.field(), QStringLiteral(" password=secret"));
            QVERIFY(!dialog.okButton()->isEnabled());
            QVERIFY(dialog.refusalLabel()->isVisible());
            QVERIFY(dialog.refusalLabel()->text().contains(QStringLiteral("~/.pgpass")));
        }
        QVERIFY(ServerStore::useServer(connection(m_database)));
        {
            ScriptedAsker asker;
            choose(ToServerItem);
            QCOMPARE(asker.asked().size(), 1);
            QVERIFY(asker.asked()[0].message.text.contains(QStringLiteral("already")));
        }
    }
};

QTEST_MAIN(TestCatalogueMoveInFrame)
#include "test_catalogue_move_in_frame.moc"
