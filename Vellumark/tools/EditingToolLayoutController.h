#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/ToolPalette.h"

namespace vm {

class AIEditingState;
class PreferenceStore;
class StatusLine;

// The palette's actions on the tool layout: folders, moves and drops, the sidebar, favorites
// and recents, and the person's own tool texts. Every change of the layout is saved at once;
// a save the store cannot keep is reported instead of the success. Main thread only.
class EditingToolLayoutController : public QObject {
    Q_OBJECT
public:
    static inline const QString kSaveFailed = QStringLiteral("❌ 도구 배치를 저장하지 못했습니다.");

    EditingToolLayoutController(EditingToolsState& tools, AIEditingState& ai, StatusLine& status,
                                PreferenceStore& preferences, QObject* parent = nullptr);

    // The session's load of the stored layout.
    void loadEditingToolLayout();
    // The appearance step: the first folder becomes the selected one.
    void selectFirstToolFolder();

    // --- What the palette shows -----------------------------------------------------
    QList<EditingToolFolder> visibleEditingToolFolders() const;
    QString toolLibraryTitle() const;
    bool hasVisibleAITools() const;
    std::optional<EditingToolFolder> selectedEditingToolFolder() const;
    // The sidebar's selection: a folder id while the scope is "folder", else the scope.
    std::optional<QString> toolSidebarSelection() const;
    void setToolSidebarSelection(const std::optional<QString>& value);

    // --- Favorites and recents ------------------------------------------------------
    QStringList favoriteToolIDs() const;
    QStringList recentToolIDs() const;
    bool isFavorite(const QString& toolID) const;
    void rememberToolSelection(const QString& toolID);
    // `wasFavorite` is the membership read when the star was built.
    void toggleFavorite(const QString& toolID, bool wasFavorite);

    // --- Folders ----------------------------------------------------------------------
    // Opens the new-folder prompt with an empty name.
    void beginNewToolFolder();
    // Opens the rename prompt for a folder.
    void beginRenamingToolFolder(const QUuid& id);
    void createEditingToolFolder();
    void renameEditingToolFolder();
    void deleteEditingToolFolder(const QUuid& id);
    bool handleEditingFolderDrop(const std::optional<QString>& payload, const QUuid& targetFolderID);
    void resetEditingToolLayoutToStandard();

    // --- Tools ------------------------------------------------------------------------
    void beginEditingLocalTool(LocalEditingTool tool);
    void moveEditingTool(LocalEditingTool tool, const QUuid& from, const QUuid& to,
                         std::optional<LocalEditingTool> before);
    void moveAITool(AIToolKind tool, const QUuid& from, const QUuid& to, std::optional<AIToolKind> before);
    bool handleEditingToolDrop(const std::optional<QString>& payload, LocalEditingTool before,
                               const QUuid& targetFolderID);
    // The editor's "처음 이름·설명 복원": the catalogue texts back in the fields.
    void restoreLocalToolCatalogueTexts(LocalEditingTool tool);
    void saveLocalToolEdits(LocalEditingTool tool);

    // --- AI tools -----------------------------------------------------------------------
    // Fills the AI tool editor's fields with the shown texts, then opens it.
    void beginEditingAITool(AIToolKind tool);
    // The AI editor's "처음 이름·설명 복원": the catalogue title and description.
    void restoreAIToolCatalogueTexts(AIToolKind tool);
    void saveAIToolEdits(AIToolKind tool);
    // A drop on an AI card: an AI tool payload moves the tool just before the card's tool.
    bool handleAIToolDrop(const std::optional<QString>& payload, AIToolKind before,
                          const QUuid& targetFolderID);

private:
    ToolPalette::Filter filter() const;
    // Stores the changed layout and writes `success`, or the save failure.
    void commit(const EditingToolLayout& layout, const QString& success);
    // The layout with an editor's texts (trimmed; one equal to the catalogue's is removed),
    // or nothing, said in the status, when a text is empty.
    template <class Tool>
    std::optional<EditingToolLayout> editedToolTexts(QMap<Tool, QString> EditingToolLayout::*names,
                                                     QMap<Tool, QString> EditingToolLayout::*descriptions,
                                                     Tool tool, const QString& name,
                                                     const QString& description, const QString& catalogueName,
                                                     const QString& catalogueDescription);
    template <class Tool>
    void moveTool(QList<Tool> EditingToolFolder::*list, Tool tool, const QUuid& from, const QUuid& to,
                  std::optional<Tool> before, const QString& success);

    EditingToolsState& m_tools;
    AIEditingState& m_ai;
    StatusLine& m_status;
    PreferenceStore& m_preferences;
};

}  // namespace vm
