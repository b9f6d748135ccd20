#include "platform/desktop/ModalAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "platform/core/MainQueue.h"
#include "platform/desktop/ModalWindows.h"

namespace vm {

std::optional<int> Alert::indexOf(AlertButton::Role role) const {
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i].role == role) return i;
    }
    return std::nullopt;
}

namespace {

// Every alert is at least this wide, so that a short question over a longer explanation
// does not squeeze the explanation into a narrow column of short lines.
constexpr int kAlertWidth = 420;

int escapeAnswer(const Alert& alert) {
    return alert.indexOf(AlertButton::Role::cancel).value_or(0);
}

QMessageBox::ButtonRole messageBoxRole(AlertButton::Role role) {
    switch (role) {
    case AlertButton::Role::defaultAction: return QMessageBox::AcceptRole;
    case AlertButton::Role::cancel: return QMessageBox::RejectRole;
    case AlertButton::Role::destructive: return QMessageBox::DestructiveRole;
    case AlertButton::Role::other: break;
    }
    return QMessageBox::ActionRole;
}

}  // namespace

// The sheet open over the window, when there is one: an alert asked from a sheet sits on that
// sheet, above it, rather than on the window beneath.
QWidget* QtModalAlerts::owner() const {
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* widget = modal; widget && m_window; widget = widget->parentWidget())
        if (widget == m_window) return modal;
    return m_window;
}

void QtModalAlerts::show(const Alert& alert, Completion completion) {
    QWidget* parent = owner();
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.message);
    box->setInformativeText(alert.detail);
    // The box sizes itself by its layout's least width: a row across it that takes no room in
    // height holds it at the alerts' width.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(kAlertWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    QList<QPushButton*> buttons;
    for (const AlertButton& button : alert.buttons) buttons << box->addButton(button.title, messageBoxRole(button.role));
    // Without a default action Return cancels: a stray key never confirms a destructive choice.
    if (const auto index = alert.indexOf(AlertButton::Role::defaultAction))
        box->setDefaultButton(buttons[*index]);
    else if (const auto cancel = alert.indexOf(AlertButton::Role::cancel))
        box->setDefaultButton(buttons[*cancel]);
    if (!buttons.isEmpty()) box->setEscapeButton(buttons[escapeAnswer(alert)]);

    auto answer = std::make_shared<Completion>(std::move(completion));
    m_open.removeIf([](const auto& open) { return !open.first || !*open.second; });
    m_open.append({box, answer});
    QObject::connect(box, &QDialog::finished, box, [this, box, buttons, answer, fallback = escapeAnswer(alert)] {
        if (!*answer) return;
        const int pressed = buttons.indexOf(static_cast<QPushButton*>(box->clickedButton()));
        const int index = pressed >= 0 ? pressed : fallback;
        m_queue.post([done = std::move(*answer), index] { done(index); });
        *answer = nullptr;
    });
    // A box finished before it could show (withdrawn while its window was being mapped) never shows.
    QObject::connect(box, &QDialog::finished, box, [box] { modalWindows::stopWaiting(box); });
    if (!modalWindows::waitsForOwner(box)) box->open();
}

void QtModalAlerts::withdrawOpenAlerts() {
    for (const auto& [box, answer] : std::exchange(m_open, {})) {
        *answer = nullptr;
        if (box) box->done(QDialog::Rejected);
    }
}

void ScriptedModalAlerts::show(const Alert& alert, Completion completion) {
    shown << alert;
    if (std::exchange(m_holdNext, false)) {
        m_held = std::move(completion);
        return;
    }
    int index = escapeAnswer(alert);
    if (!m_answers.isEmpty()) index = alert.indexOf(m_answers.takeFirst()).value_or(index);
    m_queue.post([done = std::move(completion), index] { done(index); });
}

void ScriptedModalAlerts::withdrawOpenAlerts() {
    if (std::exchange(m_held, nullptr)) ++withdrawn;
}

}  // namespace vm
