/*
 * Checks how new material takes on the paragraph formatting of an RTF template, and how attributes
 * are turned into CSS and HTML. The template is written to RTF, a style is picked from each of its
 * paragraphs, and the material's paragraphs receive those styles in order, the last one repeating.
 * The finished item is read back from RTF, so the assertions apply to what a receiver would get.
 * The HTML helpers are tested directly on attribute sets, including values that need escaping.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesTemplateStyledText.h"
#include "tests/Vellumark/pages/RichTextTestSupport.h"

namespace vm {
namespace {

using namespace PagesRichTextCodec;
using namespace test;

// The style keeps alignment as a plain number, hence the cast. Spacing defaults to 0, which the
// style declarations further down still print as a margin.
ParagraphStyle aligned(TextAlignment alignment, double spacingAfter = 0) {
    ParagraphStyle style;
    style.alignment = qint64(alignment);
    style.paragraphSpacing = spacingAfter;
    return style;
}

Attributes styleOf(const Font& font, const ParagraphStyle& paragraph) {
    return {{attr::font, font}, {attr::paragraphStyle, paragraph}};
}

// A template of four paragraphs: a title after leading blanks in another font, a list item
// whose first visible character carries a link, a line of blanks, and a second body style.
struct FourStyleTemplate {
    // The four fonts differ in name and size, so a style taken from the wrong run or the wrong
    // paragraph is visible in both.
    Font blanksFont = installedFont(QStringLiteral("DejaVuSansMono"), 9);
    Font titleFont = installedFont(QStringLiteral("DejaVuSans-Bold"), 18);
    Font bodyFont = installedFont(QStringLiteral("DejaVuSerif"), 12);
    Font secondBodyFont = installedFont(QStringLiteral("NotoSansCJKkr-Regular"), 11);

    QByteArray rtf() const {
        AttributedString text;
        const ParagraphStyle title = aligned(TextAlignment::center, 12);
        // These blanks share the title's paragraph style but not its font. Picking the first
        // character instead of the first visible one would give the title the font at 9 points.
        text.append(QStringLiteral("  \t"), styleOf(blanksFont, title));
        text.append(QStringLiteral("제목\n"), styleOf(titleFont, title));

        ParagraphStyle listed = aligned(TextAlignment::justified);
        listed.textLists = {TextList{QStringLiteral("{decimal}."), 1}};
        Attributes linked = styleOf(bodyFont, listed);
        // Placed on "1." alone, the first visible characters of the paragraph. The chosen style
        // therefore contains the link at first, and the test can show that it is removed.
        linked.insert(attr::link, Url{QStringLiteral("https://example.org/")});
        text.append(QStringLiteral("\t"), styleOf(bodyFont, listed));
        text.append(QStringLiteral("1."), linked);
        text.append(QStringLiteral("\t본문 하나\n"), styleOf(bodyFont, listed));

        // A paragraph of blanks has no visible character to take a style from, so its start has to
        // serve.
        text.append(QStringLiteral(" \t \n"), styleOf(blanksFont, aligned(TextAlignment::left)));
        Attributes second = styleOf(secondBodyFont, aligned(TextAlignment::right));
        second.insert(attr::foregroundColor, Color::srgb(0.5, 0, 0));
        // The last paragraph has no closing break, so the template has four paragraphs and no
        // empty fifth.
        text.append(QStringLiteral("본문 둘"), second);
        return test::rtfOf(text);
    }
};

// Six paragraphs meet four template styles: paragraphs 0 to 3 take styles 0 to 3, and 4 and 5 take
// style 3 again. The blank template line counts as a style of its own and is not skipped.
TEST(PagesTemplateStyledText, MaterialTakesTheTemplateParagraphStylesInOrderAndRepeatsTheLast) {
    const FourStyleTemplate t;
    const AttributedString result =
        test::readBackRTF(styledTextItems(QStringLiteral("가\n나\n다\n라\n마\n바\n"), QStringLiteral("주일"),
                                          t.rtf(), false, false, {}, {}, std::nullopt));
    // A final line break makes no empty paragraph of its own.
    ASSERT_EQ(result.string(), QStringLiteral("가\n나\n다\n라\n마\n바\n"));
    // Six and not seven, although the material ends in a break. The loop below relies on an entry
    // for each paragraph.
    ASSERT_EQ(styled::paragraphRanges(result.string()).size(), 6);

    struct Expected {
        Font font;
        TextAlignment alignment;
    };
    const QList<Expected> expected = {
        {t.titleFont, TextAlignment::center},      // first visible character, not the blanks
        {t.bodyFont, TextAlignment::justified},    //
        {t.blanksFont, TextAlignment::left},       // a blank line: the style at its start
        {t.secondBodyFont, TextAlignment::right},  //
        {t.secondBodyFont, TextAlignment::right},  // the last style repeats
        {t.secondBodyFont, TextAlignment::right},
    };
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Attributes attributes = paragraphAttributes(result, i);
        EXPECT_EQ(fontOf(attributes).postScriptName, expected[i].font.postScriptName);
        EXPECT_EQ(fontOf(attributes).pointSize, expected[i].font.pointSize);
        // Alignment differs between the four styles, so it confirms the paragraph style
        // independently of the font.
        EXPECT_EQ(paragraphStyleOf(attributes).alignment, qint64(expected[i].alignment));
        // Neither the list nor the link of the template comes along.
        EXPECT_TRUE(paragraphStyleOf(attributes).textLists.isEmpty());
        EXPECT_FALSE(attributes.contains(attr::link));
    }
    // The title's spacing comes along with its alignment, so the whole paragraph style is carried
    // over, apart from its list.
    EXPECT_EQ(paragraphStyleOf(paragraphAttributes(result, 0)).paragraphSpacing, 12.0);
    // Index 4 is the first repeated paragraph, which shows that a repeat brings the text colour
    // too and not just the font.
    EXPECT_EQ(*attributeValue<Color>(paragraphAttributes(result, 4), attr::foregroundColor),
              Color::srgb(0.5, 0, 0));
}

// Builds the expected text without the template code and compares complete snapshots, which
// catches attributes the test above does not name.
TEST(PagesTemplateStyledText, TwoStyleTemplateGivesTheSameSnapshotAsTheStylesSetByHand) {
    const Font title = installedFont(QStringLiteral("DejaVuSans-Bold"), 16);
    const Font body = installedFont(QStringLiteral("DejaVuSerif"), 11);
    AttributedString templateText;
    templateText.append(QStringLiteral("제목\n"), styleOf(title, aligned(TextAlignment::center, 8)));
    templateText.append(QStringLiteral("본문"), styleOf(body, aligned(TextAlignment::justified)));
    const QByteArray rtf = test::rtfOf(templateText);

    // The first break is a carriage return with a line feed, to show that the pair ends one
    // paragraph and is not counted as two.
    const QString material = QStringLiteral("시편 23편\r\n여호와는 나의 목자시니\n내게 부족함이 없으리로다");
    // The line feed is at unit 7, so the title covers units 0 to 7 including both break
    // characters, and the body starts at 8.
    const qsizetype titleEnd = material.indexOf(u'\n') + 1;
    AttributedString expected(material);
    expected.setAttributes(styleOf(title, aligned(TextAlignment::center, 8)), {0, titleEnd});
    // One range spans both remaining lines, since the second template style repeats.
    expected.setAttributes(styleOf(body, aligned(TextAlignment::justified)),
                           {titleEnd, material.size() - titleEnd});

    const auto items =
        styledTextItems(material, QStringLiteral("주일"), rtf, false, false, {}, {}, std::nullopt);
    EXPECT_EQ(test::snapshotOf(test::readBackRTF(items)), test::snapshotThroughRTF(expected));
}

TEST(PagesTemplateStyledText, TemplateFailuresAndEmptyMaterial) {
    // Readable RTF without any text offers no style to copy. The error names the template so that
    // the user can tell which one is empty.
    const auto empty = styledTextItems(QStringLiteral("본문"), QStringLiteral("새벽 예배"),
                                       QByteArray("{\\rtf1 }"), false, false, {}, {}, std::nullopt);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().description(), QStringLiteral("‘새벽 예배’ 템플릿의 글자 서식이 비어 있습니다."));
    EXPECT_TRUE(empty.error().is<AppError>());

    // A template that is not RTF fails with the reader's own error.
    const auto unreadable = styledTextItems(QStringLiteral("본문"), QStringLiteral("x"),
                                            QByteArray("not rtf"), false, false, {}, {}, std::nullopt);
    ASSERT_FALSE(unreadable.has_value());
    // A different error type from the empty template, so a caller can tell a broken file from an
    // empty one.
    EXPECT_TRUE(unreadable.error().is<PlatformError>());

    // Empty material with a template gives one RTF item of an empty text.
    const FourStyleTemplate t;
    // Empty material has no paragraphs and so takes no styles, but the result is still an item
    // that can be read back.
    EXPECT_TRUE(test::readBackRTF(styledTextItems(QString(), QStringLiteral("x"), t.rtf(), false, false, {},
                                                  {}, std::nullopt))
                    .isEmpty());
}

// A break belongs to the paragraph it ends, and the ranges cover the text without gaps. In the
// last case the pair at units 1 and 2 closes the range 0 to 2, while a lone carriage return and
// U+2029 each close one as well.
TEST(PagesTemplateStyledText, ParagraphRanges) {
    const QList<std::pair<QString, QList<TextRange>>> cases = {
        {QString(), {}},
        {QStringLiteral("a"), {{0, 1}}},
        {QStringLiteral("a\nb\n"), {{0, 2}, {2, 2}}},
        {QStringLiteral("\n\n"), {{0, 1}, {1, 1}}},
        {QStringLiteral("a\r\nb\rc\u2029d"), {{0, 3}, {3, 2}, {5, 2}, {7, 1}}},
    };
    for (const auto& [text, ranges] : cases) EXPECT_EQ(paragraphRanges(text), ranges) << text.toStdString();
}

// Declarations come in a fixed order and are left out when their attribute is missing. The colour
// component 0.5 is 127.5 of 255 and is rounded up to 80 in hexadecimal. A strikethrough of 2
// counts as a line, an underline of 0 does not, and a pattern colour gives no colour declaration.
TEST(PagesTemplateStyledText, HtmlStyleDeclarations) {
    Font bold{QStringLiteral("DejaVuSans-Bold"), QStringLiteral("DejaVu Sans"),
              QStringLiteral("DejaVu Sans Bold"), 18, Font::boldTrait | Font::italicTrait};
    // Three equal names must appear once in the family list, while the three different names of
    // the bold font are all listed.
    Font sameNames{QStringLiteral("Gulim"), QStringLiteral("Gulim"), QStringLiteral("Gulim"), 12, 0};
    ParagraphStyle centred = aligned(TextAlignment::center, 6.5);
    // Written without a unit, so CSS takes it as a multiple of the font size.
    centred.lineHeightMultiple = 1.2;
    ParagraphStyle fixedHeight = aligned(TextAlignment::natural);
    fixedHeight.paragraphSpacingBefore = 3;
    fixedHeight.minimumLineHeight = 14;
    // Close enough to the minimum of 14 to count as a fixed height, which becomes
    // line-height:14.0px. The next style, from 14 to 20, has no single height and gets no
    // line-height.
    fixedHeight.maximumLineHeight = 14.005;
    ParagraphStyle rangeHeight = aligned(TextAlignment::justified);
    rangeHeight.minimumLineHeight = 14;
    rangeHeight.maximumLineHeight = 20;

    const QList<std::pair<Attributes, QString>> cases = {
        {{}, QString()},
        {{{attr::font, sameNames}}, QStringLiteral("font-family:'Gulim';font-size:12.0px")},
        {{{attr::font, bold},
          {attr::foregroundColor, Color::srgb(0.5, 0, 1)},
          {attr::paragraphStyle, centred},
          {attr::kern, Number(1)},
          {attr::underlineStyle, Number(1)},
          {attr::strikethroughStyle, Number(2)}},
         QStringLiteral("font-family:'DejaVuSans-Bold','DejaVu Sans','DejaVu Sans Bold';font-size:18.0px;"
                        "font-weight:700;font-style:italic;color:#8000FF;text-align:center;margin-top:0.0px;"
                        "margin-bottom:6.5px;line-height:1.2;letter-spacing:1.0px;"
                        "text-decoration:underline line-through")},
        {{{attr::paragraphStyle, fixedHeight}, {attr::underlineStyle, Number(0)}},
         QStringLiteral("text-align:left;margin-top:3.0px;margin-bottom:0.0px;line-height:14.0px")},
        {{{attr::paragraphStyle, rangeHeight}},
         QStringLiteral("text-align:justify;margin-top:0.0px;margin-bottom:0.0px")},
        {{{attr::paragraphStyle, aligned(TextAlignment::right)},
          {attr::foregroundColor, Color::pattern("p")}},
         QStringLiteral("text-align:right;margin-top:0.0px;margin-bottom:0.0px")},
        // A value of the wrong kind is passed over.
        {{{attr::font, QStringLiteral("Gulim")}, {attr::kern, QStringLiteral("2")}}, QString()},
        // Apostrophes and backslashes in a name stay inside its CSS string.
        {{{attr::font, Font{QStringLiteral("It's\\Mine"), {}, {}, 10, 0}}},
         QStringLiteral("font-family:'It\\'s\\\\Mine';font-size:10.0px")},
    };
    for (const auto& [style, css] : cases) EXPECT_EQ(htmlStyle(style), css);
}

TEST(PagesTemplateStyledText, HtmlFontFaceAndWrapping) {
    // No font gives an absent face, not an empty one.
    EXPECT_EQ(htmlFontFace({}), std::nullopt);
    EXPECT_EQ(htmlFontFace({{attr::font, Font{QStringLiteral("A&B<\"'>"), {}, {}, 12, 0}}}),
              QStringLiteral("A&amp;B&lt;&quot;&#39;&gt;"));

    EXPECT_EQ(
        htmlFontWrapped(QStringLiteral("<a & \"b\" 'c'>"), std::nullopt, QStringLiteral("color:#000000")),
        QStringLiteral("<span style=\"color:#000000\">&lt;a &amp; &quot;b&quot; &#39;c&#39;&gt;</span>"));
    // An empty face is treated like an absent one: no font element is written, and the span stays
    // even with an empty style.
    EXPECT_EQ(htmlFontWrapped(QStringLiteral("x"), QString(), QString()),
              QStringLiteral("<span style=\"\">x</span>"));
    // With a face, the style is written on both the font element and the span inside it.
    EXPECT_EQ(
        htmlFontWrapped(QStringLiteral("16"), QStringLiteral("Gulim"), QStringLiteral("font-family:'Gulim'")),
        QStringLiteral("<font face=\"Gulim\" style=\"font-family:'Gulim'\"><span "
                       "style=\"font-family:'Gulim'\">16</span></font>"));
    // A style that would end the attribute is escaped for it.
    EXPECT_EQ(htmlFontWrapped(QStringLiteral("x"), std::nullopt, QStringLiteral("font-family:'a\"><b>&'")),
              QStringLiteral("<span style=\"font-family:'a&quot;&gt;&lt;b&gt;&amp;'\">x</span>"));
}

}  // namespace
}  // namespace vm
