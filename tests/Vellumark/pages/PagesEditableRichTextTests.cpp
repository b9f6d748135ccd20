/*
 * Checks how a copied selection becomes text whose formatting can be edited, and how new wording
 * is laid over it. editableText takes clipboard items and gives attributed text, its source format
 * and a snapshot, or an error with a message. replacingText takes attributed text and a plain
 * string, and works out which old attributes each new character gets, or refuses. The replacement
 * table writes formatting as digits: styledText turns a tag into a shade of red and tags reads it
 * back, one digit per UTF-16 unit.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

#include "Vellumark/pages/PagesEditableRichText.h"

namespace vm {
namespace {

using namespace PagesRichTextSafety;

// Messages are compared whole, so rewording one in the library means changing it here. This one
// answers old characters of different looks that cannot be paired one to one with the new ones.
const QString kMixed =
    QStringLiteral("서로 다른 서식 범위를 하나의 결과로 대응할 수 없어 문서를 바꾸지 않았습니다.");
const QString kBoundary =
    QStringLiteral("서식 경계에 추가된 글자의 서식을 하나로 결정할 수 없어 문서를 바꾸지 않았습니다.");
const QString kTooLarge = QStringLiteral("혼합 서식을 보존해 변환하기에는 선택 영역이 너무 큽니다.");
const QString kDisagree =
    QStringLiteral("클립보드의 일반 텍스트와 서식 본문이 서로 달라 편집을 중단했습니다.");

StoredPasteboardItem item(std::initializer_list<std::pair<QString, QByteArray>> entries) {
    StoredPasteboardItem out;
    for (const auto& [type, bytes] : entries) out.dataByType.insert(type, bytes);
    return out;
}

QByteArray rtf(const QString& text) {
    return styled::writeRTF(AttributedString(text)).value();
}
QByteArray html(const QString& text) {
    return styled::writeHTML(AttributedString(text)).value();
}

TEST(PagesEditableRichText, AcceptingACopiedSelection) {
    const QString text = QStringLiteral("본문 한 줄");
    // expected goes to editableText as its second argument, the text the selection should hold. An
    // empty format marks a row that must be refused, and only then is message looked at.
    struct Case {
        const char* name;
        QList<StoredPasteboardItem> items;
        std::optional<QString> expected;
        std::optional<PagesRichTextFormat> format;
        QString message;
    };
    // Some rows pin how strictly representations are compared: one extra line break in the HTML is
    // refused, and so is U+D55C against U+1112 U+1161 U+11AB, the same syllable in another
    // normalisation. RTFD or unparsable HTML is refused even with usable RTF beside it. The
    // malformed HTML states its length, 8, because a QByteArray built from the pointer alone would
    // stop at the NUL inside.
    const Case cases[] = {
        {"no item",
         {},
         std::nullopt,
         std::nullopt,
         QStringLiteral("여러 클립보드 항목이 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")},
        {"two items",
         {item({{stringType, "a"}}), item({{stringType, "a"}})},
         std::nullopt,
         std::nullopt,
         QStringLiteral("여러 클립보드 항목이 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")},
        {"RTFD beside RTF",
         {item({{rtfType, rtf(text)}, {QStringLiteral("com.apple.flat-rtfd"), "x"}})},
         std::nullopt,
         std::nullopt,
         QStringLiteral("표·첨부·RTFD가 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")},
        {"legacy RTFD name",
         {item({{QStringLiteral("NSRTFDPboardType"), "x"}})},
         std::nullopt,
         std::nullopt,
         QStringLiteral("표·첨부·RTFD가 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")},
        {"nothing editable",
         {item({{QStringLiteral("public.tiff"), "x"}})},
         std::nullopt,
         std::nullopt,
         QStringLiteral("선택 영역에서 편집할 수 있는 RTF, HTML 또는 일반 텍스트를 찾지 못했습니다.")},
        {"three agreeing representations",
         {item({{rtfType, rtf(text)}, {htmlType, html(text)}, {stringType, text.toUtf8()}})},
         text,
         PagesRichTextFormat::rtf,
         {}},
        {"HTML only", {item({{htmlType, html(text)}})}, std::nullopt, PagesRichTextFormat::html, {}},
        {"plain only", {item({{stringType, text.toUtf8()}})}, text, PagesRichTextFormat::plainText, {}},
        {"HTML that does not parse",
         {item({{rtfType, rtf(text)}, {htmlType, QByteArray("<p>\0</p>", 8)}})},
         std::nullopt,
         std::nullopt,
         QStringLiteral("선택 영역의 HTML 서식을 해석하지 못해 일반 텍스트로 바꾸지 않고 중단했습니다.")},
        {"HTML with an extra line break",
         {item({{rtfType, rtf(text)}, {htmlType, html(text + "\n")}})},
         std::nullopt,
         std::nullopt,
         kDisagree},
        {"precomposed RTF against decomposed plain text",
         {item({{rtfType, rtf(QStringLiteral("\uD55C"))},
                {stringType, QStringLiteral("\u1112\u1161\u11AB").toUtf8()}})},
         std::nullopt,
         std::nullopt,
         kDisagree},
        {"an expected text that differs",
         {item({{rtfType, rtf(text)}})},
         QStringLiteral("다른 본문"),
         std::nullopt,
         QStringLiteral("복사한 서식 본문이 선택 영역의 UTF-16 본문과 달라 편집을 중단했습니다.")},
        {"formatting only the HTML cannot normalise",
         {item({{rtfType, rtf(QStringLiteral("x\uFFFC"))}, {htmlType, "<p>x<img src=\"a.png\"></p>"}})},
         std::nullopt,
         std::nullopt,
         QStringLiteral("첨부 개체가 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")},
        {"a list in the RTF",
         {item(
             {{rtfType, QByteArray(R"({\rtf1{\*\listtable{\list{\listlevel\levelstartat1}\listid1}})"
                                   R"({\*\listoverridetable{\listoverride\listid1\ls1}}\pard\ls1 item})")}})},
         std::nullopt,
         std::nullopt,
         QStringLiteral("표·목록 문단이 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = editableText(c.items, c.expected);
        if (!c.format) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().description(), c.message);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
        EXPECT_EQ(result->format, *c.format);
        EXPECT_EQ(result->attributedText.string(), text);
        // The snapshot has to describe the very text that is returned, so it is computed afresh
        // from attributedText and compared.
        EXPECT_EQ(result->snapshot, normalizedSnapshot(result->attributedText).value());
    }

    // Plain text must not pick up formatting on the way in: the snapshot still has one run, but
    // that run has no attributes.
    const auto plain = editableText({item({{stringType, text.toUtf8()}})}, std::nullopt).value();
    EXPECT_TRUE(plain.attributedText.attributesAt(0).isEmpty());
    ASSERT_EQ(plain.snapshot.runs.size(), 1);
    EXPECT_TRUE(plain.snapshot.runs[0].attributes.isEmpty());
}

TEST(PagesEditableRichText, CharacterSlicesAreGraphemeClusters) {
    // Ranges are start and length in UTF-16 units. The a takes unit 0, the three jamo form one
    // cluster at 1 to 3, and the emoji is a surrogate pair at 4 and 5.
    const auto slices = characterSlices(QStringLiteral("a\u1112\u1161\u11AB\U0001F600"));
    ASSERT_EQ(slices.size(), 3);
    EXPECT_EQ(slices[1].range, (TextRange{1, 3}));
    EXPECT_EQ(slices[2].character, QStringLiteral("\U0001F600"));
    EXPECT_EQ(slices[2].range, (TextRange{4, 2}));
}

// Styled text from segments of (text, attribute tag); tags become distinct colours.
AttributedString styledText(std::initializer_list<std::pair<QString, int>> segments) {
    AttributedString out;
    for (const auto& [text, tag] : segments) {
        Attributes attributes;
        // Tag 0 leaves the attribute out altogether. Tags must stay below 10, since tags() prints
        // the number and a second digit would shift all that follow.
        if (tag > 0)
            attributes.insert(attr::foregroundColor, Color::srgb(tag / 10.0, 0, 0));
        out.append(text, attributes);
    }
    return out;
}

// The tag of each character of a styled text, as a string of digits ("0" for none).
QString tags(const AttributedString& text) {
    QString out;
    for (qsizetype i = 0; i < text.length(); ++i) {
        // The red part is tag / 10.0, so multiplying by 10 and rounding restores the tag despite
        // floating-point error: 0.3 gives 3.
        const AttributeValue* value = text.attributeAt(attr::foregroundColor, i);
        out +=
            value ? QString::number(qRound(std::get<Color>(*value).components[0] * 10)) : QStringLiteral("0");
    }
    return out;
}

TEST(PagesEditableRichText, ReplacementCarriesFormattingByRule) {
    // The texts of the large rows at the end of the table.
    QString alternating;  // each character its own look, 1 and 2 by turns
    QString changed;
    AttributedString alternatingText;
    // 1,300 rounds of two characters give 2,600, none of which survives in changed. With equally
    // many old and new characters, each new one takes the look at its own position, so the
    // expected tags are 12 repeated.
    for (int i = 0; i < 1300; ++i) {
        alternatingText.append(QStringLiteral("가"), {{attr::foregroundColor, Color::srgb(0.1, 0, 0)}});
        alternatingText.append(QStringLiteral("나"), {{attr::foregroundColor, Color::srgb(0.2, 0, 0)}});
        alternating += QStringLiteral("12");
        changed += QStringLiteral("빛");
        changed += QStringLiteral("별");
    }
    QStringList lines;  // 60 lines of 50 characters, as the line-order tool reverses them
    // The number and two copies of the phrase come to 68 characters, cut to 49; a line break makes
    // 50. The leading number makes each line different, so reversing really changes the text.
    for (int i = 1; i <= 60; ++i)
        lines << (QStringLiteral("%1절 ").arg(i, 2, 10, QLatin1Char('0')) +
                  QStringLiteral("태초에 말씀이 계시니라 이 말씀이 하나님과 함께 계셨으니 ").repeated(2))
                     .left(49);
    QStringList reversed = lines;
    std::reverse(reversed.begin(), reversed.end());
    const QString lineText = lines.join(u'\n') + u'\n';
    const QString reversedText = reversed.join(u'\n') + u'\n';
    ASSERT_EQ(lineText.size(), 3000);

    // A row is a refusal when message is set, not when tags is empty: replacing ab with nothing
    // succeeds and has empty tags as well.
    struct Case {
        const char* name;
        AttributedString old;
        QString replacement;
        QString tags;  // expected tag per character, or empty when refused
        QString message = {};
    };
    // Small differences change the outcome. In xaby, a and b have looks 2 and 3: cd replaces them
    // one for one and gives 0230, but cde has three characters for two looks and is refused. X
    // between bold and plain has neighbours 1 and 2 and is refused, while X inside plain has 2 on
    // both sides. At either end of the text only one neighbour exists, so its look is taken. A
    // composed syllable replaced by its three jamo gives all three units its tag, hence 1112.
    const Case cases[] = {
        {"a word inside a uniform sentence takes its look", styledText({{"one two six", 1}}), "one three six",
         "1111111111111"},
        {"one to one across different looks", styledText({{"x", 0}, {"a", 2}, {"b", 3}, {"y", 0}}), "xcdy",
         "0230"},
        {"more new characters than mixed old ones",
         styledText({{"x", 0}, {"a", 2}, {"b", 3}, {"y", 0}}),
         "xcdey",
         {},
         kMixed},
        {"insertion at a boundary between looks",
         styledText({{"bold", 1}, {"plain", 2}}),
         "boldXplain",
         {},
         kBoundary},
        {"insertion inside one look", styledText({{"bold", 1}, {"plain", 2}}), "boldplXain", "1111222222"},
        {"appended text takes the last character's look", styledText({{"ab", 1}, {"c", 2}}), "abcde",
         "11222"},
        {"prefixed text takes the first character's look", styledText({{"a", 1}, {"bc", 2}}), "xyabc",
         "11122"},
        {"an empty old text gives no attributes", AttributedString(), "new", "000"},
        {"removals alone need no decision", styledText({{"ab", 1}, {"cd", 2}}), "ad", "12"},
        {"an empty new text", styledText({{"ab", 1}}), "", ""},
        {"a decomposed syllable is a different character", styledText({{"\uD55C", 1}, {"x", 2}}),
         "\u1112\u1161\u11AB"
         "x",
         "1112"},
        // Edits of a few thousand characters, far below the size limit, follow the same rules.
        {"5,001 characters appended to three", styledText({{"ab", 1}, {"c", 2}}), "abc" + QString(5001, u'x'),
         "112" + QString(5001, u'2')},
        {"every character of 2,600 changed", alternatingText, changed, alternating},
        {"the 60 lines of 3,000 characters reversed", styledText({{lineText, 3}}), reversedText,
         QString(3000, u'3')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = replacingText(c.old, c.replacement);
        if (!c.message.isEmpty()) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().description(), c.message);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
        EXPECT_EQ(result->string(), c.replacement);
        EXPECT_EQ(tags(*result), c.tags);
    }
}

TEST(PagesEditableRichText, KeptCharactersKeepEveryAttribute) {
    AttributedString old(QStringLiteral("keep"));
    // This attribute covers the whole word and the underline only the e at index 1. Both must
    // survive on the four kept letters, and the added s at index 4 takes the first from the end of
    // the word.
    old.addAttribute(QStringLiteral("NSSpellingState"), Number(1), TextRange{0, 4});
    old.addAttribute(attr::underlineStyle, Number(1), TextRange{1, 1});
    const AttributedString result = replacingText(old, QStringLiteral("keeps")).value();
    EXPECT_TRUE(result.attributedSubstring(TextRange{0, 4}) == old);
    EXPECT_NE(result.attributeAt(QStringLiteral("NSSpellingState"), 4), nullptr);
}

TEST(PagesEditableRichText, SizeLimits) {
    // The limit is inclusive and applies to each side on its own: exactly this length passes, and
    // one character more is refused in the old text as in the new.
    const QString limit(maximumReplacementCharacters, u'가');
    const QString over = limit + u'나';
    const AttributedString atLimit(limit);
    EXPECT_TRUE(replacingText(atLimit, limit).has_value());
    EXPECT_EQ(replacingText(AttributedString(over), limit).error().description(), kTooLarge);
    EXPECT_EQ(replacingText(atLimit, over).error().description(), kTooLarge);

    // Every character changed is still within the only bound, the size.
    const QString changed(maximumReplacementCharacters, u'나');
    const auto result = replacingText(atLimit, changed);
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->string(), changed);
}

// Any pair of texts with one look gives exactly the new text: the alignment is always a valid
// edit script, ties and repeats included.
TEST(PagesEditableRichText, EveryAlignmentYieldsTheNewText) {
    QRandomGenerator random(20240601);
    // Five symbols over at most 39 places force many repeats, where several alignments are equally
    // good. The seed is fixed, so a failing pair comes up again on the next run.
    const QString alphabet = QStringLiteral("ab가 \n");
    auto randomText = [&] {
        QString text;
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i) text += alphabet.at(random.bounded(alphabet.size()));
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        const QString before = randomText();
        const QString after = randomText();
        const auto result = replacingText(styledText({{before, 1}}), after);
        ASSERT_TRUE(result.has_value()) << before.toStdString() << " → " << after.toStdString();
        ASSERT_EQ(result->string(), after);
        // An empty old text has no look to pass on, so the result is unformatted and reads 0
        // throughout; otherwise every character has the single look 1.
        ASSERT_EQ(tags(*result), QString(after.size(), before.isEmpty() ? u'0' : u'1'));
    }
}

// Changes too many for an exact alignment: the words are aligned instead, and every word left
// untouched keeps its own look.
TEST(PagesEditableRichText, ManyScatteredWordChangesKeepTheUntouchedWordsLooks) {
    AttributedString old;
    QString newText;
    QList<qsizetype> markedInOld;
    // Words go in threes: remainder 0 has look 4 and stays, 1 has look 1 and is rewritten, 2 has
    // look 1 and stays. So 2,000 words change, each between two untouched ones.
    for (int i = 0; i < 6000; ++i) {
        const QString word = QStringLiteral("말씀%1 ").arg(i);
        const int tag = i % 3 == 0 ? 4 : 1;  // every third word its own look, never changed
        if (tag == 4)
            markedInOld << old.length();
        old.append(word, {{attr::foregroundColor, Color::srgb(tag / 10.0, 0, 0)}});
        newText += i % 3 == 1 ? QStringLiteral("빛%1가 ").arg(i * 7) : word;
    }
    auto result = replacingText(old, newText);
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->string(), newText);
    const QString resultTags = tags(*result);
    for (int i = 0; i < 6000; i += 3) {
        const QString word = QStringLiteral("말씀%1").arg(i);
        // Rewritten words differ in length, so the position must be searched for in the new text.
        // The trailing space keeps 말씀3 from matching the start of 말씀30.
        const qsizetype at = newText.indexOf(word + u' ');
        ASSERT_GE(at, 0);
        EXPECT_EQ(resultTags.mid(at, word.size()), QString(word.size(), u'4')) << i;
    }
}

TEST(PagesEditableRichText, LargeTextWithScatteredChangesKeepsItsFormatting) {
    QString oldText;
    for (int i = 0; i < 10000; ++i) oldText += QStringLiteral("말씀이 육신이 ");
    AttributedString old(oldText);
    old.addAttribute(attr::underlineStyle, Number(1), TextRange{7, 3});
    QString newText = oldText;
    // The phrase is 8 characters, so the text has 80,000 and 800 of them change. The changes fall
    // by turns on offsets 3 and 7 of the phrase, both spaces, and so join words. Positions stay
    // the same: 0 to 2 and the underlined 7 to 9 lie clear of the changes at 3 and 103.
    for (qsizetype i = 3; i < newText.size(); i += 100) newText[i] = u'빛';
    const AttributedString result = replacingText(old, newText).value();
    EXPECT_EQ(result.string(), newText);
    EXPECT_TRUE(result.attributedSubstring(TextRange{0, 3}) == old.attributedSubstring(TextRange{0, 3}));
    EXPECT_NE(result.attributeAt(attr::underlineStyle, 8), nullptr);
}

}  // namespace
}  // namespace vm
