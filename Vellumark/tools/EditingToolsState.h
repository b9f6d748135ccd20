#pragma once

#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/app/common/StateSlice.h"
#include "Vellumark/tools/LocalEditingTool.h"

namespace vm {

// The main view's editing-tool fields. The two JSON lists are bound to the program's store.
class EditingToolsState : public StateSlice {
    Q_OBJECT
public:
    explicit EditingToolsState(PreferenceStore* preferences, QObject* parent = nullptr)
        : StateSlice(preferences, parent) {
        bindPreference(editingToolFavoritesJSONKey, "editingToolFavoritesJSON");
        bindPreference(editingToolRecentJSONKey, "editingToolRecentJSON");
    }

    VM_STATE_FIELD(std::optional<QUuid>, selectedToolFolderID, setSelectedToolFolderID, std::nullopt)
    VM_STATE_FIELD(QString, editingToolSearchText, setEditingToolSearchText, {})
    VM_STATE_FIELD(QString, editingToolScope, setEditingToolScope, QStringLiteral("favorites"))
    VM_PREFERENCE_FIELD(QString, editingToolFavoritesJSON, setEditingToolFavoritesJSON,
                        "Vellumark.toolFavorites", QStringLiteral("[]"))
    VM_PREFERENCE_FIELD(QString, editingToolRecentJSON, setEditingToolRecentJSON,
                        "Vellumark.toolRecentSelections", QStringLiteral("[]"))
    VM_STATE_FIELD(bool, showNewToolFolder, setShowNewToolFolder, false)
    VM_STATE_FIELD(QString, newToolFolderName, setNewToolFolderName, {})
    VM_STATE_FIELD(std::optional<QUuid>, editingToolFolderID, setEditingToolFolderID, std::nullopt)
    VM_STATE_FIELD(QString, editingToolFolderName, setEditingToolFolderName, {})
    VM_STATE_FIELD(std::optional<LocalEditingTool>, editingLocalTool, setEditingLocalTool, std::nullopt)
    VM_STATE_FIELD(QString, editingLocalToolName, setEditingLocalToolName, {})
    VM_STATE_FIELD(QString, editingLocalToolDescription, setEditingLocalToolDescription, {})
    VM_STATE_FIELD(std::optional<AIToolKind>, editingAITool, setEditingAITool, std::nullopt)
    VM_STATE_FIELD(std::optional<AIToolKind>, promptEditingAITool, setPromptEditingAITool, std::nullopt)
    VM_STATE_FIELD(QString, editingAIToolName, setEditingAIToolName, {})
    VM_STATE_FIELD(QString, editingAIToolDescription, setEditingAIToolDescription, {})
    VM_STATE_FIELD(bool, editingToolPreviewShowsAfter, setEditingToolPreviewShowsAfter, false)
    VM_STATE_FIELD(QUuid, editingToolPreviewAnimationToken, setEditingToolPreviewAnimationToken,
                   QUuid::createUuid())
};

}  // namespace vm
