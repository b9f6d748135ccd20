#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Vellumark/pages/AppEnvironment.h"
#include "Vellumark/pages/DiagnosticsStore.h"
#include "Vellumark/pages/PagesActivationCaptureCoordinator.h"
#include "Vellumark/pages/PagesFontRegistration.h"
#include "Vellumark/pages/PagesMessages.h"
#include "Vellumark/pages/PagesRecords.h"
#include "Vellumark/pages/PagesRichTextSnapshot.h"
#include "platform/core/Error.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/Workspace.h"

namespace vm {

class MainQueue;
class PreferenceStore;

// Lets one Pages operation run in the whole program at a time.
class PagesOperationGate {
public:
    // A new token when no operation runs, otherwise nothing.
    std::optional<QUuid> begin();
    // True, freeing the gate, when `token` is the active one; otherwise false and nothing changes.
    bool finish(const QUuid& token);
    bool isBusy() const;

private:
    mutable std::mutex m_lock;
    std::optional<QUuid> m_activeToken;
};

// The one road between the program and the Pages document: reads the selection through
// Accessibility, copies and pastes with synthetic Command-C / Command-V around a saved and
// restored pasteboard, one operation at a time, and checks every write before and after.
class PagesBridge {
public:
    struct SelectionSnapshot {
        AXElement window;
        AXElement element;
        PagesSelectionState state;
    };

    enum class SelectionCaptureStage {
        preactivationFocusedWindow,
        preactivationMainWindow,
        activationRequest,
        activationWindowChanged,
        focusedWindow,
        focusedElement,
        focusedElementRole,
        focusedElementWindow,
        matchingWindow,
        windowTitle,
        documentValue,
        selectedRange,
        selectedText,
    };
    static QString rawValue(SelectionCaptureStage stage);
    static DiagnosticsStore::Code diagnosticsCode(SelectionCaptureStage stage);

    // The record of one running operation, shared by its body and everything it schedules.
    struct Operation {
        QUuid token;
        QList<StoredPasteboardItem> originalClipboard;
        qint64 initialChangeCount = 0;
        std::optional<qint64> ownedChangeCount;
    };
    using OperationPtr = std::shared_ptr<Operation>;

    struct CopyResult {
        QString text;
        QList<StoredPasteboardItem> items;
    };
    struct SnapshotCopyResult {
        QString text;
        QList<StoredPasteboardItem> items;
        SelectionSnapshot snapshot;
    };

    template <class T>
    using Completion = std::function<void(Result<T>)>;
    // An operation body: fails synchronously, or returns and then owns finishing the operation.
    using Body = std::function<VoidResult(const OperationPtr&, const RunningApplication&)>;

    static inline const QStringList kPagesBundleIdentifiers = {QStringLiteral("com.apple.iWork.Pages"),
                                                               QStringLiteral("com.apple.Pages")};
    static inline const QStringList kPagesCanvasRoles = {
        QStringLiteral("AXScrollArea"), QStringLiteral("AXLayoutArea"), QStringLiteral("AXPage")};
    static constexpr double kActivationDelay = 0.45;
    static constexpr double kPollInterval = 0.15;
    static constexpr int kCopyLooks = 12;
    static constexpr int kPasteChecks = 10;
    static constexpr int kActivationAttempts = 4;
    static constexpr double kReplaceRestoreDelay = 0.5;
    static constexpr double kEditableRestoreDelay = 1.0;
    static constexpr int kEditorSearchVisitLimit = 256;
    static constexpr int kEditorSearchMaxOpenDepth = 5;

    // `preferences` is the store whose stale AI proposal keys clearAIHistory() removes.
    PagesBridge(const AppEnvironment& environment, MainQueue& queue, DiagnosticsStore& diagnostics,
                DesktopServices& desktop, PreferenceStore* preferences = nullptr);

    PagesOperationGate& operationGate() { return m_gate; }

