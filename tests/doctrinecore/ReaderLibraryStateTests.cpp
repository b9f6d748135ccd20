/*
 * Checks how a reader's saved state is written and read. The first test builds a state with a
 * bookmark, a recent item and two last-read positions and sends it through JSON. The second starts
 * from JSON text, to cover repeated keys and input that must be refused as a whole.
 */
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include "doctrinecore/ReaderLibraryState.h"
#include "tests/doctrinecore/DoctrineFixtures.h"

namespace vm {
namespace {

using fixtures::parseJson;

TEST(ReaderLibraryState, JsonRoundTripAndForms) {
    DoctrineUserLibraryState state;
    state.bookmarks.append(
        DoctrineBookmark{BookmarkID("b1"), EditionID("e"), RegulationID("r"), ContentUnitID("u"), -12.25});
    state.recent.append(DoctrineRecentItem{ContentUnitID("u"), EditionID("e"), RegulationID("r"), 0.5});
    // Edition "e" has both optional fields set and "f" has neither, so one round trip covers both
    // forms.
    state.lastReadByEdition.emplace(
        EditionID("e"), DoctrineLastReadPosition{EditionID("e"), RegulationID("r"), ContentUnitID("u"),
                                                 ContentBlockID("k"), 7});
    state.lastReadByEdition.emplace(
        EditionID("f"), DoctrineLastReadPosition{EditionID("f"), RegulationID("r"), ContentUnitID("v"),
                                                 std::nullopt, std::nullopt});
    EXPECT_EQ(fixtures::roundTrip(state), state);
    EXPECT_EQ(DoctrineUserLibraryState{}.toJson()["lastReadByEdition"].toArray().size(), 0);

    // Absent optionals leave no key behind, not even a null. The keys come back sorted.
    const auto bare = state.lastReadByEdition.at(EditionID("f")).toJson();
    EXPECT_EQ(bare.keys(), (QStringList{"editionID", "regulationID", "unitID"}));
    // -12.25 has an exact binary form, so comparing doubles directly is sound.
    EXPECT_EQ(state.bookmarks[0].toJson()["createdAt"].toDouble(), -12.25);
}

TEST(ReaderLibraryState, ReadingRules) {
    // Both pairs use the key "e", while their values name editions "x" and "y". The first has a
    // null block and no offset, the second has offset 3 and no block, so the values checked below
    // show which pair was kept.
    const auto later = DoctrineUserLibraryState::fromJson(
        parseJson(R"({"bookmarks":[],"recent":[],"lastReadByEdition":["e",)"
                  R"({"editionID":"x","regulationID":"r","unitID":"u","blockID":null},)"
                  R"("e",{"editionID":"y","regulationID":"r","unitID":"w","originalTextOffset":3}]})"));
    ASSERT_TRUE(later);
    // The key comes from the key element; a repeated key keeps its later pair.
    const auto& kept = later->lastReadByEdition.at(EditionID("e"));
    EXPECT_EQ(kept.editionID, EditionID("y"));
    EXPECT_EQ(kept.originalTextOffset, 3);
    EXPECT_EQ(kept.blockID, std::nullopt);

    // In order: a key without its value, no last-read list, a bookmark holding just an id, and an
    // offset that is not a whole number. One bad part fails the whole state.
    const char* failing[] = {
        R"({"bookmarks":[],"recent":[],"lastReadByEdition":["e"]})",
        R"({"bookmarks":[],"recent":[]})",
        R"({"bookmarks":[{"id":"b"}],"recent":[],"lastReadByEdition":[]})",
        R"({"bookmarks":[],"recent":[],"lastReadByEdition":["e",{"editionID":"e","regulationID":"r","unitID":"u","originalTextOffset":1.5}]})",
    };
    for (const char* json : failing) EXPECT_FALSE(fixtures::reads<DoctrineUserLibraryState>(json)) << json;
}

}  // namespace
}  // namespace vm
