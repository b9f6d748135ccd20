#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/tools/EditingToolLayout.h"

namespace vm {

class AIEditingState;
class BusyFlags;

// What the AI sections, cards and follow-up bar ask of the AI controllers, and the state they
// follow in place. Without a state the palette keeps its AI places hidden.
struct AIToolActions {
    AIEditingState* state = nullptr;
    BusyFlags* busy = nullptr;

    // A request, a connection test or a placement runs: the run buttons and the test wait.
    std::function<bool()> isBusy;
    // The running label of the "실행" button (no mode) or of a proposal button (its mode).
    std::function<bool(AIToolKind, std::optional<AIProposalMode>)> isRunning;

    std::function<void(AIToolKind)> clickMainArea;
    std::function<void(AIToolKind)> toggleOptions;
    std::function<void(AIToolKind)> run;
    std::function<void(AIToolKind, AIProposalMode)> runProposal;
    std::function<void(AIToolKind)> editPrompt;
    std::function<void(AIToolKind)> beginEditingAITool;
    std::function<void(AIToolKind, const QUuid& from, const QUuid& to, std::optional<AIToolKind> before)>
        moveAITool;
    std::function<bool(const std::optional<QString>& payload, AIToolKind before, const QUuid& targetFolderID)>
        handleAIToolDrop;
    // The option binding: read, and written (each keystroke is stored).
    std::function<QString(AIToolKind)> option;
    std::function<void(AIToolKind, const QString&)> setOption;

    // The panel.
    std::function<void()> testAIConnection;
    std::function<void()> openAISettings;
    std::function<void()> refreshStoredAPIKey;
    std::function<void()> cancelAIRequest;
    // The follow-up bar.
    std::function<void()> applyKnownAIPurpleRevisions;
    std::function<void()> applyKnownAISuggestions;
    std::function<void()> toggleLastAIApplication;
};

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

    AIToolActions ai;
};

class AIApplicationController;
class AIPromptController;
class AIRequestController;
class AIReviewController;
class AISettingsController;
class AIToolCardActions;
class EditingToolLayoutController;

// The palette's calls wired to the program's controllers.
ToolPaletteActions paletteActions(EditingToolLayoutController& layout,
                                  std::function<void(LocalEditingTool)> run);

// The AI controllers the palette's AI places call.
struct AIControllers {
    AIEditingState& state;
    BusyFlags& busy;
    AIToolCardActions& cards;
    AIRequestController& requests;
    AIApplicationController& application;
    AISettingsController& settings;
    AIPromptController& prompts;
    AIReviewController& review;
};
AIToolActions aiToolActions(EditingToolLayoutController& layout, const AIControllers& ai);

}  // namespace vm
