/*
 * Changes sentence capitals and circled numbers, and does the arithmetic and number formatting for
 * a report on a change. The functions share no state; finiteChange yields the figures and
 * compactNumber turns such figures into text.
 */
#include "Vellumark/tools/LocalTextTransforms.h"

#include <unicode/uchar.h>
#include <QRegularExpression>
#include <cmath>

#include "platform/core/Unicode.h"

namespace vm::LocalTextTransforms {

QString capitalizedSentences(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool capitalizeNext = true;
    for (const TextRange& range : unicode::graphemeClusters(text)) {
        const QString character = text.mid(range.location, range.length);
        // Uppercasing can lengthen a character, as "ß" becomes "SS", so the result is appended
        // rather than written in place.
        out += capitalizeNext ? character.toUpper() : character;
        if (character == u"." || character == u"!" || character == u"?" || character == u"\n") {
            capitalizeNext = true;
        } else if (u_isUAlphabetic(static_cast<UChar32>(character.toUcs4().value(0)))) {
            capitalizeNext = false;
        }
    }
    return out;
}

QString circledToArabic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x2460 && unit <= 0x2473) {
            out += QString::number(unit - 0x2460 + 1);
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<FiniteChange> finiteChange(double from, double to) {
    if (!std::isfinite(from) || !std::isfinite(to))
        return std::nullopt;
    const double difference = to - from;
    if (!std::isfinite(difference))
        return std::nullopt;
    // A zero start allows no division, but the difference is still valid and is returned without a
    // rate.
    if (from == 0)
        return FiniteChange{difference, std::nullopt};
    // Dividing by |from| makes the rate follow the sign of the difference: -50 to -25 gives 25 /
    // 50 * 100 = +50.
    const double rate = difference / std::fabs(from) * 100.0;
    if (!std::isfinite(rate))
        return std::nullopt;
    return FiniteChange{difference, rate};
}

QString compactNumber(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("계산 불가");
    if (value == std::trunc(value)) {
        // 2^63 is the first whole value past the 64-bit range.
        if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
            // Converting a double outside the 64-bit range is undefined, so larger whole values
            // take the floating-point text below.
            return QString::number(static_cast<qint64>(value));
        }
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    QString text = QString::asprintf("%.2f", value);  // the C locale: "." as decimal point
    static const QRegularExpression trailingZeros(QStringLiteral("0+$"));
    static const QRegularExpression trailingPoint(QStringLiteral("\\.$"));
    // Two decimals are present here, so the point stops this from eating zeros of the whole part:
    // 99.999 goes "100.00", "100.", "100".
    text.replace(trailingZeros, QString());
    text.replace(trailingPoint, QString());
    // Small negative values round to "-0.00" and arrive here as "-0".
    if (text == u"-0")
        return QStringLiteral("0");
    return text;
}

}  // namespace vm::LocalTextTransforms
