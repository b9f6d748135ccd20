#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/core/Error.h"
#include "platform/styledtext/AttributedString.h"
#include "platform/styledtext/FontIndex.h"

namespace vm {

// The document types styled text is read from and written as.
enum class DocumentType { rtf, html };

namespace styled {

// The error of a reader that cannot make sense of its bytes, as the platform reports it.
PlatformError readingError(DocumentType type);

// RTF: font and colour tables (with the expanded colour table), character and paragraph
// controls, tab stops, list tables and overrides, \u with \uc, \'hh under the document's
// or the font's code page, hyperlink fields. Tables become paragraphs in a table-cell
// block and pictures become attachments, so that both can be refused.
Result<AttributedString> readRTF(const QByteArray& bytes, const FontIndex& fonts = FontIndex::shared());
Result<QByteArray> writeRTF(const AttributedString& text);
// The names of an RTF document's font table in font-number order, read as the reader reads
// them: whole, with \'hh escapes decoded under the entry's character set and \u escapes;
// none for bytes that are not RTF.
QStringList rtfFontTableNames(const QByteArray& bytes);

// HTML: paragraphs, spans, lists (their start kept), line breaks, emphasis, links, tables
// and images, with the inline CSS properties the program writes. `characterEncoding`
// overrides the document's own declaration.
Result<AttributedString> readHTML(const QByteArray& bytes,
                                  const std::optional<QString>& characterEncoding = {},
                                  const FontIndex& fonts = FontIndex::shared());
// Always declares UTF-8.
Result<QByteArray> writeHTML(const AttributedString& text);

Result<AttributedString> readDocument(const QByteArray& bytes, DocumentType type);
Result<QByteArray> writeDocument(const AttributedString& text, DocumentType type);

// The paragraph ranges of a text, terminators included: a paragraph ends at a line feed,
// a carriage return, the pair CR LF or U+2029.
QList<TextRange> paragraphRanges(const QString& text);
// Calls `visit` with each range paragraphRanges gives, in order, without building the list.
template <class Visit>
void forEachParagraph(const QString& text, Visit&& visit) {
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\n' || c == u'\u2029' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
                ++i;
            visit(TextRange{start, i + 1 - start});
            start = i + 1;
        }
    }
    if (start < n)
        visit(TextRange{start, n - start});
}

// The length of the terminator that ends the paragraph `range` (0, 1 or 2).
qsizetype terminatorLength(const QString& text, TextRange range);

// Bytes as UTF-8, or nothing when they are not valid UTF-8. A byte order mark is kept as
// the character it is.
std::optional<QString> strictUtf8(const QByteArray& bytes);

// The font a styled text shows where it has none, as RTF readers assume it.
Font defaultRTFFont(const FontIndex& fonts = FontIndex::shared());
// Shortest decimal that reads back to the same double.
QString shortestDecimal(double value);

}  // namespace styled
}  // namespace vm
