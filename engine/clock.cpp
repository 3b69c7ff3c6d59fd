#include "engine/clock.h"

#include <array>
#include <optional>
#include <QMutex>
#include <QMutexLocker>

namespace koral::clock {

namespace {

// Julian day of day number 0 (28 December 1800): 1 January 1801 is Julian day
// 2378862 and day number 4. A constant, so that it holds during static start-up too.
constexpr qint64 JulianOffset = 2378862 - FirstDay;

QMutex fixedNowMutex;
std::optional<QDateTime> fixedNow;

const std::array<const char*, 12> MonthNames = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
const std::array<const char*, 7> DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};

} // namespace

QDateTime now()
{
    QMutexLocker lock(&fixedNowMutex);
    if (fixedNow)
        return *fixedNow;
    return QDateTime::currentDateTime();
}

qint32 today()
{
    return fromQDate(now().date());
}

qint32 timeOfDay()
{
    return fromQTime(now().time());
}

qint32 dayNumber(int day, int month, int year)
{
    if (year < FirstYear || year > LastYear)
        return 0;
    return fromQDate(QDate(year, month, day));
}

qint32 fromQDate(const QDate& date)
{
    if (!date.isValid() || date.year() < FirstYear || date.year() > LastYear)
        return 0;
    return qint32(date.toJulianDay() - JulianOffset);
}

bool isValidDay(qint32 dayNumber)
{
    return dayNumber >= FirstDay && dayNumber <= LastDay;
}

QDate toQDate(qint32 dayNumber)
{
    if (!isValidDay(dayNumber))
        return {};
    return QDate::fromJulianDay(JulianOffset + dayNumber);
}

int day(qint32 dayNumber)
{
    const QDate d = toQDate(dayNumber);
    return d.isValid() ? d.day() : 0;
}

int month(qint32 dayNumber)
{
    const QDate d = toQDate(dayNumber);
    return d.isValid() ? d.month() : 0;
}

int year(qint32 dayNumber)
{
    const QDate d = toQDate(dayNumber);
    return d.isValid() ? d.year() : 0;
}

int weekday(qint32 dayNumber)
{
    // Day 0 falls on a Sunday, so the remainder is the weekday directly.
    const int w = dayNumber % 7;
    return w < 0 ? w + 7 : w;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int month, int year)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return isLeapYear(year) ? 29 : 28;
    default:
        return month >= 1 && month <= 12 ? 31 : 0;
    }
}

QString monthName(int month)
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(MonthNames[month - 1]);
}

QString dayName(int weekday)
{
    if (weekday < 0 || weekday > 6)
        return {};
    return QString::fromLatin1(DayNames[weekday]);
}

bool isValidTime(qint32 time)
{
    return time >= FirstTime && time <= LastTime;
}

qint32 fromQTime(const QTime& time)
{
    if (!time.isValid())
        return 0;
    return time.msecsSinceStartOfDay() / 10 + 1;
}

QTime toQTime(qint32 time)
{
    if (!isValidTime(time))
        return {};
    return QTime::fromMSecsSinceStartOfDay((time - 1) * 10);
}

void setFixedNow(const QDateTime& now)
{
    QMutexLocker lock(&fixedNowMutex);
    fixedNow = now;
}

void clearFixedNow()
{
    QMutexLocker lock(&fixedNowMutex);
    fixedNow.reset();
}

} // namespace koral::clock
