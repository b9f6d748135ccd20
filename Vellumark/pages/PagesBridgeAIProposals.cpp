// The AI tools' two-stage writes: a marked-up proposal shown over the selection and
// remembered per kind, and the clean result written over it, remembered as the one AI
// application record that switches the document between the text before and after the edit.
// A record is created or changed only after what was written has been copied back and its
// formatting compared; a write that reached Pages unconfirmed drops every record.

#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesEditableRichText.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

namespace {

// These messages are the errors of the refusals below. Each names the thing that is absent or
// changed, and most of them ask for a new selection because the recorded one cannot be used.
const QString kNoProposalSelection =
    QStringLiteral("AI 제안의 원래 선택 영역이 없습니다. 본문을 다시 선택해 요청하세요.");
const QString kNoPendingProposal =
    QStringLiteral("현재 실행 중인 Pages 문서에 연결된 AI 제안이 없습니다. 본문을 다시 선택해 요청하세요.");
const QString kNoProposalSource =
    QStringLiteral("현재 문서에 연결된 AI 제안의 원문이 없습니다. 다시 선택해 요청하세요.");
const QString kProposalFormatChanged =
    QStringLiteral("AI 제안을 표시한 뒤 글꼴·색상·문단 서식이 바뀌어 적용을 중단했습니다.");
const QString kNoApplicationSelection =
    QStringLiteral("AI 적용 전후 내용과 원래 선택 영역을 확인하지 못했습니다.");
const QString kNoApplicationRecord = QStringLiteral("아직 되돌릴 AI 적용 기록이 없습니다.");
const QString kEmptyVersion =
    QStringLiteral("빈 삽입점에서는 글꼴·문단 서식을 다시 확인할 수 없어 자동 AI 이력을 사용할 수 없습니다.");

// Both values travel through writeVersion to pasteStep as its restore delay. The first belongs to
// a new application, the second to switching an existing one back or forth.
constexpr double kApplicationRestoreDelay = 1.5;
constexpr double kHistoryRestoreDelay = 1.0;

// The returned unexpected converts to VoidResult and to any Result of the same error type, so the
// early returns and the finish calls can share this helper.
std::unexpected<Error> failure(const QString& message) {
    return std::unexpected(Error(AppError(message)));
}

// The formatting a version is checked against: none for an empty text, which has none to check.
std::optional<PagesRichTextSnapshot> versionFormat(const PagesEditableRichText& version) {
    if (version.attributedText.isEmpty()) return std::nullopt;
    return version.snapshot;
}

}  // namespace

// Empties the proposals of every kind and the application record together, so that neither
// outlives the other. The callback is optional and runs last, when the members are already empty.
void PagesBridge::dropAIRecords() {
    pendingProposals.clear();
    m_aiApplicationRecord.reset();
    if (clearAIRecords) clearAIRecords();
}

// Returns at once; next runs from the queue after the activation delay. Whatever next needs must
// therefore be captured by value, because the caller's locals and reference parameters may be gone
// by then.
void PagesBridge::settleThen(const RunningApplication& pages, std::function<void()> next) {
    m_desktop.workspace->activate(pages.processIdentifier);
    m_queue.postAfter(kActivationDelay, std::move(next));
}

// The write path shared by proposals, applications and history switches. It brings Pages forward,
// waits, then pastes over s. It confirms nothing about formatting: on success each caller goes on
// to checkVersionFormat with the selection it receives, and touches its record only after that
// check.
void PagesBridge::writeVersion(const QList<StoredPasteboardItem>& items, const SelectionSnapshot& s,
                               double restoreDelay, const OperationPtr& operation,
                               const RunningApplication& pages, Completion<SelectionSnapshot> completion) {
    settleThen(pages, [=, this] {
        pasteStep(items, s, operation, pages, restoreDelay, [=, this](Result<SelectionSnapshot> inserted) {
            // Runs before completion, so the invalidation has been dealt with by the time the
            // caller reports the error.
            if (!inserted) invalidateAIHistoryAfterUncertainWrite(inserted.error());
            completion(std::move(inserted));
        });
    });
}

