/*
 * Supplies equality for selected readings and auxiliary notices, and two Korean labels for a
 * snapshot. Text goes through sameText, while the other fields use their own ==. A field added to
 * either compared struct must also join its operator here, or differences in it go unnoticed.
 */
#include "DividaRazaderoRav/CCSnapshot.h"

#include "DividaRazaderoRav/CCCanonical.h"

using namespace Qt::StringLiterals;

namespace vm {

using cc::sameText;

bool CCSelectedReading::operator==(const CCSelectedReading& o) const {
    return status == o.status && kind == o.kind && sameText(bundleID, o.bundleID) &&
           sameText(bundleName, o.bundleName) && sameText(originalNotation, o.originalNotation) &&
           sameText(selectedAlternativeNotation, o.selectedAlternativeNotation) && ranges == o.ranges &&
           sameText(notices, o.notices);
}

bool CCAuxiliaryNotice::operator==(const CCAuxiliaryNotice& o) const {
    return sameText(id, o.id) && observance == o.observance && start == o.start && end == o.end &&
           timing == o.timing;
}

QString CCSnapshot::sundayLabel() const {
    return isTodaySunday ? u"오늘 주일"_s : u"다가오는 주일"_s;
}

QString CCSnapshot::dataStatusLabel() const {
    // An empty label stands for available data.
    return dataStatus == CCDataStatus::available ? QString() : u"해당 연도 교회력 준비 중"_s;
}

}  // namespace vm
