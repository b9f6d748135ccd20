#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <optional>
#include <variant>

namespace vm {

// A colour as styled text keeps it: a colour space and its components. Only RGB and grey
// spaces convert to sRGB; a pattern colour has no sRGB form.
struct Color {
    enum class Space { sRGB, calibratedRGB, deviceRGB, gray, pattern };

    Space space = Space::sRGB;
    // RGB spaces: red, green, blue, alpha. Grey: white, alpha. Pattern: unused.
    std::array<double, 4> components{0, 0, 0, 1};
    QString patternName;  // names the pattern image of a pattern colour

    static Color srgb(double r, double g, double b, double a = 1.0) {
        return {Space::sRGB, {r, g, b, a}, {}};
    }
    static Color calibrated(double r, double g, double b, double a = 1.0) {
        return {Space::calibratedRGB, {r, g, b, a}, {}};
    }
    static Color gray(double white, double a = 1.0) { return {Space::gray, {white, a, 0, 0}, {}}; }
    static Color pattern(QString name) { return {Space::pattern, {0, 0, 0, 1}, std::move(name)}; }

    // Red, green, blue and alpha in sRGB, or nothing for a colour that cannot be converted.
    // The RGB spaces are taken as sRGB as they stand, so a colour keeps its components
    // through every writer.
    std::optional<std::array<double, 4>> srgbComponents() const;

    bool operator==(const Color&) const = default;
};

// A set of Unicode code points (a tab's column terminators).
struct CharacterSet {
    QList<char32_t> codePoints;  // ascending, unique

    static CharacterSet fromString(const QString& characters);
    // A byte form that is equal exactly for equal sets.
    QByteArray bitmapRepresentation() const;
    bool operator==(const CharacterSet&) const = default;
};

// A number attribute: an integer or a real, equal when the values are equal.
struct Number {
    std::variant<qint64, double> value = qint64(0);

    Number() = default;
    Number(int v) : value(qint64(v)) {}
    Number(qint64 v) : value(v) {}
    Number(double v) : value(v) {}

    bool isInteger() const { return std::holds_alternative<qint64>(value); }
    double toDouble() const;
    qint64 toInteger() const;
    // The number's own string: decimal digits for an integer, the shortest form for a real.
    QString stringValue() const;
    bool operator==(const Number& other) const;
};

// A font as styled text holds it: its names, point size and symbolic traits.
struct Font {
    // Symbolic trait bits, as the original's font descriptors number them.
    static constexpr quint32 italicTrait = 1u << 0;
    static constexpr quint32 boldTrait = 1u << 1;
    static constexpr quint32 expandedTrait = 1u << 5;
    static constexpr quint32 condensedTrait = 1u << 6;
    static constexpr quint32 monoSpaceTrait = 1u << 10;

    QString postScriptName;
    QString familyName;
    QString displayName;
    double pointSize = 12.0;
    quint32 symbolicTraits = 0;

    bool isBold() const { return symbolicTraits & boldTrait; }
    bool isItalic() const { return symbolicTraits & italicTrait; }
    bool operator==(const Font&) const = default;
};

// Alignment values as the original numbers them.
enum class TextAlignment : qint64 { left = 0, right = 1, center = 2, justified = 3, natural = 4 };

// One tab stop: alignment, location in points and its options.
struct TextTab {
    static inline const QString columnTerminatorsOption =
        QStringLiteral("NSTabColumnTerminatorsAttributeName");

    using OptionValue = std::variant<CharacterSet, QString, Number>;

    qint64 alignment = qint64(TextAlignment::left);
    double location = 0;
    QMap<QString, OptionValue> options;

    bool operator==(const TextTab&) const = default;
};

// A list a paragraph belongs to: the marker format ("{decimal}." and the like) and the
// number of its first item.
struct TextList {
    QString markerFormat;
    qint64 startingItemNumber = 1;
    qint64 listOptions = 0;

