/*
 * Drives the citation flow against a scripted host and a manually run queue, so each test chooses
 * when the host answers and when that answer is heard. The usual path is a request to the flow, a
 * settle, an answer to the recorded request by its index, a second settle, and then a look at the
 * flow's state. Leaving out the second settle would read the state before the answer was
 * delivered. The cases follow one citation from preview to commit, and cover what may interrupt
 * it: dismissal, newer requests, cancellation and an insertion that could not be confirmed.
 */
#include <gtest/gtest.h>

#include "DoctrineDisciplineUI/DoctrineCitationFlow.h"
#include "tests/DoctrineDisciplineUI/ReaderTestDoubles.h"

using namespace vm;
using namespace vm::test;
using Phase = DoctrineCitationFlow::Phase;
using Code = CitationHostFailure::Code;

namespace {

// Takes the first unit, edition and regulation of the synthetic corpus, so the corpus must hold at
// least one of each. Tests pass another text when they need a payload that a preview of the
// default one must not match.
CitationPayload payload(const QString& text = QStringLiteral("합성 검증 문장입니다.")) {
    const DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    return CitationPayload{1,
                           corpus.units[0].id,
                           text,
                           corpus.editions[0],
                           corpus.regulations[0],
                           corpus.units[0].hierarchy,
                           corpus.units[0].sourcePosition.source,
                           {}};
}

// Member order matters: the flow's initializer uses the host and the harness queue, so both must
// be declared above it. Members are destroyed in reverse, so the flow also goes before the queue
// it was given. GoogleTest builds a new fixture for each test, so request indices start again at
// 0.
class CitationFlowTest : public ::testing::Test {
public:
    ReaderHarness h;
    std::shared_ptr<ScriptedCitationHost> host = std::make_shared<ScriptedCitationHost>();
    DoctrineCitationFlow flow{host, h.queue};

    // A flow showing an accepted preview of `p`.
    PreparedCitation previewing(const CitationPayload& p = payload()) {
        flow.prepare(p);
        h.settle();
        // The last index is the request just made, which lets the helper work after earlier
        // preparations in the same test. The settle above must come first, or there may be no new
        // entry to answer.
        const PreparedCitation preview = host->answerPreview(host->preparations.size() - 1);
        h.settle();
        // This is an EXPECT because GoogleTest's ASSERT macros return without a value and cannot
        // be used in a function that returns a preview.
        EXPECT_EQ(flow.phase(), Phase::preview);
        return preview;
    }
    // A commit of the open preview, answered with `result`.
    void applied(CitationCommitResult result) {
        flow.apply();
        h.settle();
        // Answers the newest commit. A preview must be open before the helper is called, otherwise
        // apply has nothing to commit and the index points at no new request.
        host->answerCommit(host->commitAnswers.size() - 1, std::move(result));
        h.settle();
    }
};

}  // namespace

TEST_F(CitationFlowTest, StartsIdleWithTheSheetClosed) {
    EXPECT_EQ(flow.phase(), Phase::idle);
    EXPECT_FALSE(flow.preview());
    EXPECT_FALSE(flow.payload());
    EXPECT_FALSE(flow.message());
    EXPECT_FALSE(flow.needsDocumentInspection());
    EXPECT_FALSE(flow.isPresented());
}

TEST_F(CitationFlowTest, PreparationOpensTheSheetAndShowsTheAcceptedPreview) {
    const auto p = payload();
    auto done = flow.prepare(p);
    // The phase, the sheet and the payload change inside prepare itself, before any queue turn, so
    // the sheet can show progress while the host is still working.
    EXPECT_EQ(flow.phase(), Phase::preparing);
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.payload(), p);
    h.settle();
    ASSERT_EQ(host->preparations.size(), 1);
    const PreparedCitation preview = host->answerPreview(0);
    h.settle();
    EXPECT_EQ(flow.phase(), Phase::preview);
    EXPECT_EQ(flow.preview(), preview);
    // The future returned by prepare is finished once the preview has been accepted, so a caller
    // can wait on it.
    EXPECT_TRUE(done.isFinished());

    // A failing host leaves its message on the open sheet.
    flow.prepare(p);
    h.settle();
    // Index 1 is the second preparation; the accepted one above was index 0.
    host->answerPreparation(1, CitationHostFailure(Code::busy, QStringLiteral("다른 Pages 작업이 진행 중입니다.")));
    h.settle();
    EXPECT_EQ(flow.phase(), Phase::idle);
    EXPECT_EQ(flow.message(), QStringLiteral("다른 Pages 작업이 진행 중입니다."));
    EXPECT_TRUE(flow.isPresented());
    // The preview it replaced was withdrawn before the host was asked again.
    EXPECT_EQ(host->cancelled, QList<CitationHostTicket>{preview.ticket()});
}

