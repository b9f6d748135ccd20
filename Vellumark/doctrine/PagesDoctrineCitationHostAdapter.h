#pragma once

#include "DoctrineDisciplineUI/DoctrineCitationFlow.h"
#include "Vellumark/pages/PagesCitationOperations.h"
#include "doctrinecore/CitationHost.h"
#include "platform/core/MainQueue.h"

namespace vm {

// The doctrine reader's citation host inside this program: previews, commits and copies
// citations through the Pages transport. Call it on the main thread. A preparation whose
// future is cancelled withdraws its preview at the transport, so no ticket is left behind;
// every preparation is answered exactly once. The adapter keeps no state of its own and may
// go away while answers are still outstanding.
class PagesDoctrineCitationHostAdapter final : public CitationHostAdapter {
public:
    PagesDoctrineCitationHostAdapter(PagesCitationTransport& transport, MainQueue& queue);

    QFuture<CitationPreparationResult> prepare(const CitationPayload& payload) override;
    QFuture<CitationCommitResult> commit(const CitationHostTicket& ticket) override;
    QFuture<void> cancel(const CitationHostTicket& ticket) override;
    QFuture<CitationCopyResult> copy(const CitationPayload& payload) override;

    // The citation flow shows the same text for a preparation whose caller gave up.
    static inline const QString& kPreparationCancelled = DoctrineCitationFlow::kPreparationCancelled;
    static inline const QString kCopyFailed = QStringLiteral("인용 내용을 클립보드에 복사하지 못했습니다.");

private:
    PagesCitationTransport* m_transport;
    MainQueue* m_queue;
};

}  // namespace vm
