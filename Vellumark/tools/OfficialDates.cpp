/*
 * Works out calendar ranges and ages from plain dates and writes dates in the official form. Only
 * today() touches the clock and time zone; the other functions depend on their arguments alone. An
 * invalid date gives no range and an age of 0.
 */
#include "Vellumark/tools/OfficialDates.h"

#include <array>

#include "platform/core/MainQueue.h"

namespace vm::officialdates {

namespace {

QString rangeText(QDate start, QDate end) {
    if (!start.isValid() || !end.isValid())
        return {};
    return officialDateText(start) + QStringLiteral(" ~ ") + officialDateText(end);
}

}  // namespace

QDate today(const Clock& clock, const QTimeZone& timeZone) {
    return clock.now().toTimeZone(timeZone).date();
}

QString officialDateText(QDate date) {
    static const std::array<QString, 7> weekdayNames{
        QStringLiteral("일"), QStringLiteral("월"), QStringLiteral("화"), QStringLiteral("수"),
        QStringLiteral("목"), QStringLiteral("금"), QStringLiteral("토"),
    };
    // QDate counts Monday as 1 and Sunday as 7; the names start on Sunday.
    const QString name = date.isValid() ? weekdayNames[date.dayOfWeek() % 7] : QString();
    // An invalid date still gives text, "0. 0. 0.()", so callers that need a real date must check
    // first.
    return QStringLiteral("%1. %2. %3.(%4)")
        .arg(date.isValid() ? date.year() : 0)
        .arg(date.isValid() ? date.month() : 0)
        .arg(date.isValid() ? date.day() : 0)
        .arg(name);
}

std::optional<QString> nextWeekRange(QDate today) {
    if (!today.isValid())
        return std::nullopt;
    const int weekday = today.dayOfWeek() % 7 + 1;  // 1 = Sunday ... 7 = Saturday
    // Days to the coming Monday: Sunday (1) gives 8 % 7 = 1, Tuesday (3) gives 6, Saturday (7)
    // gives 2. Monday (2) gives 0 and is moved on a week below.
    int days = (9 - weekday) % 7;
    if (weekday == 2)
        days += 7;
    const QDate monday = today.addDays(days);
    const QString text = rangeText(monday, monday.addDays(6));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> nextMonthRange(QDate today) {
    if (!today.isValid())
        return std::nullopt;
    // addMonths shortens the day where needed, so 31 January lands on the last of February and not
    // in March.
    const QDate inNextMonth = today.addMonths(1);
    const QDate first(inNextMonth.year(), inNextMonth.month(), 1);
    const QString text = rangeText(first, first.addMonths(1).addDays(-1));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

int wholeYears(QDate from, QDate to) {
    if (!from.isValid() || !to.isValid() || to < from)
        return 0;
    // Takes one year off while the anniversary is still ahead: from 29 February 2000, 28 February
    // 2025 gives 24 and 1 March 2025 gives 25.
    int years = to.year() - from.year();
    if (to.month() < from.month() || (to.month() == from.month() && to.day() < from.day()))
        --years;
    return years;
}

}  // namespace vm::officialdates
