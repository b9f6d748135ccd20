/*
 * Checks which calendar tables the engine refuses, with what error, and which it loads. Both
 * parameterized suites start from a freshly built 2026 table, apply a small change to it and pass
 * the result to engineFor, so a different outcome can be traced to that change. AsBuilt proves
 * that the unchanged table loads, and the refusal cases rest on that. Some cases break two rules
 * at once to pin the order of the checks. The two plain tests at the end look at a loaded engine:
 * its list of observances and its lookup by date.
 */
#include <gtest/gtest.h>

#include <variant>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "DividaRazaderoRav/CCLectionary.h"
#include "DividaRazaderoRav/CCReferenceParser.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::CalendarFixtureBuilder;
using Change = std::function<void(CCCalendarData&)>;

// 1 January 2026 is a Thursday, so the Sundays run from 4 January to 27 December, 52 in all.
// Changing the year means recomputing these dates and the literal dates in the cases below.
constexpr CCLocalDate kFirstSunday{2026, 1, 4};
constexpr CCLocalDate kMarchFirst{2026, 3, 1};
constexpr CCLocalDate kLastSunday{2026, 12, 27};

// Gives a reference into the table, so the changes below edit the record in place.
CCDayRecord& firstSunday(CCCalendarData& t) {
    return CalendarFixtureBuilder::day(t, kFirstSunday);
}
// Indexes without a check, so call it only while the first Sunday still has a bundle with a
// reading. The mismatch cases rely on this slot having the notation 사무엘하 11:1-15 (16-25).
CCReadingSlot& firstSlot(CCCalendarData& t) {
    return firstSunday(t).bundles[0].readings[0];
}

// Gives the period a fixed observance, for cases where only the period's ID or dates matter. The
// ID belongs to the period, not to the observance: periods "p" and "q" can both be a "retreat".
void addPeriod(CCCalendarData& t, const QString& id, CCLocalDate start, CCLocalDate end) {
    CalendarFixtureBuilder::addPeriod(t, id, CCObservance(u"retreat"_s, u"수련회"_s), start, end);
}

Result<CCCalendarEngine> engineFor(const CCCalendarData& table) {
    return CCCalendarEngine::fromData(table, CCCalendarEngine::seoulTimeZone());
}

CCCalendarError invalidData(const QString& message) {
    return CCCalendarError::invalidData(message);
}

// One change to the valid table and the error it must cause. The name becomes part of the test
// name, so it has to be unique in its suite and made of letters, digits or underscores.
struct MutationCase {
    const char* name;
    Change change;
    // Holds either error type because a notation the parser rejects comes back as its own
    // CCReferenceError, not wrapped in a calendar error.
    std::variant<CCCalendarError, CCReferenceError> error;
};

class SingleMutation : public testing::TestWithParam<MutationCase> {};

TEST_P(SingleMutation, IsRefusedWithItsError) {
    const auto& c = GetParam();
    const auto engine = engineFor(CalendarFixtureBuilder().mutated(c.change));
    // Must be an ASSERT: the lines below read the error, which exists only when loading failed.
    ASSERT_FALSE(engine);
    if (const auto* expected = std::get_if<CCCalendarError>(&c.error)) {
        // The error type is checked before its value. A null pointer here means the other kind of
        // error came back, and the ASSERT stops the test before the pointer is dereferenced.
        const auto* got = engine.error().as<CCCalendarError>();
        ASSERT_TRUE(got) << engine.error().description().toStdString();
        EXPECT_EQ(*got, *expected);
    } else {
        const auto* got = engine.error().as<CCReferenceError>();
        ASSERT_TRUE(got) << engine.error().description().toStdString();
        EXPECT_EQ(*got, std::get<CCReferenceError>(c.error));
    }
}

