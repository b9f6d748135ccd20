/*
 * Connects seven fields of the template library's state to the dialogs that show them. Each
 * binding in the constructor supplies three functions: one reads the state and gives a key while
 * something is to be shown, one builds the dialog, and one clears the field again. The five alerts
 * are made in place with makeAlert, while the import preview and the save sheet have build methods
 * of their own. Names typed into an alert live in the state, so the controller calls behind the
 * confirming buttons carry no arguments and run while the field is still set.
 */
#include "Vellumark/templates/views/TemplatePresentations.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "Vellumark/common/views/PresentedDialogs.h"
#include "Vellumark/common/views/SheetFrame.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/TemplateImportPreviewView.h"
#include "Vellumark/templates/views/TemplateSaveViews.h"
#include "platform/core/Encoding.h"

namespace vm {

using namespace viewParts;

namespace {

// A sheet drawn on the window's canvas.
void useCanvas(QDialog* dialog) {
    // palette() returns a read-only reference, so a copy is changed and set back. The canvas
    // colour is itself derived from the dialog's current palette.
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, VellumarkDesign::canvas(palette));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

// The dialog must not have a layout yet, because Qt refuses a second one. SetFixedSize ties the
// dialog to its content's size hint: it follows the content when that changes, and the user cannot
// resize it.
QVBoxLayout* bareColumn(QDialog* dialog) {
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    return column;
}

}  // namespace

// The coordinator, state and controller are kept by reference and must outlive this object. The
// object itself is a child of the host and is destroyed with it.
TemplatePresentations::TemplatePresentations(PresentationCoordinator& coordinator, TemplateLibraryState& state,
                                             TemplateLibraryController& controller, QWidget* host)
    : QObject(host),
      m_coordinator(coordinator),
      m_state(state),
      m_controller(controller),
      m_dialogs(new PresentedDialogs(coordinator, host, this)) {
    // The closures below run long after the constructor has returned, so they copy these pointers.
    TemplateLibraryState* s = &state;
    TemplateLibraryController* c = &controller;
    // Makes the key function for fields that are plain flags. A flag has no id to serve as a key,
    // so a fixed one is used: with showNewFolder() false the result is nullopt, with true it is
    // "shown".
    const auto shownWhile = [s](bool (*presented)(const TemplateLibraryState&)) {
        return [s, presented]() -> std::optional<QString> {
            if (!presented(*s)) return std::nullopt;
            return QStringLiteral("shown");
        };
    };

    // The preview's own close asks what "취소" asks: nothing clears the pending import alone.
    m_dialogs->bind(
        state, kImportPreview,
        [s]() -> std::optional<QString> {
            // The key is the id of the pending import, so another import gives another key even if
            // the field was never empty in between.
            if (!s->pendingTemplateImport()) return std::nullopt;
            return uuidString(s->pendingTemplateImport()->id);
        },
        [this] { return buildImportPreview(); }, [c] { c->cancelPendingTemplateImport(); });
    // The alert edits newFolderName through the getter and setter given here. createFolder() takes
    // no name, so what was typed reaches it only through the state.
    m_dialogs->bind(
        state, kNewFolder, shownWhile([](const TemplateLibraryState& st) { return st.showNewFolder(); }),
        [this, s, c] {
            return m_dialogs->makeAlert(
                {.field = kNewFolder,
                 .title = QStringLiteral("새 폴더 만들기"),
                 .confirm = QStringLiteral("만들기"),
                 .action = [c] { c->createFolder(); }},
                AlertNameField::of(QStringLiteral("폴더 이름"), *s, &TemplateLibraryState::newFolderName,
                                   &TemplateLibraryState::setNewFolderName));
        },
        [s] { s->setShowNewFolder(false); });
    // Dismissing lowers only the showNewTemplate flag. The typed name stays in newTemplateName,
    // and the header's save button empties it before the next opening.
    m_dialogs->bind(
        state, kSaveSheet, shownWhile([](const TemplateLibraryState& st) { return st.showNewTemplate(); }),
        [this] { return buildSaveSheet(); }, [s] { s->setShowNewTemplate(false); });
    // Two fields work together: editingFolder decides whether the alert is shown and for which
    // folder, and editingFolderName holds the text being edited. Dismissing sets editingFolder to
    // nullopt, after which the key function gives no key.
    m_dialogs->bind(
        state, kRenameFolder,
        [s]() -> std::optional<QString> {
            if (!s->editingFolder()) return std::nullopt;
            return uuidString(s->editingFolder()->id);
        },
        [this, s, c] {
            return m_dialogs->makeAlert(
                {.field = kRenameFolder,
                 .title = QStringLiteral("폴더 이름 변경"),
                 .confirm = QStringLiteral("변경"),
                 .action = [c] { c->renameFolder(); }},
                AlertNameField::of(QStringLiteral("폴더 이름"), *s, &TemplateLibraryState::editingFolderName,
                                   &TemplateLibraryState::setEditingFolderName));
        },
        [s] { s->setEditingFolder(std::nullopt); });
    // There is no name field here. The message matters because deleting a folder takes its
    // templates along, which the title alone does not say.
    m_dialogs->bind(
        state, kDeleteFolder,
        [s]() -> std::optional<QString> {
            if (!s->deletingFolder()) return std::nullopt;
            return uuidString(s->deletingFolder()->id);
        },
        [this, c] {
            return m_dialogs->makeAlert({.field = kDeleteFolder,
                                         .title = QStringLiteral("폴더 삭제"),
                                         .message = QStringLiteral("폴더 안의 템플릿도 함께 삭제됩니다."),
                                         .confirm = QStringLiteral("삭제"),
                                         .destructive = true,
                                         .action = [c] { c->deleteFolder(); }});
        },
        [s] { s->setDeletingFolder(std::nullopt); });
    // Follows the folder rename with the template's own pair of fields, editingTemplate and
    // editingTemplateName.
    m_dialogs->bind(
        state, kRenameTemplate,
        [s]() -> std::optional<QString> {
            if (!s->editingTemplate()) return std::nullopt;
            return uuidString(s->editingTemplate()->id);
        },
        [this, s, c] {
            return m_dialogs->makeAlert({.field = kRenameTemplate,
                                         .title = QStringLiteral("템플릿 이름 변경"),
                                         .confirm = QStringLiteral("변경"),
                                         .action = [c] { c->renameTemplate(); }},
                                        AlertNameField::of(QStringLiteral("템플릿 이름"), *s,
                                                           &TemplateLibraryState::editingTemplateName,
                                                           &TemplateLibraryState::setEditingTemplateName));
        },
        [s] { s->setEditingTemplate(std::nullopt); });
    // Only one template is affected, so unlike the folder's alert this one carries no message
    // beyond its title.
    m_dialogs->bind(
        state, kDeleteTemplate,
        [s]() -> std::optional<QString> {
            if (!s->deletingTemplate()) return std::nullopt;
            return uuidString(s->deletingTemplate()->id);
        },
        [this, c] {
            return m_dialogs->makeAlert({.field = kDeleteTemplate,
                                         .title = QStringLiteral("템플릿 삭제"),
                                         .confirm = QStringLiteral("삭제"),
                                         .destructive = true,
                                         .action = [c] { c->deleteTemplate(); }});
        },
        [s] { s->setDeletingTemplate(std::nullopt); });
}

// Asks m_dialogs on each call. This class keeps no dialog pointer of its own that could go stale
// after a dialog closes.
QDialog* TemplatePresentations::dialog(const QString& field) const {
    return m_dialogs->dialog(field);
}

// The preview is handed the state and the controller directly, so it needs no callbacks from here,
// unlike the save sheet.
QDialog* TemplatePresentations::buildImportPreview() {
    PresentedDialog* dialog = m_dialogs->makeDialog(kImportPreview, QStringLiteral("가져오기 미리보기"));
    useCanvas(dialog);
    auto* preview = new TemplateImportPreviewView(m_state, m_controller);
    fillSheet(dialog, preview);
    // Return confirms only while confirming is offered: a disabled default button does nothing.
    preview->confirmButton()->setDefault(true);
    return dialog;
}

// Both buttons of the sheet go through the coordinator under kSaveSheet instead of closing the
// dialog themselves. Saving passes an action, cancelling an empty one. The name is read from the
// state when the action runs, not when the sheet is built, so it is the text last typed.
QDialog* TemplatePresentations::buildSaveSheet() {
    PresentedDialog* dialog = m_dialogs->makeDialog(kSaveSheet, QStringLiteral("새 템플릿 저장"));
    useCanvas(dialog);
    TemplateLibraryState* s = &m_state;
    TemplateLibraryController* c = &m_controller;
    PresentationCoordinator* coordinator = &m_coordinator;
    // The sheet closes as soon as the capture starts; the capture reports in the status line.
    auto* sheet = new TemplateSaveSheet(
        m_state,
        [coordinator, s, c] {
            coordinator->runAction(kSaveSheet, [s, c] { c->saveTemplate(s->newTemplateName()); });
        },
        [coordinator] { coordinator->runAction(kSaveSheet, {}); });
    // The column around the sheet has no margins and fixes the dialog to its content, so this
    // width becomes the dialog's as well: 0 + 510 + 0.
    sheet->setFixedWidth(510);
    bareColumn(dialog)->addWidget(sheet);
    // Done after the sheet is in the dialog, because a button looks up its dialog at the moment it
    // is made the default. While the name is blank the button is disabled and Return does nothing.
    sheet->saveButton()->setDefault(true);
    return dialog;
}

}  // namespace vm