    // --- The operation frame ---------------------------------------------------------
    template <class T>
    void performOperation(Completion<T> completion, Body body);
    // Puts items on the pasteboard while the operation still owns it.
    VoidResult write(const OperationPtr& operation, const QList<StoredPasteboardItem>& items);
    // Ends the operation once: frees the gate, records the outcome, restores the clipboard
    // when the pasteboard still holds what the operation owns, then calls the completion.
    template <class T>
    void finish(const OperationPtr& operation, Result<T> result, const Completion<T>& completion);
    // What the pasteboard holds now, read at once: fit for what the program or Pages just put there.
    QList<StoredPasteboardItem> capturePasteboard() const;
    // The clipboard an operation saves, from whichever program owns it, read without holding the
    // window's thread; nothing when its owner stopped answering.
    void capturePasteboard(std::function<void(std::optional<QList<StoredPasteboardItem>>)> done) const;
    bool restorePasteboard(const QList<StoredPasteboardItem>& items);

    // --- Pages and Accessibility reads -------------------------------------------------
    Result<RunningApplication> pagesApplication() const;
    Result<RunningApplication> requireAccess() const;
    std::pair<std::optional<AXElement>, AXError> elementAttributeResult(const QString& attribute,
                                                                        const AXElement& element) const;
    std::pair<std::optional<QString>, AXError> stringAttributeResult(const QString& attribute,
                                                                     const AXElement& element) const;
    std::pair<std::optional<TextRange>, AXError> selectedTextRangeResult(const AXElement& element) const;
    std::optional<AXElement> focusedPagesEditor(const AXElement& root, const AXElement& window) const;
    Result<SelectionSnapshot> captureSelection(const RunningApplication& pages,
                                               const std::optional<AXElement>& expectedWindow) const;
    QString selectionCaptureFailure(SelectionCaptureStage stage, AXError code) const;

    // --- Activation ---------------------------------------------------------------
    void captureSelectionAfterActivatingPages(const RunningApplication& pages,
                                              Completion<SelectionSnapshot> completion);
    QString activationCaptureFailure(const PagesActivationCaptureCoordinator::Failure& failure) const;

    // --- Selection checks ------------------------------------------------------------
    static bool sameTarget(const SelectionSnapshot& a, const SelectionSnapshot& b);
    // The unchanged-selection test: same target, both selections readable, equal states,
    // and document texts identical to the UTF-16 code unit.
    static bool isUnchangedSelection(const SelectionSnapshot& expected, const SelectionSnapshot& current);
    VoidResult validate(const SelectionSnapshot& expected, const RunningApplication& pages,
                        bool requireFrontmost) const;
    Result<SelectionSnapshot> selectRecordedText(const SelectionSnapshot& recorded, const QString& text,
                                                 const RunningApplication& pages, bool allowEmpty);

    // --- Copying ------------------------------------------------------------------
    void copySelection(Completion<CopyResult> completion);
    void copySelectionSnapshot(Completion<SnapshotCopyResult> completion);
    void copyExpectedSelectionSnapshot(const SelectionSnapshot& expected,
                                       Completion<SnapshotCopyResult> completion);
    bool sendCommandKeyToPages(quint16 virtualKey, const RunningApplication& pages);

    // --- Pasting ------------------------------------------------------------------
    void replaceSelection(const QString& text, const std::optional<SelectionSnapshot>& expectedSelection,
                          Completion<void> completion);
    void paste(const QList<StoredPasteboardItem>& items, double restoreDelay,
               const std::optional<SelectionSnapshot>& expectedSelection, Completion<void> completion);
    // --- Format-preserving paste ------------------------------------------------------------
    // Writes rewritten styled text over `expectedSelection`, then selects and copies what
    // landed and compares its formatting with what was pasted.
    void pasteEditable(const QList<StoredPasteboardItem>& items, const SelectionSnapshot& expectedSelection,
                       Completion<void> completion);
    void verifyInsertedRichText(const SelectionSnapshot& snapshot, const QString& expectedText,
                                const std::optional<PagesRichTextSnapshot>& expectedFormat,
                                const OperationPtr& operation, const RunningApplication& pages,
                                bool allowEmptyTextOnly, Completion<SelectionSnapshot> completion);
    // Drops the AI records when a write was sent but not confirmed.
    void invalidateAIHistoryAfterUncertainWrite(const Error& error);

    // Wraps the error of a formatting check that failed after the text was confirmed.
    Error postWriteVerificationError(const Error& error);