// Decides whether the document shows the given version, and passes on the selection found for it.
// An empty text cannot succeed here: it ends either in the reselection error or in kEmptyVersion.
// No record is therefore created or switched on the strength of an empty version, even when its
// caret was found.
void PagesBridge::checkVersionFormat(const QString& text, const std::optional<PagesRichTextSnapshot>& format,
                                     const SelectionSnapshot& s, const OperationPtr& operation,
                                     const RunningApplication& pages,
                                     Completion<SelectionSnapshot> completion) {
    if (text.isEmpty()) {
        // A caret can be found again but carries no formatting to compare.
        auto caret = selectRecordedText(s, text, pages, true);
        // A caret that cannot be found is reported with its own error; kEmptyVersion is left for
        // the case where the place was found but there is no formatting to compare.
        if (!caret) return completion(std::unexpected(caret.error()));
        return completion(failure(kEmptyVersion));
    }
    verifyInsertedRichText(s, text, format, operation, pages, false, std::move(completion));
}

// Writes the marked-up proposal over expectedSelection and remembers it under kind. The original
// items are not written or examined here. They are kept as given, and when they are absent the
// proposal is still shown, but originalItemsForPendingProposal will refuse it later.
void PagesBridge::pasteProposal(const QList<StoredPasteboardItem>& items, PendingProposalKind kind,
                                const std::optional<QList<StoredPasteboardItem>>& originalItems,
                                double restoreDelay,
                                const std::optional<SelectionSnapshot>& expectedSelection,
                                Completion<void> completion) {
    // A failure returned from this body comes before any write. An empty success means only that
    // work continues in the callbacks, where each path has to end in finish; a new branch that
    // forgets it would leave the operation open.
    performOperation<void>(
        completion, [=, this](const OperationPtr& operation, const RunningApplication& pages) -> VoidResult {
            if (!expectedSelection) return failure(kNoProposalSelection);
            auto proposal = PagesRichTextSafety::editableText(items, std::nullopt);
            if (!proposal) return std::unexpected(proposal.error());
            if (items.isEmpty()) return failure(PagesMessages::nothingToPaste);
            // The selection is validated after the items have been parsed, directly before the
            // write is scheduled, so unusable items are refused first.
            if (auto unchanged = validate(*expectedSelection, pages, false); !unchanged) return unchanged;
            // Text and formatting are copied out of the local parse result because the callbacks
            // that compare and store them run after this body has returned.
            const QString text = proposal->attributedText.string();
            const PagesRichTextSnapshot format = proposal->snapshot;
            writeVersion(
                items, *expectedSelection, restoreDelay, operation, pages,
                [=, this](Result<SelectionSnapshot> inserted) {
                    if (!inserted)
                        return finish<void>(operation, std::unexpected(inserted.error()), completion);
                    checkVersionFormat(text, format, *inserted, operation, pages,
                                       [=, this](Result<SelectionSnapshot> shown) {
                                           // The paste has already gone through at this point, so
                                           // the error passes through postWriteVerificationError
                                           // instead of being reported like a refusal made before
                                           // the write.
                                           if (!shown)
                                               return finish<void>(
                                                   operation,
                                                   std::unexpected(postWriteVerificationError(shown.error())),
                                                   completion);
                                           // An earlier proposal of the same kind is replaced, and
                                           // other kinds stay. The stored snapshot is the one
                                           // confirmed after the write, since expectedSelection
                                           // describes the text that the proposal has just
                                           // replaced.
                                           pendingProposals[kind] =
                                               PendingProposal{*shown, text, originalItems, items, format};
                                           finish<void>(operation, VoidResult{}, completion);
                                       });
                });
            return {};
        });
}

// Finds the remembered proposal in the document again and copies it as it stands now. Nothing is
// written and the record is kept, whether or not the copy succeeds.
void PagesBridge::copyPendingProposalSnapshot(PendingProposalKind kind,
                                              Completion<SnapshotCopyResult> completion) {
    performOperation<SnapshotCopyResult>(
        completion, [=, this](const OperationPtr& operation, const RunningApplication& pages) -> VoidResult {
            const auto found = pendingProposals.find(kind);
            if (found == pendingProposals.end()) return failure(kNoPendingProposal);
            auto reselected = selectRecordedText(found->second.snapshot, found->second.text, pages, false);
            if (!reselected) return std::unexpected(reselected.error());
            // A range without length is only a caret, and copying there would yield nothing to
            // compare with the proposal.
            if (reselected->state.range.length <= 0) return failure(PagesMessages::selectFirst);
            // copyStep settles Pages before it copies.
            copyStep(*reselected, operation, pages, [=, this](Result<SnapshotCopyResult> copied) {
                finish<SnapshotCopyResult>(operation, editableCopyResult(std::move(copied)), completion);
            });
            return {};
        });
}

