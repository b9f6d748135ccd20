/*
 * Pins down the value side of the sermon resources: translation tables, enumeration raw values,
 * texts derived from resources and notices, the JSON shape of Bible, hymn and reading files, and
 * the stored default style. Most checks compare against tables of literals, so a changed string or
 * a changed order fails at its own row. The decoding tests build JSON objects with the shared test
 * helpers, turn them into bytes and hand them to SermonDataService::decode with a resource name,
 * which must reappear in the error text. The style test runs on one in-memory preference store,
 * where each step relies on what the step before left stored.
 */
#include <gtest/gtest.h>
#include <QJsonArray>
#include <cmath>
#include <limits>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/PreferenceStore.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"

namespace vm {
namespace {

using test::jsonBytes;

TEST(BibleTranslationTest, TableOfTheNineTranslations) {
    using T = BibleTranslation;
    using B = BibleTestament;
    // The expected answers for one translation. The display name is also the raw value, so one
    // string serves the checks in both directions.
    struct Row {
        T translation;
        const char16_t* displayName;
        const char* resource;
        const char* auditID;
        bool apocrypha;
    };
    // The row order is part of the check, because row i is compared with entry i of
    // supportedBibleTranslations(). Only koreanRevised has an audit ID that differs from its
    // resource name: BibleKRV against BibleKoreanRevised.
    const Row rows[] = {
        {T::revisedKorean, u"개역개정", "Bible", "Bible", false},
        {T::koreanRevised, u"개역한글", "BibleKoreanRevised", "BibleKRV", false},
        {T::newKorean, u"새번역", "BibleNew", "BibleNew", false},
        {T::catholic, u"가톨릭 성경", "BibleCatholic", "BibleCatholic", true},
        {T::common, u"공동번역", "BibleCommon", "BibleCommon", true},
        {T::easy, u"쉬운성경", "BibleEasy", "BibleEasy", false},
        {T::niv, u"NIV", "BibleNIV", "BibleNIV", false},
        {T::kjv, u"KJV", "BibleKJV", "BibleKJV", false},
        {T::nlt, u"NLT", "BibleNLT", "BibleNLT", false},
    };
    // This has to stop the test on a mismatch: the loop runs to the length of the supported list
    // and would index past the end of rows if that list were longer.
    ASSERT_EQ(supportedBibleTranslations().size(), std::size(rows));
    for (qsizetype i = 0; i < supportedBibleTranslations().size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(QString::fromUtf16(row.displayName).toStdString());
        EXPECT_EQ(supportedBibleTranslations().at(i), row.translation);
        EXPECT_EQ(rawValue(row.translation), QString::fromUtf16(row.displayName));
        EXPECT_EQ(bibleTranslationFromRawValue(QString::fromUtf16(row.displayName)), row.translation);
        EXPECT_EQ(resourceName(row.translation), QLatin1String(row.resource));
        EXPECT_EQ(contentQualityResourceID(row.translation), QLatin1String(row.auditID));
        // The apocrypha comes last in the picker, and the same flag drives the separate-section
        // check below, so the two answers cannot drift apart for a translation.
        const QList<B> expected =
            row.apocrypha ? QList<B>{B::old, B::new_, B::apocrypha} : QList<B>{B::old, B::new_};
        EXPECT_EQ(quickPickerTestaments(row.translation), expected);
        EXPECT_EQ(hasSeparateApocryphaSection(row.translation), row.apocrypha);
    }
    // The enumeration's own case list holds one translation only.
    EXPECT_EQ(allBibleTranslationCases(), QList<T>{T::koreanRevised});
}

// Neither spacing nor letter case is forgiven: "개역 한글" with a space and "niv" in lower case find
// nothing, both as raw values and, for "niv", as JSON.
TEST(BibleTranslationTest, NamesMatchExactly) {
    EXPECT_EQ(bibleTranslationFromRawValue(QStringLiteral("개역 한글")), std::nullopt);
    EXPECT_EQ(bibleTranslationFromRawValue(QStringLiteral("niv")), std::nullopt);
    EXPECT_FALSE(bibleTranslationFromJson(QStringLiteral("niv")).has_value());
    EXPECT_EQ(bibleTranslationFromJson(QStringLiteral("NIV")), BibleTranslation::niv);
    EXPECT_EQ(toJson(BibleTranslation::catholic), QJsonValue(QStringLiteral("가톨릭 성경")));
}

// The raw values are what preferences keep; each must read back as its own case.
template <class E>
void expectRawValues(const QList<E>& cases, const QStringList& raws,
                     std::optional<E> (*fromRaw)(const QString&)) {
    // Stops before the loop, since raws is indexed by the positions of cases. The list must also
    // hold at least one entry, because the last check takes its first element.
    ASSERT_EQ(cases.size(), raws.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases.at(i)), raws.at(i));
        EXPECT_EQ(fromRaw(raws.at(i)), cases.at(i));
    }
    // A trailing space is not trimmed, so a stored value that was padded reads back as no case at
    // all.
    EXPECT_EQ(fromRaw(raws.first() + QLatin1Char(' ')), std::nullopt);
}

