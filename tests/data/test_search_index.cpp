// The word index of the catalogue's files and the search over it: what is
// found and how the query reads, the index in step with every write and
// rollback, made for files from before it, rebuilt with the keys, and the
// layout check that accepts it and nothing else. Run a second time with the
// catalogue on the database server, where the search column is the index.
#include "catalog_fixture.h"
#include "storage_fixture.h"

#include "data/catalogue_search.h"
#include "data/counted_open.h"
#include "data/file_words.h"
#include "data/keyed_file.h"
#include "data/search_index.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

namespace {

QStringList found(const QString& query)
{
    CatalogueSearch search;
    if (!search.setQuery(query))
        return {QStringLiteral("error: ") + search.message()};
    QStringList out;
    for (const SearchHit& h : search.page({}, 100))
        out << h.kind() + u' ' + h.id;
    if (!search.errorText().isEmpty())
        out << QStringLiteral("failed: ") + search.errorText();
    return out;
}

// On the server: every record's search column holds exactly the words of its
// searched fields, as read by another program.
bool serverSearchInStep(const QString& label)
{
    const FileDecl& d = *Dictionary::file(label);
    const SearchSource& s = *searchSourceOf(d);
    const QByteArray info = TestCluster::shared().connection(ServerStore::database()).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    QStringList cols;
    for (const char* col : s.columns)
        cols << QStringLiteral("\"%1\"").arg(QLatin1String(col));
    const QByteArray sql = QStringLiteral("SELECT %1, \"_search\" FROM \"%2\".\"%3\"")
                               .arg(cols.join(u','), QLatin1String(d.label), QLatin1String(d.table))
                               .toUtf8();
    PGresult* r = PQexec(c, sql.constData());
    bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    for (int i = 0; ok && i < PQntuples(r); ++i) {
        QStringList values;
        for (int col = 0; col < int(cols.size()); ++col)
            values << QString::fromUtf8(PQgetvalue(r, i, col));
        const QString stored = QString::fromUtf8(PQgetvalue(r, i, int(cols.size())));
        ok = stored == searchColumnText(values);
        if (!ok)
            qWarning() << "stale search text" << stored << values;
    }
    PQclear(r);
    PQfinish(c);
    return ok;
}

// SQLite's own check that the index holds exactly the words of the records.
bool indexInStep(const QString& label)
{
    if (testsOnServer())
        return serverSearchInStep(label);
    const FileDecl& d = *Dictionary::file(label);
    const QString t = searchTableName(d);
    return sqliteExec(KeyedFile::pathFor(label), QStringLiteral("INSERT INTO \"%1\"(\"%1\", rank) "
                                                                "VALUES('integrity-check', 1)")
                                                     .arg(t)) &&
           sqliteCheck(KeyedFile::pathFor(label)) == u"ok";
}

// Every hit of a word, page by page, as the search window reads them.
int allHits(CatalogueSearch& search, const QString& word, QString* error)
{
    if (!search.setQuery(word))
        return -1;
    int hits = 0;
    SearchPlace place;
    for (;;) {
        const std::vector<SearchHit> page = search.page(place, 1000);
        if (!search.errorText().isEmpty()) {
            *error = search.errorText();
            return hits;
        }
        hits += int(page.size());
        if (page.size() < 1000)
            return hits;
        place = {page.back().source, page.back().row};
    }
}

// Damage to a file's word index, as a damaged disk or another program leaves it.
bool damageSearchIndex(const QString& path, const QString& how)
{
    if (how == u"page")
        return damagePage(path, pageOf(path, QStringLiteral("NETADDR_search_data"), true));
    if (how == u"scrambled")
        return sqliteExec(path, QStringLiteral("UPDATE NETADDR_search_data SET block = "
                                               "randomblob(length(block)) WHERE id > 10"));
    if (how == u"storage")
        return sqliteExec(path, QStringLiteral("DROP TABLE NETADDR_search_data"));
    return sqliteExec(path, QStringLiteral("DROP TABLE NETADDR_search")); // its triggers stay
}

void addItem(DataContext& ctx, const QString& id, const QString& title)
{
    QCOMPARE(addRecord(ctx, "NETADDR", {{"NET:NETADDR_ID", id}, {"NET:TITLE", title}}), NoError);
}

} // namespace

