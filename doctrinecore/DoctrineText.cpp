/*
 * White-space tests and lower-casing that work on one character at a time, where a character may
 * span several UTF-16 code units.
 */
#include "doctrinecore/DoctrineText.h"

#include <QChar>
#include <array>

namespace vm::doctrine_text {

bool isWhitespaceCharacter(QStringView character) {
    if (character.size() == 1)
        return QChar::isSpace(character.front().unicode());
    // Surrogate pairs are joined into one scalar before the test; an unpaired surrogate is tested
    // by its own value.
    for (qsizetype i = 0; i < character.size(); ++i) {
        char32_t scalar = character[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < character.size() && character[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(character[i].unicode(), character[i + 1].unicode());
            ++i;
        }
        if (!QChar::isSpace(scalar))
            return false;
    }
    // An empty view also ends here and counts as white space.
    return true;
}

bool isHorizontalWhitespace(char16_t c) {
    return c == u'\t' || QChar::category(c) == QChar::Separator_Space;
}

// Looked up instead of building a string per character.
const char16_t* singleUnitLowercaseTable() {
    // Built once, on the first call, by lower-casing all 65,536 code units; later calls only
    // return the pointer.
    static const std::array<char16_t, 0x10000> table = [] {
        std::array<char16_t, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const QString lower = QString(QChar(static_cast<char16_t>(c))).toLower();
            t[c] = lower.size() == 1 ? lower.front().unicode() : 0;
        }
        return t;
    }();
    return table.data();
}

void appendLowercase(QString& out, QStringView character) {
    if (character.size() == 1) {
        const char16_t lower = singleUnitLowercaseTable()[character.front().unicode()];
        // Zero marks a longer form, but U+0000 also maps to zero, so it is told apart here.
        if (lower != 0 || character.front().unicode() == 0) {
            out.append(QChar(lower));
            return;
        }
    }
    out.append(character.toString().toLower());
}

}  // namespace vm::doctrine_text
