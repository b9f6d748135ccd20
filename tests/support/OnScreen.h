#pragma once

// A window as the desktop puts it on screen. A sheet or alert over a window shows only once the
// window is exposed (a window manager must know the window before its sheet), so a test that
// shows a window and at once opens a sheet over it lets the platform expose the window first.

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace vm::test {

// Shows `window` and runs the event loop until the platform has exposed it; no clock involved.
inline bool showOnScreen(QWidget& window) {
    window.show();
    for (int round = 0; round < 100; ++round) {
        if (window.windowHandle() && window.windowHandle()->isExposed()) return true;
        QCoreApplication::processEvents();
    }
    return window.windowHandle() && window.windowHandle()->isExposed();
}

}  // namespace vm::test
