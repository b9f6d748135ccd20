/*
 * Checks both directions between styled text and pasteboard items. Decoding is a chain of stages,
 * RTF, then HTML, then plain text, and a stage that fails hands over to the next. Encoding yields
 * a single item holding RTF, with HTML beside it when the HTML can carry the text. Small helpers
 * build items from raw bytes so that broken data can be fed in directly.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesRichTextCodec.h"

namespace vm {
namespace {

using namespace PagesRichTextCodec;

StoredPasteboardItem item(std::initializer_list<std::pair<QString, QByteArray>> entries) {
    StoredPasteboardItem out;
    for (const auto& [type, bytes] : entries) out.dataByType.insert(type, bytes);
    return out;
}

QByteArray rtfOf(const QString& text) {
    return styled::writeRTF(AttributedString(text)).value();
}

// In the second case the RTF stage takes the first item that has RTF, fails on it and gives up,
// although the next item holds readable RTF. The HTML stage then succeeds.
TEST(PagesRichTextCodec, DecoderStagesRunInOrderEachOnItsFirstItem) {
    const QByteArray badRtf = "not rtf";
    // The byte 0xFF cannot occur in UTF-8, so decoding has to fail rather than yield other
    // characters.
    const QByteArray badUtf8 = "\xff\xfe";
    struct Case {
        const char* name;
        QList<StoredPasteboardItem> items;
        // Empty when no stage produces text, which the decoder reports as an absent value.
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"no items", {}, std::nullopt},
        {"unreadable RTF falls to the same item's HTML, not the next item's RTF",
         {item({{rtfType, badRtf}, {htmlType, "<p>from html</p>"}}), item({{rtfType, rtfOf("from rtf")}})},
         QStringLiteral("from html")},
        {"RTF before plain text whatever the item order",
         {item({{stringType, "plain"}}), item({{rtfType, rtfOf("rich")}})},
         QStringLiteral("rich")},
        {"plain text that is not UTF-8 gives nothing", {item({{stringType, badUtf8}})}, std::nullopt},
        {"empty items are passed over",
         {StoredPasteboardItem{}, item({{stringType, "한글"}})},
         QStringLiteral("한글")},
        {"other types are ignored", {item({{QStringLiteral("public.tiff"), "x"}})}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AttributedString> text = attributedText(c.items);
        ASSERT_EQ(text.has_value(), c.text.has_value());
        // Two absent values already agree, and there is no string to compare.
        if (text) {
            EXPECT_EQ(text->string(), *c.text);
        }
    }
    // Plain text decodes without any attribute.
    const auto plain = attributedText({item({{stringType, "plain"}})});
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->attributesAt(0).isEmpty());
}

TEST(PagesRichTextCodec, EncodersWriteExactlyOneItem) {
    AttributedString styled(QStringLiteral("굵은 글씨\n둘째 줄"));
    styled.addAttribute(attr::font,
                        FontIndex::shared().fontOrPlaceholder(QStringLiteral("NotoSansCJKkr-Bold"), 14),
                        TextRange{0, 2});

    const auto both = storedTextItems(styled).value();
    ASSERT_EQ(both.size(), 1);
    EXPECT_EQ(both[0].dataByType.keys(), (QList<QString>{htmlType, rtfType}));
    // Decoding prefers RTF, so this checks the RTF half; the HTML half needs its own reader on the
    // next line.
    EXPECT_EQ(attributedText(both)->string(), styled.string());
    EXPECT_EQ(styled::readHTML(both[0].dataByType.value(htmlType))->string(), styled.string());

    // A character the HTML cannot carry (it reads back as U+FFFD) leaves the item RTF only.
    const auto rtfOnly =
        storedTextItems(AttributedString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))).value();
    ASSERT_EQ(rtfOnly.size(), 1);
    EXPECT_EQ(rtfOnly[0].dataByType.keys(), QList<QString>{rtfType});

    // The same text gave two representations above, so the missing HTML is due to the function and
    // not to the content.
    const auto plainRtf = rtfItems(styled).value();
    ASSERT_EQ(plainRtf.size(), 1);
    EXPECT_EQ(plainRtf[0].dataByType.keys(), QList<QString>{rtfType});
    // Empty text still produces an item, not an empty list.
    EXPECT_EQ(rtfItems(AttributedString()).value().size(), 1);
}

}  // namespace
}  // namespace vm