class TestSearchIndex : public QObject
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

    // Each searched field and memo of each file is found by a word of its
    // own; the snippet marks the word.
    void hitInEachField_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("idField");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kind");
        const char* rows[][4] = {
            {"NETADDR", "NET:NETADDR_ID", "NET:TITLE", "Item"},
            {"NETADDR", "NET:NETADDR_ID", "NET:URL", "Item"},
            {"NETADDR", "NET:NETADDR_ID", "NET:SHORT_DESCRIPTION", "Item"},
            {"NETADDR", "NET:NETADDR_ID", "NET:NOTE", "Item"},
            {"NETADDR", "NET:NETADDR_ID", "NET:KEYTERM", "Item"},
            {"NETADDR", "NET:NETADDR_ID", "NET:TYPE", "Item"},
            {"WEBPAGES", "WEB1:WEBPAGE_ID", "WEB1:TITLE", "Web Page"},
            {"WEBPAGES", "WEB1:WEBPAGE_ID", "WEB1:URL", "Web Page"},
            {"WEBPAGES", "WEB1:WEBPAGE_ID", "WEB1:SHORT_DESCRIPTION", "Web Page"},
            {"WEBPAGES", "WEB1:WEBPAGE_ID", "WEB1:NOTE", "Web Page"},
            {"WEBPAGES", "WEB1:WEBPAGE_ID", "WEB1:KEYTERM", "Web Page"},
            {"NETFILES", "NET1:NETFILE_ID", "NET1:TITLE", "File"},
            {"NETFILES", "NET1:NETFILE_ID", "NET1:FILE_NAME", "File"},
            {"NETFILES", "NET1:NETFILE_ID", "NET1:DESCRIPTION", "File"},
            {"NOTES", "NOT:NOTE_ID", "NOT:NOTE", "Note"},
            {"WEBTYPES", "WEB:TYPE", "WEB:NOTE", "Category"},
            {"KEYTERMS", "KEY:KEYTERM", "KEY:KEYTERM", "Key Term"},
            {"EMAIL", "EMA:EMAIL_ID", "EMA:EMAIL_ADDRESS", "E-mail"},
            {"EMAIL", "EMA:EMAIL_ID", "EMA:NAME_COMPANY", "E-mail"},
            {"EMAIL", "EMA:EMAIL_ID", "EMA:CONTACT", "E-mail"},
        };
        for (const auto& r : rows)
            QTest::newRow(r[2]) << r[0] << r[1] << r[2] << r[3];
    }
    void hitInEachField()
    {
        QFETCH(QString, file);
        QFETCH(QString, idField);
        QFETCH(QString, field);
        QFETCH(QString, kind);
        DataContext ctx(Edition::Full);
        const QString id = idField == field ? QStringLiteral("zanzibar") : QStringLiteral("A7");
        FieldValues values{{idField, id}};
        if (idField != field)
            values.append({field, QStringLiteral("see c:\\docs\\zanzibar.txt here")});
        // A second record that must not be found.
        QCOMPARE(addRecord(ctx, file, {{idField, QStringLiteral("other")}}), NoError);
        QCOMPARE(addRecord(ctx, file, values), NoError);
        CatalogueSearch search;
        QVERIFY(search.setQuery(QStringLiteral("Zanzibar")));
        const std::vector<SearchHit> hits = search.page({}, 10);
        QCOMPARE(int(hits.size()), 1);
        QCOMPARE(hits[0].kind(), kind);
        QCOMPARE(hits[0].id, id);
        QVERIFY2(hits[0].snippet.contains(QString(HitStart) + QStringLiteral("zanzibar") +
                                          QString(HitEnd)),
                 qPrintable(hits[0].snippet));
        QVERIFY(indexInStep(file));
    }

    // Words, prefixes, phrases and the operators, with case and accents
    // folded; operators in small letters are words.
    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        auto ids = [](std::initializer_list<const char*> list) {
            QStringList out;
            for (const char* i : list)
                out << QStringLiteral("Item ") + QLatin1String(i);
            return out;
        };
        QTest::newRow("word") << "garden" << ids({"N1"});
        QTest::newRow("capitals") << "GARDEN" << ids({"N1"});
        QTest::newRow("prefix") << "garden*" << ids({"N1", "N3"});
        QTest::newRow("accents folded in the record") << "creme brulee" << ids({"N2", "N5"});
        QTest::newRow("accents folded in the query") << "CRÈME Brülée" << ids({"N2", "N5"});
        QTest::newRow("phrase") << "\"garden roses\"" << ids({"N1"});
        QTest::newRow("phrase out of order") << "\"roses garden\"" << ids({});
        QTest::newRow("phrase prefix") << "\"garden ros\"*" << ids({"N1"});
        QTest::newRow("blank is AND") << "roses tulips" << ids({"N1"});
        QTest::newRow("AND") << "roses AND world" << ids({"N4"});
        QTest::newRow("OR") << "tulips OR world" << ids({"N1", "N4"});
        QTest::newRow("NOT") << "roses NOT garden" << ids({"N4"});
        QTest::newRow("groups") << "(tools OR tulips) garden*" << ids({"N1", "N3"});
        QTest::newRow("small and is a word") << "roses and tulips" << ids({"N1"});
        QTest::newRow("index syntax is text") << "title:garden NEAR(x y)" << ids({});
        QTest::newRow("a quote inside a word") << "o\"\"brien" << ids({});
        QTest::newRow("marks alone") << "- & !" << ids({});
        QTest::newRow("nothing") << "   " << ids({});
        QTest::newRow("control characters")
            << QStringLiteral("garden\troses") + QChar(0) + QStringLiteral("tulips") << ids({"N1"});
        QTest::newRow("an ID") << "n3" << ids({"N3"});
        QTest::newRow("an ID that is also a word") << "N1X" << ids({"N1X"});
        QTest::newRow("part of an ID") << "n" << ids({});
        QTest::newRow("many words")
            << QStringList(300, QStringLiteral("garden")).join(u' ') << ids({"N1"});
    }
    void queries()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        DataContext ctx(Edition::Full);
        addItem(ctx, QStringLiteral("N1"), QStringLiteral("Garden roses and tulips"));
        addItem(ctx, QStringLiteral("N2"), QStringLiteral("Crème brûlée recipes"));
        addItem(ctx, QStringLiteral("N3"), QStringLiteral("Gardening tools"));
        addItem(ctx, QStringLiteral("N4"), QStringLiteral("Roses of the world"));
        addItem(ctx, QStringLiteral("N5"), QStringLiteral("CREME BRULEE"));
        addItem(ctx, QStringLiteral("N1X"), QStringLiteral("About n1x"));
        QCOMPARE(found(query), ids);
    }

    // A hit on words in two fields shows both, each marked, in the order of
    // the fields.
    void snippetShowsEachField()
    {
        DataContext ctx(Edition::Full);
        QCOMPARE(addRecord(ctx, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TITLE", "Walrus society"},
                            {"NET:SHORT_DESCRIPTION", "Home of a gannet colony"}}),
                 NoError);
        CatalogueSearch search;
        QVERIFY(search.setQuery(QStringLiteral("gannet walrus")));
        const std::vector<SearchHit> hits = search.page({}, 10);
        QCOMPARE(int(hits.size()), 1);
        const QString a = QString(HitStart), b = QString(HitEnd);
        QCOMPARE(hits[0].snippet,
                 a + "Walrus" + b + " society | Home of a " + a + "gannet" + b + " colony");
    }

    // A query that cannot be read says why in the user's terms, never in
    // the index's.
    void badSyntax_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("says");
        QTest::newRow("open quote") << "\"garden roses"
                                    << "quote is not closed";
        QTest::newRow("OR at the end") << "garden OR"
                                       << "OR needs something";
        QTest::newRow("AND first") << "AND garden"
                                   << "AND needs something";
        QTest::newRow("NOT first") << "NOT roses"
                                   << "NOT needs something to find before";
        QTest::newRow("two operators") << "garden OR AND roses"
                                       << "AND needs something";
        QTest::newRow("open parenthesis") << "(garden roses"
                                          << "parenthesis is not closed";
        QTest::newRow("close parenthesis") << "garden) roses"
                                           << "has no opening one";
        QTest::newRow("empty parentheses") << "garden ()"
                                           << "hold nothing";
        QTest::newRow("star alone") << "garden *"
                                    << "A * goes right after";
        QTest::newRow("deep") << QString(40, u'(') + "a" + QString(40, u')') << "too many";
    }
    void badSyntax()
    {
        QFETCH(QString, query);
        QFETCH(QString, says);
        const SearchQuery q = parseSearchQuery(query);
        QVERIFY(!q.ok());
        QVERIFY2(q.message.contains(says), qPrintable(q.message));
        QVERIFY(q.match.isEmpty());
        CatalogueSearch search;
        QVERIFY(!search.setQuery(query));
        QCOMPARE(search.message(), q.message);
        QVERIFY(search.page({}, 10).empty());
    }

    // An add, a change and a removal are found, or no longer found, by the
    // very next search; the index stays whole.
    void changeFollowedAtOnce()
    {
        DataContext ctx(Edition::Full);
        addItem(ctx, QStringLiteral("A1"), QStringLiteral("Walrus society"));
        KeyedFile& f = *ctx.file(QStringLiteral("NETADDR"));
        QCOMPARE(f.open(), NoError);
        QCOMPARE(found(QStringLiteral("walrus")), QStringList{QStringLiteral("Item A1")});
        QCOMPARE(getByPrimary(f, "NET:NETADDR_ID", QStringLiteral("A1")), NoError);
        f.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Puffin society"));
        QCOMPARE(f.put(), NoError);
        QCOMPARE(found(QStringLiteral("walrus")), QStringList{});
        QCOMPARE(found(QStringLiteral("puffin society")), QStringList{QStringLiteral("Item A1")});
        // A put of a field the index does not hold leaves it as it was.
        QCOMPARE(getByPrimary(f, "NET:NETADDR_ID", QStringLiteral("A1")), NoError);
        f.buffer().setValue(QStringLiteral("NET:PHONE"), QStringLiteral("123"));
        QCOMPARE(f.put(), NoError);
        QCOMPARE(found(QStringLiteral("puffin")), QStringList{QStringLiteral("Item A1")});
        QCOMPARE(getByPrimary(f, "NET:NETADDR_ID", QStringLiteral("A1")), NoError);
        QCOMPARE(f.remove(), NoError);
        QCOMPARE(found(QStringLiteral("puffin")), QStringList{});
        f.close();
        QVERIFY(indexInStep(QStringLiteral("NETADDR")));
    }

    // The words of the records' files are found beside the records, each
    // hit with its record's ID and title and saying where its words were;
    // words whose record is gone are passed over, and pages read on past
    // them, forward and back.
    void wordsOfFilesBesideRecords()
    {
        DataContext ctx(Edition::Full);
        const QString wordsPath = QDir::current().absoluteFilePath(QStringLiteral("words.sqlite"));
        addItem(ctx, QStringLiteral("A1"), QStringLiteral("Shore one"));
        addItem(ctx, QStringLiteral("A2"), QStringLiteral("Shore two"));
        addItem(ctx, QStringLiteral("A3"), QStringLiteral("Gannet colony"));
        addItem(ctx, QStringLiteral("A4"), QStringLiteral("Shore four"));
        addItem(ctx, QStringLiteral("A5"), QStringLiteral("Gannet ledge"));
        QCOMPARE(addRecord(ctx, "NETFILES",
                           {{"NET1:NETFILE_ID", "N1"},
                            {"NET1:NETADDR_ID", "A3"},
                            {"NET1:TITLE", "Survey"},
                            {"NET1:FILE_NAME", "census.pdf"}}),
                 NoError);
        KeyedFile& items = *ctx.file(QStringLiteral("NETADDR"));
        KeyedFile& netFiles = *ctx.file(QStringLiteral("NETFILES"));
        QCOMPARE(items.open(), NoError);
        QCOMPARE(netFiles.open(), NoError);
        {
            FileWords words(wordsPath);
            for (const char* id : {"A1", "A2", "A4", "A5"}) {
                QCOMPARE(getByPrimary(items, "NET:NETADDR_ID", QLatin1String(id)), NoError);
                QVERIFY(words.put(QStringLiteral("NETADDR"), items.currentRow(),
                                  QStringLiteral("Kept copy"),
                                  QStringLiteral("where the gannet returns"), QStringLiteral("1")));
            }
            netFiles.buffer().clear();
            netFiles.buffer().setValue(QStringLiteral("NET1:NETFILE_ID"), QStringLiteral("N1"));
            netFiles.buffer().setValue(QStringLiteral("NET1:NETADDR_ID"), QStringLiteral("A3"));
            QCOMPARE(netFiles.get(QStringLiteral("NetFileIDKey")), NoError);
            QVERIFY(words.put(QStringLiteral("NETFILES"), netFiles.currentRow(),
                              QStringLiteral("File census.pdf"),
                              QStringLiteral("a census of gannet nests"), QStringLiteral("1")));
        }
        for (const char* id : {"A1", "A2"}) {
            QCOMPARE(getByPrimary(items, "NET:NETADDR_ID", QLatin1String(id)), NoError);
            QCOMPARE(items.remove(), NoError);
        }
        items.close();
        netFiles.close();

        auto shown = [](const std::vector<SearchHit>& hits) {
            QStringList out;
            for (const SearchHit& h : hits)
                out << h.kind() + u' ' + h.id.trimmed() + u' ' + h.title + u' ' +
                           h.snippet.section(u':', 0, 0, QString::SectionSkipEmpty).left(15);
            return out;
        };
        const QStringList all{
            "Item A3 Gannet colony \x02Gannet\x03 colony", "Item A4 Shore four Kept copy",
            "Item A5 Gannet ledge \x02Gannet\x03 ledge", "File N1 Survey File census.pdf"};
        CatalogueSearch search(Edition::Full, wordsPath);
        QVERIFY(search.setQuery(QStringLiteral("gannet")));
        QCOMPARE(shown(search.page({}, 10)), all);
        const std::vector<SearchHit> first = search.page({}, 2);
        QCOMPARE(shown(first), all.mid(0, 2));
        QCOMPARE(shown(search.page({first[1].source, first[1].row}, 2)), all.mid(2));
        const std::vector<SearchHit> last = search.lastPage(2);
        QCOMPARE(shown(last), all.mid(2));
        QCOMPARE(shown(search.page({last[0].source, last[0].row}, 2, true)), all.mid(0, 2));
        QVERIFY2(search.errorText().isEmpty(), qPrintable(search.errorText()));
    }

    // A change of many records at once (a category renamed in its items) is
    // found at once, in the changed field only.
    void manyChangedAtOnce()
    {
        DataContext ctx(Edition::Full);
        const char* rows[][3] = {{"A1", "Walrus society", "Mammals"},
                                 {"A2", "Seal club", "Mammals"},
                                 {"A3", "Mammals of the sea", "Birds"}};
        for (const auto& r : rows)
            QCOMPARE(addRecord(ctx, "NETADDR",
                               {{"NET:NETADDR_ID", QString::fromLatin1(r[0])},
                                {"NET:TITLE", QString::fromLatin1(r[1])},
                                {"NET:TYPE", QString::fromLatin1(r[2])}}),
                     NoError);
        KeyedFile& f = *ctx.file(QStringLiteral("NETADDR"));
        QCOMPARE(f.open(), NoError);
        qint64 changed = 0;
        QCOMPARE(f.putWithin(QStringLiteral("TYPEKEY"), {QStringLiteral("Mammals")},
                             QStringLiteral("NET:TYPE"), QStringLiteral("Marine fauna"), &changed),
                 NoError);
        QCOMPARE(changed, 2);
        f.close();
        QCOMPARE(found(QStringLiteral("marine")),
                 (QStringList{QStringLiteral("Item A1"), QStringLiteral("Item A2")}));
        QCOMPARE(found(QStringLiteral("mammals")), QStringList{QStringLiteral("Item A3")});
        QCOMPARE(found(QStringLiteral("walrus fauna")), QStringList{QStringLiteral("Item A1")});
        QVERIFY(indexInStep(QStringLiteral("NETADDR")));
    }

    // The index is written by the write's own transaction: a rollback
    // leaves it as it was, a commit shows every change at once.
    void rollbackLeavesIndex()
    {
        DataContext ctx(Edition::Full);
        addItem(ctx, QStringLiteral("A1"), QStringLiteral("Walrus society"));
        KeyedFile& items = *ctx.file(QStringLiteral("NETADDR"));
        KeyedFile& notes = *ctx.file(QStringLiteral("NOTES"));
        QCOMPARE(notes.create(), NoError);
        QCOMPARE(items.open(), NoError);
        QCOMPARE(notes.open(), NoError);
        for (bool commit : {false, true}) {
            Transaction t;
            QCOMPARE(t.logout(1, {&items, &notes}), NoError);
            QCOMPARE(getByPrimary(items, "NET:NETADDR_ID", QStringLiteral("A1")), NoError);
            items.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Puffin club"));
            QCOMPARE(items.put(), NoError);
            notes.buffer().clear();
            notes.buffer().setValue(QStringLiteral("NOT:NOTE_ID"), QStringLiteral("M1"));
            notes.buffer().setValue(QStringLiteral("NOT:NOTE"), QStringLiteral("puffins nest"));
            QCOMPARE(notes.add(), NoError);
            QCOMPARE(commit ? t.commit() : t.rollback(), NoError);
            const QStringList want =
                commit ? QStringList{QStringLiteral("Item A1"), QStringLiteral("Note M1")}
                       : QStringList{};
            QCOMPARE(found(QStringLiteral("puffin*")), want);
            QCOMPARE(found(QStringLiteral("walrus")),
                     commit ? QStringList{} : QStringList{QStringLiteral("Item A1")});
        }
        items.close();
        notes.close();
        QVERIFY(indexInStep(QStringLiteral("NETADDR")));
        QVERIFY(indexInStep(QStringLiteral("NOTES")));
    }

    // A file from before the index gets it on its first read/write open,
    // reported as a conversion; until then it opens for reading and is
    // simply not searched.
    void indexMadeOnFirstOpen()
    {
        DataContext ctx(Edition::Full);
        addItem(ctx, QStringLiteral("A1"), QStringLiteral("Walrus society"));
        addItem(ctx, QStringLiteral("A2"), QStringLiteral("Walrus club"));
        const QString path = KeyedFile::pathFor(QStringLiteral("NETADDR"));
        auto exec = [&](const QString& sqlite, const QString& server) {
            return testsOnServer() ? serverValue(QStringLiteral("NETADDR"), server) >= 0
                                   : sqliteExec(path, sqlite);
        };
        QVERIFY(exec(QStringLiteral("DROP TABLE NETADDR_search; DROP TRIGGER "
                                    "NETADDR_search_insert; DROP TRIGGER "
                                    "NETADDR_search_delete; DROP TRIGGER "
                                    "NETADDR_search_update"),
                     QStringLiteral("ALTER TABLE \"NETADDR\" DROP COLUMN \"_words\", DROP "
                                    "COLUMN \"_search\"")));
        QCOMPARE(found(QStringLiteral("walrus")), QStringList{});
        KeyedFile reader(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(reader.open(ReadOnly | DenyNone), NoError);
        QCOMPARE(reader.records(), 2);
        reader.close();

        // Enough records for the index to be filled in several steps.
        QVERIFY(exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < 12000) INSERT INTO "
                                    "NETADDR(NETADDR_ID, _key_NETADDR_ID, TITLE) "
                                    "SELECT 'B' || i, 'b' || i, 'Seal ' || i FROM n"),
                     QStringLiteral("INSERT INTO \"NETADDR\"(\"NETADDR_ID\", "
                                    "\"_key_NETADDR_ID\", \"TITLE\") SELECT 'B' || i, 'b' || "
                                    "i, 'Seal ' || i FROM generate_series(3, 12000) i")));
        QList<int> stages;
        QList<int> percents;
        KeyedFile::setConversionProgress([&](const KeyConversionProgress& p) {
            stages << int(p.stage);
            if (p.stage == KeyConversionProgress::Copying)
                percents << p.percent;
        });
        KeyedFile f(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(f.open(), NoError);
        KeyedFile::setConversionProgress({});
        QCOMPARE(stages.first(), int(KeyConversionProgress::Started));
        QCOMPARE(stages.last(), int(KeyConversionProgress::Finished));
        QVERIFY2(percents.size() >= 3 && percents.last() == 100 &&
                     std::is_sorted(percents.begin(), percents.end()),
                 qPrintable(QString::number(percents.size())));
        f.close();
        QCOMPARE(found(QStringLiteral("walrus")),
                 (QStringList{QStringLiteral("Item A1"), QStringLiteral("Item A2")}));
        QCOMPARE(found(QStringLiteral("seal 11999")), QStringList{QStringLiteral("Item B11999")});
        QVERIFY(indexInStep(QStringLiteral("NETADDR")));
        // Made once: the next open reports nothing.
        stages.clear();
        KeyedFile::setConversionProgress(
            [&](const KeyConversionProgress& p) { stages << int(p.stage); });
        QCOMPARE(f.open(), NoError);
        KeyedFile::setConversionProgress({});
        f.close();
        QVERIFY(stages.isEmpty());
    }

    // A damaged word index is found by the open's probe, or by the first
    // search that meets it when it came while the file was open; either way
    // the index is made whole once the user agrees (Message::InvalidKey) and the search
    // finds every record again, the other files' too.
    void damagedIndexHeals_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("whileOpen");
        for (const char* damage : {"page", "scrambled", "storage"}) {
            QTest::addRow("%s, found by the open", damage) << QString::fromLatin1(damage) << false;
            QTest::addRow("%s, found by a search", damage) << QString::fromLatin1(damage) << true;
        }
        // Its triggers alone: the open makes the index again as for a file
        // from before it, without asking.
        QTest::addRow("table lost, at the open") << QStringLiteral("table") << false;
    }
    void damagedIndexHeals()
    {
        QFETCH(QString, damage);
        QFETCH(bool, whileOpen);
        if (testsOnServer())
            QSKIP("the pages of a file in the folder");
        {
            DataContext ctx(Edition::Full);
            QCOMPARE(addRecord(ctx, "NOTES",
                               {{"NOT:NOTE_ID", QStringLiteral("N1")},
                                {"NOT:NOTE", QStringLiteral("Walrus note")}}),
                     NoError);
            addItem(ctx, QStringLiteral("A1"), QStringLiteral("Walrus society"));
        }
        const QString path = KeyedFile::pathFor(QStringLiteral("NETADDR"));
        QVERIFY(sqliteExec(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL "
                                                "SELECT i + 1 FROM n WHERE i < 6000) INSERT "
                                                "INTO NETADDR(NETADDR_ID, _key_NETADDR_ID, "
                                                "TITLE) SELECT 'B' || i, 'b' || i, 'Walrus ' "
                                                "|| i FROM n")));
        const int records = 6000 + 1; // the items and the note

        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        KeyedFile f(*Dictionary::file(QStringLiteral("NETADDR")));
        if (whileOpen)
            opener.open(f);
        QVERIFY(damageSearchIndex(path, damage));
        QVERIFY(!indexInStep(QStringLiteral("NETADDR")));
        QList<int> stages;
        KeyedFile::setConversionProgress(
            [&](const KeyConversionProgress& p) { stages << int(p.stage); });
        if (damage != u"table")
            presenter.setNextAnswer(ButtonYes);
        // As the search window does: its files opened first, then the search.
        if (!whileOpen)
            opener.open(f);
        CatalogueSearch search;
        QStringList repaired; // with whether the failed search had marked the file
        search.setRepair([&](const QString& label) {
            repaired << label + QLatin1String(KeyedFile::damageNoted(path) ? " marked" : "");
            opener.repair(f);
            return true;
        });
        QString error;
        QCOMPARE(allHits(search, QStringLiteral("walrus"), &error), records);
        KeyedFile::setConversionProgress({});
        QCOMPARE(error, QString());
        QCOMPARE(repaired,
                 whileOpen ? QStringList{QStringLiteral("NETADDR marked")} : QStringList{});
        QVERIFY(presenter.halts().isEmpty());
        QCOMPARE(presenter.shown().size(), damage == u"table" ? 0 : 1);
        if (damage != u"table")
            QCOMPARE(presenter.shown()[0].caption, QStringLiteral("Invalid Key"));
        QVERIFY(!stages.isEmpty());
        QCOMPARE(stages.first(), int(KeyConversionProgress::Started));
        QCOMPARE(stages.last(), int(KeyConversionProgress::Finished));
        QVERIFY(!KeyedFile::damageNoted(path));
        // Writes go on into the whole index.
        f.buffer().clear();
        f.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("C1"));
        f.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Walrus colony"));
        QCOMPARE(f.add(), NoError);
        opener.close(f);
        QCOMPARE(found(QStringLiteral("colony")), QStringList{QStringLiteral("Item C1")});
        QVERIFY(indexInStep(QStringLiteral("NETADDR")));
    }

    // The key rebuild refills an index that another program left behind its
    // records.
    void rebuildsRefillIndex()
    {
        DataContext ctx(Edition::Full);
        addItem(ctx, QStringLiteral("A1"), QStringLiteral("Walrus society"));
        const QString path = KeyedFile::pathFor(QStringLiteral("NETADDR"));
        auto staleWrite = [&](const QString& title) {
            if (testsOnServer()) {
                // Another program's write that leaves the search column as it was.
                QCOMPARE(serverValue(
                             QStringLiteral("NETADDR"),
                             QStringLiteral("UPDATE \"NETADDR\" SET \"TITLE\" = '%1'").arg(title)),
                         0);
                return;
            }
            sqlite3* db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
            const QString sql = QStringLiteral("UPDATE NETADDR SET TITLE = '%1'").arg(title);
            QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        };
        staleWrite(QStringLiteral("Puffin society"));
        QCOMPARE(found(QStringLiteral("puffin")), QStringList{});
        KeyedFile f(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(f.open(), NoError);
        QCOMPARE(f.build(), NoError);
        f.close();
        QCOMPARE(found(QStringLiteral("puffin")), QStringList{QStringLiteral("Item A1")});
        QVERIFY(indexInStep(QStringLiteral("NETADDR")));
    }

    // The layout check takes the index as the program makes it and nothing
    // else: an index trigger of another body, an index in part, and a
    // trigger slipped in while the file is open never run.
    void layoutCheck_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("says");
        if (testsOnServer()) {
            QTest::newRow("the search index over other words")
                << "DROP INDEX \"NETADDR_search\"; CREATE INDEX \"NETADDR_search\" ON "
                   "\"NETADDR\" USING gin (to_tsvector('english', \"_search\"))"
                << "key NETADDR_search differs";
            QTest::newRow("the search index only in part")
                << "DROP INDEX \"NETADDR_search\"; CREATE INDEX \"NETADDR_search\" ON "
                   "\"NETADDR\" USING gin (\"_words\") WHERE \"_id\" > 1"
                << "key NETADDR_search differs";
            QTest::newRow("the words of another configuration")
                << "ALTER TABLE \"NETADDR\" DROP COLUMN \"_words\"; ALTER TABLE \"NETADDR\" "
                   "ADD COLUMN \"_words\" tsvector GENERATED ALWAYS AS "
                   "(to_tsvector('english', \"_search\")) STORED; CREATE INDEX "
                   "\"NETADDR_search\" ON \"NETADDR\" USING gin (\"_words\")"
                << "_words";
            QTest::newRow("the words as a column of its own")
                << "ALTER TABLE \"NETADDR\" DROP COLUMN \"_words\"; ALTER TABLE \"NETADDR\" "
                   "ADD COLUMN \"_words\" tsvector; CREATE INDEX \"NETADDR_search\" ON "
                   "\"NETADDR\" USING gin (\"_words\")"
                << "_words";
            QTest::newRow("a trigger of its own")
                << "CREATE FUNCTION \"NETADDR\".more() RETURNS trigger LANGUAGE plpgsql AS "
                   "$$BEGIN RETURN NEW; END$$; CREATE TRIGGER more BEFORE UPDATE ON \"NETADDR\" "
                   "FOR EACH ROW EXECUTE FUNCTION \"NETADDR\".more()"
                << "more";
            return;
        }
        QTest::newRow("an index trigger of another body")
            << "DROP TRIGGER NETADDR_search_update; CREATE TRIGGER NETADDR_search_update AFTER "
               "UPDATE ON NETADDR BEGIN DELETE FROM NETADDR WHERE _id <> new._id; END"
            << "trigger";
        QTest::newRow("a trigger missing") << "DROP TRIGGER NETADDR_search_delete"
                                           << "in part";
        QTest::newRow("a storage table without its index")
            << "DROP TABLE NETADDR_search; DROP TRIGGER NETADDR_search_insert; DROP TRIGGER "
               "NETADDR_search_delete; DROP TRIGGER NETADDR_search_update; CREATE TABLE "
               "'NETADDR_search_data'(id INTEGER PRIMARY KEY, block BLOB)"
            << "in part";
        QTest::newRow("a trigger of its own")
            << "CREATE TRIGGER NETADDR_search_more AFTER UPDATE ON NETADDR BEGIN DELETE FROM "
               "NETADDR WHERE _id <> new._id; END"
            << "trigger";
    }
    void layoutCheck()
    {
        QFETCH(QString, sql);
        QFETCH(QString, says);
        DataContext ctx(Edition::Full);
        addItem(ctx, QStringLiteral("A1"), QStringLiteral("Walrus society"));
        addItem(ctx, QStringLiteral("A2"), QStringLiteral("Puffin club"));
        const QString path = KeyedFile::pathFor(QStringLiteral("NETADDR"));
        KeyedFile open(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(open.open(), NoError);
        QVERIFY(testsOnServer() ? serverValue(QStringLiteral("NETADDR"), sql) == 0
                                : sqliteExec(path, sql));
        // Slipped in after the check: a write that would run it fails instead.
        QCOMPARE(getByPrimary(open, "NET:NETADDR_ID", QStringLiteral("A1")), NoError);
        open.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Gannet society"));
        open.put();
        open.close();
        QCOMPARE(storeValue(QStringLiteral("NETADDR"), QStringLiteral("SELECT count(*) FROM "
                                                                      "\"NETADDR\"")),
                 2);
        KeyedFile f(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(f.open(), LayoutDiffers);
        QVERIFY2(f.errorText().contains(says), qPrintable(f.errorText()));
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "test_search_index.moc"
