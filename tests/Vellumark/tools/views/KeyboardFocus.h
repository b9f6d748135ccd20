#pragma once

#include <QTest>
#include <QWidget>

#include "tests/support/FocusWalk.h"

namespace vm::test {

// Shows `window` as the active window, so the focus and its ring behave as for a person.
inline bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The focused widget of `widget`'s window.
inline QWidget* focused(const QWidget* widget) {
    return widget->window()->focusWidget();
}

// True while the program's focus ring is drawn around `control`.
inline bool showsRing(const QWidget* control) {
    return control && focusWalkDetail::ringShows(control);
}

// Presses and releases Space on `control`, as a person does on the focused control.
inline void pressSpace(QWidget* control) {
    QTest::keyClick(control, Qt::Key_Space);
}

}  // namespace vm::test
