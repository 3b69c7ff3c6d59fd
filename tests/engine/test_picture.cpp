#include "engine/clock.h"
#include "engine/picture.h"

#include <QLocale>
#include <QTest>

using namespace koral;

namespace {

qint32 hms(int h, int m, int s = 0)
{
    return clock::fromQTime(QTime(h, m, s));
}

QVariant dec(qint64 units, int scale)
{
    return QVariant::fromValue(Decimal{units, scale});
}

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("text fits") << "@s10" << QVariant("Hello") << "Hello";
        QTest::newRow("text cut") << "@s5" << QVariant("Hello world") << "Hello";
        QTest::newRow("entry text cut") << "s3" << QVariant("abcdef") << "abc";

        QTest::newRow("d6") << "@d6" << QVariant(82541) << "24/12/2026";
        QTest::newRow("d6 first day") << "@d6" << QVariant(4) << "01/01/1801";
        QTest::newRow("d6 last day, entry") << "d6" << QVariant(109211) << "31/12/2099";
        QTest::newRow("D6 from QDate") << "D6" << QVariant(QDate(2000, 2, 29)) << "29/02/2000";
        QTest::newRow("D6 QDate before the calendar")
            << "D6" << QVariant(QDate(1700, 1, 1)) << "##########";
        QTest::newRow("T1 from QTime") << "T1" << QVariant(QTime(9, 5)) << "09:05";
        QTest::newRow("d6 no date") << "@d6" << QVariant(0) << "";
        QTest::newRow("d6 past the calendar") << "@d6" << QVariant(109212) << "##########";
        QTest::newRow("d6 before the calendar") << "@d6" << QVariant(3) << "##########";
        QTest::newRow("D4") << "D4" << QVariant(82541) << "December 24, 2026";
        QTest::newRow("D4 single-digit day")
            << "D4" << QVariant(clock::dayNumber(4, 7, 1876)) << "July 4, 1876";
        QTest::newRow("D17b no date") << "@D17b" << QVariant(0) << "";

        QTest::newRow("T3 evening") << "T3" << QVariant(hms(21, 5)) << "9:05PM";
        QTest::newRow("T3 morning") << "T3" << QVariant(hms(9, 5)) << "9:05AM";
        QTest::newRow("T3 midnight") << "T3" << QVariant(1) << "12:00AM";
        QTest::newRow("T3 noon") << "T3" << QVariant(hms(12, 0)) << "12:00PM";
        QTest::newRow("T3 no time") << "T3" << QVariant(0) << "";
        QTest::newRow("T3 past the day") << "T3" << QVariant(8640001) << "#######";
        QTest::newRow("T1b") << "@T1b" << QVariant(hms(9, 5, 59)) << "09:05";
        QTest::newRow("T1b evening") << "@T1b" << QVariant(hms(21, 5)) << "21:05";
        QTest::newRow("T1b no time") << "@T1b" << QVariant(0) << "";

        QTest::newRow("decimal") << "@n-13.4" << dec(-123400, 4) << "-12.3400";
        QTest::newRow("decimal other scale") << "@n-13.4" << dec(12345, 2) << "123.4500";
        QTest::newRow("decimal grouped") << "@n-13.4" << QVariant("12345.5") << "12,345.5000";
        QTest::newRow("decimal too wide to group")
            << "@n-13.4" << QVariant("1234567.1234") << "1234567.1234";
        QTest::newRow("decimal zero") << "@n-13.4" << QVariant(0) << "0.0000";
        QTest::newRow("decimal empty text") << "@n-13.4" << QVariant("") << "0.0000";
        QTest::newRow("round half up") << "@n-13.4" << QVariant("0.00005") << "0.0001";
        QTest::newRow("round half away from zero")
            << "@n-13.4" << QVariant("-0.00005") << "-0.0001";
        QTest::newRow("negative rounds to zero") << "@n-13.4" << QVariant("-0.00004") << "0.0000";
        QTest::newRow("rounding carries") << "n-9.2" << QVariant("99.995") << "100.00";
        QTest::newRow("double by decimal form") << "n-9.2" << QVariant(2.675) << "2.68";
        QTest::newRow("double tie") << "n-9.2" << QVariant(0.125) << "0.13";
        QTest::newRow("too wide") << "@n-13.4" << QVariant("-99999999") << "#############";
        QTest::newRow("not a number") << "@n-13.4" << QVariant("abc") << "#############";
        QTest::newRow("infinite") << "n-9.2" << QVariant(qInf()) << "#########";

