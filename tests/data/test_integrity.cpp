// Referential integrity over real files: refusals, cascades, unlinking,
// renames, conflicts with another process, and kill -9 during a cascade.
#include "catalog_fixture.h"
#include "storage_fixture.h"

#include "data/integrity.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>
#include <thread>

using namespace koral;
using namespace koral::test;

namespace {

const char* const catalogueFiles[] = {"WEBTYPES", "NETADDR", "WEBPAGES", "NETFILES", "EMAIL",
                                      "EXTERN01", "NOTES",   "KEYTERMS", "MAILAPP"};

// An item A1 with two pages, files on the pages and on the item, two e-mail
// addresses and an EXTERN01 record; an item B1 beside it; an unallocated file.
void fillCatalogue(DataContext& ctx)
{
    QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
    QCOMPARE(addRecord(ctx, "KEYTERMS", {{"KEY:KEYTERM", "physics"}}), 0);
    QCOMPARE(
        addRecord(ctx, "NETADDR",
                  {{"NET:NETADDR_ID", "A1"}, {"NET:TYPE", "News"}, {"NET:KEYTERM", "physics"}}),
        0);
    QCOMPARE(addRecord(ctx, "NETADDR", {{"NET:NETADDR_ID", "B1"}, {"NET:TYPE", "NEWS"}}), 0);
    QCOMPARE(
        addRecord(
            ctx, "WEBPAGES",
            {{"WEB1:WEBPAGE_ID", "P1"}, {"WEB1:NETADDR_ID", "A1"}, {"WEB1:KEYTERM", "Physics"}}),
        0);
    QCOMPARE(addRecord(ctx, "WEBPAGES", {{"WEB1:WEBPAGE_ID", "P2"}, {"WEB1:NETADDR_ID", "A1"}}), 0);
    QCOMPARE(addRecord(ctx, "WEBPAGES", {{"WEB1:WEBPAGE_ID", "Q1"}, {"WEB1:NETADDR_ID", "B1"}}), 0);
    QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F1"}, {"NET1:WEBPAGE_ID", "P1"}}), 0);
    QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F2"}, {"NET1:WEBPAGE_ID", "P2"}}), 0);
    QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F3"}, {"NET1:NETADDR_ID", "A1"}}), 0);
    QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F4"}, {"NET1:NETADDR_ID", "B1"}}), 0);
    QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F5"}, {"NET1:WEBPAGE_ID", "Q1"}}), 0);
    QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F6"}}), 0);
    QCOMPARE(addRecord(ctx, "EMAIL", {{"EMA:EMAIL_ID", "E1"}, {"EMA:NETADDR_ID", "A1"}}), 0);
    QCOMPARE(
        addRecord(
            ctx, "EMAIL",
            {{"EMA:EMAIL_ID", "E2"}, {"EMA:NETADDR_ID", "A1"}, {"EMA:MAIL_PATH", "mailer.exe"}}),
        0);
    QCOMPARE(addRecord(ctx, "EMAIL", {{"EMA:EMAIL_ID", "E3"}, {"EMA:NETADDR_ID", "B1"}}), 0);
    QCOMPARE(addRecord(ctx, "EXTERN01", {{"EXT:EXTERN01_ID", "X1"}, {"EXT:INTERNET_ID", "A1"}}), 0);
    QCOMPARE(addRecord(ctx, "EXTERN01", {{"EXT:EXTERN01_ID", "X2"}, {"EXT:INTERNET_ID", "B1"}}), 0);
    QCOMPARE(addRecord(ctx, "MAILAPP", {{"MAI:MAIL_PATH", "mailer.exe"}}), 0);
    QCOMPARE(addRecord(ctx, "NOTES", {{"NOT:NOTE_ID", "N1"}}), 0);
}

QMap<QString, int> counts(DataContext& ctx)
{
    QMap<QString, int> out;
    for (const char* f : catalogueFiles)
        out[QString::fromLatin1(f)] = countWhere(ctx, f);
    return out;
}

// Adds n records in one batch, with IDs "G0", "G1" ... in idField and value
// in field; 0 or the first error.
int addMany(DataContext& ctx, const char* label, int n, const char* idField, const char* field,
            const QString& value)
{
    KeyedFile& f = *ctx.file(QString::fromLatin1(label));
    int rc = f.open();
    for (int i = 0; i < n && rc == 0; ++i) {
        if (i == 0)
            f.stream();
        f.buffer().clear();
        f.buffer().setValue(QString::fromLatin1(idField), QStringLiteral("G%1").arg(i));
        f.buffer().setValue(QString::fromLatin1(field), value);
        rc = f.add();
    }
    if (rc == 0)
        rc = f.flush();
    f.close();
    return rc;
}

// Copies the catalogue files of the current folder into folder.
bool copyCatalogue(const QString& folder)
{
    if (testsOnServer())
        return copyServerCatalogue(folder);
    QDir().mkpath(folder);
    for (const char* label : catalogueFiles) {
        const QString target =
            folder + u'/' + QString::fromLatin1(label) + QStringLiteral(".sqlite");
        QFile::remove(target);
        if (!QFile::copy(KeyedFile::pathFor(QString::fromLatin1(label)), target))
            return false;
    }
    return true;
}

// The catalogue files of the current folder that fail SQLite's own check.
QStringList failingCheck()
{
    QStringList out;
    if (testsOnServer())
        return out; // the server checks its tables itself
    for (const char* label : catalogueFiles)
        if (sqliteCheck(KeyedFile::pathFor(QString::fromLatin1(label))) != u"ok")
            out << QString::fromLatin1(label);
    return out;
}

// Lets a helper that stopped itself go on (never any other process: a
// helper that has ended has no id).
void continueHelper(QProcess& p)
{
    const qint64 pid = p.processId();
    if (pid > 0 && p.state() == QProcess::Running)
        ::kill(pid_t(pid), SIGCONT);
}

// Whether the process has stopped on a signal (as /proc tells it).
bool stoppedBySignal(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "T";
}

// What a helper printed after its first line: the captions of its messages.
QStringList helperCaptions(QProcess& p)
{
    QStringList out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QString::fromUtf8(line.trimmed());
    return out;
}

// A station of helper_stalled_station on the current folder, started at a
// moment with an operation (see there).
bool startStation(QProcess& p, const QString& moment, const QStringList& operation)
{
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_stalled_station"),
            QStringList{QDir::currentPath(), moment} + operation);
    return p.waitForStarted(5000);
}

