/*
 * Picks the richest readable representation of a copied selection and writes styled text back as a
 * single pasteboard item. Reading falls from RTF to HTML to plain text, and writing treats RTF as
 * required and HTML as an extra.
 */
#include "Vellumark/pages/PagesRichTextCodec.h"

namespace vm::PagesRichTextCodec {

namespace {

// The pointer leads into the caller's list and is valid only while that list is alive and
// unchanged.
const StoredPasteboardItem* firstItemHolding(const QList<StoredPasteboardItem>& items, const QString& type) {
    for (const StoredPasteboardItem& item : items) {
        if (item.dataByType.contains(type))
            return &item;
    }
    return nullptr;
}

}  // namespace

std::optional<AttributedString> attributedText(const QList<StoredPasteboardItem>& items) {
    if (items.isEmpty())
        return std::nullopt;
    if (const StoredPasteboardItem* item = firstItemHolding(items, rtfType)) {
        // RTF that cannot be parsed is not an error here; control drops to the HTML stage.
        if (auto text = styled::readRTF(item->dataByType.value(rtfType)))
            return *text;
    }
    if (const StoredPasteboardItem* item = firstItemHolding(items, htmlType)) {
        if (auto text = styled::readHTML(item->dataByType.value(htmlType)))
            return *text;
    }
    if (const StoredPasteboardItem* item = firstItemHolding(items, stringType)) {
        // Last stage, so bytes that are not valid UTF-8 give nothing rather than a text with
        // replaced characters.
        const std::optional<QString> string = styled::strictUtf8(item->dataByType.value(stringType));
        if (!string)
            return std::nullopt;
        return AttributedString(*string);
    }
    return std::nullopt;
}

Result<QList<StoredPasteboardItem>> storedTextItems(const AttributedString& text) {
    auto rtf = styled::writeRTF(text);
    if (!rtf)
        return std::unexpected(rtf.error());
    StoredPasteboardItem item;
    item.dataByType.insert(rtfType, *rtf);
    // A failure to write or reread the HTML is swallowed, leaving an item with RTF alone.
    if (auto html = styled::writeHTML(text)) {
        // The HTML is kept only when it reads back identical code unit for code unit: a
        // later format-preserving edit demands that identity of every representation.
        if (auto back = styled::readHTML(*html); back && back->string() == text.string()) {
            item.dataByType.insert(htmlType, *html);
        }
    }
    return QList<StoredPasteboardItem>{item};
}

Result<QList<StoredPasteboardItem>> rtfItems(const AttributedString& text) {
    auto rtf = styled::writeRTF(text);
    if (!rtf)
        return std::unexpected(rtf.error());
    StoredPasteboardItem item;
    item.dataByType.insert(rtfType, *rtf);
    return QList<StoredPasteboardItem>{item};
}

}  // namespace vm::PagesRichTextCodec
