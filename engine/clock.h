#pragma once
// Clock and calendar of the window and event services. Dates are day numbers
// in which day 4 is 1 January 1801 and day 109211 is 31 December 2099; 0 is
// no date. Times of day are hundredths of a second since midnight plus one
// (1 is midnight, 8640000 the last hundredth of the day); 0 is no time.
//
// Every function here is safe to call from any thread.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <QTime>

namespace koral::clock {

constexpr qint32 FirstDay = 4;     // 1 January 1801
constexpr qint32 LastDay = 109211; // 31 December 2099
constexpr int FirstYear = 1801;
constexpr int LastYear = 2099;
constexpr qint32 FirstTime = 1;      // midnight
constexpr qint32 LastTime = 8640000; // 23:59:59.99

// The current date and time: the fixed "now" while one is set, else the system clock.
QDateTime now();
qint32 today();     // 0 when the system date lies outside 1801..2099
qint32 timeOfDay(); // 1..8640000

// 0 when the date does not exist or lies outside 1801..2099.
qint32 dayNumber(int day, int month, int year);
qint32 fromQDate(const QDate& date);
QDate toQDate(qint32 dayNumber);   // invalid for 0 and out-of-range numbers
bool isValidDay(qint32 dayNumber); // FirstDay..LastDay

int day(qint32 dayNumber);     // 1..31, 0 for an invalid number
int month(qint32 dayNumber);   // 1..12, 0 for an invalid number
int year(qint32 dayNumber);    // 1801..2099, 0 for an invalid number
int weekday(qint32 dayNumber); // 0 Sunday .. 6 Saturday (the day number modulo 7)

bool isLeapYear(int year);            // Gregorian rule
int daysInMonth(int month, int year); // 0 for a month outside 1..12
QString monthName(int month);         // "January".."December", empty outside 1..12
QString dayName(int weekday);         // "Sunday".."Saturday", empty outside 0..6

qint32 fromQTime(const QTime& time); // 0 for an invalid time
QTime toQTime(qint32 time);          // invalid for 0 and out-of-range values
bool isValidTime(qint32 time);       // FirstTime..LastTime

// For tests: a fixed "now" replaces the system clock while set.
void setFixedNow(const QDateTime& now);
void clearFixedNow();

} // namespace koral::clock
