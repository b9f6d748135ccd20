/*
 * Table tests for two checks around writing into a Pages document. verifiesInsertion decides from
 * the states before and after whether a replacement really landed, and uniqueExactRange whether a
 * saved range still marks the one place where a text occurs. The first is lenient about line
 * endings and normalisation; the second compares exactly.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesOperationSafety.h"

using namespace vm;
using namespace vm::PagesOperationSafety;

namespace {
PagesSelectionState state(const QString& text, TextRange range = {0, 0},
                          const QString& title = QStringLiteral("설교.pages")) {
    return PagesSelectionState{{100, title, std::nullopt}, range, text};
}
}  // namespace

TEST(VerifiesInsertion, Cases) {
    const QString han = QStringLiteral("\uD55C");
    const QString hanDecomposed = QStringLiteral("\u1112\u1161\u11AB");
    // The wanted text is the old one with the range replaced: abc def with {4, 3} and xyz gives
    // abc xyz. In a, CR, LF, b the b is at 3, so ranges count both line-end characters. Replacing
    // def by def looks the same whether or not it was written, so it cannot be verified.
    struct Case {
        const char* name;
        PagesSelectionState before, after;
        QString replacement;
        bool verified;
    } cases[] = {
        {"plain replacement", state("abc def", {4, 3}), state("abc xyz"), QStringLiteral("xyz"), true},
        {"only part landed", state("abc def", {4, 3}), state("abc xy"), QStringLiteral("xyz"), false},
        {"title changed", state("abc def", {4, 3}), state("abc xyz", {}, QStringLiteral("다른 문서")),
         QStringLiteral("xyz"), false},
        {"same text never verifies", state("abc def", {4, 3}), state("abc def"), QStringLiteral("def"),
         false},
        {"CR from Pages, LF written", state("a\rb", {2, 1}), state("a\rx\ry"), QStringLiteral("x\ny"), true},
        {"CR LF in the document", state("a\r\nb", {3, 1}), state("a\nx"), QStringLiteral("x"), true},
        {"decomposed written, stored precomposed", state("ab", {1, 1}), state("a" + han), hanDecomposed,
         true},
        {"range past the end", state("abc", {2, 5}), state("abx"), QStringLiteral("x"), false},
        {"negative location", state("abc", {-1, 1}), state("xabc"), QStringLiteral("x"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verifiesInsertion(c.before, c.after, c.replacement), c.verified) << c.name;
    }
}

TEST(UniqueExactRange, Cases) {
    // In aaa the text aa occurs at 0 and at 1, so the saved range is ambiguous even though it
    // matches. A range comes back only if it lies inside the document, holds the text and has no
    // rival.
    struct Case {
        QString text, document;
        TextRange saved;
        std::optional<TextRange> expected;
    } cases[] = {
        {"aa", "aaa", {0, 2}, std::nullopt},  // the overlapping occurrence at 1 counts
        {"ab", "abcab", {3, 2}, std::nullopt},
        {"ab", "xaby", {1, 2}, TextRange{1, 2}},
        {"", "xaby", {1, 0}, std::nullopt},
        {"ab", "xaby", {2, 2}, std::nullopt},  // the range holds other text
        {"ab", "xaby", {3, 2}, std::nullopt},  // past the end
        {"ab", "xaby", {-1, 2}, std::nullopt},
        {QStringLiteral("\uD55C"),
         QStringLiteral("x\u1112\u1161\u11AB"),
         {1, 3},
         std::nullopt},  // other normalisation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uniqueExactRange(c.text, c.document, c.saved), c.expected)
            << c.text.toStdString() << " in " << c.document.toStdString();
    }
}
