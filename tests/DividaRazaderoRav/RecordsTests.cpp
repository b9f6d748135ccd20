/*
 * Pins how calendar records, settings and verse identifiers turn into JSON or text and back, and
 * what makes two of them equal. The refusal cases for day records start from one valid JSON text
 * and change a single fragment, so a refusal points to that fragment. Decoding a record judges its
 * shape and types, while an impossible date passes and is left to later validation. Settings are
 * stricter in another way: one bad key refuses the whole value.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "DividaRazaderoRav/CCCalendarError.h"
#include "DividaRazaderoRav/CCLectionary.h"
#include "DividaRazaderoRav/CCSettings.h"
#include "DividaRazaderoRav/PagesChurchCalendarVerse.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::CalendarFixtureBuilder;

// Text that does not parse gives an empty object without any error, so a slip in a test's JSON
// shows up as missing keys.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A day record as the file writes it; `{extra}` is replaced by the members a case adds.
QByteArray dayRecordJson(const char* extra) {
    // The placeholder sits between two members, so added text must end with a comma, while an
    // empty string still leaves valid JSON. Later tests replace fragments of this text, so its
    // spacing must match theirs exactly.
    QByteArray json = R"({"date": {"year": 2026, "month": 1, "day": 4}, "baseSeason": "주현절 후 첫째 주일",
        "commemorations": [{"id": "baptism", "name": "세례주일", "originalName": "주님의 세례주일"}],
        "color": "white", "bundles": [], {extra}
        "source": {"url": "u", "checkedAt": "c", "rawSHA256": "s", "rowIndex": 0, "originalDate": "1/4",
                   "originalCalendar": "x", "originalReadingGroups": [["a", "b"], []]}})";
    return json.replace("{extra}", extra);
}

json::JsonResult<CCDayRecord> decodeDay(const char* extra) {
    return CCDayRecord::fromJson(QJsonDocument::fromJson(dayRecordJson(extra)).object(), u"root"_s);
}

TEST(CalendarRecords, OptionalBaseObservanceMissingOrNullReadsAsNoneAndIsLeftOutWhenWritten) {
    // Both forms must read as no value. Writing leaves the key out, so a null in the input does
    // not come back as a null.
    for (const char* extra : {"", R"("baseObservanceID": null,)"}) {
        const auto record = decodeDay(extra);
        ASSERT_TRUE(record) << record.error().description().toStdString();
        EXPECT_EQ(record->baseObservanceID, std::nullopt);
        EXPECT_FALSE(record->toJson().contains(u"baseObservanceID"_s));
    }
    const auto named = decodeDay(R"("baseObservanceID": "epiphany",)");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->baseObservanceID, u"epiphany"_s);
    EXPECT_EQ(named->toJson().value(u"baseObservanceID"_s).toString(), u"epiphany"_s);
    // The second group is empty and must be kept as an empty list, not dropped, so two groups go
    // in and two come out.
    EXPECT_EQ(named->source.originalReadingGroups, (QList<QStringList>{{u"a"_s, u"b"_s}, {}}));
}

TEST(CalendarRecords, UnknownKeysAreIgnoredAtEveryDepth) {
    QByteArray json = dayRecordJson(R"("note": {"deep": [1, 2]},)");
    // This key lands inside the source object, one level below the day record. The added "note" is
    // at the top and holds nested values of its own.
    json.replace(R"("rowIndex": 0,)", R"("rowIndex": 0, "extra": true,)");
    const auto record = CCDayRecord::fromJson(QJsonDocument::fromJson(json).object(), u"root"_s);
    ASSERT_TRUE(record) << record.error().description().toStdString();
    EXPECT_EQ(record->commemorations.first(),
              CCObservance(u"baptism"_s, u"세례주일"_s, u"주님의 세례주일"_s));
}

TEST(CalendarRecords, RefusesWhatTheShapeForbids) {
    struct Case {
        const char* name;
        QByteArray from;
        QByteArray to;
    };
    // Every replacement leaves the text valid JSON, so the refusal comes from reading the record
    // and not from the parser. For example, a day of 4.5 is refused, not rounded to 4, and "White"
    // does not match "white".
    const Case cases[] = {
        {"colour with a capital", R"("color": "white")", R"("color": "White")"},
        {"colour outside the table", R"("color": "white")", R"("color": "gold")"},
        {"date as a string", R"("date": {"year": 2026, "month": 1, "day": 4})", R"("date": "2026-01-04")"},
        {"fraction in a date", R"("day": 4})", R"("day": 4.5})"},
        {"observance without original name", R"(, "originalName": "주님의 세례주일")", ""},
        {"null required string", R"("baseSeason": "주현절 후 첫째 주일")", R"("baseSeason": null)"},
        {"row index as text", R"("rowIndex": 0)", R"("rowIndex": "0")"},
        {"reading group of numbers", R"([["a", "b"], []])", R"([[1], []])"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps the changes from piling up. The check that follows makes
        // sure the fragment is there, since an unchanged record would be accepted and the wrong
        // thing blamed.
        QByteArray json = dayRecordJson("");
        ASSERT_TRUE(json.contains(c.from)) << c.name;
        json.replace(c.from, c.to);
        EXPECT_FALSE(CCDayRecord::fromJson(QJsonDocument::fromJson(json).object(), u"root"_s)) << c.name;
    }
}

TEST(CalendarRecords, ImpossibleDateDecodesForValidationToRefuseLater) {
    // Decoding neither clamps month 13 nor carries it into the next year. The value is kept as
    // written, so validation can still see it.
    const auto date = CCLocalDate::fromJson(object(R"({"year": 2026, "month": 13, "day": 1})"), u"d"_s);
    ASSERT_TRUE(date);
    EXPECT_EQ(*date, (CCLocalDate{2026, 13, 1}));
}

TEST(CalendarRecords, RangeWithoutVersesReadsWholeChapters) {
    const auto range =
        CCReadingRange::fromJson(object(R"({"bookID": "Ps", "bookName": "시편", "startChapter": 3,
        "endChapter": 4, "includesPartialVerse": false})"),
                                 u"r"_s);
    ASSERT_TRUE(range);
    // Absent verses are held as no value, not as 0, and the key stays out when the range is
    // written again. Chapters 3 to 4 are then read whole.
    EXPECT_EQ(*range, (CCReadingRange{u"Ps"_s, u"시편"_s, 3, std::nullopt, 4, std::nullopt, false}));
    EXPECT_FALSE(range->toJson().contains(u"startVerse"_s));
}

TEST(CalendarRecords, WholeTableSurvivesEncodingAndDecoding) {
    auto table = CalendarFixtureBuilder().build();
    // Adds a period so that the comparison of periods has at least one entry to work on. It runs
    // for the seven days from Sunday 29 March to Saturday 4 April, the day before Easter. The
    // observance is taken by its position in the built-in list, so it depends on that order.
    CalendarFixtureBuilder::addPeriod(table, u"holy-week"_s, CCImportantObservance::defaults().at(5),
                                      {2026, 3, 29}, {2026, 4, 4});
    const auto decoded = CCCalendarData::decode(table.encode());
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded->days, table.days);
    EXPECT_EQ(decoded->periods, table.periods);
    EXPECT_EQ(decoded->sourceRowCount, table.sourceRowCount);
    // The first text is valid JSON but an array where an object is needed; the second does not
    // parse. Both must end as a failed result.
    EXPECT_FALSE(CCCalendarData::decode("[]"));
    EXPECT_FALSE(CCCalendarData::decode("{"));
}

// This default belongs to the constructor. The JSON form has no such fallback, and a record whose
// observance lacks originalName is refused.
TEST(CalendarRecords, ObservanceWithoutOriginalNameTakesItsName) {
    EXPECT_EQ(CCObservance(u"a"_s, u"이름"_s).originalName, u"이름"_s);
    EXPECT_EQ(CCObservance(u"a"_s, u"이름"_s, u"원래"_s).originalName, u"원래"_s);
}

TEST(CalendarRecords, TextComparesUnderCanonicalEquivalence) {
    const QString composed = u"시편"_s;
    // Decomposing splits the Hangul syllables into their letters: the two characters of "시편"
    // become five. Plain QString comparison sees two different texts.
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    EXPECT_EQ(CCObservance(u"id"_s, composed), CCObservance(u"id"_s, decomposed));
    // Equal values must have equal hashes, or a hash container could hold the same observance
    // twice. The hash therefore has to ignore the difference in form too.
    EXPECT_EQ(qHash(CCObservance(u"id"_s, composed)), qHash(CCObservance(u"id"_s, decomposed)));
    EXPECT_NE(CCObservance(u"id"_s, composed), CCObservance(u"id2"_s, composed));
}

TEST(CalendarDate, OrdersByYearMonthDayAndPrintsBothForms) {
    // The larger unit decides first: 31 January comes before 1 February although 31 is greater
    // than 1. The last pair shows that days compare as numbers, since as unpadded text "10" would
    // sort before "5".
    EXPECT_LT((CCLocalDate{2026, 1, 31}), (CCLocalDate{2026, 2, 1}));
    EXPECT_LT((CCLocalDate{2025, 12, 31}), (CCLocalDate{2026, 1, 1}));
    EXPECT_LT((CCLocalDate{2026, 3, 5}), (CCLocalDate{2026, 3, 10}));
    EXPECT_EQ((CCLocalDate{2026, 3, 5}).description(), u"2026-03-05"_s);
    EXPECT_EQ((CCLocalDate{2026, 3, 5}).displayString(), u"2026.03.05"_s);
    EXPECT_EQ((CCLocalDate{2026, 13, 1}).month, 13);
}

TEST(CalendarEnumerations, RawValuesRoundTripExactly) {
    // Going through the full list means a newly added colour is covered without a change here.
    for (auto color : cc::allCases<CCLiturgicalColor>()) {
        EXPECT_EQ(cc::fromRawValue<CCLiturgicalColor>(cc::rawValue(color)), color);
    }
    EXPECT_EQ(cc::fromRawValue<CCLiturgicalColor>(u"Purple"_s), std::nullopt);
    // The order is part of the check, not just the members.
    EXPECT_EQ(cc::allCases<CCReadingKind>(),
              (QList<CCReadingKind>{CCReadingKind::first, CCReadingKind::psalm, CCReadingKind::epistle,
                                    CCReadingKind::gospel}));
    EXPECT_EQ(displayName(CCReadingKind::first), u"구약\u00B7사도행전"_s);
    EXPECT_TRUE(requiresBorder(CCLiturgicalColor::white));
    EXPECT_FALSE(requiresBorder(CCLiturgicalColor::notProvided));
}

// ---- settings

CCSettings settings(std::set<QString> ids) {
    // Fixes the other four fields, so two values made here can differ in their identifiers alone.
    return CCSettings{true, CCDisplayMode::important, std::move(ids), CCVerseMode::lectionary,
                      CCReadingKind::psalm};
}

TEST(CalendarSettings, EncodesAndDecodesAllFiveKeys) {
    const auto original = settings({u"easter"_s, u"christmas"_s});
    const auto decoded = CCSettings::decode(original.encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, original);
    const auto written = QJsonDocument::fromJson(original.encode()).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order in the struct. Comparing the full list also catches a sixth key.
    EXPECT_EQ(written.keys(), (QStringList{u"displayMode"_s, u"importantIDs"_s, u"isEnabled"_s,
                                           u"readingKind"_s, u"verseMode"_s}));
}

TEST(CalendarSettings, RepeatedIdentifiersCollapseAndOrderDoesNotMatter) {
    // Three identifiers go in and two remain, both in memory and when written again. The unknown
    // key "x" is ignored, unlike a missing or wrong one.
    const auto decoded = CCSettings::decode(R"({"isEnabled": false, "displayMode": "all",
        "importantIDs": ["easter", "easter", "trinity"], "verseMode": "existing", "readingKind": "gospel", "x": 1})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->importantIDs, (std::set<QString>{u"easter"_s, u"trinity"_s}));
    EXPECT_EQ(QJsonDocument::fromJson(decoded->encode()).object().value(u"importantIDs"_s).toArray().size(),
              2);

    // The identifiers are kept in a sorted set, so the order of insertion leaves no trace and both
    // sets compare equal.
    std::set<QString> forwards, backwards;
    for (const auto& id : {u"a"_s, u"b"_s, u"c"_s}) forwards.insert(id);
    for (const auto& id : {u"c"_s, u"b"_s, u"a"_s}) backwards.insert(id);
    EXPECT_EQ(settings(forwards), settings(backwards));
    EXPECT_NE(settings(forwards), settings({u"a"_s}));
}

TEST(CalendarSettings, AnyMissingOrWrongKeyRefusesTheWholeValue) {
    // No default is filled in and no type is converted: 1 is not taken for true, null does not
    // count as a value, and a single number among the identifiers spoils the list. The enumeration
    // texts must match exactly, so "All" is refused.
    const char* cases[] = {
        R"({"isEnabled": true, "displayMode": "all", "importantIDs": [], "verseMode": "existing"})",
        R"({"isEnabled": true, "displayMode": "all", "importantIDs": [], "verseMode": "existing", "readingKind": null})",
        R"({"isEnabled": 1, "displayMode": "all", "importantIDs": [], "verseMode": "existing", "readingKind": "first"})",
        R"({"isEnabled": true, "displayMode": "All", "importantIDs": [], "verseMode": "existing", "readingKind": "first"})",
        R"({"isEnabled": true, "displayMode": "all", "importantIDs": [1], "verseMode": "existing", "readingKind": "first"})",
        R"({"isEnabled": true, "displayMode": "all", "importantIDs": [], "verseMode": "both", "readingKind": "first"})",
        R"({})",
        R"(not json)",
    };
    for (const char* json : cases) EXPECT_FALSE(CCSettings::decode(json)) << json;
}

TEST(CalendarSettings, RestoringImportantDefaultsChangesOnlyTheIdentifiers) {
    // Each of the other fields has a set value to be preserved. The identifier "mine" must be gone
    // afterwards, because the defaults replace the set and are not merged into it.
    CCSettings s{false, CCDisplayMode::all, {u"mine"_s}, CCVerseMode::lectionary, CCReadingKind::epistle};
    s.restoreImportantDefaults();
    EXPECT_EQ(s, (CCSettings{false, CCDisplayMode::all, CCImportantObservance::defaultIDs(),
                             CCVerseMode::lectionary, CCReadingKind::epistle}));
}

// ---- errors and verse records

TEST(CalendarErrors, EqualByCaseAndMessage) {
    // The message takes part in equality, so two invalidData errors with different details are
    // different errors.
    EXPECT_EQ(CCCalendarError::invalidData(u"Duplicate bundle ID"_s),
              CCCalendarError::invalidData(u"Duplicate bundle ID"_s));
    EXPECT_NE(CCCalendarError::invalidData(u"Duplicate bundle ID"_s),
              CCCalendarError::invalidData(u"Empty calendar record"_s));
    EXPECT_NE(CCCalendarError(CCCalendarError::Kind::resourceMissing),
              CCCalendarError(CCCalendarError::Kind::corruptResource));
    // A Korean sentence for each case; the type's name is for the diagnostics log only.
    EXPECT_EQ(CCCalendarError(CCCalendarError::Kind::corruptResource).description(),
              u"교회력 자료 파일이 손상되었거나 무결성 기록과 맞지 않습니다."_s);
    // The English detail stays in the message, which the test printer shows, and must not leak
    // into the sentence made for the reader.
    EXPECT_FALSE(CCCalendarError::invalidData(u"Sunday omitted: 2026-03-01"_s).description().contains(u"Sunday"_s));
}

TEST(CalendarVerse, ReferencePreviewIdentifierAndMergedSpanMessage) {
    const PagesChurchCalendarVerseIdentifier verse{u"MAT"_s, u"마태복음"_s, 5, 3};
    EXPECT_EQ(verse.reference(), u"마태복음 5장 3절"_s);
    // Joins translation, book ID, chapter and verse with bars. The book ID is used, not its
    // displayed name, while the translation is copied as given, even in Hangul.
    EXPECT_EQ(verse.previewID(u"NIV"_s), u"NIV|MAT|5|3"_s);
    EXPECT_EQ(verse.previewID(u"개역한글"_s), u"개역한글|MAT|5|3"_s);
    EXPECT_NE(verse, (PagesChurchCalendarVerseIdentifier{u"MAT"_s, u"마태복음"_s, 5, 4}));

    // The numbers are chapter, first verse and last verse, so 2, 3, 4 reads as "2장 3-4절". Held as
    // a general Error, the value must keep both its own description and its type, which the last
    // check asks for.
    const Error error = PagesChurchCalendarTopVerseError::combinedVerseSpan(u"사도행전"_s, 2, 3, 4);
    EXPECT_EQ(
        error.description(),
        u"사도행전 2장 3-4절은 원본에서 합절 본문이므로 한 절로 분리해 표시할 수 없습니다. 전체 읽기에서 원래 범위를 확인해 주세요."_s);
    EXPECT_TRUE(error.is<PagesChurchCalendarTopVerseError>());
}

}  // namespace
}  // namespace vm
