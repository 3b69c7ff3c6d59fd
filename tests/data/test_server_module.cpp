// Where the server store's module comes from: only the program's own folder
// (here the build's), never the data folder (the current folder), where a
// stranger may have left a file of that name; a module that is missing or
// that others may change gives a message, not a crash.
#include "data/own_module.h"
#include "data/server_store.h"
#include "data/store/server_side.h"

#include <QtTest>

using namespace koral;

namespace {

const QString Mark = QStringLiteral("planted-module-ran");

bool plant(const QString& folder)
{
    return QFile::copy(QStringLiteral(KORAL_PLANTED_MODULE_DIR "/") + serverModuleName(),
                       QDir(folder).filePath(serverModuleName()));
}

} // namespace

class TestServerModule : public QObject
{
    Q_OBJECT
private slots:
    // First, before anything has loaded the module in this process.
    void plantedModuleIsNeverLoaded()
    {
        QTemporaryDir tmp;
        QVERIFY(plant(tmp.path()));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.path()));
        QVERIFY(!loadedServerSide());
        QString why;
        const bool used = ServerStore::useServer(QStringLiteral("host=/nowhere dbname=koral"),
                                                 ServerStore::Tls::Prefer, &why);
        QDir::setCurrent(before);
        QVERIFY2(used, qPrintable(why));
        QVERIFY(loadedServerSide());
        QCOMPARE(ownModuleFolder(), QStringLiteral(KORAL_BUILD_MODULE_DIR));
        QVERIFY(!QFileInfo::exists(tmp.filePath(Mark)));
        ServerStore::useFiles();

        // The mark shows a module that runs: the stranger's, loaded from its
        // own folder on purpose, runs and is refused, as it offers no side.
        QVERIFY(QDir::setCurrent(tmp.path()));
        const ServerSide* stranger = loadServerSide(tmp.path(), &why);
        QDir::setCurrent(before);
        QVERIFY(!stranger);
        QVERIFY(QFileInfo::exists(tmp.filePath(Mark)));
        QVERIFY2(why.contains(QStringLiteral("no module of the program")), qPrintable(why));
    }

    void unusableModuleIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("module"); // what the folder holds
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << ""
                                 << "not installed";
        QTest::newRow("writable by others") << "writable"
                                            << "changed by other users";
        QTest::newRow("no library") << "text"
                                    << "cannot be loaded";
    }
    void unusableModuleIsRefusedWithAMessage()
    {
        QFETCH(QString, module);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(serverModuleName());
        if (module == QLatin1String("writable")) {
            QVERIFY(
                QFile::copy(QStringLiteral(KORAL_BUILD_MODULE_DIR "/") + serverModuleName(), path));
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOther));
        } else if (module == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a library\n");
        }
        QString why;
        QVERIFY(!loadServerSide(tmp.path(), &why));
        QVERIFY2(why.contains(QDir::toNativeSeparators(path)) && why.contains(reason) &&
                     why.contains(QStringLiteral("keep the catalogue in the data folder")),
                 qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestServerModule)
#include "test_server_module.moc"
