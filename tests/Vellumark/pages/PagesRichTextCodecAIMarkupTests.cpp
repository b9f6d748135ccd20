/*
 * Checks how AI suggestions become visible marks in styled text and how those marks later turn
 * into final text. Test text is built from attributed pieces, encoded by itemsOf, passed through a
 * codec call and decoded by read, so the expectations describe what survives encoding and
 * decoding. Colour and strikethrough are compared as strings with a letter per character, which
 * makes a shifted or overlong mark show as a wrong letter. The builder tests add marks; the
 * applier tests start from marked text, made by a builder or typed by hand, and expect clean text
 * or an exact refusal message.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Vellumark/pages/PagesRichTextCodec.h"
#include "Vellumark/pages/PagesRichTextCodecAIMarkup.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/support/QtPrinters.h"

using namespace vm;
namespace Codec = PagesRichTextCodec;

namespace {

// Sets the font and nothing else. With no colour attribute, colourAt returns nothing and colourMap
// shows a dot, which is how the tests recognise untouched text.
Attributes plain() {
    return {{attr::font, styled::defaultRTFFont()}};
}
Attributes with(const QString& key, const AttributeValue& value) {
    Attributes a = plain();
    a.insert(key, value);
    return a;
}
Attributes underlined() {
    return with(attr::underlineStyle, Number(1));
}
// Stands for a colour the user had already chosen. It must differ from the three mark colours by
// more than the tolerance in sameColour, or colourMap would report it under an earlier letter.
const Color kGreen = Color::srgb(0, 0.5, 0);

// Styled text from pieces, each with its own attributes.
AttributedString styledText(std::initializer_list<std::pair<QString, Attributes>> pieces) {
    AttributedString text;
    for (const auto& [piece, attributes] : pieces) text.append(piece, attributes);
    return text;
}
AttributedString plainText(const QString& text) {
    return styledText({{text, plain()}});
}
// Unwraps the result without a check, so it suits only text that is expected to encode. Calls
// whose failure is under test keep their Result and assert on it.
QList<StoredPasteboardItem> itemsOf(const AttributedString& text) {
    return Codec::storedTextItems(text).value();
}
AttributedString read(const QList<StoredPasteboardItem>& items) {
    return Codec::attributedText(items).value();
}

// The colour a character shows, or nothing for the default text colour.
std::optional<Color> colourAt(const AttributedString& text, qsizetype index) {
    // A missing attribute and an explicit colour stay distinct here: text explicitly set to black
    // would not count as default. The attribute must hold a Color, since std::get throws on
    // another kind.
    if (const auto* value = text.attributeAt(attr::foregroundColor, index)) return std::get<Color>(*value);
    return std::nullopt;
}
// Compares with a tolerance because RTF keeps colours in 256 steps per channel: 0.5 comes back as
// 128/255, about 0.502, which is 0.002 off and within the 0.005 allowed. An absent colour matches
// nothing.
bool sameColour(const std::optional<Color>& a, const Color& b) {
    if (!a) return false;
    // The four components include alpha, so a translucent red does not pass for the opaque mark
    // colour.
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a->components[size_t(i)] - b.components[size_t(i)]) > 0.005) return false;
    }
    return true;
}
// One letter per UTF-16 unit: r mark red, p purple, b blue, g green, . default colour.
QString colourMap(const AttributedString& text) {
    QString out;
    for (qsizetype i = 0; i < text.length(); ++i) {
        const auto colour = colourAt(text, i);
        // The first match wins, and the missing colour has to be tested first: sameColour is false
        // for it, so it would otherwise end as a question mark, the letter for an unexpected
        // colour.
        out += !colour                                      ? '.'
               : sameColour(colour, Codec::markRed)         ? 'r'
               : sameColour(colour, Codec::revisionPurple)  ? 'p'
               : sameColour(colour, Codec::translationBlue) ? 'b'
               : sameColour(colour, kGreen)                 ? 'g'
                                                            : '?';
    }
    return out;
}
// s where a character is struck through, . elsewhere.
QString strikeMap(const AttributedString& text) {
    QString out;
    for (qsizetype i = 0; i < text.length(); ++i) {
        const auto* style = text.attributeAt(attr::strikethroughStyle, i);
        // The attribute may be present with the value 0, which means no line, so presence alone is
        // not enough.
        out += style && std::get<Number>(*style).toInteger() != 0 ? 's' : '.';
    }
    return out;
}

AIEditSuggestion edit(const QString& original, const QString& replacement) {
    AIEditSuggestion s;
    s.original = original;
    s.replacement = replacement;
    return s;
}

// Gives the text the user would read, so the tests pin the exact Korean wording of a refusal and
// not just that one occurred.
QString messageOf(const Error& error) {
    return error.description();
}

}  // namespace

// Pins the search order of inline marks. In "가 나 가 나" the phrase 나 is found at unit 2, so the
// search for 가 goes on from there and marks the one at 4, not the one at 0. In "ABC" the phrase AB
// stands nowhere but over the A already marked, so it gets no mark.
TEST(AIMarkupBuildersTest, InlineSuggestionsMarkEachPlacedPhraseOnce) {
    struct Case {
        const char* name;
        QString text;
        QList<AIEditSuggestion> suggestions;
        QString marked;
    } cases[] = {
        {"a later suggestion overlapping an earlier one is skipped",
         "ABC",
         {edit("A", "x"), edit("AB", "y")},
         "A (→ x)BC"},
        {"out of order: the later-listed phrase is found from the start",
         "하나 둘 셋",
         {edit("셋", "3"), edit("하나", "1")},
         "하나 (→ 1) 둘 셋 (→ 3)"},
        {"a repeated phrase is marked at or after the previous match",
         "가 나 가 나",
         {edit("나", "N"), edit("가", "G")},
         "가 나 (→ N) 가 (→ G) 나"},
        {"an empty replacement shows an empty mark", "가나다", {edit("나", "")}, "가나 (→ )다"},
        {"a canonically equivalent phrase is found",
         QStringLiteral("한글"),
         {edit(QString::fromUtf16(u"\u1112\u1161\u11AB"), "漢")},
         "한 (→ 漢)글"},
        {"a phrase inside a syllable is not found",
         "한글",
         {edit(QString::fromUtf16(u"\u1112\u1161"), "x"), edit("글", "文")},
         "한글 (→ 文)"},
        {"an absent phrase is skipped without error",
         "가나",
         {edit("없음", "x"), edit("나", "N")},
         "가나 (→ N)"},
    };
    for (const auto& c : cases) {
        // The plain string and the items must carry the same text, because positions found in one
        // are used in the other.
        auto items = Codec::suggestionItems(c.text, itemsOf(plainText(c.text)), c.suggestions);
        // Has to be fatal: the lines below dereference the result.
        ASSERT_TRUE(items.has_value()) << c.name << ": " << messageOf(items.error()).toStdString();
        const AttributedString marked = read(*items);
        EXPECT_EQ(marked.string(), c.marked) << c.name;
        // The phrases keep their colour; only the marks are red.
        QString expected;
        // Counts the parts of the split. Part 0 lies before the first mark and is wholly in the
        // default colour; each later part begins with a replacement and its closing bracket.
        qsizetype i = 0;
        for (const QString& part : c.marked.split(QStringLiteral(" (→ "))) {
            if (i++ == 0) {
                expected += QString(part.size(), '.');
                continue;
            }
            // Takes the first closing bracket as the end of the mark, so a replacement used in the
            // table must not contain one itself.
            const qsizetype close = part.indexOf(')');
            // Splitting removed the four units of the mark's opening, so they are added back. For
            // the part "x)BC" the bracket is at 1, giving 4 + 1 + 1 = 6 red units for " (→ x)" and
            // 4 - 1 - 1 = 2 dots for BC.
            expected += QString(4 + close + 1, 'r') + QString(part.size() - close - 1, '.');
        }
        EXPECT_EQ(colourMap(marked), expected) << c.name;
    }
}

TEST(AIMarkupBuildersTest, InlineMarkTakesTheLookOfThePhrasesLastCharacter) {
    // The phrase 가나 starts plain and ends underlined, and the text after it is plain again. An
    // underlined mark can therefore have taken its look from 나 alone.
    const AttributedString text = styledText({{"가", plain()}, {"나", underlined()}, {"다", plain()}});
    auto items = Codec::suggestionItems("가나다", itemsOf(text), {edit("가나", "X")});
    ASSERT_TRUE(items.has_value());
    const AttributedString marked = read(*items);
    EXPECT_EQ(marked.string(), "가나 (→ X)다");
    // Units 0 and 1 are the phrase, 2 to 7 are " (→ X)" and 8 is 다, so the loop covers exactly the
    // mark.
    for (qsizetype i = 2; i < 8; ++i) {
        EXPECT_NE(marked.attributeAt(attr::underlineStyle, i), nullptr) << i;
        EXPECT_TRUE(sameColour(colourAt(marked, i), Codec::markRed)) << i;
    }
    EXPECT_EQ(marked.attributeAt(attr::underlineStyle, 8), nullptr);

    // Applying it later refuses: the phrase carries two looks.
    auto applied = Codec::appliedSuggestionItems(*items, {edit("가나", "X")});
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(messageOf(applied.error()), "수정할 표현 안에 서로 다른 서식이 있어 자동 교체를 중단했습니다.");
}

// The text has 가나 at units 0 and 4 and 다 at 2 and 6. Both deletions together strike 0, 1, 4 and 5,
// and no text is inserted, so the string stays as it was.
TEST(AIMarkupBuildersTest, DeletionsStrikeThroughOnlyTheirPhrases) {
    const QString text = QStringLiteral("가나다 가나다");
    auto items = Codec::deletionSuggestionItems(text, itemsOf(plainText(text)),
                                                {edit("다", "라"), edit("가나", ""), edit("가나", "")});
    ASSERT_TRUE(items.has_value());
    const AttributedString marked = read(*items);
    EXPECT_EQ(marked.string(), text);
    // The second deletion of the same phrase lands on its next occurrence; the edit with a
    // replacement takes no part.
    EXPECT_EQ(strikeMap(marked), "ss..ss.");
    // Unlike an inline suggestion, which leaves its phrase in the old colour, a deletion colours
    // the phrase itself red, since there is no added mark to carry the colour.
    EXPECT_EQ(colourMap(marked), "rr..rr.");
    const auto* line = marked.attributeAt(attr::strikethroughColor, 0);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(sameColour(std::get<Color>(*line), Codec::markRed));
}

// Shows which units belong to the added block. In the first case the inserted line break is purple
// too: 1 break, 8 units of heading, 1 break, 2 units of text and 1 break make 13. When the
// selection already ends in a line feed, that break is reused in its own colour and the block
// shrinks to what follows it. A translation gets no heading.
TEST(AIMarkupBuildersTest, RevisionAndTranslationBlocksFollowTheSelection) {
    const AttributedString green = styledText({{"본문", with(attr::foregroundColor, kGreen)}});
    struct Case {
        const char* name;
        AttributedString selection;
        bool translation;
        // Text handed over by the AI. Its own leading space or closing line feed is kept as it is,
        // as the first two results show.
        QString added;
        QString result;
        QString colours;
    } cases[] = {
        {"revision on a new line", plainText("본문"), false, "수정\n", "본문\n↓ AI 수정본\n수정\n",
         "..ppppppppppppp"},
        {"revision after a closing line feed", plainText("본문\n"), false, " 수정",
         "본문\n↓ AI 수정본\n 수정", "...pppppppppppp"},
        {"translation in blue over a coloured selection", green, true, "Text", "본문\nText", "ggbbbbb"},
        {"translation after a closing line feed", plainText("본문\n"), true, "Text", "본문\nText", "...bbbb"},
    };
    for (const auto& c : cases) {
        // Taken from the styled selection itself, so string and items cannot disagree.
        const QString original = c.selection.string();
        auto items = c.translation ? Codec::blueTranslationItems(original, itemsOf(c.selection), c.added)
                                   : Codec::purpleRevisionItems(original, itemsOf(c.selection), c.added);
        ASSERT_TRUE(items.has_value()) << c.name;
        const AttributedString marked = read(*items);
        EXPECT_EQ(marked.string(), c.result) << c.name;
        EXPECT_EQ(colourMap(marked), c.colours) << c.name;
    }
}

// The raw answer is split into lines, each is trimmed and blank ones are dropped: "a", two blank
// stretches and " \t b  " become "a / b". The line ends in its own break, so the selection begins
// on a fresh line.
TEST(AIMarkupBuildersTest, RecommendationLineAboveTheSelection) {
    const AttributedString selection = styledText({{"본", underlined()}, {"문", plain()}});
    auto items = Codec::recommendationItems("본문", itemsOf(selection), "a\n\n \t b  \r\n", "제목 추천");
    ASSERT_TRUE(items.has_value());
    const AttributedString marked = read(*items);
    EXPECT_EQ(marked.string(), "(제목 추천 : a / b)\n본문");
    EXPECT_NE(marked.attributeAt(attr::underlineStyle, 0), nullptr);  // the look of the first character
    // A recommendation uses no mark colour, so the added line and the selection both read as
    // default throughout.
    EXPECT_EQ(colourMap(marked), QString(marked.length(), '.'));
}

TEST(AIMarkupBuildersTest, RefusalsComeBeforeTheItemsAreRead) {
    const QList<StoredPasteboardItem> none;  // unreadable: proves the check comes first
    const QList<StoredPasteboardItem> items = itemsOf(plainText("본문"));
    struct Case {
        const char* name;
        // The calls run while the table is being filled; the loop below merely inspects their
        // outcomes. Cases that should fail at the search get readable items, while the others get
        // the empty list.
        Result<QList<StoredPasteboardItem>> result;
        QString message;
    } cases[] = {
        {"no suggestions", Codec::suggestionItems("본문", none, {}), "표시할 수정 제안이 없습니다."},
        {"no suggestion located", Codec::suggestionItems("본문", items, {edit("없음", "x")}),
         "원문에서 수정 제안 위치를 찾지 못했습니다."},
        {"no deletion", Codec::deletionSuggestionItems("본문", none, {edit("본", "x")}),
         "AI가 삭제할 중복 표현을 찾지 못했습니다."},
        {"no deletion located", Codec::deletionSuggestionItems("본문", items, {edit("없음", "")}),
         "원문에서 삭제 제안 위치를 찾지 못했습니다."},
        {"blank revision", Codec::purpleRevisionItems("본문", none, " \n\u3000"),
         "표시할 AI 수정본이 없습니다."},
        {"blank translation", Codec::blueTranslationItems("본문", none, "\n"), "표시할 번역문이 없습니다."},
        {"blank recommendation", Codec::recommendationItems("본문", none, " \n \t\n", "소제목 추천"),
         "표시할 소제목 추천이 없습니다."},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result.has_value()) << c.name;
        EXPECT_EQ(messageOf(c.result.error()), c.message) << c.name;
    }
    // Items that do not carry the selected text are refused by the editable read.
    EXPECT_FALSE(Codec::suggestionItems("다른 글", items, {edit("본", "x")}).has_value());
}

// Covers both kinds of mark in one pass: 하나 with its inline mark becomes 1, and the struck 셋
// disappears. The spaces on either side of 둘 belong to neither range and stay, hence the trailing
// space in the result.
TEST(AIMarkupAppliersTest, SuggestionMarksBecomeCleanText) {
    const AttributedString green =
        styledText({{"하나", with(attr::foregroundColor, kGreen)}, {" 둘 셋", plain()}});
    const QList<AIEditSuggestion> suggestions{edit("하나", "1"), edit("셋", "")};
    // The inline marks as Pages shows them; the deletion struck through.
    auto marked = Codec::suggestionItems("하나 둘 셋", itemsOf(green), {suggestions[0]});
    ASSERT_TRUE(marked.has_value());
    AttributedString shown = read(*marked);
    // The text is now 12 units long, so this strikes unit 11, the final 셋.
    shown.addAttributes({{attr::strikethroughStyle, Number(1)}}, TextRange{shown.length() - 1, 1});

    auto applied = Codec::appliedSuggestionItems(itemsOf(shown), suggestions);
    ASSERT_TRUE(applied.has_value()) << messageOf(applied.error()).toStdString();
    EXPECT_EQ(applied->count, 2);
    const AttributedString clean = read(applied->items);
    EXPECT_EQ(clean.string(), "1 둘 ");
    // The replacement shows in the default colour even where the phrase was green.
    EXPECT_EQ(colourMap(clean), "....");
}

// Finding marks tolerates changed white space, but the replacement is inserted as the suggestion
// holds it, including a leading space. In the 반복 case units 0 and 1 are unmarked and stay, 2 and 3
// are fully struck and go, and the last phrase is struck on its second half alone and stays, so
// the count is 1.
TEST(AIMarkupAppliersTest, SuggestionApplierCases) {
    struct Case {
        const char* name;
        AttributedString shown;
        // The suggestions remembered from the earlier markup. The applier looks for their marks in
        // the shown text, so text that merely resembles a mark needs a matching entry here.
        QList<AIEditSuggestion> known;
        QString result;  // or the message when `fails`
        // Number of replacements made, which can exceed the number of suggestions when a mark was
        // copied. Not compared for refusals.
        qsizetype count = 0;
        bool fails = false;
    } cases[] = {
        {"a line break Pages turned into a space",
         plainText("가 둘 셋 (→ 넷)다"),
         {edit("둘\n셋", "넷")},
         "가 넷다",
         1},
        {"doubled and no-break spaces", plainText("둘\u00A0 셋 (→  넷)"), {edit("둘 셋", " 넷")}, " 넷", 1},
        {"a marker found twice is replaced twice",
         plainText("가 (→ A) 가 (→ A)"),
         {edit("가", "A")},
         "A A",
         2},
        {"an unmarked occurrence of a deleted phrase stays",
         styledText({{"반복", plain()},
                     {"반복", with(attr::strikethroughStyle, Number(1))},
                     {" 반", plain()},
                     {"복", with(attr::strikethroughStyle, Number(1))}}),
         {edit("반복", "")},
         "반복 반복",
         1},
        {"a strikethrough of 0 does not count",
         styledText({{"반복", with(attr::strikethroughStyle, Number(0))}, {"x", plain()}}),
         {edit("반복", "")},
         "선택 영역에서 적용할 수정 제안을 찾지 못했습니다.",
         0,
         true},
        {"identical markers plan the same range twice",
         plainText("가 (→ A)"),
         {edit("가", "A"), edit("가", "A")},
         "수정 제안의 범위가 서로 겹치거나 바뀌어 적용을 중단했습니다.",
         0,
         true},
        {"nothing marked",
         plainText("가나다"),
         {edit("가", "A")},
         "선택 영역에서 적용할 수정 제안을 찾지 못했습니다.",
         0,
         true},
        {"a phrase in two looks",
         styledText({{"가", plain()}, {"나 (→ X)", underlined()}}),
         {edit("가나", "X")},
         "수정할 표현 안에 서로 다른 서식이 있어 자동 교체를 중단했습니다.",
         0,
         true},
    };
    for (const auto& c : cases) {
        auto applied = Codec::appliedSuggestionItems(itemsOf(c.shown), c.known);
        // A refusal carries no items or count, so the loop must move on before the checks that
        // dereference the result.
        if (c.fails) {
            ASSERT_FALSE(applied.has_value()) << c.name;
            EXPECT_EQ(messageOf(applied.error()), c.result) << c.name;
            continue;
        }
        ASSERT_TRUE(applied.has_value()) << c.name << ": " << messageOf(applied.error()).toStdString();
        EXPECT_EQ(read(applied->items).string(), c.result) << c.name;
        EXPECT_EQ(applied->count, c.count) << c.name;
    }
}

// The source phrase, the heading and the revised text collapse into the revised text. Its four
// units stay green, in contrast to an inline suggestion, whose replacement drops the phrase's
// colour.
TEST(AIMarkupAppliersTest, RevisionBlockBecomesTheRevisedTextInTheSourcesLook) {
    const AttributedString source = styledText({{"원문", with(attr::foregroundColor, kGreen)}});
    auto marked = Codec::purpleRevisionItems("원문", itemsOf(source), "고친 글");
    ASSERT_TRUE(marked.has_value());
    AttributedString shown = read(*marked);
    // Plain text right after the block shows where the replaced range ends: these two units must
    // survive with their own colour.
    shown.append(" 뒤", plain());
    auto applied = Codec::appliedPurpleRevisionItems(itemsOf(shown), {AIPurpleRevision{"원문", "고친 글"}});
    ASSERT_TRUE(applied.has_value()) << messageOf(applied.error()).toStdString();
    EXPECT_EQ(applied->count, 1);
    const AttributedString clean = read(applied->items);
    EXPECT_EQ(clean.string(), "고친 글 뒤");
    EXPECT_EQ(colourMap(clean), "gggg..");

    // Typed by hand with no purple in it, so reaching this refusal means the block is recognised
    // by its text and not by its colour.
    const AttributedString mixed = styledText({{"원", underlined()}, {"문\n↓ AI 수정본\n고친 글", plain()}});
    auto refused = Codec::appliedPurpleRevisionItems(itemsOf(mixed), {AIPurpleRevision{"원문", "고친 글"}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(messageOf(refused.error()), "전체 수정 원문에 서로 다른 서식이 있어 자동 교체를 중단했습니다.");

    // The source is present but no heading or revision follows it, which counts as nothing to
    // apply and leaves the text alone.
    auto absent =
        Codec::appliedPurpleRevisionItems(itemsOf(plainText("원문")), {AIPurpleRevision{"원문", "x"}});
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(messageOf(absent.error()), "선택 영역에서 적용할 수정 제안을 찾지 못했습니다.");
}
