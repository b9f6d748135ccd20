#pragma once

class QWidget;

namespace vm::modalWindows {

// What keeps a window-modal dialog with its window on an X11 desktop.
//
// The window manager learns whose dialog a window is when it maps the dialog. A dialog mapped
// before its window (a sheet opened while that window is being shown) names a window the
// manager does not know yet: the manager keeps it as a window of its own, which a click on its
// window buries and which never gets the keyboard when its window is activated. Such a dialog
// shows once its window has been mapped and exposed.
//
// Call it where the dialog is about to show: true when the show has to wait. The dialog then
// shows by itself once its window is exposed, unless `stopWaiting` is called first (the dialog
// was hidden meanwhile) or the dialog is deleted.
bool waitsForOwner(QWidget* dialog);
void stopWaiting(QWidget* dialog);

// The window-modal dialog that holds the keyboard for `window`: the one shown last of those
// open over it, or over a dialog open over it. Null when none is open.
QWidget* openModalOver(const QWidget* window);

// A window activated while a dialog is open over it hands the activation on to that dialog,
// raised, with the keyboard where the dialog last had it: a click on the window, or a request
// to bring the program forward, never leaves the keyboard in a window that takes no key. The
// window managers that know the dialog do this themselves; this does it where none does.
void passActivationToModal(QWidget* window);

}  // namespace vm::modalWindows
