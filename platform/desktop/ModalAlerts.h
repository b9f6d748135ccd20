#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QWidget>

namespace vm {

class MainQueue;

struct AlertButton {
    // `defaultAction` answers Return, `cancel` answers Escape and the close box,
    // `destructive` is drawn as the dangerous choice.
    enum class Role { defaultAction, cancel, destructive, other };
    QString title;
    Role role = Role::other;

    bool operator==(const AlertButton&) const = default;
};

struct Alert {
    QString message;
    QString detail;
    QList<AlertButton> buttons;

    bool operator==(const Alert&) const = default;
    // The index of the first button of a role, or nothing.
    std::optional<int> indexOf(AlertButton::Role role) const;
};

// Alerts over the window. The answer, the index of the pressed button, always arrives later
// through the main queue. Escape and the close box press the cancel button (the first
// button when there is none).
class ModalAlerts {
public:
    using Completion = std::function<void(int buttonIndex)>;
    virtual ~ModalAlerts() = default;
    virtual void show(const Alert& alert, Completion completion) = 0;
    // Closes the alerts shown here that are still open, without an answer: their completions
    // never run. For alerts whose reason has gone.
    virtual void withdrawOpenAlerts() = 0;
};

// Window-modal QMessageBoxes over the window set with `setWindow`, or over the sheet open on it.
class QtModalAlerts final : public ModalAlerts {
public:
    explicit QtModalAlerts(MainQueue& queue) : m_queue(queue) {}
    void setWindow(QWidget* window) { m_window = window; }
    void show(const Alert& alert, Completion completion) override;
    void withdrawOpenAlerts() override;

private:
    QWidget* owner() const;

    MainQueue& m_queue;
    QPointer<QWidget> m_window;
    // The boxes still open, each with its answer (emptied once given or withdrawn).
    QList<QPair<QPointer<QDialog>, std::shared_ptr<Completion>>> m_open;
};

// Alerts that answer as a test scripted them and record what they showed. Unscripted, an
// alert is answered as Escape would answer it.
class ScriptedModalAlerts final : public ModalAlerts {
public:
    explicit ScriptedModalAlerts(MainQueue& queue) : m_queue(queue) {}

    // The next alert is answered with its first button of this role (Escape's answer when it
    // has none).
    void answerNext(AlertButton::Role role) { m_answers << role; }
    // The next alert stays open, as one the person has not answered yet, until it is withdrawn.
    void holdNext() { m_holdNext = true; }
    bool hasOpenAlert() const { return bool(m_held); }

    QList<Alert> shown;
    int withdrawn = 0;
    void show(const Alert& alert, Completion completion) override;
    void withdrawOpenAlerts() override;

private:
    MainQueue& m_queue;
    QList<AlertButton::Role> m_answers;
    bool m_holdNext = false;
    Completion m_held;
};

}  // namespace vm
