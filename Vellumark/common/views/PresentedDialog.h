#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

#include "Vellumark/common/PresentationCoordinator.h"

namespace vm {

// A sheet or alert bound to a field of the presentation coordinator: Escape and the close box
// ask the coordinator, which clears the field (and so takes the dialog away) unless the dialog
// is kept open. A sheet whose Escape is one of its own buttons (a "취소" that does more than
// close) passes that as `escape`. Window-modal over its parent's window.
class PresentedDialog : public QDialog {
    Q_OBJECT
public:
    PresentedDialog(PresentationCoordinator& coordinator, QString field, QWidget* parent,
                    std::function<void()> escape = {})
        : QDialog(parent), m_coordinator(coordinator), m_field(std::move(field)), m_escape(std::move(escape)) {
        setWindowModality(Qt::WindowModal);
    }

    const QString& field() const { return m_field; }
    void reject() override {
        if (m_escape)
            m_escape();
        else
            m_coordinator.requestClose(m_field);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        m_coordinator.requestClose(m_field);
    }

private:
    PresentationCoordinator& m_coordinator;
    QString m_field;
    std::function<void()> m_escape;
};

// The dialogs one screen presents, at most one per field: each built when its field gets a
// value, rebuilt for a value of another identity, and taken away when the field is cleared.
// Open dialogs go with this object.
class PresentedDialogs {
public:
    struct Sheet {
        std::function<std::optional<QString>()> identity;
        std::function<QDialog*()> build;  // for the field's current value
        std::function<void()> clear;
        std::function<bool()> keepsOpen;  // absent: Escape and the close box always close
    };

    // Dialogs sit over `host`'s window.
    PresentedDialogs(PresentationCoordinator& coordinator, QWidget* host);
    ~PresentedDialogs();
    PresentedDialogs(const PresentedDialogs&) = delete;
    PresentedDialogs& operator=(const PresentedDialogs&) = delete;

    PresentationCoordinator& coordinator() { return m_coordinator; }
    // Binds `field` of `slice`; a value already there is shown at once.
    void bind(StateSlice* slice, const QString& field, Sheet sheet);
    // An empty dialog for a field, over the host's window; `escape`, when given, is what Escape
    // does instead of asking to close.
    PresentedDialog* makeDialog(const QString& field, const QString& title, std::function<void()> escape = {});
    // The open dialog of a field, null when it is closed.
    QDialog* dialog(const QString& field) const { return m_dialogs.value(field).data(); }

private:
    PresentationCoordinator& m_coordinator;
    QPointer<QWidget> m_host;
    QHash<QString, QPointer<QDialog>> m_dialogs;
};

}  // namespace vm
