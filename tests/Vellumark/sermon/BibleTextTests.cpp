/*
 * Checks how Bible references and other worship texts are parsed, looked up and turned into text.
 * Small Bibles with deliberate holes and merged verses go into in-memory resources, from which
 * SermonDataService loads them when a test asks. Several tests walk a table and turn a result into
 * one string, the text or "! " with the error message, so that success and refusal share a column.
 * Others look at what such a string can't show: label ranges, quality notices, verse units and
 * typed errors. The hymn fixture builds on the Bible one and adds its files to the same resources.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "Vellumark/sermon/SermonDataService.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

using namespace Qt::StringLiterals;
using test::book;
using test::jsonBytes;

// Keeps texts exactly as given, blanks included, because some tests depend on a verse that is
// present but blank. A key given twice would keep the later text.
QJsonObject verses(std::initializer_list<std::pair<const char*, QString>> entries) {
    QJsonObject object;
    for (const auto& [key, text] : entries) object.insert(QString::fromUtf8(key), text);
    return object;
}

QJsonObject span(qint64 chapter, qint64 start, qint64 end) {
    return QJsonObject{{u"chapter"_s, chapter}, {u"startVerse"_s, start}, {u"endVerse"_s, end}};
}

// 창세기 1 lacks verse 3 and has a blank verse 6, and verse 4 holds a character outside the
// Basic Multilingual Plane; 출애굽기 has no chapter 2; 레위기 1 names an absurd verse; 시편 23:1-2
// and 마태복음 5:3-5 are merged spans whose later verses are gaps of the file, and 마태복음 7:1-3
// is a span reaching past its chapter's last key.
QJsonObject koreanRevisedBible() {
    QJsonObject genesis =
        book(u"창세기"_s, u"창"_s,
             QJsonObject{{u"1"_s, verses({{"1", u"태초에"_s},
                                          {"2", u"땅이"_s},
                                          {"4", u"빛\U0001D538"_s},
                                          {"5", u" 저녁 "_s},
                                          {"6", u" \n"_s}})},
                         {u"2"_s, verses({{"1", u"천지"_s}, {"2", u"안식"_s}, {"3", u"복"_s}})},
                         {u"3"_s, verses({{"1", u"뱀"_s}, {"2", u"여자"_s}})}});
    // This alias is what lets "GEN 1:1" find a book whose own names are Korean. The match ignores
    // case for typed references.
    genesis.insert(u"aliases"_s, QJsonArray{u"Gen"_s});
    const QJsonObject exodus = book(u"출애굽기"_s, u"출"_s,
                                    QJsonObject{{u"1"_s, verses({{"1", u"가"_s}})},
                                                {u"3"_s, verses({{"1", u"나"_s}})},
                                                {u"4"_s, verses({{"1", u"다"_s}})}});
    // Two keys with a huge hole between them. Code that walked from the first key to the last
    // would never finish in practice, so this chapter shows that the listing of verse numbers is
    // bounded.
    const QJsonObject leviticus =
        book(u"레위기"_s, u"레"_s,
             QJsonObject{{u"1"_s, verses({{"1", u"처음"_s}, {"9000000000000000000", u"끝"_s}})}});
    QJsonObject psalms =
        book(u"시편"_s, u"시"_s, QJsonObject{{u"23"_s, verses({{"1", u"목자"_s}, {"3", u"소생"_s}})}});
    // Verse 2 has no key; its words are part of verse 1. Asking for verse 2 has to lead back to
    // the start of the span.
    psalms.insert(u"verseSpans"_s, QJsonArray{span(23, 1, 2)});
    QJsonObject matthew = book(
        u"마태복음"_s, u"마"_s,
        QJsonObject{{u"5"_s, verses({{"1", u"무리"_s}, {"2", u"입"_s}, {"3", u"심령"_s}, {"6", u"의"_s}})},
                    {u"7"_s, verses({{"1", u"비판"_s}})}});
    // The span for chapter 6 has no chapter to belong to. It must not make that chapter appear,
    // and the tests below expect 6장 to be reported as missing.
    matthew.insert(u"verseSpans"_s, QJsonArray{span(5, 3, 5), span(6, 1, 9), span(7, 1, 3)});
    return test::bible(u"개역한글"_s, QJsonArray{genesis, exodus, leviticus, psalms, matthew});
}

// Has neither Korean names nor aliases, so "창 1:1" is refused in this translation while "Gen
// 1:1-2" works.
QJsonObject nivBible() {
    return test::bible(
        u"NIV"_s,
        QJsonArray{
            book(u"Genesis"_s, u"Gen"_s,
                 QJsonObject{{u"1"_s, verses({{"1", u"In the beginning"_s}, {"2", u"Now the earth"_s}})}})});
}

class BibleTextTest : public ::testing::Test {
protected:
    // The order of these members matters: `bundle` is initialised from the root of `services`, and
    // `service` is declared last so that it is destroyed before the files and directories it works
    // with.
    test::TestServices services;
    test::MemoryResources files;
    ResourceBundle bundle{services.root() + u"/bundle"_s};
    std::shared_ptr<SermonDataService> service;

    BibleTextTest() {
        // These are the two translations a plain fixture offers. A test that needs another one
        // puts it into `files` later, which works because a Bible is read when it is first asked
        // for and not when the service is built.
        files.put(u"BibleKoreanRevised"_s, jsonBytes(koreanRevisedBible()));
        files.put(u"BibleNIV"_s, jsonBytes(nivBible()));
        service = std::make_shared<SermonDataService>(
            bundle, files.loader(), false,
            SermonDataService::Environment{bundle, services.root() + u"/support"_s, &services.queue()});
    }

    // Returns a copy. An unknown name records a failure but doesn't stop the test, which then goes
    // on with an empty book. The index itself is taken as loaded, without a check.
    BibleBook bookNamed(const QString& name) {
        for (const BibleBook& b : (*service->bibleIndex(BibleTranslation::koreanRevised))->library.books)
            if (b.name == name) return b;
        ADD_FAILURE() << name.toStdString();
        return {};
    }
};

// The "! " prefix keeps a refusal from being mistaken for a passage that happens to have the same
// words. A RenderedBibleText is reduced to its text here, so notices and label ranges need checks
// of their own.
template <class T>
QString textOrMessage(const Result<T>& result) {
    if (!result) return u"! "_s + result.error().description();
    if constexpr (std::is_same_v<T, RenderedBibleText>)
        return result->text;
    else
        return *result;
}

// The two format messages tell which parser refused. This one belongs to rendering, which also
// takes whole chapters; the next belongs to the readers of verse references, which refuse "창세기 1"
// with it.
const QString kSelectionFormat =
    u"! 성경 형식을 확인해 주세요. 예: 창세기 1장, 창세기 1장~3장, 창세기 11장 1-2절 또는 창 11:1-2"_s;
const QString kVerseFormat = u"! 구절 형식을 확인해 주세요. 예: 창세기 11장 1-2절 또는 창 11:1-2"_s;

// --- Parsing and rendering of typed references ---

enum class Look {
    // The first seven styles render the Korean fixture and differ in three ways: whether the
    // heading names the translation, whether it is long or short ("[창세기 1장 1절 ~ 2절]" or
    // "[창1:1-2]"), and whether the body is a list or running text.
    namedList,
    plainList,
    compactList,
    prosePeriod,
    proseSuffix,
    proseNumberOnly,
    proseBare,
    niv,
    headerVerse,  // the header verse of the passage
    canonical     // the canonical form of the reference
};

// Turns a style into the arguments of renderedBibleText. After the reference style comes the flag
// for the translation name in the heading; after the body style comes the flag for verse numbers.
// That second flag shows its effect in prose: plainList passes false and still expects "1. 태초에",
// while proseBare passes false and expects bare text.
Result<RenderedBibleText> render(SermonDataService& service, const QString& reference, Look look) {
    using R = BibleReferenceDisplayStyle;
    using B = BibleBodyDisplayStyle;
    using N = BibleContinuousVerseNumberStyle;
    const auto t = BibleTranslation::koreanRevised;
    switch (look) {
        case Look::namedList:
            return service.renderedBibleText(reference, t, R::full, true, B::verseList, true, N::period);
        case Look::plainList:
            return service.renderedBibleText(reference, t, R::full, false, B::verseList, false, N::period);
        case Look::compactList:
            return service.renderedBibleText(reference, t, R::compact, false, B::verseList, true, N::period);
        case Look::prosePeriod:
            return service.renderedBibleText(reference, t, R::full, false, B::prose, true, N::period);
        case Look::proseSuffix:
            return service.renderedBibleText(reference, t, R::full, false, B::prose, true, N::verseSuffix);
        case Look::proseNumberOnly:
            return service.renderedBibleText(reference, t, R::compact, true, B::prose, true, N::numberOnly);
        case Look::proseBare:
            return service.renderedBibleText(reference, t, R::full, false, B::prose, false, N::period);
        case Look::niv:
        case Look::headerVerse:
        case Look::canonical:
            // Three styles leave the switch, but just `niv` is meant to arrive at the call below.
            // The table test sends the header verse and the canonical form to other methods before
            // it gets here.
            break;
    }
    return service.renderedBibleText(reference, BibleTranslation::niv, R::full, true, B::verseList, true,
                                     N::period);
}

// One table of typed references: the passage in each style, the header verse and the canonical
// form, or the message that refuses them.
TEST_F(BibleTextTest, TypedReferencesReadAndRenderOrFailWithTheirMessage) {
    // The same bad reference can be refused with different words, depending on who reads it. "창세기
    // 1:0" is a wrong order of verses for rendering but a verse that doesn't exist for the
    // canonical form. Chapters differ too: "창 1-9" runs past the last chapter, 3, whereas "출 1-3"
    // stays below the last chapter, 4, and fails on the hole at 2.
    const struct {
        const char* reference;
        Look look;
        QString expected;
    } cases[] = {
        {"창세기 1:1", Look::namedList, u"[개역한글 · 창세기 1장 1절]\n1. 태초에"_s},
        {"창 1:1-2", Look::compactList, u"[창1:1-2]\n1. 태초에\n2. 땅이"_s},
        {"창세기1장1절~2절", Look::plainList, u"[창세기 1장 1절 ~ 2절]\n1. 태초에\n2. 땅이"_s},
        {"창세기 1장 1절부터 2절", Look::plainList, u"[창세기 1장 1절 ~ 2절]\n1. 태초에\n2. 땅이"_s},
        {"창 세 기 1 : 1 – 2", Look::plainList, u"[창세기 1장 1절 ~ 2절]\n1. 태초에\n2. 땅이"_s},
        {"GEN 1:1", Look::plainList, u"[창세기 1장 1절]\n1. 태초에"_s},
        // A verse without body stands as its placeholder; surrounding spaces of a verse stay.
        {"창 1:2-6", Look::plainList,
         u"[창세기 1장 2절 ~ 6절]\n2. 땅이\n3. [확인 중]\n4. 빛\U0001D538\n5.  저녁 \n6. [확인 중]"_s},
        // A range touching a merged span shows the whole span.
        {"시 23:2", Look::namedList, u"[개역한글 · 시편 23장 1절 ~ 2절]\n1. [1-2절] 목자"_s},
        {"시 23:1-3", Look::proseSuffix, u"[시편 23장 1절 ~ 3절]\n1-2절 목자 3절 소생"_s},
        {"창 1:1-2", Look::prosePeriod, u"[창세기 1장 1절 ~ 2절]\n1. 태초에 2. 땅이"_s},
        {"창 1:1-2", Look::proseNumberOnly, u"[개역한글 · 창1:1-2]\n1 태초에 2 땅이"_s},
        {"창 1:1-2", Look::proseBare, u"[창세기 1장 1절 ~ 2절]\n태초에 땅이"_s},
        {"창세기 3장", Look::namedList, u"[개역한글 · 창세기 3장]\n1. 뱀\n2. 여자"_s},
        {"창세기 3", Look::compactList, u"[창3]\n1. 뱀\n2. 여자"_s},
        {"창세기 2장~3장", Look::plainList,
         u"[창세기 2장 ~ 3장]\n\n[창세기 2장]\n1. 천지\n2. 안식\n3. 복\n\n[창세기 3장]\n1. 뱀\n2. 여자"_s},
        {"창 2-3", Look::compactList,
         u"[창2-3]\n\n[창세기 2장]\n1. 천지\n2. 안식\n3. 복\n\n[창세기 3장]\n1. 뱀\n2. 여자"_s},
        {"창 2-3", Look::proseBare,
         u"[창세기 2장 ~ 3장]\n\n[창세기 2장]\n천지 안식 복\n\n[창세기 3장]\n뱀 여자"_s},
        {"Gen 1:1-2", Look::niv, u"[NIV · Genesis 1:1-2]\n1. In the beginning\n2. Now the earth"_s},
        {"genesis 1", Look::niv, u"[NIV · Genesis 1]\n1. In the beginning\n2. Now the earth"_s},
        // A comma between numbers is refused rather than read as one number (verse 13, chapter 12).
        {"창 1:1,3", Look::plainList, kSelectionFormat},
        {"창 1:1, 2", Look::plainList, kSelectionFormat},
        {"창 1,2장", Look::plainList, kSelectionFormat},
        {"창 1:1-2:3", Look::plainList, kSelectionFormat},
        {"창세기 1장-3", Look::plainList, kSelectionFormat},
        {"창세기", Look::plainList, kSelectionFormat},
        {"창 1:1-99999999999999999999", Look::plainList, kSelectionFormat},
        {"창 1장-99999999999999999999장", Look::plainList, u"! 장 번호가 허용 범위를 초과합니다."_s},
        {"창세기 1:0", Look::plainList, u"! 끝 절은 시작 절보다 크거나 같아야 합니다."_s},
        {"창세기 1:3-2", Look::plainList, u"! 끝 절은 시작 절보다 크거나 같아야 합니다."_s},
        {"창세기 0:1", Look::plainList,
         u"! 존재하지 않는 장·절 범위입니다. 해당 장의 마지막 절을 확인해 주세요."_s},
        {"창세기 1:7", Look::plainList,
         u"! 존재하지 않는 장·절 범위입니다. 해당 장의 마지막 절을 확인해 주세요."_s},
        // An absurd key is offered, but the numbers up to it are not made up.
        {"레 1:1-9000000000000000000", Look::plainList,
         u"! 존재하지 않는 장·절 범위입니다. 해당 장의 마지막 절을 확인해 주세요."_s},
        {"레 1:9000000000000000000", Look::plainList,
         u"[레위기 1장 9000000000000000000절]\n9000000000000000000. 끝"_s},
        {"창 3-1", Look::plainList, u"! 끝 장은 시작 장보다 크거나 같아야 합니다."_s},
        {"창 1-9", Look::plainList,
         u"! 존재하지 않는 장 범위입니다. 해당 성경의 마지막 장을 확인해 주세요."_s},
        {"출 1-3", Look::plainList, u"! 개역한글 출애굽기에는 2장이 없습니다."_s},
        {"욥 1:1", Look::plainList,
         u"! 개역한글에서 성경 이름을 찾지 못했습니다. 예: 창세기 11장 1-2절 또는 Gen 11:1-2"_s},
        {"창 1:1", Look::niv,
         u"! NIV에서 성경 이름을 찾지 못했습니다. 예: 창세기 11장 1-2절 또는 Gen 11:1-2"_s},
        {"마 6:1", Look::plainList,
         u"! 존재하지 않는 장·절 범위입니다. 해당 장의 마지막 절을 확인해 주세요."_s},
        {"마 6장", Look::plainList, u"! 개역한글 마태복음에는 6장이 없습니다."_s},
        // The header verse: the first verse line without its number.
        {"창 1:1", Look::headerVerse, u"태초에"_s},
        {"창 1:1-2", Look::headerVerse, u"태초에"_s},
        {"시 23:1", Look::headerVerse, u"[1-2절] 목자"_s},
        // Several chapters: the first verse, not the blank line after the heading.
        {"창 2-3", Look::headerVerse, u"천지"_s},
        {"창세기 3장", Look::headerVerse, u"뱀"_s},
        {"욥 1:1", Look::headerVerse,
         u"! 개역한글에서 성경 이름을 찾지 못했습니다. 예: 창세기 11장 1-2절 또는 Gen 11:1-2"_s},
        // Canonical forms, which the editing tools put in place of a reference.
        {"창세기 1:1", Look::canonical, u"창세기 1장 1절"_s},
        {"창세기 1장 1절", Look::canonical, u"창세기 1장 1절"_s},
        {"창 1:1-2", Look::canonical, u"창세기 1장 1-2절"_s},
        {"창세기1장1절~2절", Look::canonical, u"창세기 1장 1-2절"_s},
        {"창세기 1장 1절 - 3절", Look::canonical, u"창세기 1장 1-3절"_s},
        {"창 세기 1 : 1", Look::canonical, u"창세기 1장 1절"_s},
        {"GEN 1:1", Look::canonical, u"창세기 1장 1절"_s},
        {"시 23:2", Look::canonical, u"시편 23장 1-2절"_s},
        {"마 5:4-5", Look::canonical, u"마태복음 5장 3-5절"_s},
        {"창 1:1,3", Look::canonical, kVerseFormat},
        {"창 1:1 , 3", Look::canonical, kVerseFormat},
        {"창 1:1-2:3", Look::canonical, kVerseFormat},
        {"창세기 1", Look::canonical, kVerseFormat},
        {"창세기", Look::canonical, kVerseFormat},
        {"욥 1:1", Look::canonical, u"! 성경 이름을 찾지 못했습니다."_s},
        {"창세기 1:0", Look::canonical, u"! 존재하지 않는 장·절입니다."_s},
        {"창세기 1:3-1", Look::canonical, u"! 존재하지 않는 장·절입니다."_s},
        {"창세기 1:99", Look::canonical, u"! 존재하지 않는 장·절입니다."_s},
        {"창세기 99:1", Look::canonical, u"! 존재하지 않는 장·절입니다."_s},
        {"레 1:1-9000000000000000000", Look::canonical, u"! 존재하지 않는 장·절입니다."_s},
    };
    for (const auto& c : cases) {
        const QString reference = QString::fromUtf8(c.reference);
        QString outcome;
        // bibleVerseText is told the translation; canonicalBibleReference isn't, and reads the
        // Korean fixture by itself. Its answers therefore carry Korean book names even for "GEN
        // 1:1".
        if (c.look == Look::headerVerse)
            outcome = textOrMessage(service->bibleVerseText(reference, BibleTranslation::koreanRevised));
        else if (c.look == Look::canonical)
            outcome = textOrMessage(service->canonicalBibleReference(reference));
        else
            outcome = textOrMessage(render(*service, reference, c.look));
        // Not fatal, so a wrong row is reported under its reference and the remaining rows still
        // run.
        EXPECT_EQ(outcome, c.expected) << c.reference;
    }
}

TEST_F(BibleTextTest, ProseLabelRangesCountUTF16Units) {
    const auto rendered = render(*service, u"창 1:4-5"_s, Look::prosePeriod);
    ASSERT_TRUE(rendered);
    const QString heading = u"[창세기 1장 4절 ~ 5절]\n"_s;
    EXPECT_EQ(rendered->text, heading + u"4. 빛\U0001D538 5.  저녁 "_s);
    // "빛" and the character outside the plane take three units, so "5." starts seven units on.
    const qint64 start = heading.size();
    // The heading is 17 units long, so the labels are at 17 and 24. From the first to the second
    // it is "4. " with three units, the body with three and one joining space. A range covers the
    // number and its period, two units, and not the space after them.
    EXPECT_EQ(rendered->continuousVerseNumberRanges, (QList<TextRange>{{start, 2}, {start + 7, 2}}));
    // List bodies have numbers but record no ranges for them, and prose without numbers has none
    // to record.
    EXPECT_TRUE(render(*service, u"창 1:4-5"_s, Look::plainList)->continuousVerseNumberRanges.isEmpty());
    EXPECT_TRUE(render(*service, u"창 1:4-5"_s, Look::proseBare)->continuousVerseNumberRanges.isEmpty());
}

TEST_F(BibleTextTest, NoticesAndBodyOfARenderedPassage) {
    // Of these four verses, 3 has no key and 6 is blank, so both get a notice, while 4 and 5
    // supply real text. One real verse is enough for hasActualBibleBody.
    const auto gaps = render(*service, u"창 1:3-6"_s, Look::plainList);
    ASSERT_TRUE(gaps);
    ASSERT_EQ(gaps->contentQualityNotices.size(), 2);
    EXPECT_EQ(gaps->contentQualityNotices[0].verse, 3);
    EXPECT_TRUE(gaps->contentQualityNotices[0].blocksExport);
    EXPECT_EQ(gaps->contentQualityNotices[1].verse, 6);
    EXPECT_TRUE(gaps->hasActualBibleBody);

    // The text isn't empty here, since the placeholder stands in it. Callers have to ask
    // hasActualBibleBody to know that no scripture was found.
    const auto onlyGap = render(*service, u"창 1:3"_s, Look::plainList);
    ASSERT_TRUE(onlyGap);
    EXPECT_FALSE(onlyGap->hasActualBibleBody);
    // The gap inside the merged span of 시편 23 is noted but never blocks.
    const auto merged = render(*service, u"시 23:1"_s, Look::plainList);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->contentQualityNotices.size(), 1);
    EXPECT_FALSE(merged->contentQualityNotices[0].blocksExport);
}

TEST(BibleReferenceParsing, NumberGrammar) {
    using Selection = SermonDataService::BibleSelection;
    // The length limit is tested at its edge: 2 + 253 + 1 makes 256 bytes, which is accepted and
    // read as verse 1 despite the zeros. One more character, 257 in all, is refused for its length
    // by both parsers.
    const QString longest = u"1:"_s + QString(253, u'0') + u"1"_s;  // 256 bytes
    const QString tooLong = longest + u"0"_s;
    const QString tooLongMessage = u"! 성경 장·절 입력이 너무 깁니다."_s;
    // Shows where the two parsers part. A bare "1" or "1-3" is a choice of chapters for the
    // selection and a format error for the verse numbers. "장" must follow both ends of a chapter
    // range or neither, so "1장-3" fails. Two verses may stand without a separator: "1장1절3절" reads
    // as 1 to 3.
    const struct {
        QString rest;
        QString numbers;    // "chapter first last" or the message
        QString selection;  // "v chapter first last", "c first last" or the message
    } cases[] = {
        {u"1:1"_s, u"1 1 1"_s, u"v 1 1 1"_s},
        {u"1장1절3절"_s, u"1 1 3"_s, u"v 1 1 3"_s},
        {u"1장13"_s, u"1 13 13"_s, u"v 1 13 13"_s},
        {u"11장1부터2절"_s, u"11 1 2"_s, u"v 11 1 2"_s},
        {u"1"_s, kVerseFormat, u"c 1 1"_s},
        {u"1-3"_s, kVerseFormat, u"c 1 3"_s},
        {u"1장-3장"_s, kVerseFormat, u"c 1 3"_s},
        {u"1장부터3장"_s, kVerseFormat, u"c 1 3"_s},
        {u"1장-3"_s, kVerseFormat, kSelectionFormat},
        {QString(), kVerseFormat, kSelectionFormat},
        {u"1:1-99999999999999999999"_s, u"! 절 번호가 허용 범위를 초과합니다."_s, kSelectionFormat},
        {u"99999999999999999999:1"_s, kVerseFormat, kSelectionFormat},
        {u"1-99999999999999999999"_s, kVerseFormat, u"! 장 번호가 허용 범위를 초과합니다."_s},
        {longest, u"1 1 1"_s, u"v 1 1 1"_s},
        {tooLong, tooLongMessage, tooLongMessage},
    };
    for (const auto& c : cases) {
        const auto numbers = SermonDataService::parseBibleNumbers(c.rest);
        EXPECT_EQ(numbers
                      ? u"%1 %2 %3"_s.arg(numbers->chapter).arg(numbers->firstVerse).arg(numbers->lastVerse)
                      : u"! "_s + numbers.error().description(),
                  c.numbers)
            << c.rest.toStdString();
        const auto selection = SermonDataService::parseBibleSelection(c.rest);
        // Brings the two kinds of selection into one string: "v" with one chapter and its verses,
        // "c" with the first and last chapter.
        QString read;
        if (!selection)
            read = u"! "_s + selection.error().description();
        else if (selection->kind == Selection::Kind::verses)
            read = u"v %1 %2 %3"_s.arg(selection->firstChapter)
                       .arg(selection->firstVerse)
                       .arg(selection->lastVerse);
        else
            read = u"c %1 %2"_s.arg(selection->firstChapter).arg(selection->lastChapter);
        EXPECT_EQ(read, c.selection) << c.rest.toStdString();
    }
    // The result leaves out the whole match and keeps an empty string for the group that took no
    // part, so later groups don't shift to another index.
    EXPECT_EQ(SermonDataService::captureGroups(u"12-"_s, u"^([0-9]+)(x)?-"_s),
              (QStringList{u"12"_s, QString()}));
    // A broken pattern gives no result instead of a failure the caller must handle apart. Below, a
    // pattern that matches but captures no digits gives no number either, and "007" is read as
    // decimal 7.
    EXPECT_FALSE(SermonDataService::captureGroups(u"12"_s, u"(["_s));
    EXPECT_FALSE(SermonDataService::singleNumber(u"x"_s, u"^([0-9]*)x$"_s));
    EXPECT_EQ(SermonDataService::singleNumber(u"007번"_s, u"^([0-9]+)번$"_s), 7);
}

// --- Canonical forms and free text ---

TEST_F(BibleTextTest, FindingReferencesInFreeText) {
    // "가창 1:2" is left out because the name is glued to a syllable before it, though one may
    // follow directly, as in "창 1:1과". A chapter without a verse isn't found either. "gen 1:1" is
    // expected and "GEN 1:2" is not, so the finder is stricter about case than the reader of typed
    // references.
    EXPECT_EQ(
        service->bibleReferences(
            u"오늘은 창 1:1과 가창 1:2, 창세기 1장, 창세기 1장 1절부터 2절, gen 1:1 GEN 1:2, 창 ١:١, 시편23 : 1 - 2절"_s),
        (QStringList{u"창 1:1"_s, u"창세기 1장 1절부터 2절"_s, u"gen 1:1"_s, u"창 ١:١"_s,
                     u"시편23 : 1 - 2절"_s}));
    // A match ends before a comma and at the first number after a dash.
    EXPECT_EQ(service->bibleReferences(u"창 1:1,3 그리고 창 1:1-2:3"_s),
              (QStringList{u"창 1:1"_s, u"창 1:1-2"_s}));
}

TEST_F(BibleTextTest, NormalisingATextRewritesExactlyTheMatchesFound) {
    // Rewriting goes by the place of a match and not by its words: in the third row "창 1:1" is
    // replaced where it stands alone and kept inside "가창 1:1". A match that can't be resolved,
    // such as verse 99 or the one in Arabic digits, is put back as it was written.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"창1:1 그리고 창1:1"_s, u"창세기 1장 1절 그리고 창세기 1장 1절"_s},
        {u"(창 1:1~2) 말씀"_s, u"(창세기 1장 1-2절) 말씀"_s},
        // The same words glued to a syllable are not a reference and stay as they are.
        {u"창 1:1 그리고 가창 1:1"_s, u"창세기 1장 1절 그리고 가창 1:1"_s},
        // A range across chapters, cut short by the finder, stays as written.
        {u"창 1:1-2:3 읽기, 창 1장 1절-2장 3절"_s, u"창 1:1-2:3 읽기, 창 1장 1절-2장 3절"_s},
        {u"창 1:1,3"_s, u"창세기 1장 1절,3"_s},
        {u"창세기 1장 1절과 창 1:99, 창 ١:١"_s, u"창세기 1장 1절과 창 1:99, 창 ١:١"_s},
        {u"시 23:2"_s, u"시편 23장 1-2절"_s},
        {u"본문 없음"_s, u"본문 없음"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service->normalizeBibleReferences(c.text), c.expected) << c.text.toStdString();
    // The static form takes the shared service, which may itself be a failure, and gives an
    // optional text.
    EXPECT_EQ(SermonDataService::normalizedBibleReferences(service, u"창1:1"_s), u"창세기 1장 1절"_s);
}

TEST_F(BibleTextTest, WithoutTheBibleNothingIsFoundAndNothingChanges) {
    files.remove(u"BibleKoreanRevised"_s);
    // Three different answers to the same lack: the search finds nothing, normalising hands the
    // text back unchanged, and the canonical form reports the missing file by name.
    auto bare = std::make_shared<SermonDataService>(
        bundle, files.loader(), false,
        SermonDataService::Environment{bundle, services.root() + u"/support"_s, &services.queue()});
    EXPECT_TRUE(bare->bibleReferences(u"창 1:1"_s).isEmpty());
    EXPECT_EQ(bare->normalizeBibleReferences(u"창 1:1"_s), u"창 1:1"_s);
    EXPECT_EQ(textOrMessage(bare->canonicalBibleReference(u"창 1:1"_s)),
              u"! BibleKoreanRevised.json 자료 파일을 앱에서 찾지 못했습니다."_s);
    // Here the service itself is missing, not just its Bible. The answer is then no text at all,
    // which a caller can tell from a text that needed no change.
    const SharedSermonDataService failed = std::unexpected(sermonLookupError(u"없음"_s));
    EXPECT_EQ(SermonDataService::normalizedBibleReferences(failed, u"창 1:1"_s), std::nullopt);
}

// --- Verse units ---

TEST_F(BibleTextTest, AvailableVerseNumbers) {
    auto numbers = [](qint64 first, qint64 last) {
        QList<qint64> list;
        for (qint64 n = first; n <= last; ++n) list.append(n);
        return list;
    };
    // Verse 3 has no key but is listed all the same, so that a gap can be chosen and then shown as
    // a placeholder. A chapter that doesn't exist gives an empty list.
    EXPECT_EQ(SermonDataService::availableVerseNumbers(bookNamed(u"창세기"_s), 1), numbers(1, 6));
    EXPECT_TRUE(SermonDataService::availableVerseNumbers(bookNamed(u"창세기"_s), 51).isEmpty());
    // A span reaching past the last key adds its verses.
    EXPECT_EQ(SermonDataService::availableVerseNumbers(bookNamed(u"마태복음"_s), 7), numbers(1, 3));
    // Every number up to the highest key, for a chapter that keeps only its first and last
    // verse too (the longest real chapter, Psalm 119).
    BibleBook psalms;
    // Built by hand, without the decoder, to have a chapter of just two keys. All 176 numbers are
    // expected from them.
    psalms.name = u"시편"_s;
    psalms.chapters.insert(u"119"_s, BibleChapter{{u"1"_s, u"복"_s}, {u"176"_s, u"잃은 양"_s}});
    EXPECT_EQ(SermonDataService::availableVerseNumbers(psalms, 119), numbers(1, 176));
    // The numbers below an absurd key stop where the gap scan stops; the key itself is offered.
    const BibleBook leviticus = bookNamed(u"레위기"_s);
    EXPECT_EQ(SermonDataService::availableVerseNumbers(leviticus, 1),
              numbers(1, BibleRawGapIndex::kVerseCeiling) + QList<qint64>{9000000000000000000});
}

TEST_F(BibleTextTest, VerseUnitsOfMergedSpans) {
    const auto index = *service->bibleIndex(BibleTranslation::koreanRevised);
    const BibleBook matthew = bookNamed(u"마태복음"_s);
    // Writes a unit as "start-end text notices", so "3-5 심령 2" is the span 3-5 with its text and
    // two notices.
    auto describe = [&](const QList<qint64>& requested) {
        const auto units = SermonDataService::verseUnits(
            matthew, 5, requested, BibleTranslation::koreanRevised, index->rawGaps, index->contentQuality);
        if (!units) return u"! "_s + units.error().description();
        QStringList parts;
        for (const auto& unit : *units)
            parts.append(u"%1-%2 %3 %4"_s.arg(unit.startVerse)
                             .arg(unit.endVerse)
                             .arg(unit.text)
                             .arg(unit.contentQualityNotices.size()));
        return parts.join(u" | "_s);
    };
    // No verses asked for is a valid request with an empty result, not an error.
    EXPECT_EQ(describe({}), QString());
    // Verses 4 and 5 are gaps of the file, covered by the span's text: noted, never blocking.
    EXPECT_EQ(describe({4, 5}), u"3-5 심령 2"_s);
    // Units follow the order of the request. Verse 5 brings in the whole span 3-5, verse 3 is then
    // already covered and adds nothing, and verse 1 comes last.
    EXPECT_EQ(describe({5, 3, 1}), u"3-5 심령 2 | 1-1 무리 0"_s);
    EXPECT_EQ(describe({1, 2, 3, 4, 5}), u"1-1 무리 0 | 2-2 입 0 | 3-5 심령 2"_s);
    // Asks for a verse in the middle of the span, to look at the notices themselves: the verse has
    // no key of its own, but its words are there, so export isn't held up.
    const auto units = SermonDataService::verseUnits(matthew, 5, {4}, BibleTranslation::koreanRevised,
                                                     index->rawGaps, index->contentQuality);
    ASSERT_TRUE(units);
    EXPECT_FALSE(units->first().contentQualityNotices.first().blocksExport);
    // The span of chapter 6 is no chapter of the file.
    const auto missing = SermonDataService::verseUnits(matthew, 6, {1}, BibleTranslation::koreanRevised,
                                                       index->rawGaps, index->contentQuality);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description(), u"개역한글 마태복음에는 6장이 없습니다."_s);
}

TEST(VerseUnits, PlaceholdersFollowTheAuditedState) {
    // Chapter 1 holds one verse in each state needed: 1 with text, 2 blank, 3 absent and 4 to make
    // 3 a gap. Chapter 2 has the reverse of a normal span, with text in the second verse and none
    // in the first.
    QJsonObject genesis =
        book(u"창세기"_s, u"창"_s,
             QJsonObject{{u"1"_s, verses({{"1", u" 말씀 "_s}, {"2", u"\n "_s}, {"4", u"끝"_s}})},
                         {u"2"_s, verses({{"2", u"둘"_s}})}});
    genesis.insert(u"verseSpans"_s, QJsonArray{span(2, 1, 2)});
    const BibleLibrary library = test::decodedLibrary(test::bible(u"개역한글"_s, QJsonArray{genesis}));
    const BibleBook& book = library.books.first();
    const BibleRawGapIndex gaps(library);
    // Without an audit a gap counts as still being checked. Of the states here, a confirmed
    // omission is the one that doesn't block export, since then there is nothing left to look for.
    const struct {
        std::optional<BibleContentQualityState> audited;
        QString placeholder;
        bool blocks;
    } cases[] = {
        {std::nullopt, u"[확인 중]"_s, true},
        {BibleContentQualityState::checking, u"[확인 중]"_s, true},
        {BibleContentQualityState::confirmedOmission, u"[확인된 생략]"_s, false},
        {BibleContentQualityState::missingMaterial, u"[자료 누락]"_s, true},
    };
    for (const auto& c : cases) {
        std::optional<BibleContentQualityIndex> audit;
        if (c.audited) {
            // The label of the audit differs from the library's name on purpose. It shows that a
            // notice takes its translation from the audit when there is one and from the library
            // otherwise.
            audit = BibleContentQualityIndex{u"개역한글(감사)"_s, {}};
            audit->states.insert(BibleCoordinate{u"창세기"_s, 1, 3}, *c.audited);
        }
        // Verse 1 is asked for along with the gap to show that its text keeps its spaces and its
        // place, whatever the audit says about verse 3.
        const auto units =
            SermonDataService::verseUnits(book, 1, {1, 3}, BibleTranslation::koreanRevised, gaps, audit);
        ASSERT_TRUE(units);
        ASSERT_EQ(units->size(), 2);
        EXPECT_EQ((*units)[0].text, u" 말씀 "_s);
        EXPECT_TRUE((*units)[0].hasOriginalBody);
        EXPECT_EQ((*units)[1].text, c.placeholder);
        EXPECT_FALSE((*units)[1].hasOriginalBody);
        ASSERT_EQ((*units)[1].contentQualityNotices.size(), 1);
        const BibleContentQualityNotice& notice = (*units)[1].contentQualityNotices.first();
        EXPECT_EQ(notice.blocksExport, c.blocks);
        EXPECT_EQ(notice.translation, c.audited ? u"개역한글(감사)"_s : u"개역한글"_s);
        EXPECT_EQ(notice.location(), u"창세기 1장 3절"_s);
    }
    // A blank verse without a gap entry is still a placeholder, "확인 중".
    const auto blank =
        SermonDataService::verseUnits(book, 1, {2}, BibleTranslation::koreanRevised, {}, std::nullopt);
    // Placeholder and notice have different sources. The blank text alone leads to the
    // placeholder, but with an empty gap index there is no entry from which to make a notice.
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->first().text, u"[확인 중]"_s);
    EXPECT_TRUE(blank->first().contentQualityNotices.isEmpty());
    // A span whose first verse has no text cannot be shown.
    const auto span =
        SermonDataService::verseUnits(book, 2, {2}, BibleTranslation::koreanRevised, gaps, std::nullopt);
    // Verse 2 does have text, yet it isn't used in place of the missing first verse. The whole
    // span is refused, and the message names it as 1-2.
    ASSERT_FALSE(span);
    EXPECT_EQ(span.error().description(),
              u"개역한글 원본에서 창세기 2장 1-2절 합절 본문을 찾지 못했습니다."_s);
}

TEST_F(BibleTextTest, QuickBooks) {
    const auto books = service->bibleQuickBooks(BibleTranslation::koreanRevised);
    ASSERT_TRUE(books);
    ASSERT_EQ(books->size(), 5);
    EXPECT_EQ((*books)[0].name, u"창세기"_s);
    EXPECT_EQ((*books)[0].short_, u"창"_s);
    // Chapters are numbers here, not the string keys of the library, so they come in numeric order
    // and a chapter 10 would follow 9 and not 1.
    EXPECT_EQ((*books)[0].versesByChapter.keys(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ((*books)[0].versesByChapter.value(2), (QList<qint64>{1, 2, 3}));

    // Position decides the testament; only a translation with its own apocrypha section has one.
    QJsonArray many;
    // Seventy books reach past the 66 of the shorter canon. Positions 0 to 38 are the Old
    // Testament and 39 to 65 the New. From 66 on the answer depends on the translation.
    for (int i = 0; i < 70; ++i)
        many.append(book(u"책%1"_s.arg(i), u"%1"_s.arg(i), QJsonObject{{u"1"_s, verses({{"1", u"x"_s}})}}));
    files.put(u"BibleCatholic"_s, jsonBytes(test::bible(u"가톨릭 성경"_s, many)));
    files.put(u"BibleNew"_s, jsonBytes(test::bible(u"새번역"_s, many)));
    const auto catholic = service->bibleQuickBooks(BibleTranslation::catholic);
    const auto newKorean = service->bibleQuickBooks(BibleTranslation::newKorean);
    ASSERT_TRUE(catholic && newKorean);
    using T = BibleTestament;
    // Tries both sides of the two borders: 38 and 39, then 65 and 66. At 66 the Catholic Bible
    // gives the apocrypha, while the other translation falls back to the Old Testament.
    for (const auto& [position, withSection, without] : {std::tuple{38, T::old, T::old},
                                                         {39, T::new_, T::new_},
                                                         {65, T::new_, T::new_},
                                                         {66, T::apocrypha, T::old}}) {
        EXPECT_EQ((*catholic)[position].testament, withSection) << position;
        EXPECT_EQ((*newKorean)[position].testament, without) << position;
    }
}

// --- Church-calendar readings ---

CCReadingRange reading(const char* id, const char* name, qint64 startChapter,
                       std::optional<qint64> startVerse, qint64 endChapter, std::optional<qint64> endVerse) {
    // An absent start verse means from the first verse of the chapter and an absent end verse
    // means to its last, so two absent ones in one chapter ask for the whole of it.
    return CCReadingRange{QString::fromUtf8(id),
                          QString::fromUtf8(name),
                          startChapter,
                          startVerse,
                          endChapter,
                          endVerse,
                          false};
}

TEST_F(BibleTextTest, ChurchCalendarReadings) {
    const auto none = std::nullopt;
    // The heading repeats the range as it was asked for, even as "2-2절", and drops the verses when
    // one end is open or two chapters are involved. For 시편 23:2-3 it says 2-3 although the body
    // shows the span 1-2 in full. Verses 1:5 to 2:1 run to the end of chapter 1, which is 6, and
    // then take verse 1 of chapter 2. The ID and the name must lead to the same book.
    const struct {
        QList<CCReadingRange> ranges;
        bool named;
        QString expected;
    } cases[] = {
        {{reading("Gen", "창세기", 1, 1, 1, 2)},
         true,
         u"[개역한글 · 창세기 1장 1-2절]\n\n1. 태초에\n2. 땅이"_s},
        {{reading("Gen", "창세기", 3, 2, 3, 2)}, false, u"[창세기 3장 2-2절]\n\n2. 여자"_s},
        {{reading("Gen", "창세기", 1, 5, 2, 1)},
         false,
         u"[창세기 1장-2장]\n\n[창세기 1장]\n5.  저녁 \n6. [확인 중]\n\n[창세기 2장]\n1. 천지"_s},
        {{reading("Gen", "창세기", 3, none, 3, none)}, false, u"[창세기 3장]\n\n1. 뱀\n2. 여자"_s},
        {{reading("Gen", "창세기", 2, none, 2, 2)}, false, u"[창세기 2장]\n\n1. 천지\n2. 안식"_s},
        {{reading("Ps", "시편", 23, 2, 23, 3)}, false, u"[시편 23장 2-3절]\n\n1. [1-2절] 목자\n3. 소생"_s},
        {{reading("Gen", "창세기", 3, 1, 3, 1), reading("Gen", "창세기", 2, 3, 2, 3)},
         false,
         u"[창세기 3장 1-1절]\n\n1. 뱀\n\n[창세기 2장 3-3절]\n\n3. 복"_s},
        {{}, true, u"! 교회력 읽기 범위가 제공되지 않았습니다."_s},
        {{reading("Gen", "출애굽기", 1, 1, 1, 1)},
         true,
         u"! 개역한글에서 교회력 책 ID와 이름이 일치하지 않습니다: ‘Gen’ / ‘출애굽기’"_s},
        {{reading("Tob", "토빗기", 1, 1, 1, 1)},
         true,
         u"! 개역한글에서 교회력 책 ID와 이름이 일치하지 않습니다: ‘Tob’ / ‘토빗기’"_s},
        {{reading("Job", "욥기", 1, 1, 1, 1)},
         true,
         u"! 개역한글에서 교회력 책 ID와 이름이 일치하지 않습니다: ‘Job’ / ‘욥기’"_s},
        {{reading("Gen", "창세기", 0, 1, 1, 1)},
         true,
         u"! 교회력 읽기 장 범위가 올바르지 않습니다: 창세기"_s},
        {{reading("Gen", "창세기", 2, 1, 1, 1)},
         true,
         u"! 교회력 읽기 장 범위가 올바르지 않습니다: 창세기"_s},
        {{reading("Gen", "창세기", 3, 1, 4, 1)},
         true,
         u"! 개역한글 창세기의 교회력 읽기 장 범위가 없습니다."_s},
        {{reading("Exod", "출애굽기", 1, none, 3, none)},
         true,
         u"! 개역한글 원본에는 출애굽기 2장의 본문이 없습니다."_s},
        {{reading("Gen", "창세기", 1, 2, 1, 9)},
         true,
         u"! 개역한글 창세기 1장의 교회력 읽기 절 범위가 올바르지 않습니다."_s},
        {{reading("Gen", "창세기", 1, 2, 1, 1)},
         true,
         u"! 개역한글 창세기 1장의 교회력 읽기 절 범위가 올바르지 않습니다."_s},
        {{reading("Lev", "레위기", 1, 30, 1, none)},
         true,
         u"! 개역한글 레위기 1장의 교회력 읽기 절 범위가 없습니다."_s},
        {{reading("Gen", "창세기", 3, 1, 3, 1), reading("Gen", "창세기", 9, 1, 9, 1)},
         true,
         u"! 개역한글 창세기의 교회력 읽기 장 범위가 없습니다."_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            textOrMessage(service->renderedBibleText(c.ranges, BibleTranslation::koreanRevised, c.named)),
            c.expected)
            << c.expected.toStdString();
    }
    // The two ranges overlap at verse 6, and the later one starts earlier. The notice for verse 6
    // is expected once, and after the one for verse 3, so notices are merged and sorted over all
    // ranges.
    const auto withGaps = service->renderedBibleText(
        {reading("Gen", "창세기", 1, 6, 1, 6), reading("Gen", "창세기", 1, 3, 1, 6)},
        BibleTranslation::koreanRevised, false);
    ASSERT_TRUE(withGaps);
    ASSERT_EQ(withGaps->contentQualityNotices.size(), 2);
    EXPECT_EQ(withGaps->contentQualityNotices[0].verse, 3);
    EXPECT_EQ(withGaps->contentQualityNotices[1].verse, 6);
    EXPECT_TRUE(withGaps->continuousVerseNumberRanges.isEmpty());
}

TEST_F(BibleTextTest, ChurchCalendarFirstVerse) {
    const auto none = std::nullopt;
    // The end of the range is checked too, though just the first verse is returned: 1:1-9 is
    // refused because verse 9 doesn't exist, and 출애굽기 1:1 to chapter 2 because that chapter is
    // missing. A gap as first verse isn't refused and gives its placeholder.
    const struct {
        CCReadingRange range;
        QString expected;  // "chapter:verse text" or the message
    } cases[] = {
        {reading("Gen", "창세기", 1, 1, 1, 2), u"1:1 태초에"_s},
        {reading("Gen", "창세기", 3, none, 3, none), u"3:1 뱀"_s},
        {reading("Gen", "창세기", 1, 5, 2, none), u"1:5  저녁 "_s},
        {reading("Gen", "창세기", 1, 3, 1, 4), u"1:3 [확인 중]"_s},
        {reading("Gen", "창세기", 1, 9, 1, 9),
         u"! 개역한글 창세기 1장의 교회력 시작 절을 찾지 못했습니다."_s},
        {reading("Gen", "창세기", 1, 0, 1, 2),
         u"! 개역한글 창세기 1장의 교회력 시작 절을 찾지 못했습니다."_s},
        {reading("Gen", "창세기", 1, 1, 1, 9), u"! 개역한글 창세기 1장의 교회력 끝 절을 찾지 못했습니다."_s},
        {reading("Gen", "창세기", 1, 2, 1, 1), u"! 교회력 읽기 절 범위가 올바르지 않습니다: 창세기"_s},
        {reading("Ps", "시편", 23, 2, 23, 3),
         u"! 시편 23장 1-2절은 원본에서 합절 본문이므로 한 절로 분리해 표시할 수 없습니다. 전체 읽기에서 원래 범위를 확인해 주세요."_s},
        {reading("Exod", "출애굽기", 2, none, 3, none),
         u"! 개역한글 원본에는 출애굽기 2장의 본문이 없습니다."_s},
        {reading("Exod", "출애굽기", 1, 1, 2, none),
         u"! 개역한글 원본에는 출애굽기 2장의 본문이 없습니다."_s},
    };
    for (const auto& c : cases) {
        const auto first = service->renderedFirstBibleVerse({c.range}, BibleTranslation::koreanRevised);
        const QString read = first ? u"%1:%2 %3"_s.arg(first->identifier.chapter)
                                         .arg(first->identifier.verse)
                                         .arg(first->material.text)
                                   : u"! "_s + first.error().description();
        EXPECT_EQ(read, c.expected) << c.expected.toStdString();
    }
    // A span can't be cut down to one verse, so a reading that starts inside one fails here, while
    // the full rendering of the same range works.
    const auto merged = service->renderedFirstBibleVerse({reading("Ps", "시편", 23, 2, 23, 3)},
                                                         BibleTranslation::koreanRevised);
    ASSERT_FALSE(merged);
    const auto* error = merged.error().as<PagesChurchCalendarTopVerseError>();
    // as() gives a null pointer when the error is of another type, so this has to stop the test
    // before the fields are read. The fields name the whole span, 1 to 2, and not the verse 2 that
    // was asked for.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(std::tuple(error->chapter, error->startVerse, error->endVerse), std::tuple(23, 1, 2));

    const auto gap = service->renderedFirstBibleVerse({reading("Gen", "창세기", 1, 3, 1, 4)},
                                                      BibleTranslation::koreanRevised);
    ASSERT_TRUE(gap);
    // The identifier keeps the calendar's own ID and name, which lets a caller match the verse to
    // the reading it came from.
    EXPECT_EQ(gap->identifier, (PagesChurchCalendarVerseIdentifier{u"Gen"_s, u"창세기"_s, 1, 3}));
    EXPECT_FALSE(gap->material.hasActualBibleBody);
    EXPECT_EQ(gap->material.contentQualityNotices.size(), 1);
    EXPECT_TRUE(gap->material.continuousVerseNumberRanges.isEmpty());
}

TEST(ChurchCalendarBooks, TableAndLookup) {
    const auto& table = SermonDataService::churchCalendarKoreanBookNameByOSIS();
    // One entry for each book of the 66-book canon. An ID outside it, such as the Tob of the
    // readings test, is refused as a mismatch of ID and name.
    EXPECT_EQ(table.size(), 66);
    EXPECT_EQ(table.value(u"Song"_s), u"아가"_s);
    EXPECT_EQ(table.value(u"3John"_s), u"요한삼서"_s);
    // The calendar gives a Korean name, the library an English one. The alias joins them, and the
    // book found has the library's name.
    QJsonObject aliased = book(u"Genesis"_s, u"Gen"_s, QJsonObject{});
    aliased.insert(u"aliases"_s, QJsonArray{u"창세기"_s});
    const BibleLibrary library = test::decodedLibrary(test::bible(u"NIV"_s, QJsonArray{aliased}));
    const auto found =
        SermonDataService::churchCalendarBook(reading("Gen", "창세기", 1, 1, 1, 1), library.books);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, u"Genesis"_s);
    // Calendar IDs are compared with their case, unlike book names in typed references.
    EXPECT_FALSE(SermonDataService::churchCalendarBook(reading("GEN", "창세기", 1, 1, 1, 1), library.books));
}

// --- Hymns, readings and combining ---

class SermonMaterialTextTest : public BibleTextTest {
protected:
    // Runs after the base constructor has built the service. Adding files at this point is early
    // enough, since they are read on the first request.
    SermonMaterialTextTest() {
        // Number 12 is there for the queries with a comma: if "1,2" lost its comma, it would find
        // this hymn instead of being refused. The readings below have a 12 for the same reason.
        const QJsonArray hymns{
            QJsonObject{{u"number"_s, 1}, {u"title"_s, u"만복의 근원"_s}, {u"lyrics"_s, u"1절\n2절"_s}},
            QJsonObject{{u"number"_s, 5}, {u"title"_s, u"다섯"_s}, {u"lyrics"_s, QString()}},
            QJsonObject{{u"number"_s, 12}, {u"title"_s, u"열둘"_s}, {u"lyrics"_s, QString()}},
        };
        files.put(u"Hymns"_s, jsonBytes(QJsonObject{{u"version"_s, 1}, {u"hymns"_s, hymns}}));
        // The third kind differs from the first by its capital letter alone. The expected output
        // marks it ◑ and not ●, so kinds are compared exactly and a kind that isn't recognised
        // still has its text shown.
        const QJsonArray lines{QJsonObject{{u"kind"_s, u"leader"_s}, {u"text"_s, u"인도"_s}},
                               QJsonObject{{u"kind"_s, u"congregation"_s}, {u"text"_s, u"회중"_s}},
                               QJsonObject{{u"kind"_s, u"Leader"_s}, {u"text"_s, u"함께"_s}}};
        const QJsonArray readings{
            QJsonObject{{u"number"_s, 1}, {u"title"_s, u"시편 1편"_s}, {u"lines"_s, lines}},
            QJsonObject{{u"number"_s, 12}, {u"title"_s, u"열둘"_s}, {u"lines"_s, QJsonArray{}}},
        };
        files.put(u"ResponsiveReadings"_s,
                  jsonBytes(QJsonObject{{u"version"_s, 1}, {u"readings"_s, readings}}));
    }

    void putPicture(const QString& relativePath) {
        const QString path = bundle.resourceDirectory + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Stops this helper when the file can't be opened, but not the test that called it. The
        // content needn't be an image, because the tests look at the path that is found and not at
        // the picture.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
};

TEST_F(SermonMaterialTextTest, HymnAndReadingTexts) {
    const QString hymnMessage = u"! 찬송가 번호를 확인해 주세요. 예: 찬송가 1장"_s;
    const QString readingMessage = u"! 교독문 번호를 확인해 주세요. 예: 교독문 1번"_s;
    // A bare number serves both searches; a unit decides for one of them, "장" for hymns and "번"
    // for readings. A hymn without lyrics or a reading without lines is its heading alone, with no
    // line break after it.
    const struct {
        const char* query;
        QString hymn;
        QString reading;
    } cases[] = {
        {"1", u"[찬송가 1장] <만복의 근원>\n1절\n2절"_s, u"[교독문 1번] 시편 1편\n● 인도\n○ 회중\n◑ 함께"_s},
        {"새찬송가 5장", u"[찬송가 5장] <다섯>"_s, readingMessage},
        {"교독문 12번", hymnMessage, u"[교독문 12번] 열둘"_s},
        {"1번", hymnMessage, u"[교독문 1번] 시편 1편\n● 인도\n○ 회중\n◑ 함께"_s},
        {"교독문 0번", hymnMessage, readingMessage},
        {"교독문 1-2", hymnMessage, readingMessage},
        // A comma between numbers is refused rather than read as number 12.
        {"1,2", hymnMessage, readingMessage},
        {"찬송가 1, 2장", hymnMessage, readingMessage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textOrMessage(service->hymnText(QString::fromUtf8(c.query))), c.hymn) << c.query;
        EXPECT_EQ(textOrMessage(service->responsiveReadingText(QString::fromUtf8(c.query))), c.reading)
            << c.query;
    }
}

TEST_F(SermonMaterialTextTest, HymnPictureSearchOrder) {
    // Cuts the resource directory off the path found, so that the expected strings don't depend on
    // the temporary folder.
    auto picture = [&](const char* query) {
        const auto found = service->hymnImageResource(QString::fromUtf8(query));
        if (!found) return u"! "_s + found.error().description();
        return QString(found->url).remove(bundle.resourceDirectory + QLatin1Char('/')) + u" "_s +
               found->title;
    };
    // The hymn exists but has no picture yet, which has its own message. An unknown number, such
    // as 99 at the end, gets the message about the number instead.
    EXPECT_EQ(picture("5"), u"! 찬송가 5장 사진 파일을 앱에서 찾지 못했습니다."_s);
    // Pictures pile up from here on, and each check expects a newly added one to win, so these
    // steps can't be reordered. The number is padded to three digits: 5 becomes 005 and 12 becomes
    // 012.
    putPicture(u"Resources/HymnImages/005.JPEG"_s);
    EXPECT_EQ(picture("5"), u"Resources/HymnImages/005.JPEG 다섯"_s);
    putPicture(u"HymnImages/005.jpeg"_s);
    EXPECT_EQ(picture("5"), u"HymnImages/005.jpeg 다섯"_s);
    // This and the next file differ in extension case and folder at once; the lower-case one in
    // the top directory is expected to win.
    putPicture(u"HymnImages/005.JPG"_s);
    putPicture(u"005.jpg"_s);
    // The extension decides before the folder.
    EXPECT_EQ(picture("찬송가 5장"), u"005.jpg 다섯"_s);
    putPicture(u"012.jpg"_s);
    EXPECT_EQ(picture("12"), u"012.jpg 열둘"_s);
    EXPECT_EQ(picture("99"), u"! 찬송가 번호를 확인해 주세요. 예: 찬송가 1장"_s);
}

TEST(SermonMaterialCombination, OffsetsInUTF16AndNoticesByID) {
    // Chapter, state and translation are fixed, so notices here differ by book and verse alone.
    auto notice = [](const char* book, qint64 verse) {
        return BibleContentQualityNotice{
            BibleContentQualityState::checking, u"개역한글"_s, QString::fromUtf8(book), 1, verse, true};
    };
    const RenderedBibleText first{
        u"[\U0001F54A]\n1 가"_s, {{5, 1}}, {notice("하박국", 1), notice("창세기", 2)}, false};
    const RenderedBibleText empty{};
    const RenderedBibleText second{
        u"[X]\n3 나"_s, {{4, 1}}, {notice("창세기", 2), notice("\U00020000", 9)}, true};
    // The empty text in the middle and the repeated last one are both on purpose. The empty one
    // still gets its separators, which makes four line breaks in a row, and the repeated one
    // brings the same notices again.
    const RenderedBibleText combined = SermonMaterialCombination::combine({first, second, empty, second});
    EXPECT_EQ(combined.text, first.text + u"\n\n"_s + second.text + u"\n\n\n\n"_s + second.text);
    // The dove takes two UTF-16 units: the first text is 8 units long, each later start moves by
    // the text before it and the blank lines.
    const QList<TextRange> expected{{5, 1}, {8 + 2 + 4, 1}, {8 + 2 + 7 + 2 + 2 + 4, 1}};
    // The sums come to 5, 14 and 25. The last one counts the first text with 8 units, the second
    // with 7, three separators of 2 and the label's own offset of 4.
    EXPECT_EQ(combined.continuousVerseNumberRanges, expected);
    QStringList labels;
    // Cuts the labels out of the combined text as well, which would reveal offsets that agree with
    // the sums but point at the wrong characters.
    for (const TextRange& range : combined.continuousVerseNumberRanges)
        labels.append(combined.text.mid(range.location, range.length));
    EXPECT_EQ(labels, (QStringList{u"1"_s, u"3"_s, u"3"_s}));
    QStringList books;
    // Six notices go in and three come out, as those of the repeated text and the shared 창세기 verse
    // are counted once.
    for (const auto& n : combined.contentQualityNotices) books.append(n.book);
    // Code-point order puts the supplementary-plane name after every Hangul one.
    EXPECT_EQ(books, (QStringList{u"창세기"_s, u"하박국"_s, u"\U00020000"_s}));
    // One text with a real body is enough: the first text has the flag unset and the second has it
    // set.
    EXPECT_TRUE(combined.hasActualBibleBody);

    const RenderedBibleText nothing = SermonMaterialCombination::combine({});
    EXPECT_EQ(nothing, RenderedBibleText{});
    // An empty text adds nothing at the start.
    EXPECT_EQ(SermonMaterialCombination::combine({empty, first}).text, first.text);
}

}  // namespace
}  // namespace vm