// On the server: a station waits for a lock held by another station that
// holds the categories' table, as a transaction over the categories does.
bool waitsForTheCategoriesHolder()
{
    return serverValue(QStringLiteral("WEBTYPES"), QStringLiteral(R"(
        SELECT count(*) FROM pg_locks w
        JOIN pg_locks h ON h.locktype = 'relation' AND h.database = w.database
            AND h.relation = w.relation AND h.granted AND h.pid = ANY (pg_blocking_pids(w.pid))
        JOIN pg_locks c ON c.pid = h.pid AND c.granted AND c.locktype = 'relation'
            AND c.mode = 'ShareRowExclusiveLock'
        JOIN pg_class t ON t.oid = c.relation
        JOIN pg_namespace n ON n.oid = t.relnamespace AND n.nspname = 'WEBTYPES'
        WHERE w.locktype = 'relation' AND NOT w.granted
            AND w.database = (SELECT oid FROM pg_database WHERE datname = current_database())
            AND c.database = w.database)")) > 0;
}

QString textOf(const RecordBuffer& b, const char* field)
{
    return b.value(QString::fromLatin1(field)).toString();
}

// A third station that holds the file label until it is let go.
bool hold(QProcess& holder, const char* label)
{
    return startHelper(holder, QDir::currentPath(),
                       {QStringLiteral("hold"), KeyedFile::pathFor(QString::fromLatin1(label)),
                        QStringLiteral("gate")});
}

bool letGo(QProcess& holder)
{
    return release(holder) && ended(holder) && holder.exitCode() == 0;
}

// The order in which two stations reach the store: one after the other, or
// both waiting at once on a file a third station holds, let go together (the
// store's locking then orders them).
enum Order
{
    MineFirst,
    TheirsFirst,
    SameMoment
};

// A row per order; expected is the result the order must give, -1 for either.
void orderRows(const char* mineFirst, int mineExpected, const char* theirsFirst, int theirsExpected)
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("expected");
    QTest::newRow(mineFirst) << int(MineFirst) << mineExpected;
    QTest::newRow(theirsFirst) << int(TheirsFirst) << theirsExpected;
    QTest::newRow("the same moment") << int(SameMoment) << -1;
}

} // namespace

class TestIntegrity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_saved;
    std::unique_ptr<DataContext> m_ctx;
    std::unique_ptr<ScriptedPresenter> m_presenter;
    std::unique_ptr<StandardMessages> m_messages;
    std::unique_ptr<CountedOpen> m_opener;
    std::unique_ptr<Integrity> m_integrity;

    // Opens the parent as its form does and positions it on a record.
    KeyedFile& openAt(const char* label, const char* field, const QString& value)
    {
        KeyedFile& f = *m_ctx->file(QString::fromLatin1(label));
        m_opener->open(f);
        f.watch();
        [&] { QCOMPARE(getByPrimary(f, field, value), 0); }();
        m_integrity->saveKey(QString::fromLatin1(label));
        return f;
    }

    QStringList captions() const
    {
        QStringList out;
        for (const MessageRequest& r : m_presenter->shown())
            out << r.caption;
        return out;
    }

    // This process's station on the files of the current folder.
    void newStation()
    {
        m_integrity.reset();
        m_opener.reset();
        m_ctx.reset();
        m_ctx = std::make_unique<DataContext>(Edition::Full);
        m_presenter = std::make_unique<ScriptedPresenter>();
        m_messages = std::make_unique<StandardMessages>(*m_presenter);
        m_opener = std::make_unique<CountedOpen>(*m_messages);
        m_integrity = std::make_unique<Integrity>(*m_ctx, *m_opener);
    }

    // Runs mine (an operation of this station) and lets the other station,
    // waiting at its gate, go in the row's order; for the same moment both
    // wait on held, which a third station holds until both are on their way.
    void inOrder(Order order, QProcess& other, const char* held, const std::function<int()>& mine,
                 int& result)
    {
        if (order == MineFirst) {
            result = mine();
            QVERIFY(release(other));
        } else if (order == TheirsFirst) {
            QVERIFY(release(other));
            QVERIFY(ended(other));
            result = mine();
        } else {
            QProcess holder;
            QVERIFY(hold(holder, held));
            std::thread station([&] { result = mine(); });
            const bool released = release(other) && letGo(holder);
            station.join();
            QVERIFY(released);
        }
        QVERIFY(ended(other));
    }

    // Lets two stations waiting at their gates go, first before second, one
    // after the other or both waiting at once on held (see inOrder).
    void inOrder(bool oneAfterTheOther, QProcess& first, QProcess& second, const char* held)
    {
        if (oneAfterTheOther) {
            QVERIFY(release(first));
            QVERIFY(ended(first));
            QVERIFY(release(second));
        } else {
            QProcess holder;
            QVERIFY(hold(holder, held));
            QVERIFY(release(first) && release(second) && letGo(holder));
        }
        for (QProcess* p : {&first, &second})
            QVERIFY(ended(*p, 15000));
    }

    // After a race every file passes SQLite's check.
    void checkFilesAfterRace()
    {
        m_integrity.reset();
        m_opener.reset();
        m_ctx.reset();
        QCOMPARE(failingCheck(), QStringList());
    }

