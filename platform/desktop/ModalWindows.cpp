/*
 * Holds back a dialog until its owner window is exposed, and hands a window's activation on to the
 * dialog open over it. Each job belongs to an event filter that is a child of the widget it
 * serves, so it dies with that widget and is found again by its object name. A wait ends by
 * showing the dialog or through `stopWaiting`, whereas an activation pass stays as long as its
 * window.
 */
#include "platform/desktop/ModalWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace vm::modalWindows {

namespace {

const char* const kWaitName = "vellumark.waitsForOwner";
const char* const kActivationName = "vellumark.passesActivationToModal";

QWidget* ownerOf(const QWidget* dialog) {
    return dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
}

// Shows its dialog once the dialog's window is exposed: the window manager has taken the
// window in by then.
class OwnerWait : public QObject {
public:
    OwnerWait(QWidget* dialog, QWindow* owner) : QObject(dialog), m_dialog(dialog), m_owner(owner) {
        setObjectName(QLatin1String(kWaitName));
        owner->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_owner && event->type() == QEvent::Expose && m_owner->isExposed()) {
            m_owner->removeEventFilter(this);
            showNow();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void showNow() {
        QWidget* dialog = m_dialog;
        // The wait is still inside its own event filter, so it can't be deleted on the spot. It
        // gives up its name before the show: a call of `waitsForOwner` during the show would
        // otherwise find it and hold the dialog back again.
        deleteLater();
        setObjectName(QString());
        if (dialog) dialog->show();
    }

    QPointer<QWidget> m_dialog;
    QPointer<QWindow> m_owner;
};

OwnerWait* waitOf(const QWidget* dialog) {
    return dialog->findChild<OwnerWait*>(QLatin1String(kWaitName), Qt::FindDirectChildrenOnly);
}

// Follows the owners upwards: with B on A and A on W, B is over both A and W. No window is over
// itself.
bool isOver(const QWidget* dialog, const QWidget* window) {
    for (const QWidget* owner = ownerOf(dialog); owner; owner = ownerOf(owner))
        if (owner == window) return true;
    return false;
}

class ActivationPass : public QObject {
public:
    explicit ActivationPass(QWidget* window) : QObject(window), m_window(window) {
        setObjectName(QLatin1String(kActivationName));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::WindowActivate) {
            if (QWidget* modal = openModalOver(m_window)) {
                modal->raise();
                modal->activateWindow();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

}  // namespace

bool waitsForOwner(QWidget* dialog) {
    if (waitOf(dialog)) return true;
    QWidget* owner = ownerOf(dialog);
    if (!owner || !owner->isVisible()) return false;
    QWindow* handle = owner->windowHandle();
    if (!handle || handle->isExposed()) return false;
    new OwnerWait(dialog, handle);
    return true;
}

void stopWaiting(QWidget* dialog) {
    delete waitOf(dialog);
}

QWidget* openModalOver(const QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && isOver(modal, window)) return modal;
    // The last shown is first in Qt's list; a dialog over another dialog comes before it.
    QWidget* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->windowModality() == Qt::NonModal ||
            !isOver(top, window))
            continue;
        // A dialog replaces the one found only when it is over it: with B on A, B wins in either
        // order, while of two unrelated dialogs the first listed stays.
        if (!found || isOver(top, found)) found = top;
    }
    return found;
}

void passActivationToModal(QWidget* window) {
    // A second filter on the same window would hand on each activation twice.
    if (window->findChild<QObject*>(QLatin1String(kActivationName), Qt::FindDirectChildrenOnly)) return;
    new ActivationPass(window);
}

}  // namespace vm::modalWindows
