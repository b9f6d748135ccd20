/*
 * Checks that composed and decomposed spellings count as the same text, while positions stay in
 * UTF-16 units of the string passed in. The tests share Hangul constants but no changing state.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/core/Unicode.h"

using namespace vm;
using namespace vm::unicode;

namespace {
const QString kHanComposed = QStringLiteral("\uD55C");          // 한
const QString kHanDecomposed = QStringLiteral("\u1112\u1161\u11AB");
// Decomposes to the first two of the three jamo above, so a plain prefix search would match it
// inside that syllable.
const QString kHaComposed = QStringLiteral("\uD558");           // 하
}  // namespace

TEST(Unicode, CanonicalEqualityAndHashAgree) {
    EXPECT_TRUE(canonicallyEqual(kHanComposed, kHanDecomposed));
    EXPECT_EQ(canonicalHash(kHanComposed), canonicalHash(kHanDecomposed));
    // Lookup needs both functors to agree: equal keys with different hashes could be missed.
    std::unordered_set<QString, CanonicalStringHash, CanonicalStringEqual> set{kHanComposed};
    EXPECT_TRUE(set.contains(kHanDecomposed));
    EXPECT_FALSE(canonicallyEqual(kHanComposed, kHaComposed));
}

TEST(Unicode, GraphemeClustersAreUtf16Ranges) {
    const QString text = QStringLiteral("a") + kHanDecomposed + QStringLiteral("\U0001F600") + QStringLiteral("e\u0301");
    const auto clusters = graphemeClusters(text);
    ASSERT_EQ(clusters.size(), 4);
    // Start and length: "a" fills unit 0, the jamo 1 to 3, the emoji's surrogate pair 4 and 5.
    EXPECT_EQ(clusters[1], (TextRange{1, 3}));
    EXPECT_EQ(clusters[2], (TextRange{4, 2}));
    EXPECT_EQ(clusters[3], (TextRange{6, 2}));
    EXPECT_EQ(graphemeCount(QString()), 0);
}

TEST(Unicode, CanonicalFindNeverMatchesInsideASyllable) {
    struct Case {
        QString haystack, needle;
        // {-1, 0} means no match; otherwise the length is the haystack's, so a one-unit needle can
        // yield {1, 3}.
        TextRange expected;
    } cases[] = {
        {kHanComposed, kHaComposed, {-1, 0}},
        {kHanDecomposed, kHaComposed, {-1, 0}},
        {kHanDecomposed, QStringLiteral("\u1112\u1161"), {-1, 0}},
        {QStringLiteral("x") + kHanDecomposed + QStringLiteral("y"), kHanComposed, {1, 3}},
        {QStringLiteral("ab") + kHanComposed, kHanDecomposed, {2, 1}},
        {QStringLiteral("e\u0301"), QStringLiteral("e"), {-1, 0}},
        {QStringLiteral("abcabc"), QStringLiteral("bc"), {1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonicalFind(c.haystack, c.needle), c.expected) << c.haystack.toStdString();
    }
    // Starting at 2 skips the match at 1.
    EXPECT_EQ(canonicalFind(QStringLiteral("abcabc"), QStringLiteral("bc"), 2), (TextRange{4, 2}));
}
