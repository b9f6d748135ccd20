// The church calendar's synchronous load at start-up: the window's calendar object reading the
// shipped pair (no base pack installed), checking its length and digest, decoding it and
// validating the whole year with every reading notation parsed again. Target: under 0.35× the
// reference workload (bench/README.md).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench/BenchmarkMain.h"
#include <QTemporaryDir>

#include "Vellumark/calendar/PagesChurchCalendar.h"

namespace {

void BM_ShippedCalendarStartupLoad(benchmark::State& state) {
    QTemporaryDir support;  // no "BasePack": the library's own copy is read
    vm::SystemClock clock;
    vm::QtMainQueue queue;
    for (auto _ : state) {
        vm::PagesChurchCalendar calendar(
            {support.path(), QStringLiteral(VELLUMARK_SHIPPED_CALENDAR_DIR)}, clock, queue);
        if (calendar.loadError()) state.SkipWithError(qPrintable(*calendar.loadError()));
        benchmark::DoNotOptimize(calendar.availableObservances().size());
    }
}
BENCHMARK(BM_ShippedCalendarStartupLoad)->Unit(benchmark::kMillisecond);

// The first snapshot the header shows, once the year is loaded.
void BM_ShippedCalendarFirstSnapshot(benchmark::State& state) {
    QTemporaryDir support;
    vm::SystemClock clock;
    vm::QtMainQueue queue;
    vm::PagesChurchCalendar calendar({support.path(), QStringLiteral(VELLUMARK_SHIPPED_CALENDAR_DIR)}, clock, queue);
    vm::CCSettings settings{true, vm::CCDisplayMode::all, {}, vm::CCVerseMode::lectionary, vm::CCReadingKind::gospel};
    for (auto _ : state) {
        calendar.refresh(settings);
        benchmark::DoNotOptimize(calendar.snapshot());
    }
}
BENCHMARK(BM_ShippedCalendarFirstSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runCoreBenchmarks(argc, argv);
}
