/*
 * Checks identifiers on their own and as map keys. Two spellings of one Hangul syllable drive the
 * equality and hash tests, then the JSON tests check that an identifier is written as a plain
 * string and that other JSON types make the record fail. The last test uses identifiers as keys of
 * maps written as flat arrays.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <type_traits>
#include <unordered_set>

#include "DoctrineFixtures.h"
#include "doctrinecore/DoctrineIdentifiers.h"

using namespace vm;
using namespace vm::fixtures;

namespace {
// One code point here, against three conjoining jamo below. The two are canonically equivalent in
// Unicode, yet differ as plain QStrings.
const QString kHanComposed = QStringLiteral("\uD55C");  // 한
const QString kHanDecomposed = QStringLiteral("\u1112\u1161\u11AB");
}  // namespace

// Each kind is its own type, and plain text never turns into an identifier by itself.
static_assert(!std::is_same_v<EditionID, RegulationID>);
// An implicit conversion would let an edition identifier pass where a regulation identifier is
// expected.
static_assert(!std::is_convertible_v<EditionID, RegulationID>);
static_assert(!std::is_convertible_v<QString, ContentUnitID>);

TEST(DoctrineIdentifiers, EqualityIsCanonicalAndKeepsTheRawText) {
    const ContentUnitID composed(kHanComposed);
    const ContentUnitID decomposed(kHanDecomposed);
    EXPECT_EQ(composed, decomposed);
    // Equal keys must hash equally in both the Qt and the standard containers, or lookups would
    // miss the other spelling.
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    EXPECT_EQ(std::hash<ContentUnitID>()(composed), std::hash<ContentUnitID>()(decomposed));
    EXPECT_EQ(decomposed.rawValue(), kHanDecomposed);  // stored unchanged, not normalised

    // Two spellings go in and one element stays, which needs equality and hash to agree.
    std::unordered_set<ContentUnitID> stdSet{composed, decomposed};
    QSet<ContentUnitID> qtSet{composed, decomposed};
    EXPECT_EQ(stdSet.size(), 1u);
    EXPECT_EQ(qtSet.size(), 1);

    // Nothing else is folded: case and surrounding spaces make other identifiers.
    EXPECT_FALSE(EditionID(QStringLiteral("e1")) == EditionID(QStringLiteral("E1")));
    EXPECT_FALSE(EditionID(QStringLiteral("e1")) == EditionID(QStringLiteral(" e1")));
}

TEST(DoctrineIdentifiers, JsonIsABareStringAndAnythingElseFailsTheRecord) {
    // QString compares code units, so the decomposed text would fail below if it came back
    // composed. A null QString equals an empty one, so that case checks emptiness only.
    for (const QString& raw : {QString(), QStringLiteral(" lead"), kHanDecomposed}) {
        const EditionID id(raw);
        ASSERT_TRUE(id.toJson().isString());
        const auto back = EditionID::fromJson(id.toJson(), QStringLiteral("root"));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->rawValue(), raw);  // the empty text and the leading space survive
    }

    // The first row is a complete record. Each later row changes the type of one identifier, so
    // that change alone explains the failure.
    struct Case {
        const char* name;
        const char* json;
        bool reads;
    } cases[] = {
        {"string", R"({"id":"r","editionID":"e","displayName":"n","stableHierarchyPath":[]})", true},
        {"number", R"({"id":5,"editionID":"e","displayName":"n","stableHierarchyPath":[]})", false},
        {"null", R"({"id":"r","editionID":null,"displayName":"n","stableHierarchyPath":[]})", false},
        {"object", R"({"id":{"rawValue":"r"},"editionID":"e","displayName":"n","stableHierarchyPath":[]})",
         false},
        {"boolean", R"({"id":"r","editionID":true,"displayName":"n","stableHierarchyPath":[]})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(reads<Regulation>(c.json), c.reads) << c.name;
}

TEST(DoctrineIdentifiers, MapsAreAlternatingArrays) {
    // A vector fixes the order of the pairs, so the written array can be compared element by
    // element. An unordered map has no fixed order.
    std::vector<std::pair<EditionID, qint64>> ordered{{EditionID(QStringLiteral("e1")), 10},
                                                      {EditionID(QStringLiteral("e2")), 20}};
    const QJsonArray written = identifierMapToJson(ordered, [](qint64 v) { return QJsonValue(v); });
    // Keys sit at even indexes and values at odd ones: e1 at 0, 10 at 1, e2 at 2, 20 at 3.
    EXPECT_EQ(written, (QJsonArray{QStringLiteral("e1"), 10, QStringLiteral("e2"), 20}));

    const auto readValue = [](const QJsonValue& v, const json::Path& p) { return json::toInteger(v, p); };
    const auto back = identifierMapFromJson<std::unordered_map<EditionID, qint64>>(
        written, QStringLiteral("root"), readValue);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, (std::unordered_map<EditionID, qint64>{{EditionID(QStringLiteral("e1")), 10},
                                                            {EditionID(QStringLiteral("e2")), 20}}));

    // An empty array is a valid empty map. In the odd-length case "e2" has no value after it, and
    // the whole map fails instead of keeping the first pair.
    struct Case {
        const char* name;
        const char* json;
        bool reads;
    } cases[] = {
        {"empty", "[]", true},
        {"odd length", R"(["e1", 1, "e2"])", false},
        {"key not a string", R"([1, 1])", false},
        {"value of the wrong type", R"(["e1", "x"])", false},
        {"an object instead", R"({"e1": 1})", false},
    };
    for (const Case& c : cases) {
        const auto map = identifierMapFromJson<std::unordered_map<EditionID, qint64>>(
            parseJson(c.json), QStringLiteral("root"), readValue);
        EXPECT_EQ(map.has_value(), c.reads) << c.name;
    }
}
