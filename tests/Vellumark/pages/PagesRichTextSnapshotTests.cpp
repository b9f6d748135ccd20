/*
 * Checks the normal form that lets formatting be compared before and after an edit. Attributes are
 * reduced to sorted name and value strings, paragraph styles to one string, and a whole text to
 * runs over those forms. Anything the form cannot express is refused with a message, so that no
 * formatting is dropped unnoticed. The last test covers reading an item's representations, where
 * missing data and unreadable data are separate outcomes.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesRichTextSnapshot.h"

namespace vm {
namespace {

using namespace PagesRichTextSafety;

// Expected both for a colour that has no sRGB equivalent and for a value that is not a colour at
// all.
const QString kUnsupportedColor =
    QStringLiteral("지원하지 않는 ‘NSColor’ 서식이 있어 문서를 바꾸지 않고 중단했습니다.");

// Numbers are written as the bits of a 64-bit float in hexadecimal without leading zeros. 12 is
// 1.5 × 2^3, so the exponent field is 1023 + 3 = 0x402 and the fraction starts with 8, giving
// 4028000000000000.
TEST(PagesRichTextSnapshot, NumberFormsAndFormatRawValues) {
    EXPECT_EQ(hexForm(12.0), QStringLiteral("4028000000000000"));
    EXPECT_EQ(hexForm(1.0), QStringLiteral("3ff0000000000000"));
    EXPECT_EQ(hexForm(0.0), QStringLiteral("0"));
    // Negative zero keeps its sign bit, so it compares unequal to plain zero even though the two
    // numbers are equal.
    EXPECT_EQ(hexForm(-0.0), QStringLiteral("8000000000000000"));
    EXPECT_NE(hexForm(0.1 + 0.2), hexForm(0.3));  // no rounding

    EXPECT_EQ(rawValue(PagesRichTextFormat::plainText), QStringLiteral("plainText"));
    EXPECT_EQ(pagesRichTextFormatFromRawValue(QStringLiteral("html")), PagesRichTextFormat::html);
    // Raw values are matched with their case, so capitals give no format.
    EXPECT_FALSE(pagesRichTextFormatFromRawValue(QStringLiteral("RTF")).has_value());
}

// Each case normalises one attribute. Underline and superscript are written as decimal integers,
// while a baseline offset of 1 appears as float bits. A font keeps its PostScript name, size and
// traits and leaves out its other names. A pattern colour is refused as text colour but becomes
// "none" inside a shadow, the same form as a shadow without colour.
TEST(PagesRichTextSnapshot, NormalFormsOfAttributes) {
    const Color red = Color::srgb(1, 0, 0);
    // Red, green, blue and alpha in that order, with 1 as 3ff0000000000000.
    const QString redForm = QStringLiteral("3ff0000000000000|0|0|3ff0000000000000");
    struct Case {
        const char* name;
        QString key;
        AttributeValue value;
        QString form;  // or the refusal message
        bool refused = false;
    };
    const Case cases[] = {
        {"font", attr::font, Font{"NotoSansCJKkr-Bold", "Noto Sans CJK KR", "x", 12.0, Font::boldTrait},
         QStringLiteral("NotoSansCJKkr-Bold|4028000000000000|2")},
        {"text colour", attr::foregroundColor, red, redForm},
        {"grey converts to sRGB", attr::backgroundColor, Color::gray(1.0),
         QStringLiteral("3ff0000000000000|3ff0000000000000|3ff0000000000000|3ff0000000000000")},
        {"underline style", attr::underlineStyle, Number(1), QStringLiteral("1")},
        {"superscript", attr::superscript, Number(-1), QStringLiteral("-1")},
        {"kern of 0", attr::kern, Number(0.0), QStringLiteral("0")},
        {"baseline offset", attr::baselineOffset, Number(1), QStringLiteral("3ff0000000000000")},
        {"writing direction", attr::writingDirection, NumberList{Number(0), Number(1)},
         QStringLiteral("0,1")},
        {"empty writing direction", attr::writingDirection, NumberList{}, QString()},
        {"link as URL", attr::link, Url{"https://example.org/"}, QStringLiteral("https://example.org/")},
        {"link as string", attr::link, QStringLiteral("not a url"), QStringLiteral("not a url")},
        {"shadow with colour", attr::shadow, Shadow{1, -1, 0, red},
         QStringLiteral("3ff0000000000000|bff0000000000000|0|") + redForm},
        {"shadow whose colour cannot convert", attr::shadow, Shadow{0, 0, 2, Color::pattern("dots")},
         QStringLiteral("0|0|4000000000000000|none")},
        {"shadow without colour", attr::shadow, Shadow{}, QStringLiteral("0|0|0|none")},
        {"colour that cannot convert", attr::foregroundColor, Color::pattern("dots"), kUnsupportedColor,
         true},
        {"colour of the wrong kind", attr::foregroundColor, Number(1), kUnsupportedColor, true},
        {"number of the wrong kind", attr::kern, QStringLiteral("1"),
         QStringLiteral("지원하지 않는 ‘NSKern’ 서식이 있어 문서를 바꾸지 않고 중단했습니다."), true},
        {"a key the table does not list", QStringLiteral("NSSpellingState"), Number(1),
         QStringLiteral("지원하지 않는 ‘NSSpellingState’ 서식이 있어 문서를 바꾸지 않고 중단했습니다."),
         true},
        {"attachment", attr::attachment, TextAttachment{},
         QStringLiteral("첨부 개체가 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single attribute per call ties a refusal to that attribute and its message.
        auto result = normalizedAttributes(Attributes{{c.key, c.value}});
        if (c.refused) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().description(), c.form);
            // The kind matters as well as the wording: refusals are the application's own errors.
            EXPECT_TRUE(result.error().is<AppError>());
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
            ASSERT_EQ(result->size(), 1);
            EXPECT_EQ(result->front().name, c.key);
            EXPECT_EQ(result->front().value, c.form);
        }
    }

    // An attachment among supported attributes is still refused; names come out sorted.
    EXPECT_FALSE(
        normalizedAttributes({{attr::kern, Number(0)}, {attr::attachment, TextAttachment{}}}).has_value());
    // Passed in the order underline, kern, font, and expected back by name. The fixed order lets
    // two lists be compared position by position.
    const auto sorted =
        normalizedAttributes(
            {{attr::underlineStyle, Number(1)}, {attr::kern, Number(0)}, {attr::font, Font{}}})
            .value();
    EXPECT_EQ(sorted[0].name, QStringLiteral("NSFont"));
    EXPECT_EQ(sorted[1].name, QStringLiteral("NSKern"));
    EXPECT_EQ(sorted[2].name, QStringLiteral("NSUnderline"));
}

TEST(PagesRichTextSnapshot, NormalFormsOfParagraphs) {
    // The second field is -1 in the default style, and the form ends in a bar because the tab list
    // after it is empty.
    EXPECT_EQ(normalizedParagraph(ParagraphStyle()).value(), QStringLiteral("4|-1|0|0|0|0|0|0|0|0|0|0|0|0|"));

    ParagraphStyle style;
    style.alignment = qint64(TextAlignment::left);
    // Ends up as the eighth field, where 12 is written 4028000000000000.
    style.headIndent = 12;
    // Widening 0.1f gives a double slightly different from 0.1, so the expectation below has to be
    // built from the float as well.
    style.hyphenationFactor = 0.1f;  // a 32-bit value, widened
    TextTab plain{qint64(TextAlignment::left), 1.0, {}};
    TextTab decimal{qint64(TextAlignment::right),
                    12.0,
                    {{TextTab::columnTerminatorsOption, CharacterSet::fromString(QStringLiteral("."))}}};
    // Tabs are joined by commas, each as alignment, position and terminators. The first has no
    // terminators and ends in a bare colon; the second carries its character set as a Base64
    // bitmap.
    style.tabStops = {plain, decimal};
    const QString form = normalizedParagraph(style).value();
    EXPECT_TRUE(form.startsWith(QStringLiteral("0|-1|0|0|0|0|0|4028000000000000|"))) << form.toStdString();
    EXPECT_TRUE(form.contains(hexForm(double(0.1f))));
    EXPECT_TRUE(
        form.endsWith(QStringLiteral("|0:3ff0000000000000:,1:4028000000000000:") +
                      QString::fromLatin1(CharacterSet::fromString(".").bitmapRepresentation().toBase64())))
        << form.toStdString();

    const QString listMessage =
        QStringLiteral("표·목록 문단이 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.");
    ParagraphStyle list;
    list.textLists = {TextList{"{decimal}.", 1, 0}};
    EXPECT_EQ(normalizedParagraph(list).error().description(), listMessage);
    ParagraphStyle table;
    table.textBlocks = {TextBlock{}};
    EXPECT_EQ(normalizedParagraph(table).error().description(), listMessage);
    ParagraphStyle option;
    // Column terminators are the one tab option accepted above; another key refuses the whole
    // paragraph.
    option.tabStops = {TextTab{0, 1.0, {{QStringLiteral("NSTabLeader"), QStringLiteral(".")}}}};
    EXPECT_EQ(normalizedParagraph(option).error().description(),
              QStringLiteral("지원하지 않는 탭 정렬 옵션이 있어 문서를 바꾸지 않고 중단했습니다."));
    // Refusals of a paragraph pass through the attribute normalisation unchanged.
    EXPECT_EQ(normalizedAttributes({{attr::paragraphStyle, list}}).error().description(), listMessage);
}

TEST(PagesRichTextSnapshot, RunsOfASnapshot) {
    // Empty text has no runs, whereas text without attributes still has one run spanning it, as
    // checked next.
    EXPECT_TRUE(normalizedSnapshot(AttributedString()).value().runs.isEmpty());

    const auto plain = normalizedSnapshot(AttributedString(QStringLiteral("본문"))).value();
    ASSERT_EQ(plain.runs.size(), 1);
    EXPECT_EQ(plain.runs[0].range, (TextRange{0, 2}));
    EXPECT_TRUE(plain.runs[0].attributes.isEmpty());

    // Raw values that differ but normalise equally join into one run.
    AttributedString colours(QStringLiteral("abcd"));
    // The same numbers in two colour spaces are stored as two raw runs of two units, yet they
    // normalise to the same string and so merge into one run of four.
    colours.addAttribute(attr::foregroundColor, Color::srgb(0.5, 0, 0), TextRange{0, 2});
    colours.addAttribute(attr::foregroundColor, Color::calibrated(0.5, 0, 0), TextRange{2, 2});
    ASSERT_EQ(colours.runs().size(), 2);
    const auto joined = normalizedSnapshot(colours).value();
    ASSERT_EQ(joined.runs.size(), 1);
    EXPECT_EQ(joined.runs[0].range, (TextRange{0, 4}));
    // ...while the raw test tells them apart.
    EXPECT_TRUE(attributesAreUniform(TextRange{0, 2}, colours));
    // Units 1 and 2 straddle the border between the two raw colours, so the raw test says no.
    EXPECT_FALSE(attributesAreUniform(TextRange{1, 2}, colours));

    // Snapshot equality is canonical on the text and exact on the runs.
    PagesRichTextSnapshot composed{QStringLiteral("\uD55C"), {}};
    PagesRichTextSnapshot decomposed{QStringLiteral("\u1112\u1161\u11AB"), {}};
    EXPECT_EQ(composed, decomposed);
    AttributedString bold(QStringLiteral("ab"));
    // Underlines the second unit alone, so the texts match and the runs are what makes the
    // snapshots unequal.
    bold.addAttribute(attr::underlineStyle, Number(1), TextRange{1, 1});
    EXPECT_NE(normalizedSnapshot(bold).value(),
              normalizedSnapshot(AttributedString(QStringLiteral("ab"))).value());

    AttributedString refused(QStringLiteral("ab"));
    // One unsupported attribute on a single unit is enough to refuse the whole text.
    refused.addAttribute(QStringLiteral("NSMarkedClauseSegment"), Number(0), TextRange{1, 1});
    EXPECT_FALSE(normalizedSnapshot(refused).has_value());
}

// The results are nested: the outer level reports data that cannot be read, the inner one is empty
// when the item lacks that type. An empty item is therefore no error.
TEST(PagesRichTextSnapshot, ParsingTheRepresentationsOfAnItem) {
    StoredPasteboardItem item;
    EXPECT_FALSE(parsedRichText(item, rtfType, DocumentType::rtf).value().has_value());
    EXPECT_FALSE(parsedPlainText(item).value().has_value());

    // The length is given because the HTML contains a zero byte, at which a plain C string would
    // stop. The byte 0xC3 starts a two-byte UTF-8 sequence that never finishes.
    item.dataByType = {{rtfType, "garbage"}, {htmlType, QByteArray("<p>a\0</p>", 9)}, {stringType, "\xc3"}};
    EXPECT_EQ(parsedRichText(item, rtfType, DocumentType::rtf).error().description(),
              QStringLiteral("선택 영역의 RTF 서식을 해석하지 못해 일반 텍스트로 바꾸지 않고 중단했습니다."));
    EXPECT_EQ(
        parsedRichText(item, htmlType, DocumentType::html).error().description(),
        QStringLiteral("선택 영역의 HTML 서식을 해석하지 못해 일반 텍스트로 바꾸지 않고 중단했습니다."));
    EXPECT_EQ(parsedPlainText(item).error().description(),
              QStringLiteral("선택 영역의 일반 텍스트 인코딩을 해석하지 못했습니다."));

    item.dataByType = {{stringType,
                        "\xef\xbb\xbf"
                        "x"}};
    EXPECT_EQ(parsedPlainText(item).value(), QStringLiteral("\uFEFFx"));  // nothing is dropped
    // Replacing the map removed the broken HTML, so the same call now reports absence and no
    // error.
    EXPECT_FALSE(parsedRichText(item, htmlType, DocumentType::html).value().has_value());
}

}  // namespace
}  // namespace vm
