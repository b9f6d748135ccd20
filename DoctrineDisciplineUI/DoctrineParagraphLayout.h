#pragma once

// The markers that open a paragraph of the rule book (an article heading, a circled number, a
// numbered or lettered item) and the hanging indent they get: the marker is drawn bold, the
// first line starts one indent step per level, and the lines after it start under the text
// that follows the marker.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

#include "platform/core/Unicode.h"

namespace vm::DoctrineParagraphLayout {

// The marker pattern. It switches on free spacing itself; its six groups are the six marker
// kinds, in the order of their indent levels.
QString pattern();
// The pattern, compiled once.
const QRegularExpression& prefix();

// A marker at the start of a paragraph; ranges are UTF-16 offsets of the whole text.
struct Marker {
    int group = 1;         // 1 to 6, the lowest group that matched
    TextRange marker;      // the group: the marker without the spaces around it
    TextRange match;       // the whole match: leading spaces, marker, trailing spaces

    int level() const { return group - 1; }
    bool operator==(const Marker&) const = default;
};

// One paragraph: its text without terminator, the terminator's length (0 for the last), and
// its marker if it starts with one. Paragraphs end at LF, CR, CR LF and U+2029.
struct Paragraph {
    TextRange content;
    qint64 terminatorLength = 0;
    std::optional<Marker> marker;

    bool operator==(const Paragraph&) const = default;
};

// The paragraphs without looking for markers.
QList<Paragraph> paragraphRanges(const QString& text);
// The paragraphs with their markers.
QList<Paragraph> paragraphs(const QString& text);

// The indent of one level: 1.1 × the point size, at most 25 points.
double indentStep(double pointSize);

// From this many UTF-16 code units on, a text may be laid out without the font's shaping rules.
constexpr qsizetype kUnshapedLength = 20'000;
// Whether a text is laid out without the font's shaping rules: a long one, where shaping is most
// of the cost of laying it out in one piece, made only of characters that look the same without
// them (precomposed Hangul, CJK ideographs, Latin, digits, punctuation and symbols), so that
// skipping them loses at most a kerning pair or a ligature. A text with anything that needs them
// (a combining mark, conjoining jamo, another script, an emoji sequence, a control of direction or
// joining) keeps them.
bool laysOutWithoutShaping(const QString& text);

}  // namespace vm::DoctrineParagraphLayout