TEST_F(CitationFlowTest, StalePreviewsAreWithdrawnAndChangeNothing) {
    struct Case {
        const char* name;
        // Runs after the first preparation has reached the host and before the host answers it,
        // which is what makes that answer stale.
        std::function<void(DoctrineCitationFlow&)> meanwhile;
        Phase phase;
        bool presented;
    } cases[] = {
        {"a newer preparation", [](DoctrineCitationFlow& f) { f.prepare(payload(QStringLiteral("둘째"))); },
         Phase::preparing, true},
        {"a dismissal", [](DoctrineCitationFlow& f) { f.dismiss(); }, Phase::idle, false},
    };
    for (const auto& c : cases) {
        // A separate host and flow for each case keep the list of withdrawn tickets empty at the
        // start, so the comparison below can be exact.
        auto scripted = std::make_shared<ScriptedCitationHost>();
        DoctrineCitationFlow f(scripted, h.queue);
        f.prepare(payload());
        h.settle();
        c.meanwhile(f);
        h.settle();
        // Answers the older request. In the first case the newer one stays unanswered, which is
        // why the flow is expected to be still preparing.
        const PreparedCitation late = scripted->answerPreview(0);
        h.settle();
        EXPECT_EQ(scripted->cancelled, QList<CitationHostTicket>{late.ticket()}) << c.name;
        EXPECT_EQ(f.phase(), c.phase) << c.name;
        EXPECT_EQ(f.isPresented(), c.presented) << c.name;
        EXPECT_FALSE(f.preview()) << c.name;
        EXPECT_FALSE(f.message()) << c.name;
    }
}

TEST_F(CitationFlowTest, MismatchedOrUsedPreviewIsRefusedAndWithdrawn) {
    // A preview over other content, or under a ticket already committed. A preview whose
    // fingerprint alone differs cannot arise: a prepared citation fingerprints its own payload.
    const PreparedCitation committed = previewing();
    // Committing this preview uses up its ticket. The flow is then finished, and the loop below
    // shows that it can prepare again from there.
    applied(CitationCommitResult::confirmed());
    struct Case {
        const char* name;
        PreparedCitation answer;
    } cases[] = {
        {"another text", ScriptedCitationHost::previewOf(payload(QStringLiteral("다른 문장")))},
        {"another unit",
         ScriptedCitationHost::previewOf([] {
             // Only the unit changes while the text stays the same, so comparing the text alone
             // would let this preview through.
             auto p = payload();
             p.unitID = ContentUnitID(QStringLiteral("synthetic.2025.A.article1"));
             return p;
         }())},
        {"a committed ticket", committed},
    };
    for (const auto& c : cases) {
        // The cases share one host, so earlier withdrawals must be cleared before the whole list
        // is compared with a single ticket.
        host->cancelled.clear();
        flow.prepare(payload());
        h.settle();
        // Hands over the case's own preview instead of one made for the recorded request; that is
        // how a mismatch reaches the flow.
        host->answerPreparation(host->preparations.size() - 1, CitationPreparationResult(c.answer));
        h.settle();
        EXPECT_EQ(flow.phase(), Phase::idle) << c.name;
        EXPECT_EQ(flow.message(), DoctrineCitationFlow::kPreviewChanged) << c.name;
        EXPECT_FALSE(flow.preview()) << c.name;
        EXPECT_EQ(host->cancelled, QList<CitationHostTicket>{c.answer.ticket()}) << c.name;
    }
}

