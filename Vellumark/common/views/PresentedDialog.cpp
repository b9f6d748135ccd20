/*
 * Ties coordinator fields to dialogs: bind() supplies the callbacks that build, show and remove a
 * dialog, and m_dialogs holds the open one under its field's name.
 */
#include "Vellumark/common/views/PresentedDialog.h"

namespace vm {

PresentedDialogs::PresentedDialogs(PresentationCoordinator& coordinator, QWidget* host)
    : m_coordinator(coordinator), m_host(host) {}

PresentedDialogs::~PresentedDialogs() {
    // A dialog already destroyed elsewhere, for instance with its parent window, reads as null
    // here, and deleting null does nothing.
    for (const QPointer<QDialog>& dialog : std::as_const(m_dialogs)) delete dialog.data();
}

void PresentedDialogs::bind(StateSlice* slice, const QString& field, Sheet sheet) {
    PresentationCoordinator::Binding binding;
    binding.identity = std::move(sheet.identity);
    binding.present = [this, field, build = std::move(sheet.build)] {
        QDialog* dialog = build();
        m_dialogs.insert(field, dialog);
        dialog->show();
    };
    binding.dismiss = [this, field] {
        // Taken out of the map first, so dialog() reports the field closed while the dialog hides.
        // Deletion waits for the event loop because the dialog's own event handler may have led
        // here.
        if (QDialog* dialog = m_dialogs.take(field)) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    binding.clear = std::move(sheet.clear);
    binding.keepsOpen = std::move(sheet.keepsOpen);
    m_coordinator.bind(slice, field, std::move(binding));
}

PresentedDialog* PresentedDialogs::makeDialog(const QString& field, const QString& title,
                                              std::function<void()> escape) {
    auto* dialog =
        new PresentedDialog(m_coordinator, field, m_host ? m_host->window() : nullptr, std::move(escape));
    dialog->setObjectName(field + QStringLiteral("Dialog"));
    dialog->setWindowTitle(title);
    return dialog;
}

}  // namespace vm
