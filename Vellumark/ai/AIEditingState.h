#pragma once

#include <QHash>
#include <QSet>
#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIPromptStore.h"
#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/common/StateSlice.h"

namespace vm {

// The main view's AI editing fields. The busy flags the status bar reads live in `BusyFlags`.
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
    VM_STATE_FIELD(std::optional<AIToolKind>, expandedAITool, setExpandedAITool, std::nullopt)
    VM_STATE_FIELD(std::optional<QUuid>, aiRequestID, setAiRequestID, std::nullopt)
    VM_STATE_FIELD(std::optional<QString>, aiPreviewError, setAiPreviewError, std::nullopt)
    VM_STATE_FIELD(QSet<QUuid>, aiSelectedSuggestionIDs, setAiSelectedSuggestionIDs, {})
    VM_STATE_FIELD(bool, showClearAIHistoryConfirmation, setShowClearAIHistoryConfirmation, false)
    VM_PREFERENCE_FIELD(bool, keepAIHistory, setKeepAIHistory, "Vellumark.keepAIHistory", false)
    VM_STATE_FIELD(std::optional<AIToolKind>, runningAITool, setRunningAITool, std::nullopt)
    VM_STATE_FIELD(bool, isTestingAIConnection, setIsTestingAIConnection, false)
    VM_STATE_FIELD(std::optional<QString>, aiConnectionMessage, setAiConnectionMessage, std::nullopt)

public:
    // The execution mode a stored value names: "ChatGPT 연동" gives the hand-off, anything
    // else (or nothing) the API.
    static AIExecutionMode executionModeFromStored(const std::optional<QString>& stored) {
        return stored && *stored == rawValue(AIExecutionMode::chatGPT) ? AIExecutionMode::chatGPT
                                                                       : AIExecutionMode::api;
    }
};

}  // namespace vm
