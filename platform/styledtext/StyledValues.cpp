/*
 * Gives the styled text values their hashes, conversions and list markers. The two StyledValueHash
 * operators serve tables of distinct values: the one for attributes sends each value through
 * hashValue, which comes back to the other for a paragraph style. Several hashes leave fields out,
 * which costs collisions but never separates equal values. List markers are built by replacing
 * each braced keyword of the format with the text placeholderText gives for the item number.
 */
#include "platform/styledtext/StyledValues.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vm {

namespace {

// Equal values must hash alike: 0.0 and -0.0 are equal.
size_t hashReal(double value, size_t seed) {
    return qHash(value == 0 ? 0.0 : value, seed);
}

size_t hashColor(const Color& color, size_t seed) {
    seed = qHashMulti(seed, int(color.space), color.patternName);
    for (double c : color.components) seed = hashReal(c, seed);
    return seed;
}

// Numbers are equal by value, whatever their kind, so they hash by value.
size_t hashNumber(const Number& number, size_t seed) {
    // Integers beyond 2^53 may round to the same double and collide; equality still compares two
    // integers exactly.
    return hashReal(number.toDouble(), seed);
}

size_t hashValue(const AttributeValue& value, size_t seed) {
    // The kind of value goes in first, so a link and a plain string with the same text start from
    // different seeds.
    seed = qHash(value.index(), seed);
    return std::visit(
        [seed](const auto& v) -> size_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Font>) {
                // Family and display names are left out, so fonts that differ only there share a
                // hash.
                return hashReal(v.pointSize, qHashMulti(seed, v.postScriptName, v.symbolicTraits));
            } else if constexpr (std::is_same_v<T, Color>) {
                return hashColor(v, seed);
            } else if constexpr (std::is_same_v<T, ParagraphStyle>) {
                // The style's hash takes no seed, so it is mixed in here; otherwise the key and
                // the attributes hashed before it would be lost.
                return StyledValueHash()(v) ^ seed;
            } else if constexpr (std::is_same_v<T, Number>) {
                return hashNumber(v, seed);
            } else if constexpr (std::is_same_v<T, NumberList>) {
                size_t h = qHash(v.size(), seed);
                for (const Number& n : v) h = hashNumber(n, h);
                return h;
            } else if constexpr (std::is_same_v<T, Url>) {
                return qHash(v.absoluteString, seed);
            } else if constexpr (std::is_same_v<T, QString>) {
                return qHash(v, seed);
            } else if constexpr (std::is_same_v<T, Shadow>) {
                // The colour is left out, so shadows differing only in colour collide.
                return hashReal(v.blurRadius, hashReal(v.offsetHeight, hashReal(v.offsetWidth, seed)));
            } else if constexpr (std::is_same_v<T, TextAttachment>) {
                // The size stands for the contents, which may be a whole picture.
                return qHashMulti(seed, v.fileName, v.contents.size());
            } else {
                return qHash(v.typeName, seed);
            }
        },
        value);
}

}  // namespace

size_t StyledValueHash::operator()(const ParagraphStyle& s) const {
    // Text blocks count only by their number, and tab and list options not at all. A field added
    // to ParagraphStyle may be missing here without harm, but nothing may go in that equality
    // ignores.
    size_t h = qHashMulti(0, s.alignment, s.baseWritingDirection, s.lineBreakMode, s.tabStops.size(),
                          s.textLists.size(), s.textBlocks.size());
    // The float factor is widened because a braced list needs a single element type.
    for (double d : {s.lineSpacing, s.paragraphSpacing, s.paragraphSpacingBefore, s.firstLineHeadIndent,
                     s.headIndent, s.tailIndent, s.minimumLineHeight, s.maximumLineHeight,
                     s.lineHeightMultiple, double(s.hyphenationFactor), s.defaultTabInterval}) {
        h = hashReal(d, h);
    }
    for (const TextTab& tab : s.tabStops) h = hashReal(tab.location, qHash(tab.alignment, h));
    for (const TextList& list : s.textLists) h = qHashMulti(h, list.markerFormat, list.startingItemNumber);
    return h;
}

size_t StyledValueHash::operator()(const Attributes& attributes) const {
    size_t h = qHash(attributes.size());
    // The chained hash depends on order, which works because QMap iterates in key order: equal
    // sets give the same sequence.
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        h = hashValue(it.value(), qHash(it.key(), h));
    return h;
}

std::optional<std::array<double, 4>> Color::srgbComponents() const {
    switch (space) {
        case Space::sRGB:
        case Space::calibratedRGB:
        case Space::deviceRGB:
            return components;
        case Space::gray:
            // Grey keeps its alpha in the second component: white 0.5 with alpha 0.8 becomes 0.5,
            // 0.5, 0.5, 0.8.
            return std::array<double, 4>{components[0], components[0], components[0], components[1]};
        case Space::pattern:
            return std::nullopt;
    }
    return std::nullopt;
}

CharacterSet CharacterSet::fromString(const QString& characters) {
    CharacterSet set;
    // Going through UCS-4 makes a surrogate pair one code point instead of two.
    for (char32_t cp : characters.toUcs4()) set.codePoints.append(cp);
    // unique removes only adjacent duplicates, so sorting must come first: "baab" becomes a, b.
    // The order also lets the default list comparison act as set equality.
    std::sort(set.codePoints.begin(), set.codePoints.end());
    set.codePoints.erase(std::unique(set.codePoints.begin(), set.codePoints.end()), set.codePoints.end());
    return set;
}

