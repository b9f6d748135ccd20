/*
 * Drives the synthetic library store and citation host directly, with no view in between. One
 * payload built from the synthetic corpus goes through prepare, commit and copy: preparing yields
 * a target and a ticket, while commit and copy come back as failures with fixed messages. The
 * store must return what was last saved to it.
 */
#include <gtest/gtest.h>

#include "DoctrineDisciplineUI/DoctrineSyntheticExampleData.h"

using namespace vm;

TEST(SyntheticExample, LibraryStoreAndHostAnswers) {
    DoctrineSyntheticLibraryStore store;
    EXPECT_EQ(store.loadLibraryState().result().value(), DoctrineUserLibraryState{});
    DoctrineUserLibraryState state;
    state.recent.append(DoctrineRecentItem{ContentUnitID("u"), EditionID("e"), RegulationID("r"), 1.5});
    ASSERT_TRUE(store.saveLibraryState(state).result());
    EXPECT_EQ(store.loadLibraryState().result().value(), state);
    // A second store starts empty while the first still holds its state, so a saved state belongs
    // to one store object.
    EXPECT_EQ(DoctrineSyntheticLibraryStore().loadLibraryState().result().value(),
              DoctrineUserLibraryState{});

    SyntheticCitationHost host;
    const DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    const CitationPayload payload{1,
                                  corpus.units[0].id,
                                  "본문",
                                  corpus.editions[0],
                                  corpus.regulations[0],
                                  corpus.units[0].hierarchy,
                                  corpus.units[0].sourcePosition.source,
                                  {}};
    const auto prepared = host.prepare(payload).result();
    ASSERT_TRUE(std::holds_alternative<PreparedCitation>(prepared));
    const auto& citation = std::get<PreparedCitation>(prepared);
    // The prepared citation must carry the payload unchanged; its ticket is what commit takes
    // below.
    EXPECT_EQ(citation.payload(), payload);
    EXPECT_EQ(citation.target().selectedTextPreview, QString("교체 범위의 합성 예시"));
    EXPECT_EQ(host.commit(citation.ticket()).result(),
              CitationCommitResult::failed(
                  {CitationHostFailure::Code::hostUnavailable, "합성 예시는 실제 문서에 쓰지 않습니다."}));
    EXPECT_EQ(host.copy(payload).result(),
              CitationCopyResult::failed(
                  {CitationHostFailure::Code::copyFailed, "합성 예시는 실제 클립보드를 변경하지 않습니다."}));
}
