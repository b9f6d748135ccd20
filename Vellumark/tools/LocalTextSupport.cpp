/*
 * Supplies the string primitives of the text and number rules: pattern replacement and search,
 * line splitting, trimming, and finding and reading numbers. The pattern functions compile through
 * one helper and so share its options, and both trimming functions run one template with different
 * predicates. Nothing is kept between calls. numberCharacters accepts far more than integerReading
 * can read, so a caller that joins its result and reads it must expect none.
 */
#include "Vellumark/tools/LocalTextSupport.h"

#include <unicode/uchar.h>
#include <QRegularExpression>

#include "platform/core/Unicode.h"

namespace vm::localtext {

namespace {

QRegularExpression compiled(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Works on code points, so a surrogate pair reaches `strip` whole. When all of the text is
// stripped, first meets last and the result is empty.
template <class Predicate>
QString trimmedBy(const QString& text, Predicate strip) {
    const QList<uint> scalars = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    while (first < last && strip(scalars[first])) ++first;
    while (last > first && strip(scalars[last - 1])) --last;
    if (first == 0 && last == scalars.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData() + first), last - first);
}

}  // namespace

QString replacePattern(const QString& text, const QString& pattern, const QString& replacement) {
    const QRegularExpression re = compiled(pattern);
    if (!re.isValid())
        return text;
    // QString::replace changes its object, so it works on a copy and the caller's text stays
    // intact.
    QString out = text;
    return out.replace(re, replacement);
}

QString replaceMatches(const QString& text, const QString& pattern,
                       const std::function<QString(const QString&)>& f) {
    const QRegularExpression re = compiled(pattern);
    if (!re.isValid())
        return text;
    QString out;
    out.reserve(text.size());
    // `copied` marks the end of the last match; the text between there and the next match is taken
    // over as it is. Results of `f` are not searched again, and without a match the final append
    // copies the whole text.
    qsizetype copied = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        out += f(m.captured());
        copied = m.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

QStringList matches(const QString& text, const QString& pattern) {
    QStringList found;
    const QRegularExpression re = compiled(pattern);
    if (!re.isValid())
        return found;
    auto it = re.globalMatch(text);
    while (it.hasNext()) found.append(it.next().captured());
    return found;
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespace(char32_t c) {
    // The space separators include the no-break space U+00A0 and the full-width space U+3000, so
    // trimming removes those too.
    return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

QStringList lines(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Testing single UTF-16 units is enough: the line breaks all lie below U+10000 and no
        // surrogate equals one.
        if (isLineBreak(text.at(i).unicode())) {
            out.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(text.mid(start));
    return out;
}

QString joinLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

QString trimmed(const QString& text) {
    return trimmedBy(text, [](char32_t c) { return isWhitespace(c); });
}

QString trimmedWithLineBreaks(const QString& text) {
    return trimmedBy(text, [](char32_t c) { return isWhitespace(c) || isLineBreak(c); });
}

bool isBlank(const QString& line) {
    return trimmed(line).isEmpty();
}

QStringList numberCharacters(const QString& text) {
    QStringList out;
    for (const TextRange& cluster : unicode::graphemeClusters(text)) {
        const QStringView view = QStringView(text).mid(cluster.location, cluster.length);
        // The first code point decides, but the whole cluster is appended, combining marks
        // included. "½", "①" and "三" count as number characters as well.
        const char32_t first = view.toUcs4().value(0);
        if (u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE)
            out.append(view.toString());
    }
    return out;
}

std::optional<qint64> integerReading(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // toLongLong would ignore white space around the number, so the digits are checked before it
    // runs.
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Parsed with the sign, so that the lowest 64-bit value is still readable; a number out of
    // range clears `ok`.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace vm::localtext
