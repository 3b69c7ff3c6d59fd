// Keys held as folded text in columns of the program's own: files that any
// SQLite tool reads, the folding version each file records, and the one-time
// conversion of files whose text columns carried the earlier collation.
#include "earlier_layout_fixture.h"
#include "sample_files.h"
#include "storage_fixture.h"
#include "upgrade_fixture.h"

#include "data/counted_open.h"
#include "data/dictionary.h"
#include "data/key_collation.h"
#include "data/keyed_file.h"
#include "data/message_presenter.h"
#include "data/upgrade.h"

#include <algorithm>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace koral;
using namespace koral::test;

namespace {

// The terms of the file in TermKey order, through the keyed file.
QStringList termsInKeyOrder(KeyedFile& f)
{
    QStringList out;
    f.set(QStringLiteral("TermKey"));
    while (f.next() == NoError)
        out << f.buffer().text(0);
    return out;
}

QStringList sortedAsKeys(QStringList terms)
{
    std::sort(terms.begin(), terms.end(),
              [](const QString& a, const QString& b) { return compareKeyText(a, b) < 0; });
    return terms;
}

// The terms that makeEarlierTerms(12000) leaves, in key order.
QStringList earlierTermsInKeyOrder()
{
    QStringList terms;
    for (int i = 0; i < 18000; ++i)
        if ((i + 1) % 3 != 0)
            terms << termOf(i);
    return sortedAsKeys(terms);
}

// Starts a second process that opens TERMS and so converts it, and waits
// until it reports a stage of the conversion (it pauses after each report).
bool convertElsewhereUntil(QProcess& p, int stage)
{
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_keyed_writer"),
            {QDir::currentPath(), QStringLiteral("convert")});
    if (!p.waitForStarted(5000))
        return false;
    for (;;) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(10000))
                return false;
        if (p.readLine().split(' ').value(0).toInt() == stage)
            return true;
    }
}

// Runs Debian's sqlite3 on a file with SQL on its standard input; its output.
QString runSqlite(const QString& program, const QString& file, const QString& sql)
{
    QProcess p;
    p.start(program, {QStringLiteral("-batch"), file});
    if (!p.waitForStarted(5000))
        return QStringLiteral("not started");
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The titles of NETADDR in the program's title order.
QStringList titlesInKeyOrder(KeyedFile& items)
{
    const int title = items.decl().fieldIndex(QStringLiteral("TITLE"));
    QStringList out;
    items.set(QStringLiteral("NET:TITLEKEY"));
    while (items.next() == NoError)
        out << items.buffer().text(title);
    return out;
}

// The title of the item of an ID, found by the program's ID key; empty if none.
QString titleOfId(KeyedFile& items, const QString& id)
{
    items.buffer().clear();
    items.buffer().setText(items.decl().fieldIndex(QStringLiteral("NETADDR_ID")), id);
    if (items.get(QStringLiteral("NET:NetAddrIDKey")) != NoError)
        return {};
    return items.buffer().text(items.decl().fieldIndex(QStringLiteral("TITLE")));
}

} // namespace