// Hands back the text to restore or rework, but only if the copied items still match the proposal
// that was shown. It works on the record and the given items alone, without contacting Pages. No
// record and a record without original items give the same error.
Result<QList<StoredPasteboardItem>> PagesBridge::originalItemsForPendingProposal(
    PendingProposalKind kind, const QList<StoredPasteboardItem>& copiedItems) const {
    const auto found = pendingProposals.find(kind);
    if (found == pendingProposals.end() || !found->second.originalItems) return failure(kNoProposalSource);
    const PendingProposal& proposal = found->second;
    // The recorded text goes in along with the copied items, where the other calls pass nullopt.
    // An error from this step is returned before formatting is looked at.
    auto copied = PagesRichTextSafety::editableText(copiedItems, proposal.text);
    if (!copied) return std::unexpected(copied.error());
    // The snapshots must be equal as a whole. Formatting changed since the proposal appeared stops
    // the step, so that the original items are not returned for a passage edited in the meantime.
    if (!(copied->snapshot == proposal.proposalFormat)) return failure(kProposalFormatChanged);
    return *proposal.originalItems;
}

// Writes the clean result and sets up the single record that performAIApplicationHistoryAction
// switches. Only appliedItems are pasted; originalItems are parsed for their text and formatting,
// which a later undo is checked against. A new application replaces the previous record, so
// history is one step deep.
void PagesBridge::pasteAIApplication(const QList<StoredPasteboardItem>& originalItems,
                                     const QList<StoredPasteboardItem>& appliedItems,
                                     const std::optional<SelectionSnapshot>& expectedSelection,
                                     Completion<AIApplicationHistoryMode> completion) {
    using Mode = AIApplicationHistoryMode;
    performOperation<Mode>(
        completion, [=, this](const OperationPtr& operation, const RunningApplication& pages) -> VoidResult {
            if (!expectedSelection) return failure(kNoApplicationSelection);
            // The original is parsed although it is not written now. If it cannot be read, the
            // application stops before the document changes, because the record could not describe
            // the version to return to.
            auto original = PagesRichTextSafety::editableText(originalItems, std::nullopt);
            if (!original) return std::unexpected(original.error());
            auto applied = PagesRichTextSafety::editableText(appliedItems, std::nullopt);
            if (!applied) return std::unexpected(applied.error());
            if (appliedItems.isEmpty()) return failure(PagesMessages::nothingToPaste);
            if (auto unchanged = validate(*expectedSelection, pages, false); !unchanged) return unchanged;
            // This is a local draft until the check succeeds. Its snapshot still describes the
            // selection before the write and is replaced below, while isApplied is already true
            // for the state the write should produce.
            AIApplicationRecord record{
                *expectedSelection,       originalItems, original->attributedText.string(),
                versionFormat(*original), appliedItems,  applied->attributedText.string(),
                versionFormat(*applied),  true};
            // The lambdas are mutable because the inner one fills in its own copy of the record;
            // the member is assigned from that copy.
            writeVersion(
                appliedItems, *expectedSelection, kApplicationRestoreDelay, operation, pages,
                [=, this](Result<SelectionSnapshot> inserted) mutable {
                    if (!inserted)
                        return finish<Mode>(operation, std::unexpected(inserted.error()), completion);
                    checkVersionFormat(record.appliedText, record.appliedFormat, *inserted, operation, pages,
                                       [=, this](Result<SelectionSnapshot> shown) mutable {
                                           if (!shown)
                                               return finish<Mode>(
                                                   operation,
                                                   std::unexpected(postWriteVerificationError(shown.error())),
                                                   completion);
                                           // Proposals are dropped only now, after the clean
                                           // result is confirmed in the document. A failed check
                                           // does not reach this line.
                                           pendingProposals.clear();
                                           record.snapshot = *shown;
                                           m_aiApplicationRecord = record;
                                           // The reported mode is the action available next: the
                                           // applied text is showing, so the next step is undo.
                                           finish<Mode>(operation, Mode::undo, completion);
                                       });
                });
            return {};
        });
}