private slots:
    void init()
    {
        m_saved = enterTestFolder(m_dir.path());
        newStation();
        fillCatalogue(*m_ctx);
    }
    void cleanup()
    {
        m_integrity.reset();
        m_opener.reset();
        m_ctx.reset();
        QDir::setCurrent(m_saved);
    }

    // Every file an operation reaches, deeper levels included, is opened and
    // joined in its transaction, within SQLite's limit of attached files.
    void declaredFilesCoverEveryLevel()
    {
        for (const ParentRule& rule : Relations::parentRules()) {
            const QString parent = QString::fromLatin1(rule.parent);
            for (bool forDelete : {true, false}) {
                QStringList declared;
                for (const char* f : forDelete ? rule.deleteFiles : rule.updateFiles)
                    declared << QString::fromLatin1(f);
                for (const QString& f : Integrity::filesReached(parent, forDelete))
                    QVERIFY2(declared.contains(f),
                             qPrintable(parent + QStringLiteral(" misses ") + f));
                QVERIFY(declared.size() <= 10);
            }
        }
        // Children are found, and changed as a set, through a key that starts
        // with the linking field.
        for (const Relation& r : Relations::all()) {
            const KeyDecl* key = Dictionary::file(QString::fromLatin1(r.child))
                                     ->key(QString::fromLatin1(r.childKey));
            QVERIFY2(key && fieldPart(r.childField) == QLatin1String(key->components[0]),
                     r.childKey);
        }
        QCOMPARE(Integrity::filesReached(QStringLiteral("NETADDR"), true),
                 (QStringList{"EMAIL", "EXTERN01", "NETFILES", "WEBPAGES"}));
    }

    // A category in use is refused with message 13 naming the child file; an
    // EXTERN01 record protects a category only up to its 40 characters.
    void deleteCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("extWebType"); // EXTERN01 record's category, if any
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("namedFile");
        const QString longType = QString(40, u'c') + QStringLiteral("-and more");
        QTest::newRow("used by items") << "News"
                                       << "" << 1 << "NETADDR";
        QTest::newRow("unused") << "Sport"
                                << "" << 0 << "";
        QTest::newRow("used by EXTERN01") << "Sport"
                                          << "sport" << 1 << "EXTERN01";
        QTest::newRow("longer than EXTERN01's field") << longType << longType.left(40) << 0 << "";
    }
    void deleteCategory()
    {
        QFETCH(QString, category);
        QFETCH(QString, extWebType);
        QFETCH(int, result);
        QFETCH(QString, namedFile);
        if (category != u"News")
            QCOMPARE(addRecord(*m_ctx, "WEBTYPES", {{"WEB:TYPE", category}}), 0);
        if (!extWebType.isEmpty())
            QCOMPARE(addRecord(*m_ctx, "EXTERN01",
                               {{"EXT:EXTERN01_ID", "X9"}, {"EXT:WEB_TYPE", extWebType}}),
                     0);
        openAt("WEBTYPES", "WEB:TYPE", category);
        QCOMPARE(m_integrity->deleteRecord(QStringLiteral("WEBTYPES")), result);
        QCOMPARE(countWhere(*m_ctx, "WEBTYPES", "WEB:TYPE", category), result == 0 ? 0 : 1);
        if (namedFile.isEmpty()) {
            QVERIFY(m_presenter->shown().isEmpty());
        } else {
            QCOMPARE(captions(), QStringList{"Referential Integrity Delete Error"});
            QCOMPARE(m_presenter->shown()[0].text,
                     QStringLiteral("This record is referenced from the file ") + namedFile +
                         QStringLiteral(".  This record cannot be deleted while these references "
                                        "exist."));
        }
    }

    // Deleting an item takes its pages, their files, its own files, its
    // addresses and its EXTERN01 records, and nothing else; when one address's
    // mail path is used by an EXTERN01 record, nothing at all is deleted.
    void deleteItem_data()
    {
        QTest::addColumn<bool>("mailPathInUse");
        QTest::newRow("cascade") << false;
        QTest::newRow("refused through an address") << true;
    }
    void deleteItem()
    {
        QFETCH(bool, mailPathInUse);
        if (mailPathInUse)
            QCOMPARE(
                addRecord(*m_ctx, "EXTERN01",
                          {{"EXT:EXTERN01_ID", "X3"}, {"EXT:MAIL_APPLICATION_PATH", "MAILER.EXE"}}),
                0);
        const QMap<QString, int> before = counts(*m_ctx);
        openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("A1"));
        const int result = m_integrity->deleteRecord(QStringLiteral("NETADDR"));
        const QMap<QString, int> after = counts(*m_ctx);
        if (mailPathInUse) {
            QCOMPARE(result, 1);
            QCOMPARE(after, before);
            QCOMPARE(captions(), QStringList{"Referential Integrity Delete Error"});
            QVERIFY(m_presenter->shown()[0].text.contains(u"file EXTERN01."));
            return;
        }
        QCOMPARE(result, 0);
        QVERIFY(m_presenter->shown().isEmpty());
        QCOMPARE(after["NETADDR"], 1);
        QCOMPARE(after["WEBPAGES"], 1);
        QCOMPARE(after["NETFILES"], 3); // F4 (B1), F5 (page of B1), F6 (unallocated)
        QCOMPARE(countWhere(*m_ctx, "NETFILES", "NET1:NETFILE_ID", "F6"), 1);
        QCOMPARE(after["EMAIL"], 1);
        QCOMPARE(after["EXTERN01"], 1);
        QCOMPARE(after["WEBTYPES"], before["WEBTYPES"]);
        QCOMPARE(m_opener->usage(QStringLiteral("WEBPAGES")), 0); // closed again
        QCOMPARE(m_opener->usage(QStringLiteral("NETADDR")), 1);  // the form's own
    }

    void deleteNoteBlanksFiles()
    {
        QCOMPARE(
            addRecord(
                *m_ctx, "NETFILES",
                {{"NET1:NETFILE_ID", "G1"}, {"NET1:NOTE_ID", "N1"}, {"NET1:NETADDR_ID", "B1"}}),
            0);
        QCOMPARE(addRecord(*m_ctx, "NETFILES", {{"NET1:NETFILE_ID", "G2"}, {"NET1:NOTE_ID", "n1"}}),
                 0);
        const int files = countWhere(*m_ctx, "NETFILES");
        openAt("NOTES", "NOT:NOTE_ID", QStringLiteral("N1"));
        QCOMPARE(m_integrity->deleteRecord(QStringLiteral("NOTES")), 0);
        QCOMPARE(countWhere(*m_ctx, "NOTES"), 0);
        QCOMPARE(countWhere(*m_ctx, "NETFILES"), files);
        QCOMPARE(countWhere(*m_ctx, "NETFILES", "NET1:NOTE_ID", QString()), files);
        QCOMPARE(countWhere(*m_ctx, "NETFILES", "NET1:NETADDR_ID", "B1"), 2);
    }

    // A changed key value reaches every child that held the old one (in any
    // letter case), however the change moves it in the key order; a save
    // without a change of key cascades nothing.
    void renameCascades_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<QString>("newValue");
        QTest::addColumn<QStringList>("childFields"); // FILE:FIELD=count after
        QTest::newRow("key term") << "KEYTERMS"
                                  << "KEY:KEYTERM"
                                  << "physics"
                                  << "Astronomy"
                                  << QStringList{"NETADDR:NET:KEYTERM=1",
                                                 "WEBPAGES:WEB1:KEYTERM=1"};
        QTest::newRow("item id") << "NETADDR"
                                 << "NET:NETADDR_ID"
                                 << "A1"
                                 << "Z9"
                                 << QStringList{
                                        "WEBPAGES:WEB1:NETADDR_ID=2", "NETFILES:NET1:NETADDR_ID=1",
                                        "EMAIL:EMA:NETADDR_ID=2", "EXTERN01:EXT:INTERNET_ID=1"};
        QTest::newRow("category") << "WEBTYPES"
                                  << "WEB:TYPE"
                                  << "News"
                                  << "Aardvark" << QStringList{"NETADDR:NET:TYPE=2"};
        QTest::newRow("category case only") << "WEBTYPES"
                                            << "WEB:TYPE"
                                            << "News"
                                            << "NEWs" << QStringList{"NETADDR:NET:TYPE=2"};
        QTest::newRow("mail application, through the addresses")
            << "MAILAPP"
            << "MAI:MAIL_PATH"
            << "mailer.exe"
            << "post.exe"
            << QStringList{"EMAIL:EMA:MAIL_PATH=1", "EXTERN01:EXT:MAIL_APPLICATION_PATH=2"};
        QTest::newRow("no change of key") << "WEBTYPES"
                                          << "WEB:TYPE"
                                          << "News"
                                          << "News" << QStringList{"NETADDR:NET:TYPE=1"};
    }
    void renameCascades()
    {
        QFETCH(QString, parent);
        QFETCH(QString, keyField);
        QFETCH(QString, oldValue);
        QFETCH(QString, newValue);
        QFETCH(QStringList, childFields);
        // EXTERN01 records under an address's mail path follow the address.
        QCOMPARE(
            addRecord(*m_ctx, "EXTERN01",
                      {{"EXT:EXTERN01_ID", "X4"}, {"EXT:MAIL_APPLICATION_PATH", "mailer.exe"}}),
            0);
        QCOMPARE(
            addRecord(*m_ctx, "EXTERN01",
                      {{"EXT:EXTERN01_ID", "X5"}, {"EXT:MAIL_APPLICATION_PATH", "Mailer.exe"}}),
            0);
        const QByteArray label = parent.toLatin1();
        KeyedFile& f = openAt(label.constData(), keyField.toLatin1().constData(), oldValue);
        f.buffer().setValue(keyField, newValue);
        QCOMPARE(m_integrity->updateRecord(parent), 0);
        QVERIFY(m_presenter->shown().isEmpty());
        QCOMPARE(countWhere(*m_ctx, label.constData(), keyField.toLatin1().constData(), newValue),
                 1);
        for (const QString& expected : childFields) {
            const QStringList parts = expected.split(u'=');
            const qsizetype colon = parts[0].indexOf(u':');
            const QByteArray file = parts[0].left(colon).toLatin1();
            const QByteArray field = parts[0].mid(colon + 1).toLatin1();
            QCOMPARE(countWhere(*m_ctx, file.constData(), field.constData(), newValue),
                     parts[1].toInt());
        }
        QCOMPARE(m_ctx->keySave().value(m_ctx->keySave().slotFor(keyField)).trimmed(), newValue);
    }

    // A window holding an item while its category is renamed in another: the
    // item's save gets message 38 and shows the new category, so that it can
    // never write the old one back.
    void renameUnderAnOpenItem()
    {
        DataContext itemWindow(Edition::Full);
        Integrity itemIntegrity(itemWindow, *m_opener);
        KeyedFile& item = *itemWindow.file(QStringLiteral("NETADDR"));
        m_opener->open(item);
        item.watch();
        QCOMPARE(getByPrimary(item, "NET:NETADDR_ID", QStringLiteral("B1")), 0);
        itemIntegrity.saveKey(QStringLiteral("NETADDR"));

        KeyedFile& types = openAt("WEBTYPES", "WEB:TYPE", QStringLiteral("News"));
        types.buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("World"));
        QCOMPARE(m_integrity->updateRecord(QStringLiteral("WEBTYPES")), 0);

        item.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("mine"));
        QCOMPARE(itemIntegrity.updateRecord(QStringLiteral("NETADDR")), 2);
        QCOMPARE(captions(), QStringList{"Record Was Not Updated"});
        QCOMPARE(item.buffer().value(QStringLiteral("NET:TYPE")).toString(),
                 QStringLiteral("World"));
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TYPE", "World"), 2);
        m_opener->close(item);
    }

    // Renaming a category stores its first 40 characters in EXTERN01.
    void categoryRenameCutTo40()
    {
        QCOMPARE(
            addRecord(*m_ctx, "EXTERN01", {{"EXT:EXTERN01_ID", "X7"}, {"EXT:WEB_TYPE", "news"}}),
            0);
        KeyedFile& f = openAt("WEBTYPES", "WEB:TYPE", QStringLiteral("News"));
        const QString longName = QString(45, u'n');
        f.buffer().setValue(QStringLiteral("WEB:TYPE"), longName);
        QCOMPARE(m_integrity->updateRecord(QStringLiteral("WEBTYPES")), 0);
        QCOMPARE(countWhere(*m_ctx, "EXTERN01", "EXT:WEB_TYPE", longName.left(40)), 1);
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TYPE", longName), 2);
    }

    // A record another process changed since it was read: message 38, the
    // other version in the buffer, watched again, so a second change by the
    // other process is caught as well; then the save goes through.
    void changedByAnotherProcess()
    {
        KeyedFile& f = openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("B1"));
        for (const char* title : {"theirs", "theirs again"}) {
            QProcess other;
            QVERIFY(startHelper(
                other, QDir::currentPath(),
                {QStringLiteral("set-title"), QStringLiteral("B1"), QString::fromLatin1(title)}));
            QVERIFY(other.waitForFinished(10000));
            QCOMPARE(other.exitCode(), 0);
            f.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("mine"));
            QCOMPARE(m_integrity->updateRecord(QStringLiteral("NETADDR")), 2);
            QCOMPARE(captions().last(), QStringLiteral("Record Was Not Updated"));
            QCOMPARE(f.buffer().value(QStringLiteral("NET:TITLE")).toString(),
                     QString::fromLatin1(title));
        }
        f.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("mine"));
        QCOMPARE(m_integrity->updateRecord(QStringLiteral("NETADDR")), 0);
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TITLE", "mine"), 1);
    }

    // Another process holds the files: after 2 seconds message 34, nothing
    // changed.
    void transactionTimeOut_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << true;
        QTest::newRow("update") << false;
    }
    void transactionTimeOut()
    {
        QFETCH(bool, deleting);
        const QMap<QString, int> before = counts(*m_ctx);
        KeyedFile& f = openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("A1"));
        QProcess holder;
        QVERIFY(startHelper(holder, QDir::currentPath(),
                            {QStringLiteral("hold"), KeyedFile::pathFor(QStringLiteral("WEBPAGES")),
                             QStringLiteral("5000")}));
        QElapsedTimer t;
        t.start();
        if (deleting) {
            QCOMPARE(m_integrity->deleteRecord(QStringLiteral("NETADDR")), 1);
        } else {
            f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("A2"));
            QCOMPARE(m_integrity->updateRecord(QStringLiteral("NETADDR")), 1);
        }
        QVERIFY(t.elapsed() >= 1900);
        QVERIFY(t.elapsed() < 15000); // gave up, rather than waited for the holder
        QCOMPARE(captions(), QStringList{"Transaction Framing Error"});
        const QString word = deleting ? QStringLiteral("Delete") : QStringLiteral("Update");
        QVERIFY2(
            m_presenter->shown()[0].text.endsWith(QStringLiteral(" transaction on NETADDR.  ") +
                                                  word + QStringLiteral(" transaction cancelled.")),
            qPrintable(m_presenter->shown()[0].text));
        QVERIFY(m_presenter->shown()[0].text.contains(QStringLiteral("the ") + word.toLower() +
                                                      QStringLiteral(" transaction")));
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(counts(*m_ctx), before);
    }

    // The integrity delete of a record that another process changed, or
    // deleted and added again under the same ID, after it was read: nothing is
    // deleted and message 38 says so. A changed record is shown re-read and
    // watched, and the next try deletes it.
    void deleteOfARecordNoLongerShown_data()
    {
        QTest::addColumn<QStringList>("other");
        QTest::newRow("changed") << QStringList{"set-title", "B1", "theirs"};
        QTest::newRow("deleted and added again") << QStringList{"delete-and-add", "B1", "theirs"};
    }
    void deleteOfARecordNoLongerShown()
    {
        QFETCH(QStringList, other);
        KeyedFile& f = openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("B1"));
        QProcess p;
        QVERIFY(startHelper(p, QDir::currentPath(), other));
        if (other[0] == u"delete-and-add")
            QVERIFY(release(p));
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        DataContext counting(Edition::Full); // leaves the form's record where it is
        const QMap<QString, int> before = counts(counting);
        QCOMPARE(m_integrity->deleteRecord(QStringLiteral("NETADDR")), 2);
        QCOMPARE(captions(), QStringList{"Record Was Not Updated"});
        QCOMPARE(counts(counting), before);
        QCOMPARE(countWhere(counting, "NETADDR", "NET:TITLE", "theirs"), 1);
        if (other[0] == u"set-title") {
            QCOMPARE(f.buffer().value(QStringLiteral("NET:TITLE")).toString(),
                     QStringLiteral("theirs"));
            QCOMPARE(m_integrity->deleteRecord(QStringLiteral("NETADDR")), 0);
            QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:NETADDR_ID", "B1"), 0);
        } else {
            // The other process's new item is not passed off as the one shown.
            QCOMPARE(f.buffer().value(QStringLiteral("NET:TITLE")).toString(), QString());
        }
    }

    // An item delete and a page delete whose files cross (the item's joins
    // NETFILES before WEBPAGES, the page's WEBPAGES before NETFILES), let go
    // one after the other while a third process holds NETFILES, so that both
    // wait at once: both succeed, one after the other.
    void crossingTransactions_data()
    {
        QTest::addColumn<bool>("pageFirst");
        QTest::newRow("page delete first") << true;
        QTest::newRow("item delete first") << false;
    }
    void crossingTransactions()
    {
        QFETCH(bool, pageFirst);
        const QString folder = QDir::currentPath();
        QProcess page;
        QProcess item;
        QVERIFY(startHelper(
            page, folder,
            {QStringLiteral("delete"), QStringLiteral("WEBPAGES"), QStringLiteral("Q1")}));
        QVERIFY(startHelper(
            item, folder,
            {QStringLiteral("delete"), QStringLiteral("NETADDR"), QStringLiteral("A1")}));
        inOrder(false, pageFirst ? page : item, pageFirst ? item : page, "NETFILES");
        if (QTest::currentTestFailed())
            return;
        for (QProcess* p : {&page, &item}) {
            QCOMPARE(helperCaptions(*p), QStringList());
            QCOMPARE(p->exitCode(), 0);
        }
        const QMap<QString, int> now = counts(*m_ctx);
        QCOMPARE(now["NETADDR"], 1);
        QCOMPARE(now["WEBPAGES"], 0);
        QCOMPARE(now["NETFILES"], 2); // F4 (B1) and F6 (unallocated)
        QCOMPARE(now["EMAIL"], 1);
        QCOMPARE(now["EXTERN01"], 1);
        checkFilesAfterRace();
    }

    // A category rename while another process saves an item of that category
    // that it read before: the save goes first, or waits and then gets
    // message 38; every item carries the new name either way.
    void renameWhileAnotherSaves_data() { orderRows("the rename first", 2, "the save first", 0); }
    void renameWhileAnotherSaves()
    {
        QFETCH(int, order);
        QFETCH(int, expected); // the save's result
        QCOMPARE(addMany(*m_ctx, "NETADDR", 2000, "NET:NETADDR_ID", "NET:TYPE", "news"), 0);
        const int items = countWhere(*m_ctx, "NETADDR");
        QProcess other;
        QVERIFY(startHelper(
            other, QDir::currentPath(),
            {QStringLiteral("save-item"), QStringLiteral("B1"), QStringLiteral("theirs")}));
        KeyedFile& types = openAt("WEBTYPES", "WEB:TYPE", QStringLiteral("News"));
        types.buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("Renamed"));
        // Both join EMAIL: for the same moment a third process holds it.
        int renamed = -1;
        inOrder(
            Order(order), other, "EMAIL",
            [&] { return m_integrity->updateRecord(QStringLiteral("WEBTYPES")); }, renamed);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(renamed, 0);
        QCOMPARE(captions(), QStringList());
        const int saved = other.exitCode();
        QVERIFY2(saved == 0 || saved == 2, qPrintable(QString::number(saved)));
        if (expected >= 0)
            QCOMPARE(saved, expected);
        else
            qInfo(saved == 0 ? "the save went first" : "the save got message 38");
        QCOMPARE(helperCaptions(other),
                 saved == 0 ? QStringList() : QStringList{"Record Was Not Updated"});
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TITLE", "theirs"), saved == 0 ? 1 : 0);
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TYPE", "Renamed"), items);
        checkFilesAfterRace();
    }

    // Two stations read the same item and both save it: whichever saves
    // second stores nothing and gets message 38, every time, and the item
    // holds the first one's save.
    void twoStationsSaveOneRecord_data()
    {
        orderRows("the first reader saves first", 0, "the second reader saves first", 2);
    }
    void twoStationsSaveOneRecord()
    {
        QFETCH(int, order);
        QFETCH(int, expected); // the first reader's result
        QProcess first;
        QProcess second;
        QVERIFY(startHelper(
            first, QDir::currentPath(),
            {QStringLiteral("save-item"), QStringLiteral("B1"), QStringLiteral("first")}));
        QVERIFY(startHelper(
            second, QDir::currentPath(),
            {QStringLiteral("save-item"), QStringLiteral("B1"), QStringLiteral("second")}));
        if (order == TheirsFirst)
            inOrder(true, second, first, "NETADDR");
        else
            inOrder(order == MineFirst, first, second, "NETADDR");
        if (QTest::currentTestFailed())
            return;
        const QList<int> results{first.exitCode(), second.exitCode()};
        QVERIFY2(results == (QList<int>{0, 2}) || results == (QList<int>{2, 0}),
                 qPrintable(QStringLiteral("%1 %2").arg(results[0]).arg(results[1])));
        if (expected >= 0)
            QCOMPARE(results[0], expected);
        else
            qInfo(results[0] == 0 ? "the first reader saved first"
                                  : "the second reader saved first");
        QProcess& winner = results[0] == 0 ? first : second;
        QProcess& loser = results[0] == 0 ? second : first;
        QCOMPARE(helperCaptions(winner), QStringList());
        QCOMPARE(helperCaptions(loser), QStringList{"Record Was Not Updated"});
        const QString saved = results[0] == 0 ? QStringLiteral("first") : QStringLiteral("second");
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TITLE", saved), 1);
        checkFilesAfterRace();
    }

    // The integrity delete of an item while another process deletes it and
    // adds a new item of the same ID: exactly one of the two deletes goes
    // through, and the new item is never taken.
    void deleteWhileAnotherDeletesAndAdds_data()
    {
        orderRows("this delete first", 0, "the other delete first", 2);
    }
    void deleteWhileAnotherDeletesAndAdds()
    {
        QFETCH(int, order);
        QFETCH(int, expected); // this delete's result
        openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("B1"));
        QProcess other;
        QVERIFY(startHelper(
            other, QDir::currentPath(),
            {QStringLiteral("delete-and-add"), QStringLiteral("B1"), QStringLiteral("new item")}));
        int mine = -1;
        inOrder(
            Order(order), other, "NETADDR",
            [&] { return m_integrity->deleteRecord(QStringLiteral("NETADDR")); }, mine);
        if (QTest::currentTestFailed())
            return;
        const int theirs = other.exitCode();
        QVERIFY2(mine == 0 || mine == 2, qPrintable(QString::number(mine)));
        if (expected >= 0)
            QCOMPARE(mine, expected);
        else
            qInfo(mine == 0 ? "this delete went through" : "the other process's went through");
        QCOMPARE(theirs, mine == 0 ? 20 : 0); // their delete's result, their add done
        QCOMPARE(captions(), mine == 0 ? QStringList() : QStringList{"Record Was Not Updated"});
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:NETADDR_ID", "B1"), 1);
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TITLE", "new item"), 1);
        checkFilesAfterRace();
    }

    // A long cascade reports how far it has got, and its end; a short one
    // reports nothing.
    void longCascadeReportsProgress()
    {
        QCOMPARE(addMany(*m_ctx, "NETFILES", 2500, "NET1:NETFILE_ID", "NET1:NETADDR_ID", "A1"), 0);
        QStringList reports;
        m_integrity->setProgress([&](const CascadeProgress& p) {
            reports << QStringLiteral("%1 %2%3").arg(p.file).arg(p.done).arg(
                p.finished ? QStringLiteral(" finished") : QString());
        });
        openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("A1"));
        QCOMPARE(m_integrity->deleteRecord(QStringLiteral("NETADDR")), 0);
        // Two addresses and an EXTERN01 record come first, then the item's
        // 2,501 files, then two pages with a file each.
        QCOMPARE(reports,
                 (QStringList{"NETFILES 1000", "NETFILES 2000", "WEBPAGES 2508 finished"}));
        reports.clear();
        openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("B1"));
        QCOMPARE(m_integrity->deleteRecord(QStringLiteral("NETADDR")), 0);
        QCOMPARE(reports, QStringList());
    }

    // The viewer edition has the same operations for the files it declares.
    void viewerEdition()
    {
        DataContext viewer(Edition::Viewer);
        Integrity integrity(viewer, *m_opener);
        KeyedFile& f = *viewer.file(QStringLiteral("NETADDR"));
        m_opener->open(f);
        QCOMPARE(getByPrimary(f, "NET:NETADDR_ID", QStringLiteral("A1")), 0);
        QCOMPARE(integrity.deleteRecord(QStringLiteral("NETADDR")), 0);
        QCOMPARE(countWhere(viewer, "EMAIL", "EMA:NETADDR_ID", "A1"), 0);
        QVERIFY(!Relations::parentRule(QStringLiteral("EMCATEG"), Edition::Viewer));
        QCOMPARE(integrity.deleteRecord(QStringLiteral("EMCATEG")), 1);
        m_opener->close(f);
    }

    // Another station stops in the middle of a cascade delete (a laptop
    // asleep, a share that stalls) before its first write, during it, or as
    // its commit writes NETADDR: this station's read of NETADDR reads on or
    // finds the file locked, its write gets message 34, and its open of
    // NETADDR opens or shows message 34 and tries again; none halts or takes
    // the lock for damage. Once the other goes on, its delete ends whole and
    // this station's work goes on too.
    void stalledStationDuringACascade_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("readable"); // whether NETADDR can be read meanwhile
        QTest::newRow("before") << "before" << true;
        QTest::newRow("during") << "during" << true;
        QTest::newRow("commit") << "commit" << false;
    }
    void stalledStationDuringACascade()
    {
        QFETCH(QString, moment);
        QFETCH(bool, readable);
        if (testsOnServer())
            QSKIP("the locks of files in the folder");
        KeyedFile& item = openAt("NETADDR", "NET:NETADDR_ID", QStringLiteral("B1"));
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_stalled_station"),
                    {QDir::currentPath(), moment, QStringLiteral("delete"), QStringLiteral("A1")});
        QVERIFY(other.waitForStarted(5000));
        while (!other.canReadLine())
            QVERIFY(other.waitForReadyRead(20000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("stopping"));
        QTRY_VERIFY(stoppedBySignal(other.processId()));
        const auto resume = [&] { continueHelper(other); };
        const auto guard = qScopeGuard([&] {
            resume();
            other.waitForFinished(20000);
        });

        // The read.
        const int read = getByPrimary(item, "NET:NETADDR_ID", QStringLiteral("B1"));
        QCOMPARE(read, readable ? int(NoError) : int(FileLocked));
        QVERIFY(!KeyedFile::damageNoted(item.path()));

        // The write.
        item.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Seen stalled"));
        QCOMPARE(m_integrity->updateRecord(QStringLiteral("NETADDR")), 1);
        QCOMPARE(captions(), QStringList{"Transaction Framing Error"});

        // The open, by a second station of this process; the first goes on
        // once the message is shown.
        {
            ScriptedPresenter presenter;
            StandardMessages messages(presenter);
            CountedOpen opener(messages);
            opener.setLockedWaitSeconds(1);
            presenter.onShow = [&](const MessageRequest&) { resume(); };
            DataContext ctx(Edition::Full);
            KeyedFile& f = *ctx.file(QStringLiteral("NETADDR"));
            opener.open(f);
            QVERIFY(f.isOpen());
            QStringList shown;
            for (const MessageRequest& m : presenter.shown())
                shown << m.caption;
            QCOMPARE(shown, readable ? QStringList{}
                                     : QStringList{QStringLiteral("Transaction Framing Error")});
            if (!readable)
                QVERIFY2(presenter.shown()[0].text.contains(u"NETADDR"),
                         qPrintable(presenter.shown()[0].text));
            QVERIFY(presenter.halts().isEmpty());
            opener.close(f);
        }

        resume();
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(other.readAll().trimmed(), QByteArray());
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:NETADDR_ID", "A1"), 0);
        QCOMPARE(countWhere(*m_ctx, "WEBPAGES"), 1);
        QCOMPARE(failingCheck(), QStringList());
        // This station's work goes on: the item reads and saves.
        QCOMPARE(getByPrimary(item, "NET:NETADDR_ID", QStringLiteral("B1")), 0);
        m_integrity->saveKey(QStringLiteral("NETADDR"));
        item.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Seen again"));
        QCOMPARE(m_integrity->updateRecord(QStringLiteral("NETADDR")), 0);
        m_opener->close(item);
    }

    // A save names a parent it links to (a category, a key term, the item of
    // a page, the category of an address) again only when it changes the
    // link: an ordinary save does not wait for another station that holds
    // the parent's file, a save that picks another parent does (and is
    // cancelled with message 34 past the time-out), and a parent deleted
    // since it was picked is named in a message, with nothing written.
    void saveChecksTheParentItNames_data()
    {
        // The record (its file, ID field and ID), its linking field, the
        // parent's file and key field, what the message calls the parent, and
        // a field of the record that names nothing.
        struct Row
        {
            const char *name, *file, *idField, *id, *link, *parent, *parentField, *kind, *plain;
        };
        for (const char* column :
             {"file", "idField", "id", "link", "parent", "parentField", "kind", "plain"})
            QTest::addColumn<QByteArray>(column);
        for (const Row& r : {
                 Row{"an item's category", "NETADDR", "NET:NETADDR_ID", "A1", "NET:TYPE",
                     "WEBTYPES", "WEB:TYPE", "category", "NET:TITLE"},
                 Row{"an item's key term", "NETADDR", "NET:NETADDR_ID", "A1", "NET:KEYTERM",
                     "KEYTERMS", "KEY:KEYTERM", "key term", "NET:TITLE"},
                 Row{"a page's key term", "WEBPAGES", "WEB1:WEBPAGE_ID", "P1", "WEB1:KEYTERM",
                     "KEYTERMS", "KEY:KEYTERM", "key term", "WEB1:TITLE"},
                 Row{"a page's item", "WEBPAGES", "WEB1:WEBPAGE_ID", "P1", "WEB1:NETADDR_ID",
                     "NETADDR", "NET:NETADDR_ID", "item", "WEB1:TITLE"},
                 Row{"an address's category", "EMAIL", "EMA:EMAIL_ID", "E1", "EMA:EMAIL_CATEGORY",
                     "EMCATEG", "EMC:EMAIL_CATEGORY", "e-mail category", "EMA:CONTACT"},
             })
            QTest::newRow(r.name) << QByteArray(r.file) << QByteArray(r.idField) << QByteArray(r.id)
                                  << QByteArray(r.link) << QByteArray(r.parent)
                                  << QByteArray(r.parentField) << QByteArray(r.kind)
                                  << QByteArray(r.plain);
    }
    void saveChecksTheParentItNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, idField);
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, parent);
        QFETCH(QByteArray, parentField);
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, plain);
        QCOMPARE(addRecord(*m_ctx, parent, {{parentField, "Sport"}}), 0);
        KeyedFile& record = openAt(file, idField, id);
        const auto save = [&](const char* field, const QString& value) {
            m_presenter->clear();
            record.buffer().setValue(QString::fromLatin1(field), value);
            return m_integrity->updateRecord(QString::fromLatin1(file));
        };
        const QString before = textOf(record.buffer(), link);
        {
            QProcess holder;
            QVERIFY(hold(holder, parent));
            QCOMPARE(save(plain, QStringLiteral("Plain save")), int(Integrity::Done));
            QCOMPARE(save(link, QStringLiteral("Sport")), int(Integrity::Failed));
            QCOMPARE(captions(), QStringList{"Transaction Framing Error"});
            QVERIFY(letGo(holder));
        }
        // Picked while it was there, deleted before the save.
        QCOMPARE(getByPrimary(record, idField, id), 0);
        KeyedFile& parents = openAt(parent, parentField, QStringLiteral("Sport"));
        QCOMPARE(m_integrity->deleteRecord(QString::fromLatin1(parent)), int(Integrity::Done));
        QCOMPARE(save(link, QStringLiteral("Sport")), int(Integrity::ParentGone));
        QCOMPARE(captions(), QStringList{"Record Update Error"});
        QCOMPARE(m_presenter->shown()[0].text,
                 QStringLiteral("The %1 \"Sport\" no longer exists: pick another.")
                     .arg(QLatin1String(kind)));
        QCOMPARE(getByPrimary(record, idField, id), 0);
        QCOMPARE(textOf(record.buffer(), link), before);
        QCOMPARE(textOf(record.buffer(), plain), QStringLiteral("Plain save"));
        m_opener->close(parents);
        m_opener->close(record);
    }

    // An add reads the category it names again: one deleted since it was
    // picked is named in a message, and nothing is written.
    void addReadsItsCategoryAgain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("idField");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("parentField");
        QTest::addColumn<QString>("kind");
        QTest::newRow("an item's category") << "NETADDR"
                                            << "NET:NETADDR_ID"
                                            << "NET:TYPE"
                                            << "WEBTYPES"
                                            << "WEB:TYPE"
                                            << "category";
        QTest::newRow("an address's category") << "EMAIL"
                                               << "EMA:EMAIL_ID"
                                               << "EMA:EMAIL_CATEGORY"
                                               << "EMCATEG"
                                               << "EMC:EMAIL_CATEGORY"
                                               << "e-mail category";
    }
    void addReadsItsCategoryAgain()
    {
        QFETCH(QString, file);
        QFETCH(QString, idField);
        QFETCH(QString, link);
        QFETCH(QString, parent);
        QFETCH(QString, parentField);
        QFETCH(QString, kind);
        QCOMPARE(addRecord(*m_ctx, parent, {{parentField, QStringLiteral("Sport")}}), 0);
        KeyedFile& records = *m_ctx->file(file);
        m_opener->open(records);
        const auto add = [&] {
            m_presenter->clear();
            records.buffer().clear();
            records.buffer().setValue(idField, QStringLiteral("Z1"));
            records.buffer().setValue(link, QStringLiteral("Sport"));
            return m_integrity->addRecord(file);
        };
        {
            DataContext other(Edition::Full);
            KeyedFile& parents = *other.file(parent);
            QCOMPARE(parents.open(), 0);
            parents.buffer().setValue(parentField, QStringLiteral("Sport"));
            QCOMPARE(parents.get(QLatin1String(parents.decl().keys[0].label)), 0);
            QCOMPARE(parents.remove(), 0);
        }
        QCOMPARE(add(), int(Integrity::Failed));
        QCOMPARE(captions(), QStringList{"Record Insert Error"});
        QCOMPARE(m_presenter->shown()[0].text,
                 QStringLiteral("The %1 \"Sport\" no longer exists: pick another.").arg(kind));
        QCOMPARE(addRecord(*m_ctx, parent, {{parentField, QStringLiteral("Sport")}}), 0);
        QCOMPARE(add(), int(Integrity::Done));
        m_opener->close(records);
        QCOMPARE(countWhere(*m_ctx, qPrintable(file), qPrintable(link), "Sport"), 1);
    }

    // An item added, or saved with its category changed, while another
    // station renames that category, the one waiting for the other's lock
    // (on the server the rename is seen holding what the item's station
    // waits for, or the reverse): an item written first is renamed with its
    // category; one that waited for the rename names the category that is
    // gone and writes nothing. No item is left in a category that does not
    // exist.
    void itemAndCategoryRenameWaitForEachOther_data()
    {
        QTest::addColumn<QString>("operation"); // of the item Z1, naming "News"
        QTest::addColumn<bool>("renameFirst");
        QTest::newRow("add waits for the rename") << "add" << true;
        QTest::newRow("rename waits for the add") << "add" << false;
        QTest::newRow("save waits for the rename") << "move" << true;
        QTest::newRow("rename waits for the save") << "move" << false;
    }
    void itemAndCategoryRenameWaitForEachOther()
    {
        QFETCH(QString, operation);
        QFETCH(bool, renameFirst);
        const bool adding = operation == u"add";
        QCOMPARE(addRecord(*m_ctx, "WEBTYPES", {{"WEB:TYPE", "Tools"}}), 0);
        if (!adding)
            QCOMPARE(
                addRecord(*m_ctx, "NETADDR", {{"NET:NETADDR_ID", "Z1"}, {"NET:TYPE", "Tools"}}), 0);
        QCOMPARE(
            addMany(*m_ctx, "NETADDR", 50, "NET:NETADDR_ID", "NET:TYPE", QStringLiteral("News")),
            0);

        const QStringList rename{QStringLiteral("rename"), QStringLiteral("News"),
                                 QStringLiteral("Press")};
        const QStringList onItem{operation, QStringLiteral("Z1"), QStringLiteral("News")};
        QProcess first;
        QProcess second;
        const auto guard = qScopeGuard([&] {
            for (QProcess* p : {&first, &second})
                killHelper(*p);
        });
        QVERIFY(startStation(first, QStringLiteral("gate"), renameFirst ? rename : onItem));
        QVERIFY(nextLineIs(first, "holding"));
        QVERIFY(startStation(second, QStringLiteral("waits"), renameFirst ? onItem : rename));
        QVERIFY(nextLineIs(second, "starting", 20000));
        if (testsOnServer())
            QTRY_VERIFY_WITH_TIMEOUT(waitsForTheCategoriesHolder(), 1500);
        else
            QVERIFY(nextLineIs(second, "waiting"));
        QVERIFY(release(first));
        QVERIFY(ended(first, 20000));
        QVERIFY(ended(second, 20000));

        QProcess& renamer = renameFirst ? first : second;
        QProcess& item = renameFirst ? second : first;
        QCOMPARE(helperCaptions(renamer), QStringList());
        QCOMPARE(renamer.exitCode(), 0);
        if (renameFirst) {
            QCOMPARE(helperCaptions(item),
                     QStringList{(adding ? QStringLiteral("Record Insert Error")
                                         : QStringLiteral("Record Update Error")) +
                                 QStringLiteral(": The category \"News\" no longer exists: "
                                                "pick another.")});
            QCOMPARE(item.exitCode(), adding ? int(Integrity::Failed) : int(Integrity::ParentGone));
        } else {
            QCOMPARE(helperCaptions(item), QStringList());
            QCOMPARE(item.exitCode(), 0);
        }
        // The item as it ended.
        KeyedFile& items = *m_ctx->file(QStringLiteral("NETADDR"));
        m_opener->open(items);
        const int read = getByPrimary(items, "NET:NETADDR_ID", QStringLiteral("Z1"));
        const QString category = read == 0 ? textOf(items.buffer(), "NET:TYPE") : QString();
        m_opener->close(items);
        QCOMPARE(category, renameFirst ? (adding ? QString() : QStringLiteral("Tools"))
                                       : QStringLiteral("Press"));
        for (const char* gone : {"News", "NEWS"})
            QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TYPE", QLatin1String(gone)), 0);
        QCOMPARE(countWhere(*m_ctx, "NETADDR", "NET:TYPE", "Press"), renameFirst ? 52 : 53);
        QCOMPARE(failingCheck(), QStringList());
    }

    // kill -9 of a process in the middle of a large cascade delete, at
    // several moments: every file passes SQLite's check and the item is either
    // wholly there or wholly gone.
    void killDuringCascadeDelete()
    {
        {
            KeyedFile& pages = *m_ctx->file(QStringLiteral("WEBPAGES"));
            KeyedFile& files = *m_ctx->file(QStringLiteral("NETFILES"));
            QCOMPARE(pages.open(), 0);
            QCOMPARE(files.open(), 0);
            pages.stream();
            files.stream();
            for (int p = 0; p < 1000; ++p) {
                const QString page = QStringLiteral("K%1").arg(p);
                pages.buffer().clear();
                pages.buffer().setValue(QStringLiteral("WEB1:WEBPAGE_ID"), page);
                pages.buffer().setValue(QStringLiteral("WEB1:NETADDR_ID"), QStringLiteral("A1"));
                QCOMPARE(pages.add(), 0);
                for (int n = 0; n < 5; ++n) {
                    files.buffer().clear();
                    files.buffer().setValue(QStringLiteral("NET1:NETFILE_ID"),
                                            QStringLiteral("KF%1").arg(n));
                    files.buffer().setValue(QStringLiteral("NET1:WEBPAGE_ID"), page);
                    QCOMPARE(files.add(), 0);
                }
            }
            pages.flush();
            files.flush();
            pages.close();
            files.close();
        }
        const QString master = QDir::currentPath();
        const QMap<QString, int> before = counts(*m_ctx);
        QElapsedTimer total;
        total.start();
        int whole = 0;
        int gone = 0;
        for (int delay : {0, 3, 6, 10, 15, 22, 30, 45, 70, 120, 200, 400, 800, 3000}) {
            // Each round on a fresh copy of the catalogue.
            const QString round = m_dir.filePath(QStringLiteral("kill%1").arg(delay));
            QVERIFY(copyCatalogue(round));
            enterCatalogue(round);
            QProcess victim;
            QVERIFY(
                startHelper(victim, round, {QStringLiteral("delete-item"), QStringLiteral("A1")}));
            QTest::qWait(delay);
            killHelper(victim);

            enterCatalogue(round);
            DataContext after(Edition::Full);
            QCOMPARE(failingCheck(), QStringList());
            const QMap<QString, int> now = counts(after);
            if (now == before) {
                ++whole;
            } else {
                ++gone;
                QCOMPARE(countWhere(after, "NETADDR", "NET:NETADDR_ID", "A1"), 0);
                QCOMPARE(now["WEBPAGES"], 1);
                QCOMPARE(now["NETFILES"], 3);
                QCOMPARE(now["EMAIL"], 1);
                QCOMPARE(now["EXTERN01"], 1);
            }
            enterCatalogue(master);
        }
        QVERIFY(total.elapsed() < 60000);
        qInfo("kill rounds: %d found whole, %d found deleted", whole, gone);
    }
};

QTEST_GUILESS_MAIN(TestIntegrity)
#include "test_integrity.moc"
