/*
 * Decides from text alone whether a paste landed and whether a recorded range can still be trusted
 * to name one place. The paste check compares whole documents in normalised form, while the range
 * check is exact to the code unit.
 */
#include "Vellumark/pages/PagesOperationSafety.h"

namespace vm::PagesOperationSafety {

QString normalizedForComparison(const QString& text) {
    QString t = text;
    // Pairs go first; otherwise "a\r\nb" would end up with two line feeds.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unicode::nfc(t);
}

bool verifiesInsertion(const PagesSelectionState& before, const PagesSelectionState& after,
                       const QString& replacement) {
    if (!(before.document == after.document)) return false;
    const qint64 n = before.documentText.size();
    const TextRange r = before.range;
    if (r.location < 0 || r.length < 0 || r.location + r.length > n) return false;
    QString expected = before.documentText;
    expected.replace(r.location, r.length, replacement);
    const QString normalizedExpected = normalizedForComparison(expected);
    // If the expected text equals the old one, a paste that never arrived would look the same as
    // one that did.
    if (normalizedExpected == normalizedForComparison(before.documentText)) return false;
    return normalizedForComparison(after.documentText) == normalizedExpected;
}

std::optional<TextRange> uniqueExactRange(const QString& text, const QString& documentText,
                                          const TextRange& savedRange) {
    if (text.isEmpty()) return std::nullopt;
    const qint64 n = documentText.size();
    if (savedRange.location < 0 || savedRange.length < 0 || savedRange.location + savedRange.length > n) {
        return std::nullopt;
    }
    if (QStringView(documentText).mid(savedRange.location, savedRange.length) != QStringView(text))
        return std::nullopt;
    const qsizetype first = documentText.indexOf(text, 0, Qt::CaseSensitive);
    if (first < 0) return std::nullopt;
    // Searching from first + 1 also catches overlaps: "aa" in "aaa" is found at 0 and again at 1.
    if (documentText.indexOf(text, first + 1, Qt::CaseSensitive) >= 0) return std::nullopt;
    return savedRange;
}

}  // namespace vm::PagesOperationSafety
