/*
 * Holds the calendar's state for one moment as plain values: the days, the season and colour, the
 * notices beside the Sunday and the selected reading. The status enums say why a part is absent,
 * so a reader checks them before using the optional fields. Nothing here derives one field from
 * another; whoever fills a snapshot keeps them consistent.
 */
#pragma once

#include <optional>

#include "DividaRazaderoRav/CCRecords.h"

namespace vm {

enum class CCDataStatus { available, yearPreparing };
enum class CCReadingSelectionStatus {
    selected,
    existingMode,
    yearPreparing,
    kindMissing,
    referenceUnavailable
};
enum class CCAuxiliaryTiming { today, upcoming, ongoing };

namespace cc {
// An enumerator added to one of the enums above needs its own pair in the matching table, since
// these tables hold the text for each value.
template <>
struct EnumTable<CCDataStatus> {
    static constexpr std::array cases{std::pair{CCDataStatus::available, "available"},
                                      std::pair{CCDataStatus::yearPreparing, "yearPreparing"}};
};
template <>
struct EnumTable<CCReadingSelectionStatus> {
    static constexpr std::array cases{
        std::pair{CCReadingSelectionStatus::selected, "selected"},
        std::pair{CCReadingSelectionStatus::existingMode, "existingMode"},
        std::pair{CCReadingSelectionStatus::yearPreparing, "yearPreparing"},
        std::pair{CCReadingSelectionStatus::kindMissing, "kindMissing"},
        std::pair{CCReadingSelectionStatus::referenceUnavailable, "referenceUnavailable"}};
};
template <>
struct EnumTable<CCAuxiliaryTiming> {
    static constexpr std::array cases{std::pair{CCAuxiliaryTiming::today, "today"},
                                      std::pair{CCAuxiliaryTiming::upcoming, "upcoming"},
                                      std::pair{CCAuxiliaryTiming::ongoing, "ongoing"}};
};
}  // namespace cc

// The lectionary reading chosen for the coming Sunday, or why there is none.
struct CCSelectedReading {
    // A reading built without arguments reports a missing kind, so it cannot be mistaken for a
    // selected one.
    CCReadingSelectionStatus status = CCReadingSelectionStatus::kindMissing;
    CCReadingKind kind = CCReadingKind::first;  // the kind asked for, in every status
    std::optional<QString> bundleID;
    std::optional<QString> bundleName;
    std::optional<QString> originalNotation;
    std::optional<QString> selectedAlternativeNotation;
    QList<CCReadingRange> ranges;
    QStringList notices;

    bool operator==(const CCSelectedReading& other) const;

    // Nothing selected: only the status and the kind.
    static CCSelectedReading empty(CCReadingSelectionStatus status, CCReadingKind kind) {
        // Fills the first two members by position, so status and kind must stay first. The
        // optionals, ranges and notices keep their empty defaults.
        return {status, kind};
    }
};

// One observance the header mentions beside the Sunday, identified by `id`.
struct CCAuxiliaryNotice {
    QString id;
    CCObservance observance;
    CCLocalDate start;
    CCLocalDate end;
    CCAuxiliaryTiming timing = CCAuxiliaryTiming::today;

    bool operator==(const CCAuxiliaryNotice& other) const;
};

// The calendar's state for one moment.
struct CCSnapshot {
    CCLocalDate today;
    CCLocalDate sunday;
    // sundayLabel reads this flag alone and does not compare today with sunday, so it has to be
    // set to agree with them.
    bool isTodaySunday = false;
    bool isEnabled = false;
    // Until this is set to available, dataStatusLabel returns the text saying the year is in
    // preparation.
    CCDataStatus dataStatus = CCDataStatus::yearPreparing;
    QString baseSeason;
    QList<CCObservance> commemorations;
    CCLiturgicalColor color = CCLiturgicalColor::notProvided;
    QList<CCAuxiliaryNotice> auxiliaryNotices;
    CCSelectedReading reading;
    std::optional<CCSource> source;

    QString sundayLabel() const;
    QString dataStatusLabel() const;
};

}  // namespace vm
