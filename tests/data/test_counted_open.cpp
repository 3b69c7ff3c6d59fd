// Counted open and open-and-check over real files: every repair, and the
// program ending cleanly where nothing helps.
#include "catalog_fixture.h"
#include "sample_files.h"
#include "storage_fixture.h"

#include "data/counted_open.h"
#include "data/keyed_file.h"
#include "data/upgrade.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

namespace {

void fillTerms(int count)
{
    KeyedFile f(termsFile());
    QCOMPARE(f.create(), 0);
    QCOMPARE(f.open(), 0);
    f.stream();
    for (int i = 0; i < count; ++i) {
        f.buffer().clear();
        f.buffer().setText(0, QStringLiteral("term %1").arg(i, 6, 10, QLatin1Char('0')));
        f.buffer().setLong(1, (i * 7919) % 1000);
        f.buffer().setMemo(0, QStringLiteral("note %1").arg(i));
        QCOMPARE(f.add(), 0);
    }
    f.flush();
    f.close();
}

// Reads every record through every key; the count each key sees.
QList<int> countThroughKeys(KeyedFile& f)
{
    QList<int> counts;
    for (const KeyDecl& k : f.decl().keys) {
        int n = 0;
        f.set(QLatin1String(k.label));
        while (f.next() == 0)
            ++n;
        counts << n;
    }
    return counts;
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// Reads a key's sequence until it ends or fails: the records read and the
// code it stopped with.
std::pair<int, int> readUntilStop(KeyedFile& f, const QString& key)
{
    f.set(key);
    int n = 0;
    int rc;
    while ((rc = f.next()) == 0)
        ++n;
    return {n, rc};
}

} // namespace

class TestCountedOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_saved;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_saved = enterTestFolder(m_dir.path());
        // Damage to a file's pages and its repair belong to files in the
        // folder; the server keeps its tables and keys whole itself.
        static const QStringList damageOfFiles{"damagedKeys",
                                               "damageAfterACleanOpenIsFound",
                                               "damageAfterAnotherProcessCleanOpenIsFound",
                                               "unrepairable",
                                               "damageMetAnywhere",
                                               "damageMetByAWrite",
                                               "rebuildCutOff",
                                               "lockedFileOpensAfterRecover"};
        if (testsOnServer() && damageOfFiles.contains(QLatin1String(QTest::currentTestFunction())))
            QSKIP("damage to the pages or locks of a file in the folder");
        if (!testsOnServer() && QTest::currentTestFunction() == QByteArray("serverRefusals"))
            QSKIP("the server's refusals need the tests on the server");
    }
    void cleanup() { QDir::setCurrent(m_saved); }

    // One count per file in the process: a second user only raises it, the
    // last close closes; two handles of the same file share the count.
    void countsUsers()
    {
        fillTerms(3);
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        KeyedFile list(termsFile());
        KeyedFile otherContext(termsFile());
        opener.open(list);
        opener.open(list);
        opener.open(otherContext);
        QCOMPARE(opener.usage(QStringLiteral("TERMS")), 3);
        QVERIFY(list.isOpen() && otherContext.isOpen());
        opener.close(list);
        QVERIFY(list.isOpen());
        opener.close(otherContext);
        QVERIFY(!otherContext.isOpen());
        QVERIFY(list.isOpen());
        opener.close(list);
        QVERIFY(!list.isOpen());
        QCOMPARE(opener.usage(QStringLiteral("TERMS")), 0);
        opener.close(list); // one close too many changes nothing
        QCOMPARE(opener.usage(QStringLiteral("TERMS")), 0);
        QVERIFY(presenter.shown().isEmpty());
    }

    // A missing file: the upgrade is asked first, then the file is made empty,
    // silently.
    void missingFileCreatedAfterUpgrade()
    {
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        QStringList upgraded;
        opener.setUpgrade([&](KeyedFile& f) { upgraded << f.name(); });
        KeyedFile f(termsFile());
        opener.open(f);
        QVERIFY(f.isOpen());
        QCOMPARE(f.records(), 0);
        QCOMPARE(upgraded, QStringList{QStringLiteral("TERMS")});
        QVERIFY(presenter.shown().isEmpty());
        opener.close(f);
    }

    // An index damaged on disk: message 2 names the file; Yes rebuilds and
    // every key reads every record; No ends the program with the files closed.
    void damagedKeys_data()
    {
        QTest::addColumn<bool>("damagePage"); // else the index is dropped behind our back
        QTest::addColumn<int>("answer");
        QTest::newRow("damaged page, yes") << true << int(ButtonYes);
        QTest::newRow("dropped index, yes") << false << int(ButtonYes);
        QTest::newRow("damaged page, no") << true << int(ButtonNo);
    }
    void damagedKeys()
    {
        QFETCH(bool, damagePage);
        QFETCH(int, answer);
        fillTerms(3000);
        const QString path = KeyedFile::pathFor(QStringLiteral("TERMS"));
        // A mark the file carries beside its records survives the repair.
        QVERIFY(sqliteExec(path, QStringLiteral("PRAGMA application_id = 1802174465")));
        if (damagePage) {
            QVERIFY(damageIndex(path, QStringLiteral("WEIGHTKEY")));
            QVERIFY(sqliteCheck(path) != u"ok");
        } else {
            // The table, its two keys and its two key triggers.
            QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE "
                                                      "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")),
                     5);
            sqlite3* db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            QCOMPARE(sqlite3_exec(db, "DROP INDEX WEIGHTKEY", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }

        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        KeyedFile held(titlesFile()); // another file the program holds
        opener.open(held);
        presenter.setNextAnswer(answer);
        KeyedFile f(termsFile());
        if (answer == ButtonNo) {
            QVERIFY_THROWS_EXCEPTION(ProgramHalt, opener.open(f));
            QCOMPARE(presenter.halts(), QStringList{QStringLiteral("Invalid Key!")});
            QVERIFY(!held.isOpen());
            QVERIFY(!f.isOpen());
            return;
        }
        opener.open(f);
        QCOMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
        QVERIFY(presenter.shown()[0].text.startsWith(u"TERMS key file is invalid."));
        QVERIFY(presenter.halts().isEmpty());
        QCOMPARE(countThroughKeys(f), (QList<int>{3000, 3000}));
        opener.close(f);
        opener.close(held);
        QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
        QCOMPARE(sqliteValue(path, QStringLiteral("PRAGMA application_id")), 1802174465);
    }

    // The keys are probed once per state of the file: an open after the file
    // was damaged behind the program's back probes again and finds it.
    void damageAfterACleanOpenIsFound()
    {
        fillTerms(3000);
        const QString path = KeyedFile::pathFor(QStringLiteral("TERMS"));
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        KeyedFile f(termsFile());
        opener.open(f);
        opener.close(f);
        opener.open(f); // unchanged: no second probe, nothing shown
        opener.close(f);
        QVERIFY(presenter.shown().isEmpty());
        QTest::qWait(5); // a time of change the file system can tell apart
        QVERIFY(damageIndex(path, QStringLiteral("WEIGHTKEY")));
        presenter.setNextAnswer(ButtonYes);
        opener.open(f);
        QCOMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
        QCOMPARE(countThroughKeys(f), (QList<int>{3000, 3000}));
        opener.close(f);
    }

    // A clean open leaves its verdict with the file for later processes (a
    // counted open of its own stands for one), carried through that process's
    // own writes: the file unchanged, nothing is probed or shown. Damaged
    // since, replaced by a copy of itself that was damaged meanwhile, or
    // damaged beside another station's write that came before this process's
    // own, the next process probes and finds it.
    void damageAfterAnotherProcessCleanOpenIsFound_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("damaged in place") << "in place";
        QTest::newRow("a damaged copy in its place") << "copy";
        QTest::newRow("damaged with another's write, then written here") << "written";
    }
    void damageAfterAnotherProcessCleanOpenIsFound()
    {
        QFETCH(QString, how);
        fillTerms(3000);
        const QString path = KeyedFile::pathFor(QStringLiteral("TERMS"));
        auto openIn = [&](ScriptedPresenter& presenter) {
            StandardMessages messages(presenter);
            CountedOpen opener(messages);
            KeyedFile f(termsFile());
            presenter.setNextAnswer(ButtonYes);
            opener.open(f);
            const QList<int> counts = countThroughKeys(f);
            opener.close(f);
            return counts;
        };
        for (int process = 0; process < 2; ++process) {
            ScriptedPresenter presenter;
            QCOMPARE(openIn(presenter), (QList<int>{3000, 3000}));
            QVERIFY(presenter.shown().isEmpty());
        }
        QTest::qWait(5); // a time of change the file system can tell apart
        if (how == u"copy") {
            const QString copy = path + QStringLiteral(".copy");
            QVERIFY(QFile::copy(path, copy));
            QVERIFY(damageIndex(copy, QStringLiteral("WEIGHTKEY")));
            QVERIFY(QFile::remove(path) && QFile::rename(copy, path));
        } else if (how == u"written") {
            ScriptedPresenter presenter;
            StandardMessages messages(presenter);
            CountedOpen opener(messages);
            KeyedFile f(termsFile());
            opener.open(f);
            QVERIFY(presenter.shown().isEmpty());
            QVERIFY(sqliteExec(path, QStringLiteral("UPDATE TERMS SET _change = _change + 1 "
                                                    "WHERE _id = 1")));
            QVERIFY(damageIndex(path, QStringLiteral("WEIGHTKEY")));
            // A change of the note alone, which reads and writes no weight.
            f.buffer().clear();
            f.buffer().setText(0, QStringLiteral("term 000002"));
            QCOMPARE(f.get(QStringLiteral("TermKey")), 0);
            f.buffer().setMemo(0, QStringLiteral("changed here"));
            QCOMPARE(f.put(), 0);
            opener.close(f);
        } else {
            QVERIFY(damageIndex(path, QStringLiteral("WEIGHTKEY")));
        }
        ScriptedPresenter presenter;
        QCOMPARE(openIn(presenter), (QList<int>{3000, 3000}));
        QCOMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
    }

    // Another layout: the upgrade cannot help, message 1 and "Invalid File!".
    // Not a data file at all: message 30 and "Disk Error". Each time the
    // upgrade is tried first and the files already open are closed.
    void unrepairable_data()
    {
        QTest::addColumn<bool>("foreignLayout");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("halt");
        QTest::newRow("layout") << true << "Invalid File"
                                << "Invalid File!";
        QTest::newRow("not a database") << false << "File Access Error"
                                        << "Disk Error";
    }
    void unrepairable()
    {
        QFETCH(bool, foreignLayout);
        QFETCH(QString, caption);
        QFETCH(QString, halt);
        if (foreignLayout) {
            KeyedFile other(termsOtherLayout());
            QCOMPARE(other.create(), 0);
        } else {
            QFile junk(KeyedFile::pathFor(QStringLiteral("TERMS")));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(8192, 'x'));
        }
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        int upgrades = 0;
        opener.setUpgrade([&](KeyedFile& f) { upgrades += f.name() == u"TERMS"; });
        KeyedFile held(titlesFile());
        opener.open(held);
        KeyedFile f(termsFile());
        QVERIFY_THROWS_EXCEPTION(ProgramHalt, opener.open(f));
        QCOMPARE(upgrades, 1);
        QCOMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown()[0].caption, caption);
        QVERIFY2(presenter.shown()[0].text.contains(u"TERMS"),
                 qPrintable(presenter.shown()[0].text));
        QCOMPARE(presenter.halts(), QStringList{halt});
        QVERIFY(!held.isOpen());
    }

    // Damage met by a read, anywhere in the file and after an open that found
    // nothing: the read reports 46, never an early end. The repair then tells
    // the two apart: damaged keys are rebuilt after message 2 and every record
    // reads again through every key; a damaged table (a leaf, or its root,
    // which the open itself meets) is left as it was, with message 30 and
    // "Disk Error".
    void damageMetAnywhere_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("keysOnly");
        QTest::newRow("index leaf") << "WEIGHTKEY"
                                    << "leaf" << true;
        QTest::newRow("table leaf") << "TERMS"
                                    << "leaf" << false;
        QTest::newRow("table root") << "TERMS"
                                    << "root" << false;
    }
    void damageMetAnywhere()
    {
        QFETCH(QString, tree);
        QFETCH(QString, page);
        QFETCH(bool, keysOnly);
        fillTerms(3000);
        const QString path = KeyedFile::pathFor(QStringLiteral("TERMS"));
        QVERIFY(damagePage(path, pageOf(path, tree, page == u"root")));
        const QByteArray damaged = fileHash(path);
        const qint64 objects =
            sqliteValue(path, QStringLiteral("SELECT count(*) FROM sqlite_schema"));

        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        presenter.setNextAnswer(ButtonYes);
        KeyedFile f(termsFile());
        auto openAndRead = [&] {
            opener.open(f);
            if (!presenter.shown().isEmpty())
                return; // the open met the damage itself
            QVERIFY(presenter.shown().isEmpty());
            const auto [read, stop] = readUntilStop(f, keysOnly ? QStringLiteral("WEIGHTKEY")
                                                                : QStringLiteral("TermKey"));
            QVERIFY2(read < 3000, "the damage was not read");
            QCOMPARE(stop, int(KeysMustBeRebuilt));
            QVERIFY(KeyedFile::damageNoted(path));
            opener.repair(f);
        };
        if (!keysOnly) {
            QVERIFY_THROWS_EXCEPTION(ProgramHalt, openAndRead());
            QCOMPARE(presenter.shown().size(), 1);
            QCOMPARE(presenter.shown()[0].caption, QStringLiteral("File Access Error"));
            QCOMPARE(presenter.halts(), QStringList{QStringLiteral("Disk Error")});
            QVERIFY(!f.isOpen());
            QCOMPARE(fileHash(path), damaged);
            QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM sqlite_schema")),
                     objects);
            return;
        }
        openAndRead();
        QCOMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
        QVERIFY(!KeyedFile::damageNoted(path));
        QCOMPARE(countThroughKeys(f), (QList<int>{3000, 3000}));
        opener.close(f);
        QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
    }

    // A write that meets damage is refused with 46, and the file's next
    // counted open goes to the repair.
    void damageMetByAWrite()
    {
        fillTerms(3000);
        const QString path = KeyedFile::pathFor(QStringLiteral("TERMS"));
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        KeyedFile f(termsFile());
        opener.open(f);
        f.set(QStringLiteral("TermKey"));
        for (int i = 0; i < 1500; ++i)
            QCOMPARE(f.next(), 0);
        QVERIFY(damagePage(path, pageOf(path, QStringLiteral("WEIGHTKEY"), false)));
        // Every weight lands in the damaged index when it is changed.
        int rc = 0;
        for (int i = 0; i < 200 && rc == 0; ++i) {
            f.buffer().setLong(1, (i * 37) % 1000);
            rc = f.put();
        }
        QCOMPARE(rc, int(KeysMustBeRebuilt));
        KeyedFile other(termsFile()); // another window opens the file
        presenter.setNextAnswer(ButtonYes);
        opener.open(other);
        QCOMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
        QCOMPARE(countThroughKeys(other), (QList<int>{3000, 3000}));
        QCOMPARE(countThroughKeys(f), (QList<int>{3000, 3000}));
        opener.close(other);
        opener.close(f);
        QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
    }

    // A rebuild that is killed or runs out of disk leaves the file as it was
    // or rebuilt, never worse: in place (keys missing, the rest sound) and
    // by a copy (damaged index pages).
    void rebuildCutOff_data()
    {
        QTest::addColumn<bool>("damagedPages");
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("in place, killed") << false << false;
        QTest::newRow("by copy, killed") << true << false;
        QTest::newRow("in place, full disk") << false << true;
        QTest::newRow("by copy, full disk") << true << true;
    }
    void rebuildCutOff()
    {
        QFETCH(bool, damagedPages);
        QFETCH(bool, fullDisk);
        const int count = 60000;
        fillTerms(count);
        const QString master = QDir::currentPath();
        const QString original = KeyedFile::pathFor(QStringLiteral("TERMS"));
        if (damagedPages) {
            QVERIFY(damageIndex(original, QStringLiteral("WEIGHTKEY")));
        } else {
            // Without free pages, so that making the index again must grow the file.
            sqlite3* db = nullptr;
            sqlite3_open(original.toUtf8().constData(), &db);
            registerKeyCollation(db);
            QCOMPARE(sqlite3_exec(db, "DROP INDEX WEIGHTKEY; VACUUM", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        const QByteArray before = fileHash(original);
        const QList<int> delays =
            fullDisk ? QList<int>{-1} : QList<int>{0, 10, 25, 50, 80, 120, 180, 260, 400, 700};
        QStringList outcomes;
        for (int delay : delays) {
            const QString round = master + QStringLiteral("/round%1").arg(delay + 1);
            QVERIFY(QDir().mkpath(round));
            const QString path = round + QStringLiteral("/TERMS.sqlite");
            QVERIFY(QFile::copy(original, path));
            QProcess victim;
            QStringList args{QStringLiteral("rebuild-terms")};
            if (fullDisk)
                args << QString::number(QFileInfo(path).size() / (damagedPages ? 2 : 1));
            QVERIFY(startHelper(victim, round, args));
            if (fullDisk) {
                QVERIFY(victim.waitForFinished(30000));
                QCOMPARE(victim.exitCode(), 6); // "Error Rebuilding Key!"
            } else {
                QTest::qWait(delay);
                killHelper(victim);
            }
            const QString check = sqliteCheck(path); // rolls back what was cut off
            const bool asItWas = fileHash(path) == before;
            outcomes << (asItWas ? QStringLiteral("as it was") : QStringLiteral("rebuilt"));
            if (!asItWas || !damagedPages)
                QCOMPARE(check, QStringLiteral("ok"));
            QVERIFY(!QFile::exists(path + QStringLiteral(".rebuilding")) || !asItWas || !fullDisk);
            if (!asItWas)
                QCOMPARE(
                    sqliteValue(
                        path,
                        QStringLiteral(
                            "SELECT count(*) FROM TERMS INDEXED BY WEIGHTKEY WHERE WEIGHT >= 0")),
                    count);
            QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM TERMS NOT INDEXED")),
                     count);
            if (fullDisk)
                QVERIFY(asItWas);
            // The next start repairs what is left.
            QDir::setCurrent(round);
            ScriptedPresenter presenter;
            StandardMessages messages(presenter);
            CountedOpen opener(messages);
            KeyedFile f(termsFile());
            presenter.setNextAnswer(ButtonYes);
            opener.open(f);
            QCOMPARE(countThroughKeys(f), (QList<int>{count, count}));
            opener.close(f);
            QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
            QDir::setCurrent(master);
        }
        qInfo("after the cut: %s", qPrintable(outcomes.join(u", ")));
    }

    // A file holding an object that the program did not make is of another
    // layout: refused with message 1 and "Invalid File!", its code never run
    // (here a trigger or a rule that would delete every other category on a
    // save). The file's version is current (it was opened before), and the
    // upgrade, which has nothing to convert, says nothing of its own.
    void foreignObjectsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        if (testsOnServer()) {
            QTest::newRow("rule") << "CREATE RULE wipe AS ON UPDATE TO \"WEBTYPES\" DO ALSO "
                                     "DELETE FROM \"WEBTYPES\" WHERE \"_id\" <> new.\"_id\"";
            QTest::newRow("trigger")
                << "CREATE FUNCTION \"WEBTYPES\".wipe() RETURNS trigger LANGUAGE plpgsql AS "
                   "$$BEGIN DELETE FROM \"WEBTYPES\" WHERE \"_id\" <> NEW.\"_id\"; RETURN NEW; "
                   "END$$; CREATE TRIGGER wipe AFTER UPDATE ON \"WEBTYPES\" FOR EACH ROW EXECUTE "
                   "FUNCTION \"WEBTYPES\".wipe()";
            QTest::newRow("view") << "CREATE VIEW everything AS SELECT * FROM \"WEBTYPES\"";
            return;
        }
        QTest::newRow("trigger") << "CREATE TRIGGER wipe AFTER UPDATE ON WEBTYPES BEGIN "
                                    "DELETE FROM WEBTYPES WHERE _id <> new._id; END";
        QTest::newRow("view") << "CREATE VIEW everything AS SELECT * FROM WEBTYPES";
        QTest::newRow("table") << "CREATE TABLE extra(x)";
        QTest::newRow("index of another table")
            << "CREATE TABLE extra(x); CREATE INDEX extrakey ON extra(x)";
    }
    void foreignObjectsRefused()
    {
        QFETCH(QString, sql);
        DataContext ctx(Edition::Full);
        KeyedFile& f = *ctx.file(QStringLiteral("WEBTYPES"));
        // An open as a window's, with the upgrade in place: the captions of
        // the messages shown, then the halts.
        auto open = [&] {
            ScriptedPresenter presenter;
            StandardMessages messages(presenter);
            CountedOpen opener(messages);
            Upgrade upgrade(opener);
            upgrade.install();
            QStringList out;
            try {
                opener.open(f);
                opener.close(f);
            } catch (const ProgramHalt&) {
            }
            for (const MessageRequest& m : presenter.shown())
                out << m.caption + u':' + QString::number(m.text.contains(u"WEBTYPES"));
            return out + presenter.halts();
        };
        QCOMPARE(open(), QStringList{});
        for (int i = 0; i < 50; ++i)
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", QStringLiteral("type %1").arg(i)}}),
                     0);
        if (testsOnServer()) {
            QCOMPARE(serverValue(QStringLiteral("WEBTYPES"), sql), 0);
        } else {
            QVERIFY(sqliteExec(KeyedFile::pathFor(QStringLiteral("WEBTYPES")), sql));
        }
        QCOMPARE(open(),
                 (QStringList{QStringLiteral("Invalid File:1"), QStringLiteral("Invalid File!")}));
        QVERIFY(!f.isOpen());
        QCOMPARE(storeValue(QStringLiteral("WEBTYPES"), QStringLiteral("SELECT count(*) FROM "
                                                                       "\"WEBTYPES\"")),
                 50);
        QCOMPARE(f.open(), int(LayoutDiffers));
    }

    // A file another process keeps locked past the first wait: "Recover=10"
    // makes the second open wait long enough.
    void lockedFileOpensAfterRecover()
    {
        fillTerms(5);
        QProcess holder;
        QVERIFY(startHelper(holder, QDir::currentPath(),
                            {QStringLiteral("lock"), KeyedFile::pathFor(QStringLiteral("TERMS")),
                             QStringLiteral("3500")}));
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        KeyedFile f(termsFile());
        QElapsedTimer t;
        t.start();
        opener.open(f);
        QVERIFY(t.elapsed() >= 2000);
        QVERIFY(f.isOpen());
        QCOMPARE(f.records(), 5);
        QVERIFY(presenter.shown().isEmpty());
        opener.close(f);
        QVERIFY(holder.waitForFinished(10000));
    }

    // The server's refusals end in the standard messages as a file's would:
    // a database missing is made on first use; a server that cannot be
    // reached or refuses the login ends the program with message 30 and "Disk
    // Error". The password is in no message, in nothing the store shows, and
    // in nothing the server logged.
    void serverRefusals_data()
    {
        // The connection is made in the test, once the test server runs:
        // the wrong password, or no server at the port.
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("why");
        const int prefer = int(ServerStore::Tls::Prefer);
        QTest::newRow("login refused") << true << prefer << "refused the login";
        QTest::newRow("unreachable") << false << prefer << "cannot be reached";
        // The test server offers no TLS: a setting that requires it gets no
        // connection at all.
        QTest::newRow("TLS required, not offered")
            << true << int(ServerStore::Tls::Require) << "SSL";
    }
    void serverRefusals()
    {
        QFETCH(bool, reachable);
        QFETCH(int, tls);
        QFETCH(QString, why);
        const QString wrong = QStringLiteral("wrongSecret77");
        const QString connection =
            reachable ? TestCluster::shared().connection(ServerStore::database(), wrong)
                      : QStringLiteral("host=127.0.0.1 port=1 user=koral password=%1 "
                                       "connect_timeout=2")
                            .arg(wrong);
        // A database that is not there yet: made with the first file.
        QCOMPARE(storeValue(QStringLiteral("TERMS"), QStringLiteral("SELECT 1")), -1);
        {
            ScriptedPresenter presenter;
            StandardMessages messages(presenter);
            CountedOpen opener(messages);
            Upgrade upgrade(opener);
            upgrade.install();
            KeyedFile f(termsFile());
            opener.open(f);
            QVERIFY(f.isOpen());
            QVERIFY(presenter.shown().isEmpty());
            opener.close(f);
        }
        QCOMPARE(
            storeValue(QStringLiteral("TERMS"), QStringLiteral("SELECT count(*) FROM \"TERMS\"")),
            0);

        const QString right = TestCluster::shared().password();
        QVERIFY(ServerStore::useServer(connection, ServerStore::Tls(tls)));
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        KeyedFile f(termsFile());
        QVERIFY_THROWS_EXCEPTION(ProgramHalt, opener.open(f));
        QCOMPARE(presenter.halts(), QStringList{QStringLiteral("Disk Error")});
        QCOMPARE(presenter.shown().size(), 1);
        const QString text = presenter.shown()[0].text;
        QCOMPARE(presenter.shown()[0].caption, QStringLiteral("File Access Error"));
        QVERIFY2(text.contains(why), qPrintable(text));
        for (const QString& password : {wrong, right}) {
            QVERIFY(!text.contains(password));
            QVERIFY(!f.errorText().contains(password));
            QVERIFY(!ServerStore::shownConnection().contains(password));
            QVERIFY(!TestCluster::shared().log().contains(password));
        }
        QVERIFY(ServerStore::shownConnection().contains(QLatin1String(
            tls == int(ServerStore::Tls::Prefer) ? "sslmode=prefer" : "sslmode=require")));
    }
};

QTEST_GUILESS_MAIN(TestCountedOpen)
#include "test_counted_open.moc"
