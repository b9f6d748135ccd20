#pragma once

// Character-level text services of the core: characters are extended grapheme clusters,
// measured in UTF-16 code units of the text.

#include <QString>
#include <QStringView>
#include <algorithm>

#include "platform/core/Unicode.h"

namespace vm::doctrine_text {

// True when the code unit is a character of its own (besides CR LF) that NFC leaves as it
// is and that never joins a neighbour: below U+0300, and precomposed Hangul syllables.
inline bool isSimpleCodeUnit(char16_t c) {
    return c < 0x300 || (c >= 0xAC00 && c <= 0xD7A3);
}

// White space or newline: U+0009 to U+000D, U+0085, and the categories Zs, Zl and Zp. A
// character is white space only when every scalar in it is.
bool isWhitespaceCharacter(QStringView character);

// Walks the characters of `text` in order, calling whitespace(offset, length) for each
// white-space character and other(offset, length) for every other one. Text made of simple
// code units only is walked without the grapheme-cluster breaker.
template <class Whitespace, class Other>
void forEachCharacter(const QString& text, Whitespace whitespace, Other other) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    if (!std::all_of(units, units + n, isSimpleCodeUnit)) {
        for (const TextRange& c : unicode::graphemeClusters(text)) {
            if (isWhitespaceCharacter(QStringView(text).mid(c.location, c.length))) {
                whitespace(c.location, c.length);
            } else {
                other(c.location, c.length);
            }
        }
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (!(c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0)) {
            other(i, 1);
        } else if (c == u'\r' && i + 1 < n && units[i + 1] == u'\n') {
            whitespace(i, 2);
            ++i;
        } else {
            whitespace(i, 1);
        }
    }
}

// Horizontal white space: U+0009 and the category Zs.
bool isHorizontalWhitespace(char16_t c);

// For every code unit, the lower-case form of that unit as a character of its own, or 0 when
// the form is longer than one code unit.
const char16_t* singleUnitLowercaseTable();

// Appends the full lower-case form of one character, without locale (U+0130 becomes two
// code units).
void appendLowercase(QString& out, QStringView character);

}  // namespace vm::doctrine_text
