#include <gtest/gtest.h>

#include <QApplication>

#include "tests/platform/desktop/x11/XTestDisplay.h"

// The tests of the clipboard on a real X server: one Xvfb of their own, on a display it finds
// free, for the whole run. Without Xvfb they skip.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const vm::test::XvfbServer server;
    vm::test::setXServer(&server);
    if (server.display()) {
        qputenv("DISPLAY", *server.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Made after the server and ended before it, so that Qt never sees its display go.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
