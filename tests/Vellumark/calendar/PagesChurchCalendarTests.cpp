/*
 * Tests how a church calendar picks its data, refreshes its snapshot at each Seoul midnight and
 * reads its stored settings. The fixtures write pack and library copies into a temporary folder,
 * then build a calendar whose clock and queue are driven by hand, so days pass without waiting.
 * Files must be in place and the clock set before make(), because the load happens during
 * construction. Later fixtures build on the first: one adds a ready calendar that counts its
 * publications, one ships several years, and one uses the real resource files. The settings tests
 * stand apart and use an in-memory store.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DividaRazaderoRav/CCLectionary.h"
#include "Vellumark/calendar/ChurchCalendarHeaderContent.h"
#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/calendar/PagesChurchCalendarSettingsStore.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"
#include "tests/support/DiagnosticsLogCapture.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::CalendarFixtureBuilder;

// Creates the parent folders first, so callers can name a path in a tree that does not exist yet.
// A failed ASSERT leaves this function but not the calling test, which runs on with the failure
// recorded.
void write(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A calendar pair in a folder; `label` becomes the table's data version, to tell copies apart.
QByteArray calendarBytes(const QString& label) {
    // The label changes the encoded bytes too, so an integrity record made for one copy does not
    // match a copy with another label. The mismatched pack case relies on this.
    return CalendarFixtureBuilder().mutated([&](CCCalendarData& t) { t.dataVersion = label; }).encode();
}
// The file names stay those of 2026 whatever year the bytes hold. The two byte arrays are written
// as given, without checking that they match, so a caller can build a broken pair.
void writePair(const QString& folder, const QByteArray& calendar, const QByteArray& integrity) {
    write(QDir(folder).filePath(u"calendar-2026.json"_s), calendar);
    write(QDir(folder).filePath(u"integrity.json"_s), integrity);
}

// The time defaults to noon, which puts the next midnight exactly 12 hours away. Most advances in
// these tests are computed from that.
QDateTime seoul(int year, int month, int day, int hour = 12, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), CCCalendarEngine::seoulTimeZone());
}

// Each test gets its own temporary folder and starts at noon on Wednesday 4 March 2026, Seoul
// time. Nothing is written here, so a test that needs a library or a pack must write it before
// calling make().
class ChurchCalendarFixture : public testing::Test {
protected:
    // Serves both as the pack's folder name and as the content of the pointer file, so the two
    // must stay equal for the pack to be found.
    static constexpr char kPackName[] = "0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E";

    QString support() const { return m_dir.filePath(u"support"_s); }
    QString libraryBundle() const { return m_dir.filePath(u"share/DividaRazaderoRav_DividaRazaderoRav.bundle"_s); }
    QString packRoot() const { return QDir(support()).filePath(u"BasePack"_s); }
    QString packDirectory() const { return QDir(packRoot()).filePath(QString::fromLatin1(kPackName)); }
    // Names the active pack in a file beside the pack folders. The pack's own files are written
    // separately, so a test can have a pack without a pointer or a pointer in the wrong form.
    void pointToPack(const QByteArray& pointer = kPackName) {
        write(QDir(packRoot()).filePath(u"active"_s), pointer);
    }

    // The library folder is passed only if it exists at this moment. Removing it before make()
    // therefore means there is no library at all, while removing it afterwards leaves the calendar
    // with a path to a folder that is gone.
    std::unique_ptr<PagesChurchCalendar> make() {
        return std::make_unique<PagesChurchCalendar>(
            PagesChurchCalendar::Folders{support(), QFileInfo(libraryBundle()).isDir()
                                                        ? std::optional<QString>(libraryBundle())
                                                        : std::nullopt},
            clock, queue);
    }

    QTemporaryDir m_dir;
    // Must be declared before the queue, which takes its address: members are built in this order
    // and destroyed in reverse, so the queue does not outlive the clock.
    ManualClock clock{seoul(2026, 3, 4)};
    ManualMainQueue queue{&clock};
};

// --- Which copy is loaded

TEST_F(ChurchCalendarFixture, LoadsThePacksPairOrTheLibrarysCopyAndAFailingPackIsFinal) {
    const QByteArray library = calendarBytes(u"library"_s);
    const QByteArray pack = calendarBytes(u"pack"_s);
    // The table lacks Sunday 1 March 2026, but its integrity record is later made from these same
    // bytes. The pair therefore matches, and it is the check of the table's rules that has to
    // reject it.
    const QByteArray broken = CalendarFixtureBuilder()
                                  .mutated([](CCCalendarData& t) {
                                      CalendarFixtureBuilder::removeDay(t, CCLocalDate{2026, 3, 1});
                                  })
                                  .encode();
    struct Case {
        const char* name;
        // Runs after the loop has removed all packs and restored an intact library copy, so a row
        // describes only how it departs from that state.
        std::function<void()> arrange;
        QString dataVersion;  // the copy loaded, or empty
        QString loadError;    // the error, or empty
        // Rows that leave this out ask nothing of the log.
        QString logged = {};  // a part of what the diagnostics log holds afterwards
    };
    const QString prefix = PagesChurchCalendar::kLoadErrorPrefix;
    const QString corrupt = prefix + CCCalendarError(CCCalendarError::Kind::corruptResource).description();
    // A pack that is absent, not pointed to or lacking a file of its pair gives way to the
    // library. Once both files are present, a mismatch or a broken rule ends in an error, even
    // though the library copy could have served.
    const Case cases[] = {
        {"no BasePack folder", [] {}, u"library"_s, {}},
        {"BasePack without a pointer", [&] { QDir().mkpath(packDirectory()); }, u"library"_s, {}},
        {"a pointer that is not a UUID", [&] {
             writePair(packDirectory(), pack, CalendarFixtureBuilder::integrityFor(pack));
             pointToPack(QByteArray(kPackName).toLower());  // only the upper-case form is a pointer
         },
         u"library"_s, {}},
        {"the active pack's pair", [&] {
             writePair(packDirectory(), pack, CalendarFixtureBuilder::integrityFor(pack));
             pointToPack();
         },
         u"pack"_s, {}},
        {"a pack with the calendar but no integrity record", [&] {
             // Half a pair counts as no pack, so this row expects the library's copy, unlike the
             // mismatched pair in the next row.
             write(QDir(packDirectory()).filePath(u"calendar-2026.json"_s), pack);
             pointToPack();
         },
         u"library"_s, {}},
        {"a pack pair that does not match, beside an intact library copy", [&] {
             writePair(packDirectory(), pack, CalendarFixtureBuilder::integrityFor(library));
             pointToPack();
         },
         {}, corrupt},
        {"a pack table that breaks a rule names the rule in the diagnostics log", [&] {
             // The load error is built from an invalidData with no details, so the user-facing
             // text stays general and the missing Sunday is named only in the log.
             writePair(packDirectory(), broken, CalendarFixtureBuilder::integrityFor(broken));
             pointToPack();
         },
         {}, prefix + CCCalendarError::invalidData({}).description(), u"Sunday omitted: 2026-03-01"_s},
        {"neither a pack nor the library's copy", [&] { QDir(libraryBundle()).removeRecursively(); }, {},
         prefix + CCCalendarError(CCCalendarError::Kind::resourceMissing).description()},
    };
    for (const auto& c : cases) {
        // The reset has to come before arrange(). Packs from earlier rows would otherwise decide
        // later ones, and the last row deletes the library folder itself.
        QDir(support()).removeRecursively();
        writePair(libraryBundle(), library, CalendarFixtureBuilder::integrityFor(library));
        c.arrange();
        // The capture has to exist before make(), since the load and its log entries happen there.
        test::DiagnosticsLogCapture log;
        const auto calendar = make();
        const auto& engines = calendar->engines();
        // A failed load leaves no engines, so front() is reached only when there is one.
        EXPECT_EQ(engines.empty() ? QString() : engines.front().dataVersion(), c.dataVersion) << c.name;
        EXPECT_EQ(calendar->loadError().value_or(QString()), c.loadError) << c.name;
        EXPECT_TRUE(log.text().contains(c.logged)) << c.name;
        // Loading computes no snapshot; only a failed load leaves no observances to choose.
        EXPECT_FALSE(calendar->snapshot()) << c.name;
        EXPECT_EQ(calendar->availableObservances().isEmpty(), !c.loadError.isEmpty()) << c.name;
    }
}

TEST_F(ChurchCalendarFixture, OffersTheEnginesObservances) {
    const QByteArray library = calendarBytes(u"library"_s);
    writePair(libraryBundle(), library, CalendarFixtureBuilder::integrityFor(library));
    const auto calendar = make();
    EXPECT_EQ(calendar->availableObservances(), calendar->engines().front().availableObservances());
    EXPECT_EQ(calendar->availableObservances().first().id, u"new-year-sunday"_s);
}

// --- Refreshing in virtual time

class ChurchCalendarRefresh : public ChurchCalendarFixture {
protected:
    // The library pair is written before make(), which looks for the folder and loads from it. The
    // first snapshot is left to the tests: none is computed until they call refresh().
    ChurchCalendarRefresh() {
        const QByteArray library = calendarBytes(u"library"_s);
        writePair(libraryBundle(), library, CalendarFixtureBuilder::integrityFor(library));
        calendar = make();
        QObject::connect(calendar.get(), &PagesChurchCalendar::snapshotChanged, [this] { ++published; });
    }

    CCSettings settings = PagesChurchCalendarSettingsStore::defaults();
    // Belongs to the derived fixture, so it is destroyed before the base's clock and queue, which
    // it was given.
    std::unique_ptr<PagesChurchCalendar> calendar;
    // Counts the signals of every calendar connected by this fixture. It is not reset when a test
    // replaces the calendar, and it can still be read after the calendar is gone.
    int published = 0;
};

TEST_F(ChurchCalendarRefresh, AFailedCalendarStaysInert) {
    QDir(libraryBundle()).removeRecursively();
    // A second calendar beside the fixture's own. The fixture's one loaded properly but is never
    // refreshed here, so an idle queue shows that neither has scheduled anything.
    const auto failed = make();
    ASSERT_TRUE(failed->loadError());
    failed->refresh(settings);
    EXPECT_FALSE(failed->snapshot());
    EXPECT_EQ(failed->refreshGeneration(), 0u);
    EXPECT_FALSE(failed->hasRefreshTask());
    EXPECT_TRUE(queue.isIdle());
}

TEST_F(ChurchCalendarRefresh, EachRefreshPublishesAndOnlyTheLatestMidnightTaskRuns) {
    calendar->refresh(settings);
    calendar->refresh(settings);
    // The count rises within refresh() itself, before the queue has moved at all.
    EXPECT_EQ(calendar->refreshGeneration(), 2u);
    EXPECT_EQ(published, 2);
    ASSERT_TRUE(calendar->snapshot());
    EXPECT_EQ(calendar->snapshot()->today, (CCLocalDate{2026, 3, 4}));
    EXPECT_EQ(calendar->snapshot()->sunday, (CCLocalDate{2026, 3, 8}));

    // Noon to midnight: twelve hours. Only the second refresh's task is left to run.
    queue.advance(12 * 3600.0 - 0.001);
    EXPECT_EQ(calendar->refreshGeneration(), 2u);
    queue.advance(0.001);
    EXPECT_EQ(calendar->refreshGeneration(), 3u);
    EXPECT_EQ(calendar->snapshot()->today, (CCLocalDate{2026, 3, 5}));
    // And the chain goes on, night after night.
    queue.advance(24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 4u);
    EXPECT_EQ(calendar->snapshot()->today, (CCLocalDate{2026, 3, 6}));
}

// Each row checks both sides of the expected moment: nothing a millisecond before the delay is
// over, one refresh when it is.
TEST_F(ChurchCalendarRefresh, NextRefreshIsTheNextSeoulMidnightButNeverSoonerThanASecond) {
    struct Case {
        const char* name;
        QDateTime now;
        double delay;
        CCLocalDate nextToday;
    };
    // Half a second before midnight the wait is raised to 1 second, so the refresh comes at
    // 00:00:00.500 on 8 March. At midnight itself the wait is a full day, not zero. In the last
    // row 14:00 UTC is 23:00 in Seoul, which leaves one hour.
    const Case cases[] = {
        {"half a second before midnight", seoul(2026, 3, 7, 23, 59, 59, 500), 1.0, {2026, 3, 8}},
        {"at midnight", seoul(2026, 3, 8, 0, 0, 0), 24 * 3600.0, {2026, 3, 9}},
        // Seoul's midnight is 15:00 in UTC; the computer's own zone plays no part.
        {"given in UTC", QDateTime(QDate(2026, 3, 7), QTime(14, 0), QTimeZone::utc()), 3600.0, {2026, 3, 8}},
    };
    for (const auto& c : cases) {
        // The calendar is shared by the rows and its last refresh has already scheduled another.
        // That task is dropped before the clock is set, which here also moves backwards: the first
        // row ends half a second past midnight and the second starts at midnight.
        calendar->cancelRefreshTask();
        clock.set(c.now);
        calendar->refresh(settings);
        // Taken afresh for each row, because the count goes on from the rows before.
        const quint64 generation = calendar->refreshGeneration();
        queue.advance(c.delay - 0.001);
        EXPECT_EQ(calendar->refreshGeneration(), generation) << c.name;
        queue.advance(0.001);
        EXPECT_EQ(calendar->refreshGeneration(), generation + 1) << c.name;
        EXPECT_EQ(calendar->snapshot()->today, c.nextToday) << c.name;
    }
}

TEST_F(ChurchCalendarRefresh, TheMidnightRefreshKeepsTheSettingsItWasScheduledWith) {
    // Differs from the fixture's settings in the verse mode, so a selected reading after midnight
    // shows which settings the scheduled refresh used.
    CCSettings lectionary = settings;
    lectionary.verseMode = CCVerseMode::lectionary;
    calendar->refresh(lectionary);
    settings.isEnabled = false;  // a later change reaches the calendar only through the next refresh
    // From noon to noon crosses one midnight, so the count goes from 1 to 2.
    queue.advance(24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 2u);
    EXPECT_TRUE(calendar->snapshot()->isEnabled);
    EXPECT_EQ(calendar->snapshot()->reading.status, CCReadingSelectionStatus::selected);
}

TEST_F(ChurchCalendarRefresh, CancellingOrReleasingDropsThePendingRefresh) {
    calendar->refresh(settings);
    ASSERT_TRUE(calendar->hasRefreshTask());
    calendar->cancelRefreshTask();
    EXPECT_FALSE(calendar->hasRefreshTask());
    // Three midnights pass. A task still pending would have raised the count above 1.
    queue.advance(3 * 24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 1u);

    // The chain starts again with the next refresh.
    calendar->refresh(settings);
    // The count of 3 is made of the two direct refreshes and the one midnight after the second.
    queue.advance(24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 3u);

    // A released calendar's task finds nothing to do.
    calendar.reset();
    // The counter belongs to the fixture, so it can be read although the calendar is gone. It
    // stays at 3, one publication for each refresh so far.
    queue.advance(3 * 24 * 3600.0);
    EXPECT_EQ(published, 3);
}

// --- The years of the days from today to the coming Sunday

// The library ships 2026 and 2027; each year's data version ("test-2026.1") names it.
class ChurchCalendarYears : public ChurchCalendarRefresh {
protected:
    // With `matching` false the integrity record is made for the same bytes plus one space. The
    // table itself stays well formed, and only the comparison with its record fails. `change`
    // edits the table before encoding, so the record covers the edit.
    void shipYear(qint64 year, bool matching = true, const std::function<void(CCCalendarData&)>& change = {}) {
        const QByteArray calendar =
            CalendarFixtureBuilder(year).mutated(change ? change : [](CCCalendarData&) {}).encode();
        const auto names = CCResourceBundle::pairNames(year);
        write(QDir(libraryBundle()).filePath(names.calendar), calendar);
        write(QDir(libraryBundle()).filePath(names.integrity),
              CalendarFixtureBuilder::integrityFor(matching ? calendar : calendar + ' '));
    }
    void shipBothYears() {
        // Clears the pair that the base constructor wrote, whose data version is "library".
        QDir(libraryBundle()).removeRecursively();
        shipYear(2026);
        shipYear(2027);
    }
    // A pack whose pair holds `year`, its data version "pack-<year>".
    void installPack(qint64 year) {
        // The pair goes into files named for 2026 even when `year` is 2027 or 2028. The tests
        // expect such a pack to serve its own year, so the year has to come from the table and not
        // from the file name.
        const QByteArray pack = CalendarFixtureBuilder(year)
                                    .mutated([&](CCCalendarData& t) { t.dataVersion = u"pack-%1"_s.arg(year); })
                                    .encode();
        writePair(packDirectory(), pack, CalendarFixtureBuilder::integrityFor(pack));
        pointToPack();
    }
    // The fixture's calendar, made again at `now`, as a restart does.
    void remakeAt(const QDateTime& now) {
        clock.set(now);
        calendar = make();
        QObject::connect(calendar.get(), &PagesChurchCalendar::snapshotChanged, [this] { ++published; });
    }
    // The data versions of the engines serving, or the load error.
    static QStringList serving(const PagesChurchCalendar& calendar) {
        if (calendar.loadError()) return {*calendar.loadError()};
        QStringList versions;
        for (const auto& engine : calendar.engines()) versions << engine.dataVersion();
        return versions;
    }
};

TEST_F(ChurchCalendarYears, ThePacksPairServesTheYearItCoversAndTheShippedYearsTheRest) {
    const QStringList none;
    struct Case {
        const char* name;
        std::optional<qint64> pack;  // the year of the pack's pair, if one is installed
        QDateTime now;
        QStringList serving;
        CCDataStatus status;
    };
    // The years wanted are those of today and of the coming Sunday. On 28 December 2026 that
    // Sunday is 3 January 2027, so both years serve. On 27 December 2027 it is 2 January 2028,
    // which is not shipped: the 2027 engine still serves, but the status is yearPreparing. A year
    // without data is thus a status and not a load error.
    const Case cases[] = {
        {"no pack, Sunday 27 December 2026 a second before midnight", {}, seoul(2026, 12, 27, 23, 59, 59),
         {u"test-2026.1"_s}, CCDataStatus::available},
        // From Monday the week spans two years.
        {"no pack, Monday 28 December 2026 at midnight", {}, seoul(2026, 12, 28, 0, 0, 0),
         {u"test-2026.1"_s, u"test-2027.1"_s}, CCDataStatus::available},
        {"no pack, the same Monday given in UTC", {}, QDateTime(QDate(2026, 12, 27), QTime(15, 0), QTimeZone::utc()),
         {u"test-2026.1"_s, u"test-2027.1"_s}, CCDataStatus::available},
        {"no pack, Friday 1 January 2027", {}, seoul(2027, 1, 1), {u"test-2027.1"_s}, CCDataStatus::available},
        // Before the first year and after the last, nothing serves what is not shipped.
        {"no pack, June 2025", {}, seoul(2025, 6, 1), none, CCDataStatus::yearPreparing},
        {"no pack, Monday 27 December 2027", {}, seoul(2027, 12, 27), {u"test-2027.1"_s},
         CCDataStatus::yearPreparing},
        {"no pack, June 2028", {}, seoul(2028, 6, 1), none, CCDataStatus::yearPreparing},
        {"a 2026 pack, June 2026", 2026, seoul(2026, 6, 1), {u"pack-2026"_s}, CCDataStatus::available},
        {"a 2026 pack, Monday 28 December 2026", 2026, seoul(2026, 12, 28), {u"pack-2026"_s, u"test-2027.1"_s},
         CCDataStatus::available},
        {"a 2026 pack, June 2027", 2026, seoul(2027, 6, 1), {u"test-2027.1"_s}, CCDataStatus::available},
        // A pack made for a later year serves it over the shipped copy.
        {"a 2027 pack, Monday 28 December 2026", 2027, seoul(2026, 12, 28), {u"test-2026.1"_s, u"pack-2027"_s},
         CCDataStatus::available},
        {"a 2027 pack, June 2027", 2027, seoul(2027, 6, 1), {u"pack-2027"_s}, CCDataStatus::available},
        {"a 2028 pack, June 2028", 2028, seoul(2028, 6, 1), {u"pack-2028"_s}, CCDataStatus::available},
    };
    for (const auto& c : cases) {
        shipBothYears();
        // Removes the pack of the row before, so that a row without a pack really has none.
        QDir(packRoot()).removeRecursively();
        if (c.pack) installPack(*c.pack);
        clock.set(c.now);
        const auto chosen = make();
        // Compared before refresh(), because construction alone already picks the engines. The
        // data status can be read only from a snapshot, so it needs the refresh.
        EXPECT_EQ(serving(*chosen), c.serving) << c.name;
        chosen->refresh(settings);
        ASSERT_TRUE(chosen->snapshot()) << c.name;
        EXPECT_EQ(chosen->snapshot()->dataStatus, c.status) << c.name;
    }
}

TEST_F(ChurchCalendarYears, TheObservancesToChooseAreThoseOfTheYearsServingOrTheBuiltInOnes) {
    // Each year brings one observance of its own, on its first or last Sunday.
    const auto withObservance = [](const CCLocalDate& sunday, const QString& id) {
        // Captures by value, so the returned function holds its own copies of the Sunday and the
        // id.
        return [=](CCCalendarData& t) {
            CalendarFixtureBuilder::day(t, sunday).commemorations = {CCObservance(id, id)};
        };
    };
    QDir(libraryBundle()).removeRecursively();
    shipYear(2026, true, withObservance({2026, 12, 27}, u"year-end-prayer"_s));
    shipYear(2027, true, withObservance({2027, 1, 3}, u"new-year-prayer"_s));
    struct Case {
        const char* name;
        QDateTime now;
        // In the order of the years serving, since the lists are compared with their order.
        QStringList added;  // after the built-in ones
    };
    const Case cases[] = {
        {"Sunday 27 December 2026", seoul(2026, 12, 27), {u"year-end-prayer"_s}},
        {"Monday 28 December 2026", seoul(2026, 12, 28), {u"year-end-prayer"_s, u"new-year-prayer"_s}},
        {"Friday 1 January 2027", seoul(2027, 1, 1), {u"new-year-prayer"_s}},
        {"June 2028", seoul(2028, 6, 1), {}},
    };
    for (const auto& c : cases) {
        clock.set(c.now);
        // The built-in observances come first and remain even in June 2028, when no engine serves.
        // Only a failed load leaves the list empty.
        QList<CCObservance> expected = CCImportantObservance::defaults();
        for (const QString& id : c.added) expected << CCObservance(id, id);
        EXPECT_EQ(make()->availableObservances(), expected) << c.name;
    }
}

TEST_F(ChurchCalendarYears, AYearIsLoadedOnceWhileTheDaysNeedIt) {
    shipBothYears();
    // Noon on a Sunday: today and the coming Sunday are the same day, so 2026 alone is needed at
    // the start.
    remakeAt(seoul(2026, 12, 27));
    calendar->refresh(settings);
    EXPECT_EQ(serving(*calendar), QStringList{u"test-2026.1"_s});
    EXPECT_EQ(calendar->snapshot()->sunday, (CCLocalDate{2026, 12, 27}));

    // Monday's refresh speaks of 3 January 2027, from the 2027 copy, beside the 2026 one.
    queue.advance(12 * 3600.0);
    EXPECT_EQ(serving(*calendar), (QStringList{u"test-2026.1"_s, u"test-2027.1"_s}));
    EXPECT_EQ(calendar->refreshGeneration(), 2u);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(calendar->snapshot()->sunday, (CCLocalDate{2027, 1, 3}));
    EXPECT_EQ(calendar->snapshot()->dataStatus, CCDataStatus::available);

    // Each year is loaded once: the copies are not read again, night after night, and 2026 goes
    // with the old year.
    QDir(libraryBundle()).removeRecursively();
    // From midnight on Monday 28 December to midnight on Monday 4 January seven refreshes run,
    // which takes the count from 2 to 9. By then no day in view belongs to 2026.
    queue.advance(7 * 24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 9u);
    EXPECT_FALSE(calendar->loadError());
    EXPECT_EQ(serving(*calendar), QStringList{u"test-2027.1"_s});
}

TEST_F(ChurchCalendarYears, ANextYearThatFailsItsChecksIsFinal) {
    QDir(libraryBundle()).removeRecursively();
    shipYear(2026);
    // The mismatch goes unnoticed at construction, because on Sunday 27 December the 2027 pair is
    // not needed yet. It surfaces in the refresh at the following midnight.
    shipYear(2027, false);
    remakeAt(seoul(2026, 12, 27));
    calendar->refresh(settings);
    queue.advance(12 * 3600.0);

    EXPECT_EQ(calendar->loadError(),
              PagesChurchCalendar::kLoadErrorPrefix + CCCalendarError(CCCalendarError::Kind::corruptResource).description());
    // The 2026 engine goes too, although its own pair was intact and had served until then.
    EXPECT_TRUE(calendar->engines().empty());
    EXPECT_FALSE(calendar->snapshot());
    EXPECT_TRUE(calendar->availableObservances().isEmpty());
    // The failure is published, and nothing follows it.
    EXPECT_EQ(published, 2);
    // The failed midnight refresh publishes but does not count as a generation: two publications
    // stand against one generation.
    EXPECT_EQ(calendar->refreshGeneration(), 1u);
    EXPECT_FALSE(calendar->hasRefreshTask());
    EXPECT_TRUE(queue.isIdle());
    // A later refresh does not try the load again and publishes nothing.
    calendar->refresh(settings);
    EXPECT_FALSE(calendar->snapshot());
    EXPECT_EQ(published, 2);
}

// --- The shipped years across the turn of 2026, as the header shows them

// The library holds the shipped pairs; a base pack holds the 2026 pair, as every pack does, or a
// pair that fails its check.
class ShippedChurchCalendar : public ChurchCalendarFixture {
protected:
    // Chooses what install() puts in the base pack folder; the library copy is the same in every
    // case.
    enum class Pack { none, shipped2026, failing };

    ShippedChurchCalendar() {
        // Copies each JSON file found, so years added to the resources are shipped here as well.
        for (const QString& name : QDir(shipped()).entryList({u"*.json"_s}, QDir::Files))
            write(QDir(libraryBundle()).filePath(name), readShipped(name));
    }
    static QString shipped() {
        // The environment must name the source tree in VELLUMARK_SOURCE_DIR for these tests to
        // find the real files.
        return QDir(qEnvironmentVariable("VELLUMARK_SOURCE_DIR")).filePath(u"DividaRazaderoRav/Resources"_s);
    }
    static QByteArray readShipped(const QString& name) {
        QFile file(QDir(shipped()).filePath(name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The failure is recorded and the test goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    void install(Pack pack) {
        // Comes before the early return, so choosing no pack also clears one installed earlier.
        QDir(packRoot()).removeRecursively();
        if (pack == Pack::none) return;
        // The failing pair pins the 2027 table's bytes, not those of the file beside it.
        writePair(packDirectory(), readShipped(u"calendar-2026.json"_s),
                  readShipped(pack == Pack::failing ? u"integrity-2027.json"_s : u"integrity.json"_s));
        pointToPack();
    }
    // Passes the load error beside the snapshot, because a failed calendar has no snapshot and its
    // badge has to be built from the error.
    std::optional<UpcomingSundayBadgeContent> badge(const PagesChurchCalendar& calendar) const {
        return upcomingSundayBadgeContent(settings, calendar.snapshot(), calendar.loadError());
    }
    // Joins id and timing into one text, so that a notice moving from upcoming to today shows up
    // in the comparison. Without a snapshot the list is empty.
    static QStringList notices(const PagesChurchCalendar& calendar) {
        QStringList out;
        if (!calendar.snapshot()) return out;
        for (const auto& notice : calendar.snapshot()->auxiliaryNotices)
            out << notice.id + (notice.timing == CCAuxiliaryTiming::today ? u" today"_s : u" upcoming"_s);
        return out;
    }

    CCSettings settings = PagesChurchCalendarSettingsStore::defaults();
};

TEST_F(ShippedChurchCalendar, TheLastDaysOfTheYearKeepTheirNoticesWithOrWithoutThePack) {
    using C = CCLiturgicalColor;
    const QString coming = u"다가오는 주일"_s;
    const QString sunday = u"오늘 주일"_s;
    // The last two parts appear on the days that also expect the watchnight and new-year notices.
    // On Sunday 3 January the notices are gone and the line ends after the second part.
    const QString turn = u"성탄절 후 제2주일 · 신년주일 · 송구영신 · 새해"_s;
    struct Case {
        const char* name;
        QDateTime now;
        UpcomingSundayBadgeContent badge;
        QStringList notices;
    };
    // The two weekday rows share a badge and differ in the notices: on 31 December the watchnight
    // is today's, while the new year is still upcoming.
    const Case cases[] = {
        {"Sunday 27 December 2026", seoul(2026, 12, 27, 10),
         {sunday, u"2026.12.27"_s, u"성탄절 후 제1주일 · 송년주일"_s, C::white}, {}},
        {"Monday 28 December 2026", seoul(2026, 12, 28, 10),
         {coming, u"2027.01.03"_s, turn, C::white},
         {u"watchnight-2026-12-31 upcoming"_s, u"new-year-2027-01-01 upcoming"_s}},
        {"Thursday 31 December 2026", seoul(2026, 12, 31, 10),
         {coming, u"2027.01.03"_s, turn, C::white},
         {u"watchnight-2026-12-31 today"_s, u"new-year-2027-01-01 upcoming"_s}},
        {"Sunday 3 January 2027", seoul(2027, 1, 3, 10),
         {sunday, u"2027.01.03"_s, u"성탄절 후 제2주일 · 신년주일"_s, C::white}, {}},
        {"Sunday 6 June 2027", seoul(2027, 6, 6, 10),
         {sunday, u"2027.06.06"_s, u"성령강림절 후 제3주일 · 평신도주일"_s, C::green}, {}},
    };
    const QString failed =
        PagesChurchCalendar::kLoadErrorPrefix + CCCalendarError(CCCalendarError::Kind::corruptResource).description();
    // Runs every date with every pack. The intact pack holds the same bytes as the library's 2026
    // pair, so it must give the same results as having no pack.
    for (const Pack pack : {Pack::none, Pack::shipped2026, Pack::failing}) {
        install(pack);
        for (const auto& c : cases) {
            const std::string where = c.name + std::string(pack == Pack::none ? ", no pack"
                                                           : pack == Pack::failing ? ", a failing pack"
                                                                                   : ", the 2026 pack");
            clock.set(c.now);
            // Built anew for each date, as at a start on that day. Reaching the next year through
            // a midnight refresh is tested separately.
            const auto calendar = make();
            calendar->refresh(settings);
            if (pack == Pack::failing) {
                // Whatever the date, the pack's pair decides, and the header says why.
                EXPECT_EQ(badge(*calendar), (UpcomingSundayBadgeContent{coming, u"주일 정보를 준비하고 있습니다"_s,
                                                                        failed, std::nullopt}))
                    << where;
                continue;
            }
            EXPECT_EQ(badge(*calendar), c.badge) << where;
            EXPECT_EQ(notices(*calendar), c.notices) << where;
        }
    }
}

TEST_F(ShippedChurchCalendar, WithThePackMidnightMovesTheHeaderIntoTheNextYear) {
    install(Pack::shipped2026);
    clock.set(seoul(2026, 12, 27, 10));
    const auto calendar = make();
    calendar->refresh(settings);
    EXPECT_EQ(badge(*calendar)->seasonLine, u"성탄절 후 제1주일 · 송년주일"_s);

    // From 10:00 this lands exactly on midnight, so one refresh has run and today is Monday 28
    // December.
    queue.advance(14 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 2u);
    EXPECT_EQ(calendar->snapshot()->today, (CCLocalDate{2026, 12, 28}));
    EXPECT_EQ(calendar->snapshot()->dataStatus, CCDataStatus::available);
    EXPECT_EQ(badge(*calendar),
              (UpcomingSundayBadgeContent{u"다가오는 주일"_s, u"2027.01.03"_s,
                                          u"성탄절 후 제2주일 · 신년주일 · 송구영신 · 새해"_s, CCLiturgicalColor::white}));
}

TEST_F(ShippedChurchCalendar, StartedWithThePackOnTwentyMay2027ItOffersTheReadingsOfTrinitySundayB) {
    install(Pack::shipped2026);
    // A Thursday, whose coming Sunday is 23 May 2027. The pack holds 2026 only, so the readings
    // have to come from the library's 2027 pair.
    clock.set(seoul(2027, 5, 20, 10));
    CCSettings lectionary = settings;
    lectionary.verseMode = CCVerseMode::lectionary;
    const struct {
        CCReadingKind kind;
        QString notation;
    } readings[] = {{CCReadingKind::first, u"이사야 6:1-8"_s},
                    {CCReadingKind::psalm, u"시편 29"_s},
                    {CCReadingKind::epistle, u"로마서 8:12-17"_s},
                    {CCReadingKind::gospel, u"요한복음 3:1-17"_s}};
    const auto calendar = make();
    for (const auto& r : readings) {
        lectionary.readingKind = r.kind;
        // One calendar is refreshed four times without moving the clock; only the reading kind
        // changes between the rounds, so the season and the bundle name have to stay the same.
        calendar->refresh(lectionary);
        ASSERT_TRUE(calendar->snapshot());
        EXPECT_EQ(calendar->snapshot()->baseSeason, u"삼위일체주일"_s);
        // Refers into the current snapshot, so it is taken again after each refresh.
        const CCSelectedReading& reading = calendar->snapshot()->reading;
        EXPECT_EQ(reading.status, CCReadingSelectionStatus::selected) << r.notation.toStdString();
        EXPECT_EQ(reading.bundleName, u"삼위일체주일 성서일과 (나해)"_s);
        EXPECT_EQ(reading.selectedAlternativeNotation, r.notation);
    }
}

// --- The settings store

TEST(ChurchCalendarSettingsStore, UnusableStoredValuesGiveTheDefaultsWithoutWriting) {
    const CCSettings defaults = PagesChurchCalendarSettingsStore::defaults();
    EXPECT_TRUE(defaults.isEnabled);
    EXPECT_EQ(defaults.displayMode, CCDisplayMode::important);
    EXPECT_EQ(defaults.importantIDs, CCImportantObservance::defaultIDs());
    EXPECT_EQ(defaults.verseMode, CCVerseMode::existing);
    EXPECT_EQ(defaults.readingKind, CCReadingKind::gospel);

    const QString key = PagesChurchCalendarSettingsStore::kKey;
    // Spelled out as a literal, because under a different key settings saved earlier would no
    // longer be found.
    EXPECT_EQ(key, u"Vellumark.churchCalendar.settings.v1"_s);
    // The repeated "easter" is deliberate: the complete row expects it once after loading.
    const QByteArray full = R"({"isEnabled":false,"displayMode":"all","importantIDs":["easter","easter"],)"
                            R"("verseMode":"lectionary","readingKind":"psalm"})";
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        CCSettings expected;
    };
    // The damaged rows change `full` in one place each, so that one flaw must account for the
    // result. A single bad or missing field gives the whole set of defaults, and the fields that
    // are still valid are not kept. Text is refused even though its JSON is the complete one.
    const Case cases[] = {
        {"absent", std::nullopt, defaults},
        {"text instead of data", QVariant(QString::fromUtf8(full)), defaults},
        {"an empty object", QVariant(QByteArray("{}")), defaults},
        {"not JSON", QVariant(QByteArray("isEnabled=true")), defaults},
        {"without readingKind", QVariant(QByteArray(full).replace(R"(,"readingKind":"psalm")", "")), defaults},
        {"an unknown verse mode", QVariant(QByteArray(full).replace("lectionary", "daily")), defaults},
        {"complete", QVariant(full),
         CCSettings{false, CCDisplayMode::all, {u"easter"_s}, CCVerseMode::lectionary, CCReadingKind::psalm}},
    };
    for (const auto& c : cases) {
        // A new store for each row, so that the absent row finds no value from another.
        const auto preferences = PreferenceStore::inMemory();
        if (c.stored) preferences->set(key, *c.stored);
        const QVariant before = preferences->value(key);
        EXPECT_EQ(PagesChurchCalendarSettingsStore::load(*preferences), c.expected) << c.name;
        // Nothing is written back, not even the defaults.
        EXPECT_EQ(preferences->value(key), before) << c.name;
        // Checks the key itself as well, so that loading does not create an entry where there was
        // none.
        EXPECT_EQ(preferences->contains(key), c.stored.has_value()) << c.name;
    }
}

TEST(ChurchCalendarSettingsStore, SavedSettingsLoadEqualAsData) {
    const auto preferences = PreferenceStore::inMemory();
    // Differs from the defaults in the verse mode and the reading kind, so a load that fell back
    // to the defaults would not pass.
    const CCSettings chosen{true, CCDisplayMode::important, {u"christmas"_s, u"easter"_s, u"laity"_s},
                            CCVerseMode::lectionary, CCReadingKind::first};
    PagesChurchCalendarSettingsStore::save(chosen, *preferences);
    // Makes sure the value is stored as data and not as text, which load() would answer with the
    // defaults.
    ASSERT_TRUE(preferences->dataValue(PagesChurchCalendarSettingsStore::kKey));
    EXPECT_EQ(PagesChurchCalendarSettingsStore::load(*preferences), chosen);
}

}  // namespace
}  // namespace vm
