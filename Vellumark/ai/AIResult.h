#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/pages/AIEditSuggestion.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesRecords.h"

namespace vm {

// A reply under review: the selection it was made from, the reply itself (which the review
// lets the person edit) and, in inline mode, its validated edits in text order. Lives only in
// memory; a result rebuilt for the write gets a new id.
struct AIResult {
    QUuid id = QUuid::createUuid();
    QString original;
    QString revised;
    AIToolKind tool = AIToolKind::polish;
    QList<StoredPasteboardItem> originalItems;
    QList<AIEditSuggestion> suggestions;
    AIProposalMode proposalMode = AIProposalMode::whole;
    PagesBridge::SelectionSnapshot selectionSnapshot;

    bool operator==(const AIResult& other) const;
};

// Which late completion may still change the request state.
namespace AIRequestGate {

// True exactly when a request is active and it is this one.
inline bool acceptsCompletion(const QUuid& requestID, const std::optional<QUuid>& activeRequestID) {
    return activeRequestID && *activeRequestID == requestID;
}

}  // namespace AIRequestGate

}  // namespace vm
