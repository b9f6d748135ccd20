// The reader's library in the preferences, and the whole road without screens: a pack imported,
// the reader loaded over it, a citation previewed against the simulated Pages and applied.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>

#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "tests/Vellumark/pages/PagesBridgeFixture.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"

using namespace vm;
using namespace vm::test;
using StoreError = PagesDoctrineLibraryStoreError;

namespace {

// The tests over Pages read and write this key directly, so it has to be the one the integration
// gives its own library store.
const QString kKey = QStringLiteral("Vellumark.doctrineDiscipline.library.v1");
// A value that cannot be decoded is copied here, under the library's key plus ".unreadable".
const QString kAside = kKey + QStringLiteral(".unreadable");

// Each of the three collections gets one entry, so a round trip covers them all. The IDs contain
// slashes to exercise the JSON escaping, and the times end in .25 and .5, which a double holds
// exactly, so comparing with == after the round trip is sound.
DoctrineUserLibraryState sampleLibrary() {
    DoctrineUserLibraryState state;
    state.bookmarks.append(DoctrineBookmark{BookmarkID("B/1"), EditionID("e"), RegulationID("r"),
                                            ContentUnitID("u/1"), 800000000.25});
    state.recent.append(DoctrineRecentItem{ContentUnitID("u/1"), EditionID("e"), RegulationID("r"), 800000001.5});
    state.lastReadByEdition.insert_or_assign(
        EditionID("e"), DoctrineLastReadPosition{EditionID("e"), RegulationID("r"), ContentUnitID("u/1"),
                                                 ContentBlockID("b"), 12});
    return state;
}

class LibraryStoreTest : public ::testing::Test {
public:
    TestServices t;
    PagesDoctrineUserLibraryStore store{t.preferences(), kKey, t.queue()};

    // Starts a load, checks that it is still pending, then runs the queue so that the result is
    // there to be taken.
    Result<DoctrineUserLibraryState> load() {
        auto answer = store.loadLibraryState();
        EXPECT_FALSE(answer.isFinished());  // the answer comes on a later turn
        t.queue().runUntilIdle();
        return answer.result();
    }
    // The write also needs the queue to run before its result can be read.
    VoidResult save(const DoctrineUserLibraryState& state) {
        auto answer = store.saveLibraryState(state);
        t.queue().runUntilIdle();
        return answer.result();
    }
};

}  // namespace

TEST_F(LibraryStoreTest, FreshStoreAnswersAnEmptyLibraryAndWritesNothing) {
    // A missing key is a normal first start: the load succeeds with an empty library instead of
    // reporting an error.
    EXPECT_EQ(load().value(), DoctrineUserLibraryState{});
    EXPECT_TRUE(t.preferences().keys().isEmpty());

    // A text under the key is not a stored library.
    t.preferences().setString(kKey, QStringLiteral("{}"));
    EXPECT_EQ(load().value(), DoctrineUserLibraryState{});
    // The text stays where it was and no copy appears aside, because a value of the wrong type
    // counts as absent, not as malformed.
    EXPECT_EQ(t.preferences().keys(), QStringList{kKey});
}

TEST_F(LibraryStoreTest, SavedLibraryReadsBackAsCompactJsonWithEscapedSlashes) {
    const auto state = sampleLibrary();
    ASSERT_TRUE(save(state));
    const QByteArray bytes = t.preferences().dataValue(kKey).value();
    // The raw bytes are checked because a round trip alone would pass with escaped or plain
    // slashes.
    EXPECT_TRUE(bytes.contains(R"("B\/1")")) << bytes.constData();
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_EQ(load().value(), state);
}

