#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace vm {

class Clock;

// The date forms of the local tools and their usage examples, in the Gregorian calendar.
namespace officialdates {

// The person's calendar day now: the clock read in the given time zone.
QDate today(const Clock& clock, const QTimeZone& timeZone);

// Year, ". ", month, ". ", day, ".(", the Korean weekday name, ")": "2026. 1. 1.(목)".
QString officialDateText(QDate date);

// Next week's Monday (strictly after `today`, so a Monday gives the Monday a week later)
// through its Sunday, as "start ~ end"; none when a date cannot be formed.
std::optional<QString> nextWeekRange(QDate today);
// The first through the last day of the month after `today`'s, as "start ~ end".
std::optional<QString> nextMonthRange(QDate today);

// Whole years from `from` to `to`, counting a year once its day is reached; 0 when `to` is earlier.
int wholeYears(QDate from, QDate to);

}  // namespace officialdates
}  // namespace vm
