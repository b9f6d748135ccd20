/*
 * Tests writing a citation into Pages in two steps, copying it as plain text, and turning errors
 * into failure codes. A preview reads the selection and answers with a ticket; a commit takes that
 * ticket, compares the selection again, pastes and answers. The services run on a simulated
 * desktop, clipboard and queue with virtual time, so queued work happens when a test advances or
 * drains the queue, and a test can change the selection or clipboard between two steps. Tables
 * that run operations build fresh services for each row, so no ticket, clipboard content or
 * diagnostics record carries over.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesCitationOperations.h"
#include "tests/Vellumark/pages/CitationPayloadFixture.h"
#include "tests/Vellumark/pages/PagesBridgeFixture.h"

using namespace vm;
using namespace vm::test;
using Code = CitationHostFailure::Code;
using DiagCode = DiagnosticsStore::Code;

namespace M = PagesMessages;

namespace {

// The outcome of one citation call: how often it answered and its last answer.
template <class T>
struct Answer {
    // Counted apart from the value, so a second answer shows up even when it equals the first.
    int calls = 0;
    std::optional<T> value;
    // The returned callback holds a pointer to this object, so the Answer has to stay in place
    // until the queue has delivered the result. Tests therefore declare it before the call and
    // drain the queue before it goes out of scope.
    auto into() {
        return [this](T v) {
            ++calls;
            value = std::move(v);
        };
    }
    // A null string stands for both no answer yet and success, so comparing with an expected
    // message fails in either case instead of reading an absent error.
    QString message() const {
        return value && !value->has_value() ? value->error().description() : QString();
    }
    // Null also when the call failed with an error of another type. The tests use that to tell a
    // refusal before the operation started from a commit that was rejected or sent unconfirmed.
    const PagesCitationCommitError* commitError() const {
        return value && !value->has_value() ? value->error().template as<PagesCitationCommitError>()
                                            : nullptr;
    }
};

// Each test starts with the sermon from the bridge fixture open: the text 가나다라 in 설교.pages with
// its first three characters selected. The helpers run one step to its end, so a test can alter
// Pages or the desktop between preview and commit.
class CitationTest : public PagesBridgeFixture {
public:
    PagesCitationOperations& ops() { return *t.services().pagesCitations; }

    // A preview over the current selection, run to its answer.
    CitationHostTicket preparedTicket(const CitationPayload& payload = citationPayload()) {
        // The checks below are EXPECT and not ASSERT because a fatal assertion returns without a
        // value, which this function's return type does not allow.
        Answer<Result<PreparedCitation>> prepared;
        ops().prepareDoctrineCitationInsertion(payload, prepared.into());
        t.queue().runUntilIdle();
        EXPECT_EQ(prepared.calls, 1);
        EXPECT_TRUE(prepared.value && prepared.value->has_value()) << prepared.message().toStdString();
        return prepared.value->value().ticket();
    }
    Answer<VoidResult> commit(const CitationHostTicket& ticket) {
        Answer<VoidResult> committed;
        ops().commitDoctrineCitationInsertion(ticket, committed.into());
        // Drains the queue before returning, since the callback refers to the local Answer; by
        // then the paste, its confirmation and the clipboard's restoration have run.
        t.queue().runUntilIdle();
        return committed;
    }
};

// Builds a snapshot without a running Pages. Title, text and range vary between cases; the
// remaining members stay fixed.
PagesBridge::SelectionSnapshot snapshotOf(const QString& title, const QString& text, TextRange range) {
    return {{}, {}, PagesSelectionState{{7, title, std::nullopt}, range, text}};
}

}  // namespace

// --- Preparing -----------------------------------------------------------------------------

TEST(CitationTarget, DescribesCaretAndSelection) {
    // A range of length 0 is a caret and carries no excerpt; a longer one is a replacement whose
    // shown end is location plus length, so {3, 4} reads 3–7 and quotes 라마바사. An empty title falls
    // back to a general name for the document. In the last row the emoji takes two UTF-16 units,
    // which makes the text 9 units long; the range 10–15 lies beyond it, and the excerpt is an
    // empty string, not an absent one.
    struct Case {
        const char* name;
        PagesBridge::SelectionSnapshot snapshot;
        CitationTargetDescription expected;
    } cases[] = {
        {"caret",
         snapshotOf(QStringLiteral("설교 원고"), QStringLiteral("가나다라마바사"), {2, 0}),
         {CitationTargetKind::caretInsertion, QStringLiteral("설교 원고"), M::citationAtCaret, std::nullopt}},
        {"selection",
         snapshotOf(QStringLiteral("설교 원고"), QStringLiteral("가나다라마바사"), {3, 4}),
         {CitationTargetKind::selectionReplacement, QStringLiteral("설교 원고"),
          QStringLiteral("선택 영역 3–7을 인용으로 교체합니다."), QStringLiteral("라마바사")}},
        {"untitled window",
         snapshotOf(QString(), QStringLiteral("가나다라마바사"), {0, 0}),
         {CitationTargetKind::caretInsertion, QStringLiteral("현재 Pages 문서"), M::citationAtCaret,
          std::nullopt}},
        {"offsets count UTF-16 units",
         snapshotOf(QStringLiteral("a"), QStringLiteral("😀가나다라마바사"), {10, 5}),
         {CitationTargetKind::selectionReplacement, QStringLiteral("a"),
          QStringLiteral("선택 영역 10–15을 인용으로 교체합니다."), QString()}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PagesCitationOperations::targetDescription(c.snapshot), c.expected) << c.name;
    }
}

TEST_F(CitationTest, PreviewReadsTheSelectionAndIssuesATicketWithoutTouchingTheClipboard) {
    // The change count would also reveal a write that was undone afterwards, which comparing the
    // clipboard's text could not.
    const qint64 count = t.pasteboard().changeCount();
    const CitationPayload payload = citationPayload();
    Answer<Result<PreparedCitation>> prepared;
    const auto request = ops().prepareDoctrineCitationInsertion(payload, prepared.into());
    // Nothing has answered yet: the call registers the request and leaves the reading to the
    // queue. The request has to be listed from this moment so that it can be withdrawn, and it
    // leaves the list once answered.
    EXPECT_EQ(prepared.calls, 0);
    EXPECT_TRUE(ops().activeCitationPreparations().contains(request));
    t.queue().runUntilIdle();

    ASSERT_EQ(prepared.calls, 1);
    ASSERT_TRUE(prepared.value->has_value()) << prepared.message().toStdString();
    const PreparedCitation& citation = prepared.value->value();
    EXPECT_EQ(citation.target(),
              (CitationTargetDescription{
                  CitationTargetKind::selectionReplacement, QStringLiteral("설교.pages"),
                  QStringLiteral("선택 영역 0–3을 인용으로 교체합니다."), QStringLiteral("가나다")}));
    EXPECT_EQ(citation.payload(), payload);
    EXPECT_EQ(citation.payloadFingerprint(), payload.fingerprint());
    // The ticket is recorded by the time the answer arrives, so the caller may commit with it
    // straight away.
    EXPECT_TRUE(ops().citationTickets().records.contains(citation.ticket()));
    EXPECT_TRUE(ops().activeCitationPreparations().isEmpty());
    EXPECT_EQ(t.pasteboard().changeCount(), count);
    EXPECT_EQ(codes(), QList<DiagCode>{DiagCode::success});
}

TEST_F(CitationTest, EmptyCitedTextAnswersBeforeTheCallReturnsAndStartsNothing) {
    int calls = 0;
    std::optional<QString> message;
    // Turns true after the call returns. The callback checks that it is still false, which proves
    // the answer came from inside the call and not from a queue step.
    bool returned = false;
    ops().prepareDoctrineCitationInsertion(citationPayload(QString()), [&](Result<PreparedCitation> r) {
        ++calls;
        EXPECT_FALSE(returned);
        message = r ? QString() : r.error().description();
    });
    returned = true;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(message, M::citationTextEmpty);
    // Draining the queue shows that no second answer was scheduled behind the immediate one; the
    // empty diagnostics show that no operation was started.
    t.queue().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(t.diagnostics().records().isEmpty());
    EXPECT_TRUE(ops().activeCitationPreparations().isEmpty());
}

TEST_F(CitationTest, WithdrawnPreviewDeliversNothingAndIssuesNoTicket) {
    // Both withdrawals come before the read at 0.45, one at 0.0 and one at 0.2. The caller hears
    // nothing in either case, yet the diagnostics hold one failure record, so a withdrawn preview
    // still leaves a trace.
    struct Case {
        const char* name;
        double withdrawAfter;  // seconds of virtual time; the selection is read at 0.45
    } cases[] = {{"before the operation starts", 0.0}, {"while Pages is being read", 0.2}};
    for (const auto& c : cases) {
        TestServices s;
        openSermon(s);
        PagesCitationOperations& o = *s.services().pagesCitations;
        const qint64 count = s.pasteboard().changeCount();
        int calls = 0;
        const auto request =
            o.prepareDoctrineCitationInsertion(citationPayload(), [&](Result<PreparedCitation>) { ++calls; });
        s.queue().advance(c.withdrawAfter);
        o.cancelDoctrineCitationPreparation(request);
        s.queue().runUntilIdle();
        EXPECT_EQ(calls, 0) << c.name;
        EXPECT_TRUE(o.citationTickets().records.isEmpty()) << c.name;
        EXPECT_EQ(s.pasteboard().changeCount(), count) << c.name;
        // Fatal, because the next line indexes the first record.
        ASSERT_EQ(s.diagnostics().records().size(), 1) << c.name;
        EXPECT_EQ(s.diagnostics().records()[0].code, DiagCode::failure) << c.name;
    }
}

TEST_F(CitationTest, WithdrawingAfterTheAnswerKeepsTheTicket) {
    Answer<Result<PreparedCitation>> prepared;
    const auto request = ops().prepareDoctrineCitationInsertion(citationPayload(), prepared.into());
    t.queue().runUntilIdle();
    // The request has already been answered, so withdrawing it has nothing to stop. Giving up an
    // issued ticket is a separate call, cancelDoctrineCitationInsertion.
    ops().cancelDoctrineCitationPreparation(request);
    ASSERT_EQ(prepared.calls, 1);
    EXPECT_TRUE(ops().citationTickets().records.contains(prepared.value->value().ticket()));
}

// Which application is in front once a citation step ends: the preview (and a preview that
// could not read Pages) asks the person in the program, so the program is brought back before
// it answers; so is a commit refused before anything was written. A written citation leaves
// Pages in front, where the person reads it.
TEST(CitationFront, TheProgramComesBackWhereThePersonIsAskedAndPagesStaysWhereItWasWritten) {
    // The preview steps end after the first call; the three commit steps need a successful preview
    // first and differ in what is disturbed before the commit.
    enum class Step { preview, previewFailing, commit, commitRefused, commitUnconfirmed };
    const struct {
        const char* name;
        Step step;
        bool programInFront;
    } cases[] = {
        {"a preview", Step::preview, true},
        {"a preview whose selection cannot be read", Step::previewFailing, true},
        {"a citation written", Step::commit, false},
        {"a commit refused, the selection moved", Step::commitRefused, true},
        {"a citation sent unconfirmed", Step::commitUnconfirmed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices s;
        PagesBridgeFixture::openSermon(s);
        PagesCitationOperations& o = *s.services().pagesCitations;
        std::optional<Result<PreparedCitation>> prepared;
        // Pages in front already, its document window not to be found.
        if (c.step == Step::previewFailing) {
            s.desktop().setFrontmost(s.pages().processIdentifier());
            s.pages().setFocusedWindow(std::nullopt);
            s.pages().setMainWindow(std::nullopt);
        }
        // Every row goes through a preview, since a commit needs its ticket. A failed preview
        // still has to answer, which the assertion below checks before the result is read.
        o.prepareDoctrineCitationInsertion(citationPayload(), [&](Result<PreparedCitation> r) { prepared = r; });
        s.queue().runUntilIdle();
        ASSERT_TRUE(prepared.has_value());
        if (c.step == Step::preview || c.step == Step::previewFailing) {
            EXPECT_EQ(prepared->has_value(), c.step == Step::preview);
        } else {
            ASSERT_TRUE(prepared->has_value());
            // The person back in Pages, then asking for the write from the program.
            s.desktop().setFrontmost(TestServices::kOwnPid);
            // The preview saw {0, 3}, so {1, 2} makes the commit refuse before writing. Ignored
            // keys instead let it send the paste and then fail to confirm it. Both end in an
            // error, but only the first brings the program back to the front.
            if (c.step == Step::commitRefused) s.pages().setSelection({1, 2});
            if (c.step == Step::commitUnconfirmed) s.pages().ignoreNextKeys();
            std::optional<VoidResult> committed;
            o.commitDoctrineCitationInsertion(prepared->value().ticket(), [&](VoidResult r) { committed = r; });
            s.queue().runUntilIdle();
            ASSERT_TRUE(committed.has_value());
            EXPECT_EQ(committed->has_value(), c.step == Step::commit);
        }
        // Compares two truth values: a row with false asks that the program is not in front after
        // the commit, having been put there just before it.
        EXPECT_EQ(s.desktop().frontmost() == TestServices::kOwnPid, c.programInFront);
    }
}

// --- Committing ----------------------------------------------------------------------------

TEST_F(CitationTest, CommitWritesTheRenderedCitationOnceAndRestoresTheClipboard) {
    // Kept by name because the expected document is built from it: the rendered text replaces the
    // first three characters and the unselected 라 stays behind it.
    const CitationPayload payload = citationPayload();
    const CitationHostTicket ticket = preparedTicket(payload);

    const auto first = commit(ticket);
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.value->has_value()) << first.message().toStdString();
    EXPECT_EQ(t.pages().text(), payload.renderedText() + QStringLiteral("라"));
    EXPECT_EQ(t.pages().pastesHandled(), 1);
    // The paste goes through the clipboard, so the user's own content has to be back once the
    // commit has answered.
    EXPECT_EQ(clipboard(), kUserClipboard);
    EXPECT_TRUE(ops().citationTickets().records.isEmpty());

    // A successful commit removes the ticket's record, so the same ticket is now unknown and is
    // rejected. The paste count staying at 1 shows that a repeated request cannot insert the
    // citation twice.
    const auto second = commit(ticket);
    ASSERT_EQ(second.calls, 1);
    EXPECT_EQ(second.message(), M::citationTicketExpired);
    ASSERT_NE(second.commitError(), nullptr);
    EXPECT_EQ(second.commitError()->kind(), PagesCitationCommitError::Kind::rejected);
    EXPECT_EQ(t.pages().pastesHandled(), 1);
}

TEST_F(CitationTest, CommitAfterTheSelectionMovedIsRefusedAndUsesUpTheTicket) {
    const CitationHostTicket ticket = preparedTicket();
    // Previewed was {0, 3}; {1, 2} lies within the same text, so a changed range alone is enough
    // for refusal, with the document's words untouched.
    t.pages().setSelection({1, 2});

    const auto first = commit(ticket);
    EXPECT_EQ(first.message(), M::citationChangedAfterPreview);
    ASSERT_NE(first.commitError(), nullptr);
    EXPECT_EQ(first.commitError()->kind(), PagesCitationCommitError::Kind::rejected);
    EXPECT_EQ(t.pages().text(), QStringLiteral("가나다라"));
    EXPECT_EQ(clipboard(), kUserClipboard);

    // Putting the previewed selection back does not revive the ticket: the refused commit has used
    // it up, and a new preview is needed.
    t.pages().setSelection({0, 3});
    EXPECT_EQ(commit(ticket).message(), M::citationTicketExpired);
}

TEST_F(CitationTest, SelectionMovedBeforeTheKeystrokeIsRefusedWithoutWriting) {
    const CitationHostTicket ticket = preparedTicket();
    Answer<VoidResult> committed;
    ops().commitDoctrineCitationInsertion(ticket, committed.into());
    // At 0.6 the commit's comparison with the preview has passed and the paste is still waiting.
    // The change is therefore caught by the second check, right before the keystroke, which
    // answers selectionChanged and not citationChangedAfterPreview.
    t.queue().advance(0.6);  // read at 0.45; the paste waits until 0.9
    t.pages().setSelection({1, 2});
    t.queue().runUntilIdle();
    EXPECT_EQ(committed.message(), M::selectionChanged);
    ASSERT_NE(committed.commitError(), nullptr);
    // Still rejected and not sent unconfirmed, because no key had been posted; a caller can rely
    // on the document being unchanged.
    EXPECT_EQ(committed.commitError()->kind(), PagesCitationCommitError::Kind::rejected);
    EXPECT_EQ(t.pages().pastesHandled(), 0);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(CitationTest, UnconfirmedPasteIsSentUnconfirmedAndNeverRetried) {
    const CitationHostTicket ticket = preparedTicket();
    // Pages receives the paste key but does not act on it, so the document never shows the
    // expected text.
    t.pages().ignoreNextKeys();
    const auto committed = commit(ticket);
    ASSERT_NE(committed.commitError(), nullptr);
    // Once a key is posted the commit can no longer claim that nothing was written, so the kind
    // differs from rejected and the carried error is the post-write verification one.
    EXPECT_EQ(committed.commitError()->kind(), PagesCitationCommitError::Kind::sentUnconfirmed);
    EXPECT_TRUE(committed.commitError()->error().is<PagesPostWriteVerificationError>());
    EXPECT_EQ(committed.message(), M::pasteUnconfirmed);
    // One posted key proves that the paste was not repeated; a second one could insert the
    // citation twice if the first took effect late.
    EXPECT_EQ(t.desktop().postedKeyCount(), 1);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(CitationTest, RefusalBeforeTheOperationStartsKeepsTheTicket) {
    const CitationHostTicket ticket = preparedTicket();
    // Declared outside the lambda below because the copy's callback points to it and runs when
    // that lambda drains the queue.
    Answer<Result<PagesBridge::CopyResult>> copy;
    // The copy is started but not run, so the bridge is occupied when the commit asks for it.
    // Draining the queue afterwards also finishes the copy, which frees the bridge for the later
    // commits.
    bridge().copySelection(copy.into());
    const auto busy = [&] {
        Answer<VoidResult> committed;
        ops().commitDoctrineCitationInsertion(ticket, committed.into());
        t.queue().runUntilIdle();
        return committed;
    }();
    EXPECT_EQ(busy.message(), M::busy);
    // No commit error here: the operation was refused before it started, so the plain error comes
    // through and the ticket is kept. A rejected commit, in contrast, uses up its ticket.
    EXPECT_EQ(busy.commitError(), nullptr);
    EXPECT_TRUE(ops().citationTickets().records.contains(ticket));

    t.desktop().setTrusted(false);
    EXPECT_EQ(commit(ticket).message(), M::accessibilityRequired);
    EXPECT_TRUE(ops().citationTickets().records.contains(ticket));

    t.desktop().setTrusted(true);
    // The same ticket goes through on the third try, which shows that the two refusals left it
    // usable and not merely listed.
    EXPECT_TRUE(commit(ticket).value->has_value());
}

TEST_F(CitationTest, CancelledTicketCannotBeCommitted) {
    const CitationHostTicket ticket = preparedTicket();
    // A ticket that was issued but never recorded matches nothing, so cancelling it must leave the
    // real one in place.
    ops().cancelDoctrineCitationInsertion(CitationHostTicket::issue());
    EXPECT_EQ(ops().citationTickets().records.size(), 1);
    ops().cancelDoctrineCitationInsertion(ticket);
    EXPECT_TRUE(ops().citationTickets().records.isEmpty());
    EXPECT_EQ(commit(ticket).message(), M::citationTicketExpired);
    EXPECT_EQ(t.pages().pastesHandled(), 0);
}

// --- Copying -------------------------------------------------------------------------------

TEST(CitationCopy, ReplacesTheClipboardWithThePlainCitationAlsoInTestMode) {
    // Copying also works in test mode, where a preview is refused. The clipboard starts with one
    // item holding both RTF and plain text, so a write that merely added to it would leave the RTF
    // behind.
    struct Case {
        const char* name;
        bool testMode;
        bool failWrite;
    } cases[] = {{"normal", false, false}, {"test mode", true, false}, {"refused write", false, true}};
    for (const auto& c : cases) {
        TestServices::Options options;
        if (c.testMode) options.environment.insert(QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1"));
        TestServices s(options);
        s.pasteboard().setItemsFromElsewhere(
            {PasteboardItem{{{PasteboardType::rtf, QByteArray("{\\rtf1 x}")},
                             {PasteboardType::plainText, QByteArray("x")}}}});
        if (c.failWrite) s.pasteboard().failNextWrites();
        const CitationPayload payload = citationPayload();
        std::optional<bool> copied;
        s.services().pagesCitations->copyDoctrineCitation(payload, [&](bool ok) { copied = ok; });
        EXPECT_FALSE(copied) << c.name;  // a later main-queue step
        s.queue().runUntilIdle();
        // An absent answer is not equal to false, so the refused row passes only if the callback
        // ran and reported the failure.
        EXPECT_EQ(copied, !c.failWrite) << c.name;
        if (!c.failWrite) {
            ASSERT_EQ(s.pasteboard().items().size(), 1) << c.name;
            EXPECT_EQ(s.pasteboard().items()[0],
                      (PasteboardItem{{{PasteboardType::plainText, payload.renderedText().toUtf8()}}}))
                << c.name;
        }
        // Copying leaves no diagnostics record, whether the write succeeded or not.
        EXPECT_TRUE(s.diagnostics().records().isEmpty()) << c.name;
    }
}

// --- Failure codes -------------------------------------------------------------------------

namespace {

// The error one citation road ends with on services arranged by `arrange`.
Error preparationError(TestServices& s, const CitationPayload& payload = citationPayload()) {
    std::optional<Error> error;
    s.services().pagesCitations->prepareDoctrineCitationInsertion(payload, [&](Result<PreparedCitation> r) {
        if (!r) error = r.error();
    });
    s.queue().runUntilIdle();
    return error.value_or(Error(AppError(QStringLiteral("<prepared>"))));
}

// Runs the preview, applies the disturbance, then commits, so the change falls between the two
// steps. Placeholders tell a preview that gave no ticket from a commit that gave no error.
Error commitError(TestServices& s, const std::function<void()>& afterPreview) {
    std::optional<CitationHostTicket> ticket;
    s.services().pagesCitations->prepareDoctrineCitationInsertion(citationPayload(),
                                                                  [&](Result<PreparedCitation> r) {
                                                                      if (r) ticket = r->ticket();
                                                                  });
    s.queue().runUntilIdle();
    if (!ticket) return Error(AppError(QStringLiteral("<no preview>")));
    afterPreview();
    std::optional<Error> error;
    s.services().pagesCitations->commitDoctrineCitationInsertion(*ticket, [&](VoidResult r) {
        if (!r) error = r.error();
    });
    s.queue().runUntilIdle();
    return error.value_or(Error(AppError(QStringLiteral("<committed>"))));
}

}  // namespace

TEST(CitationFailure, EveryOutcomeHasItsCode) {
    // Lives outside the rows because the simulated desktop is given its address and each row
    // builds its own desktop.
    SimulatedOtherApplication secondPages(900, QStringLiteral("com.apple.Pages"));
    const QString captureFailed = M::captureFailurePrefix;
    struct Case {
        const char* name;
        bool testMode;
        std::function<Error(TestServices&)> run;
        Code code;
        QString message;  // a prefix of the message
    } cases[] = {
        {"no permission", false,
         [](TestServices& s) {
             s.desktop().setTrusted(false);
             return preparationError(s);
         },
         Code::permissionDenied, M::accessibilityRequired},
        {"another operation runs", false,
         [](TestServices& s) {
             // Starts a copy and leaves the queue undrained, so the preparation that follows meets
             // a running operation.
             s.services().pagesBridge->copySelection([](Result<PagesBridge::CopyResult>) {});
             return preparationError(s);
         },
         Code::busy, M::busy},
        {"Pages not running", false,
         [](TestServices& s) {
             s.desktop().removeApplication(s.pages().processIdentifier());
             return preparationError(s);
         },
         Code::hostUnavailable, M::pagesNotRunning},
        {"two versions of Pages", false,
         [&](TestServices& s) {
             s.desktop().addApplication(&secondPages);
             // Puts neither copy of Pages in front, so the frontmost application does not tell
             // which one is meant.
             s.desktop().setFrontmost(TestServices::kOwnPid);
             return preparationError(s);
         },
         Code::hostUnavailable, M::pagesTwoVersions},
        {"test mode", true, [](TestServices& s) { return preparationError(s); }, Code::unknown,
         M::testModeOperation},
        {"empty citation", false,
         [](TestServices& s) { return preparationError(s, citationPayload(QString())); }, Code::unknown,
         M::citationTextEmpty},
        {"selection unreadable", false,
         [](TestServices& s) {
             // Reading the text of the document fails. The message is compared by its prefix, as
             // the rest describes the particular cause.
             s.pages().failAttribute(QStringLiteral("AXValue"), kAXErrorCannotComplete);
             return preparationError(s);
         },
         Code::contextChanged, captureFailed},
        {"ticket never issued", false,
         [](TestServices& s) {
             std::optional<Error> error;
             s.services().pagesCitations->commitDoctrineCitationInsertion(
                 CitationHostTicket::issue(), [&](VoidResult r) { error = r.error(); });
             s.queue().runUntilIdle();
             return *error;
         },
         Code::contextChanged, M::citationTicketExpired},
        {"selection moved after the preview", false,
         [](TestServices& s) { return commitError(s, [&] {
                                   s.pages().setSelection({1, 1});
                               }); },
         Code::contextChanged, M::citationChangedAfterPreview},
        {"keystroke not posted", false,
         [](TestServices& s) { return commitError(s, [&] { s.desktop().setKeyEventsFail(true); }); },
         Code::unknown, M::pasteCommandFailed},
        {"clipboard taken by another program", false,
         [](TestServices& s) {
             return commitError(s, [&] {
                 // The other program's copy lands when the commit activates Pages, that is after
                 // the preview and during the write, and the commit gives up on finding the
                 // clipboard changed.
                 s.desktop().setActivationHandler(s.pages().processIdentifier(), [&] {
                     s.pasteboard().setStringFromElsewhere(QStringLiteral("다른 복사"));
                 });
             });
         },
         Code::unknown, M::clipboardChanged},
        {"words of a document change in an error without a reason", false,
         [](TestServices&) {
             // The text speaks of a document's selection, but the error carries no reason. The
             // code is unknown, which shows that the classification does not go by the wording.
             return Error(PlatformError(QStringLiteral("d"), 1, QStringLiteral("문서 선택 원문")));
         },
         Code::unknown, QStringLiteral("문서 선택 원문")},
        {"a rejected commit is judged by what it carries", false,
         [](TestServices&) {
             // The rejection is looked through to the error inside, whose reason is busy; being a
             // rejected commit does not by itself make it contextChanged.
             return Error(PagesCitationCommitError::rejected(AppError(M::busy, PagesFailureReason::busy)));
         },
         Code::busy, M::busy},
    };
    for (const auto& c : cases) {
        // The environment is handed over when the services are built, so test mode has to be set
        // before the next line.
        TestServices::Options options;
        if (c.testMode) options.environment.insert(QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1"));
        TestServices s(options);
        PagesBridgeFixture::openSermon(s);
        const CitationHostFailure failure = PagesCitationOperations::doctrineFailure(c.run(s));
        EXPECT_EQ(failure.code, c.code) << c.name << ": " << failure.message.toStdString();
        EXPECT_TRUE(failure.message.startsWith(c.message)) << c.name << ": " << failure.message.toStdString();
        // Takes the second Pages off this row's desktop while both still exist; in the other rows
        // it was not added.
        s.desktop().removeApplication(secondPages.processIdentifier());
    }
}