// Besides the strings, these calls fix the order in which each case list is returned, because the
// helper compares by position.
TEST(SermonRecordsTest, RawValuesOfTheSmallEnumerations) {
    expectRawValues(allBibleTestaments(),
                    {QStringLiteral("구약"), QStringLiteral("신약"), QStringLiteral("외경")},
                    &bibleTestamentFromRawValue);
    expectRawValues(allBibleReferenceDisplayStyles(), {QStringLiteral("전체 이름"), QStringLiteral("줄임말")},
                    &bibleReferenceDisplayStyleFromRawValue);
    expectRawValues(allBibleContinuousVerseNumberStyles(),
                    {QStringLiteral("16절"), QStringLiteral("16."), QStringLiteral("16")},
                    &bibleContinuousVerseNumberStyleFromRawValue);
    expectRawValues(allBibleBodyDisplayStyles(), {QStringLiteral("절별 목록"), QStringLiteral("줄글")},
                    &bibleBodyDisplayStyleFromRawValue);
    expectRawValues(
        allBibleContentQualityStates(),
        {QStringLiteral("confirmedOmission"), QStringLiteral("missingMaterial"), QStringLiteral("checking")},
        &bibleContentQualityStateFromRawValue);
    // The label is separate from the raw value: this state is stored as "checking" but shown in
    // Korean.
    EXPECT_EQ(label(BibleContentQualityState::checking), QStringLiteral("확인 중"));
}

TEST(SermonDataResourceTest, DisplayNamesAndInitialResources) {
    // The name is the translation's raw value followed by " 성경", whatever the raw value ends with.
    // "가톨릭 성경" therefore carries the word twice, while "NIV" becomes "NIV 성경".
    EXPECT_EQ(SermonDataResource::bible(BibleTranslation::catholic).displayName(),
              QStringLiteral("가톨릭 성경 성경"));
    EXPECT_EQ(SermonDataResource::bible(BibleTranslation::niv).displayName(), QStringLiteral("NIV 성경"));
    EXPECT_EQ(SermonDataResource::responsiveReadings().displayName(), QStringLiteral("교독문"));
    EXPECT_EQ(SermonDataResource::hymns().displayName(), QStringLiteral("찬송가"));
    const QList<SermonDataResource> expected{SermonDataResource::bible(BibleTranslation::koreanRevised),
                                             SermonDataResource::responsiveReadings(),
                                             SermonDataResource::hymns()};
    EXPECT_EQ(SermonDataResource::initialResources(), expected);
    // Two Bible resources are equal only if their translations are, which lets each translation be
    // tracked as a resource of its own.
    EXPECT_NE(SermonDataResource::bible(BibleTranslation::niv),
              SermonDataResource::bible(BibleTranslation::kjv));
}

// The texts are worked out from the fields at the time of the call, so changing the notice
// afterwards changes them too.
TEST(BibleContentQualityNoticeTest, DerivedTexts) {
    BibleContentQualityNotice notice{BibleContentQualityState::missingMaterial,
                                     QStringLiteral("개역한글"),
                                     QStringLiteral("시편"),
                                     23,
                                     7,
                                     true};
    // The id joins all six fields with "|", the flag written as true or false. Two notices about
    // the same verse thus get different ids when only their state or blocksExport differs.
    EXPECT_EQ(notice.id(), QStringLiteral("개역한글|시편|23|7|missingMaterial|true"));
    EXPECT_EQ(notice.location(), QStringLiteral("시편 23장 7절"));
    EXPECT_EQ(notice.message(), QStringLiteral("자료 누락: 개역한글 · 시편 23장 7절"));
    notice.state = BibleContentQualityState::confirmedOmission;
    notice.blocksExport = false;
    // Only the leading label follows the state. The location stays as it was, and blocksExport
    // leaves no mark on the message, though it does on the id below.
    EXPECT_EQ(notice.message(), QStringLiteral("확인된 생략: 개역한글 · 시편 23장 7절"));
    EXPECT_EQ(notice.id(), QStringLiteral("개역한글|시편|23|7|confirmedOmission|false"));
}

