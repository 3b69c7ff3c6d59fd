// Record buffers: clearing, cutting, exact decimals, copy and compare with memos.
#include "sample_files.h"

#include "data/record_buffer.h"

#include <QtTest>

using namespace koral;
using namespace koral::test;

class TestRecordBuffer : public QObject
{
    Q_OBJECT

private slots:
    void clearAndAccessByName()
    {
        RecordBuffer b(titlesFile());
        QVERIFY(b.setValue(QStringLiteral("TIT:TITLE"), QStringLiteral("A title")));
        QVERIFY(b.setValue(QStringLiteral("tit:date"), 80000));
        QVERIFY(b.setValue(QStringLiteral("TIT:URL"), QStringLiteral("http://example.org/")));
        QVERIFY(b.setValue(QStringLiteral("TIT:AMOUNT"), QStringLiteral("12.5")));
        QVERIFY(!b.setValue(QStringLiteral("TIT:NOPE"), 1));
        QVERIFY(!b.setValue(QStringLiteral("NET:TITLE"), 1)); // another file's prefix
        QCOMPARE(b.value(QStringLiteral("TIT:TITLE")).toString(), QStringLiteral("A title"));
        QCOMPARE(b.value(QStringLiteral("TIT:DATE")).toInt(), 80000);
        QCOMPARE(b.value(QStringLiteral("TIT:AMOUNT")).toString(), QStringLiteral("12.5000"));
        QCOMPARE(b.value(QStringLiteral("TIT:URL")).toString(),
                 QStringLiteral("http://example.org/"));
        QVERIFY(!b.value(QStringLiteral("TIT:NOPE")).isValid());
        b.clear();
        QCOMPARE(b.paddedText(2), QString(40, u' '));
        QCOMPARE(b.longValue(3), 0);
        QCOMPARE(b.decimalUnits(4), 0);
        QCOMPARE(b.memo(0), QString());
    }

    void textIsCutToItsWidth_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("fits") << "0123456789"
                              << "0123456789";
        QTest::newRow("cut") << "0123456789ABC"
                             << "0123456789";
        QTest::newRow("trailing blanks dropped") << "abc   "
                                                 << "abc";
        QTest::newRow("cut then trailing blank") << "01234 6789"
                                                 << "01234 6789";
        QTest::newRow("blank at the cut") << "012345678 X"
                                          << "012345678";
        QTest::newRow("leading blanks kept") << "  x"
                                             << "  x";
        QTest::newRow("non-ascii")
            << QString::fromUtf8("äöüßÄÖÜéèê-x") << QString::fromUtf8("äöüßÄÖÜéèê");
    }
    void textIsCutToItsWidth()
    {
        QFETCH(QString, input);
        QFETCH(QString, stored);
        RecordBuffer b(titlesFile());
        b.setText(0, input); // STRING(10)
        QCOMPARE(b.text(0), stored);
        QCOMPARE(b.paddedText(0).size(), 10);
    }

    void decimalsAreExact_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "0.1"
                               << "0.1000";
        QTest::newRow("sum of tenths stays exact") << "1234567.8901"
                                                   << "1234567.8901";
        QTest::newRow("negative") << "-3.25"
                                  << "-3.2500";
        QTest::newRow("rounded half away") << "2.00005"
                                           << "2.0001";
        QTest::newRow("negative rounded") << "-2.00005"
                                          << "-2.0001";
        QTest::newRow("too large clamps to the digits") << "99999999.9"
                                                        << "9999999.9999";
    }
    void decimalsAreExact()
    {
        QFETCH(QString, input);
        QFETCH(QString, stored);
        RecordBuffer b(titlesFile());
        b.setFieldValue(4, input); // DECIMAL(11,4)
        QCOMPARE(b.decimal(4).toString(), stored);
        bool ok = false;
        Decimal::fromString(QStringLiteral("1.2x"), 4, &ok);
        QVERIFY(!ok);
    }

    void copyAndCompareIncludeMemos()
    {
        RecordBuffer a(titlesFile());
        a.setText(2, QStringLiteral("t"));
        a.setMemo(0, QStringLiteral("memo"));
        RecordBuffer saved = a;
        QVERIFY(saved == a);
        a.setMemo(0, QStringLiteral("other memo"));
        QVERIFY(saved != a);
        a = saved;
        QCOMPARE(a.memo(0), QStringLiteral("memo"));
        a.setText(2, QStringLiteral("t   ")); // trailing blanks are not a change
        QVERIFY(saved == a);
        a.setMemo(0, QString(5000, u'm')); // MEMO(1000)
        QCOMPARE(a.memo(0).size(), 1000);
    }
};

QTEST_GUILESS_MAIN(TestRecordBuffer)
#include "test_record_buffer.moc"