TEST_F(LibraryStoreTest, UnreadableValueIsReportedKeptAndCopiedAside) {
    // The cases are text that is not JSON, data of zero length, an object with two of the
    // library's three parts, and an array where an object is expected. Zero bytes count as
    // malformed, unlike a missing key.
    const QByteArray cases[] = {"not json", "", R"({"bookmarks":[],"recent":[]})", "[1,2]"};
    for (const QByteArray& stored : cases) {
        // Without this, the copy left by the previous case could hide a load that made none.
        t.preferences().remove(kAside);
        t.preferences().setData(kKey, stored);
        const auto loaded = load();
        ASSERT_FALSE(loaded) << stored.constData();
        ASSERT_TRUE(loaded.error().is<StoreError>());
        EXPECT_EQ(*loaded.error().as<StoreError>(), StoreError(StoreError::Case::malformedState));
        EXPECT_EQ(loaded.error().description(),
                  QStringLiteral("교리와 장정 보관함을 읽지 못했습니다. 원문 자료는 변경하지 않았습니다."));
        // Loading leaves the bad bytes in place; it takes a save to replace them.
        EXPECT_EQ(t.preferences().dataValue(kKey), stored) << stored.constData();
        EXPECT_EQ(t.preferences().dataValue(kAside), stored) << stored.constData();
    }

    // The next save replaces the bad value; the copy aside stays.
    ASSERT_TRUE(save(sampleLibrary()));
    EXPECT_EQ(load().value(), sampleLibrary());
    // "[1,2]" is the last of the cases, so it is the copy still present after the save.
    EXPECT_EQ(t.preferences().dataValue(kAside), QByteArray("[1,2]"));
}

TEST_F(LibraryStoreTest, StateWithoutAJsonFormIsNotSaved) {
    ASSERT_TRUE(save(sampleLibrary()));
    auto state = sampleLibrary();
    // JSON has no form for NaN, so encoding this one time makes the whole save fail.
    state.recent[0].openedAt = std::nan("");
    const auto saved = save(state);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().description(), QStringLiteral("교리와 장정 보관함을 저장하지 못했습니다."));
    // The failed save must come before any write: the library saved earlier still loads whole, not
    // emptied or half replaced.
    EXPECT_EQ(load().value(), sampleLibrary());
}

namespace {

// The program's road: services over the simulated Pages with its sermon selected.
class ReaderOnPagesTest : public PagesBridgeFixture {
public:
    std::shared_ptr<ManualDoctrineWork> work = std::make_shared<ManualDoctrineWork>();
    QTemporaryDir packs;
    PagesDoctrineDisciplineIntegration integration{t.root() + QStringLiteral("/support"), t.preferences(),
                                                   *t.services().pagesCitations,
                                                   DoctrineReaderEnvironment{&t.queue(), &t.clock(), work}};

    // Qt events and the manual queue can each create work for the other, so they take turns until
    // a round finds the queue with nothing to run. The limit of 100 rounds keeps work that renews
    // itself from hanging the test.
    void settle() {
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::processEvents();
            if (t.queue().runUntilIdle() == 0) return;
        }
    }
    // Generation 1 shows that exactly one import succeeded. A failed ASSERT here returns from this
    // helper, not from the test that called it.
    void install() {
        integration.installSelectedPack(DataPackBuilder(QStringLiteral("2026.1")).write(packs.path() + "/pack"));
        settle();
        ASSERT_EQ(integration.reloadGeneration(), 1u);
    }
    // Each call makes a new model over the same integration, so a second reader sees what the
    // first one saved.
    std::unique_ptr<DoctrineDisciplineModel> reader() {
        return std::make_unique<DoctrineDisciplineModel>(integration.dataSource(), integration.libraryStore(),
                                                         integration.citationHost(),
                                                         integration.readerEnvironment());
    }
};

}  // namespace

TEST_F(ReaderOnPagesTest, WithoutAPackTheReaderIsUnavailable) {
    auto model = reader();
    model->load();
    settle();
    EXPECT_EQ(model->loadState().kind, DoctrineDataLoadState::Kind::unavailable);
    EXPECT_EQ(model->loadState().error.packError.errorCase, DataPackError::Case::noActivePack);
}

