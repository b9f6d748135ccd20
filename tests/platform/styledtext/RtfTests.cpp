/*
 * Reads RTF into an AttributedString, writes it back and checks the result on three levels: plain
 * text, attributes at a character index, and the RTF source itself where the list tables matter.
 * Most tests go through read and valueAt, so an expected string also fixes the indexes used after
 * it. Round trips compare a first reading with the reading of what writeRTF made from it. Expected
 * lengths are in points, while RTF counts in twips, 20 to a point, or in half-points for font
 * sizes and baseline shifts. Malformed input is either brought into range or refused with a
 * PlatformError.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "platform/styledtext/StyledDocument.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

using styled::readRTF;
using styled::writeRTF;

// A file that cannot be opened is recorded by name and gives empty bytes, which the reader then
// refuses, so one missing fixture shows up as several failures.
QByteArray fixture(const QString& name) {
    QFile file(test::fixturePath(QStringLiteral("styledtext/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Meant for input that must be accepted. Tests of refusal call readRTF themselves, because a
// missing result counts as a failure here.
AttributedString read(const QByteArray& rtf) {
    auto result = readRTF(rtf);
    EXPECT_TRUE(result.has_value());
    return result.value_or(AttributedString());
}

// Use this only where the attribute must be present, as a null is recorded as a failure. Tests
// that expect no attribute call attributeAt directly.
template <class T>
T valueAt(const AttributedString& text, const QString& key, qsizetype index) {
    const AttributeValue* value = text.attributeAt(key, index);
    EXPECT_NE(value, nullptr) << key.toStdString() << " at " << index;
    if (!value || !std::holds_alternative<T>(*value))
        return T{};
    return std::get<T>(*value);
}

TEST(RtfReader, CocoaStyleKoreanDocumentWithListTabsColoursAndFonts) {
    const AttributedString text = read(fixture("cocoa-korean.rtf"));
    // The markers are part of the text. Four characters, tab, "3", "." and tab, stand before the
    // first item, which is why item - 4 below is the start of its paragraph.
    EXPECT_EQ(text.string(), QStringLiteral("한글 한글\n\t3.\t첫째 item\n\t4.\tsecond\titem\nlast"));

    // A font that is not installed keeps its name; \'hh under the font's code page 949.
    const Font first = valueAt<Font>(text, attr::font, 0);
    EXPECT_EQ(first.postScriptName, QStringLiteral("AppleSDGothicNeo-Regular"));
    EXPECT_EQ(first.pointSize, 14.0);
    // Were this face installed, the name check above would pass without proving that the names of
    // missing fonts are kept.
    EXPECT_FALSE(FontIndex::shared().isAvailable(first.postScriptName));
    EXPECT_EQ(text.attributeAt(attr::foregroundColor, 0), nullptr);

    // A multi-word family name resolves to the installed family, and \b picks its bold face.
    const qsizetype item = text.string().indexOf(QStringLiteral("첫째"));
    const Font listFont = valueAt<Font>(text, attr::font, item);
    EXPECT_EQ(listFont.postScriptName, QStringLiteral("NotoSansCJKkr-Bold"));
    EXPECT_TRUE(listFont.isBold());
    EXPECT_EQ(valueAt<Color>(text, attr::foregroundColor, item), Color::calibrated(0.92, 0.06, 0.06));

    const ParagraphStyle listStyle = valueAt<ParagraphStyle>(text, attr::paragraphStyle, item);
    ASSERT_EQ(listStyle.textLists.size(), 1);
    EXPECT_EQ(listStyle.textLists[0].markerFormat, QStringLiteral("{decimal}."));
    EXPECT_EQ(listStyle.textLists[0].startingItemNumber, 3);
    ASSERT_EQ(listStyle.tabStops.size(), 2);
    // The first tab of the marker goes to 11 points and the second to 36. The latter equals
    // headIndent, so wrapped lines start under the item's text and not under its number.
    EXPECT_EQ(listStyle.tabStops[0].location, 11.0);
    EXPECT_EQ(listStyle.tabStops[1].location, 36.0);
    EXPECT_EQ(listStyle.headIndent, 36.0);
    EXPECT_EQ(listStyle.firstLineHeadIndent, 0.0);
    EXPECT_EQ(listStyle.paragraphSpacing, 6.0);
    // The marker belongs to the list paragraph, terminator included.
    EXPECT_EQ(valueAt<ParagraphStyle>(text, attr::paragraphStyle, item - 4), listStyle);

    const qsizetype last = text.string().indexOf(QStringLiteral("last"));
    EXPECT_EQ(valueAt<ParagraphStyle>(text, attr::paragraphStyle, last).alignment,
              qint64(TextAlignment::center));
    EXPECT_TRUE(valueAt<ParagraphStyle>(text, attr::paragraphStyle, last).textLists.isEmpty());
    EXPECT_EQ(valueAt<Color>(text, attr::foregroundColor, last), Color::srgb(0, 0, 1, 0.5));
    EXPECT_FALSE(valueAt<Font>(text, attr::font, last).isBold());
}

TEST(RtfReader, RoundTripGivesTheSameStyledText) {
    const AttributedString first = read(fixture("cocoa-korean.rtf"));
    // The writer's output is kept because it serves twice: as input for the second reading and as
    // the bytes that a second writing must reproduce. Font, colour and list numbers must therefore
    // depend on the styled text alone.
    const QByteArray written = writeRTF(first).value();
    const AttributedString second = read(written);
    EXPECT_EQ(second.string(), first.string());
    EXPECT_TRUE(second == first) << written.toStdString();
    // Written once more, the bytes are stable.
    EXPECT_EQ(writeRTF(second).value(), written);
}

TEST(RtfWriter, ListMarkersGoToListTextOnceAndTablesHaveTheRewritableShape) {
    const QByteArray written = writeRTF(read(fixture("cocoa-korean.rtf"))).value();
    // The one "3." is the copy in \listtext, for readers that know no lists. A second one would
    // mean that the marker had also been written as the item's own text.
    EXPECT_EQ(written.count("3."), 1) << written.toStdString();
    // [^}]* cannot cross a closing brace, so the marker has to lie in the \listtext group itself
    // and not somewhere after it.
    EXPECT_TRUE(QString::fromUtf8(written).contains(
        QRegularExpression(QStringLiteral(R"(\{\\listtext [^}]*\\tab 3\.\\tab\})"))))
        << written.toStdString();

    const QString rtf = QString::fromUtf8(written);
    // Captures the start number and the id of the first list in the table. The dot has to match
    // line breaks as well, since the definition may run over several lines.
    const QRegularExpression list(
        QStringLiteral(R"(\\list\\listtemplateid\d+.*?\\levelstartat(-?\d+).*?\\listid(\d+))"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = list.match(rtf);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), QStringLiteral("3"));
    // A paragraph names an override with \ls, the override names a list by its id, and the list
    // holds the start number. If the two ids differed, the paragraph would lose its list
    // definition.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\listoverride\\listid") + match.captured(2) +
                             QStringLiteral("\\listoverridecount0\\ls")));

    // A list override that carries its own start wins over the list's.
    QString rewritten = rtf;
    // The list itself still starts at 3, so the 7 expected below can come only from the override.
    // The search text must match the writer's output exactly; otherwise nothing is replaced and
    // the check finds 3.
    rewritten.replace(
        QStringLiteral("\\listoverridecount0\\ls1"),
        QStringLiteral("\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat7}\\ls1"));
    const AttributedString reread = read(rewritten.toUtf8());
    const qsizetype item = reread.string().indexOf(QStringLiteral("첫째"));
    EXPECT_EQ(
        valueAt<ParagraphStyle>(reread, attr::paragraphStyle, item).textLists.value(0).startingItemNumber, 7);
}

// Two neighbouring numbered lists with the same start stay two lists, so a reader numbering from
// the list table shows 1, 2 and then 1 again; a bulleted list stays one list.
TEST(RtfWriter, EachRunOfANumberedListThatStartsOverIsItsOwnList) {
    // Only paragraphs at the outermost level match, so items of an inner list, at a deeper \ilvl,
    // add no entry.
    const QRegularExpression listNumber(QStringLiteral(R"(\\ls(\d+)\\ilvl0)"));
    struct Case {
        const char* name;
        QByteArray html;
        QStringList lists;  // the list number of each paragraph, in order
    };
    // Numbers that start over need a new list, while bullets have no count to restart and share
    // one. Inner lists that start over under each item are levels of the same outer list, so that
    // case expects a single number as well.
    const Case cases[] = {
        {"1. a / 2. b / 1. c", R"(<ol start="1"><li>a</li><li>b</li></ol><ol start="1"><li>c</li></ol>)",
         {"1", "2"}},
        {"one list", R"(<ol start="1"><li>a</li><li>b</li><li>c</li></ol>)", {"1"}},
        {"bullets", R"(<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>)", {"1"}},
        {"an inner list under each item",
         R"(<ol><li>a<ol><li>x</li></ol></li><li>b<ol><li>y</li></ol></li></ol>)", {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttributedString text = styled::readHTML(c.html, QStringLiteral("UTF-8")).value();
        const QString rtf = QString::fromUtf8(writeRTF(text).value());
        QStringList lists;
        for (auto it = listNumber.globalMatch(rtf); it.hasNext();) lists << it.next().captured(1);
        // Leaves the first occurrence of each number in order. For a, b and c in the first case,
        // 1, 1, 2 becomes 1, 2.
        lists.removeDuplicates();
        EXPECT_EQ(lists, c.lists) << rtf.toStdString();
        // The override table must hold as many entries as there are lists in use, so an extra list
        // made for an inner level would be noticed here.
        EXPECT_EQ(rtf.count(QStringLiteral("{\\listoverride\\listid")), c.lists.size());
    }
}

TEST(RtfReader, UnicodeEscapesAndCodePages) {
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    // In code page 949 a character can take two bytes, and the second may be an ASCII letter: 8C
    // followed by a plain "c" is one syllable, so a \'hh byte has to wait for what comes next. A
    // font's \fcharset decides before the document's code page; \f1 has none, so its E9 is read as
    // 1252.
    const Case cases[] = {
        {"uc1 skips one fallback byte", R"({\rtf1\uc1\u54620?\u44544?})", QStringLiteral("한글")},
        {"uc2 skips a two-byte fallback", R"({\rtf1\ansi\ansicpg949\uc2\u54620\'c7\'d1!})",
         QStringLiteral("한!")},
        {"negative escapes and surrogates", R"({\rtf1\uc0\u-10179\u-8704 })", QStringLiteral("\U0001F600")},
        {"document code page 949", R"({\rtf1\ansi\ansicpg949 \'c7\'d1\'b1\'db})", QStringLiteral("한글")},
        {"an ASCII trail byte of a 949 character", R"({\rtf1\ansi\ansicpg949 \'8cc\'b0\'a2})",
         QStringLiteral("똠각")},
        {"font charset over the document code page",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl\f0\fnil\fcharset129 Gulim;\f1\fnil Arial;}\f0 \'b0\'a2\f1 \'e9})",
         QStringLiteral("각é")},
        {"escaped braces, backslash and specials", R"({\rtf1 a\{b\}c\\d\~e\emdash\line f})",
         QStringLiteral("a{b}c\\d\u00A0e\u2014\u2028f")},
        {"backslash-newline ends a paragraph", "{\\rtf1 a\\\nb\\par c}", QStringLiteral("a\nb\nc")},
        {"unknown optional destinations are skipped", R"({\rtf1 a{\*\unknowndest junk}b{\info{\title t}}c})",
         QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.rtf).string(), c.text);
    }
}

TEST(RtfReader, ParametersAreReadWholeAndKeptInRange) {
    // Each parameter is all of its digits, clamped for its control word, so sums and
    // negations stay in range and no digit or letter of a control word turns into text.
    const auto style = [](const AttributedString& text) {
        return valueAt<ParagraphStyle>(text, attr::paragraphStyle, 0);
    };
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
        // Null where the text alone is the point. The loop tests it first, because calling an
        // empty std::function throws.
        std::function<void(const AttributedString&)> check;
    };
    const Case cases[] = {
        {"indents add up", R"({\rtf1\li2\fi22000000000 x})", "x",
         [&](const AttributedString& t) {
             // \li2 is 2 twips, or 0.1 point. \fi is cut to 20000000 twips and added to it, and
             // 20000002 / 20 gives 1000000.1.
             EXPECT_EQ(style(t).headIndent, 0.1);
             EXPECT_EQ(style(t).firstLineHeadIndent, 1000000.1);
         }},
        {"lowered by the smallest int", R"({\rtf1\dn-2147483648 x})", "x",
         [](const AttributedString& t) {
             // The smallest int has no positive counterpart in 32 bits, so it is clamped to -32000
             // before its sign is turned. Lowering by -32000 half-points raises the text by 16000
             // points.
             EXPECT_EQ(valueAt<Number>(t, attr::baselineOffset, 0), Number(16000.0));
         }},
        {"subscript of the smallest int", R"({\rtf1\sub-2147483648 x})", "x",
         [](const AttributedString& t) {
             EXPECT_EQ(valueAt<Number>(t, attr::superscript, 0), Number(32000));
         }},
        {"exact line height of the smallest int", R"({\rtf1\sl-2147483648 x})", "x",
         [&](const AttributedString& t) {
             // A negative \sl means an exact line height, so the minimum and the maximum both get
             // its size: 20000000 twips after clamping, or 1000000 points.
             EXPECT_EQ(style(t).minimumLineHeight, 1000000.0);
             EXPECT_EQ(style(t).maximumLineHeight, 1000000.0);
         }},
        {"twenty digits", R"({\rtf1\fs99999999999999999999 x})", "x",
         [](const AttributedString& t) { EXPECT_EQ(valueAt<Font>(t, attr::font, 0).pointSize, 16000.0); }},
        {"colour components", R"({\rtf1{\colortbl;\red999\green-7\blue51;}\cf1 x})", "x",
         [](const AttributedString& t) {
             // Components are clamped to 0 through 255 before scaling: 999 gives 1, -7 gives 0 and
             // 51 / 255 gives 0.2.
             EXPECT_EQ(valueAt<Color>(t, attr::foregroundColor, 0), Color::srgb(1, 0, 0.2));
         }},
        {"a bare \\u", R"({\rtf1 a\u b\u})", "ab", nullptr},
        {"a \\u beyond 16 bits", R"({\rtf1 a\u99999 b})", "ab", nullptr},
        {"a control word of forty letters", R"({\rtf1 a\abcdefghijklmnopqrstuvwxyzabcdefghijklmn b})", "ab",
         nullptr},
        {"cut off after a huge number", R"({\rtf\li2\fi22000000000)", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttributedString text = read(c.rtf);
        EXPECT_EQ(text.string(), c.text);
        if (c.check)
            c.check(text);
    }
}

TEST(RtfReader, OneAttachmentIsOneReplacementCharacterWhateverItsSpelling) {
    // After a \NeXTGraphic group the writer puts a stand-in for the graphic: "¬" in the
    // document's code page, as \u172, or the replacement character itself.
    const QByteArray spellings[] = {
        R"({\rtf1 x{{\NeXTGraphic a.png \width10 \height10}\'ac}y})",
        "{\\rtf1\\ansi x{{\\NeXTGraphic a.png}\xAC}y}",
        R"({\rtf1\mac x{{\NeXTGraphic a.png}\'c2}y})",
        R"({\rtf1 x{{\NeXTGraphic a.png}\uc0\u172 }y})",
        R"({\rtf1 x{{\NeXTGraphic a.png}\uc0\u65532 }y})",
        R"({\rtf1 x{{\NeXTGraphic a.png}\u65532?}y})",
        R"({\rtf1 x{{\NeXTGraphic a.png}\u-4?}y})",
        R"({\rtf1 x{{\NeXTGraphic a.png}}y})",
    };
    for (const QByteArray& rtf : spellings) {
        SCOPED_TRACE(rtf.toStdString());
        const AttributedString text = read(rtf);
        EXPECT_EQ(text.string(), QStringLiteral("x\uFFFCy"));
        EXPECT_EQ(valueAt<TextAttachment>(text, attr::attachment, 1).fileName, QStringLiteral("a.png"));
    }
    // Only the one character right after the graphic stands for it.
    EXPECT_EQ(read(R"({\rtf1 {{\NeXTGraphic a.png}\'ac\'ac}\'ac})").string(), QStringLiteral("\uFFFC¬¬"));
}

TEST(StyledReaders, RunsInTheSameLookShareOneAttributeSet) {
    // What keeps memory in step with the text, however often the look changes.
    const AttributedString texts[] = {
        read(R"({\rtf1 {\b x}{\i y}{\b x}\par {\i y}})"),
        styled::readHTML("<p><b>x</b><i>y</i><b>x</b></p><p><i>y</i></p>").value(),
    };
    // Indexes 0 and 2 are the bold letters, 1 and 4 the italic ones, with the line feed at 3.
    // Sharing is therefore checked within a paragraph and across the paragraph break.
    for (const AttributedString& text : texts) {
        ASSERT_EQ(text.string(), QStringLiteral("xyx\ny"));
        // Without this check, a reader that gave all of the text a single set would pass the two
        // sharing checks. Those ask for isSharedWith because == would also accept equal copies.
        EXPECT_FALSE(text.attributesAt(0) == text.attributesAt(1));
        EXPECT_TRUE(text.attributesAt(0).isSharedWith(text.attributesAt(2)));
        EXPECT_TRUE(text.attributesAt(1).isSharedWith(text.attributesAt(4)));
    }
}

TEST(RtfReader, HyperlinkFieldsBecomeLinksAndRoundTrip) {
    const AttributedString text =
        read(R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "https://example.org/a?b=1"}}{\fldrslt here}} now})");
    // "here" takes up indexes 4 to 7, so the link has to begin at 4 and be gone at 8. The field's
    // instruction adds no text of its own.
    EXPECT_EQ(text.string(), QStringLiteral("see here now"));
    EXPECT_EQ(text.attributeAt(attr::link, 0), nullptr);
    EXPECT_EQ(valueAt<Url>(text, attr::link, 4).absoluteString, QStringLiteral("https://example.org/a?b=1"));
    EXPECT_EQ(text.attributeAt(attr::link, 8), nullptr);
    EXPECT_TRUE(read(writeRTF(text).value()) == text);
}

TEST(RtfReader, TablesAndPicturesAreRecognisedSoTheyCanBeRefused) {
    const AttributedString table = read(R"({\rtf1 \trowd\cellx1000\intbl a\cell b\cell\row\pard after})");
    // Each \cell ends a paragraph and \row adds no further one, so "a" is at 0, "b" at 2 and
    // "after" at 4, where \pard has already taken the paragraph out of the table.
    EXPECT_EQ(table.string(), QStringLiteral("a\nb\nafter"));
    EXPECT_FALSE(valueAt<ParagraphStyle>(table, attr::paragraphStyle, 0).textBlocks.isEmpty());
    EXPECT_TRUE(valueAt<ParagraphStyle>(table, attr::paragraphStyle, 4).textBlocks.isEmpty());
    EXPECT_TRUE(read(writeRTF(table).value()) == table);

    // The hex digits of a picture must not turn into text. \shppict and \nonshppict hold two forms
    // of the same picture, so the second input must give one attachment and not two.
    for (const QByteArray& rtf :
         {QByteArray(R"({\rtf1 x{\pict\pngblip\picw1\pich1 89504e47}y})"),
          QByteArray(R"({\rtf1 x{\*\shppict{\pict\jpegblip ffd8}}{\nonshppict{\pict 00}}y})"),
          QByteArray(R"({\rtf1 x{{\NeXTGraphic a.png \width10 \height10}\'ac}y})")}) {
        const AttributedString picture = read(rtf);
        EXPECT_EQ(picture.string(), QStringLiteral("x\uFFFCy")) << rtf.toStdString();
        EXPECT_NE(picture.attributeAt(attr::attachment, 1), nullptr);
        EXPECT_TRUE(read(writeRTF(picture).value()) == picture);
    }
}

TEST(RtfReader, CharacterAndParagraphControlsRoundTrip) {
    const QByteArray rtf = R"({\rtf1\ansi{\fonttbl\f0\fnil Helvetica;}{\colortbl;\red10\green20\blue30;}
\pard\tqr\tx2880\tqc\tx4320\tqdec\tx5760\pardeftab720\qj\li360\fi-180\ri240\sb120\sa240\sl360\slmult1\slleading40\hyphfactor50
\f0\fs25 \ul under\ulnone  \strike strike\strike0  \uldb double\ulnone  \expndtw-10 kern\plain  \up6 up\up0  \super sup\nosupersub  \cb1 back\cb0  \ulc1\ul c\ulnone  \shad\shadx40\shady-40\shadr60\shadc1 shadow\shad0  \strokewidth-60\strokec1 stroke\par})";
    const AttributedString text = read(rtf);
    const ParagraphStyle style = valueAt<ParagraphStyle>(text, attr::paragraphStyle, 0);
    EXPECT_EQ(style.alignment, qint64(TextAlignment::justified));
    // 360 twips are 18 points. \fi is relative to \li, so the first line is at 18 - 9 = 9, and
    // \ri240 becomes -12 because the tail indent is measured back from the right margin.
    EXPECT_EQ(style.headIndent, 18.0);
    EXPECT_EQ(style.firstLineHeadIndent, 9.0);
    EXPECT_EQ(style.tailIndent, -12.0);
    // With \slmult1 the value of \sl counts in 240ths of a line: 360 / 240 is 1.5.
    EXPECT_EQ(style.lineHeightMultiple, 1.5);
    EXPECT_EQ(style.lineSpacing, 2.0);
    EXPECT_EQ(style.defaultTabInterval, 36.0);
    EXPECT_FLOAT_EQ(style.hyphenationFactor, 0.5f);
    ASSERT_EQ(style.tabStops.size(), 3);
    // \tqr, \tqc and \tqdec apply to the next \tx only, so the three stops have different kinds.
    // The decimal one is recognised by its column terminators.
    EXPECT_EQ(style.tabStops[0].alignment, qint64(TextAlignment::right));
    EXPECT_EQ(style.tabStops[1].alignment, qint64(TextAlignment::center));
    EXPECT_TRUE(style.tabStops[2].options.contains(TextTab::columnTerminatorsOption));

    const QString s = text.string();
    // \fs counts half-points, so an odd value such as 25 must keep its fraction and give 12.5.
    EXPECT_EQ(valueAt<Font>(text, attr::font, 0).pointSize, 12.5);
    EXPECT_EQ(valueAt<Number>(text, attr::underlineStyle, s.indexOf("under")), Number(1));
    EXPECT_EQ(valueAt<Number>(text, attr::strikethroughStyle, s.indexOf("strike")), Number(1));
    EXPECT_EQ(valueAt<Number>(text, attr::underlineStyle, s.indexOf("double")), Number(9));
    // \expndtw is in twips: -10 / 20 is -0.5 point. The next check shows that \plain ends the
    // kerning.
    EXPECT_EQ(valueAt<Number>(text, attr::kern, s.indexOf("kern")), Number(-0.5));
    EXPECT_EQ(text.attributeAt(attr::kern, s.indexOf("up")), nullptr);
    EXPECT_EQ(valueAt<Number>(text, attr::baselineOffset, s.indexOf("up")), Number(3.0));
    EXPECT_EQ(valueAt<Number>(text, attr::superscript, s.indexOf("sup")), Number(1));
    EXPECT_EQ(valueAt<Color>(text, attr::backgroundColor, s.indexOf("back")),
              Color::srgb(10 / 255.0, 20 / 255.0, 30 / 255.0));
    // The spaces in the search text pick out the lone "c"; a search for the letter by itself would
    // stop inside "back".
    EXPECT_NE(text.attributeAt(attr::underlineColor, s.indexOf(" c ") + 1), nullptr);
    const Shadow shadow = valueAt<Shadow>(text, attr::shadow, s.indexOf("shadow"));
    EXPECT_EQ(shadow.offsetWidth, 2.0);
    EXPECT_EQ(shadow.blurRadius, 3.0);
    EXPECT_TRUE(shadow.color.has_value());
    EXPECT_EQ(valueAt<Number>(text, attr::strokeWidth, s.indexOf("stroke")), Number(-3.0));

    EXPECT_TRUE(read(writeRTF(text).value()) == text) << writeRTF(text).value().toStdString();
}

TEST(RtfWriter, WritesStyledTextBuiltInCode) {
    // Characters RTF must escape, line ends of every kind, and text without attributes.
    AttributedString text(QStringLiteral("{a}\\b\r\nc\rd\u2029e\u2028f\t한\U0001F600"));
    // The range covers "{a}", so the colour runs over characters that have to be escaped; index 1,
    // checked below, lies between the two braces.
    text.addAttribute(attr::foregroundColor, Color::gray(0.5), TextRange{0, 3});
    const AttributedString back = read(writeRTF(text).value());
    EXPECT_EQ(back.string(), text.string());
    EXPECT_EQ(valueAt<Color>(back, attr::foregroundColor, 1), Color::gray(0.5));
    // Full equality is asked only of two readings. The text built here has no font or paragraph
    // style, so it is compared with the first reading by string and colour alone.
    EXPECT_TRUE(read(writeRTF(back).value()) == back);
}

TEST(RtfReader, RefusesWhatIsNotRtf) {
    // The signature has to be complete and at the very start: RTF further inside an HTML page and
    // a cut-off "{\rt" are both refused, as are empty bytes.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("plain text"), QByteArray("<html>{\\rtf1}</html>"), QByteArray("{\\rt")}) {
        auto result = readRTF(bytes);
        ASSERT_FALSE(result.has_value()) << bytes.toStdString();
        EXPECT_TRUE(result.error().is<PlatformError>());
    }
    // Nesting beyond any real document is refused rather than followed.
    EXPECT_FALSE(readRTF("{\\rtf1 " + QByteArray(100000, '{')).has_value());
    // Unclosed groups at the end are forgiven.
    EXPECT_EQ(read("{\\rtf1 {\\b open").string(), QStringLiteral("open"));
}

TEST(RtfReader, FontTableNamesAreReadWhole) {
    // Names with spaces, \'hh under the entry's code page (949: "맑은 고딕"), \u escapes, a
    // trailing blank, an alternative name after the real one, and an entry in a group.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica Neue;"
        "\\f1\\fnil\\fcharset129 \\'b8\\'bc\\'c0\\'ba \\'b0\\'ed\\'b5\\'f1;"
        "{\\f2\\froman\\fcharset0 Times New Roman{\\*\\falt Times};}"
        "\\f3\\fnil\\fcharset0 Nanum\\u-20124? Gothic ;}"
        "\\f0\\fs24 body \\f1 text; more}";
    // Names come in the order of the table and without the alternative name or the trailing blank.
    // In the last one -20124 + 65536 is 45412, or B164, and the "?" after it is skipped as the
    // fallback.
    EXPECT_EQ(styled::rtfFontTableNames(rtf),
              (QStringList{QStringLiteral("Helvetica Neue"), QStringLiteral("맑은 고딕"),
                           QStringLiteral("Times New Roman"), QStringLiteral("Nanum\uB164 Gothic")}));
    // The body's words are text, whatever they stand next to.
    EXPECT_EQ(read(rtf).string(), QStringLiteral("body text; more"));
    // Bytes without the RTF signature give an empty list, even though they hold something that
    // looks like a font entry.
    EXPECT_TRUE(styled::rtfFontTableNames("plain \\f0 Name;").isEmpty());
}

}  // namespace
}  // namespace vm
