/*
 * Checks how the citation adapter turns a transport's callbacks into futures and its errors into
 * the results a citation host reports. The first tests use a scripted transport that keeps each
 * callback, so a test decides when, and in which order, an answer and a cancellation meet.
 * Cancelling takes two stages, a Qt event and then a step on the main queue, and both must run
 * before its effects can be checked. The later tests put the same adapter over the simulated
 * Pages, where tickets, document text and clipboard show the real outcome. Throughout, a ticket
 * nobody will use has to be dropped.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Vellumark/doctrine/PagesDoctrineCitationHostAdapter.h"
#include "tests/Vellumark/pages/CitationPayloadFixture.h"
#include "tests/Vellumark/pages/PagesBridgeFixture.h"

using namespace vm;
using namespace vm::test;
using Code = CitationHostFailure::Code;

namespace M = PagesMessages;

namespace {

// A transport that records every call and answers when the test says so.
class ScriptedTransport final : public PagesCitationTransport {
public:
    // When set, the completion runs before the prepare call returns and is not kept in
    // preparations.
    std::optional<Result<PreparedCitation>> answerDuringCall;
    QList<PagesCitationPreparationRequest> requests;
    QList<PagesCitationPreparationRequest> withdrawn;
    QList<std::function<void(Result<PreparedCitation>)>> preparations;
    QList<std::function<void(VoidResult)>> commits;
    QList<CitationHostTicket> droppedTickets;
    QList<std::function<void(bool)>> copies;

    PagesCitationPreparationRequest prepareDoctrineCitationInsertion(
        const CitationPayload&, std::function<void(Result<PreparedCitation>)> completion) override {
        // The request is recorded before any answer, so a completion running inside the call
        // already finds it listed. The fresh UUID lets a test tell exactly which request was
        // withdrawn.
        requests.append({QUuid::createUuid()});
        if (answerDuringCall) {
            completion(*answerDuringCall);
        } else {
            preparations.append(std::move(completion));
        }
        return requests.last();
    }
    void cancelDoctrineCitationPreparation(const PagesCitationPreparationRequest& request) override {
        withdrawn.append(request);
    }
    void commitDoctrineCitationInsertion(const CitationHostTicket&,
                                         std::function<void(VoidResult)> completion) override {
        commits.append(std::move(completion));
    }
    void cancelDoctrineCitationInsertion(const CitationHostTicket& ticket) override {
        droppedTickets.append(ticket);
    }
    void copyDoctrineCitation(const CitationPayload&, std::function<void(bool)> completion) override {
        copies.append(std::move(completion));
    }
};

// Each call issues a new ticket, so a test that compares tickets has to keep the citation it
// passed in.
PreparedCitation preparedCitation() {
    return PreparedCitation(
        CitationHostTicket::issue(),
        {CitationTargetKind::caretInsertion, QStringLiteral("설교"), M::citationAtCaret, std::nullopt},
        citationPayload());
}

class AdapterTest : public ::testing::Test {
public:
    ManualMainQueue queue;
    ScriptedTransport transport;
    // Declared after the queue and the transport it works with, so it is built last and destroyed
    // first.
    PagesDoctrineCitationHostAdapter adapter{transport, queue};

    // Lets a cancellation reach the adapter and its main-thread step run.
    void settle() {
        // The order matters: the adapter queues its step when the cancellation event arrives, so
        // running the queue first would leave that step waiting.
        QCoreApplication::processEvents();
        queue.runUntilIdle();
    }
};

}  // namespace

TEST_F(AdapterTest, EmptyCitationIsAnsweredDuringTheCall) {
    transport.answerDuringCall =
        Result<PreparedCitation>(std::unexpected(Error(AppError(M::citationTextEmpty))));
    auto future = adapter.prepare(citationPayload(QString()));
    ASSERT_TRUE(future.isFinished());
    // The error carries no failure reason, so the code is unknown, while the message passes
    // through unchanged.
    EXPECT_EQ(future.result(),
              CitationPreparationResult(CitationHostFailure(Code::unknown, M::citationTextEmpty)));
    future.cancel();  // too late: the answer stands and nothing is withdrawn
    settle();
    EXPECT_TRUE(transport.withdrawn.isEmpty());
}

TEST_F(AdapterTest, PreparedCitationPassesThroughUnchanged) {
    auto future = adapter.prepare(citationPayload());
    EXPECT_FALSE(future.isFinished());
    const PreparedCitation citation = preparedCitation();
    transport.preparations[0](citation);
    // The answer finishes the future directly, without a turn of the queue.
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), CitationPreparationResult(citation));
    // After delivery the ticket belongs to the caller, who may still commit it, so a late cancel
    // must neither withdraw the request nor drop the ticket.
    future.cancel();
    settle();
    EXPECT_TRUE(transport.withdrawn.isEmpty());
    EXPECT_TRUE(transport.droppedTickets.isEmpty());
}

TEST_F(AdapterTest, CancelledPreparationIsWithdrawnAndEndsOnce) {
    // Each row is something the transport may still send after the withdrawal. Only a late preview
    // brings a ticket, so only that row expects a drop.
    struct Case {
        const char* name;
        std::optional<Result<PreparedCitation>> lateAnswer;
        bool ticketDropped;
    } cases[] = {
        {"no answer", std::nullopt, false},
        {"a late preview", Result<PreparedCitation>(preparedCitation()), true},
        {"a late failure", Result<PreparedCitation>(std::unexpected(Error(AppError(M::busy)))), false},
    };
    for (const auto& c : cases) {
        // A new transport and adapter for each row start the recorded lists from empty.
        ScriptedTransport scripted;
        PagesDoctrineCitationHostAdapter host(scripted, queue);
        auto future = host.prepare(citationPayload());
        int ends = 0;
        // Counts how often the caller sees the future end by cancellation; a late answer must not
        // add a second end.
        future.onCanceled([&] {
            ++ends;
            return CitationPreparationResult(CitationHostFailure());
        });
        future.cancel();
        EXPECT_TRUE(scripted.withdrawn.isEmpty()) << c.name;  // only in a later main-thread step
        settle();
        // The withdrawn request equals the one this prepare call made, and it is withdrawn once.
        EXPECT_EQ(scripted.withdrawn, scripted.requests) << c.name;
        EXPECT_TRUE(future.isFinished()) << c.name;
        if (c.lateAnswer) scripted.preparations[0](*c.lateAnswer);
        settle();
        EXPECT_EQ(ends, 1) << c.name;
        EXPECT_EQ(scripted.droppedTickets.size(), c.ticketDropped ? 1 : 0) << c.name;
    }
}

TEST_F(AdapterTest, AnswerArrivingBeforeTheCancellationStepStands) {
    auto future = adapter.prepare(citationPayload());
    future.cancel();
    // The transport answers before the adapter's cancellation step runs; the caller gave up,
    // so the preview's ticket must not stay behind.
    const PreparedCitation citation = preparedCitation();
    transport.preparations[0](citation);
    settle();
    // The request has its answer already, so there is nothing to withdraw; dropping the ticket is
    // the only cleanup left.
    EXPECT_TRUE(transport.withdrawn.isEmpty());
    EXPECT_EQ(transport.droppedTickets, QList<CitationHostTicket>{citation.ticket()});
}

TEST_F(AdapterTest, CommitAnswersMapTheTransportOutcome) {
    const Error verification = PagesPostWriteVerificationError(M::pasteUnconfirmed);
    // The wrapper decides between unconfirmed and failed, and the reason inside picks the code:
    // targetChanged becomes contextChanged, busy stays busy, and an error without such a reason
    // becomes unknown. The same verification error therefore gives sentUnconfirmed when wrapped
    // and a plain failure when bare.
    struct Case {
        const char* name;
        VoidResult transportResult;
        CitationCommitResult expected;
    } cases[] = {
        {"confirmed", VoidResult{}, CitationCommitResult::confirmed()},
        {"sent but unconfirmed",
         std::unexpected(Error(PagesCitationCommitError::sentUnconfirmed(
             PagesPostWriteVerificationError(M::pasteUnconfirmed)))),
         CitationCommitResult::sentUnconfirmed(M::pasteUnconfirmed)},
        {"second commit of a ticket",
         std::unexpected(Error(PagesCitationCommitError::rejected(
             AppError(M::citationTicketExpired, PagesFailureReason::targetChanged)))),
         CitationCommitResult::failed(CitationHostFailure(Code::contextChanged, M::citationTicketExpired))},
        {"busy gate", std::unexpected(Error(AppError(M::busy, PagesFailureReason::busy))),
         CitationCommitResult::failed(CitationHostFailure(Code::busy, M::busy))},
        {"an unconfirmed write that was not wrapped is only a failure", std::unexpected(verification),
         CitationCommitResult::failed(CitationHostFailure(Code::unknown, M::pasteUnconfirmed))},
    };
    for (const auto& c : cases) {
        ScriptedTransport scripted;
        PagesDoctrineCitationHostAdapter host(scripted, queue);
        // Any ticket will do, since the scripted transport does not look at it.
        auto future = host.commit(CitationHostTicket::issue());
        EXPECT_FALSE(future.isFinished()) << c.name;
        scripted.commits[0](c.transportResult);
        ASSERT_TRUE(future.isFinished()) << c.name;
        EXPECT_EQ(future.result(), c.expected) << c.name;
    }
}

TEST_F(AdapterTest, CancelAndCopy) {
    const CitationHostTicket ticket = CitationHostTicket::issue();
    // Dropping a ticket has no answer to wait for, so the future is finished as soon as the call
    // returns.
    EXPECT_TRUE(adapter.cancel(ticket).isFinished());
    EXPECT_EQ(transport.droppedTickets, QList<CitationHostTicket>{ticket});

    auto copied = adapter.copy(citationPayload());
    // Two copies are open together to show that each future gets its own answer. The transport
    // reports just true or false, so the failure text comes from the adapter.
    auto refused = adapter.copy(citationPayload());
    EXPECT_FALSE(copied.isFinished());
    transport.copies[0](true);
    transport.copies[1](false);
    EXPECT_EQ(copied.result(), CitationCopyResult::confirmed());
    EXPECT_EQ(refused.result(),
              CitationCopyResult::failed(CitationHostFailure(
                  Code::copyFailed, QStringLiteral("인용 내용을 클립보드에 복사하지 못했습니다."))));
}

// --- Over the simulated Pages ---------------------------------------------------------------

class AdapterOverPagesTest : public PagesBridgeFixture {
public:
    PagesDoctrineCitationHostAdapter adapter{*t.services().pagesCitations, t.queue()};

    // Running the queue is enough here because nothing is cancelled, so no Qt event has to be
    // delivered first.
    template <class T>
    T await(QFuture<T> future) {
        t.queue().runUntilIdle();
        EXPECT_TRUE(future.isFinished());
        return future.result();
    }
    PreparedCitation preview() {
        const auto result = await(adapter.prepare(citationPayload()));
        EXPECT_TRUE(std::holds_alternative<PreparedCitation>(result));
        // std::get throws if the answer was a failure, so no test goes on without a real ticket.
        return std::get<PreparedCitation>(result);
    }
};

TEST_F(AdapterOverPagesTest, PreviewThenCommitWritesTheCitationOnce) {
    const PreparedCitation citation = preview();
    // The range 0–3 covers "가나다", the selected part of "가나다라".
    EXPECT_EQ(citation.target().displayDescription, QStringLiteral("선택 영역 0–3을 인용으로 교체합니다."));

    EXPECT_EQ(await(adapter.commit(citation.ticket())), CitationCommitResult::confirmed());
    EXPECT_EQ(t.pages().text(), citation.payload().renderedText() + QStringLiteral("라"));
    EXPECT_EQ(clipboard(), kUserClipboard);

    // The first commit used up the ticket. The second is refused before it reaches the document,
    // so the paste count stays at 1.
    EXPECT_EQ(await(adapter.commit(citation.ticket())), CitationCommitResult::failed(CitationHostFailure(
                                                            Code::contextChanged, M::citationTicketExpired)));
    EXPECT_EQ(t.pages().pastesHandled(), 1);
}

TEST_F(AdapterOverPagesTest, SelectionChangedAfterThePreviewRefusesTheCommit) {
    const PreparedCitation citation = preview();
    // The range {3, 0} is empty, so this inserts "!" at offset 3 and makes the text "가나다!라", which
    // no longer matches what the preview saw.
    t.pages().replaceText({3, 0}, QStringLiteral("!"));
    EXPECT_EQ(await(adapter.commit(citation.ticket())),
              CitationCommitResult::failed(
                  CitationHostFailure(Code::contextChanged, M::citationChangedAfterPreview)));
    // The change is noticed before anything is sent: no paste took place and the clipboard is
    // untouched.
    EXPECT_EQ(t.pages().pastesHandled(), 0);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(AdapterOverPagesTest, UnconfirmedPasteIsSentButUnconfirmed) {
    const PreparedCitation citation = preview();
    // Pages drops the paste keys, so the text never changes. The keys were sent, though, so the
    // result is unconfirmed and not failed.
    t.pages().ignoreNextKeys();
    EXPECT_EQ(await(adapter.commit(citation.ticket())),
              CitationCommitResult::sentUnconfirmed(M::pasteUnconfirmed));
}

TEST_F(AdapterOverPagesTest, PreviewCancelledWhilePagesIsReadLeavesNoTicket) {
    auto future = adapter.prepare(citationPayload());
    // Moves the clock part of the way into the preparation, so the cancellation arrives while
    // Pages is being read and not before the work starts.
    t.queue().advance(0.2);
    future.cancel();
    QCoreApplication::processEvents();
    t.queue().runUntilIdle();
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(t.services().pagesCitations->citationTickets().records.isEmpty());
    EXPECT_TRUE(t.services().pagesCitations->activeCitationPreparations().isEmpty());
    EXPECT_EQ(clipboard(), kUserClipboard);
}
