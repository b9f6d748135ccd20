/*
 * Builds small calendars with CalendarFixtureBuilder, turns them into engines through engineOf()
 * and checks the snapshot they give for a chosen instant. The instant becomes a date in Seoul, and
 * that date leads to the coming Sunday, or to itself if it is one. The snapshot carries that
 * Sunday's season, colour, commemorations and reading, along with notices that depend on today.
 * expectNotices() compares those as an ordered list of identifier and timing. SystemZone changes
 * the time zone of the whole process for a scope, to show that the result does not depend on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::CalendarFixtureBuilder;

QDateTime utc(const QString& iso) {
    // The Z at the end of the text makes the result UTC. Without an offset Qt would read it as
    // local time, and the zone changes below would then move the instant itself.
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}
// Noon in Seoul of the date.
QDateTime seoulNoon(int month, int day, int year = 2026) {
    return QDateTime(QDate(year, month, day), QTime(12, 0), CCCalendarEngine::seoulTimeZone());
}

CCCalendarEngine engineOf(const CCCalendarData& table) {
    auto engine = CCCalendarEngine::fromData(table, CCCalendarEngine::seoulTimeZone());
    if (!engine) {
        ADD_FAILURE() << engine.error().description().toStdString();
        // The function has to return an engine, so a fixture that the engine refuses ends the
        // whole test program once the reason has been recorded.
        std::abort();
    }
    return *engine;
}

// Readings stay in existing mode unless a test asks otherwise, so a test that looks at the
// selected reading has to pass CCVerseMode::lectionary.
CCSettings allShown(CCVerseMode verseMode = CCVerseMode::existing,
                    CCReadingKind kind = CCReadingKind::gospel) {
    return CCSettings{true, CCDisplayMode::all, {}, verseMode, kind};
}

// The process's own zone, for the length of a scope.
class SystemZone {
public:
    // Both members are read before the variable is overwritten. The environment belongs to the
    // whole process, so no other thread should use local time while an object of this class is
    // alive.
    explicit SystemZone(const char* zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // The C library remembers the zone it last read; tzset makes it read TZ again, here and
        // after the old value is put back.
        tzset();
    }
    ~SystemZone() {
        if (m_had) {
            qputenv("TZ", m_saved);
        } else {
            // An empty TZ is not the same as none: it can select UTC instead of the machine's own
            // zone, so a variable that was not set before has to be removed.
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray m_saved;
    // qgetenv returns an empty array both for an unset variable and for an empty one, so this flag
    // keeps the two apart.
    bool m_had;
};

struct InstantCase {
    const char* name;
    QString instant;  // UTC
    CCLocalDate today;
    CCLocalDate sunday;
    bool isTodaySunday;
    CCDataStatus status;
    // Empty when the Sunday's year is not covered, because the snapshot then has no season to
    // show.
    QString season;
};

class InstantToSnapshot : public testing::TestWithParam<InstantCase> {};

TEST_P(InstantToSnapshot, IsReckonedInSeoulWhateverTheSystemZone) {
    const auto& c = GetParam();
    const auto table = CalendarFixtureBuilder().build();
    const auto engine = engineOf(table);
    // Far west and far east of Seoul, and the zone the tests run in.
    for (const char* zone : {"Pacific/Honolulu", "Pacific/Kiritimati", "UTC"}) {
        // At 2026-03-01T15:00:00Z it is 05:00 on 1 March in Honolulu, 05:00 on 2 March in
        // Kiritimati and midnight on 2 March in Seoul, so reckoning in the local zone would give
        // the wrong date in at least one pass. The old zone returns at the end of each pass.
        SystemZone systemZone(zone);
        const auto s = engine.snapshot(utc(c.instant), allShown());
        EXPECT_EQ(s.today, c.today) << zone;
        EXPECT_EQ(engine.localDate(utc(c.instant)), c.today) << zone;
        EXPECT_EQ(s.sunday, c.sunday) << zone;
        EXPECT_EQ(s.isTodaySunday, c.isTodaySunday) << zone;
        EXPECT_EQ(s.sundayLabel(), c.isTodaySunday ? u"오늘 주일"_s : u"다가오는 주일"_s);
        EXPECT_EQ(s.dataStatus, c.status) << zone;
        EXPECT_EQ(s.baseSeason, c.season) << zone;
        // A Sunday outside the table leaves nothing from the covered year behind: the colour
        // becomes notProvided, the source is absent and the commemorations are empty.
        if (c.status == CCDataStatus::available) {
            EXPECT_EQ(s.dataStatusLabel(), QString());
            EXPECT_EQ(s.color, CCLiturgicalColor::green);
            EXPECT_EQ(s.source, engine.record(c.sunday)->source);
        } else {
            EXPECT_EQ(s.dataStatusLabel(), u"해당 연도 교회력 준비 중"_s);
            EXPECT_EQ(s.color, CCLiturgicalColor::notProvided);
            EXPECT_EQ(s.source, std::nullopt);
            EXPECT_TRUE(s.commemorations.isEmpty());
        }
    }
}

// Seoul is nine hours ahead of UTC, so 14:59:59Z on 1 March is the last second of Sunday there;
// one second later it is Monday and the coming Sunday moves to 8 March. The number in the season
// name matches the Sunday's place in the year: 1 March is the ninth Sunday of 2026. From Monday 28
// December the coming Sunday is 3 January 2027, outside the table.
INSTANTIATE_TEST_SUITE_P(Instants, InstantToSnapshot,
                         testing::Values(InstantCase{"SundayLastSecondInSeoul",
                                                     u"2026-03-01T14:59:59Z"_s,
                                                     {2026, 3, 1},
                                                     {2026, 3, 1},
                                                     true,
                                                     CCDataStatus::available,
                                                     u"연중 9주일"_s},
                                         InstantCase{"MondayMidnightInSeoul",
                                                     u"2026-03-01T15:00:00Z"_s,
                                                     {2026, 3, 2},
                                                     {2026, 3, 8},
                                                     false,
                                                     CCDataStatus::available,
                                                     u"연중 10주일"_s},
                                         InstantCase{"SaturdayInUtcIsSundayInSeoul",
                                                     u"2026-02-28T16:00:00Z"_s,
                                                     {2026, 3, 1},
                                                     {2026, 3, 1},
                                                     true,
                                                     CCDataStatus::available,
                                                     u"연중 9주일"_s},
                                         InstantCase{"Saturday",
                                                     u"2026-03-07T03:00:00Z"_s,
                                                     {2026, 3, 7},
                                                     {2026, 3, 8},
                                                     false,
                                                     CCDataStatus::available,
                                                     u"연중 10주일"_s},
                                         InstantCase{"LastSundayOfTheYear",
                                                     u"2026-12-27T01:00:00Z"_s,
                                                     {2026, 12, 27},
                                                     {2026, 12, 27},
                                                     true,
                                                     CCDataStatus::available,
                                                     u"연중 52주일"_s},
                                         InstantCase{"MondayBeforeASundayOfTheNextYear",
                                                     u"2026-12-28T01:00:00Z"_s,
                                                     {2026, 12, 28},
                                                     {2027, 1, 3},
                                                     false,
                                                     CCDataStatus::yearPreparing,
                                                     QString()},
                                         InstantCase{"NewYearInSeoulWhileStillTheOldYearInUtc",
                                                     u"2026-12-31T15:30:00Z"_s,
                                                     {2027, 1, 1},
                                                     {2027, 1, 3},
                                                     false,
                                                     CCDataStatus::yearPreparing,
                                                     QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- notices

struct Expected {
    QString id;
    CCAuxiliaryTiming timing;
};

// The order of the notices counts, not just their presence. An ASSERT in here leaves only this
// function, so the calling test goes on to its next case.
void expectNotices(const CCSnapshot& s, const QList<Expected>& expected, const char* when) {
    QList<Expected> got;
    for (const auto& notice : s.auxiliaryNotices) got.append({notice.id, notice.timing});
    ASSERT_EQ(got.size(), expected.size()) << when;
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i].id) << when;
        EXPECT_EQ(got[i].timing, expected[i].timing) << when << " " << got[i].id.toStdString();
    }
}

TEST(CalendarSnapshot, PeriodNoticesFollowTodayAndTheComingSunday) {
    const auto engine = engineOf(CalendarFixtureBuilder().mutated([](auto& t) {
        // Wednesday to the following Tuesday, and one that begins on a Sunday.
        CalendarFixtureBuilder::addPeriod(t, u"retreat-week"_s, CCObservance(u"retreat"_s, u"수련회"_s),
                                          {2026, 3, 4}, {2026, 3, 10});
        CalendarFixtureBuilder::addPeriod(t, u"choir-week"_s, CCObservance(u"choir"_s, u"성가대 주간"_s),
                                          {2026, 3, 8}, {2026, 3, 9});
    }));
    using enum CCAuxiliaryTiming;
    // retreat-week starts on Wednesday 4 March and is announced on the Monday before. choir-week
    // starts on Sunday 8 March and is missing on Monday and Thursday: a period that begins on the
    // coming Sunday is not announced ahead. Only the first day counts as today; later days up to
    // the last are ongoing, so on the 10th retreat-week is ongoing and on the 11th it is gone.
    const struct {
        const char* when;
        int day;
        QList<Expected> notices;
    } cases[] = {
        {"Monday before", 2, {{u"retreat-week"_s, upcoming}}},
        {"first day", 4, {{u"retreat-week"_s, today}}},
        {"Thursday", 5, {{u"retreat-week"_s, ongoing}}},
        {"Sunday", 8, {{u"retreat-week"_s, ongoing}, {u"choir-week"_s, today}}},
        {"last day", 10, {{u"retreat-week"_s, ongoing}}},
        {"day after", 11, {}},
    };
    for (const auto& c : cases)
        expectNotices(engine.snapshot(seoulNoon(3, c.day), allShown()), c.notices, c.when);
}

CCCalendarData observancesWeek() {
    return CalendarFixtureBuilder().mutated([](auto& t) {
        auto& sunday = CalendarFixtureBuilder::day(t, {2026, 3, 8});
        sunday.baseObservanceID = u"lent-3"_s;
        const CCObservance mission(u"mission"_s, u"선교주일"_s);
        // Each entry tries one rule. mission stands twice and must appear once; same-name has its
        // own identifier but the name of the season; lent-3 has the identifier of the base
        // observance under another name.
        sunday.commemorations = {mission, mission, CCObservance(u"same-name"_s, sunday.baseSeason),
                                 CCObservance(u"lent-3"_s, u"사순절 셋째 주일"_s)};
        // This Wednesday has the base observance prayer, and the period added after it covers the
        // same day with the same observance. The notices therefore hold prayer-week and no
        // prayer-2026-03-04, while b-day keeps its own.
        CalendarFixtureBuilder::addDay(
            t, CalendarFixtureBuilder::dayRecord({2026, 3, 4}, u"수요 기도회"_s, u"prayer"_s,
                                                 {CCObservance(u"b-day"_s, u"창립기념일"_s)}));
        // Its own notice speaks for the Wednesday's base observance.
        CalendarFixtureBuilder::addPeriod(t, u"prayer-week"_s, CCObservance(u"prayer"_s, u"기도 주간"_s),
                                          {2026, 3, 4}, {2026, 3, 4});
    });
}

TEST(CalendarSnapshot, CommemorationsLeaveOutTheBaseAndRepeats) {
    const auto engine = engineOf(observancesWeek());
    const auto sunday = engine.snapshot(seoulNoon(3, 8), allShown());
    // Four entries go in and one comes out: the second mission is a repeat, same-name matches the
    // season by its text, and lent-3 matches the base by its identifier.
    EXPECT_EQ(sunday.commemorations, QList<CCObservance>{CCObservance(u"mission"_s, u"선교주일"_s)});
    // On the Sunday, what the badge shows is no notice; the one named like the season is.
    expectNotices(sunday, {{u"same-name-2026-03-08"_s, CCAuxiliaryTiming::today}}, "Sunday");
}

TEST(CalendarSnapshot, DayRecordNoticesFromTodayUntilTheSundayInDateThenIdentifierOrder) {
    const auto engine = engineOf(observancesWeek());
    // Both notices start on 4 March, so the identifier decides and b-day comes before prayer-week.
    // The Sunday's same-name is not in the list, as it is not announced ahead.
    expectNotices(engine.snapshot(seoulNoon(3, 2), allShown()),
                  {{u"b-day-2026-03-04"_s, CCAuxiliaryTiming::upcoming},
                   {u"prayer-week"_s, CCAuxiliaryTiming::upcoming}},
                  "Monday");
    const auto wednesday = engine.snapshot(seoulNoon(3, 4), allShown());
    expectNotices(
        wednesday,
        {{u"b-day-2026-03-04"_s, CCAuxiliaryTiming::today}, {u"prayer-week"_s, CCAuxiliaryTiming::today}},
        "Wednesday");
    // A notice for a single day starts and ends on that day.
    EXPECT_EQ(wednesday.auxiliaryNotices.first().start, (CCLocalDate{2026, 3, 4}));
    EXPECT_EQ(wednesday.auxiliaryNotices.first().end, (CCLocalDate{2026, 3, 4}));
    // By Thursday the 4th is past, and what the coming Sunday holds waits until that day.
    expectNotices(engine.snapshot(seoulNoon(3, 5), allShown()), {}, "Thursday");
}

TEST(CalendarSnapshot, ImportanceFilterAppliesToCommemorationsAndNotices) {
    const auto engine = engineOf(observancesWeek());
    CCSettings settings = allShown();
    // The list of important identifiers is still empty here, so this mode lets nothing through on
    // any of the three days.
    settings.displayMode = CCDisplayMode::important;
    for (int day : {2, 4, 8}) {
        const auto s = engine.snapshot(seoulNoon(3, day), settings);
        EXPECT_TRUE(s.commemorations.isEmpty()) << day;
        EXPECT_TRUE(s.auxiliaryNotices.isEmpty()) << day;
    }
    // The filter looks at the observance's identifier, not the notice's: b-day lets
    // b-day-2026-03-04 through, while prayer-week stays out because its observance, prayer, is not
    // listed.
    settings.importantIDs = {u"mission"_s, u"b-day"_s};
    EXPECT_EQ(engine.snapshot(seoulNoon(3, 8), settings).commemorations.size(), 1);
    expectNotices(engine.snapshot(seoulNoon(3, 2), settings),
                  {{u"b-day-2026-03-04"_s, CCAuxiliaryTiming::upcoming}}, "Monday, important only");
}

TEST(CalendarSnapshot, APeriodNoticeWinsOverADayNoticeOfTheSameIdentifier) {
    const auto engine = engineOf(CalendarFixtureBuilder().mutated([](auto& t) {
        CalendarFixtureBuilder::addDay(
            t, CalendarFixtureBuilder::dayRecord({2026, 3, 4}, u"수요일"_s, std::nullopt,
                                                 {CCObservance(u"b-day"_s, u"창립기념일"_s)}));
        // The period's identifier is the one that the notice for 4 March would get, observance and
        // date joined. The two lie on different days, so only the identifier can make them clash,
        // and the period's concert is what remains.
        CalendarFixtureBuilder::addPeriod(t, u"b-day-2026-03-04"_s, CCObservance(u"concert"_s, u"음악회"_s),
                                          {2026, 3, 3}, {2026, 3, 3});
    }));
    const auto s = engine.snapshot(seoulNoon(3, 2), allShown());
    ASSERT_EQ(s.auxiliaryNotices.size(), 1);
    EXPECT_EQ(s.auxiliaryNotices.first().observance.id, u"concert"_s);
}

TEST(CalendarSnapshot, DaysBeforeASundayOfAnUncoveredYearStillGiveNotices) {
    // 28 December 2026 is a Monday and its coming Sunday is 3 January 2027. The table ends before
    // that Sunday but still holds the days leading up to it.
    const auto engine = engineOf(CalendarFixtureBuilder().mutated([](auto& t) {
        CalendarFixtureBuilder::addDay(
            t, CalendarFixtureBuilder::dayRecord({2026, 12, 28}, u"월요일"_s, u"year-end"_s));
        CalendarFixtureBuilder::addDay(
            t, CalendarFixtureBuilder::dayRecord({2026, 12, 31}, u"송구영신"_s, u"watchnight"_s));
    }));
    // Lectionary mode is needed here: in existing mode the reading would report that mode instead
    // of the year being prepared.
    const auto s = engine.snapshot(seoulNoon(12, 28), allShown(CCVerseMode::lectionary));
    EXPECT_EQ(s.dataStatus, CCDataStatus::yearPreparing);
    EXPECT_EQ(s.reading,
              CCSelectedReading::empty(CCReadingSelectionStatus::yearPreparing, CCReadingKind::gospel));
    expectNotices(s,
                  {{u"year-end-2026-12-28"_s, CCAuxiliaryTiming::today},
                   {u"watchnight-2026-12-31"_s, CCAuxiliaryTiming::upcoming}},
                  "last Monday");
    // The notice takes its name from the text given to dayRecord beside the identifier watchnight.
    EXPECT_EQ(s.auxiliaryNotices.last().observance.name, u"송구영신"_s);
}

// The last days of 2026 and the first of 2027, each year in its own table; a period at the end
// of one and at the start of the other.
struct TurnOfTheYear {
    // year-end-week begins on Sunday 27 December, so on the Monday after it is already ongoing,
    // and it ends with the year.
    CCCalendarEngine old = engineOf(CalendarFixtureBuilder(2026).mutated([](auto& t) {
        CalendarFixtureBuilder::addDay(
            t, CalendarFixtureBuilder::dayRecord({2026, 12, 31}, u"송구영신"_s, u"watchnight"_s));
        CalendarFixtureBuilder::addPeriod(t, u"year-end-week"_s, CCObservance(u"year-end"_s, u"송년 주간"_s),
                                          {2026, 12, 27}, {2026, 12, 31});
    }));
    // prayer-days begins on Saturday 2 January, one day before the coming Sunday, so it can be
    // announced from the Monday on. A start on Sunday the 3rd would not be.
    CCCalendarEngine next = engineOf(CalendarFixtureBuilder(2027).mutated([](auto& t) {
        CalendarFixtureBuilder::addDay(t, CalendarFixtureBuilder::dayRecord({2027, 1, 1}, u"새해"_s, u"new-year"_s));
        CalendarFixtureBuilder::addPeriod(t, u"prayer-days"_s, CCObservance(u"prayer"_s, u"신년 기도회"_s),
                                          {2027, 1, 2}, {2027, 1, 9});
    }));
};

TEST(CalendarSnapshot, AWeekAcrossTwoYearsTakesTheSundayAndEachDayFromTheYearThatHoldsIt) {
    const TurnOfTheYear years;
    const QTimeZone& seoul = CCCalendarEngine::seoulTimeZone();
    const std::vector<CCCalendarEngine> both{years.old, years.next};
    using enum CCAuxiliaryTiming;
    const struct {
        const char* when;
        QDateTime instant;
        // The engines may be both years, either one or none. With none the snapshot still comes
        // back, with the year being prepared and no notices.
        std::vector<CCCalendarEngine> engines;
        CCDataStatus status;
        QString season;
        QList<Expected> notices;
    } cases[] = {
        {"Monday 28 December, both years", seoulNoon(12, 28), both, CCDataStatus::available, u"연중 1주일"_s,
         {{u"year-end-week"_s, ongoing},
          {u"watchnight-2026-12-31"_s, upcoming},
          {u"new-year-2027-01-01"_s, upcoming},
          {u"prayer-days"_s, upcoming}}},
        {"Thursday 31 December, both years", seoulNoon(12, 31), both, CCDataStatus::available, u"연중 1주일"_s,
         {{u"year-end-week"_s, ongoing},
          {u"watchnight-2026-12-31"_s, today},
          {u"new-year-2027-01-01"_s, upcoming},
          {u"prayer-days"_s, upcoming}}},
        {"Friday 1 January, both years", seoulNoon(1, 1, 2027), both, CCDataStatus::available, u"연중 1주일"_s,
         {{u"new-year-2027-01-01"_s, today}, {u"prayer-days"_s, upcoming}}},
        // Without the next year its Sunday is being prepared, and the old year's days still speak.
        {"Monday 28 December, the old year alone", seoulNoon(12, 28), {years.old}, CCDataStatus::yearPreparing, {},
         {{u"year-end-week"_s, ongoing}, {u"watchnight-2026-12-31"_s, upcoming}}},
        {"Monday 28 December, the new year alone", seoulNoon(12, 28), {years.next}, CCDataStatus::available,
         u"연중 1주일"_s, {{u"new-year-2027-01-01"_s, upcoming}, {u"prayer-days"_s, upcoming}}},
        {"Monday 28 December, no year", seoulNoon(12, 28), {}, CCDataStatus::yearPreparing, {}, {}},
    };
    for (const auto& c : cases) {
        // The static form takes the zone as an argument, since an empty list has no engine to
        // supply one. It asks the engine that holds the Sunday for season and reading, and gathers
        // notices from each engine in date order: with both years, 27 and 31 December come before
        // 1 and 2 January.
        const auto s = CCCalendarEngine::snapshot(c.instant, allShown(CCVerseMode::lectionary), c.engines, seoul);
        // The Sunday follows from the instant and the zone alone, so it is the same in each case,
        // even with no engine at all.
        EXPECT_EQ(s.sunday, (CCLocalDate{2027, 1, 3})) << c.when;
        EXPECT_EQ(s.dataStatus, c.status) << c.when;
        EXPECT_EQ(s.baseSeason, c.season) << c.when;
        EXPECT_EQ(s.reading.status, c.status == CCDataStatus::available ? CCReadingSelectionStatus::selected
                                                                        : CCReadingSelectionStatus::yearPreparing)
            << c.when;
        expectNotices(s, c.notices, c.when);
    }
}

// ---- reading

TEST(CalendarSnapshot, ReadingFollowsTheVerseMode) {
    const auto engine = engineOf(CalendarFixtureBuilder().build());
    const auto existing =
        engine.snapshot(seoulNoon(3, 1), allShown(CCVerseMode::existing, CCReadingKind::psalm));
    // An empty reading still tells which kind was asked for, here psalm, so the kind is part of
    // the comparison.
    EXPECT_EQ(existing.reading,
              CCSelectedReading::empty(CCReadingSelectionStatus::existingMode, CCReadingKind::psalm));

    // 3 March is a Tuesday, so this is the reading of Sunday 8 March and not of the day itself.
    const auto lectionary = engine.snapshot(seoulNoon(3, 3), allShown(CCVerseMode::lectionary));
    EXPECT_EQ(lectionary.reading.status, CCReadingSelectionStatus::selected);
    EXPECT_EQ(lectionary.reading.bundleID, u"sunday"_s);
    // The original notation keeps the whole slot, while the selected one holds just the
    // alternative that is read.
    EXPECT_EQ(lectionary.reading.originalNotation, CalendarFixtureBuilder::notation(CCReadingKind::gospel));
    EXPECT_EQ(lectionary.reading.selectedAlternativeNotation, u"마가복음 1:9-15"_s);
    ASSERT_EQ(lectionary.reading.ranges.size(), 1);
    // The numbers are start chapter and verse, then end chapter and verse: 1:9-15 becomes 1, 9, 1,
    // 15, with no partial verse.
    EXPECT_EQ(lectionary.reading.ranges.first(),
              (CCReadingRange{u"Mark"_s, u"마가복음"_s, 1, 9, 1, 15, false}));
}

TEST(CalendarSnapshot, IsComputedInFullWhenTheCalendarIsOff) {
    const auto engine = engineOf(CalendarFixtureBuilder().build());
    CCSettings off = allShown(CCVerseMode::lectionary);
    // Turning the calendar off changes only the flag in the snapshot. The reading is still
    // selected, so whoever shows a snapshot has to look at isEnabled.
    off.isEnabled = false;
    const auto s = engine.snapshot(seoulNoon(3, 1), off);
    EXPECT_FALSE(s.isEnabled);
    EXPECT_EQ(s.reading.status, CCReadingSelectionStatus::selected);
    EXPECT_TRUE(engine.snapshot(seoulNoon(3, 1), allShown()).isEnabled);
}

TEST(CalendarSnapshot, ClockIsReadForTheInstant) {
    const auto engine = engineOf(CalendarFixtureBuilder().build());
    // 16:00 UTC on Saturday is 01:00 on Sunday in Seoul, so the clock's instant goes through the
    // same change of zone as one passed directly.
    ManualClock clock(utc(u"2026-02-28T16:00:00Z"_s));
    const auto s = engine.snapshot(clock, allShown());
    EXPECT_EQ(s.today, (CCLocalDate{2026, 3, 1}));
    EXPECT_TRUE(s.isTodaySunday);
}

TEST(CalendarSnapshot, NextRefreshIsTheFollowingMidnightInSeoul) {
    const auto engine = engineOf(CalendarFixtureBuilder().build());
    // Midnight in Seoul is 15:00 UTC. At exactly that moment the answer is a full day later, so a
    // timer set from it does not fire again at once; half a second before midnight the answer is
    // that same midnight.
    const struct {
        const char* instant;
        const char* next;
    } cases[] = {
        {"2026-02-28T15:00:00.000Z", "2026-03-01T15:00:00.000Z"},  // exactly midnight: the next one
        {"2026-03-01T14:59:59.000Z", "2026-03-01T15:00:00.000Z"},
        {"2026-03-01T14:59:59.500Z", "2026-03-01T15:00:00.000Z"},
        {"2026-12-31T03:00:00.000Z", "2026-12-31T15:00:00.000Z"},  // into the next year
    };
    for (const auto& c : cases) {
        // QDateTime compares instants, so the result may be given in Seoul time or in UTC.
        EXPECT_EQ(engine.nextRefreshDate(utc(QString::fromLatin1(c.instant))),
                  utc(QString::fromLatin1(c.next)))
            << c.instant;
    }
}

}  // namespace
}  // namespace vm
