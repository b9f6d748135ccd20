#pragma once

#include <QByteArray>
#include <QString>
#include <set>

#include "DividaRazaderoRav/CCRecords.h"
#include "platform/core/MainQueue.h"

namespace vm {

enum class CCDisplayMode { all, important };
enum class CCVerseMode { existing, lectionary };

// Occasions for refreshing the calendar; named here, taken by no operation.
enum class CCRefreshReason {
    initial,
    koreanMidnight,
    appActivated,
    wokeFromSleep,
    systemTimeChanged,
    settingsChanged
};

namespace cc {
template <>
struct EnumTable<CCDisplayMode> {
    static constexpr std::array cases{std::pair{CCDisplayMode::all, "all"},
                                      std::pair{CCDisplayMode::important, "important"}};
};
template <>
struct EnumTable<CCVerseMode> {
    static constexpr std::array cases{std::pair{CCVerseMode::existing, "existing"},
                                      std::pair{CCVerseMode::lectionary, "lectionary"}};
};
template <>
struct EnumTable<CCRefreshReason> {
    static constexpr std::array cases{std::pair{CCRefreshReason::initial, "initial"},
                                      std::pair{CCRefreshReason::koreanMidnight, "koreanMidnight"},
                                      std::pair{CCRefreshReason::appActivated, "appActivated"},
                                      std::pair{CCRefreshReason::wokeFromSleep, "wokeFromSleep"},
                                      std::pair{CCRefreshReason::systemTimeChanged, "systemTimeChanged"},
                                      std::pair{CCRefreshReason::settingsChanged, "settingsChanged"}};
};
}  // namespace cc

// The user's church-calendar choices. Stored as a JSON object with exactly these five keys.
struct CCSettings {
    bool isEnabled = false;
    CCDisplayMode displayMode = CCDisplayMode::all;
    std::set<QString> importantIDs;  // observance identifiers
    CCVerseMode verseMode = CCVerseMode::existing;
    CCReadingKind readingKind = CCReadingKind::first;

    // Equal when all five fields are; the identifiers compare as a set.
    bool operator==(const CCSettings& other) const;

    // Puts back the identifiers of the built-in important observances; nothing else changes.
    void restoreImportantDefaults();

    // Whether an observance passes the importance filter of the display mode.
    bool passesImportanceFilter(const CCObservance& observance) const;

    QByteArray encode() const;  // compact JSON
    static json::JsonResult<CCSettings> decode(const QByteArray& bytes);
};

// The calendar's clock is the program's.
using CCClock = Clock;
using CCSystemClock = SystemClock;

// What the application hands to the Bible text provider.
struct CCBibleRequest {
    QString translationID;  // raw value of a Bible translation
    QList<CCReadingRange> ranges;
};

// A lookup outcome offered to hosts.
struct CCBibleLookupResult {
    enum class Kind { available, preparing, unavailable, failed };
    Kind kind = Kind::unavailable;
    QString text;             // available
    QString translationName;  // available
    QString message;          // the other cases

    static CCBibleLookupResult available(QString text, QString translationName) {
        return {Kind::available, std::move(text), std::move(translationName), {}};
    }
    static CCBibleLookupResult preparing(QString message) {
        return {Kind::preparing, {}, {}, std::move(message)};
    }
    static CCBibleLookupResult unavailable(QString message) {
        return {Kind::unavailable, {}, {}, std::move(message)};
    }
    static CCBibleLookupResult failed(QString message) { return {Kind::failed, {}, {}, std::move(message)}; }
};

namespace DividaRazaderoRavVersion {
inline constexpr const char* package = "0.1.0-dev";
inline constexpr int schema = 1;
inline constexpr const char* data = "kmc-2026.1";
}  // namespace DividaRazaderoRavVersion

}  // namespace vm
