/*
 * Answers queries on a loaded calendar and assembles the snapshot for one instant. The instant is
 * first turned into a local day and its coming Sunday. The Sunday's record gives the season,
 * colour, commemorations and reading, while periods and the records of the days from today up to
 * that Sunday give the auxiliary notices. Notices are gathered with periods first, then stripped
 * of repeated ids, then sorted, and that order decides which duplicate survives. The single-engine
 * overloads pass through the multi-year one, so the rules exist once.
 */
#include "DividaRazaderoRav/CCCalendarEngineData.h"
#include "DividaRazaderoRav/CCCanonical.h"
#include "DividaRazaderoRav/CCLectionary.h"

using namespace Qt::StringLiterals;

namespace vm {

namespace {

// 1 = Sunday … 7 = Saturday, whatever the locale's first day of the week.
int weekdayNumber(const QDate& date) {
    // Qt counts Monday as 1 and Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1
    // = 7.
    return date.dayOfWeek() % 7 + 1;
}

// Ordinary string order: by the code points of the composed forms.
bool codePointLess(const QString& a, const QString& b) {
    // Comparing UTF-16 units instead would put characters beyond U+FFFF, stored as surrogates,
    // before those from U+E000 to U+FFFF.
    const auto x = unicode::nfc(a).toUcs4();
    const auto y = unicode::nfc(b).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

bool containsID(const std::set<QString>& ids, const QString& id) {
    // Matches only if the set was filled with composed ids, so every insert into such a set must
    // normalise first.
    return ids.contains(unicode::nfc(id));
}

}  // namespace

const QTimeZone& CCCalendarEngine::timeZone() const {
    return d->timeZone;
}
const QList<CCObservance>& CCCalendarEngine::availableObservances() const {
    return d->availableObservances;
}
const QString& CCCalendarEngine::dataVersion() const {
    return d->dataVersion;
}

CCLocalDate CCCalendarEngine::comingSunday(const QDateTime& instant, const QTimeZone& timeZone) {
    const QDateTime local = instant.toTimeZone(timeZone);
    // On a Wednesday, number 4, (8 - 4) % 7 adds 4 days; on a Sunday (8 - 1) % 7 is 7 % 7, so the
    // date stays.
    return toLocalDate(local.addDays((8 - weekdayNumber(local.date())) % 7).date());
}

bool CCCalendarEngine::covers(qint64 year) const {
    return d->coveredYears.contains(year);
}

CCLocalDate CCCalendarEngine::localDate(const QDateTime& instant) const {
    return toLocalDate(instant.toTimeZone(d->timeZone).date());
}

QDateTime CCCalendarEngine::nextRefreshDate(const QDateTime& instant) const {
    return nextRefreshDate(instant, d->timeZone);
}

QDateTime CCCalendarEngine::nextRefreshDate(const QDateTime& instant, const QTimeZone& timeZone) {
    // Asking for the start of the next date, rather than adding 24 hours, stays right on days that
    // a clock change makes shorter or longer, and where midnight itself is skipped.
    return instant.toTimeZone(timeZone).date().addDays(1).startOfDay(timeZone);
}

std::optional<CCDayRecord> CCCalendarEngine::record(const CCLocalDate& date) const {
    const auto it = d->records.find(date);
    if (it == d->records.end())
        return std::nullopt;
    return it->second;
}

CCSnapshot CCCalendarEngine::snapshot(const CCClock& clock, const CCSettings& settings) const {
    return snapshot(clock.now(), settings);
}

CCSnapshot CCCalendarEngine::snapshot(const QDateTime& instant, const CCSettings& settings) const {
    return snapshot(instant, settings, std::span(this, 1), d->timeZone);
}

CCSnapshot CCCalendarEngine::snapshot(const QDateTime& instant, const CCSettings& settings,
                                      std::span<const CCCalendarEngine> years, const QTimeZone& timeZone) {
    CCSnapshot s;
    const QDateTime local = instant.toTimeZone(timeZone);
    const int weekday = weekdayNumber(local.date());
    s.today = toLocalDate(local.date());
    s.isTodaySunday = weekday == 1;
    s.sunday = comingSunday(instant, timeZone);
    s.isEnabled = settings.isEnabled;

    // Points into an engine's own table, so it is valid only while the engines in years live; null
    // means that no engine has the Sunday.
    const CCDayRecord* record = nullptr;
    QList<CCPeriod> periods;
    for (const auto& year : years) {
        if (const auto found = year.d->records.find(s.sunday);
            year.covers(s.sunday.year) && found != year.d->records.end()) {
            record = &found->second;
        }
        // Periods of all engines are gathered before any notice is made, because a day's record in
        // one year is later tested against every period.
        periods += year.d->periods;
    }
    s.dataStatus = record ? CCDataStatus::available : CCDataStatus::yearPreparing;
    if (record) {
        s.baseSeason = record->baseSeason;
        s.color = record->color;
        s.source = record->source;
    }

    // The badge's commemorations; the shown set is what the badge already says.
    std::set<QString> shown;
    if (record) {
        for (const auto& observance : record->commemorations) {
            const bool isBase =
                record->baseObservanceID && cc::sameText(observance.id, *record->baseObservanceID);
            if (isBase || cc::sameText(observance.name, record->baseSeason) ||
                !settings.passesImportanceFilter(observance) || containsID(shown, observance.id)) {
                continue;
            }
            s.commemorations.append(observance);
            shown.insert(unicode::nfc(observance.id));
        }
        // The base observance was kept out of the commemorations, but the badge still names it, so
        // on a Sunday it must not return as a notice.
        if (record->baseObservanceID)
            shown.insert(unicode::nfc(*record->baseObservanceID));
    }

    QList<CCAuxiliaryNotice> notices;
    for (const auto& period : periods) {
        if (!settings.passesImportanceFilter(period.observance))
            continue;
        CCAuxiliaryTiming timing;
        // With today Wednesday 10 June and Sunday on the 14th, a period of 8 to 12 June is
        // ongoing, one starting on the 10th is today, one starting on the 12th is upcoming, and
        // one starting on the 14th is left out.
        if (period.start <= s.today && s.today <= period.end) {
            timing = period.start == s.today ? CCAuxiliaryTiming::today : CCAuxiliaryTiming::ongoing;
        } else if (!s.isTodaySunday && s.today < period.start && period.start < s.sunday) {
            timing = CCAuxiliaryTiming::upcoming;
        } else {
            continue;
        }
        notices.append({period.id, period.observance, period.start, period.end, timing});
    }

    // Today's record on a Sunday; otherwise today's and those of the days before the Sunday, each
    // from the year that holds it.
    for (const auto& year : years) {
        const auto& records = year.d->records;
        const auto first = records.lower_bound(s.today);
        // The end is exclusive. On a Sunday the range holds at most today's record; on other days
        // it stops before the Sunday, whose record already feeds the badge.
        const auto last = s.isTodaySunday ? records.upper_bound(s.today) : records.lower_bound(s.sunday);
        for (auto it = first; it != last; ++it) {
            const auto& [date, dayRecord] = *it;
            const auto coveredByPeriod = [&](const CCObservance& observance) {
                return std::any_of(periods.begin(), periods.end(), [&](const CCPeriod& period) {
                    return period.start <= date && date <= period.end &&
                           cc::sameText(period.observance.id, observance.id);
                });
            };
            for (const auto& observance : dayObservanceList(dayRecord)) {
                // The shown set describes the coming Sunday, so it may suppress notices only when
                // that Sunday is today; on a weekday the same observance still gets its notice.
                if (!settings.passesImportanceFilter(observance) ||
                    (s.isTodaySunday && containsID(shown, observance.id)) || coveredByPeriod(observance)) {
                    continue;
                }
                // The date in the id keeps one observance on two days as two notices through the
                // duplicate removal below.
                notices.append({observance.id + u'-' + date.description(), observance, date, date,
                                date == s.today ? CCAuxiliaryTiming::today : CCAuxiliaryTiming::upcoming});
            }
        }
    }

    // Period notices come first, so a period wins over a day record of the same id.
    std::set<QString> ids;
    for (const auto& notice : notices) {
        if (ids.insert(unicode::nfc(notice.id)).second)
            s.auxiliaryNotices.append(notice);
    }
    std::stable_sort(s.auxiliaryNotices.begin(), s.auxiliaryNotices.end(),
                     [](const CCAuxiliaryNotice& a, const CCAuxiliaryNotice& b) {
                         if (a.start != b.start)
                             return a.start < b.start;
                         return codePointLess(a.id, b.id);
                     });

    // The mode is tested first, so existingMode is reported even for a year in preparation. Record
    // may be dereferenced in the last branch because the status is available only when it is not
    // null.
    if (settings.verseMode == CCVerseMode::existing) {
        s.reading = CCSelectedReading::empty(CCReadingSelectionStatus::existingMode, settings.readingKind);
    } else if (s.dataStatus == CCDataStatus::yearPreparing) {
        s.reading = CCSelectedReading::empty(CCReadingSelectionStatus::yearPreparing, settings.readingKind);
    } else {
        s.reading = CCLectionarySelector::select(record->bundles, settings.readingKind);
    }
    return s;
}

}  // namespace vm
