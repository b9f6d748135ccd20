#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// The string conventions every local text rule shares.
namespace vm::localtext {

// Every match of `pattern` (case-sensitive, "^"/"$" at the ends of the whole text, "\d", "\s"
// and "\w" over Unicode) replaced by `replacement`, in which "\1" stands for the first group.
// A pattern that does not compile leaves the text unchanged.
QString replacePattern(const QString& text, const QString& pattern, const QString& replacement);

// Every match of `pattern` replaced by `f` of the matched text, as one left-to-right pass.
// A pattern that does not compile leaves the text unchanged.
QString replaceMatches(const QString& text, const QString& pattern,
                       const std::function<QString(const QString&)>& f);

// The matched texts of every match, in text order; none when the pattern does not compile.
QStringList matches(const QString& text, const QString& pattern);

// Line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c);
// Whitespace: the tab and the Unicode space separators; line breaks are not whitespace.
bool isWhitespace(char32_t c);

// The text split at every line break, one line per break character, so "\r\n" gives an
// empty line between the two and a final break gives an empty last line.
QStringList lines(const QString& text);
// Lines joined with one line feed.
QString joinLines(const QStringList& lines);

// Whitespace removed from both ends.
QString trimmed(const QString& text);
// Whitespace and line breaks removed from both ends.
QString trimmedWithLineBreaks(const QString& text);
// Empty once whitespace is trimmed.
bool isBlank(const QString& line);

// The number characters of the text (characters with a Unicode numeric type), in order.
QStringList numberCharacters(const QString& text);

// A decimal integer of ASCII digits with an optional leading sign that fits 64 bits.
std::optional<qint64> integerReading(QStringView text);

}  // namespace vm::localtext