    // The step inside a running operation that copies snapshot `s` (also used by the
    // formatting check and the AI roads).
    void copyStep(const SelectionSnapshot& s, const OperationPtr& operation, const RunningApplication& pages,
                  Completion<SnapshotCopyResult> completion);
    // The paste step inside a running operation; completes with the snapshot of the inserted text.
    void pasteStep(const QList<StoredPasteboardItem>& items, const SelectionSnapshot& s,
                   const OperationPtr& operation, const RunningApplication& pages, double restoreDelay,
                   Completion<SelectionSnapshot> completion);

    // The plain text the items decode to through the rich-text codec, or nothing.
    std::optional<QString> decodedPlainText(const QList<StoredPasteboardItem>& items) const;
    // Hook for the AI records that an unconfirmed write must drop; the bridge's own AI
    // records below are dropped first.
    std::function<void()> clearAIRecords;

    // --- AI proposals and the AI undo record (PagesBridgeAIProposals.cpp) ---------------
    enum class PendingProposalKind { whole, inline_ };
    // What the AI history action offers next.
    enum class AIApplicationHistoryMode { unavailable, undo, redo };
    // A marked-up proposal shown in the document, as reselected and verified after its paste.
    struct PendingProposal {
        SelectionSnapshot snapshot;
        QString text;
        std::optional<QList<StoredPasteboardItem>> originalItems;
        QList<StoredPasteboardItem> proposalItems;
        PagesRichTextSnapshot proposalFormat;
    };
    static inline const QString kPendingWholeProposalKey =
        QStringLiteral("Vellumark.pendingAIProposal.whole.v1");
    static inline const QString kPendingInlineProposalKey =
        QStringLiteral("Vellumark.pendingAIProposal.inline.v1");

    void pasteProposal(const QList<StoredPasteboardItem>& items, PendingProposalKind kind,
                       const std::optional<QList<StoredPasteboardItem>>& originalItems, double restoreDelay,
                       const std::optional<SelectionSnapshot>& expectedSelection,
                       Completion<void> completion);
    void copyPendingProposalSnapshot(PendingProposalKind kind, Completion<SnapshotCopyResult> completion);
    Result<QList<StoredPasteboardItem>> originalItemsForPendingProposal(
        PendingProposalKind kind, const QList<StoredPasteboardItem>& copiedItems) const;
    void pasteAIApplication(const QList<StoredPasteboardItem>& originalItems,
                            const QList<StoredPasteboardItem>& appliedItems,
                            const std::optional<SelectionSnapshot>& expectedSelection,
                            Completion<AIApplicationHistoryMode> completion);
    void performAIApplicationHistoryAction(Completion<AIApplicationHistoryMode> completion);
    void clearAIHistory();
    // At most one proposal of each kind; the AI editing subsystem removes an applied one itself.
    std::map<PendingProposalKind, PendingProposal> pendingProposals;
    bool hasAIApplicationRecord() const { return m_aiApplicationRecord.has_value(); }

private:
    bool finishCommon(const OperationPtr& operation, bool success);
    void pollCopy(const SelectionSnapshot& s, const OperationPtr& operation, const RunningApplication& pages,
                  int attempts, Completion<SnapshotCopyResult> completion);
    Result<SnapshotCopyResult> editableCopyResult(Result<SnapshotCopyResult> result) const;
    void runCopyOperation(const std::optional<SelectionSnapshot>& expected, bool editable,
                          Completion<SnapshotCopyResult> completion);

    // The text before and after one AI edit, and which of the two the document shows.
    struct AIApplicationRecord {
        SelectionSnapshot snapshot;
        QList<StoredPasteboardItem> originalItems;
        QString originalText;
        std::optional<PagesRichTextSnapshot> originalFormat;
        QList<StoredPasteboardItem> appliedItems;
        QString appliedText;
        std::optional<PagesRichTextSnapshot> appliedFormat;
        bool isApplied = true;
    };
    void dropAIRecords();
    void settleThen(const RunningApplication& pages, std::function<void()> next);
    void writeVersion(const QList<StoredPasteboardItem>& items, const SelectionSnapshot& s,
                      double restoreDelay, const OperationPtr& operation, const RunningApplication& pages,
                      Completion<SelectionSnapshot> completion);
    void checkVersionFormat(const QString& text, const std::optional<PagesRichTextSnapshot>& format,
                            const SelectionSnapshot& s, const OperationPtr& operation,
                            const RunningApplication& pages, Completion<SelectionSnapshot> completion);
    std::optional<AIApplicationRecord> m_aiApplicationRecord;
    PreferenceStore* m_preferences = nullptr;

