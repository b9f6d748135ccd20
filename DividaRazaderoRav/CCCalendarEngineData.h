#pragma once

// The engine's table, shared by its copies; used by the library's sources only.

#include <QDate>
#include <map>
#include <set>

#include "DividaRazaderoRav/CCCalendarEngine.h"

namespace vm {

struct CCCalendarEngine::Data {
    QTimeZone timeZone;
    QList<CCObservance> availableObservances;
    QString dataVersion;
    std::map<CCLocalDate, CCDayRecord> records;
    QList<CCPeriod> periods;  // file order
    std::set<qint64> coveredYears;
};

inline CCLocalDate toLocalDate(const QDate& date) {
    return CCLocalDate{date.year(), date.month(), date.day()};
}

}  // namespace vm