TEST_F(ReaderOnPagesTest, ImportedPackIsReadAndACitationLandsInTheDocument) {
    install();
    auto model = reader();
    model->load();
    settle();
    ASSERT_EQ(model->loadState().kind, DoctrineDataLoadState::Kind::ready);
    EXPECT_EQ(model->loadState().summary.packVersion, QStringLiteral("2026.1"));
    ASSERT_TRUE(model->currentUnit());
    // No unit was chosen: loading by itself opens the first article.
    EXPECT_EQ(model->currentUnit()->id, ContentUnitID("synthetic.2025.A.article1"));

    model->prepareCitation(ContentBlockID("synthetic.2025.A.article1.paragraph"));
    settle();
    DoctrineCitationFlow& flow = model->citation();
    ASSERT_EQ(flow.phase(), DoctrineCitationFlow::Phase::preview) << flow.message().value_or("").toStdString();
    // The sermon has a selection, so the citation replaces it instead of going in at a caret.
    EXPECT_EQ(flow.preview()->target().kind, CitationTargetKind::selectionReplacement);
    const QString rendered = flow.preview()->payload().renderedText();
    EXPECT_TRUE(rendered.contains(QStringLiteral("두 번째 합성 문단입니다.")));

    flow.apply();
    settle();
    EXPECT_EQ(flow.phase(), DoctrineCitationFlow::Phase::finished);
    EXPECT_EQ(flow.message(), DoctrineCitationFlow::kApplied);
    // The sermon "가나다라" has its first three characters selected; the citation takes their place
    // and "라" remains.
    EXPECT_EQ(t.pages().text(), rendered + QStringLiteral("라"));
    // The citation travels by a paste, so the user's own clipboard content has to be back
    // afterwards.
    EXPECT_EQ(clipboard(), kUserClipboard);

    // The reader's library went to the preferences.
    model->waitForPersistence();
    settle();
    EXPECT_TRUE(t.preferences().dataValue(kKey).has_value());
}

TEST_F(ReaderOnPagesTest, CancelledPreviewLeavesNoTicketAtPages) {
    install();
    auto model = reader();
    model->load();
    settle();
    // Cancelling before settle() gives up the preview while its preparation is still under way.
    auto preparing = model->prepareCitation(std::nullopt);
    preparing.cancel();
    settle();
    EXPECT_EQ(model->citation().phase(), DoctrineCitationFlow::Phase::idle);
    EXPECT_EQ(model->citation().message(), DoctrineCitationFlow::kPreparationCancelled);
    // Both lists must be empty: a ticket would remain from a completed preview, an active
    // preparation from one that was never withdrawn.
    EXPECT_TRUE(t.services().pagesCitations->citationTickets().records.isEmpty());
    EXPECT_TRUE(t.services().pagesCitations->activeCitationPreparations().isEmpty());
}

TEST_F(ReaderOnPagesTest, CorruptLibraryStillShowsTheEditionsAndIsReplacedByTheNextSave) {
    install();
    // The bad bytes go in before load(), which is when the reader fetches its library.
    t.preferences().setData(kKey, QByteArray("{broken"));
    auto model = reader();
    model->load();
    settle();
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kReadFailed);
    // The editions come from the pack, so a library that cannot be read costs the user a message
    // but not the text.
    EXPECT_EQ(model->editions().size(), 2);
    ASSERT_TRUE(model->currentUnit());
    model->waitForPersistence();
    settle();
    // Opening the first unit saved the library the reader holds; the bad bytes wait aside.
    EXPECT_EQ(t.preferences().dataValue(kAside), QByteArray("{broken"));
    auto again = reader();
    again->load();
    settle();
    // No message from a second reader shows that the value now under the key can be decoded.
    EXPECT_FALSE(again->message());
    EXPECT_EQ(again->library().recent.size(), 1);
}