        QTest::newRow("N9b zero") << "@N9b" << QVariant(0) << "";
        QTest::newRow("N9b decimal zero") << "@N9b" << dec(0, 2) << "";
        QTest::newRow("N9b grouped") << "@N9b" << QVariant(12345) << "12,345";
        QTest::newRow("N9b grouped full") << "@N9b" << QVariant(qint64(1234567)) << "1,234,567";
        QTest::newRow("N9b ungrouped to fit") << "@N9b" << QVariant(123456789) << "123456789";
        QTest::newRow("N9b too wide") << "@N9b" << QVariant(qint64(1234567890)) << "#########";
        QTest::newRow("n4") << "n4" << QVariant(1234) << "1234";
        QTest::newRow("n4 too wide") << "n4" << QVariant(12345) << "####";
        QTest::newRow("n4 zero") << "n4" << QVariant(0) << "0";
        QTest::newRow("n4 keeps minus") << "n4" << QVariant(-5) << "-5";
        QTest::newRow("N2") << "N2" << QVariant(7) << "7";
        QTest::newRow("n-6 year not grouped") << "n-6" << QVariant(2026) << "2026";
        QTest::newRow("n-6 negative") << "n-6" << QVariant(-12) << "-12";
        QTest::newRow("whole picture rounds") << "n5" << QVariant("2.5") << "3";

