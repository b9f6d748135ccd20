/*
 * Checks how a passage becomes a pasteboard item: HTML while no template style names a font, RTF
 * as soon as one does. Consecutive verses share an ordered list that starts at its first verse
 * number, and other lines become paragraphs. The HTML tests build the whole expected document from
 * small markup helpers and compare it exactly. The RTF tests read the item back and check text,
 * fonts, lists and indents.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Vellumark/pages/PagesBibleHTML.h"
#include "Vellumark/pages/PagesBibleRichText.h"
#include "tests/Vellumark/pages/RichTextTestSupport.h"

namespace vm {
namespace {

using namespace PagesRichTextCodec;
using namespace test;

const QString kHead = QStringLiteral(
    "<!doctype html>\n<html><head><meta charset=\"utf-8\"></head>\n<body style=\"margin:0;padding:0;\">");
const QString kTail = QStringLiteral("</body></html>");

// Block and span carry the same style. Both arguments go into one arg call, which fills the places
// in a single pass, so a percent sign in the style or text is not taken for a place. The text is
// inserted as it is, and callers must pass it already escaped.
QString p(const QString& text, const QString& style = {}) {
    return QStringLiteral("<p style=\"%1\"><span style=\"%1\">%2</span></p>").arg(style, text);
}
QString li(const QString& text, const QString& style = {}) {
    return QStringLiteral("<li style=\"%1\"><span style=\"%1\">%2</span></li>").arg(style, text);
}
// Leaves the list open; callers append the items and the closing tag themselves.
QString ol(qint64 start, const QString& style = {}) {
    return QStringLiteral("<ol start=\"%1\" style=\"margin-top:0;margin-bottom:0;%2\">")
        .arg(start)
        .arg(style);
}

// Insists that HTML is the only type in the item, which shows that no RTF was made. It gives an
// empty string for a failure or a wrong number of items, so that front() is never called on an
// empty list.
QString htmlDocument(const Result<QList<StoredPasteboardItem>>& items) {
    EXPECT_TRUE(items.has_value());
    if (!items || items->size() != 1) return {};
    EXPECT_EQ(items->front().dataByType.keys(), QStringList{htmlType});
    return QString::fromUtf8(items->front().dataByType.value(htmlType));
}

TEST(PagesBibleHTML, RunsOfConsecutiveVersesBecomeListsFromTheirFirstVerse) {
    const QString ol_ = QStringLiteral("</ol>");
    struct Case {
        QString passage;
        QString body;
    };
    // In the first passage verse 4 is missing, so verses 1 to 3 form one list and verse 5 opens
    // another that starts at 5. The second mixes line endings and ends in a newline, which must
    // not add an empty paragraph. The third shows the escaping.
    const QList<Case> cases = {
        {QStringLiteral("[요한복음 3:1-5]\n1. 가\n2. 나\n3. 다\n5. 마"),
         p("[요한복음 3:1-5]") + ol(1) + li("가") + li("나") + li("다") + ol_ + ol(5) + li("마") + ol_},
        // A title closes a list; the verse after it opens a new one.
        {QStringLiteral("1. 가\r\n2. 나\n[제목]\n3. 다\n끝\n"),
         ol(1) + li("가") + li("나") + ol_ + p("[제목]") + ol(3) + li("다") + ol_ + p("끝")},
        {QStringLiteral("<b>&"), p("&lt;b&gt;&amp;")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlDocument(bibleHTMLItems(c.passage, std::nullopt, {0, 8, 8})), kHead + c.body + kTail);
        // An empty list of styles must give the same document as no styles at all.
        EXPECT_EQ(htmlDocument(bibleHTMLItems(c.passage, QList<Attributes>{}, {0, 8, 8})),
                  kHead + c.body + kTail);
    }
    const auto empty = bibleHTMLItems(QString(), std::nullopt, {0, 8, 8});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().description(), QStringLiteral("적용할 성경 본문이 비어 있습니다."));
}

TEST(PagesBibleHTML, StylesWithoutFontsGiveHtmlAndTitlesDoNotRestartTheSequence) {
    auto aligned = [](TextAlignment alignment) {
        ParagraphStyle style;
        style.alignment = qint64(alignment);
        return Attributes{{attr::paragraphStyle, style}};
    };
    // The styles differ only in alignment. They name no font, so the result stays HTML, yet each
    // one can be recognised in the markup.
    const QList<Attributes> styles = {aligned(TextAlignment::center), aligned(TextAlignment::right),
                                      aligned(TextAlignment::justified)};
    const QString s0 = htmlStyle(styles[0]), s1 = htmlStyle(styles[1]), s2 = htmlStyle(styles[2]);
    const QString document =
        htmlDocument(bibleHTMLItems(QStringLiteral("[가]\n1. a\n[나]\n2. b\n끝"), styles, {0, 8, 8}));
    // Titles take the first style and the other lines go through the rest. Verse 1 gets s1, and
    // verse 2 gets s2 although a title came between. The last line finds no further style and
    // stays with s2.
    EXPECT_EQ(document, kHead + p("[가]", s0) + ol(1, s1) + li("a", s1) + QStringLiteral("</ol>") +
                            p("[나]", s0) + ol(2, s2) + li("b", s2) + QStringLiteral("</ol>") + p("끝", s2) +
                            kTail);
}

TEST(PagesBibleHTML, FontNamesCannotBreakOutOfTheirAttributes) {
    // Read back through the HTML reader, a hostile name adds no element and no text.
    const Font hostile{QStringLiteral("Evil\"><i>x\\"), QStringLiteral("Evil\"><i>x\\"), {}, 12, 0};
    // The only style serves both title and verse, so the name is written into paragraph and list
    // markup alike.
    const AttributedString back = test::readBackRTF(bibleHTMLItems(
        QStringLiteral("[제목]\n1. 가"), QList<Attributes>{{{attr::font, hostile}}}, {0, 8, 8}));
    // The tabs and "1." are the list marker, which the reader puts into the text.
    EXPECT_EQ(back.string(), QStringLiteral("[제목]\n\t1.\t가"));
    for (const AttributedString::Run& run : back.runs()) {
        // The name must also survive whole, with its quote and backslash, and not merely be cut
        // short.
        EXPECT_EQ(fontOf(run.attributes).postScriptName, hostile.postScriptName);
        EXPECT_FALSE(fontOf(run.attributes).isItalic());
    }
}

TEST(PagesBibleHTML, WithATemplateFontTheDocumentComesBackAsRtfWithListStartsAndTheDefaultLayout) {
    const Font body = installedFont(QStringLiteral("DejaVuSerif"), 12);
    // Only the second style has a font. That is enough for RTF, and the title comes back in that
    // font too.
    const QList<Attributes> styles = {{{attr::kern, Number(0)}}, {{attr::font, body}}};
    const auto items = bibleHTMLItems(
        QStringLiteral("[요한복음 3:1-5]\n1. 가\n2. 나\n3. 다\n5. 마\n[둘째 제목]\n끝"), styles, {-5, 1, 60});
    const AttributedString result = test::readBackRTF(items);
    // The list that begins at verse 5 must state its start in the override table as well.
    EXPECT_TRUE(items->front().dataByType.value(rtfType).contains(
        "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}"));

    const QList<TextRange> ranges = styled::paragraphRanges(result.string());
    ASSERT_EQ(ranges.size(), 7) << result.string().toStdString();
    // The layout {-5, 1, 60} is clamped: the leading indent rises to 0 and the gap to 2, which
    // gives the rounded label width + 0 + 2.
    const double edge = std::ceil(FontIndex::shared().width(QStringLiteral("1."), body)) + 0 + 2;
    // One entry per paragraph, with 0 for those outside a list. Verses 1 to 3 share a list and so
    // all report its start, 1.
    const QList<qint64> listStarts = {0, 1, 1, 1, 5, 0, 0};
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        SCOPED_TRACE(i);
        const Attributes attributes = paragraphAttributes(result, i);
        EXPECT_EQ(fontOf(attributes).postScriptName, body.postScriptName);
        const ParagraphStyle style = paragraphStyleOf(attributes);
        if (listStarts[i] == 0) {
            EXPECT_TRUE(style.textLists.isEmpty());
            continue;
        }
        ASSERT_EQ(style.textLists.size(), 1);
        EXPECT_EQ(style.textLists[0].startingItemNumber, listStarts[i]);
        EXPECT_EQ(style.firstLineHeadIndent, 0.0);
        EXPECT_EQ(style.headIndent, edge);
        EXPECT_EQ(style.tabStops, (QList<TextTab>{TextTab{qint64(TextAlignment::left), edge, {}}}));
        EXPECT_EQ(style.defaultTabInterval, 2.0);
    }
    // Only the first paragraph outside the lists takes the title spacing, clamped to 48.
    EXPECT_EQ(paragraphStyleOf(paragraphAttributes(result, 0)).paragraphSpacing, 48.0);
    EXPECT_NE(paragraphStyleOf(paragraphAttributes(result, 5)).paragraphSpacing, 48.0);
}

TEST(PagesBibleHTML, ReadBackFailures) {
    const Font body = installedFont(QStringLiteral("DejaVuSerif"), 12);
    // Calls the RTF step directly, because bibleHTMLItems refuses an empty passage before it gets
    // this far.
    const auto empty = bibleRTFItems(kHead + kTail, body, {}, {0, 8, 8});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().description(), QStringLiteral("성경 본문의 기본 서식이 비어 있습니다."));

    // A lone surrogate has no valid UTF-8 form, so the failure is reported as a document that
    // could not be made, not as an empty one.
    const auto unencodable = bibleRTFItems(kHead + QChar(0xD800) + kTail, body, {}, {0, 8, 8});
    ASSERT_FALSE(unencodable.has_value());
    EXPECT_EQ(unencodable.error().description(),
              QStringLiteral("성경 본문의 기본 서식을 만들지 못했습니다."));
}

}  // namespace
}  // namespace vm
