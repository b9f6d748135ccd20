#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Vellumark/pages/PagesRecords.h"
#include "Vellumark/pages/PagesTemplateStyledText.h"
#include "platform/core/Error.h"
#include "platform/styledtext/AttributedString.h"

namespace vm::PagesRichTextCodec {

// The passage as an HTML document whose runs of consecutive verses are ordered lists that
// start at their first verse. With source styles that name a font, the document is read
// back and returned as RTF in that font and the default layout; otherwise as HTML.
Result<QList<StoredPasteboardItem>> bibleHTMLItems(const QString& text,
                                                   const std::optional<QList<Attributes>>& sourceStyles,
                                                   const BibleDefaultStyleLayout& defaultStyleLayout);

// The document read back as styled text, set in `font`, given the default layout (clamped
// here) and written as RTF whose lists keep their start numbers.
Result<QList<StoredPasteboardItem>> bibleRTFItems(const QString& html, const Font& font,
                                                  const QList<qint64>& verseNumbers,
                                                  const BibleDefaultStyleLayout& layout);

// Hanging numbers for list paragraphs and the title spacing for the first paragraph outside
// a list; `layout` is already clamped.
void applyBibleDefaultLayout(AttributedString& text, const Font& font, const QList<qint64>& verseNumbers,
                             const BibleDefaultStyleLayout& layout);

}  // namespace vm::PagesRichTextCodec
