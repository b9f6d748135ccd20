#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DividaRazaderoRav/CCLectionary.h"
#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/calendar/PagesChurchCalendarSettingsStore.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"
#include "tests/support/DiagnosticsLogCapture.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::CalendarFixtureBuilder;

void write(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A calendar pair in a folder; `label` becomes the table's data version, to tell copies apart.
QByteArray calendarBytes(const QString& label) {
    return CalendarFixtureBuilder().mutated([&](CCCalendarData& t) { t.dataVersion = label; }).encode();
}
void writePair(const QString& folder, const QByteArray& calendar, const QByteArray& integrity) {
    write(QDir(folder).filePath(u"calendar-2026.json"_s), calendar);
    write(QDir(folder).filePath(u"integrity.json"_s), integrity);
}

QDateTime seoul(int year, int month, int day, int hour = 12, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), CCCalendarEngine::seoulTimeZone());
}

class ChurchCalendarFixture : public testing::Test {
protected:
    static constexpr char kPackName[] = "0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E";

    QString support() const { return m_dir.filePath(u"support"_s); }
    QString libraryBundle() const { return m_dir.filePath(u"share/DividaRazaderoRav_DividaRazaderoRav.bundle"_s); }
    QString packRoot() const { return QDir(support()).filePath(u"BasePack"_s); }
    QString packDirectory() const { return QDir(packRoot()).filePath(QString::fromLatin1(kPackName)); }
    void pointToPack(const QByteArray& pointer = kPackName) {
        write(QDir(packRoot()).filePath(u"active"_s), pointer);
    }

    std::unique_ptr<PagesChurchCalendar> make() {
        return std::make_unique<PagesChurchCalendar>(
            PagesChurchCalendar::Folders{support(), QFileInfo(libraryBundle()).isDir()
                                                        ? std::optional<QString>(libraryBundle())
                                                        : std::nullopt},
            clock, queue);
    }

    QTemporaryDir m_dir;
    ManualClock clock{seoul(2026, 3, 4)};
    ManualMainQueue queue{&clock};
};

// --- Which copy is loaded

TEST_F(ChurchCalendarFixture, LoadsThePacksPairOrTheLibrarysCopyAndAFailingPackIsFinal) {
    const QByteArray library = calendarBytes(u"library"_s);
    const QByteArray pack = calendarBytes(u"pack"_s);
    const QByteArray broken = CalendarFixtureBuilder()
                                  .mutated([](CCCalendarData& t) {
                                      CalendarFixtureBuilder::removeDay(t, CCLocalDate{2026, 3, 1});
                                  })
                                  .encode();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString dataVersion;  // the copy loaded, or empty
        QString loadError;    // the error, or empty
        QString logged = {};  // a part of what the diagnostics log holds afterwards
    };
    const QString prefix = PagesChurchCalendar::kLoadErrorPrefix;
    const QString corrupt = prefix + CCCalendarError(CCCalendarError::Kind::corruptResource).description();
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
             writePair(packDirectory(), broken, CalendarFixtureBuilder::integrityFor(broken));
             pointToPack();
         },
         {}, prefix + CCCalendarError::invalidData({}).description(), u"Sunday omitted: 2026-03-01"_s},
        {"neither a pack nor the library's copy", [&] { QDir(libraryBundle()).removeRecursively(); }, {},
         prefix + CCCalendarError(CCCalendarError::Kind::resourceMissing).description()},
    };
    for (const auto& c : cases) {
        QDir(support()).removeRecursively();
        writePair(libraryBundle(), library, CalendarFixtureBuilder::integrityFor(library));
        c.arrange();
        test::DiagnosticsLogCapture log;
        const auto calendar = make();
        EXPECT_EQ(calendar->engine() ? calendar->engine()->dataVersion() : QString(), c.dataVersion) << c.name;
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
    EXPECT_EQ(calendar->availableObservances(), calendar->engine()->availableObservances());
    EXPECT_EQ(calendar->availableObservances().first().id, u"new-year-sunday"_s);
}

// --- Refreshing in virtual time

class ChurchCalendarRefresh : public ChurchCalendarFixture {
protected:
    ChurchCalendarRefresh() {
        const QByteArray library = calendarBytes(u"library"_s);
        writePair(libraryBundle(), library, CalendarFixtureBuilder::integrityFor(library));
        calendar = make();
        QObject::connect(calendar.get(), &PagesChurchCalendar::snapshotChanged, [this] { ++published; });
    }

    CCSettings settings = PagesChurchCalendarSettingsStore::defaults();
    std::unique_ptr<PagesChurchCalendar> calendar;
    int published = 0;
};

