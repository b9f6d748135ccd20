#pragma once

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "Vellumark/common/PresentationCoordinator.h"

namespace vm {

// A window-modal sheet over a window. It shows where and at the size `viewParts::placeSheet`
// gives it in its window, once the desktop has mapped that window (see
// `modalWindows::waitsForOwner`), with the keyboard on its first control; Tab goes through its
// controls in the order they are laid out (see `viewParts::tabStops`).
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit SheetDialog(QWidget* parent);
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

// A sheet or alert whose closing goes through the coordinator: Escape and the close box ask
// it, and the field's clearing takes the dialog away.
//
// Return presses the sheet's default button while one is shown; where the sheet has none, it
// presses the focused button, as Space would. A hidden button is never pressed.
class PresentedDialog : public SheetDialog {
    Q_OBJECT
public:
    // `escape`, when given, is what Escape does instead of asking to close.
    PresentedDialog(PresentationCoordinator& coordinator, QString field, QWidget* parent,
                    std::function<void()> escape = {});

    const QString& field() const { return m_field; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PresentationCoordinator& m_coordinator;
    QString m_field;
    std::function<void()> m_escape;
};

// When `dialog` is taken away (`giveFocusBack`, called once it is hidden), the focus goes back
// to the control that had it as the dialog opened, in view: a control of `window` or of a sheet
// open over it. A dialog opened over another sheet while the keyboard was elsewhere returns to
// that sheet. The window or sheet of that control takes the keyboard back if the closing dialog
// had it. Where the control is gone by then, `fallback`, when given, puts the focus on its
// counterpart.
void returnFocusOnClose(QDialog* dialog, QWidget* window, std::function<void()> fallback = {});
void giveFocusBack(const QDialog* dialog, bool dialogWasActive);

// An alert: a title, a message when there is one, "취소" and the confirming button, whose action
// runs through the coordinator while the presenting field still holds its value.
struct AlertSpec {
    QString field;
    QString title;
    QString message;  // empty: no message line
    QString confirm;
    bool destructive = false;  // the confirming button reads red
    std::function<void()> action;
};

// The name an alert asks for: a text field bound to a text of a state slice, shown again when
// the slice changes it.
struct AlertNameField {
    QString placeholder;
    StateSlice* slice = nullptr;
    std::function<QString()> read;
    std::function<void(const QString&)> write;

    template <typename Slice>
    static AlertNameField of(QString placeholder, Slice& slice, const QString& (Slice::*read)() const,
                             void (Slice::*write)(const QString&)) {
        return {std::move(placeholder), &slice, [&slice, read] { return (slice.*read)(); },
                [&slice, write](const QString& text) { (slice.*write)(text); }};
    }
};

// The dialogs of a group of state fields, each bound through the coordinator: shown while its
// field holds a value, rebuilt for a value of a new identity, taken away when it is cleared.
// The open ones go with this object, which goes with its owner.
class PresentedDialogs : public QObject {
    Q_OBJECT
public:
    // The dialogs are modal to `host`'s window.
    PresentedDialogs(PresentationCoordinator& coordinator, QWidget* host, QObject* owner);
    ~PresentedDialogs() override;

    // When a bound dialog closes, the focus goes back to the control that had it as the dialog
    // opened. Where that control is gone by then (the screen made anew meanwhile), `fallback`,
    // asked as the dialog opens, gives what puts the focus on its counterpart.
    using FocusFallback = std::function<std::function<void()>(QWidget* window)>;
    void setFocusFallback(FocusFallback fallback) { m_focusFallback = std::move(fallback); }

    // `build` makes the dialog for the field's current value; `clear` sets the field to none;
    // while `keepsOpen` says so the dialog refuses to close.
    void bind(StateSlice& slice, const QString& field, std::function<std::optional<QString>()> identity,
              std::function<QDialog*()> build, std::function<void()> clear, std::function<bool()> keepsOpen = {});
    // The open dialog of a field, null when it is closed.
    QDialog* dialog(const QString& field) const;
    // A dialog of the host's window for a field, titled; `escape` as for `PresentedDialog`.
    PresentedDialog* makeDialog(const QString& field, const QString& title, std::function<void()> escape = {}) const;
    // The alert of a spec, asking for a name when `name` is given. Escape is "취소". Return in
    // the name field does what the confirming button does, whatever the name (a blank one gets
    // the action's own message); an alert without a name field answers no key with its
    // confirming button.
    PresentedDialog* makeAlert(AlertSpec spec, std::optional<AlertNameField> name = std::nullopt) const;

    PresentationCoordinator& coordinator() const { return m_coordinator; }

private:
    PresentationCoordinator& m_coordinator;
    QPointer<QWidget> m_host;
    QHash<QString, QPointer<QDialog>> m_dialogs;
    FocusFallback m_focusFallback;
};

}  // namespace vm