    // The marker text of the item with this number, e.g. "3." for "{decimal}." and 3.
    QString marker(qint64 itemNumber) const;
    // True for numbered formats (decimal, alphabetic, roman).
    bool isOrdered() const;
    bool operator==(const TextList&) const = default;
};

// A block a paragraph lies in: only table cells are read, so that they can be refused.
struct TextBlock {
    QString kind = QStringLiteral("table cell");
    bool operator==(const TextBlock&) const = default;
};

struct ParagraphStyle {
    qint64 alignment = qint64(TextAlignment::natural);
    qint64 baseWritingDirection = -1;  // natural
    quint64 lineBreakMode = 0;         // word wrapping
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double lineHeightMultiple = 0;
    float hyphenationFactor = 0;
    double defaultTabInterval = 0;
    QList<TextTab> tabStops;
    QList<TextList> textLists;
    QList<TextBlock> textBlocks;

    bool operator==(const ParagraphStyle&) const = default;
};

struct Shadow {
    double offsetWidth = 0;
    double offsetHeight = 0;
    double blurRadius = 0;
    std::optional<Color> color;
    bool operator==(const Shadow&) const = default;
};

// An attached object (a picture or a file) standing at an object replacement character.
struct TextAttachment {
    QString fileName;
    QByteArray contents;
    bool operator==(const TextAttachment&) const = default;
};

// A link given as a URL (as opposed to a plain string).
struct Url {
    QString absoluteString;
    bool operator==(const Url&) const = default;
};

// A value of an attribute no reader here produces, carried by name so it can be refused.
struct OpaqueValue {
    QString typeName;
    QByteArray data;
    bool operator==(const OpaqueValue&) const = default;
};

using NumberList = QList<Number>;

using AttributeValue = std::variant<Font, Color, ParagraphStyle, Number, NumberList, Url, QString, Shadow,
                                    TextAttachment, OpaqueValue>;

// One stretch's attributes: the original's key strings to values. Equality is the
// dictionary equality of the original: same keys, equal values.
using Attributes = QMap<QString, AttributeValue>;

// The attribute keys, as the original spells them.
namespace attr {
inline const QString font = QStringLiteral("NSFont");
inline const QString paragraphStyle = QStringLiteral("NSParagraphStyle");
inline const QString foregroundColor = QStringLiteral("NSColor");
inline const QString backgroundColor = QStringLiteral("NSBackgroundColor");
inline const QString underlineStyle = QStringLiteral("NSUnderline");
inline const QString underlineColor = QStringLiteral("NSUnderlineColor");
inline const QString strikethroughStyle = QStringLiteral("NSStrikethrough");
inline const QString strikethroughColor = QStringLiteral("NSStrikethroughColor");
inline const QString strokeColor = QStringLiteral("NSStrokeColor");
inline const QString strokeWidth = QStringLiteral("NSStrokeWidth");
inline const QString kern = QStringLiteral("NSKern");
inline const QString baselineOffset = QStringLiteral("NSBaselineOffset");
inline const QString obliqueness = QStringLiteral("NSObliqueness");
inline const QString expansion = QStringLiteral("NSExpansion");
inline const QString superscript = QStringLiteral("NSSuperScript");
inline const QString ligature = QStringLiteral("NSLigature");
inline const QString verticalGlyphForm = QStringLiteral("CTVerticalForms");
inline const QString writingDirection = QStringLiteral("NSWritingDirection");
inline const QString link = QStringLiteral("NSLink");
inline const QString shadow = QStringLiteral("NSShadow");
inline const QString attachment = QStringLiteral("NSAttachment");
}  // namespace attr

// Hashes that agree with the equality of attribute sets and paragraph styles, for tables
// that keep each distinct one once.
struct StyledValueHash {
    size_t operator()(const ParagraphStyle& style) const;
    size_t operator()(const Attributes& attributes) const;
};

// The object replacement character an attachment stands at.
inline constexpr char16_t attachmentCharacter = u'\uFFFC';

}  // namespace vm
