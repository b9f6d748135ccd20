#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

namespace vm::bench {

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
