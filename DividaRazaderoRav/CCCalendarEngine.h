#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <optional>
#include <span>

#include "DividaRazaderoRav/CCCalendarError.h"
#include "DividaRazaderoRav/CCRecords.h"
#include "DividaRazaderoRav/CCSettings.h"
#include "DividaRazaderoRav/CCSnapshot.h"
#include "platform/core/Error.h"

namespace vm {

// Where the library keeps its own copies of the two calendar files: a folder named
// "DividaRazaderoRav_DividaRazaderoRav.bundle" in the first candidate folder that holds one.
namespace CCResourceBundle {
inline constexpr char16_t kName[] = u"DividaRazaderoRav_DividaRazaderoRav.bundle";
// The name every integrity record gives the calendar file it pins, whatever the year.
inline constexpr char16_t kPinnedCalendarName[] = u"calendar-2026.json";
// The candidates in order of preference, those that exist only: the application's resources
// folder, the resources folder beside the binary that holds this library's code, and the
// application's own folder.
QStringList candidateFolders();
// The bundle inside the first candidate that holds one, or none.
std::optional<QString> locate(const QStringList& candidates);
// The library's bundle, looked up once per process.
const std::optional<QString>& library();

// The file names of one year's calendar pair in the bundle. 2026, the first year shipped,
// keeps the names "calendar-2026.json" and "integrity.json"; a later year carries its number
// in both ("calendar-2027.json", "integrity-2027.json"); their integrity records still name
// `kPinnedCalendarName`.
struct PairNames {
    QString calendar;
    QString integrity;
};
PairNames pairNames(qint64 year);
// The years whose calendar file the bundle holds, in ascending order.
QList<qint64> years(const QString& bundle);
}  // namespace CCResourceBundle

// One validated year of the church calendar. An immutable value: copies share the table,
// and every query may run on any thread.
class CCCalendarEngine {
public:
    // "Asia/Seoul", in which the church calendar is reckoned whatever the system's zone.
    static const QTimeZone& seoulTimeZone();

    // From the library's own copies of the two files.
    static Result<CCCalendarEngine> bundled(const QTimeZone& timeZone);
    // From the copies in `bundleDirectory` (none: no bundle was found), of the first year shipped
    // or of `year`.
    static Result<CCCalendarEngine> bundled(const QTimeZone& timeZone,
                                            const std::optional<QString>& bundleDirectory);
    static Result<CCCalendarEngine> bundled(const QTimeZone& timeZone,
                                            const std::optional<QString>& bundleDirectory, qint64 year);
    // From a calendar file checked against its integrity record (length and SHA-256)
    // before a byte of it is decoded.
    static Result<CCCalendarEngine> verified(const QString& calendarPath, const QString& integrityPath,
                                             const QTimeZone& timeZone);
    // Validates a decoded table and indexes it. Fails with the first broken rule.
    static Result<CCCalendarEngine> fromData(const CCCalendarData& data, const QTimeZone& timeZone);

    const QTimeZone& timeZone() const;
    // The observances a user can mark as important: the built-in ones, then the table's.
    const QList<CCObservance>& availableObservances() const;
    const QString& dataVersion() const;

    // The date of the Sunday the header speaks of at `instant`: today on a Sunday, otherwise
    // the next one, reckoned in `timeZone`.
    static CCLocalDate comingSunday(const QDateTime& instant, const QTimeZone& timeZone);
    // Whether the table is the one of `year`.
    bool covers(qint64 year) const;

    // The date of an instant in the engine's zone.
    CCLocalDate localDate(const QDateTime& instant) const;
    // The midnight after the instant's day, in the engine's zone or in `timeZone`.
    QDateTime nextRefreshDate(const QDateTime& instant) const;
    static QDateTime nextRefreshDate(const QDateTime& instant, const QTimeZone& timeZone);
    std::optional<CCDayRecord> record(const CCLocalDate& date) const;

    CCSnapshot snapshot(const CCClock& clock, const CCSettings& settings) const;
    CCSnapshot snapshot(const QDateTime& instant, const CCSettings& settings) const;
    // The same over the years at hand, one engine per year in year order, as the days from
    // today to the coming Sunday may span two years: the Sunday's record comes from the engine of
    // its year, each day's notices from the engine of that day's year, and the periods of every
    // engine count. A year no engine holds has no records; its Sunday is being prepared.
    static CCSnapshot snapshot(const QDateTime& instant, const CCSettings& settings,
                               std::span<const CCCalendarEngine> years, const QTimeZone& timeZone);

private:
    struct Data;
    explicit CCCalendarEngine(std::shared_ptr<const Data> data) : d(std::move(data)) {}
    std::shared_ptr<const Data> d;
};

}  // namespace vm
