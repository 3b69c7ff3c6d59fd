#include "engine/clock.h"

#include <QTest>

using namespace koral;

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void dayNumbers_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("number");

        QTest::newRow("first day") << 1 << 1 << 1801 << 4;
        QTest::newRow("last day") << 31 << 12 << 2099 << 109211;
        QTest::newRow("leap day 1804") << 29 << 2 << 1804 << 1158;
        QTest::newRow("1900 28 Feb") << 28 << 2 << 1900 << 36221;
        QTest::newRow("1900 1 Mar follows 28 Feb") << 1 << 3 << 1900 << 36222;
        QTest::newRow("leap day 2000") << 29 << 2 << 2000 << 72746;
        QTest::newRow("Christmas Eve 2026") << 24 << 12 << 2026 << 82541;
        // Dates that do not exist or lie outside the calendar are no date.
        QTest::newRow("1900 not leap") << 29 << 2 << 1900 << 0;
        QTest::newRow("2100 not leap, out of range") << 29 << 2 << 2100 << 0;
        QTest::newRow("day before first") << 31 << 12 << 1800 << 0;
        QTest::newRow("day after last") << 1 << 1 << 2100 << 0;
        QTest::newRow("31 April") << 31 << 4 << 2001 << 0;
        QTest::newRow("31 February") << 31 << 2 << 2001 << 0;
        QTest::newRow("day 0") << 0 << 1 << 2000 << 0;
        QTest::newRow("month 13") << 1 << 13 << 2000 << 0;
        QTest::newRow("month 0") << 1 << 0 << 2000 << 0;
    }
    void dayNumbers()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, number);
        QCOMPARE(clock::dayNumber(day, month, year), number);
        if (number != 0) {
            QCOMPARE(clock::day(number), day);
            QCOMPARE(clock::month(number), month);
            QCOMPARE(clock::year(number), year);
            QCOMPARE(clock::toQDate(number), QDate(year, month, day));
            QCOMPARE(clock::fromQDate(QDate(year, month, day)), number);
        }
    }

    void invalidNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("no date") << 0;
        QTest::newRow("28 Dec 1800") << 1;
        QTest::newRow("31 Dec 1800") << 3;
        QTest::newRow("1 Jan 2100") << 109212;
        QTest::newRow("negative") << -5;
    }
    void invalidNumbers()
    {
        QFETCH(int, number);
        QVERIFY(!clock::isValidDay(number));
        QVERIFY(!clock::toQDate(number).isValid());
        QCOMPARE(clock::day(number), 0);
        QCOMPARE(clock::month(number), 0);
        QCOMPARE(clock::year(number), 0);
    }

    void weekdays_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("name");
        QTest::newRow("1 Jan 1801") << 4 << 4 << "Thursday";
        QTest::newRow("29 Feb 1804") << 1158 << 3 << "Wednesday";
        QTest::newRow("1 Jan 1970") << clock::dayNumber(1, 1, 1970) << 4 << "Thursday";
        QTest::newRow("1 Jan 2000") << clock::dayNumber(1, 1, 2000) << 6 << "Saturday";
        QTest::newRow("24 Dec 2026") << 82541 << 4 << "Thursday";
        QTest::newRow("31 Dec 2099") << 109211 << 4 << "Thursday";
        QTest::newRow("Sunday 4 Jan 2026") << clock::dayNumber(4, 1, 2026) << 0 << "Sunday";
    }
    void weekdays()
    {
        QFETCH(int, number);
        QFETCH(int, weekday);
        QFETCH(QString, name);
        QCOMPARE(clock::weekday(number), weekday);
        QCOMPARE(clock::dayName(clock::weekday(number)), name);
    }

    // Every day of the calendar: consecutive numbers are consecutive dates, the
    // parts convert back to the same number, and the weekday agrees with QDate.
    void roundTripOverWholeRange()
    {
        QDate expected(1801, 1, 1);
        for (qint32 n = clock::FirstDay; n <= clock::LastDay; ++n, expected = expected.addDays(1)) {
            const QDate d = clock::toQDate(n);
            if (d != expected)
                QFAIL(
                    qPrintable(QStringLiteral("day %1 is %2, expected %3")
                                   .arg(n)
                                   .arg(d.toString(Qt::ISODate), expected.toString(Qt::ISODate))));
            if (clock::dayNumber(clock::day(n), clock::month(n), clock::year(n)) != n)
                QFAIL(qPrintable(QStringLiteral("day %1 does not round-trip").arg(n)));
            if (clock::weekday(n) != d.dayOfWeek() % 7)
                QFAIL(qPrintable(QStringLiteral("weekday of day %1").arg(n)));
        }
        QCOMPARE(expected, QDate(2100, 1, 1));
    }

    void daysInMonth_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("days");
        QTest::newRow("Jan") << 1 << 2001 << 31;
        QTest::newRow("Apr") << 4 << 2001 << 30;
        QTest::newRow("Feb 2001") << 2 << 2001 << 28;
        QTest::newRow("Feb 1804") << 2 << 1804 << 29;
        QTest::newRow("Feb 1900") << 2 << 1900 << 28;
        QTest::newRow("Feb 2000") << 2 << 2000 << 29;
        QTest::newRow("Feb 2100") << 2 << 2100 << 28;
        QTest::newRow("Dec") << 12 << 2099 << 31;
        QTest::newRow("month 13") << 13 << 2000 << 0;
    }
    void daysInMonth()
    {
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, days);
        QCOMPARE(clock::daysInMonth(month, year), days);
    }

    void times_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("value");
        QTest::newRow("midnight") << QTime(0, 0) << 1;
        QTest::newRow("one hundredth") << QTime(0, 0, 0, 10) << 2;
        QTest::newRow("noon") << QTime(12, 0) << 4320001;
        QTest::newRow("21:05") << QTime(21, 5) << (21 * 3600 + 5 * 60) * 100 + 1;
        QTest::newRow("last hundredth") << QTime(23, 59, 59, 990) << 8640000;
    }
    void times()
    {
        QFETCH(QTime, time);
        QFETCH(int, value);
        QCOMPARE(clock::fromQTime(time), value);
        QCOMPARE(clock::toQTime(value), time);
    }

    void invalidTimes()
    {
        QCOMPARE(clock::fromQTime(QTime()), 0);
        QVERIFY(!clock::toQTime(0).isValid());
        QVERIFY(!clock::toQTime(8640001).isValid());
        QVERIFY(!clock::toQTime(-1).isValid());
        // Milliseconds below a hundredth belong to the hundredth they started in.
        QCOMPARE(clock::fromQTime(QTime(0, 0, 0, 19)), 2);
    }

    void fixedNow()
    {
        clock::setFixedNow(QDateTime(QDate(2026, 12, 24), QTime(21, 5, 30, 250)));
        QCOMPARE(clock::today(), 82541);
        QCOMPARE(clock::timeOfDay(), (21 * 3600 + 5 * 60 + 30) * 100 + 25 + 1);
        QCOMPARE(clock::now().date(), QDate(2026, 12, 24));

        // A "now" outside the calendar has no date.
        clock::setFixedNow(QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
        QCOMPARE(clock::today(), 0);

        clock::clearFixedNow();
        const qint32 system = clock::fromQDate(QDate::currentDate());
        QVERIFY(qAbs(clock::today() - system) <= 1); // a midnight may pass in between
        QVERIFY(clock::isValidTime(clock::timeOfDay()));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
