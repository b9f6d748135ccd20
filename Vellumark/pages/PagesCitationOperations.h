#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesRecords.h"
#include "doctrinecore/CitationHost.h"
#include "doctrinecore/CitationPayload.h"
#include "platform/core/Error.h"

namespace vm {

namespace PagesMessages {
inline const QString citationTextEmpty = QStringLiteral("삽입할 인용 내용이 비어 있습니다.");
inline const QString citationPreviewWithdrawn = QStringLiteral("인용 미리보기가 취소되었습니다.");
inline const QString citationTicketExpired =
    QStringLiteral("인용 미리보기가 만료되었거나 이미 적용되었습니다. 다시 미리보기를 여세요.");
inline const QString citationChangedAfterPreview =
    QStringLiteral("미리보기 뒤 Pages 문서, 선택 영역 또는 원문이 바뀌었습니다. 다시 미리보기를 여세요.");
inline const QString citationUntitledDocument = QStringLiteral("현재 Pages 문서");
inline const QString citationAtCaret = QStringLiteral("현재 커서에 인용을 삽입합니다.");
inline const QString citationReplacingPrefix = QStringLiteral("선택 영역 ");
inline const QString citationReplacingSuffix = QStringLiteral("을 인용으로 교체합니다.");
}  // namespace PagesMessages

// Names one citation preview in progress.
struct PagesCitationPreparationRequest {
    QUuid identifier;
    bool operator==(const PagesCitationPreparationRequest&) const = default;
};
inline size_t qHash(const PagesCitationPreparationRequest& request, size_t seed = 0) {
    return qHash(request.identifier, seed);
}

// The register of issued citation tickets. A record is only ever taken out, never read in place.
template <class Context, class Payload>
struct PagesCitationTicketStore {
    struct Record {
        Payload payload;
        Context context;
    };
    QHash<CitationHostTicket, Record> records;

    // Removes the ticket's record and gives it; nothing when the ticket is not there.
    std::optional<Record> take(const CitationHostTicket& ticket) {
        const auto it = records.constFind(ticket);
        if (it == records.constEnd()) return std::nullopt;
        Record record = *it;
        records.erase(it);
        return record;
    }
};

// How a citation commit failed: its paste was sent but not confirmed (the document may hold
// the citation, so nobody may commit again on their own), or it was refused before or while
// writing. Either way the description is that of the error carried.
class PagesCitationCommitError final : public ErrorBase {
public:
    enum class Kind { sentUnconfirmed, rejected };

    static PagesCitationCommitError sentUnconfirmed(PagesPostWriteVerificationError error) {
        return PagesCitationCommitError(Kind::sentUnconfirmed, Error(std::move(error)));
    }
    static PagesCitationCommitError rejected(Error error) {
        return PagesCitationCommitError(Kind::rejected, std::move(error));
    }
    // A verification error becomes `sentUnconfirmed`, anything else `rejected`.
    static PagesCitationCommitError wrapping(const Error& error) {
        if (const auto* unconfirmed = error.as<PagesPostWriteVerificationError>())
            return sentUnconfirmed(*unconfirmed);
        return rejected(error);
    }

    Kind kind() const { return m_kind; }
    const Error& error() const { return m_error; }
    QString description() const override { return m_error.description(); }

private:
    PagesCitationCommitError(Kind kind, Error error) : m_kind(kind), m_error(std::move(error)) {}
    Kind m_kind;
    Error m_error;
};

// Commits a ticket: the ticket is used up first, whatever follows, then the current context
// must match the one the preview was made for before anything is written.
namespace PagesCitationCommitCoordinator {
template <class Context, class Payload>
void commit(
    std::function<std::optional<typename PagesCitationTicketStore<Context, Payload>::Record>()> consume,
    std::function<void(std::function<void(Result<Context>)>)> captureCurrent,
    std::function<bool(const Context&, const Context&)> matches,
    std::function<void(const Payload&, const Context&, std::function<void(VoidResult)>)> write,
    std::function<void(VoidResult)> completion) {
    auto record = consume();
    if (!record) {
        completion(std::unexpected(
            Error(AppError(PagesMessages::citationTicketExpired, PagesFailureReason::targetChanged))));
        return;
    }
    captureCurrent([record = std::move(*record), matches = std::move(matches), write = std::move(write),
                    completion = std::move(completion)](Result<Context> current) {
        if (!current) return completion(std::unexpected(current.error()));
        if (!matches(record.context, *current)) {
            return completion(std::unexpected(Error(
                AppError(PagesMessages::citationChangedAfterPreview, PagesFailureReason::targetChanged))));
        }
        write(record.payload, *current, completion);
    });
}
}  // namespace PagesCitationCommitCoordinator

// What the doctrine reader's citation host asks of the transport.
class PagesCitationTransport {
public:
    virtual ~PagesCitationTransport() = default;

    // Returns at once; completes at most once, and never after the request was withdrawn.
    virtual PagesCitationPreparationRequest prepareDoctrineCitationInsertion(
        const CitationPayload& payload, std::function<void(Result<PreparedCitation>)> completion) = 0;
    virtual void cancelDoctrineCitationPreparation(const PagesCitationPreparationRequest& request) = 0;
    // Completes once; a failure after the operation started is a `PagesCitationCommitError`.
    virtual void commitDoctrineCitationInsertion(const CitationHostTicket& ticket,
                                                 std::function<void(VoidResult)> completion) = 0;
    virtual void cancelDoctrineCitationInsertion(const CitationHostTicket& ticket) = 0;
    // Completes once, true when the clipboard took the text.
    virtual void copyDoctrineCitation(const CitationPayload& payload,
                                      std::function<void(bool)> completion) = 0;
};

// The citation operations of the transport, over one bridge. The active previews and the
// issued tickets live here, in memory only, on the main thread.
class PagesCitationOperations final : public PagesCitationTransport {
public:
    using SelectionSnapshot = PagesBridge::SelectionSnapshot;
    using TicketStore = PagesCitationTicketStore<SelectionSnapshot, CitationPayload>;

    PagesCitationOperations(PagesBridge& bridge, MainQueue& queue, DesktopServices& desktop);

    PagesCitationPreparationRequest prepareDoctrineCitationInsertion(
        const CitationPayload& payload, std::function<void(Result<PreparedCitation>)> completion) override;
    void cancelDoctrineCitationPreparation(const PagesCitationPreparationRequest& request) override;
    void commitDoctrineCitationInsertion(const CitationHostTicket& ticket,
                                         std::function<void(VoidResult)> completion) override;
    void cancelDoctrineCitationInsertion(const CitationHostTicket& ticket) override;
    void copyDoctrineCitation(const CitationPayload& payload, std::function<void(bool)> completion) override;

    // Where a citation over this selection would go, for the user to see.
    static CitationTargetDescription targetDescription(const SelectionSnapshot& snapshot);
    // The contract's failure for an error of these operations, decided by the reason the
    // error carries and never by its wording.
    static CitationHostFailure doctrineFailure(const Error& error);

    const QSet<PagesCitationPreparationRequest>& activeCitationPreparations() const { return m_active; }
    const TicketStore& citationTickets() const { return m_tickets; }

private:
    void writeCitation(const CitationPayload& payload, const SelectionSnapshot& current,
                       const PagesBridge::OperationPtr& operation, const RunningApplication& pages,
                       std::function<void(VoidResult)> completion);

    PagesBridge& m_bridge;
    MainQueue& m_queue;
    DesktopServices& m_desktop;
    QSet<PagesCitationPreparationRequest> m_active;
    TicketStore m_tickets;
};

}  // namespace vm