// Each row changes the three-book Bible and says whether it still decodes.
TEST(SermonResourceDecodingTest, BibleFileIsDecodedStrictly) {
    // The change receives the root and the first book as separate objects. The book is written
    // back into the root afterwards, so a change made to the root's own "books" entry would be
    // overwritten.
    struct Case {
        const char* name;
        std::function<void(QJsonObject& root, QJsonObject& firstBook)> change;
        bool decodes;
    };
    const Case cases[] = {
        {"as built", [](QJsonObject&, QJsonObject&) {}, true},
        {"without aliases and spans",
         [](QJsonObject&, QJsonObject& b) {
             // Both keys are optional. The first book has aliases but no verseSpans to begin with,
             // so the second removal changes nothing and merely states the intent.
             b.remove(QStringLiteral("aliases"));
             b.remove(QStringLiteral("verseSpans"));
         },
         true},
        {"unknown keys ignored", [](QJsonObject& r, QJsonObject&) { r.insert(QStringLiteral("extra"), 1); },
         true},
        {"book without verseCount",
         [](QJsonObject&, QJsonObject& b) { b.remove(QStringLiteral("verseCount")); }, false},
        {"chapters as an array",
         [](QJsonObject&, QJsonObject& b) { b.insert(QStringLiteral("chapters"), QJsonArray{}); }, false},
        {"verse text a number",
         [](QJsonObject&, QJsonObject& b) {
             // Replaces every chapter of the book with one whose only verse is the number 5: a
             // number is not converted to text.
             b.insert(QStringLiteral("chapters"),
                      QJsonObject{{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), 5}}}});
         },
         false},
        {"fractional verse count",
         [](QJsonObject& r, QJsonObject&) { r.insert(QStringLiteral("verseCount"), 1.5); }, false},
        {"translation missing", [](QJsonObject& r, QJsonObject&) { r.remove(QStringLiteral("translation")); },
         false},
        {"alias not a string",
         [](QJsonObject&, QJsonObject& b) { b.insert(QStringLiteral("aliases"), QJsonArray{1}); }, false},
        {"span without endVerse",
         [](QJsonObject&, QJsonObject& b) {
             // verseSpans may be absent as a whole, but a span that is present needs all its keys;
             // one incomplete span rejects the entire file.
             b.insert(
                 QStringLiteral("verseSpans"),
                 QJsonArray{QJsonObject{{QStringLiteral("chapter"), 1}, {QStringLiteral("startVerse"), 1}}});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no change carries over into the next one.
        QJsonObject root = test::threeBookBibleJson();
        QJsonArray books = root.value(QStringLiteral("books")).toArray();
        QJsonObject first = books.at(0).toObject();
        c.change(root, first);
        // Qt's JSON getters return copies, so the edited book must go back into the array and the
        // array into the root, or the decoder would see the unchanged Bible.
        books.replace(0, first);
        root.insert(QStringLiteral("books"), books);
        const auto decoded =
            SermonDataService::decode<BibleLibrary>(jsonBytes(root), QStringLiteral("BibleNIV"));
        EXPECT_EQ(decoded.has_value(), c.decodes);
        // error() may be read only when there is no value. Just the start of the text is compared,
        // which leaves the detail after the colon free to vary with the kind of failure.
        if (!decoded) {
            EXPECT_TRUE(decoded.error().description().startsWith(
                QStringLiteral("BibleNIV.json 자료 형식을 확인하지 못했습니다: ")))
                << decoded.error().description().toStdString();
        }
    }
}

TEST(SermonResourceDecodingTest, BibleFileKeepsItsContent) {
    const BibleLibrary library = test::decodedLibrary(test::threeBookBibleJson());
    ASSERT_EQ(library.books.size(), 3);
    EXPECT_EQ(library.translation, QStringLiteral("개역한글"));
    EXPECT_EQ(library.books.at(0).short_, QStringLiteral("창"));
    // The verse key stays "01" as written in the file; decoding does not normalise it to "1", so
    // lookups have to cope with the padded form.
    EXPECT_EQ(library.books.at(0).chapters.value(QStringLiteral("2")).value(QStringLiteral("01")),
              QStringLiteral("천지와 만물이"));
    // A missing alias list is kept distinct from an empty one: it decodes to nullopt.
    EXPECT_EQ(library.books.at(1).aliases, std::nullopt);
    // The span reads as chapter 5, verses 3 to 4.
    EXPECT_EQ(library.books.at(2).verseSpans, (QList<BibleVerseSpan>{{5, 3, 4}}));
}

