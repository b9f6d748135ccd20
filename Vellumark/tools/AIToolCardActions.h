#pragma once

#include <QObject>

#include "Vellumark/ai/AIToolKind.h"

namespace vm {

class AIEditingState;
class AIRequestController;
class AIToolPromptStore;
class BusyFlags;
class EditingToolLayoutController;
class EditingToolsState;

// The clicks of an AI tool card: the main area, the expand button, the run buttons and the
// prompt item of its menu, and what the card shows of the running state. A run records the
// tool among the recents first; the proposal buttons also store their mode before running.
// Main thread only.
class AIToolCardActions : public QObject {
    Q_OBJECT
public:
    AIToolCardActions(EditingToolLayoutController& layout, EditingToolsState& tools, AIEditingState& ai,
                      BusyFlags& busy, AIRequestController& requests, AIToolPromptStore& store,
                      QObject* parent = nullptr);

    // A request runs, the connection is being tested, or proposals are being placed: every
    // run button and the connection test are disabled.
    bool isBusy() const;
    // The "실행" button's running label.
    bool isRunning(AIToolKind tool) const;
    // A proposal button's running label: the tool runs in this button's mode.
    bool isRunning(AIToolKind tool, AIProposalMode mode) const;

    // The main area: "수정제안 적용" runs at once, unrecorded; any other card opens or closes
    // its option area (closing any other).
    void clickMainArea(AIToolKind tool);
    // The expand button.
    void toggleOptions(AIToolKind tool);
    // The single "실행" button.
    void run(AIToolKind tool);
    // A proposal button: "전체 수정 제안" or "괄호로 수정 제안".
    void runProposal(AIToolKind tool, AIProposalMode mode);
    // The menu's "프롬프트 수정".
    void editPrompt(AIToolKind tool);

private:
    void remember(AIToolKind tool);

    EditingToolLayoutController& m_layout;
    EditingToolsState& m_tools;
    AIEditingState& m_ai;
    BusyFlags& m_busy;
    AIRequestController& m_requests;
    AIToolPromptStore& m_store;
};

}  // namespace vm
