#include "Vellumark/common/views/PresentedDialogs.h"

#include <QCloseEvent>

namespace vm {

PresentedDialog::PresentedDialog(PresentationCoordinator& coordinator, QString field, QWidget* parent)
    : QDialog(parent), m_coordinator(coordinator), m_field(std::move(field)) {
    setWindowModality(Qt::WindowModal);
}

void PresentedDialog::reject() {
    m_coordinator.requestClose(m_field);
}

void PresentedDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    m_coordinator.requestClose(m_field);
}

PresentedDialogs::PresentedDialogs(PresentationCoordinator& coordinator, QWidget* host, QObject* owner)
    : QObject(owner), m_coordinator(coordinator), m_host(host) {}

PresentedDialogs::~PresentedDialogs() {
    for (const QPointer<QDialog>& dialog : std::as_const(m_dialogs)) delete dialog.data();
}

QDialog* PresentedDialogs::dialog(const QString& field) const {
    return m_dialogs.value(field).data();
}

PresentedDialog* PresentedDialogs::makeDialog(const QString& field, const QString& title) const {
    auto* dialog = new PresentedDialog(m_coordinator, field, m_host ? m_host->window() : nullptr);
    dialog->setObjectName(field + QStringLiteral("Dialog"));
    dialog->setWindowTitle(title);
    return dialog;
}

void PresentedDialogs::bind(StateSlice& slice, const QString& field,
                            std::function<std::optional<QString>()> identity, std::function<QDialog*()> build,
                            std::function<void()> clear) {
    // The coordinator keeps its bindings; once these dialogs are gone a change opens nothing.
    QPointer<PresentedDialogs> self(this);
    PresentationCoordinator::Binding binding;
    binding.identity = [self, identity = std::move(identity)]() -> std::optional<QString> {
        return self ? identity() : std::nullopt;
    };
    binding.present = [self, field, build = std::move(build)] {
        if (!self) return;
        QDialog* dialog = build();
        self->m_dialogs.insert(field, dialog);
        dialog->show();
    };
    binding.dismiss = [self, field] {
        if (!self) return;
        if (QDialog* dialog = self->m_dialogs.take(field)) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    binding.clear = [self, clear = std::move(clear)] {
        if (self && clear) clear();
    };
    m_coordinator.bind(&slice, field, std::move(binding));
}

}  // namespace vm
