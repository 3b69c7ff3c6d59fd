// A whole catalogue copied from a folder to the database server and back: the
// same records in every file, nothing replaced, the copies ordinary files.
#include "catalog_fixture.h"
#include "storage_fixture.h"

#include "data/catalogue_move.h"
#include "data/data_context.h"
#include "data/dictionary.h"
#include "data/field_cipher.h"
#include "data/keyed_file.h"
#include "data/server_store.h"
#include "data/sql_name.h"

#include <libpq-fe.h>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

namespace {

// Every record of a file in physical order: its row, change counter, fields
// and memos.
QStringList dump(KeyedFile& f)
{
    QStringList out;
    if (f.open() != NoError)
        return {QStringLiteral("cannot open: ") + f.errorText()};
    f.setPhysical();
    while (f.next() == NoError) {
        QStringList r{QString::number(f.currentRow()), QString::number(f.currentChange())};
        for (size_t i = 0; i < f.decl().fields.size(); ++i)
            r << f.buffer().fieldValue(int(i)).toString();
        for (size_t i = 0; i < f.decl().memos.size(); ++i)
            r << f.buffer().memo(int(i));
        out << r.join(u'|');
    }
    f.close();
    return out;
}

// The dumps of every catalogue file there, by label.
QMap<QString, QStringList> dumpAll(const QString& folder, bool server)
{
    QMap<QString, QStringList> out;
    std::vector<const FileDecl*> files = Dictionary::files(Edition::Full);
    files.push_back(&Dictionary::versionFile());
    for (const FileDecl* d : files) {
        KeyedFile f(*d, server ? QString() : QDir(folder).absoluteFilePath(QLatin1String(d->label)),
                    KeyedFile::Store::Files);
        KeyedFile s(*d);
        KeyedFile& file = server ? s : f;
        if (file.exists())
            out[QLatin1String(d->label)] = dump(file);
    }
    return out;
}

// Every row of a file's table on the server in row order, every column as
// the server gives it (the derived ones too: key columns, search words).
QStringList serverRows(const QString& schema, const char* table)
{
    int error = 0;
    QString text;
    PGconn* c = ServerStore::acquire(&error, &text);
    if (!c)
        return {QStringLiteral("no connection: ") + text};
    const QByteArray sql = "SELECT * FROM " + quoted(schema).toUtf8() + '.' +
                           quoted(QLatin1String(table)).toUtf8() + " ORDER BY \"_id\"";
    PGresult* r = PQexec(c, sql.constData());
    QStringList out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        out << QString::fromUtf8(PQresultErrorMessage(r));
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row;
        for (int col = 0; col < PQnfields(r); ++col)
            row << (PQgetisnull(r, i, col)
                        ? QStringLiteral("<null>")
                        : QString::fromUtf8(PQgetvalue(r, i, col), PQgetlength(r, i, col)));
        out << row.join(QChar(0x1f));
    }
    PQclear(r);
    ServerStore::release(c);
    return out;
}

// The schemas of the server's catalogue database that the program made:
// its files, and any copy's working files.
QStringList serverSchemas()
{
    int error = 0;
    QString text;
    PGconn* c = ServerStore::acquire(&error, &text);
    if (!c)
        return {};
    PGresult* r = PQexec(c, "SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                            "AND nspname NOT IN ('public', 'information_schema') ORDER BY 1");
    QStringList out;
    for (int i = 0; i < PQntuples(r); ++i)
        out << QString::fromUtf8(PQgetvalue(r, i, 0));
    PQclear(r);
    ServerStore::release(c);
    return out;
}

// A catalogue in folder with count items of long notes (so that a copy's
// data goes out in several chunks); the item at odd, if any, gets note.
void makeItems(const QString& folder, int count, int odd = -1, const QString& note = {})
{
    QDir().mkpath(folder);
    KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")),
                    QDir(folder).absoluteFilePath(QStringLiteral("NETADDR")),
                    KeyedFile::Store::Files);
    QCOMPARE(items.create(), 0);
    QCOMPARE(items.open(), 0);
    QCOMPARE(items.stream(), 0);
    for (int i = 0; i < count; ++i) {
        items.buffer().clear();
        items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("I%1").arg(i));
        items.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Item %1").arg(i));
        items.buffer().setMemo(4, i == odd ? note : QString(1000, QChar(u'a' + i % 26)));
        QCOMPARE(items.add(), 0);
    }
    QCOMPARE(items.flush(), 0);
    items.close();
}

} // namespace

