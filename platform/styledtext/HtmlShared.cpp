/*
 * Reads small pieces of CSS text into typed values, and maps list marker formats to CSS keywords
 * and back. A style string is first split into pairs by parseCssDeclarations; the values in those
 * pairs still carry their quotes and escapes, which is the form the font, length, colour and
 * list-style parsers take. The functions keep nothing between calls except constant lookup tables,
 * so they can be called in any order. A length, colour or list style that cannot be read comes
 * back as an empty optional, which lets a caller tell it from a real zero or black.
 */
#include "platform/styledtext/HtmlShared.h"

#include <QHash>

namespace vm::styled {

QList<std::pair<QString, QString>> parseCssDeclarations(const QString& css) {
    QList<std::pair<QString, QString>> out;
    QString current;
    QChar quote;
    auto commit = [&] {
        const qsizetype colon = current.indexOf(u':');
        // Splits at the first colon only, so later colons stay in the value. A piece without a
        // colon, or with the colon as its first character, is dropped, which also covers the empty
        // piece after a trailing semicolon.
        if (colon > 0) {
            out.append({current.left(colon).trimmed().toLower(), current.mid(colon + 1).trimmed()});
        }
        current.clear();
    };
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css[i];
        if (!quote.isNull()) {
            current.append(c);
            // Copies the escaped character along with its backslash, so an escaped quote does not
            // end the string. The escape itself stays in the value for parseFontFamilies to
            // resolve.
            if (c == u'\\' && i + 1 < css.size()) {
                current.append(css[++i]);
            } else if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == u'"' || c == u'\'')
            quote = c;
        if (c == u';') {
            commit();
            continue;
        }
        current.append(c);
    }
    // The last declaration needs no semicolon, so what is left over is committed here.
    commit();
    return out;
}

