#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Vellumark/common/StateSlice.h"

namespace vm {

// Binds sheets and alerts to optional state fields. A field that gets a value opens its
// dialog; a value with a new identity rebuilds the open dialog instead of stacking a second;
// a field cleared elsewhere closes it. A button's action runs before the field is cleared,
// and a dialog that is kept open while its work runs refuses to close.
class PresentationCoordinator : public QObject {
    Q_OBJECT
public:
    struct Binding {
        // The identity of the field's current value; none while nothing is to be shown.
        std::function<std::optional<QString>()> identity;
        // Builds and shows the dialog for the current value (an open one was dismissed first).
        std::function<void()> present;
        // Takes the shown dialog away, without touching the field.
        std::function<void()> dismiss;
        // Sets the field to none.
        std::function<void()> clear;
        // While true the dialog refuses to close; absent means never.
        std::function<bool()> keepsOpen;
    };

    using QObject::QObject;

    // Binds `field` of `slice`; a value already present is shown at once.
    void bind(StateSlice* slice, const QString& field, Binding binding);

    // The identity of the shown dialog for a field, none when it is closed.
    std::optional<QString> shownIdentity(const QString& field) const;
    // Runs a button's action, then clears the field unless the action gave it another value.
    void runAction(const QString& field, const std::function<void()>& action);
    // The dialog's own close request (Escape, the close box). False when it is kept open.
    bool requestClose(const QString& field);

private:
    struct Entry {
        Binding binding;
        std::optional<QString> shown;
    };
    void sync(const QString& field);

    QHash<QString, Entry> m_entries;
};

}  // namespace vm
