/*
 * Checks how one reading is picked from a day's bundles, and how the built-in observances and a
 * day's observance list are ordered. The table of cases fixes which bundle wins, and the selector
 * tests after it look at what the winning slot hands over: notation, ranges, notices and status.
 * Slots are built by CalendarFixtureBuilder from notation text, so expected ranges are taken from
 * the built slot instead of being spelled out. The tests build their own bundles and records and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "DividaRazaderoRav/CCLectionary.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::CalendarFixtureBuilder;

// The name is derived from the ID, so bundle "A" is called "A 이름". A later test expects exactly
// that text as the reading's bundleName.
CCReadingBundle bundle(const QString& id, bool dedicated, QList<CCReadingSlot> readings) {
    return CalendarFixtureBuilder::bundle(id, id + u" 이름"_s, dedicated, std::move(readings));
}
CCReadingSlot gospel(const QString& notation = u"요한복음 3:16"_s) {
    return CalendarFixtureBuilder::slot(CCReadingKind::gospel, notation);
}
CCReadingSlot psalm() {
    return CalendarFixtureBuilder::slot(CCReadingKind::psalm, u"시편 23"_s);
}

// One row of the selection table. An empty bundleID means that no bundle is chosen. The name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct SelectionCase {
    const char* name;
    QList<CCReadingBundle> bundles;
    CCReadingKind kind;
    CCReadingSelectionStatus status;
    std::optional<QString> bundleID;
};

class LectionarySelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(LectionarySelection, ChoosesTheBundle) {
    const auto& c = GetParam();
    const auto reading = CCLectionarySelector::select(c.bundles, c.kind);
    EXPECT_EQ(reading.status, c.status);
    EXPECT_EQ(reading.kind, c.kind);
    EXPECT_EQ(reading.bundleID, c.bundleID);
    // With no bundle chosen, the whole value is compared, so a leftover name, notation or range
    // would fail as well as a wrong status.
    if (!c.bundleID) {
        EXPECT_EQ(reading, CCSelectedReading::empty(CCReadingSelectionStatus::kindMissing, c.kind));
    }
}

// Having the kind comes first, then dedication, then position. In the second row A is dedicated
// but has just a psalm, so a request for the gospel goes on to B. In the third row neither is
// dedicated, and A wins by coming first.
INSTANTIATE_TEST_SUITE_P(
    Bundles, LectionarySelection,
    testing::Values(
        SelectionCase{"DedicatedWinsOverEarlier",
                      {bundle(u"A"_s, false, {gospel()}), bundle(u"B"_s, true, {gospel()})},
                      CCReadingKind::gospel,
                      CCReadingSelectionStatus::selected,
                      u"B"_s},
        SelectionCase{"DedicatedWithoutTheKindIsPassedOver",
                      {bundle(u"A"_s, true, {psalm()}), bundle(u"B"_s, false, {gospel()})},
                      CCReadingKind::gospel,
                      CCReadingSelectionStatus::selected,
                      u"B"_s},
        SelectionCase{"EarlierOfTheSameDedicationWins",
                      {bundle(u"A"_s, false, {gospel()}), bundle(u"B"_s, false, {gospel()})},
                      CCReadingKind::gospel,
                      CCReadingSelectionStatus::selected,
                      u"A"_s},
        SelectionCase{"KindMissing",
                      {bundle(u"A"_s, true, {gospel()})},
                      CCReadingKind::psalm,
                      CCReadingSelectionStatus::kindMissing,
                      std::nullopt},
        SelectionCase{
            "NoBundles", {}, CCReadingKind::first, CCReadingSelectionStatus::kindMissing, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The word "혹은" separates alternatives, so this slot has two, and the first is "룻기 1:1-5a, 7". Its
// comma makes two ranges, verses 1 to 5 and verse 7. The second gospel slot must add nothing.
TEST(LectionarySelector, ReadsTheFirstAlternativeOfTheFirstSlotOfTheKind) {
    const auto slot = CalendarFixtureBuilder::slot(CCReadingKind::gospel, u"룻기 1:1-5a, 7 혹은 시편 23"_s);
    const auto reading = CCLectionarySelector::select(
        {bundle(u"A"_s, false, {slot, gospel(u"요한복음 1:1"_s)})}, CCReadingKind::gospel);
    EXPECT_EQ(reading.status, CCReadingSelectionStatus::selected);
    EXPECT_EQ(reading.bundleName, u"A 이름"_s);
    // The original notation keeps the full text, including the alternative that was not taken.
    EXPECT_EQ(reading.originalNotation, slot.originalNotation);
    EXPECT_EQ(reading.selectedAlternativeNotation, u"룻기 1:1-5a, 7"_s);
    EXPECT_EQ(reading.ranges, slot.alternatives.first().ranges);
    EXPECT_EQ(reading.ranges.size(), 2);
    // The letter in "5a" stands for part of a verse, which brings one notice for the reading, not
    // one for each range.
    EXPECT_EQ(reading.notices, QStringList{QString::fromUtf16(CCReferenceParser::kPartialVerseNotice)});
}

// The kind is present here, so the status differs from kindMissing and the bundle is still named.
TEST(LectionarySelector, SlotWithoutUsableRangesIsReferenceUnavailable) {
    // Emptying the list after the slot is built leaves its original notation in place. The reading
    // can still report that text, while the selected alternative has no value.
    auto noAlternatives = gospel();
    noAlternatives.alternatives.clear();
    auto reading =
        CCLectionarySelector::select({bundle(u"A"_s, true, {noAlternatives})}, CCReadingKind::gospel);
    EXPECT_EQ(reading.status, CCReadingSelectionStatus::referenceUnavailable);
    EXPECT_EQ(reading.bundleID, u"A"_s);
    EXPECT_EQ(reading.originalNotation, noAlternatives.originalNotation);
    EXPECT_EQ(reading.selectedAlternativeNotation, std::nullopt);

    // Here an alternative exists but has no ranges. Its notation and its partial-verse notice are
    // still passed on.
    auto noRanges = CalendarFixtureBuilder::slot(CCReadingKind::gospel, u"룻기 1:1a"_s);
    noRanges.alternatives.first().ranges.clear();
    reading = CCLectionarySelector::select({bundle(u"A"_s, true, {noRanges})}, CCReadingKind::gospel);
    EXPECT_EQ(reading.status, CCReadingSelectionStatus::referenceUnavailable);
    EXPECT_EQ(reading.selectedAlternativeNotation, u"룻기 1:1a"_s);
    EXPECT_TRUE(reading.ranges.isEmpty());
    EXPECT_EQ(reading.notices.size(), 1);
}

TEST(ImportantObservances, TwentyFiveBuiltInsInTheirOrder) {
    const auto& list = CCImportantObservance::defaults();
    ASSERT_EQ(list.size(), 25);
    // The IDs form a set, so a count of 25 also proves that no two observances share an ID.
    EXPECT_EQ(CCImportantObservance::defaultIDs().size(), 25u);
    EXPECT_EQ(list.first(), CCObservance(u"new-year-sunday"_s, u"신년주일"_s, u"신년주일"_s));
    EXPECT_EQ(list.at(2).name, u"성회수요일(사순절 시작)"_s);
    EXPECT_EQ(list.last(), CCObservance(u"baptism"_s, u"세례주일"_s, u"세례주일"_s));
}

TEST(DayObservanceList, BaseObservanceComesFirstWithItsBuiltInName) {
    const CCObservance commemoration(u"easter"_s, u"다른 이름"_s);
    auto record =
        CalendarFixtureBuilder::dayRecord({2026, 4, 5}, u"부활절 첫째 주일"_s, u"easter"_s, {commemoration});
    // The ID "easter" is looked up among the built-ins and gives the name "부활주일", while the
    // record's own season text becomes the original name. The commemoration with the same ID is
    // kept as a second entry, not merged.
    EXPECT_EQ(dayObservanceList(record),
              (QList<CCObservance>{CCObservance(u"easter"_s, u"부활주일"_s, u"부활절 첫째 주일"_s),
                                   commemoration}));

    // An ID that is not built in has no name to look up, so the season text serves as both name
    // and original name.
    record.baseObservanceID = u"local-feast"_s;
    EXPECT_EQ(dayObservanceList(record).first(),
              CCObservance(u"local-feast"_s, u"부활절 첫째 주일"_s, u"부활절 첫째 주일"_s));

    // Without a base ID the season text makes no entry, and the commemorations stand alone.
    record.baseObservanceID.reset();
    EXPECT_EQ(dayObservanceList(record), QList<CCObservance>{commemoration});
}

}  // namespace
}  // namespace vm