        QTest::newRow("unknown picture") << "@x5" << QVariant("as is") << "as is";
    }
    void format()
    {
        QFETCH(QString, picture);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(Picture::format(picture, value), expected);
    }

    // "@D17" follows the locale; a locale with two-digit years also takes the year in full.
    void localeShortDate()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString shown = Picture::format(QStringLiteral("@D17b"), 82541);
        const PictureParse back = Picture::parse(QStringLiteral("D17"), shown);
        const PictureParse full = Picture::parse(QStringLiteral("D17"), QStringLiteral("3/1/1850"));
        const PictureParse windowed =
            Picture::parse(QStringLiteral("D17"), QStringLiteral("3/1/50"));
        QLocale::setDefault(saved);

        QCOMPARE(shown, QStringLiteral("12/24/26"));
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.value.toInt(), 82541);
        QVERIFY2(full.ok, qPrintable(full.error));
        QCOMPARE(full.value.toInt(), clock::dayNumber(1, 3, 1850));
        QVERIFY2(windowed.ok, qPrintable(windowed.error));
        QCOMPARE(windowed.value.toInt(), clock::dayNumber(1, 3, 1950));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value"); // invalid: the entry is refused

        QTest::newRow("d6") << "d6"
                            << "24/12/2026" << QVariant(82541);
        QTest::newRow("d6 first day") << "d6"
                                      << "1/1/1801" << QVariant(4);
        QTest::newRow("d6 last day") << "@d6"
                                     << "31/12/2099" << QVariant(109211);
        QTest::newRow("d6 leap day") << "d6"
                                     << "29/02/2000" << QVariant(72746);
        QTest::newRow("d6 blanks around") << "d6"
                                          << " 24/12/2026 " << QVariant(82541);
        QTest::newRow("d6 dots") << "d6"
                                 << "24.12.2026" << QVariant(82541);
        QTest::newRow("D6 calendar form") << "D6"
                                          << "1/12/2005" << QVariant(clock::dayNumber(1, 12, 2005));
        QTest::newRow("yy 26") << "d6"
                               << "24/12/26" << QVariant(82541);
        QTest::newRow("yy 49") << "d6"
                               << "01/01/49" << QVariant(clock::dayNumber(1, 1, 2049));
        QTest::newRow("yy 50") << "d6"
                               << "01/01/50" << QVariant(clock::dayNumber(1, 1, 1950));
        QTest::newRow("empty date") << "d6"
                                    << "" << QVariant(0);
        QTest::newRow("blank date") << "d6"
                                    << "   " << QVariant(0);
        QTest::newRow("31 February") << "d6"
                                     << "31/02/2001" << QVariant();
        QTest::newRow("29 February 1900") << "d6"
                                          << "29/02/1900" << QVariant();
        QTest::newRow("month 13") << "d6"
                                  << "1/13/2000" << QVariant();
        QTest::newRow("day 0") << "d6"
                               << "0/1/2000" << QVariant();
        QTest::newRow("letters") << "d6"
                                 << "ab/cd/efgh" << QVariant();
        QTest::newRow("word") << "d6"
                              << "tomorrow" << QVariant();
        QTest::newRow("three-digit year") << "d6"
                                          << "24/12/202" << QVariant();
        QTest::newRow("before 1801") << "d6"
                                     << "31/12/1800" << QVariant();
        QTest::newRow("after 2099") << "D6"
                                    << "1/1/2100" << QVariant();
        QTest::newRow("D4") << "D4"
                            << "December 24, 2026" << QVariant(82541);
        QTest::newRow("D4 short name") << "D4"
                                       << "dec 24 2026" << QVariant(82541);
        QTest::newRow("D4 bad month") << "D4"
                                      << "Decembre 24, 2026" << QVariant();
        QTest::newRow("D4 impossible") << "D4"
                                       << "April 31, 2026" << QVariant();

        QTest::newRow("T3") << "T3"
                            << "9:05PM" << QVariant(hms(21, 5));
        QTest::newRow("T3 lower, blank") << "T3"
                                         << "9:05 pm" << QVariant(hms(21, 5));
        QTest::newRow("T3 midnight") << "T3"
                                     << "12:00AM" << QVariant(1);
        QTest::newRow("T3 half past noon") << "T3"
                                           << "12:30PM" << QVariant(hms(12, 30));
        QTest::newRow("T3 24-hour") << "T3"
                                    << "21:05" << QVariant(hms(21, 5));
        QTest::newRow("T3 13PM") << "T3"
                                 << "13:00PM" << QVariant();
        QTest::newRow("T3 65 minutes") << "T3"
                                       << "9:65PM" << QVariant();
        QTest::newRow("T1") << "@T1"
                            << "09:05" << QVariant(hms(9, 5));
        QTest::newRow("T1 seconds") << "T1"
                                    << "9:05:30" << QVariant(hms(9, 5, 30));
        QTest::newRow("T1 refuses AM/PM") << "T1"
                                          << "9:05PM" << QVariant();
        QTest::newRow("T1 24:00") << "T1"
                                  << "24:00" << QVariant();
        QTest::newRow("T1 letters") << "T1"
                                    << "noon" << QVariant();
        QTest::newRow("empty time") << "T3"
                                    << "" << QVariant(0);

        QTest::newRow("decimal") << "n-13.4"
                                 << "-12.34" << QVariant("-12.3400");
        QTest::newRow("decimal grouped") << "n-13.4"
                                         << "1,234,567.1234" << QVariant("1234567.1234");
        QTest::newRow("decimal trailing zeros") << "n-13.4"
                                                << "1.23450" << QVariant("1.2345");
        QTest::newRow("decimal point first") << "n-13.4"
                                             << ".5" << QVariant("0.5000");
        QTest::newRow("decimal empty") << "n-13.4"
                                       << "" << QVariant("0.0000");
        QTest::newRow("decimal minus zero") << "n-13.4"
                                            << "-0" << QVariant("0.0000");
        QTest::newRow("too many digits") << "n-13.4"
                                         << "12345678" << QVariant();
        QTest::newRow("too many decimals") << "n-13.4"
                                           << "1.23456" << QVariant();
        QTest::newRow("letter") << "n-13.4"
                                << "12a" << QVariant();
        QTest::newRow("decimal comma") << "n-13.4"
                                       << "1,5" << QVariant();
        QTest::newRow("misgrouped") << "n-13.4"
                                    << "1,2345" << QVariant();
        QTest::newRow("leading comma") << "n-13.4"
                                       << ",123" << QVariant();
        QTest::newRow("two points") << "n-13.4"
                                    << "1.2.3" << QVariant();
        QTest::newRow("sign alone") << "n-13.4"
                                    << "-" << QVariant();
        QTest::newRow("other digits")
            << "n-13.4" << QString::fromUtf8("\u0661\u0662") << QVariant();

        QTest::newRow("n4") << "n4"
                            << "1234" << QVariant(1234);
        QTest::newRow("n4 too many digits") << "n4"
                                            << "12345" << QVariant();
        QTest::newRow("n4 no minus") << "n4"
                                     << "-1" << QVariant();
        QTest::newRow("n4 whole only") << "n4"
                                       << "1.5" << QVariant();
        QTest::newRow("n4 point zero") << "n4"
                                       << "2.0" << QVariant(2);
        QTest::newRow("n5 plus") << "n5"
                                 << "+42" << QVariant(42);
        QTest::newRow("N2") << "N2"
                            << "99" << QVariant(99);
        QTest::newRow("N2 too many") << "N2"
                                     << "100" << QVariant();
        QTest::newRow("n-6 negative") << "n-6"
                                      << "-2026" << QVariant(-2026);
        QTest::newRow("n-6 six digits") << "n-6"
                                        << "123456" << QVariant();
        QTest::newRow("N9b grouped") << "@N9b"
                                     << "123,456,789" << QVariant(123456789);
        QTest::newRow("empty number") << "n4"
                                      << "" << QVariant(0);

        QTest::newRow("text") << "s10"
                              << "Hello" << QVariant("Hello");
        QTest::newRow("text cut") << "s10"
                                  << "Hello world!" << QVariant("Hello worl");
        QTest::newRow("unknown picture") << "x3"
                                         << "abc" << QVariant();
    }
    void parse()
    {
        QFETCH(QString, picture);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        const PictureParse r = Picture::parse(picture, text);
        if (!value.isValid()) {
            QVERIFY2(!r.ok, qPrintable(r.value.toString()));
            QVERIFY(!r.error.isEmpty());
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.value, value);
        QCOMPARE(r.value.typeId(), value.typeId());
    }

    // The error texts say what is wrong, in the user's terms.
    void parseErrors_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("impossible") << "d6"
                                    << "31/02/2001"
                                    << "\"31/02/2001\" is not a date";
        QTest::newRow("range") << "d6"
                               << "1/1/1800"
                               << "Dates must lie between the years 1801 and 2099";
        QTest::newRow("form") << "d6"
                              << "24-Dec-2026"
                              << "Enter the date as dd/mm/yyyy";
        QTest::newRow("digits") << "n-13.4"
                                << "12345678"
                                << "Too many digits: at most 7 before the decimal point";
        QTest::newRow("places") << "n-13.4"
                                << "1.23456"
                                << "At most 4 decimal places";
        QTest::newRow("minus") << "n4"
                               << "-1"
                               << "Negative numbers are not allowed here";
        QTest::newRow("letters") << "n4"
                                 << "12a"
                                 << "\"12a\" is not a number";
    }
    void parseErrors()
    {
        QFETCH(QString, picture);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const PictureParse r = Picture::parse(picture, text);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, error);
    }

    void exactDecimal()
    {
        const PictureParse r =
            Picture::parse(QStringLiteral("n-13.4"), QStringLiteral("-9,999,999.9999"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.decimal.units, Q_INT64_C(-99999999999));
        QCOMPARE(r.decimal.scale, 4);
        // The largest amount shows back unchanged, so an edit round-trips.
        QCOMPARE(Picture::format(QStringLiteral("@n-13.4"), QVariant::fromValue(r.decimal)),
                 QStringLiteral("-9999999.9999"));

        // Whole numbers beyond nine digits stay exact as qint64.
        const PictureParse big =
            Picture::parse(QStringLiteral("n15"), QStringLiteral("123456789012345"));
        QVERIFY2(big.ok, qPrintable(big.error));
        QCOMPARE(big.value.typeId(), QMetaType::fromType<qint64>().id());
        QCOMPARE(big.value.toLongLong(), Q_INT64_C(123456789012345));
    }

    // Every date of the calendar shows and reads back as itself.
    void dateRoundTrip_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("step");
        QTest::newRow("d6") << "@d6" << 1;
        QTest::newRow("D4") << "D4" << 1;
        QTest::newRow("D17") << "@D17" << 97;
    }
    void dateRoundTrip()
    {
        QFETCH(QString, picture);
        QFETCH(int, step);
        for (qint32 n = clock::FirstDay; n <= clock::LastDay; n += step) {
            const QString shown = Picture::format(picture, n);
            const PictureParse r = Picture::parse(picture, shown);
            if (!r.ok || r.value.toInt() != n)
                QFAIL(qPrintable(QStringLiteral("day %1 shows as \"%2\" and reads back as %3 (%4)")
                                     .arg(n)
                                     .arg(shown, r.value.toString(), r.error)));
        }
    }

    void timeRoundTrip_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("T1") << "@T1";
        QTest::newRow("T3") << "T3";
    }
    void timeRoundTrip()
    {
        QFETCH(QString, picture);
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const qint32 t = hms(minute / 60, minute % 60);
            const PictureParse r = Picture::parse(picture, Picture::format(picture, t));
            if (!r.ok || r.value.toInt() != t)
                QFAIL(qPrintable(QStringLiteral("minute %1: %2").arg(minute).arg(r.error)));
        }
    }

    void width_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("width");
        QTest::newRow("s200") << "@s200" << 200;
        QTest::newRow("s10 entry") << "s10" << 10;
        QTest::newRow("d6") << "@d6" << 10;
        QTest::newRow("D4") << "D4" << 18;
        QTest::newRow("T3") << "T3" << 7;
        QTest::newRow("T1b") << "@T1b" << 5;
        QTest::newRow("n-13.4") << "@n-13.4" << 13;
        QTest::newRow("N9b") << "@N9b" << 9;
        QTest::newRow("n4") << "n4" << 4;
        QTest::newRow("unknown") << "@q" << 0;
    }
    void width()
    {
        QFETCH(QString, picture);
        QFETCH(int, width);
        QCOMPARE(Picture::width(picture), width);
    }

    void describe_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("valid");
        QTest::newRow("n-13.4") << "@n-13.4" << true;
        QTest::newRow("upper N9b") << "@N9b" << true;
        QTest::newRow("D17b") << "@D17b" << true;
        QTest::newRow("no room for a digit") << "n-6.4" << false;
        QTest::newRow("too many digits for exact units") << "n25" << false;
        QTest::newRow("date style unknown") << "@d99" << false;
        QTest::newRow("text without length") << "@s" << false;
        QTest::newRow("text blank suffix") << "@s10b" << false;
        QTest::newRow("empty") << "" << false;
    }
    void describe()
    {
        QFETCH(QString, picture);
        QFETCH(bool, valid);
        QCOMPARE(Picture::describe(picture).kind != PictureToken::Kind::Invalid, valid);
    }
};

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
