#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QWidget>

#include "Vellumark/common/PresentationCoordinator.h"

namespace vm {

class PresentedDialogs;
class TemplateLibraryController;
class TemplateLibraryState;

// The template library's sheets and alerts, each bound through the presentation coordinator
// to the field that presents it: the import preview, the new-folder alert, the save sheet,
// and the rename and delete alerts of a folder and of a template. A confirming button's action
// runs while the field still holds its value; the dialog closes after it.
class TemplatePresentations : public QObject {
    Q_OBJECT
public:
    static inline const QString kImportPreview = QStringLiteral("pendingTemplateImport");
    static inline const QString kNewFolder = QStringLiteral("showNewFolder");
    static inline const QString kSaveSheet = QStringLiteral("showNewTemplate");
    static inline const QString kRenameFolder = QStringLiteral("editingFolder");
    static inline const QString kDeleteFolder = QStringLiteral("deletingFolder");
    static inline const QString kRenameTemplate = QStringLiteral("editingTemplate");
    static inline const QString kDeleteTemplate = QStringLiteral("deletingTemplate");

    TemplatePresentations(PresentationCoordinator& coordinator, TemplateLibraryState& state,
                          TemplateLibraryController& controller, QWidget* host);

    // The open dialog of a field, null when it is closed.
    QDialog* dialog(const QString& field) const;

private:
    QDialog* buildImportPreview();
    QDialog* buildSaveSheet();

    PresentationCoordinator& m_coordinator;
    TemplateLibraryState& m_state;
    TemplateLibraryController& m_controller;
    PresentedDialogs* m_dialogs;
};

}  // namespace vm
