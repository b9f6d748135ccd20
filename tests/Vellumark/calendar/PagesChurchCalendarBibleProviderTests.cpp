/*
 * Checks how a request for Bible ranges turns into a whole reading or into a single first verse,
 * and which outcome and message each problem gives. Both lookups begin with the same checks in a
 * fixed order: translation, ranges, service. After that they part: the whole reading stays
 * available and carries its notices along, while a first verse that is merged, omitted or blocked
 * is refused. Most tests run against a small Bible in memory; the last one feeds hand-made notices
 * straight into the final step.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Vellumark/calendar/PagesChurchCalendarBibleProvider.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using Kind = PagesChurchCalendarBibleLookup::Kind;

// The one chapter serves as start and end, so a range made here never crosses a chapter: with 1,
// 3, 4 it covers 1:3 to 1:4.
CCReadingRange range(const QString& bookID, const QString& bookName, qint64 chapter, qint64 startVerse,
                     qint64 endVerse) {
    return CCReadingRange{bookID, bookName, chapter, startVerse, chapter, endVerse, false};
}

// The two Start ranges are plain text. The gap begins with verse 3, for which the test Bible has
// no record, and the span begins inside the merged verses 3-4 of 마태복음 5.
const CCReadingRange kGenesisStart = range(u"Gen"_s, u"창세기"_s, 1, 1, 2);
const CCReadingRange kGenesisGap = range(u"Gen"_s, u"창세기"_s, 1, 3, 4);
const CCReadingRange kMatthewSpan = range(u"Matt"_s, u"마태복음"_s, 5, 3, 5);
const CCReadingRange kMatthewStart = range(u"Matt"_s, u"마태복음"_s, 5, 1, 2);
const CCReadingRange kMissingChapter = range(u"Gen"_s, u"창세기"_s, 99, 1, 2);
// The id and the name point to different books, and the service has to refuse such a range instead
// of following one of the two.
const CCReadingRange kNameNotOfTheBook = range(u"Gen"_s, u"출애굽기"_s, 1, 1, 2);

// The sermon tests' three-book Bible as 개역한글, served from memory.
class BibleProvider : public testing::Test {
protected:
    BibleProvider() {
        files.put(u"BibleKoreanRevised"_s, test::jsonBytes(test::threeBookBibleJson()));
        shared = std::make_shared<SermonDataService>(
            bundle, files.loader(), false, SermonDataService::Environment{bundle, dir.filePath(u"support"_s), &queue});
    }

    // The service gets the queue by address and loads through files, so both are declared before
    // it and are destroyed after it.
    QTemporaryDir dir;
    ManualMainQueue queue;
    test::MemoryResources files;
    ResourceBundle bundle{dir.filePath(u"bundle"_s)};
    // Holds either the service or the error that kept it from starting, which is why the tests
    // reach the service through (*shared)->.
    SharedSermonDataService shared;
};

TEST_F(BibleProvider, TheChecksBothLookupsMakeFirstInTheirOrder) {
    const SharedSermonDataService notStarted = std::unexpected(Error(sermonLookupError(u"자료 폴더 없음"_s)));
    struct Case {
        const char* name;
        QString translationID;
        QList<CCReadingRange> ranges;
        bool started;
        Kind kind;
        QString message;
    };
    // Each row passes one check more than the row before it. The first breaks all three rules and
    // the second the last two, so the message shows which check comes first.
    const Case cases[] = {
        {"not a translation, whatever the ranges", u"KRV"_s, {}, false, Kind::unavailable,
         u"선택한 성경 번역본을 Vellumark에서 찾지 못했습니다."_s},
        {"a translation without ranges", u"개역한글"_s, {}, false, Kind::unavailable,
         u"교회력 읽기 범위가 제공되지 않았습니다."_s},
        {"a service that did not start", u"개역한글"_s, {kGenesisStart}, false, Kind::failed,
         u"성경 자료 서비스를 시작하지 못했습니다: 자료 폴더 없음"_s},
    };
    for (const auto& c : cases) {
        const CCBibleRequest request{c.translationID, c.ranges};
        const SharedSermonDataService& service = c.started ? shared : notStarted;
        const auto whole = PagesChurchCalendarBibleProvider::resolve(request, service);
        EXPECT_EQ(whole.kind, c.kind) << c.name;
        EXPECT_EQ(whole.message, c.message) << c.name;
        const auto top = PagesChurchCalendarBibleProvider::resolveTopVerse(request, service);
        EXPECT_EQ(top.kind, c.kind) << c.name;
        EXPECT_EQ(top.message, c.message) << c.name;
        EXPECT_FALSE(top.verse) << c.name;
    }
}

TEST_F(BibleProvider, TheWholeReading) {
    // Ranges from two different books end up together in one text.
    const auto both = PagesChurchCalendarBibleProvider::resolve({u"개역한글"_s, {kGenesisStart, kMatthewStart}}, shared);
    ASSERT_EQ(both.kind, Kind::available) << both.message.toStdString();
    EXPECT_EQ(both.translationName, u"개역한글"_s);
    EXPECT_TRUE(both.material.text.contains(u"태초에 하나님이"_s));
    EXPECT_TRUE(both.material.text.contains(u"예수께서 무리를 보시고"_s));
    EXPECT_TRUE(both.material.hasActualBibleBody);

    // The first verse's trouble does not stop the whole reading: its notices ride along.
    const auto gap = PagesChurchCalendarBibleProvider::resolve({u"개역한글"_s, {kGenesisGap}}, shared);
    ASSERT_EQ(gap.kind, Kind::available);
    EXPECT_FALSE(gap.material.contentQualityNotices.isEmpty());

    // A range the service cannot render fails with the service's own sentence.
    for (const auto& bad : {kMissingChapter, kNameNotOfTheBook}) {
        // The bad range stands behind a good one: a single range that cannot be rendered fails the
        // whole request, and the good one is not returned on its own.
        const auto failed = PagesChurchCalendarBibleProvider::resolve({u"개역한글"_s, {kGenesisStart, bad}}, shared);
        EXPECT_EQ(failed.kind, Kind::failed);
        // The expected sentence is asked from the service with the bad range alone, so the test
        // checks that it is passed on unchanged without repeating its wording.
        EXPECT_EQ(failed.message,
                  (*shared)->renderedBibleText(QList<CCReadingRange>{bad}, BibleTranslation::koreanRevised, true)
                      .error()
                      .description());
    }
}

TEST_F(BibleProvider, TheFirstVerse) {
    struct Case {
        const char* name;
        CCReadingRange first;
        Kind kind;
        QString message;  // or the verse's text when available
    };
    // For a missing verse the service still returns a value, with a notice in it, and it is the
    // provider that makes this unavailable. A missing chapter is an error of the service itself
    // and becomes failed.
    const Case cases[] = {
        {"an ordinary verse", kGenesisStart, Kind::available, u"태초에 하나님이"_s},
        {"a verse of a merged span", kMatthewSpan, Kind::unavailable,
         u"마태복음 5장 3-4절은 원본에서 합절 본문이므로 한 절로 분리해 표시할 수 없습니다. 전체 읽기에서 원래 범위를 "
         u"확인해 주세요."_s},
        {"a verse the file lacks", kGenesisGap, Kind::unavailable,
         u"본문 상태 확인이 필요합니다. "_s +
             (*shared)->renderedFirstBibleVerse({kGenesisGap}, BibleTranslation::koreanRevised)
                 ->material.contentQualityNotices.first()
                 .message()},
        {"a chapter the book lacks", kMissingChapter, Kind::failed,
         (*shared)->renderedFirstBibleVerse({kMissingChapter}, BibleTranslation::koreanRevised).error().description()},
    };
    for (const auto& c : cases) {
        // A good range follows the one under test. The lookup may use only the first range, so it
        // must not move on to the second when the first gives no verse.
        const auto top = PagesChurchCalendarBibleProvider::resolveTopVerse({u"개역한글"_s, {c.first, kGenesisStart}}, shared);
        EXPECT_EQ(top.kind, c.kind) << c.name;
        // One comparison serves both outcomes: the verse's text if there is one, otherwise the
        // message.
        EXPECT_EQ(top.verse ? top.verse->material.text : top.message, c.message) << c.name;
    }

    // The identifier keeps the range's own OSIS book, "Matt", not an abbreviation of its own.
    const auto matthew = PagesChurchCalendarBibleProvider::resolveTopVerse({u"개역한글"_s, {kMatthewStart}}, shared);
    ASSERT_TRUE(matthew.verse);
    EXPECT_EQ(matthew.verse->identifier, (PagesChurchCalendarVerseIdentifier{u"Matt"_s, u"마태복음"_s, 5, 1}));
    EXPECT_EQ(matthew.verse->identifier.previewID(u"개역한글"_s), u"개역한글|Matt|5|1"_s);
    EXPECT_EQ(matthew.verse->identifier.reference(), u"마태복음 5장 1절"_s);
    EXPECT_EQ(matthew.verse->translationName, u"개역한글"_s);
}

TEST(BibleProviderNotices, AnOmissionThenABlockingNoticeRefuseTheFirstVerse) {
    using State = BibleContentQualityState;
    // Translation, book and chapter stay fixed, so the rows differ only in state, verse and
    // whether the notice blocks.
    const auto qualityNotice = [](State state, qint64 verse, bool blocks) {
        return BibleContentQualityNotice{state, u"개역한글"_s, u"사도행전"_s, 2, verse, blocks};
    };
    const QString omissionTail = u". 상단에 표시할 실제 한 절 본문이 없습니다. 전체 읽기에서 원래 범위를 확인해 주세요."_s;
    struct Case {
        const char* name;
        QList<BibleContentQualityNotice> notices;
        Kind kind;
        QString message;
    };
    // The omission is looked for among all notices before blocking counts. In the third row the
    // notice for verse 3 blocks and comes first, yet the omission at verse 4 decides and is the
    // only one named. A refusal for blocking names all notices, including those that do not block
    // themselves.
    const Case cases[] = {
        {"no notices", {}, Kind::available, {}},
        {"a missing verse that does not block rides along", {qualityNotice(State::missingMaterial, 3, false)},
         Kind::available, {}},
        {"a confirmed omission wins over a later blocking notice",
         {qualityNotice(State::checking, 3, true), qualityNotice(State::confirmedOmission, 4, false)},
         Kind::unavailable, u"확인된 생략: 개역한글 · 사도행전 2장 4절"_s + omissionTail},
        {"a blocking notice lists every notice in order",
         {qualityNotice(State::checking, 3, true), qualityNotice(State::missingMaterial, 4, false)},
         Kind::unavailable,
         u"본문 상태 확인이 필요합니다. 확인 중: 개역한글 · 사도행전 2장 3절 · 자료 누락: 개역한글 · 사도행전 2장 4절"_s},
    };
    for (const auto& c : cases) {
        // The verse is filled in by hand, so combinations of notices that the test Bible does not
        // hold can be tried without a service.
        SermonDataService::ChurchCalendarFirstVerse verse;
        verse.identifier = {u"Acts"_s, u"사도행전"_s, 2, 3};
        verse.material.text = u"오순절 날이"_s;
        verse.material.contentQualityNotices = c.notices;
        const auto lookup = PagesChurchCalendarBibleProvider::topVerseLookup(verse, u"개역한글"_s);
        EXPECT_EQ(lookup.kind, c.kind) << c.name;
        EXPECT_EQ(lookup.message, c.message) << c.name;
        if (c.kind == Kind::available) {
            ASSERT_TRUE(lookup.verse) << c.name;
            // An accepted verse keeps its notices, so the caller can still show them.
            EXPECT_EQ(lookup.verse->material.contentQualityNotices, c.notices) << c.name;
        }
    }
}

}  // namespace
}  // namespace vm
