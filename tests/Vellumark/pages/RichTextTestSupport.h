#pragma once

#include <gtest/gtest.h>

#include "Vellumark/pages/PagesRecords.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "Vellumark/pages/PagesRichTextSnapshot.h"
#include "platform/styledtext/FontIndex.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm::test {

// An installed font (the test machine has DejaVu and Noto CJK).
inline Font installedFont(const QString& postScriptName, double size) {
    auto font = FontIndex::shared().font(postScriptName, size);
    EXPECT_TRUE(font.has_value()) << postScriptName.toStdString();
    return font.value_or(Font{});
}

inline QByteArray rtfOf(const AttributedString& text) {
    return styled::writeRTF(text).value();
}

// The styled text of the one RTF item, as a reader of the pasteboard gets it.
inline AttributedString readBackRTF(const Result<QList<StoredPasteboardItem>>& items) {
    EXPECT_TRUE(items.has_value()) << (items ? std::string() : items.error().description().toStdString());
    if (!items || items->size() != 1) return {};
    EXPECT_EQ(items->front().dataByType.keys(), QStringList{PagesRichTextCodec::rtfType});
    return styled::readRTF(items->front().dataByType.value(PagesRichTextCodec::rtfType)).value();
}

// The snapshot of a styled text after it went through RTF, so that two texts compare as
// the pasteboard would carry them.
inline PagesRichTextSnapshot snapshotThroughRTF(const AttributedString& text) {
    return PagesRichTextSafety::normalizedSnapshot(styled::readRTF(rtfOf(text)).value()).value();
}
inline PagesRichTextSnapshot snapshotOf(const AttributedString& text) {
    return PagesRichTextSafety::normalizedSnapshot(text).value();
}

inline Attributes paragraphAttributes(const AttributedString& text, qsizetype paragraph) {
    const QList<TextRange> ranges = styled::paragraphRanges(text.string());
    EXPECT_LT(paragraph, ranges.size());
    return paragraph < ranges.size() ? text.attributesAt(ranges[paragraph].location) : Attributes();
}

inline ParagraphStyle paragraphStyleOf(const Attributes& attributes) {
    const ParagraphStyle* style = attributeValue<ParagraphStyle>(attributes, attr::paragraphStyle);
    return style ? *style : ParagraphStyle();
}

inline Font fontOf(const Attributes& attributes) {
    const Font* font = attributeValue<Font>(attributes, attr::font);
    return font ? *font : Font{};
}

}  // namespace vm::test
