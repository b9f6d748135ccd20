#include "Vellumark/common/views/PresentedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Vellumark/common/views/ViewParts.h"
#include "platform/desktop/ModalWindows.h"

namespace vm {

SheetDialog::SheetDialog(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
}

void SheetDialog::setVisible(bool visible) {
    if (!visible) modalWindows::stopWaiting(this);
    if (visible && !isVisible() && modalWindows::waitsForOwner(this)) return;
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved)) viewParts::placeSheet(this);
    QDialog::setVisible(visible);
}

void SheetDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QWidget* focused = focusWidget();
    if (focused && isAncestorOf(focused)) return;
    const QList<QWidget*> stops = viewParts::tabStops(this);
    if (!stops.isEmpty()) stops.first()->setFocus(Qt::TabFocusReason);
}

bool SheetDialog::focusNextPrevChild(bool next) {
    return viewParts::focusNextTabStop(this, next) || QDialog::focusNextPrevChild(next);
}

PresentedDialog::PresentedDialog(PresentationCoordinator& coordinator, QString field, QWidget* parent,
                                 std::function<void()> escape)
    : SheetDialog(parent), m_coordinator(coordinator), m_field(std::move(field)), m_escape(std::move(escape)) {}

void PresentedDialog::reject() {
    if (m_escape)
        m_escape();
    else
        m_coordinator.requestClose(m_field);
}

void PresentedDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    m_coordinator.requestClose(m_field);
}

void PresentedDialog::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!isReturn || modifiers != Qt::NoModifier) return QDialog::keyPressEvent(event);
    // The sheet's own default action comes first (the dialog presses it, if it is enabled).
    for (const QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible()) return QDialog::keyPressEvent(event);
    // Else the focused push or tool button; a check box keeps Space for toggling.
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!focused || !isAncestorOf(focused) || !focused->isVisible() || !focused->isEnabled() ||
        qobject_cast<QCheckBox*>(focused) || qobject_cast<QRadioButton*>(focused))
        return QDialog::keyPressEvent(event);
    // Pressed as Space presses it, so a menu button opens its menu.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(focused, &press);
    QCoreApplication::sendEvent(focused, &release);
}

namespace {

// Whether `widget` lies in `window` or in a dialog over it.
bool belongsTo(const QWidget* window, const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (widget == window) return true;
    return false;
}

const QString kFocusReturnName = QStringLiteral("focusReturn");

// What opened a dialog, to give the focus back to once the dialog is taken away: the same
// control, or, where it is gone, what the fallback names.
class FocusReturn : public QObject {
public:
    FocusReturn(QDialog* dialog, QWidget* window, std::function<void()> fallback)
        : QObject(dialog), m_fallback(std::move(fallback)) {
        setObjectName(kFocusReturnName);
        // A control of the window or of a sheet over it; while the keyboard is elsewhere (in
        // another program), the control the sheet open over the window holds it for, else the
        // window's own. A sheet that opens over another returns to the one beneath.
        QWidget* focused = QApplication::focusWidget();
        QWidget* beneath = modalWindows::openModalOver(window);
        if (focused && belongsTo(window, focused))
            m_opener = focused;
        else if (beneath && beneath != dialog)
            m_opener = beneath->focusWidget() ? beneath->focusWidget() : beneath;
        else
            m_opener = window->focusWidget();
    }

    static FocusReturn* of(const QDialog* dialog) {
        return static_cast<FocusReturn*>(dialog->findChild<QObject*>(kFocusReturnName, Qt::FindDirectChildrenOnly));
    }

    void giveBack(bool dialogWasActive) {
        // A screen made anew under the dialog has put the focus on its own counterpart already.
        QWidget* openerWindow = m_opener ? m_opener->window() : nullptr;
        const QWidget* held = openerWindow ? openerWindow->focusWidget() : nullptr;
        if (held && held != m_opener && held->isVisible() && held->isEnabled()) return;
        if (m_opener && m_opener->isVisible() && m_opener->isEnabled()) {
            // In view, where the person left it (a reader's pane may have moved meanwhile).
            viewParts::focusAndReveal(m_opener, Qt::OtherFocusReason);
            // The window or the sheet beneath takes the keyboard back from the one that closed
            // over it, whatever else the desktop would give it to.
            if (dialogWasActive && openerWindow != QApplication::activeWindow()) {
                openerWindow->raise();
                openerWindow->activateWindow();
            }
        } else if (m_fallback) {
            m_fallback();
        }
    }

private:
    QPointer<QWidget> m_opener;
    std::function<void()> m_fallback;
};

}  // namespace

void returnFocusOnClose(QDialog* dialog, QWidget* window, std::function<void()> fallback) {
    if (!FocusReturn::of(dialog)) new FocusReturn(dialog, window, std::move(fallback));
}

