// Record buffers: clearing, cutting, exact decimals and their range, copy and compare with memos.
#include "sample_files.h"

#include "data/record_buffer.h"

#include <limits>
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
        QTest::newRow("largest the digits hold") << "9999999.9999"
                                                 << "9999999.9999";
        QTest::newRow("leading zeros take no room") << "00000000000000000000001.5"
                                                    << "1.5000";
        QTest::newRow("blank is zero") << "  "
                                       << "0.0000";
    }
    void decimalsAreExact()
    {
        QFETCH(QString, input);
        QFETCH(QString, stored);
        RecordBuffer b(titlesFile());
        QCOMPARE(b.setFieldValue(4, input), DecimalStatus::Ok); // DECIMAL(11,4)
        QCOMPARE(b.decimal(4).toString(), stored);
    }

    // Every way a value reaches a DECIMAL(11,4) field: a value that needs more
    // digits is refused and the field keeps what it held, never a clamped or
    // wrapped number.
    void decimalsOutOfRangeAreRefused_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<DecimalStatus>("status");
        QTest::addColumn<QString>("stored");
        const auto ok = DecimalStatus::Ok;
        const auto range = DecimalStatus::OutOfRange;
        const auto nan = DecimalStatus::NotANumber;
        const QString kept = QStringLiteral("42.0000");
        QTest::newRow("text 1e15") << QVariant(QStringLiteral("1000000000000000")) << range << kept;
        QTest::newRow("text one digit too many")
            << QVariant(QStringLiteral("99999999.9")) << range << kept;
        QTest::newRow("text rounds past the digits")
            << QVariant(QStringLiteral("9999999.99995")) << range << kept;
        QTest::newRow("text negative") << QVariant(QStringLiteral("-10000000")) << range << kept;
        QTest::newRow("text past any qint64")
            << QVariant(QStringLiteral("123456789012345678901234567890")) << range << kept;
        QTest::newRow("text not a number") << QVariant(QStringLiteral("12abc")) << nan << kept;
        QTest::newRow("text exponent") << QVariant(QStringLiteral("1e3")) << nan << kept;
        QTest::newRow("double 1e15") << QVariant(1e15) << range << kept;
        QTest::newRow("double -1e15") << QVariant(-1e15) << range << kept;
        QTest::newRow("double 1e300") << QVariant(1e300) << range << kept;
        QTest::newRow("double infinity") << QVariant(qInf()) << nan << kept;
        QTest::newRow("double nan") << QVariant(qQNaN()) << nan << kept;
        QTest::newRow("double fits") << QVariant(-9999999.9999) << ok << "-9999999.9999";
        QTest::newRow("double shortest form") << QVariant(2.67505) << ok << "2.6751";
        QTest::newRow("double tiny") << QVariant(1e-300) << ok << "0.0000";
        QTest::newRow("integer fits") << QVariant(qint64(9999999)) << ok << "9999999.0000";
        QTest::newRow("integer too large") << QVariant(qint64(10000000)) << range << kept;
        QTest::newRow("integer largest qint64")
            << QVariant(std::numeric_limits<qint64>::max()) << range << kept;
        QTest::newRow("integer smallest qint64")
            << QVariant(std::numeric_limits<qint64>::min()) << range << kept;
        QTest::newRow("unsigned past qint64")
            << QVariant(std::numeric_limits<quint64>::max()) << range << kept;
        QTest::newRow("decimal of another scale")
            << QVariant::fromValue(Decimal{123456789, 8}) << ok << "1.2346";
        QTest::newRow("decimal too large")
            << QVariant::fromValue(Decimal{100000000000000000, 2}) << range << kept;
    }
    void decimalsOutOfRangeAreRefused()
    {
        QFETCH(QVariant, input);
        QFETCH(DecimalStatus, status);
        QFETCH(QString, stored);
        RecordBuffer b(titlesFile());
        QCOMPARE(b.setFieldValue(4, QStringLiteral("42")), DecimalStatus::Ok);
        QCOMPARE(b.setFieldValue(4, input), status);
        QCOMPARE(b.decimal(4).toString(), stored);
        QCOMPARE(b.setValue(QStringLiteral("TIT:AMOUNT"), input), status == DecimalStatus::Ok);
    }

    // A whole number the field cannot hold is refused and the field keeps its
    // value: never wrapped to another number.
    void longsOutOfRangeAreRefused_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<DecimalStatus>("status");
        QTest::addColumn<int>("stored");
        const auto ok = DecimalStatus::Ok;
        const auto range = DecimalStatus::OutOfRange;
        QTest::newRow("largest") << QVariant(qint64(2147483647)) << ok << 2147483647;
        QTest::newRow("smallest") << QVariant(qint64(-2147483647 - 1)) << ok << -2147483647 - 1;
        QTest::newRow("one past") << QVariant(qint64(2147483648)) << range << 42;
        QTest::newRow("one below") << QVariant(qint64(-2147483649)) << range << 42;
        QTest::newRow("text past") << QVariant(QStringLiteral("4294967338")) << range << 42;
        QTest::newRow("text not a number")
            << QVariant(QStringLiteral("12abc")) << DecimalStatus::NotANumber << 42;
        QTest::newRow("blank text is no date") << QVariant(QString()) << ok << 0;
    }
    void longsOutOfRangeAreRefused()
    {
        QFETCH(QVariant, input);
        QFETCH(DecimalStatus, status);
        QFETCH(int, stored);
        RecordBuffer b(titlesFile());
        QCOMPARE(b.setFieldValue(3, qint64(42)), DecimalStatus::Ok);
        QCOMPARE(b.setFieldValue(3, input), status);
        QCOMPARE(b.value(QStringLiteral("TIT:DATE")).toInt(), stored);
    }

    // The decimal type itself, at its full 18 digits and across scales.
    void decimalReadAndRescale()
    {
        struct Case
        {
            const char* text;
            int scale;
            DecimalStatus status;
            qint64 units;
        };
        const Case reads[] = {
            {"1000000000000000", 4, DecimalStatus::OutOfRange, 0}, // 19 digits at scale 4
            {"99999999999999.9999", 4, DecimalStatus::Ok, 999999999999999999},
            {"-999999999999999999", 0, DecimalStatus::Ok, -999999999999999999},
            {"9999999999999999999", 0, DecimalStatus::OutOfRange, 0},
            {"0.999999999999999999", 18, DecimalStatus::Ok, 999999999999999999},
            {"0.9999999999999999995", 18, DecimalStatus::OutOfRange, 0},
            {"1.5", 19, DecimalStatus::OutOfRange, 0},
            {"1.5", -1, DecimalStatus::OutOfRange, 0},
            {"+.5", 1, DecimalStatus::Ok, 5},
            {"3.", 0, DecimalStatus::Ok, 3},
            {"-", 2, DecimalStatus::NotANumber, 0},
            {".", 2, DecimalStatus::NotANumber, 0},
            {"1.2x", 4, DecimalStatus::NotANumber, 0},
            {"1..2", 4, DecimalStatus::NotANumber, 0},
        };
        for (const Case& c : reads) {
            const DecimalResult r = Decimal::read(QString::fromLatin1(c.text), c.scale);
            QVERIFY2(r.status == c.status, c.text);
            QVERIFY2(r.value.units == c.units, c.text);
        }
        bool ok = true;
        Decimal::fromString(QStringLiteral("1000000000000000"), 4, &ok);
        QVERIFY(!ok);

        QCOMPARE(Decimal({100000000000000, 0}).rescaled(4).status, DecimalStatus::OutOfRange);
        QCOMPARE(Decimal({99999999999999, 0}).rescaled(4).value.units, 999999999999990000);
        QCOMPARE(Decimal({std::numeric_limits<qint64>::min(), 18}).rescaled(0).value.units, -9);
        QCOMPARE(Decimal({5, 1}).rescaled(0).value.units, 1);
        QCOMPARE(Decimal({-5, 1}).rescaled(0).value.units, -1);
        QCOMPARE(Decimal({1, 0}).rescaled(20).status, DecimalStatus::OutOfRange);
        QVERIFY(Decimal({15, 1}) == Decimal({150000, 5}));
        QVERIFY(!(Decimal({10001, 4}) == Decimal({1, 0})));
        QVERIFY(!(Decimal({1, 0}) == Decimal({std::numeric_limits<qint64>::max(), 19})));
        QCOMPARE(Decimal({-12, -2}).toString(), QStringLiteral("-1200"));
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