TEST_F(ChurchCalendarRefresh, AFailedCalendarStaysInert) {
    QDir(libraryBundle()).removeRecursively();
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

TEST_F(ChurchCalendarRefresh, NextRefreshIsTheNextSeoulMidnightButNeverSoonerThanASecond) {
    struct Case {
        const char* name;
        QDateTime now;
        double delay;
        CCLocalDate nextToday;
    };
    const Case cases[] = {
        {"half a second before midnight", seoul(2026, 3, 7, 23, 59, 59, 500), 1.0, {2026, 3, 8}},
        {"at midnight", seoul(2026, 3, 8, 0, 0, 0), 24 * 3600.0, {2026, 3, 9}},
        // Seoul's midnight is 15:00 in UTC; the computer's own zone plays no part.
        {"given in UTC", QDateTime(QDate(2026, 3, 7), QTime(14, 0), QTimeZone::utc()), 3600.0, {2026, 3, 8}},
    };
    for (const auto& c : cases) {
        calendar->cancelRefreshTask();
        clock.set(c.now);
        calendar->refresh(settings);
        const quint64 generation = calendar->refreshGeneration();
        queue.advance(c.delay - 0.001);
        EXPECT_EQ(calendar->refreshGeneration(), generation) << c.name;
        queue.advance(0.001);
        EXPECT_EQ(calendar->refreshGeneration(), generation + 1) << c.name;
        EXPECT_EQ(calendar->snapshot()->today, c.nextToday) << c.name;
    }
}

TEST_F(ChurchCalendarRefresh, TheMidnightRefreshKeepsTheSettingsItWasScheduledWith) {
    CCSettings lectionary = settings;
    lectionary.verseMode = CCVerseMode::lectionary;
    calendar->refresh(lectionary);
    settings.isEnabled = false;  // a later change reaches the calendar only through the next refresh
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
    queue.advance(3 * 24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 1u);

    // The chain starts again with the next refresh.
    calendar->refresh(settings);
    queue.advance(24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 3u);

    // A released calendar's task finds nothing to do.
    calendar.reset();
    queue.advance(3 * 24 * 3600.0);
    EXPECT_EQ(published, 3);
}

// --- The year of the coming Sunday, among the years the library ships

// The library ships 2026 and 2027; each year's data version ("test-2026.1") names it.
class ChurchCalendarYears : public ChurchCalendarRefresh {
protected:
    void shipYear(qint64 year, bool matching = true) {
        const QByteArray calendar = CalendarFixtureBuilder(year).build().encode();
        const auto names = CCResourceBundle::pairNames(year);
        write(QDir(libraryBundle()).filePath(names.calendar), calendar);
        write(QDir(libraryBundle()).filePath(names.integrity),
              CalendarFixtureBuilder::integrityFor(matching ? calendar : calendar + ' '));
    }
    void shipBothYears() {
        QDir(libraryBundle()).removeRecursively();
        shipYear(2026);
        shipYear(2027);
    }
    // The fixture's calendar, made again at `now`.
    void remakeAt(const QDateTime& now) {
        clock.set(now);
        calendar = make();
        QObject::connect(calendar.get(), &PagesChurchCalendar::snapshotChanged, [this] { ++published; });
    }
    static QString yearLoaded(const PagesChurchCalendar& calendar) {
        return calendar.engine() ? calendar.engine()->dataVersion() : calendar.loadError().value_or(QString());
    }
};

TEST_F(ChurchCalendarYears, LoadsTheShippedYearOfTheComingSundayInSeoul) {
    shipBothYears();
    struct Case {
        const char* name;
        QDateTime now;
        QString loaded;
        CCDataStatus status;
    };
    const Case cases[] = {
        {"Sunday 27 December 2026, a second before midnight", seoul(2026, 12, 27, 23, 59, 59), u"test-2026.1"_s,
         CCDataStatus::available},
        {"Monday 28 December 2026 at midnight", seoul(2026, 12, 28, 0, 0, 0), u"test-2027.1"_s,
         CCDataStatus::available},
        {"the same Monday given in UTC", QDateTime(QDate(2026, 12, 27), QTime(15, 0), QTimeZone::utc()),
         u"test-2027.1"_s, CCDataStatus::available},
        {"Tuesday 1 June 2027", seoul(2027, 6, 1), u"test-2027.1"_s, CCDataStatus::available},
        // Before the first year and after the last, the nearest year shipped.
        {"June 2025", seoul(2025, 6, 1), u"test-2026.1"_s, CCDataStatus::yearPreparing},
        {"Monday 27 December 2027", seoul(2027, 12, 27), u"test-2027.1"_s, CCDataStatus::yearPreparing},
    };
    for (const auto& c : cases) {
        clock.set(c.now);
        const auto chosen = make();
        EXPECT_EQ(yearLoaded(*chosen), c.loaded) << c.name;
        chosen->refresh(settings);
        ASSERT_TRUE(chosen->snapshot()) << c.name;
        EXPECT_EQ(chosen->snapshot()->dataStatus, c.status) << c.name;
    }
}

TEST_F(ChurchCalendarYears, TheMidnightIntoTheNextShippedYearLoadsItOnce) {
    shipBothYears();
    remakeAt(seoul(2026, 12, 27));
    calendar->refresh(settings);
    EXPECT_EQ(yearLoaded(*calendar), u"test-2026.1"_s);
    EXPECT_EQ(calendar->snapshot()->sunday, (CCLocalDate{2026, 12, 27}));

    // Monday's refresh speaks of 3 January 2027, from the 2027 copy.
    queue.advance(12 * 3600.0);
    EXPECT_EQ(yearLoaded(*calendar), u"test-2027.1"_s);
    EXPECT_EQ(calendar->refreshGeneration(), 2u);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(calendar->snapshot()->sunday, (CCLocalDate{2027, 1, 3}));
    EXPECT_EQ(calendar->snapshot()->dataStatus, CCDataStatus::available);
    EXPECT_EQ(calendar->availableObservances(), calendar->engine()->availableObservances());

    // The year is loaded once: the copies are not read again, night after night.
    QDir(libraryBundle()).removeRecursively();
    queue.advance(7 * 24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 9u);
    EXPECT_FALSE(calendar->loadError());
    EXPECT_EQ(yearLoaded(*calendar), u"test-2027.1"_s);
}

TEST_F(ChurchCalendarYears, ANextYearThatFailsItsChecksIsFinal) {
    QDir(libraryBundle()).removeRecursively();
    shipYear(2026);
    shipYear(2027, false);
    remakeAt(seoul(2026, 12, 27));
    calendar->refresh(settings);
    queue.advance(12 * 3600.0);

    EXPECT_EQ(calendar->loadError(),
              PagesChurchCalendar::kLoadErrorPrefix + CCCalendarError(CCCalendarError::Kind::corruptResource).description());
    EXPECT_FALSE(calendar->engine());
    EXPECT_FALSE(calendar->snapshot());
    EXPECT_TRUE(calendar->availableObservances().isEmpty());
    // The failure is published, and nothing follows it.
    EXPECT_EQ(published, 2);
    EXPECT_EQ(calendar->refreshGeneration(), 1u);
    EXPECT_FALSE(calendar->hasRefreshTask());
    EXPECT_TRUE(queue.isIdle());
    calendar->refresh(settings);
    EXPECT_FALSE(calendar->snapshot());
    EXPECT_EQ(published, 2);
}

TEST_F(ChurchCalendarYears, APacksPairIsKeptWhateverItsYear) {
    shipBothYears();
    const QByteArray pack = calendarBytes(u"pack"_s);  // a 2026 table
    writePair(packDirectory(), pack, CalendarFixtureBuilder::integrityFor(pack));
    pointToPack();

    clock.set(seoul(2027, 6, 1));
    EXPECT_EQ(yearLoaded(*make()), u"pack"_s);

    remakeAt(seoul(2026, 12, 27));
    calendar->refresh(settings);
    queue.advance(12 * 3600.0);
    EXPECT_EQ(yearLoaded(*calendar), u"pack"_s);
    EXPECT_EQ(calendar->snapshot()->sunday, (CCLocalDate{2027, 1, 3}));
    EXPECT_EQ(calendar->snapshot()->dataStatus, CCDataStatus::yearPreparing);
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
    EXPECT_EQ(key, u"Vellumark.churchCalendar.settings.v1"_s);
    const QByteArray full = R"({"isEnabled":false,"displayMode":"all","importantIDs":["easter","easter"],)"
                            R"("verseMode":"lectionary","readingKind":"psalm"})";
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        CCSettings expected;
    };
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
        const auto preferences = PreferenceStore::inMemory();
        if (c.stored) preferences->set(key, *c.stored);
        const QVariant before = preferences->value(key);
        EXPECT_EQ(PagesChurchCalendarSettingsStore::load(*preferences), c.expected) << c.name;
        // Nothing is written back, not even the defaults.
        EXPECT_EQ(preferences->value(key), before) << c.name;
        EXPECT_EQ(preferences->contains(key), c.stored.has_value()) << c.name;
    }
}

TEST(ChurchCalendarSettingsStore, SavedSettingsLoadEqualAsData) {
    const auto preferences = PreferenceStore::inMemory();
    const CCSettings chosen{true, CCDisplayMode::important, {u"christmas"_s, u"easter"_s, u"laity"_s},
                            CCVerseMode::lectionary, CCReadingKind::first};
    PagesChurchCalendarSettingsStore::save(chosen, *preferences);
    ASSERT_TRUE(preferences->dataValue(PagesChurchCalendarSettingsStore::kKey));
    EXPECT_EQ(PagesChurchCalendarSettingsStore::load(*preferences), chosen);
}

}  // namespace
}  // namespace vm
