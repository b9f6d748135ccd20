#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "Vellumark/tools/EditingToolLayout.h"

namespace vm {

// What the palette, its sidebar and its cards ask of the editing-tool controllers. The views
// draw and forward; the rules (filtering, favorites, recents, moves, drops, folders, runs)
// live behind these calls.
struct ToolPaletteActions {
    // The folders as the current scope and search let them through.
    std::function<QList<EditingToolFolder>()> visibleEditingToolFolders;
    std::function<QString()> toolLibraryTitle;
    // The sidebar's selection: read, and written when a row is chosen.
    std::function<std::optional<QString>()> toolSidebarSelection;
    std::function<void(const std::optional<QString>&)> setToolSidebarSelection;

    std::function<bool(const QString& toolID)> isFavorite;
    // Toggles from the membership read when the star was built.
    std::function<void(const QString& toolID, bool wasFavorite)> toggleFavorite;
    std::function<void(const QString& toolID)> rememberToolSelection;

    std::function<void(LocalEditingTool)> runLocalTool;
    std::function<void(LocalEditingTool)> beginEditingLocalTool;
    std::function<void(LocalEditingTool, const QUuid& from, const QUuid& to,
                       std::optional<LocalEditingTool> before)>
        moveEditingTool;
    std::function<bool(const std::optional<QString>& payload, LocalEditingTool before,
                       const QUuid& targetFolderID)>
        handleEditingToolDrop;
    std::function<bool(const std::optional<QString>& payload, const QUuid& targetFolderID)>
        handleEditingFolderDrop;
    std::function<void(const QUuid&)> deleteEditingToolFolder;
    // Empties the new-folder name and opens the new-folder prompt.
    std::function<void()> beginNewToolFolder;
    // Opens the rename prompt for a folder.
    std::function<void(const QUuid&)> beginRenamingToolFolder;
};

class EditingToolLayoutController;

// The palette's calls wired to the program's controllers.
ToolPaletteActions paletteActions(EditingToolLayoutController& layout,
                                  std::function<void(LocalEditingTool)> run);

}  // namespace vm