    const AppEnvironment& m_environment;
    MainQueue& m_queue;
    DiagnosticsStore& m_diagnostics;
    DesktopServices& m_desktop;
    PagesOperationGate m_gate;

    // --- Fonts and pictures ------------------------------------------------------------
public:
    // Once per process, never in test mode: registers the fonts of the font folders.
    void prepareInstalledFonts();
    // Registers the fonts a template's RTF names that this process cannot make yet.
    void registerFontsReferenced(const QByteArray& rtf);
    PagesFontRegistration& fontRegistration() { return m_fontRegistration; }
    // A picture file as one pasteboard item: its bytes as JPEG, a TIFF rendering and its URL.
    static Result<QList<StoredPasteboardItem>> imagePasteboardItems(const QString& path);
    // Puts the picture on the general pasteboard, under the operation gate and without
    // waiting; on failure the pasteboard is left as it was.
    VoidResult copyImage(const QString& path);
    // Puts the text alone, as plain text, on the general pasteboard under the operation gate,
    // so that a copy never lands between a paste keystroke and Pages reading the pasteboard;
    // on failure the pasteboard is left as it was. `writeFailure` is the message of a write the
    // pasteboard refused, when the caller names what it copied; the bridge's own otherwise.
    VoidResult copyPlainText(const QString& text, const QString& writeFailure = {});

private:
    // The gated write of both copies: the items are built only once the gate is held.
    VoidResult copyUnderGate(const std::function<Result<QList<StoredPasteboardItem>>()>& items,
                             const QString& writeFailure);

    PagesFontRegistration m_fontRegistration;
};

// The verdict of one paste's checks; gives one verdict at most.
class PagesWriteOrchestration {
public:
    enum class Phase { pending, completed, cancelled };
    struct CallbackResult {
        enum class Kind { keepPolling, verified, ignored, failed };
        Kind kind = Kind::ignored;
        QString message;  // for failed
    };

    PagesWriteOrchestration(PagesSelectionState before, QString replacement);
    CallbackResult receive(const PagesSelectionState& after, bool targetMatches, int attemptsRemaining);
    Phase phase() const { return m_phase; }
    const QString& replacement() const { return m_replacement; }

private:
    PagesSelectionState m_before;
    QString m_replacement;
    Phase m_phase = Phase::pending;
};

// ---------------------------------------------------------------------------------
template <class T>
void PagesBridge::performOperation(Completion<T> completion, Body body) {
    m_queue.post([this, completion = std::move(completion), body = std::move(body)] {
        if (m_environment.isTesting()) {
            completion(std::unexpected(
                Error(AppError(PagesMessages::testModeOperation, PagesFailureReason::testMode))));
            return;
        }
        const auto token = m_gate.begin();
        if (!token) {
            completion(std::unexpected(Error(AppError(PagesMessages::busy, PagesFailureReason::busy))));
            return;
        }
        auto operation = std::make_shared<Operation>();
        operation->token = *token;
        operation->initialChangeCount = m_desktop.pasteboard->changeCount();
        // The window keeps answering while another program is asked for its clipboard; one that
        // does not answer ends the operation before anything is written.
        capturePasteboard(
            [this, operation, completion, body](std::optional<QList<StoredPasteboardItem>> saved) {
                if (!saved) {
                    finish<T>(operation, std::unexpected(Error(AppError(PagesMessages::clipboardUnreadable))),
                              completion);
                    return;
                }
                operation->originalClipboard = std::move(*saved);
                auto pages = requireAccess();
                if (!pages) {
                    finish<T>(operation, std::unexpected(pages.error()), completion);
                    return;
                }
                if (auto started = body(operation, *pages); !started) {
                    finish<T>(operation, std::unexpected(started.error()), completion);
                }
            });
    });
}

template <class T>
void PagesBridge::finish(const OperationPtr& operation, Result<T> result, const Completion<T>& completion) {
    if (!finishCommon(operation, result.has_value())) return;
    completion(std::move(result));
}

}  // namespace vm