void giveFocusBack(const QDialog* dialog, bool dialogWasActive) {
    if (FocusReturn* back = FocusReturn::of(dialog)) back->giveBack(dialogWasActive);
}

PresentedDialogs::PresentedDialogs(PresentationCoordinator& coordinator, QWidget* host, QObject* owner)
    : QObject(owner), m_coordinator(coordinator), m_host(host) {}

PresentedDialogs::~PresentedDialogs() {
    for (const QPointer<QDialog>& dialog : std::as_const(m_dialogs)) delete dialog.data();
}

QDialog* PresentedDialogs::dialog(const QString& field) const {
    return m_dialogs.value(field).data();
}

PresentedDialog* PresentedDialogs::makeDialog(const QString& field, const QString& title,
                                              std::function<void()> escape) const {
    auto* dialog = new PresentedDialog(m_coordinator, field, m_host ? m_host->window() : nullptr, std::move(escape));
    dialog->setObjectName(field + QStringLiteral("Dialog"));
    dialog->setWindowTitle(title);
    return dialog;
}

PresentedDialog* PresentedDialogs::makeAlert(AlertSpec spec, std::optional<AlertNameField> name) const {
    PresentedDialog* dialog = makeDialog(spec.field, spec.title);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel* heading = viewParts::label(spec.title, textStyleFont(TextStyle::headline));
    heading->setObjectName(QStringLiteral("alertTitle"));
    column->addWidget(heading);
    if (!spec.message.isEmpty()) {
        QLabel* message = viewParts::label(spec.message, textStyleFont(TextStyle::callout), {}, true);
        message->setObjectName(QStringLiteral("alertMessage"));
        column->addWidget(message);
    }
    QLineEdit* field = nullptr;
    if (name) {
        field = new QLineEdit(name->read());
        field->setObjectName(QStringLiteral("alertNameField"));
        field->setPlaceholderText(name->placeholder);
        field->setAccessibleName(name->placeholder);
        field->setMinimumWidth(260);
        column->addWidget(field);
        connect(field, &QLineEdit::textChanged, dialog,
                [write = name->write](const QString& text) { write(text); });
        connect(name->slice, &StateSlice::changed, field, [field, read = name->read](const QString&) {
            if (field->text() != read()) field->setText(read());
        });
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = viewParts::plainButton(QStringLiteral("취소"), QStringLiteral("cancelButton"));
    buttons->addWidget(cancel);
    QPushButton* confirm = viewParts::plainButton(spec.confirm, QStringLiteral("confirmButton"));
    if (spec.destructive) {
        QPalette palette = confirm->palette();
        palette.setColor(QPalette::ButtonText, standardColors::red(palette));
        confirm->setPalette(palette);
    }
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    PresentationCoordinator* coordinator = &m_coordinator;
    connect(cancel, &QPushButton::clicked, dialog,
            [coordinator, field = spec.field] { coordinator->runAction(field, {}); });
    connect(confirm, &QPushButton::clicked, dialog,
            [coordinator, field = spec.field, action = std::move(spec.action)] {
                coordinator->runAction(field, action);
            });
    // Return in the name field is the confirming button, a blank name included: the action says
    // what is wrong, as it does for the button.
    if (field) connect(field, &QLineEdit::returnPressed, confirm, &QPushButton::click);
    return dialog;
}

void PresentedDialogs::bind(StateSlice& slice, const QString& field,
                            std::function<std::optional<QString>()> identity, std::function<QDialog*()> build,
                            std::function<void()> clear, std::function<bool()> keepsOpen) {
    // The coordinator keeps its bindings; once these dialogs are gone a change opens nothing.
    QPointer<PresentedDialogs> self(this);
    PresentationCoordinator::Binding binding;
    binding.identity = [self, identity = std::move(identity)]() -> std::optional<QString> {
        return self ? identity() : std::nullopt;
    };
    binding.present = [self, field, build = std::move(build)] {
        if (!self) return;
        QDialog* dialog = build();
        if (QWidget* window = self->m_host ? self->m_host->window() : nullptr)
            returnFocusOnClose(dialog, window, self->m_focusFallback ? self->m_focusFallback(window) : nullptr);
        self->m_dialogs.insert(field, dialog);
        dialog->show();
    };
    binding.dismiss = [self, field] {
        if (!self) return;
        if (QDialog* dialog = self->m_dialogs.take(field)) {
            const bool active = dialog->isActiveWindow();
            dialog->hide();
            giveFocusBack(dialog, active);
            dialog->deleteLater();
        }
    };
    binding.clear = [self, clear = std::move(clear)] {
        if (self && clear) clear();
    };
    if (keepsOpen) binding.keepsOpen = [self, keepsOpen = std::move(keepsOpen)] { return self && keepsOpen(); };
    m_coordinator.bind(&slice, field, std::move(binding));
}

}  // namespace vm
