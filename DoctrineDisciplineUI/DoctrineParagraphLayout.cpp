/*
 * Cuts a text into paragraphs, recognises the marker at the start of a paragraph, and supplies the
 * indent width and the test for skipping font shaping. paragraphs() takes the plain ranges from
 * paragraphRanges() and has markerOf() match the shared expression against each range. Offsets are
 * UTF-16 units of the whole text throughout, so a caller can apply them without conversion.
 * Nothing is kept between calls except the compiled expression.
 */
#include "DoctrineDisciplineUI/DoctrineParagraphLayout.h"

#include <QStringList>
#include <algorithm>

namespace vm::DoctrineParagraphLayout {

QString pattern() {
    // The parts are joined by line breaks, which free spacing ignores. Groups 3 to 6 demand a
    // space, a tab or the end after the marker, so "1.5" does not open a numbered item.
    return QStringList{
        QStringLiteral(R"((?x) ^[\p{Zs}\t]*)"),
        QStringLiteral(R"((?:)"),
        QStringLiteral(R"(    (제[\p{Zs}]*[0-9]+[\p{Zs}]*조(?:의[\p{Zs}]*[0-9]+)?))"),
        QStringLiteral(R"(  | ([①-⑳㉑-㉟㊱-㊿]))"),
        QStringLiteral(R"(  | ([0-9]+\.)(?=[\p{Zs}\t]|$))"),
        QStringLiteral(R"(  | ([0-9]+\))(?=[\p{Zs}\t]|$))"),
        QStringLiteral(R"(  | (\([0-9]+\)|[가나다라마바사아자차카타파하]\.)(?=[\p{Zs}\t]|$))"),
        QStringLiteral(R"(  | (\([가나다라마바사아자차카타파하]\)|[가나다라마바사아자차카타파하]\))(?=[\p{Zs}\t]|$))"),
        QStringLiteral(R"())"),
        QStringLiteral(R"([\p{Zs}\t]*)"),
    }
        .join(QLatin1Char('\n'));
}

const QRegularExpression& prefix() {
    static const QRegularExpression expression = [] {
        QRegularExpression compiled(pattern());
        // A constant pattern: failing to compile it is a fault of the program itself.
        if (!compiled.isValid()) qFatal("marker pattern: %s", qPrintable(compiled.errorString()));
        return compiled;
    }();
    return expression;
}

namespace {

std::optional<Marker> markerOf(const QString& text, TextRange content) {
    // Matching a copy of just this paragraph makes ^ and $ mean its own ends; the paragraph's
    // location is added back below. With "  1. Text" at 10, group 3 gives the marker {12, 2} and
    // the match {10, 5}.
    const QRegularExpressionMatch match = prefix().match(text.mid(content.location, content.length));
    if (!match.hasMatch()) return std::nullopt;
    for (int group = 1; group <= 6; ++group) {
        if (match.capturedStart(group) < 0) continue;
        return Marker{group,
                      {content.location + match.capturedStart(group), match.capturedLength(group)},
                      {content.location + match.capturedStart(0), match.capturedLength(0)}};
    }
    return std::nullopt;
}

}  // namespace

QList<Paragraph> paragraphRanges(const QString& text) {
    QList<Paragraph> result;
    const qint64 n = text.size();
    qint64 start = 0;
    qint64 i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        qint64 terminator = 0;
        // CR LF counts as one terminator, so "a\r\nb" gives contents {0, 1} and {3, 1} with no
        // empty paragraph between.
        if (c == u'\r') terminator = (i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
        else if (c == u'\n' || c == 0x2029) terminator = 1;
        if (terminator == 0) {
            ++i;
            continue;
        }
        result.append({{start, i - start}, terminator, std::nullopt});
        i += terminator;
        start = i;
    }
    // Appended unconditionally: an empty text yields one empty paragraph, and a text ending in a
    // terminator yields an empty last one.
    result.append({{start, n - start}, 0, std::nullopt});
    return result;
}

QList<Paragraph> paragraphs(const QString& text) {
    QList<Paragraph> result = paragraphRanges(text);
    for (Paragraph& paragraph : result) paragraph.marker = markerOf(text, paragraph.content);
    return result;
}

double indentStep(double pointSize) {
    // 10 points give 11; the cap takes over at about 22.7 points.
    return std::min(1.1 * pointSize, 25.0);
}

namespace {

// Code units whose characters draw alike with or without shaping.
bool drawsUnshaped(char16_t c) {
    if (c < 0x0300) return true;  // Latin, its extensions and spacing modifiers
    if (c >= 0xAC00 && c <= 0xD7A3) return true;  // precomposed Hangul syllables
    if (c >= 0x2010 && c <= 0x2027) return true;  // dashes, quotes, bullets, ellipsis
    if (c >= 0x2030 && c <= 0x205E) return true;  // per mille, primes, more punctuation
    if (c >= 0x2070 && c <= 0x2BFF) return true;  // letterlike, numbers, arrows, circled numbers, symbols
    if (c >= 0x3000 && c <= 0x3029) return true;  // CJK punctuation, before the tone marks
    if (c >= 0x3030 && c <= 0x303F) return true;
    if (c >= 0x3200 && c <= 0x33FF) return true;  // circled and squared CJK
    if (c >= 0x3400 && c <= 0x4DBF) return true;  // CJK ideographs
    if (c >= 0x4E00 && c <= 0x9FFF) return true;
    if (c >= 0xFF01 && c <= 0xFFEE) return true;  // half- and full-width forms
    // Surrogates end here, so a character outside the basic plane, such as an emoji, keeps shaping
    // on.
    return false;
}

}  // namespace

bool laysOutWithoutShaping(const QString& text) {
    if (text.size() < kUnshapedLength) return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    return std::all_of(units, units + text.size(), drawsUnshaped);
}

}  // namespace vm::DoctrineParagraphLayout
