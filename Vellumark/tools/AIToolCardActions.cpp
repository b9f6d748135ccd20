/*
 * Turns clicks on an AI tool card into changes of shared state and into requests. Opening a card
 * or its prompt editor just sets a field in the state. A run passes the tool alone to the request
 * controller, so a proposal's mode has to be stored before the request starts. The object keeps
 * references and no state of its own, so the objects given to it must outlive it.
 */
#include "Vellumark/tools/AIToolCardActions.h"

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIRequestController.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/ToolPalette.h"

namespace vm {

AIToolCardActions::AIToolCardActions(EditingToolLayoutController& layout, EditingToolsState& tools,
                                     AIEditingState& ai, BusyFlags& busy, AIRequestController& requests,
                                     AIToolPromptStore& store, QObject* parent)
    : QObject(parent),
      m_layout(layout),
      m_tools(tools),
      m_ai(ai),
      m_busy(busy),
      m_requests(requests),
      m_store(store) {}

bool AIToolCardActions::isBusy() const {
    return m_busy.isAIRunning() || m_ai.isTestingAIConnection() || m_busy.isAIProposalPlacementInProgress();
}

bool AIToolCardActions::isRunning(AIToolKind tool) const {
    return m_ai.runningAITool() == tool;
}

bool AIToolCardActions::isRunning(AIToolKind tool, AIProposalMode mode) const {
    // The mode compared is the tool's current selection, so changing the selection during a run
    // would move the running label to the other button.
    return isRunning(tool) && m_ai.selectedAIProposalMode(tool) == mode;
}

void AIToolCardActions::clickMainArea(AIToolKind tool) {
    if (tool == AIToolKind::applySuggestions) {
        m_requests.runAITool(tool);
        return;
    }
    toggleOptions(tool);
}

void AIToolCardActions::toggleOptions(AIToolKind tool) {
    // One optional holds the open card, which is why opening a second card closes the first.
    m_ai.setExpandedAITool(m_ai.expandedAITool() == tool ? std::nullopt : std::optional(tool));
}

void AIToolCardActions::remember(AIToolKind tool) {
    m_layout.rememberToolSelection(ToolPalette::toolID(tool));
}

void AIToolCardActions::run(AIToolKind tool) {
    remember(tool);
    m_requests.runAITool(tool);
}

void AIToolCardActions::runProposal(AIToolKind tool, AIProposalMode mode) {
    remember(tool);
    // Editing a copy of the whole map keeps the modes chosen for other tools.
    AIProposalModes modes = m_ai.aiProposalModes();
    modes.insert(tool, mode);
    m_ai.setAiProposalModes(modes);
    m_store.saveProposalModes(modes);
    // The run reads the mode just stored.
    m_requests.runAITool(tool);
}

void AIToolCardActions::editPrompt(AIToolKind tool) {
    m_tools.setPromptEditingAITool(tool);
}

}  // namespace vm
