/*
 * Routes styled text to the RTF or HTML reader and writer by document type, and holds small
 * helpers for splitting paragraphs, decoding UTF-8 and printing numbers. The dispatchers pass on
 * the bytes alone, so the readers run with their default font index and, for HTML, without an
 * encoding override. Paragraph ranges include their terminators, and terminatorLength tells how
 * much of a range's tail is terminator.
 */
#include "platform/styledtext/StyledDocument.h"

#include <QStringDecoder>
#include <charconv>

namespace vm::styled {

PlatformError readingError(DocumentType type) {
    Q_UNUSED(type);
    return PlatformError(QStringLiteral("NSCocoaErrorDomain"), 259,
                         QStringLiteral("파일이 올바른 형식이 아니기 때문에 열 수 없습니다."));
}

Result<AttributedString> readDocument(const QByteArray& bytes, DocumentType type) {
    return type == DocumentType::rtf ? readRTF(bytes) : readHTML(bytes);
}

Result<QByteArray> writeDocument(const AttributedString& text, DocumentType type) {
    return type == DocumentType::rtf ? writeRTF(text) : writeHTML(text);
}

QList<TextRange> paragraphRanges(const QString& text) {
    QList<TextRange> out;
    forEachParagraph(text, [&](const TextRange& paragraph) { out.append(paragraph); });
    return out;
}

qsizetype terminatorLength(const QString& text, TextRange range) {
    // An empty range has no last character, and the lookup below would land before its start.
    if (range.length <= 0)
        return 0;
    const qsizetype last = range.end() - 1;
    const char16_t c = text.at(last).unicode();
    // The pair counts as 2 only when both characters lie inside the range.
    if (c == u'\n')
        return (range.length >= 2 && text.at(last - 1) == u'\r') ? 2 : 1;
    if (c == u'\r' || c == u'\u2029')
        return 1;
    return 0;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of input held for a later
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

Font defaultRTFFont(const FontIndex& fonts) {
    return fonts.fontOrPlaceholder(QStringLiteral("Helvetica"), 12.0);
}

QString shortestDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Whole values print without a point, so 3 becomes "3.0"; exponent forms such as "1e+30", and
    // "nan" and "inf", stay as they are.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) {
        text += QStringLiteral(".0");
    }
    return text;
}

}  // namespace vm::styled