TEST(SermonResourceDecodingTest, HymnsAndReadings) {
    const auto hymn = [](const QJsonObject& h) {
        return jsonBytes(
            QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("hymns"), QJsonArray{h}}});
    };
    // Empty lyrics are a valid value, and the title and number still come through. The next case
    // removes the key itself, which fails, so empty and absent are not interchangeable here.
    const QJsonObject emptyLyrics{{QStringLiteral("number"), 1},
                                  {QStringLiteral("title"), QStringLiteral("만복의 근원 하나님")},
                                  {QStringLiteral("lyrics"), QString()}};
    auto decoded = SermonDataService::decode<HymnLibrary>(hymn(emptyLyrics), QStringLiteral("Hymns"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->hymns, (QList<Hymn>{{1, QStringLiteral("만복의 근원 하나님"), QString()}}));

    QJsonObject noLyrics = emptyLyrics;
    noLyrics.remove(QStringLiteral("lyrics"));
    EXPECT_FALSE(SermonDataService::decode<HymnLibrary>(hymn(noLyrics), QStringLiteral("Hymns")).has_value());

    const QJsonObject reading{
        {QStringLiteral("number"), 3},
        {QStringLiteral("title"), QStringLiteral("시편 1편")},
        {QStringLiteral("lines"),
         QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("leader")},
                                {QStringLiteral("text"), QStringLiteral("복 있는 사람은")}}}}};
    const auto readings = [](const QJsonObject& r) {
        return jsonBytes(
            QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("readings"), QJsonArray{r}}});
    };
    auto decodedReadings =
        SermonDataService::decode<ResponsiveReadingLibrary>(readings(reading), QStringLiteral("R"));
    ASSERT_TRUE(decodedReadings.has_value());
    EXPECT_EQ(decodedReadings->readings.at(0).lines.at(0).kind, QStringLiteral("leader"));
    QJsonObject lineWithoutKind = reading;
    // insert replaces the earlier lines array, leaving one line that has text but no kind. That
    // single line makes the whole library fail to decode.
    lineWithoutKind.insert(QStringLiteral("lines"),
                           QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}}});
    EXPECT_FALSE(
        SermonDataService::decode<ResponsiveReadingLibrary>(readings(lineWithoutKind), QStringLiteral("R")));

    // Text that is not JSON at all gets the same opening message as JSON of the wrong shape, so
    // callers see one kind of format error.
    const auto notJson = SermonDataService::decode<HymnLibrary>("{", QStringLiteral("Hymns"));
    ASSERT_FALSE(notJson.has_value());
    EXPECT_TRUE(notJson.error().description().startsWith(
        QStringLiteral("Hymns.json 자료 형식을 확인하지 못했습니다: ")));
}

TEST(SermonDefaultStyleSnapshotStoreTest, SaveLoadAndDamagedValues) {
    auto defaults = PreferenceStore::inMemory();
    // A store that was never written to gives no snapshot rather than a default one.
    EXPECT_EQ(SermonDefaultStyleSnapshotStore::load(*defaults), std::nullopt);

    const SermonDefaultStyleSnapshot snapshot{QStringLiteral("AppleMyungjo"), 13.5, 18, 6.25, 4};
    EXPECT_TRUE(SermonDefaultStyleSnapshotStore::save(snapshot, *defaults));
    EXPECT_EQ(SermonDefaultStyleSnapshotStore::load(*defaults), snapshot);

    // Values are never clamped on the way back.
    const SermonDefaultStyleSnapshot odd{QString(), -3, 0, 1e9, -0.5};
    // Saving replaces the earlier snapshot. From here the stored value is odd, which the failed
    // save below must leave in place.
    EXPECT_TRUE(SermonDefaultStyleSnapshotStore::save(odd, *defaults));
    EXPECT_EQ(SermonDefaultStyleSnapshotStore::load(*defaults), odd);

    // A size JSON cannot hold is not written; the earlier value stays.
    SermonDefaultStyleSnapshot infinite = snapshot;
    // JSON has no notation for infinity, so this snapshot cannot be encoded and save reports
    // false.
    infinite.fontSize = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(SermonDefaultStyleSnapshotStore::save(infinite, *defaults));
    EXPECT_EQ(SermonDefaultStyleSnapshotStore::load(*defaults), odd);

    // An object without any of the fields, written as a string instead of as data, does not load.
    defaults->setString(SermonDefaultStyleSnapshotStore::kKey, QStringLiteral("{}"));
    EXPECT_EQ(SermonDefaultStyleSnapshotStore::load(*defaults), std::nullopt);
    // Well-formed JSON with only two of the five values: the rest are not filled in, and the load
    // gives nothing.
    defaults->setData(SermonDefaultStyleSnapshotStore::kKey, R"({"fontName":"A","fontSize":12})");
    EXPECT_EQ(SermonDefaultStyleSnapshotStore::load(*defaults), std::nullopt);
}

}  // namespace
}  // namespace vm
