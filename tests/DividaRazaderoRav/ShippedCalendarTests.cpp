/*
 * Checks the calendar shipped for each year in kShippedYears against its authored table and
 * against dates of the church year. One test loads the stored calendar and integrity files and
 * requires freshly generated ones to match them byte for byte, which is why other tests may take
 * their engines straight from the tables through calendar(), one cached per year. Those tests walk
 * Sundays, key days, periods and the turn of the year through records and snapshots. The last test
 * edits copies of the 2026 table in memory and expects the generator to refuse each with a
 * particular error.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "DividaRazaderoRav/CCLectionary.h"
#include "DividaRazaderoRav/tools/CalendarTableGenerator.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"

using namespace Qt::StringLiterals;

// The calendar the program ships: each year's authored table and the pair made from it.

namespace vm {
namespace {

// The resource folder must hold exactly these years in this order, so a year added there has to be
// added here too. The loops below then apply their checks to it.
const QList<qint64> kShippedYears = {2026, 2027};

QString sourcePath(const QString& relative) {
    // The variable has to name the source tree. When it is unset the path is empty, which QDir
    // takes as the current directory, and the files are looked for there.
    return QDir(qEnvironmentVariable("VELLUMARK_SOURCE_DIR")).filePath(relative);
}
const QString kResources = u"DividaRazaderoRav/Resources"_s;
QString tablePath(qint64 year) {
    return u"DividaRazaderoRav/data/calendar-%1-table.json"_s.arg(year);
}
QString resourcePath(const QString& name) {
    return kResources + u'/' + name;
}
// The refusal cases at the end address rows of this table by position.
const QString kTable = tablePath(2026);

// A function that returns a value cannot use ASSERT, so a file that cannot be read records a
// failure and yields empty bytes; the caller goes on and fails again when it decodes them. The
// limit is 16 MiB for one file.
QByteArray read(const QString& relative) {
    const auto bytes = Files::readRegularFile(sourcePath(relative), 16 * 1024 * 1024);
    EXPECT_TRUE(bytes.has_value()) << relative.toStdString();
    return bytes.value_or(QByteArray());
}

// A year as the generator reads it from its table; the shipped pair is checked below to be
// exactly the encoding of this.
const CCCalendarEngine& calendar(qint64 year) {
    // Tests hold references to these engines. A std::map keeps its elements in place when others
    // are added, so a reference to 2026 stays valid after 2027 is loaded; a container that moves
    // its elements would break that.
    static std::map<qint64, CCCalendarEngine> engines;
    if (const auto found = engines.find(year); found != engines.end()) return found->second;
    const auto data = CalendarTableGenerator::calendarData(read(tablePath(year)));
    // There is no engine to return a reference to, so a table that does not load ends the whole
    // test program, not just the current test.
    if (!data) qFatal("calendar table %lld: %s", year, qPrintable(data.error().description()));
    auto engine = CCCalendarEngine::fromData(*data, CCCalendarEngine::seoulTimeZone());
    if (!engine) qFatal("calendar table %lld: %s", year, qPrintable(engine.error().description()));
    return engines.emplace(year, *engine).first->second;
}
const CCCalendarEngine& calendar(const QDate& day) {
    // The date's own year picks the table, even late in December when the coming Sunday belongs to
    // the next year.
    return calendar(day.year());
}

CCSettings everything(CCReadingKind kind = CCReadingKind::gospel) {
    // Lectionary mode is needed for the tests that look at readings, since in existing mode a
    // snapshot carries an empty one. The list of important identifiers can stay empty because the
    // display mode is all.
    return CCSettings{true, CCDisplayMode::all, {}, CCVerseMode::lectionary, kind};
}

QDateTime noonInSeoul(const QDate& day) {
    // Noon in Seoul is 03:00 UTC on the same day, well away from midnight in both zones.
    return QDateTime(day, QTime(12, 0), CCCalendarEngine::seoulTimeZone());
}

TEST(ShippedCalendar, EveryYearLoadsThroughItsIntegrityRecordAndRegeneratesByteForByte) {
    EXPECT_EQ(CCResourceBundle::years(sourcePath(kResources)), kShippedYears);
    for (const qint64 year : kShippedYears) {
        const auto names = CCResourceBundle::pairNames(year);
        // Loads the stored pair rather than the table, so this is where the integrity file is put
        // to use; engines from calendar() never read it.
        const auto loaded = CCCalendarEngine::verified(sourcePath(resourcePath(names.calendar)),
                                                       sourcePath(resourcePath(names.integrity)),
                                                       CCCalendarEngine::seoulTimeZone());
        ASSERT_TRUE(loaded) << year << ": " << loaded.error().description().toStdString();
        EXPECT_TRUE(loaded->covers(year)) << year;
        const QJsonObject table = QJsonDocument::fromJson(read(tablePath(year))).object();
        EXPECT_EQ(loaded->dataVersion(), table.value(u"dataVersion"_s).toString()) << year;

        // Generating twice from one table has to give the same bytes, so anything that varies
        // between runs, such as a timestamp or an unstable key order, would fail below. Editing a
        // table without regenerating its pair fails there as well.
        const auto generated = CalendarTableGenerator::generate(read(tablePath(year)));
        ASSERT_TRUE(generated) << year << ": " << generated.error().description().toStdString();
        EXPECT_EQ(generated->year, year);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files; the message
        // names the script that rebuilds the pair.
        EXPECT_TRUE(generated->calendar == read(resourcePath(names.calendar))) << year << ": run scripts/generate-calendar.sh";
        EXPECT_TRUE(generated->integrity == read(resourcePath(names.integrity))) << year << ": run scripts/generate-calendar.sh";
    }
}

TEST(ShippedCalendar, ProvenanceComesFromTheTable) {
    for (const qint64 year : kShippedYears) {
        const QByteArray table = read(tablePath(year));
        const auto data = CCCalendarData::decode(read(resourcePath(CCResourceBundle::pairNames(year).calendar)));
        ASSERT_TRUE(data) << year;
        const QJsonObject source = QJsonDocument::fromJson(table).object();
        EXPECT_EQ(data->sourceURL, source.value(u"sourceURL"_s).toString()) << year;
        EXPECT_EQ(data->checkedAt, source.value(u"checkedAt"_s).toString()) << year;
        // The digest covers the raw bytes of the table, so even a change of white space in it
        // calls for a regenerated calendar.
        EXPECT_EQ(data->rawSHA256, sha256Hex(table)) << year;
        // Counts rows of the table, which can hold periods as well as single days, so it need not
        // equal the number of day records.
        EXPECT_EQ(data->sourceRowCount, source.value(u"rows"_s).toArray().size()) << year;
        EXPECT_EQ(data->year, year);
    }
}

TEST(ShippedCalendar, EverySundayHasASeasonAColourAndOneDedicatedBundleOfAllFourKinds) {
    for (const qint64 year : kShippedYears) {
        int sundays = 0;
        // The loop visits each date and stops when adding a day changes the year, so it needs no
        // length for the year.
        for (QDate day(int(year), 1, 1); day.year() == year; day = day.addDays(1)) {
            if (day.dayOfWeek() != Qt::Sunday) continue;
            ++sundays;
            const auto record = calendar(day).record({day.year(), day.month(), day.day()});
            ASSERT_TRUE(record) << day.toString(Qt::ISODate).toStdString();
            const std::string where = day.toString(Qt::ISODate).toStdString();
            EXPECT_FALSE(record->baseSeason.isEmpty()) << where;
            EXPECT_NE(record->color, CCLiturgicalColor::notProvided) << where;
            // Further bundles may stand beside the dedicated one, but a second dedicated bundle
            // would leave the choice between them open.
            const auto dedicated = std::count_if(record->bundles.cbegin(), record->bundles.cend(),
                                                 [](const CCReadingBundle& b) { return b.isDedicated; });
            EXPECT_EQ(dedicated, 1) << where;
            for (const CCReadingKind kind : cc::allCases<CCReadingKind>()) {
                // On a Sunday the snapshot's coming Sunday is that same day, so the bundle it
                // names can be looked up in this record. Each reading kind is asked for in turn,
                // and each has to be answered from the dedicated bundle.
                const CCSnapshot snapshot = calendar(day).snapshot(noonInSeoul(day), everything(kind));
                EXPECT_EQ(snapshot.reading.status, CCReadingSelectionStatus::selected) << where;
                const auto chosen =
                    std::find_if(record->bundles.cbegin(), record->bundles.cend(),
                                 [&](const CCReadingBundle& b) { return b.id == snapshot.reading.bundleID; });
                // The iterator is dereferenced next, so an identifier that matches no bundle has
                // to end the test here.
                ASSERT_NE(chosen, record->bundles.cend()) << where;
                EXPECT_TRUE(chosen->isDedicated) << where;
            }
        }
        // A common year has 52 weeks and one day, so it has 53 Sundays only if it begins on a
        // Sunday; 2026 begins on a Thursday and 2027 on a Friday. The figure depends on the year:
        // 2028, a leap year beginning on a Saturday, has 53.
        EXPECT_EQ(sundays, 52) << year;
    }
}

TEST(ShippedCalendar, KeyDaysOfTheYear) {
    struct Case {
        QDate date;
        QString observance;  // in the day's observance list
        CCLiturgicalColor color;
        QString gospelBook;      // OSIS identifier of the selected gospel's first range
        QString gospelNotation;  // the selected gospel, where it is checked
    };
    using C = CCLiturgicalColor;
    // Days tied to Easter keep their distance from it: Ash Wednesday 46 days before, Pentecost 49
    // after. Easter on 5 April 2026 puts them on 18 February and 24 May; Easter on 28 March 2027
    // puts them on 10 February and 16 May. Advent starts on the fourth Sunday before Christmas, 29
    // November and then 28 November. Two rows may share a date when the day keeps two observances,
    // and they then expect the same colour and gospel.
    const Case cases[] = {
        {{2026, 1, 1}, u"new-year"_s, C::white, u"Matt"_s, u"마태복음 25:31-46"_s},
        {{2026, 1, 4}, u"new-year-sunday"_s, C::white, u"John"_s, u"요한복음 1:(1-9), 10-18"_s},
        {{2026, 1, 6}, u"epiphany"_s, C::white, u"Matt"_s, u"마태복음 2:1-12"_s},
        {{2026, 1, 11}, u"baptism"_s, C::white, u"Matt"_s, u"마태복음 3:13-17"_s},
        {{2026, 2, 15}, u"transfiguration"_s, C::white, u"Matt"_s, u"마태복음 17:1-9"_s},
        {{2026, 2, 18}, u"ash-wednesday"_s, C::purple, u"Matt"_s, u"마태복음 6:1-6, 16-21"_s},
        {{2026, 3, 29}, u"palm-sunday"_s, C::red, u"Matt"_s, u"마태복음 26:14-27:66"_s},
        {{2026, 3, 29}, u"passion-sunday"_s, C::red, u"Matt"_s, u"마태복음 26:14-27:66"_s},
        {{2026, 4, 5}, u"easter"_s, C::white, u"John"_s, u"요한복음 20:1-18"_s},
        {{2026, 5, 3}, u"children"_s, C::white, u"John"_s, u"요한복음 14:1-14"_s},
        {{2026, 5, 10}, u"parents"_s, C::white, u"John"_s, u"요한복음 14:15-21"_s},
        {{2026, 5, 17}, u"ascension-sunday"_s, C::white, u"Luke"_s, u"누가복음 24:44-53"_s},
        {{2026, 5, 24}, u"pentecost"_s, C::red, u"John"_s, u"요한복음 20:19-23"_s},
        // The Sunday on or before 24 May.
        {{2026, 5, 24}, u"revalin-conversion"_s, C::red, u"John"_s, u"요한복음 20:19-23"_s},
        {{2026, 5, 31}, u"trinity"_s, C::white, u"Matt"_s, u"마태복음 28:16-20"_s},
        // The first Sunday of June.
        {{2026, 6, 7}, u"laity"_s, C::green, u"Matt"_s, u"마태복음 9:9-13, 18-26"_s},
        {{2026, 7, 5}, u"harvest-firstfruits"_s, C::green, u"Matt"_s, u"마태복음 11:16-19, 25-30"_s},
        {{2026, 10, 25}, u"reformation-sunday"_s, C::red, u"Matt"_s, u"마태복음 22:34-46"_s},
        {{2026, 11, 15}, u"thanksgiving"_s, C::green, u"Matt"_s, u"마태복음 25:14-30"_s},
        // Year A ends with the reign of Christ; Year B begins with Advent and Mark.
        {{2026, 11, 22}, u"christ-king"_s, C::white, u"Matt"_s, u"마태복음 25:31-46"_s},
        {{2026, 11, 29}, u"advent-start"_s, C::purple, u"Mark"_s, u"마가복음 13:24-37"_s},
        {{2026, 12, 25}, u"christmas"_s, C::white, u"Luke"_s, u"누가복음 2:1-14 (15-20)"_s},
        {{2026, 12, 27}, u"year-end-sunday"_s, C::white, u"Luke"_s, u"누가복음 2:22-40"_s},
        {{2026, 12, 31}, u"watchnight"_s, C::white, u"Matt"_s, u"마태복음 25:31-46"_s},
        // 2027: Year B, Easter on 28 March; Year C from Advent.
        {{2027, 1, 1}, u"new-year"_s, C::white, u"Matt"_s, {}},
        {{2027, 1, 3}, u"new-year-sunday"_s, C::white, u"John"_s, {}},
        {{2027, 1, 6}, u"epiphany"_s, C::white, u"Matt"_s, {}},
        {{2027, 1, 10}, u"baptism"_s, C::white, u"Mark"_s, {}},
        {{2027, 2, 7}, u"transfiguration"_s, C::white, u"Mark"_s, {}},
        {{2027, 2, 10}, u"ash-wednesday"_s, C::purple, u"Matt"_s, {}},
        {{2027, 3, 21}, u"palm-sunday"_s, C::red, u"Mark"_s, {}},
        {{2027, 3, 21}, u"passion-sunday"_s, C::red, u"Mark"_s, {}},
        {{2027, 3, 28}, u"easter"_s, C::white, u"John"_s, {}},
        {{2027, 5, 2}, u"children"_s, C::white, u"John"_s, {}},
        // The Ascension (Thursday 6 May) is kept on the Sunday after it, with the parents.
        {{2027, 5, 9}, u"ascension-sunday"_s, C::white, u"Luke"_s, {}},
        {{2027, 5, 9}, u"parents"_s, C::white, u"Luke"_s, {}},
        {{2027, 5, 16}, u"pentecost"_s, C::red, u"John"_s, {}},
        {{2027, 5, 23}, u"trinity"_s, C::white, u"John"_s, {}},
        {{2027, 5, 23}, u"revalin-conversion"_s, C::white, u"John"_s, {}},
        {{2027, 6, 6}, u"laity"_s, C::green, u"Mark"_s, {}},
        {{2027, 7, 4}, u"harvest-firstfruits"_s, C::green, u"Mark"_s, {}},
        {{2027, 10, 31}, u"reformation-sunday"_s, C::red, u"Mark"_s, {}},
        {{2027, 11, 21}, u"christ-king"_s, C::white, u"John"_s, {}},
        {{2027, 11, 21}, u"thanksgiving"_s, C::white, u"John"_s, {}},
        {{2027, 11, 28}, u"advent-start"_s, C::purple, u"Luke"_s, {}},
        {{2027, 12, 25}, u"christmas"_s, C::white, u"Luke"_s, {}},
        {{2027, 12, 26}, u"year-end-sunday"_s, C::white, u"Luke"_s, {}},
        {{2027, 12, 31}, u"watchnight"_s, C::white, u"Matt"_s, {}},
    };
    for (const auto& c : cases) {
        const std::string where = c.date.toString(Qt::ISODate).toStdString() + " " + c.observance.toStdString();
        const auto record = calendar(c.date).record({c.date.year(), c.date.month(), c.date.day()});
        ASSERT_TRUE(record) << where;
        QStringList ids;
        for (const auto& observance : dayObservanceList(*record)) ids << observance.id;
        // Tests only that the observance is among the day's, since a date such as 29 March 2026
        // keeps more than one.
        EXPECT_TRUE(ids.contains(c.observance)) << where;
        // The colour belongs to the day, not to the observance: thanksgiving is green on 15
        // November 2026 but white on 21 November 2027, a day it shares with christ-king.
        EXPECT_EQ(record->color, c.color) << where;
        // Selects from the day's own bundles instead of taking a snapshot, because a snapshot
        // answers with the coming Sunday's reading. For Tuesday 6 January 2026 that would be the
        // gospel of 11 January, not of Epiphany.
        const auto reading = CCLectionarySelector::select(record->bundles, CCReadingKind::gospel);
        ASSERT_EQ(reading.status, CCReadingSelectionStatus::selected) << where;
        EXPECT_EQ(reading.ranges.first().bookID, c.gospelBook) << where;
        // The 2027 rows leave the notation empty and are checked by book alone.
        if (!c.gospelNotation.isEmpty()) {
            EXPECT_EQ(reading.selectedAlternativeNotation, c.gospelNotation) << where;
        }
    }
}

// Every important observance the settings offer is kept somewhere in each year: on a day, or
// as a period.
TEST(ShippedCalendar, EveryImportantObservanceAppearsInEveryYear) {
    for (const qint64 year : kShippedYears) {
        const auto data = CalendarTableGenerator::calendarData(read(tablePath(year)));
        ASSERT_TRUE(data) << year;
        QSet<QString> kept;
        for (const CCDayRecord& record : data->days) {
            for (const auto& observance : dayObservanceList(record)) kept.insert(observance.id);
        }
        // Some observances, such as holy-week, are kept as periods, so the day records alone are
        // not enough to look in.
        for (const CCPeriod& period : data->periods) kept.insert(period.observance.id);
        for (const auto& observance : CCImportantObservance::defaults())
            EXPECT_TRUE(kept.contains(observance.id)) << year << " " << observance.id.toStdString();
    }
}

// Where the lectionary offers a canticle or a psalm, the one it names first is read.
TEST(ShippedCalendar, TheLectionarysFirstChoiceIsRead) {
    struct Case {
        QDate date;
        CCReadingKind kind;
        QString notation;  // the slot as the lectionary orders it
        QString read;
    };
    // Position in the slot decides, not the book. On 13 December 2026 Psalm 126 is read ahead of
    // the canticle from Luke, while a week later the canticle is read ahead of Psalm 89, although
    // the kind asked for is psalm both times.
    const Case cases[] = {
        {{2026, 12, 13}, CCReadingKind::psalm, u"시편 126 혹은 누가복음 1:46b-55"_s, u"시편 126"_s},
        {{2026, 12, 20}, CCReadingKind::psalm, u"누가복음 1:46b-55 혹은 시편 89:1-4, 19-26"_s, u"누가복음 1:46b-55"_s},
        {{2027, 12, 19}, CCReadingKind::psalm, u"누가복음 1:46b-55 혹은 시편 80:1-7"_s, u"누가복음 1:46b-55"_s},
    };
    for (const auto& c : cases) {
        const std::string where = c.date.toString(Qt::ISODate).toStdString();
        const CCSnapshot snapshot = calendar(c.date).snapshot(noonInSeoul(c.date), everything(c.kind));
        ASSERT_EQ(snapshot.reading.status, CCReadingSelectionStatus::selected) << where;
        // The reading keeps the whole slot with both alternatives; the choice appears only in the
        // selected notation.
        EXPECT_EQ(snapshot.reading.originalNotation, c.notation) << where;
        EXPECT_EQ(snapshot.reading.selectedAlternativeNotation, c.read) << where;
    }
}

TEST(ShippedCalendar, ObservancesAndPeriodsAUserCanChoose) {
    for (const qint64 year : kShippedYears) {
        QStringList ids;
        for (const auto& observance : calendar(year).availableObservances()) ids << observance.id;
        for (const char* id : {"lent", "advent"}) EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << year << id;
    }

    // The periods show on the days they cover; "holy-week" is important by default.
    struct Case {
        QDate date;
        QString period;
        bool covered;
    };
    // The dates sit close to the edges of each period. Lent 2026 is absent on 17 February, present
    // on 18 February and 4 April, and absent again on Easter, 5 April. Advent ends with 24
    // December, so Christmas Day lies outside it.
    const Case cases[] = {
        {{2026, 2, 17}, u"lent"_s, false},      {{2026, 2, 18}, u"lent"_s, true},
        {{2026, 4, 4}, u"lent"_s, true},        {{2026, 4, 5}, u"lent"_s, false},
        {{2026, 3, 28}, u"holy-week"_s, false}, {{2026, 3, 30}, u"holy-week"_s, true},
        {{2026, 4, 4}, u"holy-week"_s, true},   {{2026, 11, 28}, u"advent"_s, false},
        {{2026, 11, 29}, u"advent"_s, true},    {{2026, 12, 24}, u"advent"_s, true},
        {{2026, 12, 25}, u"advent"_s, false},
        {{2027, 2, 9}, u"lent"_s, false},       {{2027, 2, 10}, u"lent"_s, true},
        {{2027, 3, 27}, u"lent"_s, true},       {{2027, 3, 28}, u"lent"_s, false},
        {{2027, 3, 20}, u"holy-week"_s, false}, {{2027, 3, 22}, u"holy-week"_s, true},
        {{2027, 3, 27}, u"holy-week"_s, true},  {{2027, 11, 27}, u"advent"_s, false},
        {{2027, 11, 28}, u"advent"_s, true},    {{2027, 12, 24}, u"advent"_s, true},
        {{2027, 12, 25}, u"advent"_s, false},
    };
    for (const auto& c : cases) {
        const CCSnapshot snapshot = calendar(c.date).snapshot(noonInSeoul(c.date), everything());
        const bool shown = std::any_of(snapshot.auxiliaryNotices.cbegin(), snapshot.auxiliaryNotices.cend(),
                                       [&](const CCAuxiliaryNotice& n) {
                                           // A matching identifier is not enough. On Tuesday 17
                                           // February 2026 Lent begins the next day, before the
                                           // coming Sunday, so it is already announced as
                                           // upcoming, and without this test the day would count
                                           // as covered.
                                           return n.id == c.period && n.timing != CCAuxiliaryTiming::upcoming;
                                       });
        EXPECT_EQ(shown, c.covered) << c.date.toString(Qt::ISODate).toStdString() << " " << c.period.toStdString();
    }
}

TEST(ShippedCalendar, TheYearAfterIsBeingPrepared) {
    for (const qint64 year : kShippedYears) {
        // The Monday after the year's last Sunday: the coming Sunday is in the next year.
        const QDate lastDay(int(year), 12, 31);
        // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 is the number of days since the
        // last Sunday. 31 December 2026 is a Thursday: 4 days back is the 27th, and one more day
        // forward is Monday the 28th. The step needs a year that does not end on a Sunday, as the
        // result would then be 1 January.
        const QDate monday = lastDay.addDays(-(lastDay.dayOfWeek() % 7) + 1);
        // Only this year's engine is asked, so the next year counts as being prepared even for
        // 2026, although 2027 ships too.
        const CCSnapshot snapshot = calendar(year).snapshot(noonInSeoul(monday), everything());
        EXPECT_EQ(snapshot.sunday.year, year + 1);
        EXPECT_EQ(snapshot.dataStatus, CCDataStatus::yearPreparing) << year;
        EXPECT_EQ(snapshot.color, CCLiturgicalColor::notProvided) << year;
        EXPECT_EQ(snapshot.reading.status, CCReadingSelectionStatus::yearPreparing) << year;
        // The watchnight service before it is still announced.
        ASSERT_EQ(snapshot.auxiliaryNotices.size(), 1) << year;
        // A notice for a single day is named by its observance followed by the date, unlike a
        // period's notice, which uses the period's identifier alone.
        EXPECT_EQ(snapshot.auxiliaryNotices.first().id, u"watchnight-%1-12-31"_s.arg(year));
    }
}

// The generator refuses what the engine refuses, naming it, and what the table cannot say.
TEST(CalendarTableGenerator, RefusesWhatTheEngineOrTheTableShapeRefuses) {
    const QJsonObject table = QJsonDocument::fromJson(read(kTable)).object();
    // Works on a copy, so the cases do not affect one another. Qt's JSON containers hand out
    // values, not references, so the changed rows have to be inserted back or the edit would be
    // lost; the two helpers below do the same for a row and for a bundle.
    const auto editRows = [&](const std::function<void(QJsonArray&)>& change) {
        QJsonObject edited = table;
        QJsonArray rows = edited.value(u"rows"_s).toArray();
        change(rows);
        edited.insert(u"rows"_s, rows);
        return QJsonDocument(edited).toJson();
    };
    const auto editRow = [&](qsizetype index, const std::function<void(QJsonObject&)>& change) {
        return editRows([&](QJsonArray& rows) {
            QJsonObject row = rows.at(index).toObject();
            change(row);
            rows.replace(index, row);
        });
    };
    // Changes one key in the first bundle of a row, so that row has to have a bundle already.
    const auto editFirstBundle = [&](qsizetype index, const QString& key, const QJsonValue& value) {
        return editRow(index, [&](QJsonObject& row) {
            QJsonArray bundles = row.value(u"bundles"_s).toArray();
            QJsonObject bundle = bundles.at(0).toObject();
            bundle.insert(key, value);
            bundles.replace(0, bundle);
            row.insert(u"bundles"_s, bundles);
        });
    };
    struct Case {
        const char* name;
        QByteArray table;
        // A predicate rather than an expected value, because the refusals come as different types:
        // CCCalendarError, CCReferenceError and CalendarTableError.
        std::function<bool(const Error&)> expected;
    };
    const auto invalidData = [](const char* message) {
        // The predicate outlives this call and keeps only the pointer, so the message has to be a
        // string literal or something that lives as long.
        return [message](const Error& e) {
            // The cast gives null for an error of another type, so a refusal for a different
            // reason fails the case instead of being compared.
            const auto* error = e.as<CCCalendarError>();
            return error && *error == CCCalendarError::invalidData(QString::fromUtf8(message));
        };
    };
    const auto tableError = [](const char* fragment) {
        return [fragment](const Error& e) {
            // Looks for a fragment only, so the wording around the field or identifier may change
            // without breaking the case.
            return e.is<CalendarTableError>() && e.description().contains(QString::fromUtf8(fragment));
        };
    };
    // The indices are positions in the 2026 table. Row 1 is 4 January: removing it leaves that
    // Sunday out, and giving row 2 the same date makes a duplicate. A row inserted near the top of
    // the table shifts these positions, and the cases then test something else.
    const Case cases[] = {
        {"a Sunday left out", editRows([](QJsonArray& rows) { rows.removeAt(1); }),
         invalidData("Sunday omitted: 2026-01-04")},
        {"a date twice", editRow(2, [](QJsonObject& row) { row.insert(u"date"_s, u"2026-01-04"_s); }),
         invalidData("Invalid or duplicate date: 2026-01-04")},
        {"a date outside the year", editRow(0, [](QJsonObject& row) { row.insert(u"date"_s, u"2027-01-01"_s); }),
         invalidData("Invalid or duplicate date: 2027-01-01")},
        {"a notation with a short book name", editFirstBundle(1, u"gospel"_s, u"요 1:1-18"_s),
         [](const Error& e) {
             const auto* error = e.as<CCReferenceError>();
             return error && *error == CCReferenceError::unknownBook(u"요"_s);
         }},
        {"a bundle named twice", editRow(16, [](QJsonObject& row) {
             // Row 16 has to hold at least two bundles, since the second is given the identifier
             // of the first.
             QJsonArray bundles = row.value(u"bundles"_s).toArray();
             QJsonObject second = bundles.at(1).toObject();
             second.insert(u"id"_s, bundles.at(0).toObject().value(u"id"_s));
             bundles.replace(1, second);
             row.insert(u"bundles"_s, bundles);
         }),
         invalidData("Duplicate bundle ID")},
        {"a period that ends before it starts",
         editRow(10, [](QJsonObject& row) { row.insert(u"date"_s, u"2026-04-04–2026-02-18"_s); }),
         invalidData("Invalid/duplicate period")},
        {"an observance nobody named", editRow(1, [](QJsonObject& row) {
             row.insert(u"commemorations"_s, QJsonArray{u"revalin-conversion-2"_s});
         }),
         tableError("unknown observance: revalin-conversion-2")},
        {"a colour outside the list", editRow(1, [](QJsonObject& row) { row.insert(u"color"_s, u"Purple"_s); }),
         tableError("rows[1].color")},
        {"a table without its data version", [&] {
             // The data version stands beside the rows, so the row helpers cannot reach it. The
             // lambda is called on the spot to supply the bytes for this case.
             QJsonObject edited = table;
             edited.remove(u"dataVersion"_s);
             return QJsonDocument(edited).toJson();
         }(),
         tableError("dataVersion")},
        {"not JSON", QByteArray("{"), tableError("calendar table")},
    };
    for (const auto& c : cases) {
        const auto generated = CalendarTableGenerator::generate(c.table);
        // The error is read next, which is allowed only when generation really failed.
        ASSERT_FALSE(generated) << c.name;
        EXPECT_TRUE(c.expected(generated.error())) << c.name << ": " << generated.error().description().toStdString();
    }
}

}  // namespace
}  // namespace vm