QByteArray CharacterSet::bitmapRepresentation() const {
    // Big-endian code points in ascending order: equal bytes exactly for equal sets.
    QByteArray out;
    out.reserve(codePoints.size() * 4);
    for (char32_t cp : codePoints) {
        // Four bytes per code point, high byte first: U+1F600 gives 00 01 F6 00.
        out.append(char((cp >> 24) & 0xFF));
        out.append(char((cp >> 16) & 0xFF));
        out.append(char((cp >> 8) & 0xFF));
        out.append(char(cp & 0xFF));
    }
    return out;
}

double Number::toDouble() const {
    if (const auto* i = std::get_if<qint64>(&value))
        return double(*i);
    return std::get<double>(value);
}

// A real is cut toward zero, so -2.7 gives -2. NaN and the infinities give 0.
qint64 Number::toInteger() const {
    if (const auto* i = std::get_if<qint64>(&value))
        return *i;
    const double d = std::get<double>(value);
    if (!std::isfinite(d))
        return 0;
    // Converting a double outside the qint64 range is undefined, so values from 9.2e18 on, just
    // under 2^63, are clamped before the cast; the negative side mirrors this.
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// A whole real prints without a point, so 3.0 gives "3", unlike shortestDecimal.
QString Number::stringValue() const {
    if (const auto* i = std::get_if<qint64>(&value))
        return QString::number(*i);
    const double d = std::get<double>(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

bool Number::operator==(const Number& other) const {
    // Two integers are compared without going through double, where 9007199254740993 and
    // 9007199254740992 would look equal. Mixed kinds compare as doubles, so 3 equals 3.0.
    if (isInteger() && other.isInteger())
        return std::get<qint64>(value) == std::get<qint64>(other.value);
    return toDouble() == other.toDouble();
}

namespace {

// Counts a to z, then aa, ab and so on; zero and negative numbers fall back to digits.
QString alphabetic(qint64 n, char16_t first) {
    if (n <= 0)
        return QString::number(n);
    QString out;
    while (n > 0) {
        // The letters stand for 1 to 26 with no zero, hence the step down before each division.
        // For 28: 27 gives "b" and leaves 1, then 0 gives "a", so the result is "ab".
        --n;
        out.prepend(QChar(char16_t(first + n % 26)));
        n /= 26;
    }
    return out;
}

QString roman(qint64 n, bool upper) {
    // Numbers outside 1 to 3999 are written in decimal digits.
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const struct {
        int value;
        const char* text;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString out;
    // Taking the largest entry that fits works because the table descends and lists the
    // subtractive pairs: 1994 gives m, cm, xc, iv.
    for (const auto& entry : table) {
        while (n >= entry.value) {
            out += QLatin1String(entry.text);
            n -= entry.value;
        }
    }
    return upper ? out.toUpper() : out;
}

// The marker of one placeholder keyword, or nothing for an unknown keyword.
std::optional<QString> placeholderText(const QString& keyword, qint64 n) {
    if (keyword == u"decimal")
        return QString::number(n);
    // Pads to two digits: 7 gives "07", while 12 and 123 stay as they are.
    if (keyword == u"decimal-leading-zero")
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    if (keyword == u"lower-alpha" || keyword == u"lower-latin")
        return alphabetic(n, u'a');
    if (keyword == u"upper-alpha" || keyword == u"upper-latin")
        return alphabetic(n, u'A');
    if (keyword == u"lower-roman")
        return roman(n, false);
    if (keyword == u"upper-roman")
        return roman(n, true);
    if (keyword == u"octal")
        return QString::number(n, 8);
    if (keyword == u"lower-hexadecimal")
        return QString::number(n, 16);
    if (keyword == u"upper-hexadecimal")
        return QString::number(n, 16).toUpper();
    // From here on the keywords name fixed symbols, and the item number plays no part.
    if (keyword == u"disc")
        return QStringLiteral("\u2022");
    if (keyword == u"circle")
        return QStringLiteral("\u25E6");
    if (keyword == u"square")
        return QStringLiteral("\u25AA");
    if (keyword == u"hyphen")
        return QStringLiteral("\u2043");
    if (keyword == u"box")
        return QStringLiteral("\u25FB");
    if (keyword == u"check")
        return QStringLiteral("\u2713");
    if (keyword == u"diamond")
        return QStringLiteral("\u25C6");
    return std::nullopt;
}

}  // namespace

// Copies literal text and replaces each braced keyword in turn. For "{decimal}." and 3, the
// keyword yields "3", i moves to 9, and the tail adds the full stop.
QString TextList::marker(qint64 itemNumber) const {
    QString out;
    qsizetype i = 0;
    while (i < markerFormat.size()) {
        const qsizetype open = markerFormat.indexOf(u'{', i);
        if (open < 0)
            break;
        const qsizetype close = markerFormat.indexOf(u'}', open);
        // An opening brace without a closing one ends the search with i unmoved, so the tail copy
        // keeps that brace as literal text.
        if (close < 0)
            break;
        out += markerFormat.mid(i, open - i);
        const QString keyword = markerFormat.mid(open + 1, close - open - 1);
        // An unknown keyword vanishes together with its braces.
        out += placeholderText(keyword, itemNumber).value_or(QString());
        i = close + 1;
    }
    out += markerFormat.mid(i);
    return out;
}

// The keywords have no closing brace, so "{decimal" also matches "{decimal-leading-zero}". The
// match may lie anywhere in the format, and one numbered keyword is enough.
bool TextList::isOrdered() const {
    static const char* ordered[] = {"{decimal",           "{lower-alpha",      "{upper-alpha", "{lower-latin",
                                    "{upper-latin",       "{lower-roman",      "{upper-roman", "{octal",
                                    "{lower-hexadecimal", "{upper-hexadecimal"};
    for (const char* keyword : ordered) {
        if (markerFormat.contains(QLatin1String(keyword)))
            return true;
    }
    return false;
}

}  // namespace vm