TEST_F(CitationFlowTest, ApplyCommitsOnceAndReportsTheAnswer) {
    struct Case {
        const char* name;
        CitationCommitResult answer;
        // A failed commit shows a fixed sentence followed by the host's reason, and an unconfirmed
        // one puts the reason on a new line.
        QString message;
        bool inspection;
    } cases[] = {
        {"confirmed", CitationCommitResult::confirmed(), DoctrineCitationFlow::kApplied, false},
        {"failed", CitationCommitResult::failed({Code::contextChanged, QStringLiteral("선택 영역이 바뀌었습니다.")}),
         QStringLiteral("인용을 적용하지 못했습니다. 선택 영역이 바뀌었습니다."), false},
        {"sent unconfirmed", CitationCommitResult::sentUnconfirmed(QStringLiteral("확인하지 못했습니다.")),
         DoctrineCitationFlow::kSentUnconfirmed + QStringLiteral("\n확인하지 못했습니다."), true},
    };
    for (const auto& c : cases) {
        auto scripted = std::make_shared<ScriptedCitationHost>();
        DoctrineCitationFlow f(scripted, h.queue);
        f.prepare(payload());
        h.settle();
        const PreparedCitation preview = scripted->answerPreview(0);
        h.settle();
        f.apply();
        f.apply();  // the second changes nothing
        EXPECT_EQ(f.phase(), Phase::committing) << c.name;
        h.settle();
        // An ASSERT, since answering commit 0 below needs a recorded commit. One ticket in the
        // list also proves that the second apply was dropped.
        ASSERT_EQ(scripted->commits, QList<CitationHostTicket>{preview.ticket()}) << c.name;
        // Closing the sheet or citing again while the commit runs leaves it alone.
        f.dismiss();
        f.prepare(payload(QStringLiteral("다음")));
        EXPECT_EQ(f.phase(), Phase::committing) << c.name;
        EXPECT_TRUE(f.isPresented()) << c.name;
        scripted->answerCommit(0, c.answer);
        h.settle();
        EXPECT_EQ(f.phase(), Phase::finished) << c.name;
        EXPECT_EQ(f.message(), c.message) << c.name;
        EXPECT_EQ(f.needsDocumentInspection(), c.inspection) << c.name;
        EXPECT_EQ(f.preview(), preview) << c.name;  // what was sent stays visible
        // Still one preparation: the citation requested during the commit was dropped, not kept
        // for later. The dismissal likewise withdrew nothing, as the next check shows.
        EXPECT_EQ(scripted->preparations.size(), 1) << c.name;
        EXPECT_TRUE(scripted->cancelled.isEmpty()) << c.name;
        // A finished flow still shows its preview, so applying again must not send the same ticket
        // twice.
        f.apply();
        h.settle();
        EXPECT_EQ(scripted->commits.size(), 1) << c.name;
    }
}

TEST_F(CitationFlowTest, UnconfirmedInsertionBlocksEverythingUntilAcknowledged) {
    const PreparedCitation preview = previewing();
    applied(CitationCommitResult::sentUnconfirmed(QStringLiteral("미확인")));
    ASSERT_TRUE(flow.needsDocumentInspection());
    const auto message = flow.message();

    // Tries each way to start new work. The counts below stay at one preparation, no copies and
    // one commit, because another insertion could duplicate text that may already be in the
    // document.
    flow.prepare(payload());
    flow.copy(payload());
    flow.apply();
    h.settle();
    EXPECT_EQ(host->preparations.size(), 1);
    EXPECT_TRUE(host->copies.isEmpty());
    EXPECT_EQ(host->commits.size(), 1);

    // Closing the sheet does not count as an acknowledgement: the flag and the message outlive it.
    flow.dismiss();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_TRUE(flow.needsDocumentInspection());
    EXPECT_EQ(flow.message(), message);

    // Lifts the block but keeps the message, and the next prepare reaches the host as its second
    // request.
    flow.acknowledgeDocumentInspection();
    EXPECT_FALSE(flow.needsDocumentInspection());
    EXPECT_EQ(flow.message(), message);
    flow.prepare(payload());
    h.settle();
    EXPECT_EQ(host->preparations.size(), 2);
    // The committed ticket is never withdrawn.
    EXPECT_FALSE(host->cancelled.contains(preview.ticket()));
}

