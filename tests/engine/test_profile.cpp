#include "engine/profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace koral;

class TestProfile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString fresh(const QString& name) const { return m_dir.filePath(name); }

    static void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("number") << "160";
        QTest::newRow("empty") << "";
        QTest::newRow("commas and blanks") << " a, b ,c ";
        QTest::newRow("equals and brackets") << "x=[y]";
        QTest::newRow("at sign") << "@Variant(x)";
        QTest::newRow("semicolon and quote") << "a;b\"c";
        QTest::newRow("cyrillic") << QString::fromUtf8("Отчет");
        QTest::newRow("backslashes") << "c:\\zelt\\koral\\";
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        const QString path = fresh(QStringLiteral("round.ini"));
        QVERIFY(Profile(path).setValue("KORAL", "ReportWriterReportColumnWidth", value));
        // A second profile on the same file reads what the first wrote.
        QCOMPARE(Profile(path).value("KORAL", "ReportWriterReportColumnWidth", "default"), value);
    }

    void defaults()
    {
        const QString path = fresh(QStringLiteral("defaults.ini"));
        QCOMPARE(Profile(path).value("KORAL", "ReportWriterSelectedReport", "1"), QString("1"));
        QVERIFY(!QFile::exists(path)); // reading creates nothing
        QVERIFY(Profile(path).setValue("KORAL", "ReportWriterSortOrder", "2"));
        QCOMPARE(Profile(path).value("KORAL", "ReportWriterSortDirection", "0"), QString("0"));
        QCOMPARE(Profile(path).value("OTHER", "ReportWriterSortOrder", "0"), QString("0"));
    }

    // A hand-edited file may spell sections and keys otherwise; they are found,
    // and a write goes to the entry that is there rather than adding a second.
    void handEditedFile()
    {
        const QString path = fresh(QStringLiteral("hand.ini"));
        write(path, "[General]\ntop=1\n\n[koral]\nreportwritersortorder=2\nlist=a, b\n");
        Profile profile(path);
        QCOMPARE(profile.value("KORAL", "ReportWriterSortOrder"), QString("2"));
        QCOMPARE(profile.value("KORAL", "List"), QString("a, b"));
        QCOMPARE(profile.value("General", "top"), QString("1"));

        QVERIFY(profile.setValue("KORAL", "ReportWriterSortOrder", "3"));
        QCOMPARE(profile.value("koral", "REPORTWRITERSORTORDER"), QString("3"));
        const QByteArray text = read(path);
        QCOMPARE(text.count("[koral]"), 1);
        QVERIFY(!text.contains("[KORAL]"));
        QCOMPARE(text.toLower().count("reportwritersortorder"), 1);

        // Several keys at once follow the same rule.
        QVERIFY(profile.setValues("KORAL", {{"ReportWriterSortOrder", "4"}, {"Width", "70"}}));
        QCOMPARE(profile.value("koral", "reportwritersortorder"), QString("4"));
        QCOMPARE(profile.value("koral", "width"), QString("70"));
        QCOMPARE(read(path).toLower().count("reportwritersortorder"), 1);
    }

    // Names that would reach into other sections are refused.
    void plainNamesOnly_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("slash in key") << "KORAL"
                                      << "a/b";
        QTest::newRow("backslash in key") << "KORAL"
                                          << "a\\b";
        QTest::newRow("slash in section") << "KORAL/x"
                                          << "key";
        QTest::newRow("empty key") << "KORAL"
                                   << "";
        QTest::newRow("blank section") << " "
                                       << "key";
    }
    void plainNamesOnly()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        const QString path = fresh(QStringLiteral("plain.ini"));
        QVERIFY(!Profile(path).setValue(section, key, "x"));
        QCOMPARE(Profile(path).value(section, key, "d"), QString("d"));
        // Written together with a plain key, neither is written.
        QVERIFY(!Profile(path).setValues(section, {{"Plain", "1"}, {key, "x"}}));
        QVERIFY(!QFile::exists(path));
    }

    void unwritableFile()
    {
        // The folder itself is not a file that can be written.
        QVERIFY(!Profile(m_dir.path()).setValue("KORAL", "key", "x"));
    }

    void applicationProfile()
    {
        QVERIFY(!Profile::application().path().isEmpty());
        const QString path = fresh(QStringLiteral("app.ini"));
        Profile::setApplicationPath(path);
        QCOMPARE(Profile::application().path(), path);
        QVERIFY(Profile::application().setValue("KORAL", "ReportWriterFileColumnWidth", "75"));
        QCOMPARE(Profile(path).value("KORAL", "ReportWriterFileColumnWidth"), QString("75"));
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
