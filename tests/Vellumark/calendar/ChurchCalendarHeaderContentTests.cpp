/*
 * Table-driven tests pin the two texts made from a church calendar snapshot: the one-line summary
 * from churchCalendarPrimaryLine and the optional badge from upcomingSundayBadgeContent. Snapshots
 * are filled in by hand, with today as an ordinary field, so the results don't depend on the day
 * the tests run. Expected strings are exact, including the " · " separator, so rewording a label
 * means changing the rows too.
 */
#include <gtest/gtest.h>

#include "Vellumark/calendar/ChurchCalendarHeaderContent.h"
#include "Vellumark/calendar/PagesChurchCalendarSettingsStore.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

CCObservance observance(const QString& id, const QString& name) {
    return CCObservance(id, name);
}
// The id serves both the notice and the observance inside it. Dates and timing are fixed, so rows
// differ only in what the summary line is built from.
CCAuxiliaryNotice notice(const QString& id, const QString& name) {
    return CCAuxiliaryNotice{id, observance(id, name), {2026, 2, 18}, {2026, 4, 4}, CCAuxiliaryTiming::ongoing};
}

TEST(ChurchCalendarPrimaryLine, SeasonThenEveryOtherNameOnce) {
    struct Case {
        const char* name;
        CCDataStatus status;
        QString season;
        QList<CCObservance> commemorations;
        QList<CCAuxiliaryNotice> notices;
        QString line;
    };
    // The expected order is status prefix, season, commemorations, then notices. Duplicates are
    // found by name, not id: "passion-sunday" and "passion" are different ids, but both are named
    // 고난주일, so the notice's copy is dropped and 고난주간 follows.
    const Case cases[] = {
        {"a season alone", CCDataStatus::available, u"사순절 제3주일"_s, {}, {}, u"사순절 제3주일"_s},
        {"year preparing, the notice stands in for the season", CCDataStatus::yearPreparing, {}, {},
         {notice(u"lent"_s, u"사순절"_s)}, u"해당 연도 교회력 준비 중 · 사순절"_s},
        {"no season and no notice", CCDataStatus::available, {}, {}, {}, u"날짜별 절기명 없음"_s},
        {"no season and no notice, year preparing", CCDataStatus::yearPreparing, {}, {}, {},
         u"해당 연도 교회력 준비 중 · 날짜별 절기명 없음"_s},
        {"a name shared by a commemoration and a notice is listed once, at the commemoration",
         CCDataStatus::available, u"종려주일"_s,
         {observance(u"passion-sunday"_s, u"고난주일"_s)},
         {notice(u"holy-week"_s, u"고난주간"_s), notice(u"passion"_s, u"고난주일"_s)},
         u"종려주일 · 고난주일 · 고난주간"_s},
        {"empty names and the season's own name are skipped", CCDataStatus::available, u"부활주일"_s,
         {observance(u"x"_s, {}), observance(u"easter"_s, u"부활주일"_s)}, {notice(u"y"_s, {})}, u"부활주일"_s},
        {"an empty first notice name gives way to the next", CCDataStatus::available, {}, {},
         {notice(u"a"_s, {}), notice(u"b"_s, u"대림절"_s)}, u"대림절"_s},
    };
    for (const auto& c : cases) {
        CCSnapshot snapshot;
        snapshot.dataStatus = c.status;
        snapshot.baseSeason = c.season;
        snapshot.commemorations = c.commemorations;
        snapshot.auxiliaryNotices = c.notices;
        EXPECT_EQ(churchCalendarPrimaryLine(snapshot), c.line) << c.name;
    }
}

TEST(UpcomingSundayBadgeContent, ShownOnlyWhileEnabledWithASnapshotOrALoadError) {
    // The enabled rows rely on the store's defaults having isEnabled set; if that default changed,
    // they would expect a badge that is switched off.
    CCSettings enabled = PagesChurchCalendarSettingsStore::defaults();
    CCSettings disabled = enabled;
    disabled.isEnabled = false;

    CCSnapshot weekday;
    weekday.today = {2026, 3, 25};
    weekday.sunday = {2026, 3, 29};
    weekday.dataStatus = CCDataStatus::available;
    weekday.baseSeason = u"종려주일"_s;
    weekday.color = CCLiturgicalColor::red;
    CCSnapshot sunday = weekday;
    // The date and the flag are separate fields, so both are set to keep the snapshot consistent.
    sunday.today = sunday.sunday;
    sunday.isTodaySunday = true;
    const QString error = u"교회력 자료를 준비하지 못했습니다: 오류"_s;

    using Content = UpcomingSundayBadgeContent;
    struct Case {
        const char* name;
        CCSettings settings;
        std::optional<CCSnapshot> snapshot;
        std::optional<QString> loadError;
        std::optional<Content> content;
    };
    // The disabled row supplies a snapshot and an error together to show that the setting outranks
    // both. With only an error, the message takes the season's place and there is no colour.
    const Case cases[] = {
        {"disabled, whatever there is", disabled, weekday, error, std::nullopt},
        {"enabled before anything is known", enabled, std::nullopt, std::nullopt, std::nullopt},
        {"a weekday", enabled, weekday, std::nullopt,
         Content{u"다가오는 주일"_s, u"2026.03.29"_s, u"종려주일"_s, CCLiturgicalColor::red}},
        // On the Sunday itself the badge does not call today "coming".
        {"the Sunday itself", enabled, sunday, std::nullopt,
         Content{u"오늘 주일"_s, u"2026.03.29"_s, u"종려주일"_s, CCLiturgicalColor::red}},
        {"only a load error", enabled, std::nullopt, error,
         Content{u"다가오는 주일"_s, u"주일 정보를 준비하고 있습니다"_s, error, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upcomingSundayBadgeContent(c.settings, c.snapshot, c.loadError), c.content) << c.name;
}

}  // namespace
}  // namespace vm
