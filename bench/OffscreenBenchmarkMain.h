#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

namespace vm::bench {

// The main of a benchmark that needs an application object and its event loop, but no widgets.
inline int runCoreBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main of a benchmark of widgets: an offscreen application object, then the benchmarks.
inline int runOffscreenBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vm::bench
