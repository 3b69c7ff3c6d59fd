// A whole catalogue copied from a folder to the database server and back: the
// same records in every file, nothing replaced, the copies ordinary files.
#include "catalog_fixture.h"
#include "storage_fixture.h"

#include "data/catalogue_move.h"
#include "data/data_context.h"
#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "data/server_store.h"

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
                         NoError);
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "News"}}), NoError);
            QCOMPARE(
                addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F1"}, {"NET1:NETADDR_ID", "A1"}}),
                NoError);
            // A gap in the rows, which the copies keep.
            KeyedFile& items = *ctx.file(QStringLiteral("NETADDR"));
            QCOMPARE(items.open(), NoError);
            items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("A7"));
            QCOMPARE(items.get(QStringLiteral("NetAddrIDKey")), NoError);
            QCOMPARE(items.remove(), NoError);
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
        QCOMPARE(CatalogueMove::toServer(a, {}, &why), FileSystemError);
        QVERIFY(why.contains(QLatin1String("already")));
        QCOMPARE(dumpAll({}, true), original);

        // Back to a folder: ordinary files with the same records, their keys
        // intact, and the records that follow the copy get rows of their own.
        QVERIFY2(CatalogueMove::toFolder(b, progress, &why) == NoError, qPrintable(why));
        QCOMPARE(dumpAll(b, false), original);
        QCOMPARE(CatalogueMove::toFolder(b, {}, &why), FileSystemError);
        ServerStore::useFiles();
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")),
                        QDir(b).absoluteFilePath(QStringLiteral("NETADDR")));
        QCOMPARE(items.open(), NoError);
        items.buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("TITEL ÄRGER 12"));
        QCOMPARE(items.get(QStringLiteral("TitleKey")), NoError);
        QCOMPARE(items.buffer().value(QStringLiteral("NET:NETADDR_ID")).toString(),
                 QStringLiteral("A12"));
        items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("NEW"));
        QCOMPARE(items.add(), NoError);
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
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "News"}}), NoError);
        }
        QDir::setCurrent(QDir(a).absoluteFilePath(QStringLiteral("..")));
        QVERIFY(useFreshServerDatabase());
        const std::atomic<bool> stop{true};
        QString why;
        QCOMPARE(CatalogueMove::toServer(a, {}, &why, &stop), CatalogueMove::Result::stopped());
        QVERIFY(dumpAll({}, true).isEmpty());
        QVERIFY2(CatalogueMove::toServer(a, {}, &why) == NoError, qPrintable(why));
        QCOMPARE(CatalogueMove::toFolder(b, {}, &why, &stop), CatalogueMove::Result::stopped());
        QCOMPARE(QDir(b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCatalogueMove)
#include "test_catalogue_move.moc"
