// Access details (site passwords) at rest: sealed in the file, read as text
// with the key, locked without it, and the plain passwords of an earlier
// version sealed once on the first open.
#include "access_details_fixture.h"

#include "data/dictionary.h"
#include "data/field_cipher.h"
#include "data/keyed_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sodium.h>
#include <sqlite3.h>

using namespace koral;
using namespace koral::test;

namespace {

// A value as the earlier sealing made it: tied to the field's name only.
QString sealFieldOnly(const QString& text, const QByteArray& key)
{
    const QByteArray plain = text.toUtf8();
    const QByteArray field = "NET:PASSWORD";
    QByteArray out(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() +
                       crypto_aead_xchacha20poly1305_ietf_ABYTES,
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &written,
        reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size()),
        reinterpret_cast<const unsigned char*>(field.constData()), size_t(field.size()), nullptr,
        nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    return QStringLiteral("s1:") + QString::fromLatin1(out.toBase64());
}

} // namespace

class TestAccessDetails : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_previous;
    QByteArray m_key;

    QString path() const { return KeyedFile::pathFor(QStringLiteral("NETADDR")); }

    // A plain catalogue, and a second process sealing it under a key file
    // shared with this one, pausing inside its transaction.
    bool sealElsewhereUntilCopying(QProcess& p, QByteArray* key)
    {
        const QString keyFile = m_dir.path() + u'/' +
                                QString::fromLatin1(QTest::currentTestFunction()) +
                                QStringLiteral(".key");
        if (!makePlainCatalogue(12000) || createKeyFile(keyFile, key) != NoError)
            return false;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_sealing"),
                {QDir::currentPath(), keyFile});
        if (!p.waitForStarted(5000))
            return false;
        for (;;) {
            while (!p.canReadLine())
                if (!p.waitForReadyRead(10000))
                    return false;
            if (p.readLine().split(' ').value(0).toInt() == KeyConversionProgress::Copying)
                return true;
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_previous = enterTestFolder(m_dir.path());
        m_key = FieldCipher::newKey();
        FieldCipher::setKey(m_key);
    }
    void cleanup()
    {
        KeyedFile::setConversionProgress({});
        FieldCipher::clearKey();
        QDir::setCurrent(m_previous);
    }

    // With the key the password reads back as typed, while the file holds
    // it sealed; writing the same password again keeps the stored value.
    void sealedInTheFileReadWithTheKey()
    {
        KeyedFile f(netaddr());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        const QString password = QStringLiteral("Tr0ub4dor&3-Äpfel-30-chars-lon"); // 30
        QCOMPARE(addRecord(f, QStringLiteral("1"), password), NoError);
        QCOMPARE(addRecord(f, QStringLiteral("2"), QString()), NoError);
        // The field holds 30 characters of the password itself.
        QCOMPARE(addRecord(f, QStringLiteral("3"), password + QStringLiteral("XYZ")), NoError);
        QCOMPARE(getRecord(f, QStringLiteral("3")), NoError);
        QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), password);

        QCOMPARE(getRecord(f, QStringLiteral("1")), NoError);
        QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), password);
        QVERIFY(!f.buffer().isLocked(netaddrField("PASSWORD")));
        const QString stored = storedPassword(path(), QStringLiteral("1"));
        QVERIFY(FieldCipher::isSealed(stored));
        QCOMPARE(storedPassword(path(), QStringLiteral("2")), QString());

        // Another field changed, the password written back as read: its stored
        // value stays, though a new sealing would differ.
        f.buffer().setText(netaddrField("TITLE"), QStringLiteral("Renamed"));
        f.buffer().setText(netaddrField("PASSWORD"), password);
        QCOMPARE(f.put(), NoError);
        QCOMPARE(storedPassword(path(), QStringLiteral("1")), stored);
        QVERIFY(FieldCipher::seal(password, "NET:PASSWORD") != stored);

        // Two reads of the same password under different sealings are the
        // same record.
        const RecordBuffer first = f.buffer();
        KeyedFile g(netaddr());
        QCOMPARE(g.open(), NoError);
        QCOMPARE(getRecord(g, QStringLiteral("3")), NoError);
        QCOMPARE(addRecord(g, QStringLiteral("4"), password), NoError);
        QCOMPARE(getRecord(g, QStringLiteral("4")), NoError);
        RecordBuffer other = g.buffer();
        other.setText(netaddrField("NETADDR_ID"), QStringLiteral("1"));
        other.setText(netaddrField("TITLE"), QStringLiteral("Renamed"));
        QVERIFY(storedPassword(path(), QStringLiteral("4")) != stored);
        QVERIFY(other == first);
        // A copy of the record is another record: its password is sealed
        // for it, and reads back there.
        f.buffer().setText(netaddrField("NETADDR_ID"), QStringLiteral("5"));
        QCOMPARE(f.add(), NoError);
        QVERIFY(FieldCipher::isSealed(storedPassword(path(), QStringLiteral("5"))));
        QVERIFY(storedPassword(path(), QStringLiteral("5")) != stored);
        QCOMPARE(getRecord(g, QStringLiteral("5")), NoError);
        QCOMPARE(g.buffer().text(netaddrField("PASSWORD")), password);

        // A new password is sealed anew.
        QCOMPARE(getRecord(f, QStringLiteral("1")), NoError);
        f.buffer().setText(netaddrField("PASSWORD"), QStringLiteral("changed"));
        QCOMPARE(f.put(), NoError);
        QVERIFY(storedPassword(path(), QStringLiteral("1")) != stored);
        QCOMPARE(getRecord(g, QStringLiteral("1")), NoError);
        QCOMPARE(g.buffer().text(netaddrField("PASSWORD")), QStringLiteral("changed"));
        g.close();
        f.close();

        // No password's text anywhere in the file's bytes.
        const QByteArray bytes = fileBytes(path());
        QVERIFY(!bytes.isEmpty());
        for (const QString& text : {password, QStringLiteral("changed")})
            QVERIFY2(!bytes.contains(text.toUtf8()), qPrintable(text));
        QVERIFY(!bytes.contains(QByteArrayLiteral("Tr0ub4dor")));
    }

    // Without the key, with another key, or with a stored value that is not
    // one the program sealed, the field is locked: blank, never the stored
    // value, and every write leaves the stored value exactly as it was.
    void lockedWithoutItsKey_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("no key") << "no key";
        QTest::newRow("another key") << "another key";
        QTest::newRow("tampered") << "tampered";
        QTest::newRow("no prefix") << "no prefix";
        QTest::newRow("not base64") << "not base64";
    }
    void lockedWithoutItsKey()
    {
        QFETCH(QString, how);
        {
            KeyedFile f(netaddr());
            QCOMPARE(f.create(), NoError);
            QCOMPARE(f.open(), NoError);
            QCOMPARE(addRecord(f, QStringLiteral("1"), QStringLiteral("secret-pw")), NoError);
        }
        QString stored = storedPassword(path(), QStringLiteral("1"));
        if (how == u"no key") {
            FieldCipher::clearKey();
        } else if (how == u"another key") {
            FieldCipher::setKey(FieldCipher::newKey());
        } else {
            if (how == u"tampered") {
                const int at = stored.size() - 5;
                stored[at] = stored[at] == u'A' ? u'B' : u'A';
            } else if (how == u"no prefix") {
                stored = QStringLiteral("secret-pw");
            } else {
                stored = QStringLiteral("s1:*not base64*");
            }
            QVERIFY(
                runSql(path(), QStringLiteral("UPDATE NETADDR SET PASSWORD = '%1'").arg(stored)));
        }
        KeyedFile f(netaddr());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(getRecord(f, QStringLiteral("1")), NoError);
        const int pw = netaddrField("PASSWORD");
        QVERIFY(f.buffer().isLocked(pw));
        QCOMPARE(f.buffer().text(pw), QString());
        QCOMPARE(f.buffer().value(QStringLiteral("NET:PASSWORD")).toString(), QString());
        QCOMPARE(f.buffer().text(netaddrField("TITLE")), QStringLiteral("Site 1"));

        // A save of the form: every field written back as shown.
        RecordBuffer shown = f.buffer();
        f.buffer().setText(netaddrField("TITLE"), QStringLiteral("Renamed"));
        for (int i = 0; i < int(netaddr().fields.size()); ++i)
            f.buffer().setText(i, i == netaddrField("TITLE") ? QStringLiteral("Renamed")
                                                             : shown.text(i));
        QVERIFY(f.buffer().isLocked(pw));
        QCOMPARE(f.put(), NoError);
        QCOMPARE(storedPassword(path(), QStringLiteral("1")), stored);
        // A copy of the record carries the stored value as it is.
        f.buffer().setText(netaddrField("NETADDR_ID"), QStringLiteral("2"));
        QCOMPARE(f.add(), NoError);
        QCOMPARE(storedPassword(path(), QStringLiteral("2")), stored);
        QCOMPARE(getRecord(f, QStringLiteral("1")), NoError);
        QCOMPARE(f.buffer().text(netaddrField("TITLE")), QStringLiteral("Renamed"));
        QVERIFY(f.buffer().isLocked(pw));
    }

    // Whoever can write the file tries to make a password of their own, or of
    // another record, open: a sealed value moved to another record, one of
    // the earlier sealing planted (from an old backup), and a value as typed
    // planted after the file's mark has been taken away or put back to the
    // earlier one. Each stays locked, is left as it is, and the records
    // around it read on.
    void plantedValuesStayLocked_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("mark");
        QTest::newRow("moved from another record") << "moved" << -1;
        QTest::newRow("moved, mark taken away") << "moved" << 0;
        QTest::newRow("earlier sealing") << "earlier" << -1;
        QTest::newRow("earlier sealing, earlier mark") << "earlier" << 0x6b730001;
        QTest::newRow("as typed, mark taken away") << "typed" << 0;
        QTest::newRow("as typed, earlier mark") << "typed" << 0x6b730001;
    }
    void plantedValuesStayLocked()
    {
        QFETCH(QString, plant);
        QFETCH(int, mark);
        {
            KeyedFile f(netaddr());
            QCOMPARE(f.create(), NoError);
            QCOMPARE(f.open(), NoError);
            QCOMPARE(addRecord(f, QStringLiteral("1"), QStringLiteral("victim-pw")), NoError);
            QCOMPARE(addRecord(f, QStringLiteral("2"), QStringLiteral("stranger-pw")), NoError);
        }
        const qint64 sealedMark = sqliteValue(path(), QStringLiteral("PRAGMA application_id"));
        QVERIFY(sealedMark != 0);
        const QString planted = plant == u"moved" ? storedPassword(path(), QStringLiteral("2"))
                                : plant == u"earlier"
                                    ? sealFieldOnly(QStringLiteral("stranger-pw"), m_key)
                                    : QStringLiteral("stranger-pw");
        QVERIFY(runSql(path(),
                       QStringLiteral("UPDATE NETADDR SET PASSWORD = '%1' WHERE NETADDR_ID = '1'")
                           .arg(planted)));
        if (mark >= 0)
            QVERIFY(runSql(path(), QStringLiteral("PRAGMA application_id=%1").arg(mark)));
        for (int round = 0; round < 2; ++round) {
            KeyedFile f(netaddr());
            QCOMPARE(f.open(), NoError);
            QCOMPARE(getRecord(f, QStringLiteral("1")), NoError);
            QVERIFY(f.buffer().isLocked(netaddrField("PASSWORD")));
            QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QString());
            QCOMPARE(getRecord(f, QStringLiteral("2")), NoError);
            QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QStringLiteral("stranger-pw"));
            f.close();
            QCOMPARE(storedPassword(path(), QStringLiteral("1")), planted);
            // The open has put the mark back.
            QCOMPARE(sqliteValue(path(), QStringLiteral("PRAGMA application_id")), sealedMark);
        }
    }

    // A file sealed by the earlier sealing (tied to the field only) reads on
    // with the key, and its first read/write open seals every value for its
    // record; a read-only open reads it as it is.
    void earlierSealingOpensAndIsUpgraded()
    {
        QVERIFY(makePlainCatalogue(30));
        FieldCipher::setKey(m_key);
        QVERIFY(runSql(path(), QStringLiteral("UPDATE NETADDR SET PASSWORD = '%1' WHERE "
                                              "NETADDR_ID = '7'; PRAGMA application_id=%2")
                                   .arg(sealFieldOnly(QStringLiteral("pw-7"), m_key))
                                   .arg(0x6b730001)));
        const qint64 typed = plainPasswords(path()) - 1; // "pw-7" and the typed ones
        {
            KeyedFile f(netaddr());
            QCOMPARE(f.open(ReadOnly), NoError);
            QCOMPARE(getRecord(f, QStringLiteral("7")), NoError);
            QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QStringLiteral("pw-7"));
            // Beside sealed values, one as typed is not taken.
            QCOMPARE(getRecord(f, QStringLiteral("8")), NoError);
            QVERIFY(f.buffer().isLocked(netaddrField("PASSWORD")));
        }
        KeyedFile f(netaddr());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(getRecord(f, QStringLiteral("7")), NoError);
        QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QStringLiteral("pw-7"));
        QVERIFY(storedPassword(path(), QStringLiteral("7")).startsWith(u"s2:"));
        QCOMPARE(plainPasswords(path()), typed);
        QCOMPARE(getRecord(f, QStringLiteral("8")), NoError);
        QVERIFY(f.buffer().isLocked(netaddrField("PASSWORD")));
        QCOMPARE(storedPassword(path(), QStringLiteral("8")), QStringLiteral("pw-8"));
    }

    // A password that begins like a sealed value is a password as any other:
    // typed, and in a file of the earlier version, it is sealed and reads back.
    void passwordThatLooksSealed()
    {
        const QStringList looks = {QStringLiteral("s1:abc"), QStringLiteral("s2:"),
                                   QStringLiteral("s1:QUJDREVGR0hJSktMTU5PUFFSU1R")};
        QVERIFY(makePlainCatalogue(3));
        for (int i = 0; i < looks.size(); ++i)
            QVERIFY(runSql(path(),
                           QStringLiteral("UPDATE NETADDR SET PASSWORD = '%1' WHERE NETADDR_ID = "
                                          "'%2'")
                               .arg(looks[i])
                               .arg(i + 1)));
        FieldCipher::setKey(m_key);
        KeyedFile f(netaddr());
        QCOMPARE(f.open(), NoError);
        for (int i = 0; i < looks.size(); ++i) {
            QCOMPARE(addRecord(f, QStringLiteral("typed-%1").arg(i), looks[i]), NoError);
            for (const QString& id : {QString::number(i + 1), QStringLiteral("typed-%1").arg(i)}) {
                QVERIFY2(storedPassword(path(), id) != looks[i], qPrintable(id));
                QCOMPARE(getRecord(f, id), NoError);
                QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), looks[i]);
            }
        }
    }

    // Without any key a password cannot be stored: the write is refused, the
    // stored value kept.
    void withoutTheKeyNoNewPassword()
    {
        KeyedFile f(netaddr());
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        QCOMPARE(addRecord(f, QStringLiteral("1"), QStringLiteral("secret-pw")), NoError);
        const QString stored = storedPassword(path(), QStringLiteral("1"));
        FieldCipher::clearKey();
        QCOMPARE(getRecord(f, QStringLiteral("1")), NoError);
        f.buffer().setText(netaddrField("PASSWORD"), QStringLiteral("typed"));
        QCOMPARE(f.put(), FileSystemError);
        QCOMPARE(storedPassword(path(), QStringLiteral("1")), stored);
        QCOMPARE(addRecord(f, QStringLiteral("2"), QStringLiteral("typed")), FileSystemError);
        QCOMPARE(addRecord(f, QStringLiteral("3"), QString()), NoError);
        f.close();
        QVERIFY(!fileBytes(path()).contains("typed"));
    }

    // A catalogue of an earlier version has its passwords sealed on the first
    // read/write open with the key, once, with the upgrade's progress.
    void plainCatalogueSealedOnFirstOpen()
    {
        QVERIFY(makePlainCatalogue(12000));
        QCOMPARE(plainPasswords(path()), 8000);
        // A read-only open, or one without the key, reads them as written
        // and seals nothing.
        {
            KeyedFile f(netaddr());
            QCOMPARE(f.open(ReadOnly), NoError);
            QCOMPARE(getRecord(f, QStringLiteral("7")), NoError);
            QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QStringLiteral("pw-7"));
        }
        FieldCipher::clearKey();
        {
            KeyedFile f(netaddr());
            QCOMPARE(f.open(), NoError);
            QCOMPARE(getRecord(f, QStringLiteral("7")), NoError);
            QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QStringLiteral("pw-7"));
            // Written back unchanged it stays as it was.
            f.buffer().setText(netaddrField("TITLE"), QStringLiteral("Seven"));
            QCOMPARE(f.put(), NoError);
        }
        QCOMPARE(plainPasswords(path()), 8000);
        FieldCipher::setKey(m_key);

        const qint64 changes =
            sqliteValue(path(), QStringLiteral("SELECT sum(_change) FROM NETADDR"));
        QStringList stages;
        KeyedFile::setConversionProgress([&](const KeyConversionProgress& p) {
            QCOMPARE(p.name, QStringLiteral("NETADDR"));
            stages << QStringLiteral("%1:%2").arg(int(p.stage)).arg(p.percent);
        });
        KeyedFile f(netaddr());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(stages, (QStringList{"0:0", "1:62", "1:100", "3:100"}));
        QCOMPARE(plainPasswords(path()), 0);
        QCOMPARE(sqliteValue(path(), QStringLiteral("SELECT count(*) FROM NETADDR WHERE PASSWORD "
                                                    "LIKE 's2:%'")),
                 8000);
        // Each sealed record counts as changed, for a station that watches it.
        QCOMPARE(sqliteValue(path(), QStringLiteral("SELECT sum(_change) FROM NETADDR")),
                 changes + 8000);
        QCOMPARE(sqliteCheck(path()), QStringLiteral("ok"));
        for (const char* id : {"7", "11999"}) {
            QCOMPARE(getRecord(f, QString::fromLatin1(id)), NoError);
            QCOMPARE(f.buffer().text(netaddrField("PASSWORD")),
                     QStringLiteral("pw-") + QLatin1String(id));
        }
        QCOMPARE(getRecord(f, QStringLiteral("9")), NoError);
        QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QString());
        QCOMPARE(f.buffer().text(netaddrField("TITLE")), QStringLiteral("Site 9"));
        f.close();
        QVERIFY(!fileBytes(path()).contains("pw-7"));

        // Once only; from then on a value without the prefix is locked.
        stages.clear();
        QVERIFY(runSql(path(), QStringLiteral("UPDATE NETADDR SET PASSWORD = 'pw-8' WHERE "
                                              "NETADDR_ID = '8'")));
        QCOMPARE(f.open(), NoError);
        QVERIFY(stages.isEmpty());
        QCOMPARE(getRecord(f, QStringLiteral("8")), NoError);
        QVERIFY(f.buffer().isLocked(netaddrField("PASSWORD")));
    }

    // A copy of a file never opened by this version (a backup, the viewer
    // set) carries its passwords sealed.
    void copiesCarryThemSealed()
    {
        QVERIFY(makePlainCatalogue(30));
        FieldCipher::setKey(m_key);
        KeyedFile f(netaddr());
        QCOMPARE(f.copyTo(QStringLiteral("COPY")), NoError);
        const QString copy = KeyedFile::pathFor(QStringLiteral("COPY"));
        QCOMPARE(plainPasswords(copy), 0);
        QCOMPARE(plainPasswords(path()), 0);
        QVERIFY(!fileBytes(copy).contains("pw-7"));
        KeyedFile c(netaddr(), QStringLiteral("COPY"));
        QCOMPARE(c.open(), NoError);
        QCOMPARE(getRecord(c, QStringLiteral("7")), NoError);
        QCOMPARE(c.buffer().text(netaddrField("PASSWORD")), QStringLiteral("pw-7"));
    }

    // kill -9 of a process in the middle of sealing: the file is as it was,
    // and the next open seals it whole.
    void killedSealingLosesNothing()
    {
        QProcess p;
        QByteArray key;
        QVERIFY(sealElsewhereUntilCopying(p, &key));
        killHelper(p);
        QCOMPARE(sqliteCheck(path()), QStringLiteral("ok"));
        QCOMPARE(plainPasswords(path()), 8000);
        QCOMPARE(sqliteValue(path(), QStringLiteral("PRAGMA application_id")), 0);

        FieldCipher::setKey(key);
        KeyedFile f(netaddr());
        QCOMPARE(f.open(), NoError);
        QCOMPARE(plainPasswords(path()), 0);
        QCOMPARE(f.records(), 12000);
        QCOMPARE(getRecord(f, QStringLiteral("5000")), NoError);
        QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QStringLiteral("pw-5000"));
    }

    // A station that opens the file while another one seals it waits, and
    // finds it sealed: nothing is sealed twice.
    void aSecondStationWaitsForTheSealing()
    {
        QProcess p;
        QByteArray key;
        QVERIFY(sealElsewhereUntilCopying(p, &key));
        FieldCipher::setKey(key);
        QStringList stages;
        KeyedFile::setConversionProgress(
            [&](const KeyConversionProgress& c) { stages << QString::number(int(c.stage)); });
        KeyedFile f(netaddr());
        QCOMPARE(f.open(), NoError);
        QVERIFY(stages.isEmpty());
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(plainPasswords(path()), 0);
        QCOMPARE(sqliteValue(path(), QStringLiteral("SELECT sum(_change) FROM NETADDR")), 8000);
        QCOMPARE(getRecord(f, QStringLiteral("5000")), NoError);
        QCOMPARE(f.buffer().text(netaddrField("PASSWORD")), QStringLiteral("pw-5000"));
    }

    // The key file: made with a new key, for its owner only, read back the
    // same; anything else in it is no key.
    void keyFileForItsOwnerOnly()
    {
        const QString keyFile = QDir::currentPath() + QStringLiteral("/config/koral/access.key");
        QByteArray made;
        QCOMPARE(createKeyFile(keyFile, &made), NoError);
        QCOMPARE(made.size(), FieldCipher::KeyBytes);
        QCOMPARE(QFileInfo(keyFile).permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(keyFile).path()).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QByteArray read;
        QCOMPARE(readKeyFile(keyFile, &read), NoError);
        QCOMPARE(read, made);
        // A second process making it at the same moment finds it there.
        QByteArray again;
        QCOMPARE(createKeyFile(keyFile, &again), NoError);
        QCOMPARE(again, made);
        QCOMPARE(QDir(QFileInfo(keyFile).path()).entryList(QDir::Files), QStringList{"access.key"});

        QFile bad(QStringLiteral("bad.key"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("c2hvcnQ=\n");
        bad.close();
        QVERIFY(bad.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readKeyFile(bad.fileName(), &read), InvalidFile);
        QCOMPARE(readKeyFile(QStringLiteral("none.key"), &read), FileNotFound);
    }
};

QTEST_GUILESS_MAIN(TestAccessDetails)
#include "test_access_details.moc"
