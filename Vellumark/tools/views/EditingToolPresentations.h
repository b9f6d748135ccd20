#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "Vellumark/common/PresentationCoordinator.h"
#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/views/ToolPaletteActions.h"

namespace vm {

class Pasteboard;
class PresentedDialogs;

// The sheets and alerts of the editing tools workspace and of AI editing, each bound through the
// presentation coordinator to its field, in this order: the AI settings, the AI review, the
// report sheet, the local tool editor, the AI tool editor, the prompt editor, and the new-folder
// and rename-folder alerts. Without the AI controllers the AI fields open nothing.
class EditingToolPresentations : public QObject {
    Q_OBJECT
public:
    // What the dialogs' buttons call; the controllers hold the work.
    struct Actions {
        std::function<void(LocalEditingTool)> saveLocalToolEdits;
        std::function<void()> createEditingToolFolder;
        std::function<void()> renameEditingToolFolder;
        std::function<void(AIToolKind)> saveAIToolEdits;
        std::function<void(AIToolKind)> restoreAIToolCatalogueTexts;
        std::optional<AIControllers> ai;
    };

    static inline const QString kAISettings = QStringLiteral("showAISettings");
    static inline const QString kAIReview = QStringLiteral("aiResult");
    static inline const QString kAIEditor = QStringLiteral("editingAITool");
    static inline const QString kPromptEditor = QStringLiteral("promptEditingAITool");
    static inline const QString kReport = QStringLiteral("localToolReport");
    static inline const QString kEditor = QStringLiteral("editingLocalTool");
    static inline const QString kNewFolder = QStringLiteral("showNewToolFolder");
    static inline const QString kRenameFolder = QStringLiteral("editingToolFolderID");

    EditingToolPresentations(PresentationCoordinator& coordinator, EditingToolsState& state,
                             Pasteboard& pasteboard, QWidget* host, Actions actions);
    ~EditingToolPresentations() override;

    // The open dialog of a field, null when it is closed.
    QDialog* dialog(const QString& field) const;

private:
    // `escape`, when given, is what Escape does instead of asking to close.
    QDialog* makeDialog(const QString& field, const QString& title, std::function<void()> escape = {});
    void bindSheet(StateSlice* slice, const QString& field, std::function<std::optional<QString>()> identity,
                   std::function<QDialog*()> build, std::function<void()> clear,
                   std::function<bool()> keepsOpen = {});
    void bindAISheets(const AIControllers& ai);
    QDialog* buildAISettings(const AIControllers& ai);
    QDialog* buildAIReview(const AIControllers& ai);
    QDialog* buildAIEditor();
    QDialog* buildPromptEditor(const AIControllers& ai);
    QDialog* buildReport();
    QDialog* buildEditor();

    PresentationCoordinator& m_coordinator;
    EditingToolsState& m_state;
    Pasteboard& m_pasteboard;
    Actions m_actions;
    PresentedDialogs* m_dialogs;
};

}  // namespace vm
