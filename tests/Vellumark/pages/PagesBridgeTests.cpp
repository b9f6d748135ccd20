/*
 * Drives the bridge's copy, paste, capture, activation and re-selection calls against a simulated
 * desktop, Pages document and pasteboard, with time that moves when a test advances the queue. A
 * typical test arranges the simulated state, starts an operation, steps the queue past its waits,
 * then compares the reported message with the document, the clipboard and the diagnostics records.
 * Copy and paste share one schedule: Pages is read 0.45 s after the start, the keystroke follows
 * at 0.9 s, and the result checks are counted from there, so the advances below are sums of those
 * steps. Most tables build a new TestServices for each row, so a failure or delay set in one row
 * cannot reach the next.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/Vellumark/pages/PagesBridgeFixture.h"

using namespace vm;
using namespace vm::test;
using Code = DiagnosticsStore::Code;

namespace M = PagesMessages;

using FrameTest = PagesBridgeFixture;
using CopyTest = PagesBridgeFixture;
using PasteTest = PagesBridgeFixture;

// --- The frame ---------------------------------------------------------------------

TEST_F(FrameTest, SecondOperationInTheSameTurnIsRefusedAndNeverRunsLater) {
    // The first call takes the operation gate at once, although its work waits for the queue. The
    // second is therefore refused, not queued behind it: its refusal also arrives through the
    // queue, makes no copy and leaves no diagnostics record, which is why one copy and one success
    // code are expected from two calls.
    Outcome<PagesBridge::CopyResult> first, second;
    bridge().copySelection(into(first));
    bridge().copySelection(into(second));
    EXPECT_EQ(first.calls + second.calls, 0);  // nothing before the callers return
    t.queue().runUntilIdle();
    EXPECT_TRUE(first.succeeded()) << first.message().toStdString();
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.message(), M::busy);
    EXPECT_EQ(t.pages().copiesHandled(), 1);
    EXPECT_EQ(codes(), QList<Code>{Code::success});
    EXPECT_EQ(clipboard(), kUserClipboard);
}

// The refusal covers copying, snapshot copying, replacing and pasting, and comes before the
// clipboard or the diagnostics are reached. Asking for access directly gives a message of its own.
TEST_F(FrameTest, TestModeRefusesEveryOperationWithoutTouchingAnything) {
    TestServices testing(
        TestServices::Options{true, {{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}}});
    testing.pages().addWindow({QStringLiteral("a"), std::nullopt, QStringLiteral("abc"), {0, 1}});
    testing.pasteboard().setStringFromElsewhere(kUserClipboard);
    PagesBridge& b = *testing.services().pagesBridge;
    // Taken after the clipboard is arranged, as arranging it may move the count too. Comparing
    // counts is stricter than comparing text: a write followed by a restore would leave the same
    // text behind.
    const qint64 count = testing.pasteboard().changeCount();

    QList<QString> messages;
    // The generic parameter lets one collector take results of different value types; each becomes
    // "ok" or its error text, so a single list comparison covers the four calls.
    const auto collect = [&](auto r) { messages.append(r ? QStringLiteral("ok") : r.error().description()); };
    b.copySelection([&](Result<PagesBridge::CopyResult> r) { collect(r); });
    b.copySelectionSnapshot([&](Result<PagesBridge::SnapshotCopyResult> r) { collect(r); });
    b.replaceSelection(QStringLiteral("x"), std::nullopt, [&](VoidResult r) { collect(r); });
    b.paste({}, 0.5, std::nullopt, [&](VoidResult r) { collect(r); });
    testing.queue().runUntilIdle();
    EXPECT_EQ(messages, QList<QString>(4, M::testModeOperation));
    EXPECT_EQ(testing.pasteboard().changeCount(), count);
    EXPECT_TRUE(testing.diagnostics().records().isEmpty());
    EXPECT_EQ(b.requireAccess().error().description(), M::testModeAccess);
}

// An operation may reach its end by more than one path, so the second finish must do nothing. Both
// finishes and the operation itself report into the same counter, and a repeated delivery would
// show as two calls or two success codes.
TEST_F(FrameTest, FinishingTwiceCountsOnce) {
    Outcome<void> outcome;
    bridge().performOperation<void>(
        into(outcome), [&](const PagesBridge::OperationPtr& op, const RunningApplication&) {
            // The write puts the operation's own text on the pasteboard, so the final clipboard
            // check proves that finishing brought the person's content back and not merely that
            // nothing happened.
            EXPECT_TRUE(bridge().write(op, {StoredPasteboardItem{{{PasteboardType::plainText, "mine"}}}}));
            bridge().finish<void>(op, VoidResult{}, into(outcome));
            bridge().finish<void>(op, VoidResult{}, into(outcome));
            return VoidResult{};
        });
    t.queue().runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(codes(), QList<Code>{Code::success});
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(FrameTest, PasteboardItemsAreSavedAndRestoredExactly) {
    // An item whose type gives no bytes is kept as an item without types; an empty clipboard stays empty.
    t.pasteboard().setItemsFromElsewhere({PasteboardItem{{{QStringLiteral("public.tiff"), std::nullopt}}},
                                          PasteboardItem{{{PasteboardType::plainText, QByteArray("x")}}}});
    const auto saved = bridge().capturePasteboard();
    ASSERT_EQ(saved.size(), 2);
    // The picture type promised no bytes, so nothing is stored for it, but its item keeps its
    // place. Restoring two saved items gives two items again, the first without types.
    EXPECT_TRUE(saved[0].dataByType.isEmpty());
    EXPECT_TRUE(bridge().restorePasteboard(saved));
    EXPECT_EQ(t.pasteboard().items().size(), 2);
    EXPECT_TRUE(t.pasteboard().items()[0].types.isEmpty());

    // An empty clipboard is a state to restore like any other: the replacement text is written for
    // the paste, and afterwards the pasteboard must hold no items, not the leftover "AB".
    t.pasteboard().setItemsFromElsewhere({});
    Outcome<void> outcome;
    bridge().replaceSelection(QStringLiteral("AB"), std::nullopt, into(outcome));
    t.queue().runUntilIdle();
    EXPECT_TRUE(outcome.succeeded()) << outcome.message().toStdString();
    EXPECT_TRUE(t.pasteboard().items().isEmpty());
}

// The program that owns the person's clipboard is asked for it without holding the window's
// thread: other work runs while it is waited for, and a second operation is refused meanwhile.
// An owner that answers within its time lets the write go on and gets its clipboard back; one that
// does not ends the operation with its message before anything is written, the document and the
// clipboard as they were.
TEST_F(FrameTest, AClipboardOwnerThatDoesNotAnswerEndsTheOperationBeforeAnyWrite) {
    // The rows lie on both sides of Pasteboard::kOwnerAnswerSeconds: an answer after 2 s is in
    // time, one after 5 s is late and counts the same as no answer.
    const struct {
        const char* name;
        double answersAfter;  // infinity: never
        bool written;
    } cases[] = {
        {"answers after 2 s", 2.0, true},
        {"answers after 5 s", 5.0, false},
        {"never answers", std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices s;
        openSermon(s);
        s.pasteboard().setOwnerAnswerDelay(c.answersAfter);
        PagesBridge& b = *s.services().pagesBridge;
        Outcome<void> outcome, second;
        b.replaceSelection(QStringLiteral("AB"), std::nullopt, into(outcome));

        // One second in, the window's work goes on and the operation is still waiting.
        bool ran = false;
        // A task due at the same moment as the advance shows that the queue keeps turning while
        // the operation waits; a blocking wait would keep it from running.
        s.queue().postAfter(1.0, [&] { ran = true; });
        s.queue().advance(1.0);
        EXPECT_TRUE(ran);
        EXPECT_EQ(outcome.calls, 0);
        b.copySelection([&](Result<PagesBridge::CopyResult> r) {
            ++second.calls;
            // The copy's value is dropped and its error kept, so that the refusal fits the same
            // Outcome<void> type as the replacement.
            second.result = r ? VoidResult{} : VoidResult(std::unexpected(r.error()));
        });
        // The refusal is delivered through the queue, so it needs a turn, though no further time
        // has to pass.
        s.queue().runPending();
        EXPECT_EQ(second.message(), M::busy);

        // One second has already gone by, so this brings the total to the owner's limit plus 0.25
        // s, room for the check that notices the limit has passed.
        s.queue().advance(Pasteboard::kOwnerAnswerSeconds - 1.0 + 0.25);
        if (c.written) {
            s.queue().runUntilIdle();
            EXPECT_TRUE(outcome.succeeded()) << outcome.message().toStdString();
            EXPECT_EQ(s.pages().text(), QStringLiteral("AB라"));
        } else {
            // Given up within a check of the owner's time, with nothing written anywhere.
            EXPECT_EQ(outcome.calls, 1);
            EXPECT_EQ(outcome.message(), M::clipboardUnreadable);
            // Running the queue dry shows that whatever is still pending, a late answer included,
            // neither reports a second time nor writes.
            s.queue().runUntilIdle();
            EXPECT_EQ(outcome.calls, 1);
            EXPECT_EQ(s.pages().text(), QStringLiteral("가나다라"));
            EXPECT_EQ(s.pasteboard().writeCount(), 0);
            EXPECT_EQ(s.pages().pastesHandled(), 0);
        }
        EXPECT_EQ(s.pasteboard().string(), kUserClipboard);
        // Both endings must release the gate; if the failing path kept it, later operations would
        // be refused as busy.
        EXPECT_FALSE(b.operationGate().isBusy());
        ASSERT_EQ(s.diagnostics().records().size(), 1);
        EXPECT_EQ(s.diagnostics().records()[0].code, c.written ? Code::success : Code::failure);
    }
}

// These failures are found before the clipboard is written, yet unlike a refusal in test mode they
// are recorded as one failure.
TEST_F(FrameTest, AccessFailuresLeaveThePasteboardAlone) {
    struct Case {
        const char* name;
        std::function<void(TestServices&)> arrange;
        QString message;
    } cases[] = {
        {"not trusted", [](TestServices& s) { s.desktop().setTrusted(false); }, M::accessibilityRequired},
        {"no Pages", [](TestServices& s) { s.desktop().removeApplication(s.pages().processIdentifier()); },
         M::pagesNotRunning},
    };
    for (const auto& c : cases) {
        TestServices s;
        s.pages().addWindow({QStringLiteral("a"), std::nullopt, QStringLiteral("abc"), {0, 1}});
        s.pasteboard().setStringFromElsewhere(kUserClipboard);
        c.arrange(s);
        const qint64 count = s.pasteboard().changeCount();
        // Starts unset so that three outcomes stay apart: unset means the callback never ran, an
        // empty string means success, and other text is the error.
        std::optional<QString> message;
        s.services().pagesBridge->copySelection(
            [&](Result<PagesBridge::CopyResult> r) { message = r ? QString() : r.error().description(); });
        s.queue().runUntilIdle();
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(s.pasteboard().changeCount(), count) << c.name;
        ASSERT_EQ(s.diagnostics().records().size(), 1) << c.name;
        EXPECT_EQ(s.diagnostics().records()[0].code, Code::failure) << c.name;
    }
}

// --- Finding Pages and reading the selection -----------------------------------------

TEST(PagesApplication, ChoosesByBundleAndActivity) {
    // The choice does not depend on which identifier an application carries. A lone Pages is taken
    // even when inactive; with two, the frontmost one decides, and without one the bridge reports
    // an error instead of picking. That holds also for two with the same identifier.
    struct Case {
        const char* name;
        QList<std::pair<QString, bool>> apps;  // bundle, frontmost
        std::optional<int> chosen;             // index into apps
        QString message;
    } cases[] = {
        {"one, inactive, other identifier", {{"com.apple.Pages", false}}, 0, {}},
        {"two, one active", {{"com.apple.iWork.Pages", false}, {"com.apple.Pages", true}}, 1, {}},
        {"two, none active",
         {{"com.apple.iWork.Pages", false}, {"com.apple.Pages", false}},
         std::nullopt,
         M::pagesTwoVersions},
        {"two of the same identifier",
         {{"com.apple.Pages", false}, {"com.apple.Pages", false}},
         std::nullopt,
         M::pagesTwoVersions},
        {"none", {{"com.example.Other", false}}, std::nullopt, M::pagesNotRunning},
    };
    for (const auto& c : cases) {
        TestServices s;
        // The simulated desktop starts with a Pages of its own, which would count as one more
        // candidate in each row.
        s.desktop().removeApplication(s.pages().processIdentifier());
        // The desktop is handed raw pointers, so the applications live behind unique_ptr: their
        // addresses stay the same when the vector grows.
        std::vector<std::unique_ptr<SimulatedOtherApplication>> apps;
        for (int i = 0; i < c.apps.size(); ++i) {
            apps.push_back(std::make_unique<SimulatedOtherApplication>(500 + i, c.apps[i].first));
            s.desktop().addApplication(apps.back().get());
            if (c.apps[i].second) s.desktop().setFrontmost(500 + i);
        }
        auto app = s.services().pagesBridge->pagesApplication();
        if (c.chosen) {
            ASSERT_TRUE(app) << c.name;
            // Process identifiers are 500 plus the index in the row, so the row whose second
            // application is active expects 501.
            EXPECT_EQ(app->processIdentifier, 500 + *c.chosen) << c.name;
        } else {
            EXPECT_EQ(app.error().description(), c.message) << c.name;
        }
    }
}

// A capture failure tells the person which reading failed and with what code, and records a
// diagnostics code for that same stage. Two rows depart from this: disabled accessibility gets its
// own message while still recording the stage, and a missing document location is no failure at
// all.
TEST_F(PagesBridgeFixture, CaptureFailuresNameTheStageAndCode) {
    // Builds the expected text from the same message parts as the bridge, so a row needs just the
    // stage name and the number, such as "windowTitle" with -25205.
    const auto failure = [](const char* stage, int code) {
        return M::captureFailurePrefix + QLatin1String(stage) + M::captureFailureCode +
               QString::number(code) + QLatin1Char(')');
    };
    struct Case {
        const char* name;
        std::function<void(SimulatedPages&, SimulatedDesktop&)> arrange;
        QString message;
        std::optional<Code> recorded;
    } cases[] = {
        {"button focused",
         [](SimulatedPages& p, SimulatedDesktop&) { p.setFocus(SimulatedPages::Focus::otherElement); },
         failure("focusedElementRole", -25212), Code::pagesAXFocusedElementRole},
        {"no focused window", [](SimulatedPages& p, SimulatedDesktop&) { p.setFocusedWindow(std::nullopt); },
         failure("focusedWindow", -25212), Code::pagesAXFocusedWindow},
        {"range past the end",
         [](SimulatedPages& p, SimulatedDesktop&) {
             // The text "abc" has three units, so a range from 3 with length 5 would end at 8. It
             // fails when the selected text is read, not earlier when the range is.
             p.setSelection({3, 5});
         },
         failure("selectedText", -25201), Code::pagesAXSelectedText},
        {"title unreadable",
         [](SimulatedPages& p, SimulatedDesktop&) { p.failAttribute(QStringLiteral("AXTitle"), -25205); },
         failure("windowTitle", -25205), Code::pagesAXWindowTitle},
        {"accessibility disabled",
         [](SimulatedPages& p, SimulatedDesktop&) { p.failAttribute(QStringLiteral("AXValue"), -25211); },
         M::accessibilityRequiredNamed, Code::pagesAXDocumentValue},
        {"document location missing",
         [](SimulatedPages& p, SimulatedDesktop&) { p.failAttribute(QStringLiteral("AXDocument"), -25212); },
         QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        TestServices s;
        s.pages().addWindow(
            {QStringLiteral("a"), QStringLiteral("file:///a"), QStringLiteral("abc"), {0, 1}});
        c.arrange(s.pages(), s.desktop());
        auto r = s.services().pagesBridge->captureSelection(
            {s.pages().processIdentifier(), SimulatedPages::kBundleIdentifier, false}, std::nullopt);
        // An empty message marks the row that must succeed. Its window was given a location, so
        // the missing documentURL comes from the failed attribute; the capture goes on without it.
        if (c.message.isEmpty()) {
            ASSERT_TRUE(r) << c.name;
            EXPECT_FALSE(r->state.document.documentURL) << c.name;
            continue;
        }
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().description(), c.message) << c.name;
        ASSERT_EQ(s.diagnostics().records().size(), 1) << c.name;
        EXPECT_EQ(s.diagnostics().records()[0].code, *c.recorded) << c.name;
    }
}

// The search for the focused text area is bounded in depth and in elements visited, and it must
// find exactly one. Depth 6 is reached and 7 is not; 253 padding elements still fit the visit
// limit and 255 do not. Two focused text areas give no result, because taking either could aim a
// paste at the wrong text.
TEST_F(PagesBridgeFixture, EditorSearchDepthVisitLimitAndUniqueness) {
    struct Case {
        const char* name;
        int canvasDepth, extraFocused, padding;
        bool found;
    } cases[] = {
        {"text area at depth 6", 6, 0, 0, true},       {"text area at depth 7", 7, 0, 0, false},
        {"two focused text areas", 2, 1, 0, false},    {"walk cut off at 257 elements", 2, 0, 255, false},
        {"walk within 256 elements", 2, 0, 253, true},
    };
    for (const auto& c : cases) {
        TestServices s;
        SimulatedPages::Window w{QStringLiteral("a"), std::nullopt, QStringLiteral("abc"), {0, 1}};
        w.canvasDepth = c.canvasDepth;
        w.extraFocusedTextAreas = c.extraFocused;
        w.paddingElements = c.padding;
        s.pages().addWindow(w);
        // The search starts from the canvas, as when Pages reports focus there and not on the text
        // area itself. The result is compared with the text area, so returning the canvas would
        // not pass.
        const auto editor = s.services().pagesBridge->focusedPagesEditor(s.pages().canvasElement(0, 0),
                                                                         s.pages().windowElement(0));
        EXPECT_EQ(editor.has_value(), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(*editor, s.pages().textAreaElement(0)) << c.name;
        }
    }
}

// --- Activation ------------------------------------------------------------------------

TEST_F(PagesBridgeFixture, ActivationWaitsForPagesToComeToTheFront) {
    // Checks come 0.45 s apart. Those at 0.45 and 0.9 s are too early for a delay of 1.0 s and
    // must lead to another wait, not to a failure; the one at 1.35 s finds Pages in front and
    // reads the selection.
    t.desktop().setActivationDelay(1.0);  // frontmost only after about a second
    Outcome<PagesBridge::SelectionSnapshot> outcome;
    bridge().captureSelectionAfterActivatingPages(pagesApp(), into(outcome));
    t.queue().advance(0.9);
    EXPECT_EQ(outcome.calls, 0);
    t.queue().advance(0.45);  // the third check, at 1.35 s
    ASSERT_TRUE(outcome.succeeded()) << outcome.message().toStdString();
    EXPECT_EQ((*outcome.result)->state.selectedText(), QStringLiteral("가나다"));
}

// Each way of failing to bring Pages forward names its own step, and the complete list of recorded
// codes is compared, so an extra record for a check that was merely retried would fail the row.
TEST_F(PagesBridgeFixture, ActivationFailures) {
    const auto failure = [](const char* step, int code) {
        return M::captureFailurePrefix + QLatin1String(step) + M::captureFailureCode + QString::number(code) +
               QLatin1Char(')');
    };
    // Shared by the rows and declared outside the loop, so it outlives each row's desktop, which
    // receives its address.
    SimulatedOtherApplication other(777, QStringLiteral("com.example.Editor"));
    struct Case {
        const char* name;
        std::function<void(TestServices&)> arrange;
        QString message;
        QList<Code> recorded;
    } cases[] = {
        {"another application frontmost",
         [&](TestServices& s) {
             s.desktop().addApplication(&other);
             s.desktop().setFrontmost(777);
         },
         failure("activationNotAllowed", -25204),
         {Code::pagesAXActivationNotAllowed}},
        {"no window at all",
         [](TestServices& s) {
             // Both windows are cleared because the bridge looks for the focused one and then the
             // main one. Each miss leaves a record, in that order, while the person sees a single
             // message.
             s.pages().setFocusedWindow(std::nullopt);
             s.pages().setMainWindow(std::nullopt);
         },
         failure("preactivationWindow", -25212),
         {Code::pagesAXPreactivationFocusedWindow, Code::pagesAXPreactivationMainWindow}},
        {"activation refused",
         [](TestServices& s) { s.desktop().setRefusesActivation(s.pages().processIdentifier(), true); },
         failure("activationRequest", -25204),
         {Code::pagesAXActivationRequest}},
        {"never frontmost",
         [](TestServices& s) { s.desktop().setActivationDelay(10); },
         failure("frontmostPID", -25204),
         {Code::pagesAXFrontmost}},
        {"editor never settles: the reading's own stage",
         [](TestServices& s) {
             // With focus on the canvas the text area has to be searched for by its AXFocused
             // attribute, and that cannot be read. Pages is in front, so the error names the
             // reading that failed and not an activation step.
             s.pages().setFocus(SimulatedPages::Focus::canvas);
             s.pages().failAttribute(QStringLiteral("AXFocused"), -25205);
         },
         failure("focusedElementRole", -25212),
         {Code::pagesAXFocusedElementRole}},
    };
    for (const auto& c : cases) {
        TestServices s;
        s.pages().addWindow({QStringLiteral("a"), std::nullopt, QStringLiteral("abc"), {0, 1}});
        c.arrange(s);
        std::optional<QString> message;
        int calls = 0;
        s.services().pagesBridge->captureSelectionAfterActivatingPages(
            {s.pages().processIdentifier(), SimulatedPages::kBundleIdentifier, false},
            [&](Result<PagesBridge::SelectionSnapshot> r) {
                ++calls;
                message = r ? QString() : r.error().description();
            });
        s.queue().runUntilIdle();
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        QList<Code> recorded;
        for (const auto& r : s.diagnostics().records()) recorded.append(r.code);
        EXPECT_EQ(recorded, c.recorded) << c.name;
        s.desktop().removeApplication(777);
    }
}

// Focus on another window may pass, so it is tolerated for three checks and becomes a failure at
// the fourth, at 4 × 0.45 = 1.8 s. The two advances stop at 1.79 and 1.81 s to pin that moment.
TEST_F(PagesBridgeFixture, FocusMovingToAnotherWindowFailsAtTheFourthCheck) {
    const int other =
        t.pages().addWindow({QStringLiteral("다른 문서"), std::nullopt, QStringLiteral("xyz"), {0, 1}});
    Outcome<PagesBridge::SelectionSnapshot> outcome;
    bridge().captureSelectionAfterActivatingPages(pagesApp(), into(outcome));
    // Moved after the call but before the queue runs: the window to return to is already fixed by
    // then, and the checks compare the focused window against it.
    t.pages().setFocusedWindow(other);
    t.queue().advance(1.79);
    EXPECT_EQ(outcome.calls, 0);
    t.queue().advance(0.02);
    EXPECT_EQ(outcome.message(), M::captureFailurePrefix + QStringLiteral("activationWindowChanged") +
                                     M::captureFailureCode + QStringLiteral("-25204)"));
}

// --- Copying -----------------------------------------------------------------------------

TEST_F(CopyTest, CopyTakesExactlyTheDelaysAndRestoresTheClipboard) {
    // The keystroke goes out at 0.9 s, so the copy lands at 1.4 s, between the looks at 1.35 and
    // 1.5 s.
    t.pages().setCopyDelay(0.5);
    Outcome<PagesBridge::CopyResult> outcome;
    bridge().copySelection(into(outcome));
    // Starts the queued operation without moving time, so that the advances below count from its
    // beginning.
    t.queue().runPending();
    // activation read at +0.45, copy step after another 0.45, keystroke, looks every 0.15 s.
    t.queue().advance(0.45 + 0.45 + 0.15 * 3);
    EXPECT_EQ(outcome.calls, 0);
    t.queue().advance(0.15);  // the fourth look sees the copy made 0.5 s after the keystroke
    ASSERT_TRUE(outcome.succeeded()) << outcome.message().toStdString();
    EXPECT_EQ((*outcome.result)->text, QStringLiteral("가나다"));
    EXPECT_EQ(clipboard(), kUserClipboard);
    EXPECT_EQ(t.desktop().frontmost(), TestServices::kOwnPid);
}

namespace {
// The host copies the selection as plain text in decomposed form (NFD).
void copiesDecomposed(TestServices& s) {
    // Only the copy function is replaced; the document keeps its own form. A selection of three
    // precomposed syllables thus reaches the clipboard as six units that look the same but compare
    // as different.
    auto f = SimulatedPages::Format::plainText();
    f.copy = [](const AttributedString& document, TextRange r) {
        return QList<QMap<QString, QByteArray>>{
            {{PasteboardType::plainText, unicode::nfd(document.string().mid(r.location, r.length)).toUtf8()}}};
    };
    s.pages().setFormat(f);
}
}  // namespace

// The clipboard's fate depends on who wrote it last. What the operation wrote is replaced by the
// person's content, while a copy that does not match the selection is treated as someone else's
// and left in place, even when it differs only in normalisation.
TEST_F(CopyTest, CopyScenarios) {
    struct Case {
        const char* name;
        std::function<void(TestServices&)> arrange;  // before the operation starts
        std::function<void(TestServices&)> during;   // 1.2 s in: after the keystroke, before the copy lands
        QString message;
        QString clipboardAfter;
    } cases[] = {
        {"caret only",
         [](TestServices& s) {
             // A range of length 0 is a caret, so there is nothing to copy and the operation asks
             // for a selection.
             s.pages().setSelection({1, 0});
         },
         {},
         M::selectFirst,
         kUserClipboard},
        {"copy never arrives",
         [](TestServices& s) { s.pages().ignoreNextKeys(); },
         {},
         M::copyNotArrived,
         kUserClipboard},
        // The failed write made the pasteboard the operation's own, so the clipboard comes back.
        {"pasteboard write fails",
         [](TestServices& s) { s.pasteboard().failNextWrites(); },
         {},
         M::clipboardWriteFailed,
         kUserClipboard},
        {"foreign copy of other text", [](TestServices& s) { s.pages().setCopyDelay(5); },
         [](TestServices& s) { s.pasteboard().setStringFromElsewhere(QStringLiteral("다른 글")); },
         M::copyMismatch, QStringLiteral("다른 글")},
        {"selection moved during the poll", [](TestServices& s) { s.pages().setCopyDelay(5); },
         [](TestServices& s) {
             // From {0, 3} to {1, 2}: the text is unchanged and still selected in part, but a copy
             // arriving now could no longer be matched to the selection that was read.
             s.pages().setSelection({1, 2});
         },
         M::selectionChanged, kUserClipboard},
        {"another application comes to the front", [](TestServices& s) { s.pages().setCopyDelay(5); },
         [](TestServices& s) { s.desktop().setFrontmost(TestServices::kOwnPid); }, M::selectionChanged,
         kUserClipboard},
        {"decomposed copy of a precomposed selection", copiesDecomposed,
         {},
         M::copyMismatch,
         QStringLiteral("\u1100\u1161\u1102\u1161\u1103\u1161")},
        // A host that reports and copies decomposed text: the value, the range and the copy
        // all count decomposed units, so the copy is the selection and is taken.
        {"decomposed host copying decomposed text",
         [](TestServices& s) {
             s.pages().setReportsDecomposed(true);
             s.pages().setSelection({1, 2});
             copiesDecomposed(s);
         },
         {},
         QString(),
         kUserClipboard},
    };
    for (const auto& c : cases) {
        TestServices s;
        openSermon(s);
        if (c.arrange) c.arrange(s);
        int calls = 0;
        std::optional<QString> message;
        // Read inside the callback, which shows that the clipboard is already settled when the
        // caller hears of the result. Reading it once the queue is idle could instead see the copy
        // delayed by 5 s.
        QString clipboardAtEnd;
        s.services().pagesBridge->copySelection([&](Result<PagesBridge::CopyResult> r) {
            ++calls;
            message = r ? QString() : r.error().description();
            clipboardAtEnd = s.pasteboard().string().value_or(QStringLiteral("<empty>"));
        });
        s.queue().advance(1.2);
        if (c.during) c.during(s);
        s.queue().runUntilIdle();
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(clipboardAtEnd, c.clipboardAfter) << c.name;
        ASSERT_FALSE(s.diagnostics().records().isEmpty()) << c.name;
        // The last record is the operation's outcome; records of single stages may come before it.
        EXPECT_EQ(s.diagnostics().records().last().code, c.message.isEmpty() ? Code::success : Code::failure)
            << c.name;
    }
}

// An expected selection is compared unit by unit. After the text is decomposed, {0, 6} covers the
// same three syllables, two units each, but the snapshot says {0, 3} in precomposed text, so the
// copy is refused and the clipboard stays as it was.
TEST_F(CopyTest, ExpectedCopyRefusesAChangedNormalisation) {
    const auto expected = snapshotNow();
    t.pages().setText(unicode::nfd(QStringLiteral("가나다라")));
    t.pages().setSelection({0, 6});
    Outcome<PagesBridge::SnapshotCopyResult> outcome;
    bridge().copyExpectedSelectionSnapshot(expected, into(outcome));
    t.queue().runUntilIdle();
    EXPECT_EQ(outcome.message(), M::reviewedSelectionChanged);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

// --- Pasting -------------------------------------------------------------------------------

TEST_F(PasteTest, ReplaceSelectionIsVerifiedAndTheClipboardComesBack) {
    Outcome<void> outcome;
    bridge().replaceSelection(QStringLiteral("AB"), std::nullopt, into(outcome));
    t.queue().runUntilIdle();
    EXPECT_TRUE(outcome.succeeded()) << outcome.message().toStdString();
    EXPECT_EQ(t.pages().text(), QStringLiteral("AB라"));
    EXPECT_EQ(clipboard(), kUserClipboard);
    EXPECT_EQ(codes(), QList<Code>{Code::success});
}

// The first check after the keystroke waits for the restore delay, held between 0.15 and 2.0 s:
// 5.0 becomes 2.0, 0.05 becomes 0.15, and 0.5 stays.
TEST_F(PasteTest, FirstCheckTimingFollowsTheRestoreDelay) {
    struct Case {
        double restoreDelay;
        double firstCheck;
    } cases[] = {{5.0, 2.0}, {0.05, 0.15}, {0.5, 0.5}};
    for (const auto& c : cases) {
        TestServices s;
        s.pages().addWindow({QStringLiteral("설교"), std::nullopt, QStringLiteral("가나다라"), {0, 3}});
        // The paste lands well before the shortest first check, so the first check is also the one
        // that ends the operation, and the moment of the callback shows when it ran.
        s.pages().setPasteDelay(0.01);
        StoredPasteboardItem item{{{PasteboardType::plainText, QByteArray("AB")}}};
        int calls = 0;
        s.services().pagesBridge->paste({item}, c.restoreDelay, std::nullopt, [&](VoidResult) { ++calls; });
        s.queue().runPending();
        s.queue().advance(0.45 + 0.45);  // activation check, then the wait before writing
        // The two advances stop 1 ms before and 1 ms after the expected check, so both an earlier
        // and a later one fail.
        s.queue().advance(c.firstCheck - 0.001);
        EXPECT_EQ(calls, 0) << c.restoreDelay;
        s.queue().advance(0.002);
        EXPECT_EQ(calls, 1) << c.restoreDelay;
    }
}

TEST_F(PasteTest, PasteScenarios) {
    struct Case {
        const char* name;
        std::function<void(TestServices&)> arrange;
        std::function<void(TestServices&)> during;  // after the keystroke, before the first check
        // True when the keystroke went out but the document does not prove the paste; the caller
        // must not assume that nothing changed. A keystroke that could not be made is a plain
        // failure, as the document was never reached.
        bool unconfirmed;
        QString message;
        QString clipboardAfter;
        QString documentAfter;
    } cases[] = {
        {"same text never verifies",
         {},
         {},
         true,
         M::pasteUnconfirmed,
         kUserClipboard,
         QStringLiteral("가나다라")},
        {"paste lands partly",
         [](TestServices& s) { s.pages().setPastesPartly(true); },
         {},
         true,
         M::pasteUnconfirmed,
         kUserClipboard,
         QStringLiteral("가라")},
        {"user copies during the checks",
         {},
         [](TestServices& s) { s.pasteboard().setStringFromElsewhere(QStringLiteral("새 복사")); },
         false,
         {},
         QStringLiteral("새 복사"),
         QStringLiteral("가나라")},
        {"user switches application during the checks", [](TestServices& s) { s.pages().setPasteDelay(1.0); },
         [](TestServices& s) { s.desktop().setFrontmost(TestServices::kOwnPid); }, true,
         M::pasteTargetChanged, kUserClipboard, QStringLiteral("가나다라")},
        {"keystroke cannot be made",
         [](TestServices& s) { s.desktop().setKeyEventsFail(true); },
         {},
         false,
         M::pasteCommandFailed,
         kUserClipboard,
         QStringLiteral("가나다라")},
        {"line ends and normalisation",
         [](TestServices& s) {
             // Index 2 is the "b", so the replacement gives "a\rx\ny". The check has to accept a
             // document that mixes both kinds of line end.
             s.pages().setText(QStringLiteral("a\rb"));
             s.pages().setSelection({2, 1});
         },
         {},
         false,
         {},
         kUserClipboard,
         QStringLiteral("a\rx\ny")},
    };
    for (const auto& c : cases) {
        TestServices s;
        openSermon(s);
        if (c.arrange) c.arrange(s);
        QString replacement = QStringLiteral("가나");
        // These two rows are picked out by name, so renaming one silently gives it the default
        // "가나". Replacing "가나다" with itself leaves the document as it was, which cannot be told
        // from a paste that never landed.
        if (QLatin1String(c.name) == QLatin1String("same text never verifies"))
            replacement = QStringLiteral("가나다");
        if (QLatin1String(c.name) == QLatin1String("line ends and normalisation"))
            replacement = QStringLiteral("x\ny");
        int calls = 0;
        std::optional<VoidResult> result;
        // Both are read in the callback, since a paste still delayed when the operation gives up
        // could change the document before the queue is idle.
        QString clipboardAtEnd, documentAtEnd;
        s.services().pagesBridge->replaceSelection(replacement, std::nullopt, [&](VoidResult r) {
            ++calls;
            result = r;
            clipboardAtEnd = s.pasteboard().string().value_or(QStringLiteral("<empty>"));
            documentAtEnd = s.pages().text();
        });
        s.queue().advance(0.45 + 0.45 + 0.3);
        if (c.during) c.during(s);
        s.queue().runUntilIdle();
        ASSERT_EQ(calls, 1) << c.name;
        if (c.message.isEmpty()) {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // called on a successful result.
            EXPECT_TRUE(result->has_value()) << c.name << ": " << result->error().description().toStdString();
        } else {
            ASSERT_FALSE(result->has_value()) << c.name;
            EXPECT_EQ(result->error().description(), c.message) << c.name;
            EXPECT_EQ(result->error().is<PagesPostWriteVerificationError>(), c.unconfirmed) << c.name;
        }
        EXPECT_EQ(clipboardAtEnd, c.clipboardAfter) << c.name;
        EXPECT_EQ(documentAtEnd, c.documentAfter) << c.name;
    }
}

// The moved range has the same length as the expected one, so the position must be compared too.
// The unchanged count shows that the refusal comes before the pasteboard is written, not after a
// write and a restore.
TEST_F(PasteTest, ExpectedSelectionMovedIsRefusedBeforeTheClipboardIsTouched) {
    const auto expected = snapshotNow();
    t.pages().setSelection({1, 3});
    const qint64 count = t.pasteboard().changeCount();
    Outcome<void> outcome;
    bridge().replaceSelection(QStringLiteral("AB"), expected, into(outcome));
    t.queue().runUntilIdle();
    EXPECT_EQ(outcome.message(), M::selectionChanged);
    EXPECT_EQ(t.pasteboard().changeCount(), count);
}

// A picture leaves no text to look for in the document, so the paste cannot be confirmed. The
// operation waits 1.5 s after the keystroke, despite the restore delay of 0.5 s, then restores the
// clipboard and reports the paste as unconfirmed.
TEST_F(PasteTest, PictureOnlyPasteEndsUnconfirmedAfterItsWait) {
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end.
    StoredPasteboardItem picture{{{PasteboardType::tiff, QByteArray("II*\0", 4)}}};
    Outcome<void> outcome;
    bridge().paste({picture}, 0.5, std::nullopt, into(outcome));
    t.queue().runPending();
    t.queue().advance(0.9 + 1.49);
    EXPECT_EQ(outcome.calls, 0);
    t.queue().advance(0.02);
    EXPECT_TRUE(outcome.unconfirmed());
    EXPECT_EQ(outcome.message(), M::pasteWithoutText);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

// --- Re-selection ----------------------------------------------------------------------------

TEST_F(PagesBridgeFixture, SelectRecordedText) {
    // The text has seven units: "가나" stands at 0 and again at 5, "다라" only at 2, and 7 is the end.
    // A text found twice is refused even where the recorded range still fits one of them, since
    // the range alone cannot tell which was meant.
    t.pages().setText(QStringLiteral("가나다라 가나"));
    struct Case {
        const char* name;
        TextRange recorded;
        QString text;
        bool allowEmpty;
        bool refuseWrite;
        QString message;
    } cases[] = {
        {"unique text", {2, 2}, QStringLiteral("다라"), false, false, {}},
        {"text occurs twice", {0, 2}, QStringLiteral("가나"), false, false, M::recordedChanged},
        {"caret at the end allowed", {7, 0}, QString(), true, false, {}},
        {"caret without allowEmpty", {7, 0}, QString(), false, false, M::recordedChanged},
        {"range write refused", {2, 2}, QStringLiteral("다라"), false, true, M::rangeSelectFailed},
    };
    for (const auto& c : cases) {
        // The rows share one document, so the selection and the refusal flag are set again for
        // each. Starting from {0, 0}, which no row records, means a matching selection afterwards
        // was really written.
        t.pages().setSelection({0, 0});
        t.pages().setRefusesRangeWrite(c.refuseWrite);
        // A real snapshot supplies the document and elements; only its range is replaced, so the
        // rows test the range and text and not a mismatched target.
        auto recorded = snapshotNow();
        recorded.state.range = c.recorded;
        auto r = bridge().selectRecordedText(recorded, c.text, pagesApp(), c.allowEmpty);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(r) << c.name << ": " << r.error().description().toStdString();
            EXPECT_EQ(t.pages().selection(), c.recorded) << c.name;
        } else {
            EXPECT_EQ(r.error().description(), c.message) << c.name;
        }
    }
}

// Range and document text may differ within one target, as they change while a person edits. A
// differing location or element makes it another target.
TEST_F(PagesBridgeFixture, SameTargetComparesDocumentLocationAndElements) {
    const auto a = snapshotNow();
    auto b = a;
    b.state.range = {0, 0};
    b.state.documentText = QStringLiteral("other");
    EXPECT_TRUE(PagesBridge::sameTarget(a, b));
    b.state.document.documentURL.reset();
    EXPECT_FALSE(PagesBridge::sameTarget(a, b));
    // Puts the location back, so that the element is the sole difference in the last comparison.
    b = a;
    b.element = t.pages().canvasElement(0, 0);
    EXPECT_FALSE(PagesBridge::sameTarget(a, b));
}

// The selection is read again just before the write, not only at the start. A move in between ends
// as a plain failure, never as an unconfirmed paste, because no keystroke has been sent.
TEST_F(PasteTest, SelectionMovedBetweenCaptureAndPasteIsRefusedBeforeWriting) {
    Outcome<void> outcome;
    bridge().replaceSelection(QStringLiteral("AB"), std::nullopt, into(outcome));
    t.queue().advance(0.5);  // the selection was read at 0.45; the write waits until 0.9
    const qint64 count = t.pasteboard().changeCount();
    t.pages().setSelection({1, 2});
    t.queue().runUntilIdle();
    EXPECT_EQ(outcome.message(), M::selectionChanged);
    EXPECT_FALSE(outcome.unconfirmed());
    EXPECT_EQ(t.pasteboard().changeCount(), count);
    EXPECT_EQ(t.pages().text(), QStringLiteral("가나다라"));
}
