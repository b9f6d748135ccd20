#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>
#include <cstddef>

namespace vm {

// A range of UTF-16 code units: location and length, both signed as the records keep them.
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;

    qint64 end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

namespace unicode {

QString nfc(const QString& text);
QString nfd(const QString& text);
// The platform's standard string equality: canonical equivalence.
bool canonicallyEqual(const QString& a, const QString& b);
// A hash that agrees with canonicallyEqual.
size_t canonicalHash(const QString& text, size_t seed = 0);

// The text with every half of a surrogate pair that has no other half replaced by U+FFFD, as
// writing it as UTF-8 would: what is kept or shown is then exactly what a file holds.
QString repairingUnpairedSurrogates(const QString& text);

// Extended grapheme clusters ("characters"), as UTF-16 ranges of the text.
QList<TextRange> graphemeClusters(const QString& text);
qsizetype graphemeCount(const QString& text);

// Finds `needle` in `haystack` under canonical equivalence, starting at UTF-16 offset `from`
// of the haystack. Matches start and end on grapheme-cluster boundaries, so "하" is never
// found inside "한", whether either is composed or decomposed. Gives the match as a UTF-16
// range of the haystack, or a range with location -1.
TextRange canonicalFind(const QString& haystack, const QString& needle, qsizetype from = 0);

// NFC text together with, for every code unit of it, the UTF-16 offset in the source where
// the grapheme cluster that produced it starts; `sourceOffsets` has one extra entry for
// the end. Used by searches that report ranges of the original text.
struct MappedText {
    QString text;
    QList<qsizetype> sourceOffsets;
    QList<bool> clusterStart;  // per code unit of `text`, plus one for the end (always true)
};
MappedText nfcWithOffsets(const QString& source);
// canonicalFind over a haystack already mapped by nfcWithOffsets (from a source of
// `sourceSize` code units), for many searches in one text.
TextRange canonicalFind(const MappedText& haystack, qsizetype sourceSize, const QString& needle,
                        qsizetype from = 0);

// The Finder-like "localized standard" order of a locale: runs of digits compare by their
// value ("Font 2" before "Font 10"), letter case does not count.
QCollator localizedStandardCollator(const QLocale& locale = QLocale());

}  // namespace unicode

// Hashing functor for containers keyed by text under canonical equivalence.
struct CanonicalStringHash {
    size_t operator()(const QString& s) const { return unicode::canonicalHash(s); }
};
struct CanonicalStringEqual {
    bool operator()(const QString& a, const QString& b) const { return unicode::canonicallyEqual(a, b); }
};

}  // namespace vm
