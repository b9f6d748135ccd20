/*
 * Compares, splits and searches text so that composed and decomposed spellings count as the same.
 * Equality, hashing and search all go through NFC, so they agree with each other. Search first
 * splits the source into grapheme clusters, normalizes each one while recording where it began,
 * then looks for the NFC needle and translates the hit back to source offsets. The functions keep
 * no shared state.
 */
#include "platform/core/Unicode.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace vm::unicode {

QString nfc(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}
QString nfd(const QString& text) {
    return text.normalized(QString::NormalizationForm_D);
}

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b)
        return true;
    return nfc(a) == nfc(b);
}

size_t canonicalHash(const QString& text, size_t seed) {
    return qHash(nfc(text), seed);
}

QString repairingUnpairedSurrogates(const QString& text) {
    if (text.isValidUtf16()) return text;
    QString repaired = text;
    const qsizetype size = repaired.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = repaired.at(i);
        // A high half followed by a low half is skipped as a pair; other halves become one U+FFFD
        // each, so length and offsets stay unchanged. D800 D83D DE00 becomes FFFD D83D DE00.
        if (c.isHighSurrogate() && i + 1 < size && repaired.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            repaired[i] = QChar::ReplacementCharacter;
        }
    }
    return repaired;
}

QList<TextRange> graphemeClusters(const QString& text) {
    QList<TextRange> out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (next > start)
            out.append(TextRange{start, next - start});
        start = next;
        if (next >= text.size())
            break;
    }
    if (start < text.size())
        out.append(TextRange{start, text.size() - start});
    return out;
}

qsizetype graphemeCount(const QString& text) {
    return graphemeClusters(text).size();
}

// Every unit of a normalized cluster maps to that cluster's start. For "e", U+0301, "x" the text
// is "éx" and the offsets are 0, 2, 3, the last being the end entry.
MappedText nfcWithOffsets(const QString& source) {
    MappedText out;
    out.text.reserve(source.size());
    for (const TextRange& cluster : graphemeClusters(source)) {
        const QString piece = nfc(source.mid(cluster.location, cluster.length));
        for (qsizetype i = 0; i < piece.size(); ++i) {
            out.sourceOffsets.append(cluster.location);
            out.clusterStart.append(i == 0);
        }
        out.text += piece;
    }
    out.sourceOffsets.append(source.size());
    out.clusterStart.append(true);
    return out;
}

TextRange canonicalFind(const QString& haystack, const QString& needle, qsizetype from) {
    if (needle.isEmpty() || from < 0 || from > haystack.size())
        return TextRange{-1, 0};
    return canonicalFind(nfcWithOffsets(haystack), haystack.size(), needle, from);
}

TextRange canonicalFind(const MappedText& mapped, qsizetype sourceSize, const QString& needle,
                        qsizetype from) {
    const TextRange none{-1, 0};
    if (needle.isEmpty() || from < 0 || from > sourceSize)
        return none;
    // A `from` inside a cluster starts the search at the next cluster, since offsets hold cluster
    // starts only.
    const QString target = nfc(needle);
    // The first code unit whose source offset is at or after `from` (offsets never decrease).
    qsizetype pos = std::lower_bound(mapped.sourceOffsets.begin(), mapped.sourceOffsets.end() - 1, from) -
                    mapped.sourceOffsets.begin();
    while (true) {
        const qsizetype hit = mapped.text.indexOf(target, pos);
        if (hit < 0)
            return none;
        const qsizetype end = hit + target.size();
        // Rejects hits that cut a cluster: "x" is not found in "x" plus U+0301, because index 1
        // starts no cluster. `end` may equal the text size, which the extra entry covers.
        if (mapped.clusterStart[hit] && mapped.clusterStart[end]) {
            const qsizetype srcStart = mapped.sourceOffsets[hit];
            const qsizetype srcEnd = end < mapped.text.size() ? mapped.sourceOffsets[end] : sourceSize;
            return TextRange{srcStart, srcEnd - srcStart};
        }
        // Advances by one unit, not past the rejected hit, so overlapping candidates are still
        // tried.
        pos = hit + 1;
    }
}

QCollator localizedStandardCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace vm::unicode
