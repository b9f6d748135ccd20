/*
 * Applies one local text tool to a text and returns the result. transform chooses the rule: many
 * are a single pattern replacement, the line tools split the text, work on the lines and join them
 * with line feeds, and the number and date rules are methods of the same class. Tools that insert
 * a date pass through transform unchanged and get their text from insertionText. The clock, time
 * zone and locale given at construction settle today's date, number grouping and sort order.
 */
#include "Vellumark/tools/LocalToolRules.h"

#include <unicode/uchar.h>
#include <QCollator>
#include <QSet>
#include <algorithm>

#include "Vellumark/tools/LocalTextSupport.h"
#include "Vellumark/tools/LocalTextTransforms.h"
#include "Vellumark/tools/OfficialDates.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Unicode.h"

namespace vm {

using namespace localtext;

namespace {

// An existing list marker at the start of a line, with the white space around it.
const QString kMarkerPattern = QStringLiteral("^\\s*(?:[-•*]|\\d+[.)])\\s+");

// Hands `f` one line at a time without its break; whatever the break was, it comes back as a line
// feed.
QString mapLines(const QString& text, const std::function<QString(const QString&)>& f) {
    QStringList out = lines(text);
    for (QString& line : out) line = f(line);
    return joinLines(out);
}

// "^" matches only at the start of the string, so this must be given a single line. White space is
// required after the marker, which keeps "-5" and "3.14 m" whole.
QString withoutMarker(const QString& line) {
    return replacePattern(line, kMarkerPattern, QString());
}

// Each non-blank line behind `prefix`, its old marker gone; blank lines stay as they are.
QString markedLines(const QString& text, const QString& prefix) {
    return mapLines(text,
                    [&](const QString& line) { return isBlank(line) ? line : prefix + withoutMarker(line); });
}

// Non-blank lines numbered 1, 2, 3 ... across blank lines, replacing old markers.
QString numberedLines(const QString& text) {
    // Lives outside the lambda so that the count runs on from line to line: "a", "", "b" become
    // "1. a", "", "2. b".
    int counter = 0;
    return mapLines(text, [&](const QString& line) {
        if (isBlank(line))
            return line;
        return QString::number(++counter) + QStringLiteral(". ") + withoutMarker(line);
    });
}

// Only truly empty lines are skipped; a line of spaces gets the prefix, unlike in markedLines.
QString prefixedNonEmptyLines(const QString& text, const QString& prefix) {
    return mapLines(text, [&](const QString& line) { return line.isEmpty() ? line : prefix + line; });
}

bool isRemovedEmoji(char32_t c) {
    const auto scalar = static_cast<UChar32>(c);
    // ASCII digits, "#" and "*" carry the emoji property too, as does "©". The lower bound keeps
    // them, while characters shown as emoji by default are removed wherever they lie.
    return u_hasBinaryProperty(scalar, UCHAR_EMOJI_PRESENTATION) ||
           (u_hasBinaryProperty(scalar, UCHAR_EMOJI) && c > 0x238C);
}

QString withoutEmoji(const QString& text) {
    QList<uint> kept;
    for (char32_t c : text.toUcs4()) {
        if (!isRemovedEmoji(c))
            kept.append(c);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

QString normalizedKoreanSpacing(const QString& text) {
    // Removes space before punctuation, then before closing brackets, then after opening ones: "(
    // 안녕 ) , 네" ends as "(안녕), 네". The classes name only space and tab, so line breaks survive.
    QString out = replacePattern(text, QStringLiteral("[ \\t]+([,.!?;:])"), QStringLiteral("\\1"));
    out = replacePattern(out, QStringLiteral("[ \\t]+([)\\]】》〉」』])"), QStringLiteral("\\1"));
    return replacePattern(out, QStringLiteral("([（(\\[【《〈「『])[ \\t]+"), QStringLiteral("\\1"));
}

QString joinedLines(const QString& text) {
    const QString out = replacePattern(text, QStringLiteral("[ \\t]*\\n[ \\t]*"), QStringLiteral(" "));
    // A blank line leaves one space for each of its line feeds, so "a\n\nb" has two at this point;
    // this pass brings them down to one.
    return replacePattern(out, QStringLiteral("[ \\t]+"), QStringLiteral(" "));
}

QString straightenedQuotes(const QString& text) {
    const QString out = replacePattern(text, QStringLiteral("[“”]"), QStringLiteral("\""));
    return replacePattern(out, QStringLiteral("[‘’]"), QStringLiteral("'"));
}

QString normalizedBrackets(QString text) {
    static const std::pair<QChar, QChar> pairs[] = {
        {u'（', u'('}, {u'）', u')'}, {u'［', u'['}, {u'］', u']'}, {u'｛', u'{'}, {u'｝', u'}'},
    };
    for (const auto& [wide, narrow] : pairs) text.replace(wide, narrow);
    return text;
}

// White space and line breaks at both ends are dropped first, so the closing mark follows the last
// word even if the selection ended in a line break.
QString wrapped(const QString& text, const QString& open, const QString& close) {
    return open + trimmedWithLineBreaks(text) + close;
}

// Lines in order without any line equal (canonically) to an earlier one; only the first empty line stays.
QString withoutDuplicateLines(const QString& text) {
    QSet<QString> seen;
    QStringList kept;
    for (const QString& line : lines(text)) {
        // The normalized form serves only for comparison; the line is kept as written. "é" as one
        // code point and as "e" plus an accent count as the same.
        const QString key = unicode::nfc(line);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(line);
    }
    return joinLines(kept);
}

QString reversedLines(const QString& text) {
    QStringList all = lines(text);
    // A final line feed makes an empty last line, which moves to the front: "a\nb\n" becomes
    // "\nb\na".
    std::reverse(all.begin(), all.end());
    return joinLines(all);
}

}  // namespace

LocalToolRules::LocalToolRules(const Clock& clock, QTimeZone timeZone, QLocale locale)
    : m_clock(clock), m_timeZone(std::move(timeZone)), m_locale(std::move(locale)) {}

// Worked out anew at each call, so two calls around midnight can differ; a rule needing the date
// twice should hold on to one result.
QDate LocalToolRules::today() const {
    return officialdates::today(m_clock, m_timeZone);
}

// The switch has no default, so a compiler that checks enum switches can report a new tool without
// a case here. The return after it covers values outside the enum.
QString LocalToolRules::transform(const QString& text, LocalEditingTool tool) const {
    using T = LocalEditingTool;
    switch (tool) {
        // Letters and spaces.
        case T::collapseSpaces:
            return replacePattern(text, QStringLiteral("[ \\t]+"), QStringLiteral(" "));
        case T::trimLines:
            return mapLines(text, [](const QString& line) { return trimmed(line); });
        case T::removeAllSpaces:
            return replacePattern(text, QStringLiteral("[ \\t]+"), QString());
        case T::normalizeKoreanSpacing:
            return normalizedKoreanSpacing(text);
        case T::lowercaseEnglish:
            // Full Unicode case mapping: accented Latin, Greek and Cyrillic letters change too,
            // while Hangul has no case and stays.
            return text.toLower();
        case T::uppercaseEnglish:
            return text.toUpper();
        case T::capitalizeSentences:
            return LocalTextTransforms::capitalizedSentences(text);
        case T::removeEmoji:
            return withoutEmoji(text);

        // Lines and lists.
        case T::collapseBlankLines:
            // Needs at least three line feeds, that is two blank lines; a single blank line does
            // not match and remains.
            return replacePattern(text, QStringLiteral("\\n[ \\t]*\\n(?:[ \\t]*\\n)+"),
                                  QStringLiteral("\n\n"));
        case T::removeBlankLines: {
            QStringList kept = lines(text);
            kept.removeIf([](const QString& line) { return isBlank(line); });
            return joinLines(kept);
        }
        case T::joinLines:
            return joinedLines(text);
        case T::splitSentences:
            // The look-behind leaves the mark in place, and the white space it demands keeps
            // "3.14" together. "\s+" takes line breaks too, so a blank line after a sentence
            // becomes one break.
            return replacePattern(text, QStringLiteral("(?<=[.!?。！？])\\s+"), QStringLiteral("\n"));
        case T::pdfCleanup:
            return cleanupPDFText(text);
        case T::bulletList:
            return markedLines(text, QStringLiteral("• "));
        case T::squareList:
            return markedLines(text, QStringLiteral("□ "));
        case T::circleList:
            return markedLines(text, QStringLiteral("○ "));
        case T::dashList:
            return markedLines(text, QStringLiteral("- "));
        case T::referenceList:
            return markedLines(text, QStringLiteral("※ "));
        case T::asteriskList:
            return markedLines(text, QStringLiteral("* "));
        case T::numberedList:
            return numberedLines(text);
        case T::quoteLines:
            return prefixedNonEmptyLines(text, QStringLiteral("> "));
        case T::indentLines:
            return prefixedNonEmptyLines(text, QStringLiteral("　"));

        // Numbers, dates and amounts.
        case T::addThousandsSeparators:
            // Four digits are enough, so with comma grouping 2024 becomes 2,024. Runs touching a
            // comma are skipped, which leaves numbers that are already grouped alone.
            return replaceMatches(text, QStringLiteral("(?<![\\d,])\\d{4,}(?![\\d,])"),
                                  [this](const QString& run) { return groupedDigits(run); });
        case T::removeNumberSeparators:
            // The look-arounds consume no digits, so one pass clears both commas of "1,234,567";
            // the comma in "a, b" has no digits beside it and stays.
            return replacePattern(text, QStringLiteral("(?<=\\d),(?=\\d)"), QString());
        case T::normalizePhoneNumbers:
            return normalizedPhoneNumbers(text);
        case T::extractNumbers:
            // Numbers keep their sign, commas and points, one to a line: "1,200원 -3.5%" gives
            // "1,200" and "-3.5". Without any number the result is empty.
            return matches(text, QStringLiteral("[-+]?\\d[\\d,.]*")).join(QLatin1Char('\n'));
        case T::arabicToCircled:
            return circledNumbers(text);
        case T::koreanMoney:
            return koreanMoneyText(text);
        case T::circledToArabic:
            return LocalTextTransforms::circledToArabic(text);
        case T::fullAge:
            return appendFullAge(text);
        case T::officialDate:
            return convertOfficialDates(text);
        case T::changeAnalysis:
            return analyzeChange(text);

        // Symbols.
        case T::straightQuotes:
            return straightenedQuotes(text);
        case T::smartQuotes:
            return smartQuotes(text);
        case T::normalizeDashes:
            return replacePattern(text, QStringLiteral("[‐‑‒–—―−]"), QStringLiteral("-"));
        case T::normalizeEllipsis:
            // Two dots are left alone; three or more, or several "…" in a row, become one "…".
            return replacePattern(text, QStringLiteral("(?:\\.{3,}|…+)"), QStringLiteral("…"));
        case T::removeRepeatedPunctuation:
            // The back-reference demands the same mark again: "!!!" becomes "!" while "?!" stays.
            // Three dots shrink to one.
            return replacePattern(text, QStringLiteral("([!?！？,.])\\1+"), QStringLiteral("\\1"));
        case T::normalizeBrackets:
            return normalizedBrackets(text);
        case T::wrapParentheses:
            return wrapped(text, QStringLiteral("("), QStringLiteral(")"));
        case T::wrapCornerQuotes:
            return wrapped(text, QStringLiteral("「"), QStringLiteral("」"));
        case T::removeSymbols:
            // The tab is not in \p{Zs} and combining marks are not in \p{L}, so both are removed
            // along with the symbols.
            return replacePattern(text, QStringLiteral("[^\\p{L}\\p{N}\\p{Zs}\\n\\r.,!?;:'\"()\\[\\]가-힣]"),
                                  QString());

        // Conversions and line order.
        case T::tabsToSpaces:
            // The copy is needed because replace works in place. A tab becomes four spaces
            // whatever its column.
            return QString(text).replace(QLatin1Char('\t'), QStringLiteral("    "));
        case T::spacesToTabs:
            // Matches run from the left without overlap, so six spaces give a tab and two spaces.
            return replacePattern(text, QStringLiteral(" {4}"), QStringLiteral("\t"));
        case T::fullWidthToHalfWidth:
            return widthConverted(text, false);
        case T::halfWidthToFullWidth:
            return widthConverted(text, true);
        case T::sortLines:
            return sortedNonemptyLines(text, false);
        case T::sortLinesDescending:
            return sortedNonemptyLines(text, true);
        case T::removeDuplicateLines:
            return withoutDuplicateLines(text);
        case T::reverseLines:
            return reversedLines(text);

        case T::normalizeBibleReferences:
            // Tested before the call because the function may be unset; then, or when it gives no
            // result, the text is returned as it came.
            if (m_normalizeBibleReferences) {
                if (std::optional<QString> normalized = m_normalizeBibleReferences(text))
                    return *normalized;
            }
            return text;

        // Run by other roads: the AI follow-ups, the date insertions and the two reports.
        case T::applyParentheticalSuggestions:
        case T::applyPurpleAIRevision:
        case T::todayDate:
        case T::nextWeekRange:
        case T::nextMonthRange:
        case T::estimateSermonTime:
        case T::auditBibleReferences:
            return text;
    }
    return text;
}

// Gives the text for the three date tools, worked out from today; none tells the caller that the
// tool is not an insertion.
std::optional<QString> LocalToolRules::insertionText(LocalEditingTool tool) const {
    switch (tool) {
        case LocalEditingTool::todayDate:
            return officialdates::officialDateText(today());
        case LocalEditingTool::nextWeekRange:
            return officialdates::nextWeekRange(today());
        case LocalEditingTool::nextMonthRange:
            return officialdates::nextMonthRange(today());
        default:
            return std::nullopt;
    }
}

QString LocalToolRules::officialDateString(const QDateTime& date) const {
    // The zone is applied before the date is taken, since the day depends on it: 1 January 16:00
    // UTC is already 2 January in UTC+9.
    return officialdates::officialDateText(date.toTimeZone(m_timeZone).date());
}

// Drops blank lines, then sorts the rest by the collation of m_locale rather than by code point.
QString LocalToolRules::sortedNonemptyLines(const QString& text, bool descending) const {
    QStringList kept = lines(text);
    kept.removeIf([](const QString& line) { return isBlank(line); });
    const QCollator collator = unicode::localizedStandardCollator(m_locale);
    // Stable, so lines the collator finds equal keep their order in both directions; descending is
    // therefore not always the exact reverse of ascending. The comparison must stay strict, as the
    // sort requires.
    std::stable_sort(kept.begin(), kept.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return descending ? order > 0 : order < 0;
    });
    return joinLines(kept);
}

QStringList LocalToolRules::matches(const QString& text, const QString& pattern) {
    // The namespace is needed: an unqualified call would find this method itself and recurse
    // without end.
    return localtext::matches(text, pattern);
}

QString LocalToolRules::smartQuotes(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Double and single quotes alternate between opening and closing independently, and the state
    // carries on across line breaks: `"a" "b"` gives “a” “b”.
    bool doubleOpens = true;
    bool singleOpens = true;
    for (const TextRange& range : unicode::graphemeClusters(text)) {
        const QStringView character = QStringView(text).mid(range.location, range.length);
        if (character == u"\"") {
            out += doubleOpens ? u'“' : u'”';
            doubleOpens = !doubleOpens;
        } else if (character == u"'") {
            out += singleOpens ? u'‘' : u'’';
            singleOpens = !singleOpens;
        } else {
            out += character;
        }
    }
    return out;
}

QString LocalToolRules::widthConverted(const QString& text, bool toFullWidth) {
    QString out;
    out.reserve(text.size());
    // Single UTF-16 units suffice, since the converted ranges lie below U+10000; surrogates match
    // none of them and are copied.
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (toFullWidth) {
            // The space pairs with U+3000, which does not lie at the common offset, so it is
            // handled apart in both directions.
            if (unit == 0x20) {
                out += QChar(0x3000);
            } else if (unit >= 0x21 && unit <= 0x7E) {
                // The printable ASCII characters keep their order at a fixed distance: "A", 0x41,
                // plus 0xFEE0 is 0xFF21. The other direction subtracts the same offset.
                out += QChar(char16_t(unit + 0xFEE0));
            } else {
                out += c;
            }
        } else if (unit == 0x3000) {
            out += QChar(0x20);
        } else if (unit >= 0xFF01 && unit <= 0xFF5E) {
            out += QChar(char16_t(unit - 0xFEE0));
        } else {
            out += c;
        }
    }
    return out;
}

// Joins the wrapped lines of a paragraph with spaces and keeps the paragraph breaks: "a\nb\n\nc"
// becomes "a b\n\nc".
QString LocalToolRules::cleanupPDFText(const QString& text) {
    QString unified = text;
    // Must precede the replacement of lone "\r"; otherwise each "\r\n" would turn into two line
    // feeds and pass for a paragraph break.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // Only two line feeds side by side separate paragraphs. A line of spaces between them does
    // not, so "a\n \nb" is joined to "a b".
    QStringList paragraphs = unified.split(QStringLiteral("\n\n"));
    for (QString& paragraph : paragraphs) {
        QStringList kept;
        for (const QString& line : lines(paragraph)) {
            const QString t = trimmed(line);
            if (!t.isEmpty())
                kept.append(t);
        }
        paragraph = kept.join(QLatin1Char(' '));
    }
    QString out = paragraphs.join(QStringLiteral("\n\n"));
    out = replacePattern(out, QStringLiteral("[ \\t]+"), QStringLiteral(" "));
    // Joining can put a space before punctuation that began a line, and this takes it out.
    out = replacePattern(out, QStringLiteral("[ \\t]+([,.!?;:])"), QStringLiteral("\\1"));
    // Empty paragraphs at the start or end leave line feeds behind, which the final trim removes.
    return trimmedWithLineBreaks(out);
}

}  // namespace vm
