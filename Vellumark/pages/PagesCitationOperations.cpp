/*
 * Inserts a citation into Pages in two stages, with a preview in between. Preparation captures the
 * selection, stores it with the payload under a new ticket and delivers a description of the
 * target. The commit uses that ticket to get the record back, captures the selection again and
 * writes only if it is unchanged. Both stages run as bridge operations and end through its finish.
 * A separate copy path uses only the pasteboard, and a last step turns errors into the codes the
 * citation side understands.
 */
#include "Vellumark/pages/PagesCitationOperations.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/Workspace.h"

namespace vm {

PagesCitationOperations::PagesCitationOperations(PagesBridge& bridge, MainQueue& queue,
                                                 DesktopServices& desktop)
    : m_bridge(bridge), m_queue(queue), m_desktop(desktop) {}

// Describes where the citation would go. A length of zero or less counts as a caret and carries no
// selected text; anything longer is a replacement.
CitationTargetDescription PagesCitationOperations::targetDescription(const SelectionSnapshot& snapshot) {
    const PagesSelectionState& state = snapshot.state;
    const QString& title = state.document.windowTitle;
    const QString name = title.isEmpty() ? PagesMessages::citationUntitledDocument : title;
    if (state.range.length <= 0) {
        return {CitationTargetKind::caretInsertion, name, PagesMessages::citationAtCaret, std::nullopt};
    }
    // The second number is the end of the range, one past its last position: location 12 and
    // length 5 give "12–17".
    const QString description =
        PagesMessages::citationReplacingPrefix + QString::number(state.range.location) + QStringLiteral("–") +
        QString::number(state.range.location + state.range.length) + PagesMessages::citationReplacingSuffix;
    // If the selected text could not be read, an empty string stands in and the target is still
    // described as a replacement.
    return {CitationTargetKind::selectionReplacement, name, description,
            state.selectedText().value_or(QString())};
}

// Returns a request that can be used to withdraw the preview. Empty citation text is answered
// before this method returns, so completion may run before the caller holds the request.
PagesCitationPreparationRequest PagesCitationOperations::prepareDoctrineCitationInsertion(
    const CitationPayload& payload, std::function<void(Result<PreparedCitation>)> completion) {
    const PagesCitationPreparationRequest request{QUuid::createUuid()};
    // Must come before any call to deliver, which drops a result whose request is not in this set.
    m_active.insert(request);
    // The one door to the caller: a withdrawn preview reaches nobody.
    const PagesBridge::Completion<PreparedCitation> deliver = [this, request,
                                                               completion](Result<PreparedCitation> result) {
        // Removing the request is also the test. A cancelled request is already gone, and a
        // delivered one cannot be delivered twice.
        if (!m_active.remove(request)) return;
        completion(std::move(result));
    };
    if (payload.exactRawText.isEmpty()) {
        deliver(std::unexpected(Error(AppError(PagesMessages::citationTextEmpty))));
        return request;
    }
    m_bridge.performOperation<PreparedCitation>(
        deliver,
        [this, payload, request, deliver](const PagesBridge::OperationPtr& operation,
                                          const RunningApplication& pages) -> VoidResult {
            m_bridge.captureSelectionAfterActivatingPages(pages, [this, payload, request, deliver, operation](
                                                                     Result<SelectionSnapshot> snapshot) {
                // The preview asks the person what to do with it: the program comes back to the
                // front before it shows, as after a copy, so no key meant for it reaches Pages.
                m_desktop.workspace->activateCurrentApplication();
                if (!snapshot) {
                    return m_bridge.finish<PreparedCitation>(operation, std::unexpected(snapshot.error()),
                                                             deliver);
                }
                // The request was cancelled while the selection was being captured. Stopping
                // before a ticket is issued keeps a record from being stored that no caller could
                // use or cancel, and finish is still needed to end the operation.
                if (!m_active.contains(request)) {
                    // Recorded as a failed operation, then dropped at delivery.
                    return m_bridge.finish<PreparedCitation>(
                        operation, std::unexpected(Error(AppError(PagesMessages::citationPreviewWithdrawn))),
                        deliver);
                }
                const CitationHostTicket ticket = CitationHostTicket::issue();
                // Stored before finish, because completion may commit with the ticket straight
                // away.
                m_tickets.records.insert(ticket, TicketStore::Record{payload, *snapshot});
                m_bridge.finish<PreparedCitation>(
                    operation, PreparedCitation(ticket, targetDescription(*snapshot), payload), deliver);
            });
            return VoidResult{};
        });
    return request;
}

// Does not interrupt a capture already running; that capture notices the missing request when it
// returns. Once a preview has been delivered this has no effect, and its ticket is removed with
// cancelDoctrineCitationInsertion instead.
void PagesCitationOperations::cancelDoctrineCitationPreparation(
    const PagesCitationPreparationRequest& request) {
    m_active.remove(request);
}

// Supplies the coordinator with its steps as functions: fetch the record, capture the current
// selection, compare it with the recorded one, write, and finish.
void PagesCitationOperations::commitDoctrineCitationInsertion(const CitationHostTicket& ticket,
                                                              std::function<void(VoidResult)> completion) {
    // The frame's refusals reach the caller as they are and leave the ticket recorded.
    m_bridge.performOperation<void>(
        completion,
        [this, ticket, completion](const PagesBridge::OperationPtr& operation,
                                   const RunningApplication& pages) -> VoidResult {
            const auto finishCommit = [this, operation, completion](VoidResult result) {
                // Wrapped before the test below, which needs the commit error's kind to decide
                // whether the program comes to the front.
                if (!result)
                    result = std::unexpected(Error(PagesCitationCommitError::wrapping(result.error())));
                // Refused before anything reached the document: the sheet asks the person again,
                // in the program. A citation sent leaves Pages in front, where it was written.
                if (const auto* commit = result ? nullptr : result.error().as<PagesCitationCommitError>();
                    commit && commit->kind() == PagesCitationCommitError::Kind::rejected)
                    m_desktop.workspace->activateCurrentApplication();
                m_bridge.finish<void>(operation, std::move(result), completion);
            };
            PagesCitationCommitCoordinator::commit<SelectionSnapshot, CitationPayload>(
                [this, ticket] { return m_tickets.take(ticket); },
                [this, pages](std::function<void(Result<SelectionSnapshot>)> done) {
                    m_bridge.captureSelectionAfterActivatingPages(pages, std::move(done));
                },
                &PagesBridge::isUnchangedSelection,
                [this, operation, pages](const CitationPayload& payload, const SelectionSnapshot& current,
                                         std::function<void(VoidResult)> done) {
                    writeCitation(payload, current, operation, pages, std::move(done));
                },
                finishCommit);
            return VoidResult{};
        });
}

// Pastes the rendered citation over the selection the coordinator has just compared. The selection
// is captured once more here, since the document can change between that comparison and this
// write.
void PagesCitationOperations::writeCitation(const CitationPayload& payload, const SelectionSnapshot& current,
                                            const PagesBridge::OperationPtr& operation,
                                            const RunningApplication& pages,
                                            std::function<void(VoidResult)> completion) {
    // The item offers plain text alone, so the citation brings no formatting of its own into the
    // document.
    const StoredPasteboardItem item{{{PasteboardType::plainText, payload.renderedText().toUtf8()}}};
    const auto again = m_bridge.captureSelection(pages, std::nullopt);
    if (!again) return completion(std::unexpected(again.error()));
    if (!PagesBridge::isUnchangedSelection(current, *again)) {
        // The targetChanged reason matters to the caller: doctrineFailure turns it into
        // contextChanged.
        return completion(std::unexpected(
            Error(AppError(PagesMessages::selectionChanged, PagesFailureReason::targetChanged))));
    }
    m_desktop.workspace->activate(pages.processIdentifier);
    // Pages needs time to come to the front before the paste. The values are captured by copy
    // because the reference parameters may no longer exist when this runs.
    m_queue.postAfter(PagesBridge::kActivationDelay, [this, item, current, operation, pages, completion] {
        m_bridge.pasteStep(
            {item}, current, operation, pages, PagesBridge::kReplaceRestoreDelay,
            [completion](Result<SelectionSnapshot> inserted) {
                // Only success or the error is passed on; the selection after the paste is not
                // kept, as no history is recorded for citations.
                completion(inserted ? VoidResult{} : VoidResult(std::unexpected(inserted.error())));
            });
    });
}

// Drops the recorded payload and selection without contacting Pages. A later commit with this
// ticket has no record to work from.
void PagesCitationOperations::cancelDoctrineCitationInsertion(const CitationHostTicket& ticket) {
    m_tickets.records.remove(ticket);
}

// The work is posted to the queue, so completion runs later, with the result of writeItems.
void PagesCitationOperations::copyDoctrineCitation(const CitationPayload& payload,
                                                   std::function<void(bool)> completion) {
    // The person's own copy: no operation, no test-mode refusal, nothing saved or restored.
    const QByteArray text = payload.renderedText().toUtf8();
    m_queue.post([this, text, completion] {
        Pasteboard& pasteboard = *m_desktop.pasteboard;
        pasteboard.clearContents();
        completion(pasteboard.writeItems({{{PasteboardType::plainText, text}}}));
    });
}

// Translates an error into a host failure code. Only a rejected commit is unwrapped to the error
// inside it: a rejected commit holding targetChanged gives contextChanged, whereas another kind of
// commit error is examined as it is.
CitationHostFailure PagesCitationOperations::doctrineFailure(const Error& error) {
    using Code = CitationHostFailure::Code;
    const Error* analysed = &error;
    if (const auto* commit = error.as<PagesCitationCommitError>();
        commit && commit->kind() == PagesCitationCommitError::Kind::rejected) {
        analysed = &commit->error();
    }
    Code code = Code::unknown;
    // An error that is not an AppError carries no reason to translate and keeps the unknown code.
    if (const auto* app = analysed->as<AppError>()) {
        switch (app->reason) {
            case PagesFailureReason::permissionDenied:
                code = Code::permissionDenied;
                break;
            case PagesFailureReason::busy:
                code = Code::busy;
                break;
            case PagesFailureReason::pagesUnavailable:
                code = Code::hostUnavailable;
                break;
            case PagesFailureReason::targetChanged:
                code = Code::contextChanged;
                break;
            // Neither reason has a code of its own, so both remain unknown.
            case PagesFailureReason::testMode:
            case PagesFailureReason::unspecified:
                break;
        }
    }
    // The description comes from the outer error, even when the code was taken from the one
    // inside.
    return CitationHostFailure(code, error.description());
}

}  // namespace vm
