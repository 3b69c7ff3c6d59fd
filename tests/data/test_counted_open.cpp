// Counted open and open-and-check over real files: every repair, and the
// program ending cleanly where nothing helps.
#include "sample_files.h"
#include "storage_fixture.h"

#include "data/counted_open.h"
#include "data/keyed_file.h"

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
        if (damagePage) {
            QVERIFY(damageIndex(path, QStringLiteral("WEIGHTKEY")));
            QVERIFY(sqliteCheck(path) != u"ok");
        } else {
            QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE "
                                                      "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")),
                     3);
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
};

QTEST_GUILESS_MAIN(TestCountedOpen)
#include "test_counted_open.moc"
