/*
 * Checks a decoded calendar table against its rules and builds the indexed data that engines
 * share. Day records are checked and stored one by one, then periods, and both note which source
 * rows they use. Only after that can the whole table be judged: every source row used and every
 * Sunday of the year present. The list of observances offered to the user is built last, from
 * records already accepted. The first broken rule ends the work and no engine is returned.
 */
#include <climits>

#include "DividaRazaderoRav/CCCalendarEngineData.h"
#include "DividaRazaderoRav/CCCanonical.h"
#include "DividaRazaderoRav/CCLectionary.h"
#include "DividaRazaderoRav/CCReferenceParser.h"

using namespace Qt::StringLiterals;

namespace vm {

namespace {

std::unexpected<Error> invalid(const QString& message) {
    return std::unexpected(Error(CCCalendarError::invalidData(message)));
}

// QDate takes int, so wider values must be refused before the cast: 4294969322 would otherwise
// wrap round to 2026.
bool fitsInt(qint64 value) {
    return value >= INT_MIN && value <= INT_MAX;
}

// The date, when the numbers name a real day of the Gregorian calendar (no roll-over:
// 29 February of a common year, month 13 and day 0 are not real). Years before 1 are not.
std::optional<QDate> realDate(const CCLocalDate& date) {
    if (date.year < 1 || !fitsInt(date.year) || !fitsInt(date.month) || !fitsInt(date.day))
        return std::nullopt;
    const QDate q(static_cast<int>(date.year), static_cast<int>(date.month), static_cast<int>(date.day));
    if (!q.isValid())
        return std::nullopt;
    return q;
}

// Every record and period must come from a row of the one source the table was made from.
bool consistent(const CCSource& source, const CCCalendarData& table) {
    return source.rowIndex >= 0 && source.rowIndex < table.sourceRowCount &&
           cc::sameText(source.rawSHA256, table.rawSHA256) && cc::sameText(source.url, table.sourceURL) &&
           cc::sameText(source.checkedAt, table.checkedAt);
}

template <class T, class Key>
bool allDistinct(const QList<T>& items, Key key) {
    // The decltype operand is never evaluated, so an empty list is fine here and counts as
    // distinct.
    std::set<decltype(key(items.first()))> seen;
    for (const auto& item : items) {
        if (!seen.insert(key(item)).second)
            return false;
    }
    return true;
}

// The checks of one day record, in order; on success the record may be stored.
std::optional<std::unexpected<Error>> checkDayRecord(const CCDayRecord& record, const CCCalendarData& table,
                                                     const std::map<CCLocalDate, CCDayRecord>& earlier) {
    // An empty result means success. The earlier map holds the records accepted so far, so a
    // repeated date fails at its second occurrence.
    const auto date = realDate(record.date);
    if (!date || date->year() != table.year || earlier.contains(record.date)) {
        return invalid(u"Invalid or duplicate date: "_s + record.date.description());
    }
    if (record.baseSeason.isEmpty() && record.bundles.isEmpty())
        return invalid(u"Empty calendar record"_s);
    if (!consistent(record.source, table))
        return invalid(u"Invalid source provenance"_s);
    // Ids are compared in composed form, so two spellings that differ only in Unicode composition
    // count as duplicates.
    if (!allDistinct(record.bundles, [](const CCReadingBundle& b) { return unicode::nfc(b.id); })) {
        return invalid(u"Duplicate bundle ID"_s);
    }
    for (const auto& bundle : record.bundles) {
        // A kind may appear once per bundle; another bundle of the same day may use it again.
        if (!allDistinct(bundle.readings, [](const CCReadingSlot& s) { return s.kind; })) {
            return invalid(u"Duplicate reading slot"_s);
        }
        for (const auto& slot : bundle.readings) {
            if (slot.alternatives.isEmpty())
                return invalid(u"No reading alternative"_s);
            // The notation is parsed again and must give exactly the stored alternatives, so the
            // text shown and the ranges used cannot drift apart.
            const auto parsed = CCReferenceParser::parse(slot.originalNotation);
            if (!parsed)
                return std::unexpected(Error(parsed.error()));
            if (*parsed != slot.alternatives) {
                return invalid(u"Reference/range mismatch: "_s + slot.originalNotation);
            }
        }
    }
    return std::nullopt;
}

bool validPeriodDates(const CCPeriod& period, qint64 year) {
    const auto start = realDate(period.start);
    const auto end = realDate(period.end);
    // A one-day period is valid, but both ends must lie in the table's year, so a span from
    // December into January needs a period in each year's table.
    return start && end && *start <= *end && start->year() == year && end->year() == year;
}

}  // namespace

Result<CCCalendarEngine> CCCalendarEngine::fromData(const CCCalendarData& table, const QTimeZone& timeZone) {
    if (table.schemaVersion != 1)
        return std::unexpected(CCCalendarError(CCCalendarError::Kind::unsupportedSchema));

    auto data = std::make_shared<Data>();
    data->timeZone = timeZone;
    data->dataVersion = table.dataVersion;
    data->coveredYears = {table.year};
    data->periods = table.periods;

    // Distinct rows met; every index in it is already known to lie in [0, sourceRowCount).
    std::set<qint64> rowsMet;

    for (const auto& record : table.days) {
        // The check must precede the insertion, since emplace silently keeps the old entry when
        // the date is already there.
        if (auto failure = checkDayRecord(record, table, data->records))
            return *failure;
        rowsMet.insert(record.source.rowIndex);
        data->records.emplace(record.date, record);
    }

    std::set<QString> periodIDs;
    for (const auto& period : table.periods) {
        if (!validPeriodDates(period, table.year) || !periodIDs.insert(unicode::nfc(period.id)).second) {
            return invalid(u"Invalid/duplicate period"_s);
        }
        if (!consistent(period.source, table))
            return invalid(u"Invalid source provenance"_s);
        rowsMet.insert(period.source.rowIndex);
    }

    // Every row is used exactly when the distinct rows met number sourceRowCount. Counting,
    // not building the full set of rows, keeps a huge claimed count from costing memory.
    if (table.sourceRowCount < 0 || static_cast<quint64>(table.sourceRowCount) != rowsMet.size()) {
        // With a count of 3 and records from rows 0, 2 and 2, only two distinct rows were met, so
        // the table is refused.
        return invalid(u"Source rows omitted"_s);
    }

    // A table without days has had no date compared with its year, so the range is tested here
    // before the cast.
    if (table.year >= 1 && fitsInt(table.year)) {
        for (QDate day(static_cast<int>(table.year), 1, 1); day.isValid() && day.year() == table.year;
             day = day.addDays(1)) {
            // Only Sundays are compulsory; a weekday without a record is accepted and simply has
            // none.
            if (day.dayOfWeek() == Qt::Sunday && !data->records.contains(toLocalDate(day))) {
                return invalid(u"Sunday omitted: "_s + toLocalDate(day).description());
            }
        }
    }

    data->availableObservances = CCImportantObservance::defaults();
    std::set<QString> seen;
    // Seeding the set with the built-in ids makes a built-in observance win over a table entry
    // with the same id. Among table entries the first met wins, days before periods.
    for (const auto& id : CCImportantObservance::defaultIDs()) seen.insert(unicode::nfc(id));
    const auto collect = [&](const CCObservance& observance) {
        if (seen.insert(unicode::nfc(observance.id)).second)
            data->availableObservances.append(observance);
    };
    for (const auto& record : table.days) {
        for (const auto& observance : dayObservanceList(record)) collect(observance);
    }
    for (const auto& period : table.periods) collect(period.observance);

    // The pointer becomes one to const data here, so all changes to the table must be finished by
    // this point.
    return CCCalendarEngine(std::move(data));
}

}  // namespace vm