QStringList parseFontFamilies(const QString& value) {
    QStringList out;
    QString current;
    QChar quote;
    bool quoted = false;
    auto commit = [&] {
        // Blanks inside quotes belong to the name, so only an unquoted name is trimmed.
        const QString name = quoted ? current : current.trimmed();
        if (!name.isEmpty())
            out.append(name);
        current.clear();
        quoted = false;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (!quote.isNull()) {
            if (c == u'\\' && i + 1 < value.size()) {
                current.append(value[++i]);
            } else if (c == quote) {
                quote = QChar();
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            quoted = true;
            // Drops whatever came before the quote, such as the blank after a comma. Once the
            // quote closes, text up to the next comma is ignored because quoted stays set until
            // commit.
            current.clear();
        } else if (c == u',') {
            commit();
        } else if (!quoted) {
            current.append(c);
        }
    }
    commit();
    static const QStringList generic = {"serif",   "sans-serif", "monospace",    "cursive",
                                        "fantasy", "system-ui",  "-apple-system"};
    QStringList names;
    for (const QString& name : out) {
        // Generic families name no actual font and are left out, quoted or not, so the result can
        // be empty even when the value is not.
        if (!generic.contains(name.toLower()))
            names.append(name);
    }
    return names;
}

// With a fontSize of 12, "1.5em" and "150%" both give 18, while "18px", "18pt" and "18" give 18
// whatever the font size. An unknown unit stays in the string and makes the number conversion
// fail.
std::optional<double> parseCssLength(const QString& value, double fontSize) {
    QString v = value.trimmed().toLower();
    double factor = 1.0;
    if (v.endsWith(QLatin1String("px")) || v.endsWith(QLatin1String("pt"))) {
        v.chop(2);
    } else if (v.endsWith(QLatin1String("em"))) {
        v.chop(2);
        factor = fontSize;
    } else if (v.endsWith(u'%')) {
        v.chop(1);
        factor = fontSize / 100.0;
    }
    bool ok = false;
    const double number = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return std::clamp(number * factor, -1.0e6, 1.0e6);
}

std::optional<Color> parseCssColor(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v.isEmpty())
        return std::nullopt;
    if (v.startsWith(u'#')) {
        const QString hex = v.mid(1);
        bool ok = false;
        const uint n = hex.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        if (hex.size() == 3) {
            // Multiplying a hex digit by 17 repeats it, as the short form requires: in #f80 the 8
            // becomes 136, which is 0x88.
            return Color::srgb(((n >> 8) & 0xF) * 17 / 255.0, ((n >> 4) & 0xF) * 17 / 255.0,
                               (n & 0xF) * 17 / 255.0);
        }
        if (hex.size() == 6)
            return Color::srgb(((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0);
        return std::nullopt;
    }
    if (v.startsWith(QLatin1String("rgb"))) {
        const qsizetype open = v.indexOf(u'(');
        const qsizetype close = v.indexOf(u')');
        if (open < 0 || close < open)
            return std::nullopt;
        const QStringList parts = v.mid(open + 1, close - open - 1).split(u',');
        if (parts.size() < 3)
            return std::nullopt;
        // Alpha starts at 1, so a colour with three parts is opaque.
        double c[4] = {0, 0, 0, 1};
        for (int i = 0; i < std::min<qsizetype>(parts.size(), 4); ++i) {
            QString part = parts[i].trimmed();
            bool ok = false;
            double number;
            if (part.endsWith(u'%')) {
                part.chop(1);
                number = part.toDouble(&ok) / 100.0;
            } else {
                number = part.toDouble(&ok);
                // Plain colour channels run from 0 to 255 but alpha is already a fraction, so only
                // the first three are divided. A percentage is divided by 100 in any position:
                // "50%" gives 0.5.
                if (i < 3)
                    number /= 255.0;
            }
            if (!ok || !std::isfinite(number))
                return std::nullopt;
            c[i] = std::clamp(number, 0.0, 1.0);
        }
        return Color::srgb(c[0], c[1], c[2], c[3]);
    }
    static const QHash<QString, uint> names = {
        {"black", 0x000000},   {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x008000},
        {"blue", 0x0000FF},    {"gray", 0x808080},   {"grey", 0x808080},   {"yellow", 0xFFFF00},
        {"purple", 0x800080},  {"orange", 0xFFA500}, {"silver", 0xC0C0C0}, {"maroon", 0x800000},
        {"navy", 0x000080},    {"teal", 0x008080},   {"lime", 0x00FF00},   {"aqua", 0x00FFFF},
        {"fuchsia", 0xFF00FF}, {"olive", 0x808000}};
    if (auto it = names.constFind(v); it != names.constEnd()) {
        const uint n = it.value();
        return Color::srgb(((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0);
    }
    return std::nullopt;
}

// The Latin and alpha spellings share one format, so lower-latin comes back from listStyleOfMarker
// as lower-alpha. Other keywords, "none" included, give no format.
std::optional<QString> markerFormatOfListStyle(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == u"decimal")
        return QStringLiteral("{decimal}.");
    if (v == u"lower-alpha" || v == u"lower-latin")
        return QStringLiteral("{lower-alpha}.");
    if (v == u"upper-alpha" || v == u"upper-latin")
        return QStringLiteral("{upper-alpha}.");
    if (v == u"lower-roman")
        return QStringLiteral("{lower-roman}.");
    if (v == u"upper-roman")
        return QStringLiteral("{upper-roman}.");
    if (v == u"disc")
        return QStringLiteral("{disc}");
    if (v == u"circle")
        return QStringLiteral("{circle}");
    if (v == u"square")
        return QStringLiteral("{square}");
    return std::nullopt;
}

QString listStyleOfMarker(const QString& markerFormat) {
    static const char* keywords[] = {"decimal",     "lower-alpha", "upper-alpha", "lower-roman",
                                     "upper-roman", "disc",        "circle",      "square"};
    for (const char* keyword : keywords) {
        // Looks for the keyword with its braces anywhere in the format, so punctuation around it
        // does not matter: "{decimal}." gives decimal. A format without a known keyword falls back
        // to disc.
        if (markerFormat.contains(u'{' + QLatin1String(keyword) + u'}'))
            return QLatin1String(keyword);
    }
    return QStringLiteral("disc");
}

QStringList defaultHTMLFontNames() {
    return {QStringLiteral("Times-Roman"), QStringLiteral("Times"), QStringLiteral("Times Roman")};
}

}  // namespace vm::styled
