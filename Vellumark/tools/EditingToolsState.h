/*
 * Holds the state that the tool palette, its editors, the report sheet and the usage examples
 * share, so that controllers work together by reading and writing these fields rather than calling
 * each other. The favorites and recents lists are tied to the preference store in the constructor,
 * while the layout is loaded and saved by explicit calls elsewhere. The open example, its shown
 * pane and its animation token form one group: EditingToolPreviewController changes them together,
 * and setting one alone can leave a queued highlight change acting on the wrong opening.
 */
#pragma once

#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/common/StateSlice.h"
#include "Vellumark/tools/EditingToolLayout.h"
#include "Vellumark/tools/LocalEditingTool.h"
#include "Vellumark/tools/ToolPreviewExample.h"

namespace vm {

// The result of a report tool, shown by the report sheet. Every report has a new `id`, so a
// new report rebuilds an open sheet.
struct LocalToolReport {
    // Generated for each new report, while a copy keeps the id of its source. It is the first
    // member, so positional initialization would fill it instead of the title; name the members or
    // assign them to keep the generated value.
    QUuid id = QUuid::createUuid();
    QString title;
    QString body;

    // Compares the id too, so two separate runs with the same title and body are still unequal.
    bool operator==(const LocalToolReport&) const = default;
};

// The main view's editing-tool fields. The two JSON lists are bound to the program's store.
class EditingToolsState : public StateSlice {
    Q_OBJECT
public:
    explicit EditingToolsState(PreferenceStore* preferences, QObject* parent = nullptr)
        : StateSlice(preferences, parent) {
        // The quoted names repeat the preference fields declared below. They are plain strings, so
        // renaming a field means changing its text here as well. Both lists start as "[]", which
        // parses as an empty JSON array.
        bindPreference(editingToolFavoritesJSONKey, "editingToolFavoritesJSON");
        bindPreference(editingToolRecentJSONKey, "editingToolRecentJSON");
    }

    // Loaded once by the session; every change is saved by the controller that makes it.
    VM_STATE_FIELD(EditingToolLayout, editingToolLayout, setEditingToolLayout, {})
    VM_STATE_FIELD(std::optional<LocalToolReport>, localToolReport, setLocalToolReport, std::nullopt)
    VM_STATE_FIELD(std::optional<EditingToolPreviewTarget>, shownEditingToolPreview,
                   setShownEditingToolPreview, std::nullopt)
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
