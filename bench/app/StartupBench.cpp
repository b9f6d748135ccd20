// Start-up of the workspace window with empty stores: building the services, the main view and
// its first paint. The first run also reports the time from process start to that paint.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>
#include <ctime>

#include "Vellumark/app/WorkspaceWindow.h"
#include "bench/OffscreenBenchmarkMain.h"
#include "Vellumark/pages/AppServices.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/simulated/SimulatedDesktop.h"

namespace {

// Seconds since this process started, from its start time in /proc and the boot-time clock.
double secondsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    const double started = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
}

void openAndPaint(const QString& root, bool reportFromProcessStart, benchmark::State* state) {
    auto queue = std::make_unique<vm::QtMainQueue>();
    auto pasteboard = std::make_shared<vm::InMemoryPasteboard>();
    auto desktop = std::make_shared<vm::SimulatedDesktop>(*queue, 1);
    vm::DesktopServices desktopServices;
    desktopServices.accessibility = desktop.get();
    desktopServices.workspace = desktop.get();
    desktopServices.keyEvents = desktop.get();
    desktopServices.pasteboard = pasteboard.get();
    desktopServices.owned = {pasteboard, desktop};
    auto context =
        vm::ProcessContext::fixed({}, {QStringLiteral("vellumark")}, root + QStringLiteral("/tmp"),
                                  root + QStringLiteral("/config"), root + QStringLiteral("/data"));
    auto services = vm::AppServices::make(std::make_unique<vm::SystemClock>(), std::move(queue),
                                          std::move(context), std::move(desktopServices));
    vm::NotificationCenter notifications;
    vm::ManualSystemEvents events;
    vm::WorkspaceWindow window(*services, notifications, events);
    window.show();
    const QPixmap painted = window.grab();
    benchmark::DoNotOptimize(painted);
    if (reportFromProcessStart && state)
        state->counters["process_start_to_first_paint_s"] = secondsSinceProcessStart();
}

void BM_WorkspaceWindowFirstPaint(benchmark::State& state) {
    static bool first = true;
    QTemporaryDir dir;
    for (auto _ : state) {
        openAndPaint(dir.path(), first, &state);
        first = false;
    }
}
BENCHMARK(BM_WorkspaceWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runOffscreenBenchmarks(argc, argv);
}
