/*
 * Follows an AI reply from raw JSON to edits placed in the selected text. Parsing takes the reply
 * and the text and returns the edits in position order, while validation is the strict step that
 * refuses a whole list for one bad edit. Matching and annotating are the lenient counterpart: they
 * report no error and leave out what they can't place. Failures are told apart by the message
 * shown to the person, so the tests compare messages. The last test covers the stored record form,
 * which carries no ids.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/AIEditSuggestion.h"

namespace vm {
namespace {

namespace S = AISuggestionSupport;

// The id is left to its default, which differs for each edit. Since equality includes the id,
// tests compare fields such as the original and not whole edits.
AIEditSuggestion edit(const QString& original, const QString& replacement) {
    return {.original = original, .replacement = replacement};
}

QStringList originals(const QList<AIEditSuggestion>& edits) {
    QStringList out;
    for (const auto& e : edits) out << e.original;
    return out;
}

// Success becomes an empty string, so a table row with an empty error means that the call must
// succeed.
QString messageOf(const Result<QList<AIEditSuggestion>>& result) {
    return result ? QString() : result.error().description();
}

// The messages are spelled out here and not taken from the code under test, so a change of wording
// there fails these tests.
const QString kFormat = QStringLiteral("수정 제안 형식을 확인하지 못했습니다. 다시 요청해 주세요.");
const QString kNone = QStringLiteral("AI가 수정할 부분을 찾지 못했습니다.");
const QString kTooBig = QStringLiteral("수정할 범위가 너무 큽니다. 내용을 나누어 요청해 주세요.");
const QString kInvalid = QStringLiteral("비어 있거나 유효하지 않은 수정 제안이 있습니다.");
const QString kMismatch = QStringLiteral("수정 제안의 원문이 선택한 내용과 일치하지 않습니다.");
const QString kAmbiguous = QStringLiteral(
    "같은 표현이 여러 곳에 있어 적용 위치를 확인할 수 없습니다. 주변 문장을 포함해 다시 요청해 주세요.");
const QString kOverlap = QStringLiteral("서로 겹치는 수정 제안이 있어 적용을 중단했습니다.");

TEST(AISuggestionParse, AcceptsBothShapesInOrOutOfAFenceAndRefusesTheRest) {
    const QString text = QStringLiteral("하나 둘 셋 넷");
    struct Case {
        const char* name;
        QString reply;
        QStringList expected;  // originals in position order
        QString error;
    };
    // The envelope row lists 넷 before 하나, but 하나 stands at 0 in the text and 넷 at 7, so the result
    // is turned round. A closing fence counts only on a line of its own; both LF and CRLF may come
    // before it.
    const Case cases[] = {
        {"array", R"([{"original":"둘","replacement":"2"}])", {"둘"}, {}},
        {"envelope, extra keys ignored",
         R"( {"suggestions":[{"original":"넷","replacement":"4","note":1},{"original":"하나","replacement":"1"}]} )",
         {"하나", "넷"},
         {}},
        {"fenced with a language tag",
         "```json\n[{\"original\":\"셋\",\"replacement\":\"3\"}]\n```",
         {"셋"},
         {}},
        {"fenced with CRLF line breaks",
         "```\r\n[{\"original\":\"셋\",\"replacement\":\"3\"}]\r\n```",
         {"셋"},
         {}},
        {"closing fence on the array's line",
         "```json\n[{\"original\":\"셋\",\"replacement\":\"3\"}]```",
         {},
         kFormat},
        {"only white space", " \n\t ", {}, QStringLiteral("AI가 빈 결과를 반환했습니다.")},
        {"empty suggestions array", R"({"suggestions":[]})", {}, kNone},
        {"missing replacement", R"([{"original":"둘"}])", {}, kFormat},
        {"null replacement", R"([{"original":"둘","replacement":null}])", {}, kFormat},
        {"a number where text belongs", R"([{"original":"둘","replacement":2}])", {}, kFormat},
        {"prose", "여기 있습니다", {}, kFormat},
        {"envelope without the key", R"({"edits":[]})", {}, kFormat},
    };
    for (const auto& c : cases) {
        const auto result = S::parse(c.reply, text);
        EXPECT_EQ(messageOf(result), c.error) << c.name;
        // The expected list is read only on success; in the failing rows it is just a placeholder.
        if (result) {
            EXPECT_EQ(originals(*result), c.expected) << c.name;
        }
    }
}

TEST(AISuggestionValidate, ChecksEachEditAgainstTheSelectedText) {
    struct Case {
        const char* name;
        QString text;
        QList<AIEditSuggestion> edits;
        QString error;
    };
    // Three code points here against one in the composed 한: the rows using it pass only if texts
    // are compared by canonical equivalence, not code unit by code unit.
    const QString decomposedHan = QString::fromUtf8("\u1112\u1161\u11AB");  // 한, as jamo
    // An original must occur exactly once, counting overlapping places: "aa" is in "aaa" at 0 and
    // at 1, which a search that jumps past each hit would miss. Ranges may touch, as 0–3 and 3–5
    // do, but "cd" at 2–4 cuts into "abc". Decomposed, 하 is the beginning of 한, so a plain search
    // over normalized text would wrongly find it; matches have to end on character boundaries.
    const Case cases[] = {
        {"no edits", "abc", {}, kNone},
        {"once in the text", QStringLiteral("나가"), {edit("가", "까")}, {}},
        {"twice in the text", QStringLiteral("가나가"), {edit("가", "까")}, kAmbiguous},
        {"overlapping second occurrence", "aaa", {edit("aa", "b")}, kAmbiguous},
        {"touching ranges", "abcde", {edit("abc", "x"), edit("de", "y")}, {}},
        {"overlapping ranges", "abcde", {edit("abc", "x"), edit("cd", "y")}, kOverlap},
        {"blank original", "a b", {edit(" ", "_")}, kInvalid},
        {"replacement equals original", "abc", {edit("b", "b")}, kInvalid},
        {"replacement canonically equal to original",
         QStringLiteral("한글"),
         {edit("한", decomposedHan)},
         kInvalid},
        {"absent original", "abc", {edit("z", "y")}, kMismatch},
        {"case differs", "abc", {edit("B", "y")}, kMismatch},
        {"decomposed original matches composed text",
         QStringLiteral("한글"),
         {edit(decomposedHan, "韓")},
         {}},
        {"never inside a precomposed syllable", QStringLiteral("한글"), {edit("하", "호")}, kMismatch},
        {"replacement over 200,000 bytes", "abc", {edit("a", QString(200'001, 'x'))}, kInvalid},
        {"replacement of 200,000 bytes", "abc", {edit("a", QString(200'000, 'x'))}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(messageOf(S::validate(c.edits, c.text)), c.error) << c.name;
}

TEST(AISuggestionValidate, LimitsCountAndTextSizeInclusively) {
    QString text;
    QList<AIEditSuggestion> edits;
    for (int i = 0; i < 201; ++i) {
        // The brackets keep each word unique: a bare 1 would also occur in 10 and be refused as
        // ambiguous. The text stays far below the size limit, so only the count of 201 can cause
        // the refusal.
        const QString word = QStringLiteral("<%1>").arg(i);
        text += word;
        edits.append(edit(word, "x"));
    }
    EXPECT_EQ(messageOf(S::validate(edits.mid(0, 200), text)), QString());
    EXPECT_EQ(messageOf(S::validate(edits, text)), kTooBig);

    // 가 is three UTF-8 bytes: 66,666 of them plus two ASCII letters make 200,000 bytes.
    const QString atLimit = QString(66'666, QChar(0xAC00)) + "ab";
    EXPECT_EQ(messageOf(S::validate({edit("b", "c")}, atLimit)), QString());
    // One more letter makes 200,001 bytes but only 66,669 characters, which shows that bytes are
    // counted.
    EXPECT_EQ(messageOf(S::validate({edit("b", "c")}, atLimit + "d")), kTooBig);
}

TEST(AISuggestionValidate, ReturnsTheEditsOrderedByPosition) {
    const auto result =
        S::validate({edit("셋", "3"), edit("하나", "1"), edit("둘", "2")}, QStringLiteral("하나 둘 셋"));
    // A failed result has no value to read, so the test must stop here and not go on to the
    // dereference.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(originals(*result), (QStringList{"하나", "둘", "셋"}));
}

TEST(AISuggestionMatching, PlacesEditsTolerantlyAndAnnotatesThem) {
    struct Case {
        const char* name;
        QString text;
        QList<AIEditSuggestion> edits;
        QString annotated;
    };
    // Each search starts after the previous match, and only if that fails does it cover the whole
    // text. In 가나가 the second 가 is therefore found at 2. In "ab cd", "cd" matches at 3, nothing
    // follows it, and "ab" is then found at 0. A match that overlaps one already taken is dropped,
    // so "cd" leaves no mark once "abc" holds 0–3.
    const Case cases[] = {
        {"one replacement", QStringLiteral("하나 둘"), {edit("둘", "셋")}, QStringLiteral("하나 둘 (→ 셋)")},
        {"absent edit leaves no trace",
         QStringLiteral("하나 둘"),
         {edit("넷", "4"), edit("하나", "1")},
         QStringLiteral("하나 (→ 1) 둘")},
        {"deletion", "a b", {edit("b", "")}, QStringLiteral("a b (→ )")},
        {"repeated piece takes the next occurrence",
         QStringLiteral("가나가"),
         {edit("가", "1"), edit("가", "2")},
         QStringLiteral("가 (→ 1)나가 (→ 2)")},
        {"out of order falls back to the whole text",
         "ab cd",
         {edit("cd", "2"), edit("ab", "1")},
         QStringLiteral("ab (→ 1) cd (→ 2)")},
        {"collision skipped", "abcde", {edit("abc", "1"), edit("cd", "2")}, QStringLiteral("abc (→ 1)de")},
    };
    for (const auto& c : cases) EXPECT_EQ(S::annotatedText(c.text, c.edits), c.annotated) << c.name;

    // Matches come back in text order, each still paired with its own suggestion, although 나 was
    // given first. The second number of a range is a length: {1, 1} is the one character at 1.
    const auto matches = S::resolvedMatches(QStringLiteral("가나"), {edit("나", "1"), edit("가", "2")});
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].range, (TextRange{0, 1}));
    EXPECT_EQ(matches[0].suggestion.original, QStringLiteral("가"));
    EXPECT_EQ(matches[1].range, (TextRange{1, 1}));
}

TEST(AIEditRecords, CodeWithoutIdsAndDecodeWithFreshOnes) {
    const AIEditSuggestion first = edit("a/b", "c");
    const QByteArray bytes = encodeRecords(QList<AIEditSuggestion>{first});
    // The slash must be written plainly, not as an escaped "\/", because the bytes are compared
    // exactly.
    EXPECT_EQ(bytes, R"([{"original":"a/b","replacement":"c"}])");
    const auto decoded = decodeRecords<AIEditSuggestion>(bytes);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->first().original, first.original);
    EXPECT_NE(decoded->first().id, first.id);
    EXPECT_NE(decoded->first(), first);

    EXPECT_EQ(encodeRecords(QList<AIPurpleRevision>{{"원문", "수정"}}),
              QByteArray(R"([{"original":"원문","revised":"수정"}])"));
    // One record without a required key fails the whole decode, and so does a single object where
    // an array is expected.
    EXPECT_FALSE(decodeRecords<AIPurpleRevision>(QByteArray(R"([{"original":"a"}])")).has_value());
    EXPECT_FALSE(
        decodeRecords<AIPurpleRevision>(QByteArray(R"({"original":"a","revised":"b"})")).has_value());
}

}  // namespace
}  // namespace vm
