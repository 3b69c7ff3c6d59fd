// The server's connection string as the store takes it, before any server is
// asked: a password found in any text, also one that does not parse, and
// never quoted back; the TLS mode in force, the stricter of the setting's
// and the string's own, and modes that are not known refused.
#include "data/server_store.h"

#include <QtTest>

using namespace koral;

class TestServerStore : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ServerStore::useFiles(); }

    void passwordFoundInAnyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        QTest::newRow("pairs") << "host=db user=u password=s3cret" << true;
        QTest::newRow("address") << "postgresql://u:s3cret@db/koral" << true;
        QTest::newRow("address parameter") << "postgresql://u@db/koral?password=s3cret" << true;
        QTest::newRow("pairs, no password") << "host=db user=u dbname=koral" << false;
        QTest::newRow("empty password") << "host=db password=''" << false;
        QTest::newRow("unparsable") << "host=db user=u  password=s3cret junk" << true;
        QTest::newRow("unparsable, spaced") << "host=db password = s3cret 'open" << true;
        QTest::newRow("unparsable, capitals") << "PASSWORD=s3cret junk" << true;
        QTest::newRow("unparsable address") << "postgresql://u:s3cret@db/koral?x=%zz" << true;
        QTest::newRow("unparsable, no password") << "host=db junk" << false;
    }
    void passwordFoundInAnyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, holds);
        QCOMPARE(ServerStore::holdsPassword(text), holds);
    }

    // A text that does not parse is refused without being quoted.
    void unparsableTextNotQuoted()
    {
        QString why;
        QVERIFY(!ServerStore::useServer(QStringLiteral("host=db user=u  s3cret junk"),
                                        ServerStore::Tls::Prefer, &why));
        QVERIFY(!ServerStore::active());
        QVERIFY2(why.contains(QStringLiteral("no connection string")), qPrintable(why));
        QVERIFY(!why.contains(QStringLiteral("s3cret")));
        QVERIFY(!why.contains(QStringLiteral("junk")));
    }

    void stricterTlsWins_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("own");     // the string's sslmode, if any
        QTest::addColumn<QString>("inForce"); // empty: refused
        QTest::addColumn<QString>("source");
        const QStringList modes = {"disable", "allow",     "prefer",
                                   "require", "verify-ca", "verify-full"};
        for (const QString& mode : modes) {
            QTest::addRow("setting %s", qPrintable(mode)) << mode << "" << mode << "the setting";
            QTest::addRow("string %s", qPrintable(mode))
                << "" << mode << (modes.indexOf(mode) > 2 ? mode : QStringLiteral("prefer"))
                << (modes.indexOf(mode) > 2   ? "from the connection string"
                    : modes.indexOf(mode) < 2 ? "stricter than the connection string's"
                                              : "from the setting and the connection string");
        }
        QTest::newRow("string weaker") << "verify-full"
                                       << "disable"
                                       << "verify-full"
                                       << "stricter than the connection string's disable";
        QTest::newRow("string stricter") << "require"
                                         << "verify-ca"
                                         << "verify-ca"
                                         << "from the connection string";
        QTest::newRow("setting in capitals") << "Verify-Full"
                                             << ""
                                             << "verify-full"
                                             << "the setting";
        QTest::newRow("unknown in the string") << ""
                                               << "verify_full"
                                               << ""
                                               << "";
        QTest::newRow("unknown in the string, strict setting") << "verify-full"
                                                               << "nonsense"
                                                               << ""
                                                               << "";
    }
    void stricterTlsWins()
    {
        QFETCH(QString, setting);
        QFETCH(QString, own);
        QFETCH(QString, inForce);
        QFETCH(QString, source);
        const std::optional<ServerStore::Tls> tls = ServerStore::tlsFromText(setting);
        QVERIFY(tls);
        QString connection = QStringLiteral("host=127.0.0.1 port=1 user=u dbname=koral");
        if (!own.isEmpty())
            connection += QStringLiteral(" sslmode=") + own;
        QString why;
        QCOMPARE(ServerStore::useServer(connection, *tls, &why), !inForce.isEmpty());
        if (inForce.isEmpty()) {
            QVERIFY(!ServerStore::active());
            QVERIFY2(why.contains(QStringLiteral("is no TLS mode")) && why.contains(own),
                     qPrintable(why));
            return;
        }
        QVERIFY(ServerStore::shownConnection().contains(QStringLiteral("sslmode=") + inForce));
        QCOMPARE(ServerStore::shownConnection().count(QStringLiteral("sslmode=")), 1);
        const QString said = ServerStore::tlsInForce();
        QVERIFY2(said.startsWith(QStringLiteral("TLS mode ") + inForce + u',') &&
                     said.contains(source),
                 qPrintable(said));
    }

    void unknownSettingRefused()
    {
        for (const char* text : {"verify_full", "disabled", "strict", "on"})
            QVERIFY2(!ServerStore::tlsFromText(QLatin1String(text)), text);
        QCOMPARE(*ServerStore::tlsFromText(QString()), ServerStore::Tls::Prefer);
        QVERIFY(ServerStore::unknownTls(QStringLiteral("The setting"), QStringLiteral("strict"))
                    .contains(QStringLiteral("verify-ca")));
    }
};

QTEST_GUILESS_MAIN(TestServerStore)
#include "test_server_store.moc"
