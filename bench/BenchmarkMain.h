#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <functional>

namespace vm::bench {

// The main of a benchmark that needs an application object and its event loop, but no widgets.
inline int runCoreBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main of a benchmark of widgets. They draw on the display the benchmark is given (the one
// DISPLAY or WAYLAND_DISPLAY names, or the platform QT_QPA_PLATFORM names), so a frame is sent
// to that display's server as a person's would be; with none, on Qt's offscreen platform, where a
// frame is painted into the process's own memory and goes nowhere. The output's context names
// the platform the figures come from; `started`, once the application object is made, may add
// more.
inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& started = {}) {
    const bool displayGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
                              !qEnvironmentVariableIsEmpty("DISPLAY") ||
                              !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!displayGiven) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::AddCustomContext("platform", QGuiApplication::platformName().toStdString());
    if (started) started();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vm::bench
