#pragma once

#include "Vellumark/common/StateSlice.h"

namespace vm {

// The one-line status message every action of the program writes: the main view's `status`.
// Successes begin with "✅ ", failures with "❌ ", warnings with "⚠️ "; plain text is progress.
class StatusLine : public StateSlice {
    Q_OBJECT
public:
    static inline const QString kInitial = QStringLiteral("Vellumark 준비 완료");

    explicit StatusLine(QObject* parent = nullptr) : StateSlice(nullptr, parent) {}

    VM_STATE_FIELD(QString, status, setStatus, kInitial)

public:
    // Whether the status bar draws the failure mark: a "❌" anywhere in the message.
    bool showsFailure() const { return m_status.contains(QStringLiteral("❌")); }
    // A failure said before, `line`, is no longer true: its cause has ended. A status bar that
    // keeps it in sight under a later line lets it go.
    void endFailure(const QString& line) { Q_EMIT failureEnded(line); }

Q_SIGNALS:
    void failureEnded(const QString& line);
};

// The flags that make the status bar show its busy mark: an AI request, the placement of an
// AI proposal, or an insertion of sermon material.
class BusyFlags : public StateSlice {
    Q_OBJECT
public:
    explicit BusyFlags(QObject* parent = nullptr) : StateSlice(nullptr, parent) {}

    VM_STATE_FIELD(bool, isAIRunning, setIsAIRunning, false)
    VM_STATE_FIELD(bool, isAIProposalPlacementInProgress, setIsAIProposalPlacementInProgress, false)
    VM_STATE_FIELD(bool, isSermonInserting, setIsSermonInserting, false)

public:
    bool isBusy() const { return m_isAIRunning || m_isAIProposalPlacementInProgress || m_isSermonInserting; }
};

}  // namespace vm