// The stored alternatives must match what the notation parses to, in notices, ranges and number.
// For 사무엘하 11:1-15 (16-25), an end verse of 16 in place of 15 is a mismatch, and so is a lost
// notice. A notation joined with 혹은 gives two alternatives, so storing one of them is refused too.
INSTANTIATE_TEST_SUITE_P(
    ValidYear, SingleMutation,
    testing::Values(
        // The schema is checked before any record, even a broken one.
        MutationCase{"SchemaTwo",
                     [](auto& t) {
                         // The emptied record would by itself give "Empty calendar record", so
                         // getting the schema error shows which check comes first.
                         t.schemaVersion = 2;
                         firstSunday(t).bundles.clear();
                         firstSunday(t).baseSeason.clear();
                     },
                     CCCalendarError(CCCalendarError::Kind::unsupportedSchema)},
        MutationCase{"LeapDayOfACommonYear",
                     [](auto& t) {
                         // 2026 is not divisible by 4, so its February ends on the 28th.
                         firstSunday(t).date = {2026, 2, 29};
                     },
                     invalidData(u"Invalid or duplicate date: 2026-02-29"_s)},
        MutationCase{"MonthThirteen",
                     [](auto& t) {
                         firstSunday(t).date = {2026, 13, 1};
                     },
                     invalidData(u"Invalid or duplicate date: 2026-13-01"_s)},
        MutationCase{"DayZero",
                     [](auto& t) {
                         firstSunday(t).date = {2026, 1, 0};
                     },
                     invalidData(u"Invalid or duplicate date: 2026-01-00"_s)},
        MutationCase{"DateOfTheYearBefore",
                     [](auto& t) {
                         // A real date and a Sunday, exactly a week before the first one of 2026,
                         // so only its year can be the reason for refusal.
                         firstSunday(t).date = {2025, 12, 28};
                     },
                     invalidData(u"Invalid or duplicate date: 2025-12-28"_s)},
        MutationCase{
            "SecondRecordOfADate",
            [](auto& t) { CalendarFixtureBuilder::addDay(t, CalendarFixtureBuilder::day(t, kMarchFirst)); },
            invalidData(u"Invalid or duplicate date: 2026-03-01"_s)},
        MutationCase{"NoSeasonAndNoBundles",
                     [](auto& t) {
                         // Both must go: a record with just one of the two still loads, as the
                         // accepted cases show.
                         firstSunday(t).baseSeason.clear();
                         firstSunday(t).bundles.clear();
                     },
                     invalidData(u"Empty calendar record"_s)},
        MutationCase{"RowIndexEqualToRowCount",
                     [](auto& t) { firstSunday(t).source.rowIndex = t.sourceRowCount; },
                     invalidData(u"Invalid source provenance"_s)},
        MutationCase{"NegativeRowIndex", [](auto& t) { firstSunday(t).source.rowIndex = -1; },
                     invalidData(u"Invalid source provenance"_s)},
        MutationCase{"OtherSourceDigest", [](auto& t) { firstSunday(t).source.rawSHA256 += u'0'; },
                     invalidData(u"Invalid source provenance"_s)},
        MutationCase{"OtherSourceAddress",
                     [](auto& t) { firstSunday(t).source.url = u"https://example.org/x"_s; },
                     invalidData(u"Invalid source provenance"_s)},
        MutationCase{"OtherCheckTime", [](auto& t) { firstSunday(t).source.checkedAt = u"2025-12-01"_s; },
                     invalidData(u"Invalid source provenance"_s)},
        MutationCase{"PeriodFromAnotherSource",
                     [](auto& t) {
                         // The period's dates are valid, so only its source is wrong: periods pass
                         // the same provenance check as day records.
                         addPeriod(t, u"p"_s, {2026, 3, 2}, {2026, 3, 3});
                         t.periods.last().source.url = u"https://example.org/x"_s;
                     },
                     invalidData(u"Invalid source provenance"_s)},
        MutationCase{"RepeatedBundleID",
                     [](auto& t) { firstSunday(t).bundles.append(firstSunday(t).bundles.first()); },
                     invalidData(u"Duplicate bundle ID"_s)},
        // The checks run in order: a record's bundles before the Sundays of the year.
        MutationCase{"RepeatedBundleIDAndMissingSunday",
                     [](auto& t) {
                         firstSunday(t).bundles.append(firstSunday(t).bundles.first());
                         CalendarFixtureBuilder::removeDay(t, kLastSunday);
                     },
                     invalidData(u"Duplicate bundle ID"_s)},
        MutationCase{"TwoGospelsInOneBundle",
                     [](auto& t) {
                         // A reading kind may occur once per bundle. The limit is not per record,
                         // as GospelInTwoBundlesOfOneRecord shows.
                         firstSunday(t).bundles[0].readings.append(
                             CalendarFixtureBuilder::slot(CCReadingKind::gospel, u"요한복음 3:16"_s));
                     },
                     invalidData(u"Duplicate reading slot"_s)},
        MutationCase{"SlotWithoutAlternatives", [](auto& t) { firstSlot(t).alternatives.clear(); },
                     invalidData(u"No reading alternative"_s)},
        MutationCase{"StoredAlternativeMissingANotice",
                     [](auto& t) { firstSlot(t).alternatives[0].notices.clear(); },
                     invalidData(u"Reference/range mismatch: 사무엘하 11:1-15 (16-25)"_s)},
        MutationCase{"StoredRangeDiffers",
                     [](auto& t) { firstSlot(t).alternatives[0].ranges[0].endVerse = 16; },
                     invalidData(u"Reference/range mismatch: 사무엘하 11:1-15 (16-25)"_s)},
        MutationCase{"StoredAlternativeMissing",
                     [](auto& t) { firstSunday(t).bundles[0].readings[3].alternatives.removeLast(); },
                     invalidData(u"Reference/range mismatch: 마가복음 1:9-15 혹은 마가복음 1:9-11"_s)},
        MutationCase{"NotationWithAnAbbreviatedBook",
                     [](auto& t) { firstSlot(t).originalNotation = u"창 1:1"_s; },
                     CCReferenceError::unknownBook(u"창"_s)},
        MutationCase{"NotationThatDoesNotParse", [](auto& t) { firstSlot(t).originalNotation = u"시편 0"_s; },
                     CCReferenceError::invalidNotation(u"시편 0"_s)},
        MutationCase{"PeriodEndingTheDayBeforeItStarts",
                     [](auto& t) {
                         addPeriod(t, u"p"_s, {2026, 3, 5}, {2026, 3, 4});
                     },
                     invalidData(u"Invalid/duplicate period"_s)},
        MutationCase{"PeriodIntoTheNextYear",
                     [](auto& t) {
                         // Start and end are in order and both exist, but the end falls outside
                         // the table's year.
                         addPeriod(t, u"p"_s, {2026, 12, 31}, {2027, 1, 1});
                     },
                     invalidData(u"Invalid/duplicate period"_s)},
        MutationCase{"PeriodOnAnUnrealDate",
                     [](auto& t) {
                         // Compared field by field, 30 February still comes before 2 March, so an
                         // order check alone would let this through.
                         addPeriod(t, u"p"_s, {2026, 2, 30}, {2026, 3, 2});
                     },
                     invalidData(u"Invalid/duplicate period"_s)},
        MutationCase{"PeriodIDRepeated",
                     [](auto& t) {
                         // The two periods are a month apart, so the shared ID is the only
                         // conflict.
                         addPeriod(t, u"p"_s, {2026, 3, 2}, {2026, 3, 3});
                         addPeriod(t, u"p"_s, {2026, 4, 2}, {2026, 4, 3});
                     },
                     invalidData(u"Invalid/duplicate period"_s)},
        MutationCase{"RowUsedByNothing", [](auto& t) { t.sourceRowCount += 1; },
                     invalidData(u"Source rows omitted"_s)},
        MutationCase{"MiddleRowUsedByNothing",
                     [](auto& t) {
                         // Opens a gap inside the range: old row 3 becomes 4, old row 4 becomes 5,
                         // and nothing uses row 3. Comparing only the highest index with the count
                         // would miss it.
                         t.sourceRowCount += 1;
                         for (auto& record : t.days) {
                             if (record.source.rowIndex >= 3)
                                 record.source.rowIndex += 1;
                         }
                     },
                     invalidData(u"Source rows omitted"_s)},
        // A claimed row count far beyond the records must fail at once, without a set of that size.
        MutationCase{"HugeRowCount", [](auto& t) { t.sourceRowCount = 1LL << 52; },
                     invalidData(u"Source rows omitted"_s)},
        MutationCase{"NegativeRowCount",
                     [](auto& t) {
                         // The days are cleared because a row index of 0 or more is already out of
                         // range for a count of -1 and would give the provenance error. With no
                         // days every Sunday is missing as well, so this also shows that rows are
                         // checked before Sundays.
                         t.sourceRowCount = -1;
                         t.days.clear();
                     },
                     invalidData(u"Source rows omitted"_s)},
        MutationCase{"LastSundayOfTheYearMissing",
                     [](auto& t) { CalendarFixtureBuilder::removeDay(t, kLastSunday); },
                     invalidData(u"Sunday omitted: 2026-12-27"_s)},
        MutationCase{"TwoSundaysMissing",
                     [](auto& t) {
                         // Removed latest first, yet the error names 1 March: the earliest missing
                         // Sunday is reported, whatever the order of removal.
                         CalendarFixtureBuilder::removeDay(t, kLastSunday);
                         CalendarFixtureBuilder::removeDay(t, kMarchFirst);
                     },
                     invalidData(u"Sunday omitted: 2026-03-01"_s)}),
    [](const auto& info) { return std::string(info.param.name); });

