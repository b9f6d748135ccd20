/*
 * Loads calendars from files in a temporary folder and checks what is accepted and which error
 * comes back otherwise. A test builds calendar bytes, writes them beside an integrity record and
 * calls verified() or bundled(). The cases pin the order of the checks: the record is parsed, the
 * calendar's bytes are compared with it, and after that the calendar is decoded and validated. A
 * failure at one stage must keep its own error type. The last tests cover the bundle folder: its
 * file pairs, its years and where it is found.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "platform/core/Encoding.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::CalendarFixtureBuilder;

// A failed assertion here leaves just this helper, and the calling test goes on with the failure
// recorded. An existing file is emptied first, so a second call replaces it. The folder must
// already exist.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Built once and then shared, so the byte count and digest computed from it in different places
// agree.
const QByteArray& validCalendar() {
    static const QByteArray bytes = CalendarFixtureBuilder().build().encode();
    return bytes;
}

// Changes one part of an otherwise matching record. The check matters because replacing text that
// is not there would change nothing, and the case would then test a valid record. It is a
// non-fatal check since the function has to return a value.
QByteArray integrityWith(const char* from, const char* to) {
    QByteArray integrity = CalendarFixtureBuilder::integrityFor(validCalendar());
    EXPECT_TRUE(integrity.contains(from));
    return integrity.replace(from, to);
}

// A new fixture object is made for each test, and with it a new empty folder that is removed
// afterwards. A file one test expects to be absent can't be left over from another.
class CalendarLoading : public testing::Test {
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Writes the pair under fixed names, whatever the calendar holds, and loads it. A further call
    // in the same test overwrites both files, which lets a loop of cases share the folder.
    Result<CCCalendarEngine> load(const QByteArray& calendar, const QByteArray& integrity) {
        write(path(u"calendar-2026.json"_s), calendar);
        write(path(u"integrity.json"_s), integrity);
        return CCCalendarEngine::verified(path(u"calendar-2026.json"_s), path(u"integrity.json"_s),
                                          CCCalendarEngine::seoulTimeZone());
    }

    QTemporaryDir m_dir;
};

// True for this one error kind. The error's type is tested before its value is read, so a reading
// or decoding error gives false.
bool isCorrupt(const Result<CCCalendarEngine>& r) {
    return !r && r.error().as<CCCalendarError>() &&
           *r.error().as<CCCalendarError>() == CCCalendarError(CCCalendarError::Kind::corruptResource);
}

TEST_F(CalendarLoading, LoadsAFileThatMatchesItsIntegrityRecord) {
    const auto engine = load(validCalendar(), CalendarFixtureBuilder::integrityFor(validCalendar()));
    ASSERT_TRUE(engine) << engine.error().description().toStdString();
    EXPECT_EQ(engine->timeZone().id(), QByteArray("Asia/Seoul"));
    EXPECT_EQ(engine->dataVersion(), u"test-2026.1"_s);
}

TEST_F(CalendarLoading, RefusesAnyMismatchBeforeDecoding) {
    QByteArray oneByteChanged = validCalendar();
    // Picks a letter that differs from the middle byte, so the content is sure to change. The
    // length stays the same, which leaves the digest as the one thing that can reveal the change.
    oneByteChanged[oneByteChanged.size() / 2] = oneByteChanged[oneByteChanged.size() / 2] == 'x' ? 'y' : 'x';
    const QByteArray digest = CalendarFixtureBuilder::integrityFor(validCalendar());
    const QByteArray lowerDigest = sha256Hex(validCalendar()).toLatin1();

    struct Case {
        const char* name;
        QByteArray calendar;
        QByteArray integrity;
    };
    // The first four rows keep the calendar and alter one field of the record; the last two keep
    // the record and alter the calendar. In the byte count row the digest still matches, so the
    // count must be compared in its own right. Digest and file name are compared with regard to
    // case.
    const Case cases[] = {
        {"integrity schema 2", validCalendar(),
         integrityWith(R"("schemaVersion":1)", R"("schemaVersion":2)")},
        {"digest in upper case", validCalendar(),
         QByteArray(digest).replace(lowerDigest, lowerDigest.toUpper())},
        {"byte count one larger", validCalendar(),
         integrityWith(QByteArray(R"("byteCount":)" + QByteArray::number(validCalendar().size())),
                       QByteArray(R"("byteCount":)" + QByteArray::number(validCalendar().size() + 1)))},
        {"file name with an upper-case extension", validCalendar(),
         integrityWith(R"("file":"calendar-2026.json")", R"("file":"calendar-2026.JSON")")},
        {"calendar changed after its record", oneByteChanged, digest},
        // Never decoded: the mismatch is found first.
        {"calendar not JSON", QByteArray("not json"), digest},
    };
    for (const auto& c : cases) EXPECT_TRUE(isCorrupt(load(c.calendar, c.integrity))) << c.name;
}

// A record that can't be parsed is a decoding error, not corruptResource. That kind is for a
// well-formed record that disagrees with the file.
TEST_F(CalendarLoading, ReadingAndDecodingErrorsPassThrough) {
    const auto integrityNotJson = load(validCalendar(), "integrity");
    ASSERT_FALSE(integrityNotJson);
    EXPECT_TRUE(integrityNotJson.error().is<CCDecodingError>());

    // The byte count is text here, and it is refused for its type instead of being read as the
    // number 12.
    const auto integrityWrongType = load(validCalendar(), R"({"schemaVersion":1,"file":"calendar-2026.json",
        "byteCount":"12","sha256":"00"})");
    ASSERT_FALSE(integrityWrongType);
    EXPECT_TRUE(integrityWrongType.error().is<CCDecodingError>());

    // Matching its record, the file is decoded, and fails as JSON.
    const QByteArray notJson("[1, 2");
    const auto calendarNotJson = load(notJson, CalendarFixtureBuilder::integrityFor(notJson));
    ASSERT_FALSE(calendarNotJson);
    EXPECT_TRUE(calendarNotJson.error().is<CCDecodingError>());

    // The load above left an integrity.json in the folder, so the calendar is the one file that is
    // absent.
    const auto missing = CCCalendarEngine::verified(path(u"absent.json"_s), path(u"integrity.json"_s),
                                                    CCCalendarEngine::seoulTimeZone());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is<CCFileReadError>());

    // A folder exists at this path but can't be read as a file. That must count as a reading
    // error, not as an empty calendar that fails to decode.
    const auto folder = CCCalendarEngine::verified(m_dir.path(), path(u"integrity.json"_s),
                                                   CCCalendarEngine::seoulTimeZone());
    ASSERT_FALSE(folder);
    EXPECT_TRUE(folder.error().is<CCFileReadError>());
}

TEST_F(CalendarLoading, ValidationErrorsPassThrough) {
    const QByteArray schemaTwo =
        CalendarFixtureBuilder().mutated([](auto& t) { t.schemaVersion = 2; }).encode();
    // The record is computed from the changed bytes, so the integrity check passes. What is
    // refused is the table's own schemaVersion, a separate field from the one in the record.
    const auto engine = load(schemaTwo, CalendarFixtureBuilder::integrityFor(schemaTwo));
    ASSERT_FALSE(engine);
    ASSERT_TRUE(engine.error().is<CCCalendarError>());
    EXPECT_EQ(*engine.error().as<CCCalendarError>(),
              CCCalendarError(CCCalendarError::Kind::unsupportedSchema));
}

TEST_F(CalendarLoading, CoveredYearComesFromTheTableWhateverTheFileIsCalled) {
    // load() stores this table as calendar-2026.json, yet the engine must answer for 2027.
    const QByteArray year2027 = CalendarFixtureBuilder(2027).build().encode();
    const auto engine = load(year2027, CalendarFixtureBuilder::integrityFor(year2027));
    ASSERT_TRUE(engine) << engine.error().description().toStdString();
    // Sunday 2027-01-03, noon in Seoul.
    const auto snapshot = engine->snapshot(QDateTime::fromString(u"2027-01-03T03:00:00Z"_s, Qt::ISODate), {});
    EXPECT_EQ(snapshot.dataStatus, CCDataStatus::available);
    EXPECT_EQ(snapshot.sunday, (CCLocalDate{2027, 1, 3}));
}

TEST_F(CalendarLoading, BundledCopiesNeedBothFiles) {
    const QString bundle = path(QString::fromUtf16(CCResourceBundle::kName));
    ASSERT_TRUE(QDir().mkpath(bundle));
    const auto missing = [](const Result<CCCalendarEngine>& r) {
        return !r && r.error().as<CCCalendarError>() &&
               *r.error().as<CCCalendarError>() == CCCalendarError(CCCalendarError::Kind::resourceMissing);
    };
    const QTimeZone& seoul = CCCalendarEngine::seoulTimeZone();

    // Each step changes one thing: no bundle at all, then the calendar alone, then the full pair,
    // which is the one state that loads.
    EXPECT_TRUE(missing(CCCalendarEngine::bundled(seoul, std::nullopt)));
    write(bundle + u"/calendar-2026.json"_s, validCalendar());
    EXPECT_TRUE(missing(CCCalendarEngine::bundled(seoul, bundle)));
    write(bundle + u"/integrity.json"_s, CalendarFixtureBuilder::integrityFor(validCalendar()));
    EXPECT_TRUE(CCCalendarEngine::bundled(seoul, bundle));
    // With the calendar removed the record is left alone, which is the other half of the pair
    // missing.
    ASSERT_TRUE(QFile::remove(bundle + u"/calendar-2026.json"_s));
    EXPECT_TRUE(missing(CCCalendarEngine::bundled(seoul, bundle)));
}

TEST_F(CalendarLoading, EachYearOfTheBundleLoadsFromItsOwnPair) {
    const QString bundle = path(QString::fromUtf16(CCResourceBundle::kName));
    ASSERT_TRUE(QDir().mkpath(bundle));
    const QTimeZone& seoul = CCCalendarEngine::seoulTimeZone();
    // The later year is written first, so the ascending list expected below does not follow the
    // order of writing.
    for (const qint64 year : {2027, 2026}) {
        const QByteArray calendar = CalendarFixtureBuilder(year).build().encode();
        // The two years need different record names. Otherwise the record written second would
        // replace the first, and the 2027 calendar would no longer match it.
        const auto names = CCResourceBundle::pairNames(year);
        write(QDir(bundle).filePath(names.calendar), calendar);
        // Whatever the year, the record names the format's one file name.
        write(QDir(bundle).filePath(names.integrity), CalendarFixtureBuilder::integrityFor(calendar));
    }
    // Only a calendar file named by its year counts.
    for (const char* other : {"calendar-2028.json.orig", "calendar-28.json", "calendar-next.json", "integrity-2029.json"})
        write(QDir(bundle).filePath(QString::fromLatin1(other)), "{}");

    EXPECT_EQ(CCResourceBundle::years(bundle), (QList<qint64>{2026, 2027}));
    EXPECT_EQ(CCResourceBundle::pairNames(2026).integrity, u"integrity.json"_s);
    EXPECT_EQ(CCResourceBundle::pairNames(2027).calendar, u"calendar-2027.json"_s);
    for (const qint64 year : {2026, 2027}) {
        const auto engine = CCCalendarEngine::bundled(seoul, bundle, year);
        ASSERT_TRUE(engine) << year << ": " << engine.error().description().toStdString();
        EXPECT_EQ(engine->dataVersion(), u"test-%1.1"_s.arg(year));
        EXPECT_TRUE(engine->covers(year));
        // An engine covers the year of its own table, even though the other year lies in the same
        // bundle.
        EXPECT_FALSE(engine->covers(year == 2026 ? 2027 : 2026));
    }
    // The plain call is the first year's; a year without its pair is missing.
    EXPECT_EQ(CCCalendarEngine::bundled(seoul, bundle)->dataVersion(), u"test-2026.1"_s);
    // The folder does hold an integrity-2029.json, but without a calendar for that year it does
    // not make the year available.
    const auto absent = CCCalendarEngine::bundled(seoul, bundle, 2029);
    ASSERT_FALSE(absent);
    EXPECT_EQ(*absent.error().as<CCCalendarError>(), CCCalendarError(CCCalendarError::Kind::resourceMissing));
}

// Folder a exists without the bundle inside, while b and c both have it. The search must go past a
// and stop at b.
TEST_F(CalendarLoading, TheFirstCandidateThatHoldsTheBundleWins) {
    for (const char* folder : {"a", "b/DividaRazaderoRav_DividaRazaderoRav.bundle",
                               "c/DividaRazaderoRav_DividaRazaderoRav.bundle"}) {
        ASSERT_TRUE(QDir().mkpath(path(QString::fromLatin1(folder))));
    }
    // As a plain file, d can't contain the bundle folder. Together with a it leaves nothing to
    // find, and the result is empty instead of a path that does not exist.
    write(path(u"d"_s), "a file, not a bundle");
    EXPECT_EQ(CCResourceBundle::locate({path(u"a"_s), path(u"b"_s), path(u"c"_s)}),
              path(u"b/DividaRazaderoRav_DividaRazaderoRav.bundle"_s));
    EXPECT_EQ(CCResourceBundle::locate({path(u"a"_s), path(u"d"_s)}), std::nullopt);
    // Candidates that do not exist are never offered.
    for (const auto& folder : CCResourceBundle::candidateFolders()) EXPECT_TRUE(QDir(folder).exists());
}

}  // namespace
}  // namespace vm
