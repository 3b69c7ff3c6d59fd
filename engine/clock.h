#pragma once
// Clock and calendar of the window and event services. Dates are day numbers
// in which day 4 is 1 January 1801 and day 109211 is 31 December 2099; 0 is
// no date. Times of day are hundredths of a second since midnight plus one
// (1 is midnight, 8640000 the last hundredth of the day); 0 is no time.

#include <QDate>
#include <QTime>
#include <QtGlobal>

namespace koral::clock {

constexpr qint32 FirstDay = 4;      // 1 January 1801
constexpr qint32 LastDay = 109211;  // 31 December 2099
constexpr int FirstYear = 1801;
constexpr int LastYear = 2099;

qint32 today();
qint32 timeOfDay();

// 0 when the date does not exist or lies outside 1801..2099.
qint32 dayNumber(int day, int month, int year);
qint32 fromQDate(const QDate& date);
QDate toQDate(qint32 dayNumber); // invalid for 0 and out-of-range numbers

int day(qint32 dayNumber);   // 1..31, 0 for an invalid number
int month(qint32 dayNumber); // 1..12
int year(qint32 dayNumber);
int weekday(qint32 dayNumber); // 0 Sunday .. 6 Saturday (the day number modulo 7)

qint32 fromQTime(const QTime& time);
QTime toQTime(qint32 time);

// For tests: a fixed "now" replaces the system clock while set.
void setFixedNow(const QDateTime& now);
void clearFixedNow();

} // namespace koral::clock