// A change that must leave the table loadable. It needs no expected error, only a name under the
// same naming rules.
struct AcceptedCase {
    const char* name;
    Change change;
};

class AcceptedVariation : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedVariation, Loads) {
    const auto engine = engineFor(CalendarFixtureBuilder().mutated(GetParam().change));
    // The streamed text is evaluated only if the expectation fails, so error() is not called on a
    // loaded engine.
    EXPECT_TRUE(engine) << engine.error().description().toStdString();
}

// Several of these sit just inside a limit that a refused case crosses, so a check made too strict
// fails here and one made too loose fails above.
INSTANTIATE_TEST_SUITE_P(
    ValidYear, AcceptedVariation,
    testing::Values(
        // Every Sunday's bundle has the id "sunday": the same bundle id in different records.
        AcceptedCase{"AsBuilt", [](auto&) {}},
        AcceptedCase{"EmptySeasonWithABundle", [](auto& t) { firstSunday(t).baseSeason.clear(); }},
        AcceptedCase{"SeasonWithoutBundles", [](auto& t) { firstSunday(t).bundles.clear(); }},
        AcceptedCase{"GospelInTwoBundlesOfOneRecord",
                     [](auto& t) {
                         firstSunday(t).bundles.append(CalendarFixtureBuilder::bundle(
                             u"other"_s, u"다른 읽기"_s, true,
                             {CalendarFixtureBuilder::slot(CCReadingKind::gospel, u"요한복음 3:16"_s)}));
                     }},
        AcceptedCase{"OneDayPeriod",
                     [](auto& t) {
                         // Start and end are both inclusive, so equal dates make a period of one
                         // day; an end one day earlier is refused.
                         addPeriod(t, u"p"_s, {2026, 3, 4}, {2026, 3, 4});
                     }},
        AcceptedCase{"PeriodIDOfABundleAndAnObservance",
                     [](auto& t) {
                         // Period IDs need to be unique only among periods. "sunday" is also a
                         // bundle ID here, and "retreat" is also the ID of that period's own
                         // observance.
                         CalendarFixtureBuilder::addPeriod(t, u"sunday"_s, CCObservance(u"p"_s, u"기간"_s),
                                                           {2026, 3, 4}, {2026, 3, 5});
                         addPeriod(t, u"retreat"_s, {2026, 5, 4}, {2026, 5, 5});
                     }},
        AcceptedCase{"RowUsedTwice",
                     [](auto& t) {
                         CalendarFixtureBuilder::addPeriod(t, u"p"_s, CCObservance(u"p"_s, u"기간"_s),
                                                           {2026, 3, 4}, {2026, 3, 5});
                         // The period now shares row 1 with a day record, and the count drops by
                         // one to give back the row added for the period. Each row must be used at
                         // least once, not exactly once.
                         t.periods.last().source.rowIndex = 1;
                         t.sourceRowCount -= 1;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarValidation, ObservanceListHasTheBuiltInsThenEachFurtherObservanceOnceWithItsFirstNames) {
    const auto table = CalendarFixtureBuilder().mutated([](auto& t) {
        auto& sunday = CalendarFixtureBuilder::day(t, kMarchFirst);
        sunday.baseObservanceID = u"easter"_s;  // built in: keeps its built-in name
        // The first use of "mission" fixes its name as 선교주일. The second entry reuses the built-in
        // ID "easter", so its name 부활 must not appear in the list.
        sunday.commemorations = {CCObservance(u"mission"_s, u"선교주일"_s),
                                 CCObservance(u"easter"_s, u"부활"_s)};
        CalendarFixtureBuilder::day(t, kLastSunday).baseObservanceID = u"local"_s;
        // Repeats "mission" under another name. Days are collected before periods, so the name
        // from 1 March wins and no second entry is added.
        CalendarFixtureBuilder::addPeriod(t, u"p"_s, CCObservance(u"mission"_s, u"선교 주간"_s), {2026, 3, 2},
                                          {2026, 3, 6});
        addPeriod(t, u"q"_s, {2026, 4, 2}, {2026, 4, 3});
    });
    const auto engine = engineFor(table);
    ASSERT_TRUE(engine) << engine.error().description().toStdString();
    // Order matters in this comparison: the built-ins, then "mission" from 1 March, "local" from
    // 27 December and "retreat" from period "q". The name of "local" is the one the fixture gave
    // that Sunday, since the test changes only its ID.
    auto expected = CCImportantObservance::defaults();
    expected.append(CCObservance(u"mission"_s, u"선교주일"_s));
    expected.append(CCObservance(u"local"_s, u"연중 52주일"_s));
    expected.append(CCObservance(u"retreat"_s, u"수련회"_s));
    EXPECT_EQ(engine->availableObservances(), expected);
    EXPECT_EQ(engine->dataVersion(), table.dataVersion);
}

TEST(CalendarValidation, IndexesRecordsByDate) {
    const auto table = CalendarFixtureBuilder().build();
    const auto engine = engineFor(table);
    ASSERT_TRUE(engine);
    // Counting from 4 January as index 0, 1 March is eight weeks later and so has index 8.
    EXPECT_EQ(engine->record(kMarchFirst), table.days.at(8));
    // A Monday without a record gives an empty result, not the record of the Sunday before.
    EXPECT_EQ(engine->record({2026, 3, 2}), std::nullopt);
}

}  // namespace
}  // namespace vm
