/*
 * Feeds Korean Bible citations to CCReferenceParser::parse and compares either the alternatives it
 * returns or the exact error it fails with. Accepted notations are rows of one table, whose ranges
 * describe() flattens into short strings so that a mismatch reads easily; refused notations are
 * rows of a second table, compared by error value. Separate tests cover what the tables do not
 * express: a book name kept in its own Unicode form, an end chapter too large to convert, and the
 * map from book names to OSIS identifiers.
 */
#include <gtest/gtest.h>

#include <set>

#include "DividaRazaderoRav/CCReferenceParser.h"
#include "tests/DividaRazaderoRav/CalendarPrinters.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

// Both notices come from the parser's own constants, so rewording one leaves the cases valid; what
// they test is which notices appear and in what order.
const QString kParen = QString::fromUtf16(CCReferenceParser::kParenthesisNotice);
const QString kPartial = QString::fromUtf16(CCReferenceParser::kPartialVerseNotice);

// "Gen 1:1-2:3", "Ps 23-23" (whole chapters), "Ruth 1:1-1:5 partial".
QString describe(const CCReadingRange& r) {
    QString text = r.bookID + u' ' + QString::number(r.startChapter);
    // A range of whole chapters has no verses, so both verse parts drop out and "Ps 23-23"
    // remains. The end chapter is written even when it equals the start.
    if (r.startVerse)
        text += u':' + QString::number(*r.startVerse);
    text += u'-' + QString::number(r.endChapter);
    if (r.endVerse)
        text += u':' + QString::number(*r.endVerse);
    if (r.includesPartialVerse)
        text += u" partial"_s;
    return text;
}

// What one alternative must give: its own trimmed notation without the joining word 혹은, its ranges
// as describe() writes them, and its notices in order.
struct ExpectedAlternative {
    QString notation;
    QStringList ranges;
    QStringList notices;
};

struct ParseCase {
    // Becomes the suffix of the gtest name, so it must be unique in its suite and hold only ASCII
    // letters, digits or underscores.
    const char* name;
    QString notation;
    QList<ExpectedAlternative> alternatives;
};

class ParsedNotation : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsedNotation, GivesItsAlternatives) {
    const auto& c = GetParam();
    const auto parsed = CCReferenceParser::parse(c.notation);
    ASSERT_TRUE(parsed) << parsed.error().text.toStdString();
    // The loop indexes both lists by the parsed size, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(parsed->size(), c.alternatives.size());
    for (qsizetype i = 0; i < parsed->size(); ++i) {
        const auto& got = parsed->at(i);
        const auto& want = c.alternatives.at(i);
        EXPECT_EQ(got.originalNotation, want.notation);
        QStringList ranges;
        for (const auto& range : got.ranges) ranges.append(describe(range));
        EXPECT_EQ(ranges, want.ranges) << "alternative " << i;
        EXPECT_EQ(got.notices, want.notices) << "alternative " << i;
    }
}

