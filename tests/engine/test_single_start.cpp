// Where the single start listens and whom it answers, below the programs:
// the checks that keep another user out, where a test cannot become one.
#include "engine/single_start.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <unistd.h>

using namespace koral;

class TestSingleStart : public QObject
{
    Q_OBJECT
private slots:
    void peerOfAnotherUserIsNoProgramOfOurs()
    {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        QVERIFY(SingleStart::peerIsUser(pair[0]));
        QVERIFY(!SingleStart::peerIsUser(pair[0], ::getuid() + 1));
        ::close(pair[0]);
        ::close(pair[1]);
        QVERIFY(!SingleStart::peerIsUser(-1));
    }

    // Only a real folder of the user's that nobody else can enter serves;
    // otherwise the user's own folder is made and used.
    void privateFolder()
    {
        QTemporaryDir tmp;
        const QString own = tmp.filePath(QStringLiteral("own"));
        QVERIFY(QDir().mkpath(own));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(SingleStart::isPrivateFolder(own, ::getuid()));
        QVERIFY(!SingleStart::isPrivateFolder(own, ::getuid() + 1));
        QVERIFY(QFile::link(own, tmp.filePath(QStringLiteral("link"))));
        QVERIFY(!SingleStart::isPrivateFolder(tmp.filePath(QStringLiteral("link")), ::getuid()));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ExeOther));
        QVERIFY(!SingleStart::isPrivateFolder(own, ::getuid()));

        qputenv("XDG_RUNTIME_DIR", own.toUtf8());
        qputenv("XDG_CACHE_HOME", tmp.filePath(QStringLiteral("cache")).toUtf8());
        const QString fallback = tmp.filePath(QStringLiteral("cache/koral-run"));
        QCOMPARE(SingleStart::folder(), fallback);
        QVERIFY(SingleStart::isPrivateFolder(fallback, ::getuid()));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(SingleStart::folder(), own);
    }
};

QTEST_GUILESS_MAIN(TestSingleStart)
#include "test_single_start.moc"
