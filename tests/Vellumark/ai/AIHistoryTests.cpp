/*
 * Checks how the histories of AI edits and AI revisions are limited, freed of duplicates, merged
 * and stored. Both work on one preference store under separate keys and obey the same keep
 * setting. remember() puts new entries at the front of the session list, and that list reaches the
 * store only while keeping is on. Reading through history() also changes the store: it writes back
 * the merged list, or removes a value that may not or cannot be kept.
 */
#include <gtest/gtest.h>

#include "Vellumark/ai/AIHistory.h"
#include "platform/core/PreferenceStore.h"

namespace vm {
namespace {

using SuggestionHistory = AISuggestionSupport::History;
using RevisionHistory = AIPurpleRevisionSupport::History;
// One setting governs both histories, so the tests use this key for revisions as well.
const QString kKeep = SuggestionHistory::kKeepHistoryKey;

// The id is left to its default, which differs from call to call. Two edits made here with the
// same texts are therefore unequal as records, though the history treats them as one entry.
AIEditSuggestion edit(const QString& original, const QString& replacement) {
    return {.original = original, .replacement = replacement};
}

// Reduces a list to its texts so that order can be compared without the ids getting in the way.
QStringList originals(const QList<AIEditSuggestion>& list) {
    QStringList out;
    for (const auto& e : list) out << e.original;
    return out;
}

class AIHistoryTest : public ::testing::Test {
protected:
    // Declared before the histories because both are built from it, and members are initialised in
    // order of declaration.
    std::unique_ptr<PreferenceStore> defaults = PreferenceStore::inMemory();
    SuggestionHistory suggestions{*defaults};
    RevisionHistory revisions{*defaults};
};

TEST_F(AIHistoryTest, KeepsTheNewestFiveHundredDistinctEdits) {
    defaults->setBool(kKeep, true);
    QList<AIEditSuggestion> many;
    // Counts down because the front of the list is taken as the newest. Of the 600 edits, e599 to
    // e100 are the first 500 and stay, and e99 to e0 fall off the end.
    for (int i = 599; i >= 0; --i) many << edit(QStringLiteral("e%1").arg(i), QStringLiteral("r"));
    suggestions.remember(many);
    ASSERT_EQ(suggestions.sessionHistory.size(), 500);
    EXPECT_EQ(suggestions.sessionHistory.first().original, "e599");
    EXPECT_EQ(suggestions.sessionHistory.last().original, "e100");
    const auto stored = decodeRecords<AIEditSuggestion>(*defaults->dataValue(SuggestionHistory::kKey));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(originals(*stored), originals(suggestions.sessionHistory));

    // The same texts under a new id count as the same edit: only the newer one stays, in front.
    suggestions.remember({edit("e300", "r")});
    // The older e300 is taken out as the new one goes in front, so the count stays at the limit
    // and no other edit is lost.
    EXPECT_EQ(suggestions.sessionHistory.size(), 500);
    EXPECT_EQ(suggestions.sessionHistory.first().original, "e300");
    EXPECT_EQ(originals(suggestions.sessionHistory).count("e300"), 1);
    // Edits differing only in where the separator falls stay distinct.
    suggestions.remember({edit("a", "bc"), edit("ab", "c")});
    // Both pairs read "abc" when joined, so an identity made by plain joining would merge them.
    // Edits remembered together keep the order they were given in.
    EXPECT_EQ(originals(suggestions.sessionHistory).mid(0, 2), (QStringList{"a", "ab"}));
}

// Texts that differ only in their normalisation are the same text: one history entry, and equal
// records with equal hashes.
TEST_F(AIHistoryTest, TextsDifferingOnlyInNormalisationAreOneEntry) {
    const QString composed = QStringLiteral("은혜");
    // The same two syllables spelled as five separate letters: three for the first, two for the
    // second.
    const QString decomposed = QStringLiteral("\u110B\u1173\u11AB\u1112\u1168");
    // These two checks secure the premise: QString compares code units and sees two different
    // strings, while NFC makes them one.
    ASSERT_NE(composed, decomposed);
    ASSERT_EQ(unicode::nfc(decomposed), composed);

    // The first two edits are the same once normalised, and the third has another replacement, so
    // two of the three stay.
    suggestions.remember({edit(composed, decomposed), edit(decomposed, composed), edit(composed, "x")});
    EXPECT_EQ(suggestions.sessionHistory.size(), 2);
    EXPECT_EQ(suggestions.sessionHistory.first().original, composed);
    revisions.remember(decomposed, "r");
    revisions.remember(composed, "r");
    EXPECT_EQ(revisions.sessionHistory.size(), 1);
    EXPECT_EQ(revisions.sessionHistory.first().original, composed);

    const AIEditSuggestion a = edit(composed, composed);
    AIEditSuggestion b = edit(decomposed, decomposed);
    // The id takes part in equality, so it must match before the texts alone can decide.
    b.id = a.id;
    EXPECT_EQ(a, b);
    // Hashed containers find an equal record only if its hash is equal too, so the hash must
    // ignore the spelling just as the comparison does.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, edit(composed, composed));  // another id is another edit
    EXPECT_EQ((AIPurpleRevision{composed, decomposed}), (AIPurpleRevision{decomposed, composed}));
    EXPECT_EQ(qHash(AIPurpleRevision{composed, decomposed}), qHash(AIPurpleRevision{decomposed, composed}));
}

// Two limits apply, one on the number of entries and one on the encoded size. Of o0 to o249, the
// newest 200 are o249 to o50.
TEST_F(AIHistoryTest, KeepsTheNewestTwoHundredRevisionsWithinOneMillionBytes) {
    for (int i = 0; i < 250; ++i) revisions.remember(QStringLiteral("o%1").arg(i), QStringLiteral("r"));
    ASSERT_EQ(revisions.sessionHistory.size(), 200);
    // Turned on only now, since the size checks below read the stored value.
    defaults->setBool(kKeep, true);
    EXPECT_EQ(revisions.sessionHistory.first().original, "o249");
    EXPECT_EQ(revisions.sessionHistory.last().original, "o50");
    // o100 is still within the kept range, so it moves to the front instead of pushing another
    // entry out, and repeating it changes nothing.
    revisions.remember("o100", "r");
    revisions.remember("o100", "r");
    EXPECT_EQ(revisions.sessionHistory.first().original, "o100");
    EXPECT_EQ(revisions.sessionHistory.size(), 200);

    // [{"original":"…","revised":""}] is 30 bytes around the text.
    revisions.sessionHistory.clear();
    // 999,970 letters and the 30 bytes around them make exactly 1,000,000, which is still allowed.
    revisions.remember(QString(1'000'000 - 30, 'a'), QString());
    EXPECT_EQ(revisions.sessionHistory.size(), 1);
    EXPECT_EQ(defaults->dataValue(RevisionHistory::kKey)->size(), 1'000'000);

    revisions.sessionHistory.clear();
    // One letter more makes 1,000,001 bytes. Even a single entry is dropped then, and the value
    // stored a moment ago is removed with it.
    revisions.remember(QString(1'000'000 - 29, 'a'), QString());
    EXPECT_TRUE(revisions.sessionHistory.isEmpty());
    EXPECT_FALSE(defaults->contains(RevisionHistory::kKey));

    // A list over the limit loses its oldest entries until the rest fits.
    revisions.remember("new", "r");
    // Alone this entry takes 999,980 bytes. The older "new" would add 32 and a comma, making
    // 1,000,013, so it is the one to go.
    revisions.remember(QString(999'950, 'b'), QString());
    EXPECT_EQ(revisions.sessionHistory.size(), 1);
    EXPECT_EQ(revisions.sessionHistory.first().original.size(), 999'950);
}

// Turning keeping off does more than stop writing: lists stored earlier are left out of the result
// and removed from the store.
TEST_F(AIHistoryTest, WithKeepingOffOnlyTheSessionListIsKept) {
    defaults->setData(SuggestionHistory::kKey, encodeRecords(QList{edit("stored", "x")}));
    defaults->setData(RevisionHistory::kKey, encodeRecords(QList{AIPurpleRevision{"stored", "x"}}));
    suggestions.remember({edit("session", "y")});
    EXPECT_EQ(originals(suggestions.history()), (QStringList{"session"}));
    EXPECT_FALSE(defaults->contains(SuggestionHistory::kKey));

    revisions.remember("session", "y");
    revisions.persistSessionHistory();
    EXPECT_EQ(revisions.history(), (QList{AIPurpleRevision{"session", "y"}}));
    EXPECT_FALSE(defaults->contains(RevisionHistory::kKey));
}

// The stored list is old, both and the session's is both, new. The merge takes the session's
// entries first and then what is left of the stored ones, so "both" appears once, in its session
// place.
TEST_F(AIHistoryTest, WithKeepingOnTheSessionListComesBeforeTheStoredOne) {
    defaults->setBool(kKeep, true);
    defaults->setData(SuggestionHistory::kKey, encodeRecords(QList{edit("old", "1"), edit("both", "2")}));
    suggestions.sessionHistory = {edit("both", "2"), edit("new", "3")};
    EXPECT_EQ(originals(suggestions.history()), (QStringList{"both", "new", "old"}));
    // Reading alone has written the merged list back.
    EXPECT_EQ(originals(*decodeRecords<AIEditSuggestion>(*defaults->dataValue(SuggestionHistory::kKey))),
              (QStringList{"both", "new", "old"}));

    // Turned on after the fact: the session list is written as it is.
    defaults->setBool(kKeep, false);
    revisions.remember("a", "b");
    EXPECT_FALSE(defaults->contains(RevisionHistory::kKey));
    defaults->setBool(kKeep, true);
    revisions.persistSessionHistory();
    EXPECT_EQ(decodeRecords<AIPurpleRevision>(*defaults->dataValue(RevisionHistory::kKey)),
              (QList{AIPurpleRevision{"a", "b"}}));
}

TEST_F(AIHistoryTest, AnUnreadableStoredValueIsRemovedAndReadAsEmpty) {
    defaults->setBool(kKeep, true);
    // One bad element spoils the whole array, and a valid object outside an array is refused too.
    // The last value is a well-formed empty array of 1,000,002 bytes, so only its size rules it
    // out.
    const std::pair<const char*, QByteArray> cases[] = {
        {"not JSON", "[{"},
        {"an object", R"({"original":"a","revised":"b"})"},
        {"an element without both keys", R"([{"original":"a","revised":"b"},{"original":"c"}])"},
        {"a string inside", R"(["a"])"},
        {"over 1,000,000 bytes", "[" + QByteArray(1'000'000, ' ') + "]"},
    };
    for (const auto& [name, bytes] : cases) {
        defaults->setData(RevisionHistory::kKey, bytes);
        revisions.sessionHistory = {AIPurpleRevision{"s", "t"}};
        EXPECT_EQ(revisions.history(), (QList{AIPurpleRevision{"s", "t"}})) << name;
        // With a session entry present, the unreadable value is replaced by the session's list.
        EXPECT_EQ(decodeRecords<AIPurpleRevision>(*defaults->dataValue(RevisionHistory::kKey)),
                  (QList{AIPurpleRevision{"s", "t"}}))
            << name;

        defaults->setData(SuggestionHistory::kKey, bytes);
        // With an empty session list nothing is left to write, so the key itself has to go.
        suggestions.sessionHistory.clear();
        EXPECT_TRUE(suggestions.history().isEmpty()) << name;
        EXPECT_FALSE(defaults->contains(SuggestionHistory::kKey)) << name;
    }
}

}  // namespace
}  // namespace vm
