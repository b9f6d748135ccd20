/*
 * Reads HTML into an AttributedString and writes it back, checking characters, attributes and list
 * markers along the way. Input comes from a fixture or inline literals and mostly passes through
 * readHtml; valueAt then looks up attributes by character index, so those indexes depend on the
 * exact string checked before them. Round trips hand the bytes of writeHTML to the reader again
 * and compare whole AttributedStrings. Refusals call readHTML directly, because the helper counts
 * a missing result as a failure.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/styledtext/StyledDocument.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

using styled::readHTML;
using styled::writeHTML;

// After a failed read the test goes on with empty text, so the input is printed and later checks
// fail by comparison instead of reaching into a result without a value.
AttributedString readHtml(const QByteArray& html) {
    auto result = readHTML(html);
    EXPECT_TRUE(result.has_value()) << html.toStdString();
    return result.value_or(AttributedString());
}

// A missing attribute is recorded as a failure and gives T{}, so the null pointer is never
// followed. A value of another type also gives T{} but records nothing here; only the caller's
// comparison shows it.
template <class T>
T valueAt(const AttributedString& text, const QString& key, qsizetype index) {
    const AttributeValue* value = text.attributeAt(key, index);
    EXPECT_NE(value, nullptr) << key.toStdString() << " at " << index;
    if (!value || !std::holds_alternative<T>(*value))
        return T{};
    return std::get<T>(*value);
}

// The last check starts a list at the largest signed 64-bit integer, where adding one for the
// second item would overflow. The reader brings it down to 1000000000, which leaves room for
// 1000000001.
TEST(HtmlReader, OrderedListKeepsItsStartAndMarkers) {
    QFile file(test::fixturePath(QStringLiteral("styledtext/ordered-list.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const AttributedString text = readHtml(file.readAll());
    EXPECT_EQ(
        text.string(),
        QStringLiteral("머리말 & 안내\n\t3.\t태초에 하나님이\n\t4.\t천지를 창조하시니라\n끝\u2028맺음"));

    const Font heading = valueAt<Font>(text, attr::font, 0);
    EXPECT_EQ(heading.postScriptName, QStringLiteral("NotoSansCJKkr-Regular"));
    EXPECT_EQ(heading.pointSize, 14.0);

    // This is the index of the tab before the marker, so the checks below prove that the marker
    // carries the item's paragraph style.
    const qsizetype first = text.string().indexOf(QStringLiteral("\t3."));
    const ParagraphStyle firstItem = valueAt<ParagraphStyle>(text, attr::paragraphStyle, first);
    ASSERT_EQ(firstItem.textLists.size(), 1);
    EXPECT_EQ(firstItem.textLists[0].startingItemNumber, 3);
    EXPECT_EQ(firstItem.textLists[0].markerFormat, QStringLiteral("{decimal}."));
    EXPECT_EQ(firstItem.headIndent, 36.0);

    // "천지를" is three characters and a space follows, so bold + 4 is the first character of the
    // next word, where bold must have ended.
    const qsizetype bold = text.string().indexOf(QStringLiteral("천지를"));
    EXPECT_TRUE(valueAt<Font>(text, attr::font, bold).isBold());
    EXPECT_FALSE(valueAt<Font>(text, attr::font, bold + 4).isBold());
    const qsizetype last = text.string().indexOf(QStringLiteral("끝"));
    EXPECT_TRUE(valueAt<ParagraphStyle>(text, attr::paragraphStyle, last).textLists.isEmpty());

    // Written and read again: the same styled text, lists and all.
    const QByteArray written = writeHTML(text).value();
    // The reader turned the list into literal "\t3.\t" text, so the writer has to take that out
    // again or a second read would double the marker. The count below covers the whole output: a
    // size such as 13.5 would match "3." too.
    EXPECT_TRUE(written.contains("<ol start=\"3\"")) << written.toStdString();
    EXPECT_EQ(written.count("3."), 0) << "the marker is the list's, never the item's text";
    const AttributedString again = readHtml(written);
    EXPECT_EQ(again.string(), text.string());
    EXPECT_TRUE(again == text) << written.toStdString();

    // Item numbers stay in a range that counting on from cannot overflow.
    EXPECT_EQ(readHtml(R"(<ol><li value="9223372036854775807">a<li>b</ol>)").string(),
              QStringLiteral("\t1000000000.\ta\n\t1000000001.\tb"));
}

TEST(HtmlWriter, DeclaresUtf8AndKeepsTextExactly) {
    // Spaces, tabs, line ends of every kind, markup characters and Korean survive.
    struct Case {
        const char* name;
        QString text;
    };
    // HTML collapses runs of white space, drops it at the edges of a paragraph and turns CR LF
    // into LF, so these texts come back only if the writer encodes such characters in a form the
    // reader keeps.
    const Case cases[] = {
        {"leading, trailing and doubled spaces", QStringLiteral("  두  칸 \t탭  ")},
        {"empty paragraphs and a final line break", QStringLiteral("a\n\n\nb\n")},
        {"only a line break", QStringLiteral("\n")},
        {"markup characters", QStringLiteral("<b>&amp;\"'</b>")},
        {"line separator and CR LF", QStringLiteral("a\u2028b\r\nc")},
        {"a character outside the BMP", QStringLiteral("웃음 \U0001F600")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray html = writeHTML(AttributedString(c.text)).value();
        EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
        // No encoding is passed, so the reader has only the written bytes and their declaration to
        // go by.
        EXPECT_EQ(readHtml(html).string(), c.text) << html.toStdString();
    }
}

TEST(HtmlReader, ElementsAndCssProperties) {
    const AttributedString text = readHtml(
        "<p style=\"text-align:center;margin-top:6px;margin-bottom:12.5px;line-height:1.5\">"
        "<span style=\"font-family:'Noto Sans CJK KR';font-size:10px;font-weight:700;font-style:italic;"
        "color:#FF8000;background-color:rgba(0,0,255,0.5);text-decoration:underline line-through;"
        "letter-spacing:1.5px\">가</span><a href=\"https://example.org/?a&amp;b\">링크</a><sup>1</sup></p>"
        "<table><tr><td>셀</td></tr></table><p>그림<img src=\"x.png\"></p>");
    // Indexes used below: 0 is the styled syllable, 1 and 2 the link, 3 the superscript, 5 the
    // table cell and 9 the attachment's U+FFFC. The line feeds at 4 and 6 separate the paragraphs
    // and count as characters.
    EXPECT_EQ(text.string(), QStringLiteral("가링크1\n셀\n그림\uFFFC"));
    const ParagraphStyle p = valueAt<ParagraphStyle>(text, attr::paragraphStyle, 0);
    EXPECT_EQ(p.alignment, qint64(TextAlignment::center));
    // CSS pixels are taken one for one as points: 6px gives 6.0 here, and the 10px font size gives
    // 10.0 below.
    EXPECT_EQ(p.paragraphSpacingBefore, 6.0);
    EXPECT_EQ(p.paragraphSpacing, 12.5);
    EXPECT_EQ(p.lineHeightMultiple, 1.5);
    const Font font = valueAt<Font>(text, attr::font, 0);
    EXPECT_EQ(font.familyName, QStringLiteral("Noto Sans CJK KR"));
    EXPECT_EQ(font.pointSize, 10.0);
    EXPECT_TRUE(font.isBold());
    EXPECT_TRUE(font.isItalic());
    // Hex 80 is 128, so the green component is 128 / 255 and not exactly one half.
    EXPECT_EQ(valueAt<Color>(text, attr::foregroundColor, 0), Color::srgb(1.0, 128 / 255.0, 0.0));
    EXPECT_EQ(valueAt<Color>(text, attr::backgroundColor, 0), Color::srgb(0, 0, 1, 0.5));
    EXPECT_EQ(valueAt<Number>(text, attr::underlineStyle, 0), Number(1));
    EXPECT_EQ(valueAt<Number>(text, attr::strikethroughStyle, 0), Number(1));
    EXPECT_EQ(valueAt<Number>(text, attr::kern, 0), Number(1.5));
    // The &amp; in the attribute value is decoded, so the link holds a bare &.
    EXPECT_EQ(valueAt<Url>(text, attr::link, 1).absoluteString, QStringLiteral("https://example.org/?a&b"));
    EXPECT_EQ(valueAt<Number>(text, attr::superscript, 3), Number(1));
    // A table cell is an ordinary paragraph whose style has text blocks; that is what sets it
    // apart from the text around it.
    EXPECT_FALSE(valueAt<ParagraphStyle>(text, attr::paragraphStyle, 5).textBlocks.isEmpty());
    EXPECT_EQ(valueAt<TextAttachment>(text, attr::attachment, 9).fileName, QStringLiteral("x.png"));

    EXPECT_TRUE(readHtml(writeHTML(text).value()) == text);
}

TEST(HtmlReader, WhiteSpaceEntitiesAndSkippedContent) {
    struct Case {
        const char* name;
        QByteArray html;
        QString text;
    };
    // Decimal 54620 and hex AE00 are the two Korean syllables. An unknown entity stays as typed,
    // while character number 0 becomes U+FFFD. The line feed right after <pre> is dropped but the
    // one inside is kept, and white space between two paragraphs adds no text.
    const Case cases[] = {
        {"white space collapses", "<p>  a \n  b  </p>\n<p> c</p>", QStringLiteral("a b\nc")},
        {"pre keeps it", "<pre>\n a  b\nc</pre>", QStringLiteral(" a  b\nc")},
        {"entities", "<p>&lt;&#54620;&#xAE00;&nbsp;&bogus;&#0;</p>",
         QStringLiteral("<한글\u00A0&bogus;\uFFFD")},
        {"head, scripts, styles and comments",
         "<head><title>t</title><style>p{}</style></head><!-- c --><p>x</p>"
         "<script>var a = '<p>';</script>",
         QStringLiteral("x")},
        {"implied ends of paragraphs and items", "<p>a<p>b<ul><li>c<li>d</ul>",
         QStringLiteral("a\nb\n\t\u2022\tc\n\t\u2022\td")},
        {"text outside any element", "plain", QStringLiteral("plain")},
        {"an empty document", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readHtml(c.html).string(), c.text);
    }
}

TEST(HtmlReader, CharacterEncodings) {
    // A declared legacy encoding, an explicit option over the declaration, and refusals.
    const QByteArray eucKr = "<meta charset=\"euc-kr\"><p>\xc7\xd1\xb1\xdb</p>";
    // In EUC-KR the pairs C7 D1 and B1 DB are the two expected syllables; the same bytes are not
    // valid UTF-8, so the declaration has to be followed.
    EXPECT_EQ(readHtml(eucKr).string(), QStringLiteral("한글"));
    EXPECT_EQ(readHTML("<p>\xed\x95\x9c</p>", QStringLiteral("UTF-8")).value().string(),
              QStringLiteral("한"));
    // E9 would open a three-byte UTF-8 sequence, but < comes next, so the text is read in a
    // single-byte Western encoding, where E9 is é.
    EXPECT_EQ(readHtml("<p>caf\xe9</p>").string(), QStringLiteral("café"));  // undeclared and not UTF-8

    // Bytes that break the declared encoding, an unknown encoding name and a NUL are each refused.
    // The last array needs its length of 10, since a plain C string would end at the NUL after
    // "<p>a".
    for (const QByteArray& bad :
         {QByteArray("<meta charset=\"utf-8\"><p>\xff\xfe\xfd</p>"),
          QByteArray("<meta charset=\"no-such-encoding\"><p>x</p>"), QByteArray("<p>a\0b</p>", 10)}) {
        auto result = readHTML(bad);
        // The loop must stop here if the read succeeded, because error() has no meaning on a
        // result that holds a value.
        ASSERT_FALSE(result.has_value()) << bad.toStdString();
        EXPECT_TRUE(result.error().is<PlatformError>());
    }
}

TEST(HtmlReader, DeepNestingIsBounded) {
    QByteArray html;
    // This leaves 10000 elements open and closes none. The text inside still has to come through,
    // without the depth of the input using up the stack.
    for (int i = 0; i < 5000; ++i) html += "<div><span>";
    html += "x";
    EXPECT_EQ(readHtml(html).string(), QStringLiteral("x"));
}

}  // namespace
}  // namespace vm