// A number without a chapter takes the chapter in which the piece before it ended: in "요한복음
// 3:16-4:2, 5" the 5 is John 4:5, not 3:5. A bare number is a chapter only in the first piece, so
// the 3 in "시편 1, 3" is a verse of chapter 1. Parenthesised text gives no range but stays in the
// original notation, and its notice comes before the one for partial verses.
INSTANTIATE_TEST_SUITE_P(
    Notations, ParsedNotation,
    testing::Values(
        ParseCase{"WholeChapter", u"시편 23"_s, {{u"시편 23"_s, {u"Ps 23-23"_s}, {}}}},
        ParseCase{"ChapterSpan", u"시편 23-24"_s, {{u"시편 23-24"_s, {u"Ps 23-24"_s}, {}}}},
        ParseCase{"AcrossChapters", u"창세기 1:1-2:3"_s, {{u"창세기 1:1-2:3"_s, {u"Gen 1:1-2:3"_s}, {}}}},
        ParseCase{"OneVerse", u"요한복음 3:16"_s, {{u"요한복음 3:16"_s, {u"John 3:16-3:16"_s}, {}}}},
        ParseCase{
            "PartialVerse", u"룻기 1:1-5a"_s, {{u"룻기 1:1-5a"_s, {u"Ruth 1:1-1:5 partial"_s}, {kPartial}}}},
        ParseCase{
            "PartialNoticeOnce",
            u"룻기 1:1b-5a, 7c"_s,
            {{u"룻기 1:1b-5a, 7c"_s, {u"Ruth 1:1-1:5 partial"_s, u"Ruth 1:7-1:7 partial"_s}, {kPartial}}}},
        ParseCase{"ParenthesisedPartLeftOut",
                  u"사무엘하 11:1-15 (16-25)"_s,
                  {{u"사무엘하 11:1-15 (16-25)"_s, {u"2Sam 11:1-11:15"_s}, {kParen}}}},
        ParseCase{"ParenthesisNoticeBeforePartial",
                  u"룻기 1:1-5a (6-8)"_s,
                  {{u"룻기 1:1-5a (6-8)"_s, {u"Ruth 1:1-1:5 partial"_s}, {kParen, kPartial}}}},
        ParseCase{"Alternatives",
                  u"마가복음 1:9-15 혹은 마가복음 1:9-11"_s,
                  {{u"마가복음 1:9-15"_s, {u"Mark 1:9-1:15"_s}, {}},
                   {u"마가복음 1:9-11"_s, {u"Mark 1:9-1:11"_s}, {}}}},
        ParseCase{"BareNumberAfterVersesIsAVerse",
                  u"이사야 9:1-4, 6-7"_s,
                  {{u"이사야 9:1-4, 6-7"_s, {u"Isa 9:1-9:4"_s, u"Isa 9:6-9:7"_s}, {}}}},
        ParseCase{"BareNumberAfterWholeChapterIsAVerse",
                  u"시편 1, 3"_s,
                  {{u"시편 1, 3"_s, {u"Ps 1-1"_s, u"Ps 1:3-1:3"_s}, {}}}},
        ParseCase{"EndChapterCarriesOver",
                  u"요한복음 3:16-4:2, 5"_s,
                  {{u"요한복음 3:16-4:2, 5"_s, {u"John 3:16-4:2"_s, u"John 4:5-4:5"_s}, {}}}},
        ParseCase{
            "ChapterLabel", u"요한복음 3:, 16-18"_s, {{u"요한복음 3:, 16-18"_s, {u"John 3:16-3:18"_s}, {}}}},
        ParseCase{"TildeAndEnDashSeparators",
                  u"시편 1:1~3, 5–6"_s,
                  {{u"시편 1:1~3, 5–6"_s, {u"Ps 1:1-1:3"_s, u"Ps 1:5-1:6"_s}, {}}}},
        ParseCase{"EmptyPiecesSkipped",
                  u"시편 1:1,, 3,"_s,
                  {{u"시편 1:1,, 3,"_s, {u"Ps 1:1-1:1"_s, u"Ps 1:3-1:3"_s}, {}}}},
        ParseCase{"Trimmed", u"  시편 23  "_s, {{u"시편 23"_s, {u"Ps 23-23"_s}, {}}}},
        ParseCase{"LeadingZeros", u"시편 023:005"_s, {{u"시편 023:005"_s, {u"Ps 23:5-23:5"_s}, {}}}},
        ParseCase{"NumberedBook",
                  u"고린도전서 13:1-13"_s,
                  {{u"고린도전서 13:1-13"_s, {u"1Cor 13:1-13:13"_s}, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    QString notation;
    CCReferenceError error;
};

class RefusedNotation : public testing::TestWithParam<FailureCase> {};

TEST_P(RefusedNotation, FailsWithItsError) {
    const auto& c = GetParam();
    const auto parsed = CCReferenceParser::parse(c.notation);
    // The error may be read only when there is no value, so a notation that parses by mistake ends
    // the test here.
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error) << parsed.error().text.toStdString();
}

CCReferenceError invalid(const QString& notation) {
    return CCReferenceError::invalidNotation(notation);
}

// A book that is not found gives unknownBook with just the name tried, such as 창; faults in the
// numbers or the structure give invalidNotation with the whole input. One bad alternative fails
// everything: "시편 1 혹은 시 2" returns nothing for its valid first half.
INSTANTIATE_TEST_SUITE_P(
    Notations, RefusedNotation,
    testing::Values(
        // Each alternative needs its book; the error carries the whole notation.
        FailureCase{"AlternativeWithoutBook", u"마가복음 1:9-15 혹은 1:9-11"_s,
                    invalid(u"마가복음 1:9-15 혹은 1:9-11"_s)},
        FailureCase{"Abbreviation", u"창 1:1"_s, CCReferenceError::unknownBook(u"창"_s)},
        FailureCase{"UnknownBookInLaterAlternative", u"시편 1 혹은 시 2"_s,
                    CCReferenceError::unknownBook(u"시"_s)},
        FailureCase{"Unbalanced", u"시편 23("_s, invalid(u"시편 23("_s)},
        FailureCase{"StrayClosingParenthesis", u"시편 23)"_s, invalid(u"시편 23)"_s)},
        FailureCase{"Nested", u"시편 23 ((1-3))"_s, invalid(u"시편 23 ((1-3))"_s)},
        FailureCase{"ChapterWord", u"창세기 1장"_s, invalid(u"창세기 1장"_s)},
        FailureCase{"ChapterZero", u"시편 0"_s, invalid(u"시편 0"_s)},
        FailureCase{"VerseZero", u"시편 1:0"_s, invalid(u"시편 1:0"_s)},
        FailureCase{"ReversedVerses", u"시편 5:3-2"_s, invalid(u"시편 5:3-2"_s)},
        FailureCase{"ReversedChapters", u"시편 5:3-4:1"_s, invalid(u"시편 5:3-4:1"_s)},
        FailureCase{"ReversedWholeChapters", u"시편 5-4"_s, invalid(u"시편 5-4"_s)},
        FailureCase{"LabelAlone", u"요한복음 3:"_s, invalid(u"요한복음 3:"_s)},
        FailureCase{"LetterOutsideAToC", u"룻기 1:1d"_s, invalid(u"룻기 1:1d"_s)},
        FailureCase{"UpperCaseLetter", u"룻기 1:1A"_s, invalid(u"룻기 1:1A"_s)},
        FailureCase{"Empty", QString(), invalid(QString())},
        FailureCase{"SpaceBesideColon", u"요한복음 3 :16"_s, invalid(u"요한복음 3 :16"_s)},
        FailureCase{"NoSpaceBeforeOr", u"요한복음 3:16혹은 요한복음 3:17"_s,
                    invalid(u"요한복음 3:16혹은 요한복음 3:17"_s)},
        // Digits of another script match the patterns but do not convert: the start verse fails.
        FailureCase{"NonAsciiDigits", u"시편 ١:٢"_s, invalid(u"시편 ١:٢"_s)},
        FailureCase{"TooManyDigits", u"시편 1:99999999999999999999"_s,
                    invalid(u"시편 1:99999999999999999999"_s)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceParser, KeepsTheBookNameAsWritten) {
    // A decomposed name is the same book; the range keeps the name as it was written.
    const QString decomposed = u"시편"_s.normalized(QString::NormalizationForm_D);
    // NFD splits each Hangul syllable into its jamo, so this name differs in code units from the
    // composed spelling, and the parse succeeds only if the lookup treats the two as equal.
    const auto parsed = CCReferenceParser::parse(decomposed + u" 23"_s);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first().ranges.first().bookID, u"Ps"_s);
    // QString equality does not normalise, so this would fail if the composed spelling were stored
    // instead.
    EXPECT_EQ(parsed->first().ranges.first().bookName, decomposed);
}

TEST(ReferenceParser, NumbersThatDoNotConvertCountAsAbsent) {
    // An end chapter too large to convert is left out: the range ends in the start chapter.
    const auto parsed = CCReferenceParser::parse(u"시편 1:1-99999999999999999999:2"_s);
    ASSERT_TRUE(parsed);
    // The end verse survives the loss of its chapter, which gives 1:1-1:2. A start verse that does
    // not convert is refused instead, as TooManyDigits shows.
    EXPECT_EQ(describe(parsed->first().ranges.first()), u"Ps 1:1-1:2"_s);
}

TEST(BibleBooks, MapsEveryFullNameToADistinctOsisIdentifier) {
    const auto& map = CCBibleBooks::koreanToOSIS();
    EXPECT_EQ(map.size(), 66);
    std::set<QString> ids;
    // The set drops repeats, so 66 entries in it as well as in the map mean that no two names
    // share an identifier.
    for (auto it = map.begin(); it != map.end(); ++it) ids.insert(it.value());
    EXPECT_EQ(ids.size(), 66u);
    EXPECT_EQ(map.value(u"예레미야애가"_s), u"Lam"_s);
    EXPECT_EQ(map.value(u"요한계시록"_s), u"Rev"_s);
    // The full name is 요한계시록; a shortened form has no entry and gives no identifier, just as the
    // parser refuses 창 for Genesis.
    EXPECT_EQ(CCBibleBooks::osisID(u"계시록"_s), std::nullopt);
}

}  // namespace
}  // namespace vm
