#pragma once

#include <QList>
#include <optional>

#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Error.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm {

// Converts between the pasteboard's rich-text items and styled text. Stateless.
namespace PagesRichTextCodec {

inline const QString rtfType = QStringLiteral("public.rtf");
inline const QString htmlType = QStringLiteral("public.html");
inline const QString stringType = QStringLiteral("public.utf8-plain-text");

// RTF first, then HTML, then plain UTF-8 text; each stage tries only the first item that
// holds its type. Nothing when no stage gives a result.
std::optional<AttributedString> attributedText(const QList<StoredPasteboardItem>& items);

// One item with RTF, and HTML too when the HTML reads back to exactly the same UTF-16 text.
// Fails only when the RTF cannot be written.
Result<QList<StoredPasteboardItem>> storedTextItems(const AttributedString& text);

// One item with RTF only.
Result<QList<StoredPasteboardItem>> rtfItems(const AttributedString& text);

}  // namespace PagesRichTextCodec

}  // namespace vm