class TestCatalogueMove : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_saved;

private slots:
    void init()
    {
        m_saved = enterTestFolder(m_dir.path());
        ServerStore::useFiles();
    }
    void cleanup()
    {
        FieldCipher::clearKey();
        ServerStore::useFiles();
        QDir::setCurrent(m_saved);
    }

    void roundTripKeepsEveryRecord()
    {
        const QString a = QDir::current().absoluteFilePath(QStringLiteral("a"));
        const QString b = QDir::current().absoluteFilePath(QStringLiteral("b"));
        QDir().mkpath(a);
        QDir::setCurrent(a);
        {
            DataContext ctx(Edition::Full);
            for (int i = 0; i < 300; ++i)
                QCOMPARE(addRecord(ctx, "NETADDR",
                                   {{"NET:NETADDR_ID", QStringLiteral("A%1").arg(i)},
                                    {"NET:TITLE", QStringLiteral("Titel Ärger %1").arg(i)},
                                    {"NET:URL", QStringLiteral("https://example.org/%1").arg(i)},
                                    {"NET:USERDEF07", QStringLiteral("12.5")}}),
                         0);
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
            QCOMPARE(
                addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F1"}, {"NET1:NETADDR_ID", "A1"}}),
                0);
            // A gap in the rows, which the copies keep.
            KeyedFile& items = *ctx.file(QStringLiteral("NETADDR"));
            QCOMPARE(items.open(), 0);
            items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("A7"));
            QCOMPARE(items.get(QStringLiteral("NetAddrIDKey")), 0);
            QCOMPARE(items.remove(), 0);
            items.close();
        }
        QDir::setCurrent(QDir(a).absoluteFilePath(QStringLiteral("..")));
        const QMap<QString, QStringList> original = dumpAll(a, false);
        QCOMPARE(original.value(QStringLiteral("NETADDR")).size(), 299);

        QVERIFY(useFreshServerDatabase());
        QString why;
        QList<int> percents;
        auto progress = [&](const QString&, int percent) { percents << percent; };
        QVERIFY2(CatalogueMove::toServer(a, progress, &why) == NoError, qPrintable(why));
        QCOMPARE(percents.last(), 100);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(dumpAll({}, true), original);
        // A server that holds a catalogue is never overwritten.
        QCOMPARE(CatalogueMove::toServer(a, {}, &why), int(FileSystemError));
        QVERIFY(why.contains(QLatin1String("already")));
        QCOMPARE(dumpAll({}, true), original);

        // Back to a folder: ordinary files with the same records, their keys
        // intact, and the records that follow the copy get rows of their own.
        QVERIFY2(CatalogueMove::toFolder(b, progress, &why) == NoError, qPrintable(why));
        QCOMPARE(dumpAll(b, false), original);
        QCOMPARE(CatalogueMove::toFolder(b, {}, &why), int(FileSystemError));
        ServerStore::useFiles();
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")),
                        QDir(b).absoluteFilePath(QStringLiteral("NETADDR")));
        QCOMPARE(items.open(), 0);
        items.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("TITEL ÄRGER 12"));
        QCOMPARE(items.get(QStringLiteral("TitleKey")), 0);
        QCOMPARE(items.buffer().value(QStringLiteral("NET:NETADDR_ID")).toString(),
                 QStringLiteral("A12"));
        items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("NEW"));
        QCOMPARE(items.add(), 0);
        QVERIFY(items.currentRow() > 300);
    }

    // A copy told to stop leaves its target as it was: no file on the
    // server, none in the folder, and a later copy starts afresh.
    void stoppedCopyLeavesNothing()
    {
        const QString a = QDir::current().absoluteFilePath(QStringLiteral("a"));
        const QString b = QDir::current().absoluteFilePath(QStringLiteral("b"));
        QDir().mkpath(a);
        QDir::setCurrent(a);
        {
            DataContext ctx(Edition::Full);
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "News"}}), 0);
        }
        QDir::setCurrent(QDir(a).absoluteFilePath(QStringLiteral("..")));
        QVERIFY(useFreshServerDatabase());
        const std::atomic<bool> stop{true};
        QString why;
        QCOMPARE(CatalogueMove::toServer(a, {}, &why, &stop), CatalogueMove::Stopped);
        QVERIFY(dumpAll({}, true).isEmpty());
        QVERIFY2(CatalogueMove::toServer(a, {}, &why) == NoError, qPrintable(why));
        QCOMPARE(CatalogueMove::toFolder(b, {}, &why, &stop), CatalogueMove::Stopped);
        QCOMPARE(QDir(b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Texts that the server's bulk copy has its own meaning for, and others
    // that a copy may get wrong, arrive as they were: the records read the
    // same, the keys find them, and every column on the server (key columns
    // and search words too) is what a record added alone gets.
    void awkwardTextsArriveExactly()
    {
        const QStringList texts{
            QStringLiteral("tab\tinside"),
            QStringLiteral("line\nbreak"),
            QStringLiteral("carriage\r\nreturn\r"),
            QStringLiteral("back\\slash"),
            QStringLiteral("\\N"),
            QStringLiteral("\\."),
            QStringLiteral("\\.\n\\.\n"),
            QStringLiteral("ends in a backslash\\"),
            QStringLiteral("\\\\two"),
            QStringLiteral("\\t and \\n written out"),
            QStringLiteral("\\x41 \\101 \\0"),
            QStringLiteral("\x01\x1f\x7f controls"),
            QStringLiteral("Ärger ß 東京 😀 \u00a0nbsp"),
            QStringLiteral("  leading spaces"),
            QStringLiteral("|,;\"'` quotes"),
            QString(),
        };
        // The password is sealed in the folder and on the server alike.
        FieldCipher::setKey(FieldCipher::newKey());
        const QString a = QDir::current().absoluteFilePath(QStringLiteral("a"));
        QDir().mkpath(a);
        QDir::setCurrent(a);
        {
            DataContext ctx(Edition::Full);
            for (int i = 0; i < texts.size(); ++i) {
                const QString t = texts[i];
                QCOMPARE(addRecord(ctx, "NETADDR",
                                   {{"NET:NETADDR_ID", QStringLiteral("T%1").arg(i)},
                                    {"NET:TITLE", t},
                                    {"NET:KEYTERM", t + u' ' + t},
                                    {"NET:PASSWORD", t.left(30)},
                                    {"NET:URL", t},
                                    {"NET:NOTE", QString(3000 / (t.size() + 1), u'x') + t}}),
                         0);
            }
        }
        QDir::setCurrent(QDir(a).absoluteFilePath(QStringLiteral("..")));
        const QMap<QString, QStringList> original = dumpAll(a, false);
        QVERIFY(useFreshServerDatabase());
        QString why;
        QVERIFY2(CatalogueMove::toServer(a, {}, &why) == NoError, qPrintable(why));
        QCOMPARE(dumpAll({}, true), original);

        const FileDecl& decl = *Dictionary::file(QStringLiteral("NETADDR"));
        KeyedFile items(decl);
        QCOMPARE(items.open(), 0);
        for (int i = 0; i < texts.size(); ++i) {
            items.buffer().clear();
            items.buffer().setValue(QStringLiteral("NET:TITLE"), texts[i]);
            QVERIFY2(items.get(QStringLiteral("TITLEKEY")) == 0, qPrintable(texts[i]));
            QCOMPARE(items.buffer().value(QStringLiteral("NET:TITLE")).toString(), texts[i]);
        }
        items.close();

        // The same records added one by one, outside any batch.
        KeyedFile source(decl, QDir(a).absoluteFilePath(QStringLiteral("NETADDR")),
                         KeyedFile::Store::Files);
        KeyedFile single(decl, QStringLiteral("SINGLE"));
        QCOMPARE(single.create(), 0);
        QCOMPARE(source.open(), 0);
        QCOMPARE(single.open(), 0);
        source.setPhysical();
        while (source.next() == 0) {
            single.buffer() = source.buffer();
            QCOMPARE(single.addCopy(source.currentRow(), source.currentChange()), 0);
        }
        single.close();
        source.close();
        const QStringList copied = serverRows(QStringLiteral("NETADDR"), decl.table);
        QCOMPARE(copied.size(), texts.size());
        QCOMPARE(copied, serverRows(QStringLiteral("SINGLE"), decl.table));
    }

    // Stop while the server is taking a file's rows: nothing of the copy
    // stays on the server.
    void stopDuringTheBulkCopyLeavesNothing()
    {
        const QString a = QDir::current().absoluteFilePath(QStringLiteral("a"));
        makeItems(a, 3000);
        QVERIFY(useFreshServerDatabase());
        std::atomic<bool> stop{false};
        bool sawCopy = false;
        auto progress = [&](const QString& file, int percent) {
            if (file != u"NETADDR" || percent == 0 || stop)
                return;
            int error = 0;
            QString text;
            PGconn* watcher = ServerStore::acquire(&error, &text);
            if (!watcher)
                return;
            // The server has taken rows of the COPY under way.
            sawCopy = QTest::qWaitFor(
                [&] {
                    PGresult* r = PQexec(watcher, "SELECT tuples_processed FROM "
                                                  "pg_stat_progress_copy WHERE command = 'COPY "
                                                  "FROM'");
                    const bool taking =
                        PQntuples(r) == 1 && QByteArray(PQgetvalue(r, 0, 0)).toLongLong() > 0;
                    PQclear(r);
                    return taking;
                },
                10000);
            ServerStore::release(watcher);
            stop = true;
        };
        QString why;
        QCOMPARE(CatalogueMove::toServer(a, progress, &why, &stop), CatalogueMove::Stopped);
        QVERIFY(sawCopy);
        QCOMPARE(serverSchemas(), QStringList());
        QVERIFY(dumpAll({}, true).isEmpty());
    }

    // A row that the server refuses, far into a file: the copy fails with
    // the server's reason and leaves nothing; the folder keeps its records.
    void refusedRowFailsTheCopyWithTheServersReason()
    {
        const QString a = QDir::current().absoluteFilePath(QStringLiteral("a"));
        // A text holding a NUL, which the server's texts cannot hold.
        makeItems(a, 3000, 2500, QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
        const QMap<QString, QStringList> original = dumpAll(a, false);
        QVERIFY(original.value(QStringLiteral("NETADDR")).size() == 3000);
        QVERIFY(useFreshServerDatabase());
        QString why;
        const int rc = CatalogueMove::toServer(a, {}, &why);
        QCOMPARE(rc, int(FileSystemError));
        QVERIFY2(why.startsWith(QLatin1String("NETADDR")), qPrintable(why));
        QVERIFY2(why.contains(QLatin1String("0x00")), qPrintable(why));
        QCOMPARE(serverSchemas(), QStringList());
        QCOMPARE(dumpAll(a, false), original);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueMove)
#include "test_catalogue_move.moc"
