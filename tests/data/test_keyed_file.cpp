// Keyed file services over real SQLite files in a temporary folder.
#include "sample_files.h"
#include "storage_fixture.h"

#include "data/counted_open.h"
#include "data/key_collation.h"
#include "data/keyed_file.h"
#include "data/message_presenter.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <set>
#include <signal.h>
#include <sqlite3.h>

using namespace koral;
using namespace koral::test;

namespace {

QString helperPath()
{
    return QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_keyed_writer");
}

void addTerm(KeyedFile& f, const QString& term, int weight = 0, const QString& note = {})
{
    f.buffer().clear();
    f.buffer().setText(0, term);
    f.buffer().setLong(1, weight);
    f.buffer().setMemo(0, note);
    QCOMPARE(f.add(), NoError);
}

QStringList readAll(KeyedFile& f, const QString& key, int field = 0)
{
    QStringList out;
    f.set(key);
    while (f.next() == NoError)
        out << f.buffer().fieldValue(field).toString();
    return out;
}

} // namespace

class TestKeyedFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_previous;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_previous = enterTestFolder(m_dir.path());
    }
    void cleanup() { QDir::setCurrent(m_previous); }

    void openReportsItsCodes()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.open(), FileNotFound);
        QCOMPARE(f.create(), NoError);
        QVERIFY(f.exists());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(f.open(), AlreadyOpen);
        QCOMPARE(f.close(), NoError);

        // A file of another layout, and a file that is no database at all.
        KeyedFile other(termsOtherLayout());
        QCOMPARE(other.open(), LayoutDiffers);
        QVERIFY(!other.errorText().isEmpty());
        if (testsOnServer()) {
            // A schema of the name without the file's table.
            QCOMPARE(storeValue(QStringLiteral("EMPTY"), QStringLiteral("CREATE SCHEMA \"EMPTY\"")),
                     0);
        } else {
            QFile junk(QStringLiteral("JUNK.sqlite"));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(4096, 'x'));
            junk.close();
            KeyedFile bad(termsFile(), QStringLiteral("JUNK"));
            QCOMPARE(bad.open(), InvalidFile);
            QVERIFY(!bad.isOpen());
            // An empty file is a database without our table.
            QFile empty(QStringLiteral("EMPTY.sqlite"));
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.close();
        }
        KeyedFile none(termsFile(), QStringLiteral("EMPTY"));
        QCOMPARE(none.open(), InvalidFile);

        // On the server a file holds nothing but what the program made: code
        // slipped in beside its table makes it a file of another layout.
        if (testsOnServer()) {
            const QString terms = QStringLiteral("TERMS");
            QCOMPARE(storeValue(terms, QStringLiteral(
                                           "CREATE FUNCTION \"TERMS\".f() RETURNS trigger "
                                           "LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END'; CREATE "
                                           "TRIGGER t BEFORE INSERT ON \"TERMS\".\"TERMS\" "
                                           "FOR EACH ROW EXECUTE FUNCTION \"TERMS\".f()")),
                     0);
            QCOMPARE(f.open(), LayoutDiffers);
            QVERIFY2(f.errorText().contains(QLatin1String("not of its layout")),
                     qPrintable(f.errorText()));
        }
    }

    void keysIgnoreCaseAndTrailingBlanks_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<ErrorCode>("expected");
        QTest::newRow("ascii case") << "Travel"
                                    << "TRAVEL" << DuplicateKey;
        QTest::newRow("umlaut case") << "Ärger"
                                     << "äRGER" << DuplicateKey;
        QTest::newRow("greek case") << "Λόγος"
                                    << "λόγος" << DuplicateKey;
        QTest::newRow("sharp s") << "Straße"
                                 << "STRASSE" << DuplicateKey;
        QTest::newRow("capital sharp s") << "GROẞ"
                                         << "groß" << DuplicateKey;
        QTest::newRow("trailing blanks") << "news"
                                         << "news   " << DuplicateKey;
        QTest::newRow("different") << "news"
                                   << "newt" << NoError;
        QTest::newRow("accent differs") << "resume"
                                        << "résumé" << NoError;
    }
    void keysIgnoreCaseAndTrailingBlanks()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(ErrorCode, expected);
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        addTerm(f, first);
        KeyedFile g(termsFile());
        QCOMPARE(g.open(), NoError);
        g.buffer().setText(0, second);
        QCOMPARE(g.duplicate(QStringLiteral("TRM:TermKey")), expected == DuplicateKey);
        f.buffer().clear();
        f.buffer().setText(0, second);
        QCOMPARE(f.add(), expected);
        if (expected == NoError) {
            // And get finds each by the other's case.
            f.buffer().setText(0, first.toUpper());
            QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
            QCOMPARE(f.buffer().text(0), first);
        }
    }

    void sequencesStopAtTheEndsWithTheBufferUnchanged()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        for (const char* t : {"delta", "Alpha", "charlie", "Bravo"})
            addTerm(f, QString::fromLatin1(t), 1,
                    QStringLiteral("note of %1").arg(QLatin1String(t)));
        QCOMPARE(readAll(f, QStringLiteral("TermKey")),
                 (QStringList{"Alpha", "Bravo", "charlie", "delta"}));
        QCOMPARE(f.next(), RecordNotAvailable);
        QCOMPARE(f.buffer().text(0), QStringLiteral("delta"));
        QCOMPARE(f.buffer().memo(0), QStringLiteral("note of delta"));
        QCOMPARE(f.previous(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("charlie"));

        // Backwards from the end, and the start.
        f.set(QStringLiteral("TermKey"));
        QStringList back;
        while (f.previous() == NoError)
            back << f.buffer().text(0);
        QCOMPARE(back, (QStringList{"delta", "charlie", "Bravo", "Alpha"}));
        QCOMPARE(f.buffer().text(0), QStringLiteral("Alpha"));

        // From a value in the buffer: next is the first at or after it,
        // previous the last at or before it.
        f.buffer().setText(0, QStringLiteral("BRAVO"));
        f.setFromBuffer(QStringLiteral("TermKey"));
        QCOMPARE(f.next(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("Bravo"));
        f.buffer().setText(0, QStringLiteral("c"));
        f.setFromBuffer(QStringLiteral("TermKey"));
        QCOMPARE(f.previous(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("Bravo"));
        f.buffer().setText(0, QStringLiteral("zulu"));
        f.setFromBuffer(QStringLiteral("TermKey"));
        QCOMPARE(f.next(), RecordNotAvailable);
        QCOMPARE(f.buffer().text(0), QStringLiteral("zulu"));

        // A key position with no record: next reads the first at or after
        // the value, previous the last before it.
        f.buffer().setText(0, QStringLiteral("bz"));
        const Position at = f.keyPosition(QStringLiteral("TermKey"));
        QVERIFY(!at.isValid());
        QCOMPARE(f.reset(at), NoError);
        QCOMPARE(f.next(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("charlie"));
        QCOMPARE(f.reset(at), NoError);
        QCOMPARE(f.previous(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("Bravo"));
        f.clearCurrent();
        QCOMPARE(f.put(), RecordNotAvailable);

        // Physical order is the order of adding.
        f.setPhysical();
        QStringList physical;
        while (f.next() == NoError)
            physical << f.buffer().text(0);
        QCOMPARE(physical, (QStringList{"delta", "Alpha", "charlie", "Bravo"}));
        QCOMPARE(f.records(), 4);
    }

    void duplicatesKeepAStableOrderAndPositionsResume()
    {
        KeyedFile f(titlesFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        const QStringList titles{"same", "other", "same", "Same", "last"};
        for (int i = 0; i < titles.size(); ++i) {
            f.buffer().clear();
            f.buffer().setText(0, QString::number(i));
            f.buffer().setText(2, titles[i]);
            QCOMPARE(f.add(), NoError);
        }
        // Equal titles stay in the order they were added.
        QCOMPARE(readAll(f, QStringLiteral("TITLEKEY"), 0), (QStringList{"4", "1", "0", "2", "3"}));

        // Position of the second "same", then reset there and reget.
        f.set(QStringLiteral("TITLEKEY"));
        f.next();
        f.next();
        f.next(); // "0"
        const Position p = f.position();
        QCOMPARE(f.buffer().text(0), QStringLiteral("0"));
        f.next();
        f.next();
        QCOMPARE(f.reset(p), NoError);
        QCOMPARE(f.next(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("0"));
        QCOMPARE(f.next(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("2"));
        QCOMPARE(f.reset(p), NoError);
        QCOMPARE(f.previous(), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("1"));
        f.buffer().clear();
        QCOMPARE(f.reget(p), NoError);
        QCOMPARE(f.buffer().text(2), QStringLiteral("same"));

        // The composite primary key: the same ID under two owners is two records.
        f.buffer().clear();
        f.buffer().setText(0, QStringLiteral("0"));
        f.buffer().setText(1, QStringLiteral("owner"));
        QCOMPARE(f.add(), NoError);
        f.buffer().setText(1, QStringLiteral("OWNER"));
        QCOMPARE(f.add(), DuplicateKey);
    }

    void manyEqualKeyValuesReadInKeyAndRowOrder()
    {
        KeyedFile f(titlesFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        // Three owners with many records each, added interleaved.
        QCOMPARE(f.stream(), NoError);
        const QStringList owners{"b", "A", "c"};
        for (int i = 0; i < 3000; ++i) {
            f.buffer().clear();
            f.buffer().setText(0, QString::number(i));
            f.buffer().setText(1, owners[i % 3]);
            f.buffer().setLong(3, (i / 3) % 7); // equal dates within an owner too
            QCOMPARE(f.add(), NoError);
        }
        QCOMPARE(f.flush(), NoError);
        auto readAllOf = [&](bool forward, const QVariantList& prefix) {
            std::vector<std::pair<QString, int>> seen; // owner, id
            f.setWithin(QStringLiteral("OWNERKEY"), prefix);
            while ((forward ? f.next() : f.previous()) == NoError)
                seen.emplace_back(f.buffer().text(1).toUpper() +
                                      QString::number(f.buffer().longValue(3)),
                                  f.buffer().text(0).toInt());
            return seen;
        };
        const auto all = readAllOf(true, {});
        QCOMPARE(int(all.size()), 3000);
        QVERIFY(std::is_sorted(all.begin(), all.end())); // by owner, date, then row
        auto back = readAllOf(false, {});
        std::reverse(back.begin(), back.end());
        QVERIFY(back == all);
        const auto onlyB = readAllOf(true, {QStringLiteral("B")});
        QCOMPARE(int(onlyB.size()), 1000);
        QVERIFY(std::is_sorted(onlyB.begin(), onlyB.end()));
        QVERIFY(std::all_of(onlyB.begin(), onlyB.end(),
                            [](const auto& e) { return e.first.startsWith(u'B'); }));
        auto onlyBBack = readAllOf(false, {QStringLiteral("b")});
        std::reverse(onlyBBack.begin(), onlyBBack.end());
        QVERIFY(onlyBBack == onlyB);
        // A reset in the middle of an equal group resumes at that record, within the prefix.
        f.setWithin(QStringLiteral("OWNERKEY"), {QStringLiteral("b")});
        for (int i = 0; i < 500; ++i)
            QCOMPARE(f.next(), NoError);
        const Position mid = f.position();
        const QString midId = f.buffer().text(0);
        f.setWithin(QStringLiteral("OWNERKEY"), {QStringLiteral("b")});
        QCOMPARE(f.reset(mid), NoError);
        int rest = 0;
        QCOMPARE(f.next(), NoError);
        QCOMPARE(f.buffer().text(0), midId);
        while (f.next() == NoError)
            ++rest;
        QCOMPARE(rest, 500);
    }

    void putDeleteAndClashes()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        addTerm(f, QStringLiteral("one"), 1);
        addTerm(f, QStringLiteral("two"), 2);
        f.buffer().setText(0, QStringLiteral("two"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        f.buffer().setText(0, QStringLiteral("ONE"));
        QCOMPARE(f.put(), DuplicateKey);
        f.buffer().setText(0, QStringLiteral("three"));
        f.buffer().setMemo(0, QString(500, u'x'));
        QCOMPARE(f.put(), NoError);
        QCOMPARE(f.buffer().memo(0).size(), 100); // cut to the memo's length
        QCOMPARE(readAll(f, QStringLiteral("TermKey")), (QStringList{"one", "three"}));
        f.buffer().setText(0, QStringLiteral("one"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        QCOMPARE(f.remove(), NoError);
        QCOMPARE(readAll(f, QStringLiteral("TermKey")), (QStringList{"three"}));
        f.buffer().setText(0, QStringLiteral("one"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), RecordNotAvailable);
    }

    void deletingDuringASequenceContinuesAfterIt()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        for (int i = 0; i < 100; ++i)
            addTerm(f, QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), i);
        // Delete every other record while reading forwards (read-ahead must not
        // serve deleted rows).
        f.set(QStringLiteral("TermKey"));
        int seen = 0;
        while (f.next() == NoError) {
            ++seen;
            if (f.buffer().longValue(1) % 2 == 0)
                QCOMPARE(f.remove(), NoError);
        }
        QCOMPARE(seen, 100);
        QCOMPARE(f.records(), 50);
        // A second handle sees the change at once too.
        KeyedFile g(termsFile());
        QCOMPARE(g.open(), NoError);
        g.set(QStringLiteral("TermKey"));
        QCOMPARE(g.next(), NoError);
        QCOMPARE(g.buffer().text(0), QStringLiteral("t001"));
        f.buffer().setText(0, QStringLiteral("t003"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        QCOMPARE(f.remove(), NoError);
        QCOMPARE(g.next(), NoError);
        QCOMPARE(g.buffer().text(0), QStringLiteral("t005"));
    }

    void watchDetectsAChangeByAnotherProcess()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        addTerm(f, QStringLiteral("shared"), 1);

        // Unwatched: the put succeeds.
        f.buffer().setText(0, QStringLiteral("shared"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        QCOMPARE(QProcess::execute(helperPath(), {QDir::currentPath(), "change", "shared", "7"}),
                 0);
        f.buffer().setLong(1, 2);
        QCOMPARE(f.put(), NoError);

        // Watched: another process's change makes the put fail with 89, and
        // the record keeps the other station's value.
        f.watch();
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        QCOMPARE(f.buffer().longValue(1), 2);
        QCOMPARE(QProcess::execute(helperPath(), {QDir::currentPath(), "change", "shared", "9"}),
                 0);
        f.buffer().setLong(1, 3);
        QCOMPARE(f.put(), ChangedByOther);
        QCOMPARE(f.reget(f.position()), NoError);
        QCOMPARE(f.buffer().longValue(1), 9);

        // Watched and unchanged: the put goes through, and the next put is unwatched.
        f.watch();
        QCOMPARE(f.reget(f.position()), NoError);
        f.buffer().setLong(1, 4);
        QCOMPARE(f.put(), NoError);
        f.buffer().setLong(1, 5);
        QCOMPARE(f.put(), NoError);
    }

    // Another station deletes the last record and adds one: the new record
    // must never take the old one's row, so the save of the old one fails
    // and the new one stays as it was added.
    void aRecordDeletedElsewhereIsNeverReplacedByANewOne()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        for (int i = 0; i < 3; ++i)
            addTerm(f, QStringLiteral("first%1").arg(i), i);
        for (int round = 0; round < 20; ++round) {
            const int action = round % 3; // watched put, unwatched put, remove
            if (action == 0)
                f.watch();
            QCOMPARE(f.setPhysical(), NoError);
            QCOMPARE(f.previous(), NoError);
            const QString added = QStringLiteral("added%1").arg(round);
            QCOMPARE(QProcess::execute(helperPath(), {QDir::currentPath(), "replace-last", added,
                                                      QString::number(100 + round)}),
                     0);
            f.buffer().setLong(1, -1);
            f.buffer().setMemo(0, QStringLiteral("stale"));
            const ErrorCode expected = action == 0 ? ChangedByOther : RecordNotAvailable;
            QCOMPARE(action == 2 ? f.remove() : f.put(), expected);
            QCOMPARE(f.records(), 3);
            f.buffer().clear();
            f.buffer().setText(0, added);
            QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
            QCOMPARE(f.buffer().longValue(1), 100 + round);
            QVERIFY(f.buffer().memo(0).isEmpty());
        }
        QCOMPARE(readAll(f, QStringLiteral("WEIGHTKEY"), 1).first(), QStringLiteral("0"));
    }

    // A watch holds until its transaction commits: after a rollback the
    // retry still finds another station's change in between.
    void aWatchOutlivesARollback()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        addTerm(f, QStringLiteral("shared"), 1);
        f.watch();
        f.buffer().setText(0, QStringLiteral("shared"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        {
            Transaction tx;
            QCOMPARE(tx.logout(2, {&f}), NoError);
            f.buffer().setLong(1, 2);
            QCOMPARE(f.put(), NoError);
            QCOMPARE(tx.rollback(), NoError);
        }
        QCOMPARE(QProcess::execute(helperPath(), {QDir::currentPath(), "change", "shared", "7"}),
                 0);
        {
            Transaction tx;
            QCOMPARE(tx.logout(2, {&f}), NoError);
            QCOMPARE(f.put(), ChangedByOther);
            QCOMPARE(tx.rollback(), NoError);
        }
        QCOMPARE(f.reget(f.position()), NoError);
        QCOMPARE(f.buffer().longValue(1), 7);

        // A watch taken and used inside the transaction comes back as well,
        // and a commit ends it.
        for (const bool commit : {false, true}) {
            Transaction tx;
            QCOMPARE(tx.logout(2, {&f}), NoError);
            f.watch();
            QCOMPARE(f.reget(f.position()), NoError);
            f.buffer().setLong(1, 8);
            QCOMPARE(f.put(), NoError);
            QCOMPARE(commit ? tx.commit() : tx.rollback(), NoError);
        }
        QCOMPARE(QProcess::execute(helperPath(), {QDir::currentPath(), "change", "shared", "9"}),
                 0);
        f.buffer().setLong(1, 10);
        QCOMPARE(f.put(), NoError);
        QCOMPARE(f.reget(f.position()), NoError);
        QCOMPARE(f.buffer().longValue(1), 10);
    }

    // A put writes the fields that changed since the record was read, and
    // always raises the change counter; another station's change of another
    // field stays.
    void aPutWritesOnlyWhatChanged()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        addTerm(f, QStringLiteral("shared"), 1, QStringLiteral("note"));
        const QString terms = QStringLiteral("TERMS");
        const QString change = QStringLiteral("SELECT \"_change\" FROM \"TERMS\"");
        f.buffer().setText(0, QStringLiteral("shared"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        QCOMPARE(QProcess::execute(helperPath(), {QDir::currentPath(), "change", "shared", "7"}),
                 0);
        QCOMPARE(storeValue(terms, change), 1);
        f.buffer().setMemo(0, QStringLiteral("other note"));
        QCOMPARE(f.put(), NoError);
        QCOMPARE(storeValue(terms, change), 2);
        QCOMPARE(f.put(), NoError); // nothing changed: only the counter moves
        QCOMPARE(storeValue(terms, change), 3);
        // The key column follows its field.
        f.buffer().setText(0, QStringLiteral("Renamed"));
        QCOMPARE(f.put(), NoError);
        f.buffer().setText(0, QStringLiteral("RENAMED "));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        QCOMPARE(f.buffer().longValue(1), 7);
        QCOMPARE(f.buffer().memo(0), QStringLiteral("other note"));
        QCOMPARE(storeValue(terms, QStringLiteral("SELECT count(*) FROM \"TERMS\" WHERE "
                                                  "\"_key_TERM\" = 'RENAMED' AND \"TERM\" = "
                                                  "'Renamed'")),
                 1);
    }

    // A failure inside SQLite keeps SQLite's own code and text.
    void sqliteErrorsKeepTheDriversCode()
    {
        if (testsOnServer())
            QSKIP("SQLite's own codes belong to files in the folder");
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(ReadOnly), NoError);
        f.buffer().setText(0, QStringLiteral("x"));
        QCOMPARE(f.add(), FileSystemError);
        QCOMPARE(f.driverCode(), SQLITE_READONLY);
        QCOMPARE(f.errorText(), QStringLiteral("attempt to write a readonly database"));
        QCOMPARE(f.set(QStringLiteral("TermKey")), NoError); // and a success clears it
        QCOMPARE(f.driverCode(), 0);
        f.close();

        // The standard message shows them: a folder where the file should be.
        QVERIFY(QDir().mkdir(QStringLiteral("BLOCKED.sqlite")));
        KeyedFile blocked(termsFile(), QStringLiteral("BLOCKED"));
        QCOMPARE(blocked.open(), FileSystemError);
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        QVERIFY_THROWS_EXCEPTION(ProgramHalt, opener.open(blocked));
        QCOMPARE(presenter.shown().size(), 1);
        QVERIFY2(presenter.shown()[0].text.contains(
                     u"unable to open database file (%1)"_qs.arg(blocked.driverCode())),
                 qPrintable(presenter.shown()[0].text));
        QVERIFY(blocked.driverCode() != 0 && blocked.driverCode() != codeNumber(FileSystemError));
    }

    void transactionsAreAllOrNothing()
    {
        KeyedFile a(termsFile()), b(titlesFile()), c(termsFile(), QStringLiteral("TERMS2"));
        for (KeyedFile* f : {&a, &b, &c}) {
            QCOMPARE(f->create(), NoError);
            QCOMPARE(f->open(), NoError);
        }
        {
            Transaction tx;
            QCOMPARE(tx.logout(2, {&a, &b, &c}), NoError);
            addTerm(a, QStringLiteral("kept"));
            b.buffer().clear();
            b.buffer().setText(0, QStringLiteral("kept"));
            QCOMPARE(b.add(), NoError);
            addTerm(c, QStringLiteral("kept"));
            QCOMPARE(tx.commit(), NoError);
        }
        {
            Transaction tx;
            QCOMPARE(tx.logout(2, {&a, &b, &c}), NoError);
            addTerm(a, QStringLiteral("dropped"));
            addTerm(c, QStringLiteral("dropped"));
            QCOMPARE(tx.rollback(), NoError);
        }
        {
            // Going out of scope without commit rolls back too.
            Transaction tx;
            QCOMPARE(tx.logout(2, {&a, &c}), NoError);
            addTerm(a, QStringLiteral("lost"));
        }
        QCOMPARE(readAll(a, QStringLiteral("TermKey")), QStringList{"kept"});
        QCOMPARE(readAll(c, QStringLiteral("TermKey")), QStringList{"kept"});
        QCOMPARE(b.records(), 1);

        // While another handle holds a transaction, a second one times out with 32.
        KeyedFile other(termsFile());
        QCOMPARE(other.open(), NoError);
        Transaction holder;
        QCOMPARE(holder.logout(2, {&a}), NoError);
        Transaction waiter;
        QElapsedTimer t;
        t.start();
        QCOMPARE(waiter.logout(1, {&other}), FileLocked);
        QVERIFY(t.elapsed() >= 900);
        QCOMPARE(holder.commit(), NoError);
        QCOMPARE(waiter.logout(1, {&other}), NoError);
        QCOMPARE(waiter.commit(), NoError);
    }

    void killedTransactionsLeaveAllOrNothing()
    {
        {
            KeyedFile a(termsFile()), b(titlesFile()), c(termsFile(), QStringLiteral("TERMS2"));
            QCOMPARE(a.create(), NoError);
            QCOMPARE(b.create(), NoError);
            QCOMPARE(c.create(), NoError);
        }
        auto* rng = QRandomGenerator::global();
        // Killed at random moments: before, inside and after commits.
        for (int round = 0; round < 12; ++round) {
            QProcess p;
            p.start(helperPath(), {QDir::currentPath(), QStringLiteral("commit-loop")});
            QVERIFY(p.waitForStarted());
            QTest::qWait(20 + int(rng->bounded(120)));
            const qint64 pid = p.processId();
            QVERIFY2(pid > 0, qPrintable(QStringLiteral("the writer ended by itself with %1: %2")
                                             .arg(p.exitCode())
                                             .arg(QString::fromUtf8(p.readAllStandardError()))));
            ::kill(pid_t(pid), SIGKILL);
            p.waitForFinished();
            // Opening through a fresh handle rolls back what the killed
            // process left half done.
            KeyedFile a(termsFile()), b(titlesFile()), c(termsFile(), QStringLiteral("TERMS2"));
            QCOMPARE(a.open(), NoError);
            QCOMPARE(b.open(), NoError);
            QCOMPARE(c.open(), NoError);
            const qint64 n = a.records();
            QCOMPARE(b.records(), n);
            QCOMPARE(c.records(), n);
            if (!testsOnServer())
                for (const char* file : {"TERMS.sqlite", "TITLES.sqlite", "TERMS2.sqlite"})
                    QCOMPARE(sqliteCheck(QString::fromLatin1(file)), QStringLiteral("ok"));
        }
        QVERIFY(storeValue(QStringLiteral("TERMS"),
                           QStringLiteral("SELECT count(*) FROM \"TERMS\"")) > 0);
    }

    void copyIsConsistentWhileAnotherProcessCommits()
    {
        {
            KeyedFile f(termsFile());
            QCOMPARE(f.create(), NoError);
        }
        QProcess p;
        p.start(helperPath(), {QDir::currentPath(), QStringLiteral("batch-loop")});
        QVERIFY(p.waitForReadyRead(10000));
        KeyedFile f(termsFile());
        std::set<qint64> counts;
        for (int i = 0; i < 15; ++i) {
            const QString target = QStringLiteral("copy%1").arg(i);
            QCOMPARE(f.copyTo(target), NoError);
            const QString path = KeyedFile::pathFor(target);
            QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
            const qint64 n = sqliteValue(path, QStringLiteral("SELECT count(*) FROM TERMS"));
            QCOMPARE(n % 10, 0); // whole transactions only
            counts.insert(n);
            // The copy is a data file of the folder with its keys, also of a
            // file on the server.
            KeyedFile copy(termsFile(), target, KeyedFile::Store::Files);
            QCOMPARE(copy.open(), NoError);
            QTest::qWait(10);
        }
        p.kill();
        p.waitForFinished();
        QVERIFY(counts.size() > 1); // the copies really ran beside the writer
    }

    void buildRebuildsMissingKeys()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        QCOMPARE(f.stream(), NoError);
        for (int i = 0; i < 50; ++i) {
            f.buffer().clear();
            f.buffer().setText(0, QStringLiteral("a%1").arg(49 - i));
            QCOMPARE(f.append(), NoError);
        }
        QCOMPARE(f.flush(), NoError);
        f.close();
        // Appending left the keys to be built: the file says so when opened.
        QCOMPARE(f.open(), KeysMustBeRebuilt);
        QVERIFY(f.isOpen());
        QCOMPARE(f.build(), NoError);
        f.close();
        QCOMPARE(f.open(), NoError);
        QCOMPARE(readAll(f, QStringLiteral("TermKey")).first(), QStringLiteral("a0"));

        // A clash found while building keys is reported, and the file keeps its records.
        f.stream();
        f.buffer().clear();
        f.buffer().setText(0, QStringLiteral("A0"));
        QCOMPARE(f.append(), NoError);
        f.flush();
        QCOMPARE(f.build(), DuplicateKey);
        QCOMPARE(f.records(), 51);
    }

    void wholeFileOperations()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.create(), FileSystemError); // never replaces a file
        QCOMPARE(f.open(), NoError);
        addTerm(f, QStringLiteral("x"));
        QCOMPARE(f.renameTo(QStringLiteral("OTHER")), FileSystemError); // open
        f.close();
        QCOMPARE(f.renameTo(QStringLiteral("OTHER")), NoError);
        QVERIFY(!f.exists());
        KeyedFile g(termsFile(), QStringLiteral("OTHER"));
        QCOMPARE(g.name(), QStringLiteral("OTHER"));
        QCOMPARE(g.open(), NoError);
        QCOMPARE(g.records(), 1);
        g.close();
        QCOMPARE(g.removeFile(), NoError);
        QCOMPARE(g.open(), FileNotFound);
        // Names with an extension of their own are used as they are.
        KeyedFile work(termsFile(), QStringLiteral("FileUpg.$$$"));
        QCOMPARE(work.create(), NoError);
        QVERIFY(work.exists());
        QCOMPARE(work.send(QStringLiteral("Recover=10")), NoError);
        QCOMPARE(work.open(), NoError);
    }
};

QTEST_GUILESS_MAIN(TestKeyedFile)
#include "test_keyed_file.moc"
