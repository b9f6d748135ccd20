#pragma once

#include <QHash>
#include <QSet>
#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIPromptStore.h"
#include "Vellumark/ai/AIResult.h"
#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/ai/AIToolPromptStore.h"
#include "Vellumark/common/StateSlice.h"

namespace vm {

// The main view's AI editing fields. The busy flags the status bar reads live in `BusyFlags`;
// the running request's and connection test's handles live in their controllers.
class AIEditingState : public StateSlice {
    Q_OBJECT
public:
    // The stored execution mode's key; only the ChatGPT raw value selects that mode.
    static inline const QString& kExecutionModeKey = AIPromptStore::kExecutionModeKey;

    explicit AIEditingState(PreferenceStore* preferences, QObject* parent = nullptr)
        : StateSlice(preferences, parent) {
        bindPreference(aiModelKey, "aiModel");
        bindPreference(keepAIHistoryKey, "keepAIHistory");
    }

    VM_STATE_FIELD(bool, showAISettings, setShowAISettings, false)
    VM_STATE_FIELD(QString, apiKeyDraft, setApiKeyDraft, {})
    VM_PREFERENCE_FIELD(QString, aiModel, setAiModel, "Vellumark.aiModel", QStringLiteral("gpt-5.6-luna"))
    VM_STATE_FIELD(AIExecutionMode, aiExecutionMode, setAiExecutionMode, AIExecutionMode::api)
    // Loaded once by the session; every change is saved by the controller that makes it.
    VM_STATE_FIELD(AIToolTexts, aiPrompts, setAiPrompts, {})
    VM_STATE_FIELD(AIToolTexts, aiOptionSelections, setAiOptionSelections, {})
    VM_STATE_FIELD(AIProposalModes, aiProposalModes, setAiProposalModes, {})
    VM_STATE_FIELD(AIToolSet, aiUserDefaultTools, setAiUserDefaultTools, {})
    VM_STATE_FIELD(std::optional<AIToolKind>, expandedAITool, setExpandedAITool, std::nullopt)
    // The result under review; the review is open while it holds one.
    VM_STATE_FIELD(std::optional<AIResult>, aiResult, setAiResult, std::nullopt)
    VM_STATE_FIELD(std::optional<QUuid>, aiRequestID, setAiRequestID, std::nullopt)
    VM_STATE_FIELD(std::optional<QString>, aiPreviewError, setAiPreviewError, std::nullopt)
    VM_STATE_FIELD(QSet<QUuid>, aiSelectedSuggestionIDs, setAiSelectedSuggestionIDs, {})
    // What the follow-ups apply: the edits and the revision last placed as proposals.
    VM_STATE_FIELD(QList<AIEditSuggestion>, aiPendingSuggestions, setAiPendingSuggestions, {})
    VM_STATE_FIELD(QList<AIPurpleRevision>, aiPendingRevisions, setAiPendingRevisions, {})
    VM_STATE_FIELD(bool, showClearAIHistoryConfirmation, setShowClearAIHistoryConfirmation, false)
    VM_PREFERENCE_FIELD(bool, keepAIHistory, setKeepAIHistory, "Vellumark.keepAIHistory", false)
    VM_STATE_FIELD(std::optional<AIToolKind>, runningAITool, setRunningAITool, std::nullopt)
    VM_STATE_FIELD(bool, isTestingAIConnection, setIsTestingAIConnection, false)
    VM_STATE_FIELD(std::optional<QString>, aiConnectionMessage, setAiConnectionMessage, std::nullopt)
    VM_STATE_FIELD(PagesBridge::AIApplicationHistoryMode, aiApplicationHistoryMode,
                   setAiApplicationHistoryMode, PagesBridge::AIApplicationHistoryMode::unavailable)
    // Whether the Keychain held a key when it was last read. A read may block on the desktop's
    // secret store (and ask to unlock it), so it is read at set moments, not on every paint.
    VM_STATE_FIELD(bool, hasStoredAPIKey, setHasStoredAPIKey, false)

public:
    // The tool's option as the card shows it: the chosen one, else the built-in default. Not trimmed.
    QString selectedAIOption(AIToolKind tool) const {
        return m_aiOptionSelections.value(tool, defaultOption(tool));
    }
    // The tool's prompt template: the person's, else the built-in one.
    QString selectedAIPrompt(AIToolKind tool) const { return m_aiPrompts.value(tool, defaultPrompt(tool)); }
    // The template with every "{option}", then "{language}", then "{request}" replaced by the option.
    QString resolvedPrompt(AIToolKind tool) const {
        const QString option = selectedAIOption(tool);
        QString prompt = selectedAIPrompt(tool);
        for (const char* placeholder : {"{option}", "{language}", "{request}"})
            prompt.replace(QLatin1String(placeholder), option);
        return prompt;
    }
    // The chosen proposal mode, else the tool's default.
    AIProposalMode selectedAIProposalMode(AIToolKind tool) const {
        return m_aiProposalModes.value(tool, defaultProposalMode(tool));
    }

    // The execution mode a stored value names: "ChatGPT 연동" gives the hand-off, anything
    // else (or nothing) the API.
    static AIExecutionMode executionModeFromStored(const std::optional<QString>& stored) {
        return stored && *stored == rawValue(AIExecutionMode::chatGPT) ? AIExecutionMode::chatGPT
                                                                       : AIExecutionMode::api;
    }
};

}  // namespace vm