TEST_F(CitationFlowTest, OnlyTheNewestCopyAnswerCounts) {
    // The text is distinctive, so finding it in the flow's message shows that this answer was
    // taken.
    const CitationCopyResult failed = CitationCopyResult::failed({Code::copyFailed, QStringLiteral("복사 실패")});
    struct Case {
        const char* name;
        std::function<void(DoctrineCitationFlow&, ScriptedCitationHost&)> meanwhile;
        bool counts;
    } cases[] = {
        {"nothing", [](auto&, auto&) {}, true},
        {"a newer copy", [](DoctrineCitationFlow& f, auto&) { f.copy(payload()); }, false},
        {"a dismissal", [](DoctrineCitationFlow& f, auto&) { f.dismiss(); }, false},
        {"a new preparation", [](DoctrineCitationFlow& f, auto&) { f.prepare(payload()); }, false},
    };
    for (const auto& c : cases) {
        auto scripted = std::make_shared<ScriptedCitationHost>();
        DoctrineCitationFlow f(scripted, h.queue);
        f.copy(payload());
        h.settle();
        c.meanwhile(f, *scripted);
        h.settle();
        // Answers the first copy only. In the newer copy case the second stays open, so the
        // message cannot come from it.
        scripted->answerCopy(0, failed);
        h.settle();
        EXPECT_EQ(f.message() == QStringLiteral("복사 실패"), c.counts) << c.name;
    }

    // A commit started meanwhile voids the copy; a copy beside an open preview keeps it open.
    const PreparedCitation preview = previewing();
    flow.copy(payload());
    h.settle();
    // Index 0 again, because the loop above used hosts of its own.
    host->answerCopy(0, CitationCopyResult::confirmed());
    h.settle();
    EXPECT_EQ(flow.message(), DoctrineCitationFlow::kCopied);
    EXPECT_EQ(flow.phase(), Phase::preview);
    EXPECT_EQ(flow.preview(), preview);
    flow.copy(payload());
    h.settle();
    // No settle separates apply from the copy's answer, so apply itself has to void the copy. The
    // earlier message remains because the failed answer is ignored.
    flow.apply();
    host->answerCopy(1, failed);
    h.settle();
    EXPECT_EQ(flow.message(), DoctrineCitationFlow::kCopied);
}

TEST_F(CitationFlowTest, CallerGivingUpEndsThePreparationAndWithdrawsALateTicket) {
    struct Case {
        const char* name;
        bool hostAnswersFirst;  // a preview that arrives before the cancellation reaches the host
    } cases[] = {{"the host had not answered", false}, {"the host answered late", true}};
    for (const auto& c : cases) {
        auto scripted = std::make_shared<ScriptedCitationHost>();
        DoctrineCitationFlow f(scripted, h.queue);
        auto done = f.prepare(payload());
        h.settle();
        // Cancels the future that prepare returned; the queue has not yet run when the host
        // answers in the second case.
        done.cancel();
        std::optional<PreparedCitation> late;
        if (c.hostAnswersFirst) late = scripted->answerPreview(0);
        h.settle();
        // A host ends a preparation whose caller cancelled it (the Pages host does so at once).
        if (!c.hostAnswersFirst) scripted->preparations[0].promise->finish();
        h.settle();
        // The cancellation reached the host's preparation.
        EXPECT_TRUE(scripted->preparations[0].promise->isCanceled()) << c.name;
        EXPECT_EQ(f.phase(), Phase::idle) << c.name;
        EXPECT_EQ(f.message(), DoctrineCitationFlow::kPreparationCancelled) << c.name;
        EXPECT_FALSE(f.preview()) << c.name;
        // A ticket is withdrawn only if the host issued one. Without an answer there is nothing to
        // withdraw and the list stays empty.
        EXPECT_EQ(scripted->cancelled,
                  late ? QList<CitationHostTicket>{late->ticket()} : QList<CitationHostTicket>{})
            << c.name;
    }

    // A host preparation that its host cancelled reads as the cancelled failure.
    flow.prepare(payload());
    h.settle();
    host->preparations[0].promise->future().cancel();
    // Cancelling alone does not finish a future; the promise must be finished too before those
    // waiting for its end are told.
    host->preparations[0].promise->finish();
    h.settle();
    EXPECT_EQ(flow.phase(), Phase::idle);
    EXPECT_EQ(flow.message(), DoctrineCitationFlow::kPreparationCancelled);
}

TEST_F(CitationFlowTest, SignalsOnlyForFieldsThatChanged) {
    int phases = 0, messages = 0, sheets = 0;
    QObject::connect(&flow, &DoctrineCitationFlow::phaseChanged, [&] { ++phases; });
    QObject::connect(&flow, &DoctrineCitationFlow::messageChanged, [&] { ++messages; });
    QObject::connect(&flow, &DoctrineCitationFlow::isPresentedChanged, [&] { ++sheets; });
    // The flow is already idle and closed with no message, so a dismissal changes no field and
    // must emit nothing.
    flow.dismiss();
    EXPECT_EQ(phases + messages + sheets, 0);
    previewing();
    EXPECT_EQ(phases, 2);  // preparing, preview
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(messages, 0);
}