// Switches the document to the other version of the single record. With original "A", applied "B"
// and isApplied true, "B" is the current text and "A" the target. After a confirmed write
// isApplied becomes false and redo is reported, and the next call goes from "A" to "B" the same
// way.
void PagesBridge::performAIApplicationHistoryAction(Completion<AIApplicationHistoryMode> completion) {
    using Mode = AIApplicationHistoryMode;
    performOperation<Mode>(
        completion, [=, this](const OperationPtr& operation, const RunningApplication& pages) -> VoidResult {
            if (!m_aiApplicationRecord) return failure(kNoApplicationRecord);
            // A copy is used throughout, because dropAIRecords or clearAIHistory can reset the
            // member while the callbacks wait.
            const AIApplicationRecord record = *m_aiApplicationRecord;
            const QString& currentText = record.isApplied ? record.appliedText : record.originalText;
            const auto& currentFormat = record.isApplied ? record.appliedFormat : record.originalFormat;
            const QString targetText = record.isApplied ? record.originalText : record.appliedText;
            const auto targetFormat = record.isApplied ? record.originalFormat : record.appliedFormat;
            const auto targetItems = record.isApplied ? record.originalItems : record.appliedItems;

            // The search uses the text that isApplied says is showing, so the flag has to match
            // the document; a wrong flag would look for the other version.
            auto reselected = selectRecordedText(record.snapshot, currentText, pages, true);
            if (!reselected) return std::unexpected(reselected.error());
            // The document must still show the current version exactly, formatting included;
            // nothing has been written yet, so a failure here leaves the record as it is.
            checkVersionFormat(
                currentText, currentFormat, *reselected, operation, pages,
                [=, this](Result<SelectionSnapshot> current) {
                    if (!current)
                        return finish<Mode>(operation, std::unexpected(current.error()), completion);
                    // pasteAIApplication refuses empty applied items but makes no such test of the
                    // original ones, so the target is tested here, before anything is written.
                    if (targetItems.isEmpty())
                        return finish<Mode>(operation, failure(PagesMessages::nothingToPaste), completion);
                    // The check above finishes in a callback, and the selection may have moved
                    // meanwhile. It is validated once more, using the selection just confirmed and
                    // not the older one in the record.
                    if (auto unchanged = validate(*current, pages, false); !unchanged)
                        return finish<Mode>(operation, std::unexpected(unchanged.error()), completion);
                    writeVersion(
                        targetItems, *current, kHistoryRestoreDelay, operation, pages,
                        [=, this](Result<SelectionSnapshot> inserted) {
                            if (!inserted)
                                return finish<Mode>(operation, std::unexpected(inserted.error()), completion);
                            checkVersionFormat(
                                targetText, targetFormat, *inserted, operation, pages,
                                [=, this](Result<SelectionSnapshot> shown) {
                                    if (!shown)
                                        return finish<Mode>(
                                            operation,
                                            std::unexpected(postWriteVerificationError(shown.error())),
                                            completion);
                                    const bool nowApplied = !record.isApplied;
                                    // A record cleared while the write ran stays cleared.
                                    if (m_aiApplicationRecord) {
                                        // Only the place and the direction change. Texts, formats
                                        // and items of both versions stay, which is what lets the
                                        // same record be switched repeatedly.
                                        m_aiApplicationRecord->snapshot = *shown;
                                        m_aiApplicationRecord->isApplied = nowApplied;
                                    }
                                    finish<Mode>(operation, nowApplied ? Mode::undo : Mode::redo, completion);
                                });
                        });
                });
            return {};
        });
}

// Forgets both kinds of proposal, in memory and in the preferences, and the application record.
// Without a preference store only the memory is cleared. The stored keys must go too, or a removed
// proposal would remain saved.
void PagesBridge::clearAIHistory() {
    pendingProposals.erase(PendingProposalKind::whole);
    if (m_preferences) m_preferences->remove(kPendingWholeProposalKey);
    pendingProposals.erase(PendingProposalKind::inline_);
    if (m_preferences) m_preferences->remove(kPendingInlineProposalKey);
    m_aiApplicationRecord.reset();
}

}  // namespace vm
