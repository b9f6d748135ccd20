#pragma once

#include <set>

#include "DividaRazaderoRav/CCRecords.h"
#include "DividaRazaderoRav/CCSnapshot.h"

namespace vm {

namespace CCImportantObservance {
// The 25 built-in important observances, in their fixed order; each one's original name is its name.
const QList<CCObservance>& defaults();
// Their identifiers: the default of the user's important observances.
const std::set<QString>& defaultIDs();
}  // namespace CCImportantObservance

// A day's observances: its base observance first (when the record names one, with the
// built-in name where there is one), then its commemorations. Nothing is deduplicated.
QList<CCObservance> dayObservanceList(const CCDayRecord& record);

namespace CCLectionarySelector {
// The first slot of `kind` in the first dedicated bundle that has one, else in the first
// other bundle that has one; its first alternative is the reading. Never fails.
CCSelectedReading select(const QList<CCReadingBundle>& bundles, CCReadingKind kind);
}  // namespace CCLectionarySelector

}  // namespace vm