class TestKeyColumns : public QObject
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
    void cleanup()
    {
        KeyedFile::setConversionProgress({});
        QDir::setCurrent(m_previous);
    }

    void earlierLayoutConvertsOnFirstOpen()
    {
        QVERIFY(makeEarlierTerms(12000));
        const QString path = KeyedFile::pathFor(QStringLiteral("TERMS"));
        const qint64 rows = sqliteValue(path, QStringLiteral("SELECT count(*) FROM TERMS"));
        const qint64 changes = sqliteValue(path, QStringLiteral("SELECT sum(_change) FROM TERMS"));
        const qint64 lastRow = sqliteValue(path, QStringLiteral("SELECT max(_id) FROM TERMS"));
        QStringList stages;
        KeyedFile::setConversionProgress([&](const KeyConversionProgress& p) {
            QCOMPARE(p.name, QStringLiteral("TERMS"));
            stages << QStringLiteral("%1:%2").arg(int(p.stage)).arg(p.percent);
        });
        KeyedFile f(termsFile());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(stages, (QStringList{"0:0", "1:41", "1:83", "1:100", "2:100", "3:100"}));
        QCOMPARE(f.records(), rows);
        QCOMPARE(termsInKeyOrder(f), earlierTermsInKeyOrder());
        f.buffer().setText(0, QStringLiteral("STRASSE6 "));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        QCOMPARE(f.buffer().text(0), QStringLiteral("Straße6"));
        QCOMPARE(f.buffer().memo(0), QStringLiteral("note"));
        // The records keep their rows and change counters; new rows come after.
        QCOMPARE(sqliteValue(path, QStringLiteral("SELECT sum(_change) FROM TERMS")), changes);
        f.buffer().clear();
        f.buffer().setText(0, QStringLiteral("new"));
        QCOMPARE(f.add(), NoError);
        QCOMPARE(f.currentRow(), lastRow + 1);
        f.close();
        QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
        QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE sql "
                                                  "LIKE '%KEYTEXT%' OR name = '_converting'")),
                 0);
        // Once only.
        stages.clear();
        QCOMPARE(f.open(), NoError);
        QVERIFY(stages.isEmpty());
    }

    // kill -9 of a process in the middle of converting: the file is the
    // earlier one or the converted one, whole, and opens either way.
    void killedConversionLeavesAllOrNothing_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("converted");
        QTest::newRow("started") << int(KeyConversionProgress::Started) << false;
        QTest::newRow("copying") << int(KeyConversionProgress::Copying) << false;
        QTest::newRow("building keys") << int(KeyConversionProgress::BuildingKeys) << false;
        QTest::newRow("finished") << int(KeyConversionProgress::Finished) << true;
    }
    void killedConversionLeavesAllOrNothing()
    {
        QFETCH(int, stage);
        QFETCH(bool, converted);
        QVERIFY(makeEarlierTerms(12000));
        const QString path = KeyedFile::pathFor(QStringLiteral("TERMS"));
        const QStringList before = earlierTermsInKeyOrder();
        QProcess p;
        QVERIFY(convertElsewhereUntil(p, stage));
        killHelper(p);
        QCOMPARE(sqliteCheck(path), QStringLiteral("ok"));
        QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM TERMS")), before.size());
        QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = "
                                                  "'TERMS' AND sql NOT LIKE '%KEYTEXT%'")),
                 converted ? 1 : 0);
        QCOMPARE(
            sqliteValue(path, QStringLiteral(
                                  "SELECT count(*) FROM sqlite_schema WHERE name = '_converting'")),
            0);
        KeyedFile f(termsFile());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(termsInKeyOrder(f), before);
    }

    // A station that opens the file while another one converts it waits for
    // the conversion and opens the converted file.
    void aSecondStationWaitsForTheConversion()
    {
        QVERIFY(makeEarlierTerms(12000));
        QProcess p; // copying, inside its transaction:
        QVERIFY(convertElsewhereUntil(p, KeyConversionProgress::Copying));
        QStringList stages;
        KeyedFile::setConversionProgress(
            [&](const KeyConversionProgress& c) { stages << QString::number(int(c.stage)); });
        KeyedFile f(termsFile());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(stages, (QStringList{"0", "3"})); // waited, copied nothing
        QCOMPARE(f.records(), 12000);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        f.close();
        QCOMPARE(sqliteCheck(f.path()), QStringLiteral("ok"));
    }

    // A file whose key columns were built under another case folding has its
    // keys rebuilt on the counted open, and the key columns refilled.
    void anotherFoldingVersionRebuildsTheKeys()
    {
        KeyedFile f(termsFile());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        for (const char* t : {"Straße", "apfel", "Zebra"}) {
            f.buffer().clear();
            f.buffer().setText(0, QString::fromUtf8(t));
            QCOMPARE(f.add(), NoError);
        }
        f.close();
        const QString path = f.path();
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "UPDATE TERMS SET _key_TERM = lower(TERM); PRAGMA user_version = 1",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QCOMPARE(f.open(), KeysMustBeRebuilt);
        f.close();

        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        presenter.setNextAnswer(ButtonYes);
        opener.open(f);
        QCOMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
        QCOMPARE(termsInKeyOrder(f), (QStringList{"apfel", "Straße", "Zebra"}));
        f.buffer().setText(0, QStringLiteral("STRASSE"));
        QCOMPARE(f.get(QStringLiteral("TermKey")), NoError);
        opener.close(f);
        QCOMPARE(sqliteValue(path, QStringLiteral("PRAGMA user_version")), keyFoldingVersion());
        QCOMPARE(f.open(), NoError);
    }

    // The upgrade copies records with SQLite alone: the key columns come
    // along, so the upgraded file is found by its keys.
    void anUpgradedFileHasItsKeyColumns()
    {
        QVERIFY(makeNetFilesVersion1(50));
        {
            // A text beyond ASCII in a field that only the new layout keys.
            KeyedFile v1(*Dictionary::upgradeLayout(QStringLiteral("V1_NET1")),
                         QStringLiteral("NETFILES"));
            QCOMPARE(v1.open(), NoError);
            v1.setPhysical();
            QCOMPARE(v1.next(), NoError);
            v1.buffer().setValue(QStringLiteral("V1_NET1:WEBPAGE_ID"), QStringLiteral("wé1"));
            QCOMPARE(v1.put(), NoError);
            v1.close();
        }
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        Upgrade upgrade(opener);
        upgrade.install();
        KeyedFile f(*Dictionary::file(QStringLiteral("NETFILES")));
        opener.open(f);
        QCOMPARE(f.records(), 50);
        const QString path = f.path();
        opener.close(f);
        QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM NETFILES WHERE "
                                                  "_key_NETFILE_ID = upper(rtrim(NETFILE_ID)) AND "
                                                  "_key_FILE_NAME = upper(rtrim(FILE_NAME))")),
                 50);
        QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM NETFILES WHERE "
                                                  "_key_WEBPAGE_ID = 'WÉ1'")),
                 1);
    }

    // Rows that Debian's sqlite3 adds and changes are keyed as the program
    // keys them, or the write is refused by the file itself; also in a file
    // made before it carried its key triggers, which gets them on open.
    void rowsOfAnotherToolAreKeyedOrRefused_data()
    {
        QTest::addColumn<bool>("madeBefore");
        QTest::newRow("made with the triggers") << false;
        QTest::newRow("made before them") << true;
    }
    void rowsOfAnotherToolAreKeyedOrRefused()
    {
        QFETCH(bool, madeBefore);
        const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite.isEmpty())
            QSKIP("no sqlite3 program installed");
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(items.create(), NoError);
        QCOMPARE(items.open(), NoError);
        const int id = items.decl().fieldIndex(QStringLiteral("NETADDR_ID"));
        const int title = items.decl().fieldIndex(QStringLiteral("TITLE"));
        for (const auto& [i, t] : {std::pair{"OWN1", "Émile's page"}, {"OWN2", "middle"}}) {
            items.buffer().clear();
            items.buffer().setText(id, QString::fromUtf8(i));
            items.buffer().setText(title, QString::fromUtf8(t));
            QCOMPARE(items.add(), NoError);
        }
        const QString path = items.path();
        QCOMPARE(items.close(), NoError);
        if (madeBefore) {
            QVERIFY(sqliteExec(path, QStringLiteral("DROP TRIGGER _keys_NETADDR_insert;"
                                                    "DROP TRIGGER _keys_NETADDR_update")));
            // A row added then by another tool, without its key columns.
            QVERIFY(sqliteExec(path, QStringLiteral("INSERT INTO NETADDR(NETADDR_ID, TITLE) "
                                                    "VALUES('early', 'early bird')")));
            QCOMPARE(items.open(), NoError);
            QCOMPARE(items.close(), NoError);
        }

        QCOMPARE(runSqlite(sqlite, path,
                           QStringLiteral("INSERT INTO NETADDR(NETADDR_ID, TITLE) VALUES "
                                          "('n1', 'zebra  '), ('n2', 'Apple');"
                                          "UPDATE NETADDR SET TITLE = 'Aardvark' WHERE "
                                          "NETADDR_ID = 'n2';")),
                 QString());
        // A second row of an ID, as the key compares it, is refused; so is a
        // key text that only the program folds, added or changed.
        const struct
        {
            const char* sql;
            const char* message;
        } refused[] = {
            {"INSERT INTO NETADDR(NETADDR_ID, TITLE) VALUES('N1 ', 'again');",
             "UNIQUE constraint failed: NETADDR._key_NETADDR_ID"},
            {"UPDATE NETADDR SET NETADDR_ID = 'own1' WHERE NETADDR_ID = 'n1';",
             "UNIQUE constraint failed: NETADDR._key_NETADDR_ID"},
            {"INSERT INTO NETADDR(NETADDR_ID, TITLE) VALUES('n3', 'Ölmühle');",
             "NETADDR: a key field holding letters beyond ASCII can be written only by Koral"},
            {"UPDATE NETADDR SET TITLE = 'Ångström' WHERE NETADDR_ID = 'n1';",
             "NETADDR: a key field holding letters beyond ASCII can be written only by Koral"},
        };
        for (const auto& r : refused)
            QVERIFY2(runSqlite(sqlite, path, QString::fromUtf8(r.sql))
                         .contains(QLatin1String(r.message)),
                     r.sql);
        // A field that no key holds changes beside a title beyond ASCII.
        QCOMPARE(runSqlite(sqlite, path,
                           QStringLiteral("UPDATE NETADDR SET NOTE = 'Ärger über die Mühle' WHERE "
                                          "NETADDR_ID = 'OWN1'; PRAGMA integrity_check;")),
                 QStringLiteral("ok"));

        QCOMPARE(items.open(), NoError);
        QCOMPARE(titleOfId(items, QStringLiteral("N1")), QStringLiteral("zebra"));
        QCOMPARE(titleOfId(items, QStringLiteral("n2")), QStringLiteral("Aardvark"));
        QCOMPARE(titleOfId(items, QStringLiteral("n3")), QString());
        QStringList titles{QStringLiteral("Aardvark"), QStringLiteral("middle"),
                           QStringLiteral("zebra"), QStringLiteral("Émile's page")};
        if (madeBefore) {
            QCOMPARE(titleOfId(items, QStringLiteral("EARLY")), QStringLiteral("early bird"));
            titles.insert(1, QStringLiteral("early bird"));
        }
        QCOMPARE(titlesInKeyOrder(items), titles);
        // The program's own writes of texts beyond ASCII pass the triggers.
        QCOMPARE(titleOfId(items, QStringLiteral("own1")), QStringLiteral("Émile's page"));
        items.buffer().setText(title, QStringLiteral("émile's page"));
        QCOMPARE(items.put(), NoError);
        QCOMPARE(titleOfId(items, QStringLiteral("OWN1")), QStringLiteral("émile's page"));
        QCOMPARE(items.close(), NoError);
        QCOMPARE(runSqlite(sqlite, path, QStringLiteral("PRAGMA integrity_check;")),
                 QStringLiteral("ok"));
    }

    // Debian's own sqlite3, with nothing of ours loaded, checks, filters,
    // sorts and joins a generated catalogue and gets the program's answers.
    void stockSqliteReadsACatalogue()
    {
        const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite.isEmpty())
            QSKIP("no sqlite3 program installed");
        QCOMPARE(QProcess::execute(QStringLiteral(KORAL_TEST_HELPER_DIR "/../bench/generate_data"),
                                   {QDir::currentPath(), "--items", "300", "--categories", "12",
                                    "--keyterms", "20"}),
                 0);
        // Every file of the dictionary, filled or made empty: checked, and
        // no collation named in its schema.
        for (const FileDecl* decl : Dictionary::files()) {
            KeyedFile file(*decl);
            if (!QFile::exists(file.path()))
                QCOMPARE(file.create(), NoError);
            QCOMPARE(runSqlite(sqlite, file.path(),
                               QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM "
                                              "sqlite_schema WHERE sql LIKE '%COLLATE%';")),
                     QStringLiteral("ok\n0"));
        }

        // The program's own reading of the items: their categories and titles.
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(items.open(), NoError);
        const int type = items.decl().fieldIndex(QStringLiteral("TYPE"));
        const int title = items.decl().fieldIndex(QStringLiteral("TITLE"));
        QStringList titles;
        QMap<QString, int> perType;
        items.set(QStringLiteral("NET:TITLEKEY"));
        while (items.next() == NoError) {
            titles << items.buffer().text(title);
            ++perType[items.buffer().text(type)];
        }
        QCOMPARE(titles.size(), 300);
        const QString someType = perType.firstKey();
        QString quotedType = someType;
        quotedType.replace(u'\'', QStringLiteral("''"));

        QCOMPARE(
            runSqlite(
                sqlite, QStringLiteral("NETADDR.sqlite"),
                QStringLiteral("SELECT count(*) FROM NETADDR WHERE TYPE = '%1';").arg(quotedType)),
            QString::number(perType.value(someType)));
        // Ordered by the key column: the program's order of the title key.
        QCOMPARE(runSqlite(sqlite, QStringLiteral("NETADDR.sqlite"),
                           QStringLiteral("SELECT TITLE FROM NETADDR ORDER BY _key_TITLE, _id;"))
                     .split(u'\n'),
                 titles);
        // Ordered by the field itself: SQLite's binary order of the text.
        QStringList binary = titles;
        std::sort(binary.begin(), binary.end(),
                  [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        QCOMPARE(runSqlite(sqlite, QStringLiteral("NETADDR.sqlite"),
                           QStringLiteral("SELECT TITLE FROM NETADDR ORDER BY TITLE;"))
                     .split(u'\n'),
                 binary);

        // Pages per item through an attached file, as the program counts them.
        KeyedFile pages(*Dictionary::file(QStringLiteral("WEBPAGES")));
        QCOMPARE(pages.open(), NoError);
        const int pageItem = pages.decl().fieldIndex(QStringLiteral("NETADDR_ID"));
        QMap<QString, int> perItem;
        pages.setPhysical();
        while (pages.next() == NoError)
            ++perItem[pages.buffer().text(pageItem)];
        QVERIFY(!perItem.isEmpty());
        const QString item = perItem.lastKey();
        QCOMPARE(
            runSqlite(sqlite, QStringLiteral("NETADDR.sqlite"),
                      QStringLiteral("ATTACH 'WEBPAGES.sqlite' AS w;"
                                     "SELECT count(*) FROM NETADDR n JOIN w.WEBPAGES p "
                                     "ON p.NETADDR_ID = n.NETADDR_ID WHERE n.NETADDR_ID = '%1';")
                          .arg(item)),
            QString::number(perItem.value(item)));
        QCOMPARE(runSqlite(sqlite, QStringLiteral("NETADDR.sqlite"),
                           QStringLiteral("ATTACH 'WEBPAGES.sqlite' AS w;"
                                          "SELECT count(*) FROM NETADDR n JOIN w.WEBPAGES p "
                                          "ON p.NETADDR_ID = n.NETADDR_ID;")),
                 QString::number(pages.records()));
    }
};

QTEST_MAIN(TestKeyColumns)
#include "test_key_columns.moc"
