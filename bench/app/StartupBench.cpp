// Start-up of the workspace window with empty stores: building the services, the main view and
// its first paint. The first run also reports the time from process start to that paint. And the
// first search keystroke right after start, over a library of 10,000 templates.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>
#include <ctime>

#include <QKeyEvent>
#include <QLineEdit>

#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "Vellumark/templates/views/LazyColumn.h"
#include "bench/OffscreenBenchmarkMain.h"
#include "bench/templates/BenchLibrary.h"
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

// The program's window over the simulated desktop, its folders under `root`, on the real clock,
// event loop and thread pool.
struct Workspace {
    std::unique_ptr<vm::AppServices> services;
    vm::NotificationCenter notifications;
    vm::ManualSystemEvents events;
    std::unique_ptr<vm::WorkspaceWindow> window;

    explicit Workspace(const QString& root, std::unique_ptr<vm::PreferenceStore> preferences = nullptr) {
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
        services = vm::AppServices::make(std::make_unique<vm::SystemClock>(), std::move(queue), std::move(context),
                                         std::move(desktopServices), std::move(preferences));
        window = std::make_unique<vm::WorkspaceWindow>(*services, notifications, events);
    }
};

void openAndPaint(const QString& root, bool reportFromProcessStart, benchmark::State* state) {
    Workspace workspace(root);
    workspace.window->show();
    const QPixmap painted = workspace.window->grab();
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

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop until `widget` has been painted once more.
void untilPainted(QWidget* widget) {
    PaintCounter counter(widget);
    QElapsedTimer waited;
    waited.start();
    while (counter.paints == 0 && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The first keystroke in the templates search right after start, with 10,000 templates: the
// window starts as the program starts it, reading the library from its file, folding its texts
// for the search on worker threads and painting the whole window; the key comes as soon as that
// first paint is done, and the time runs from the key to the repainted list (target: under 2×
// the reference workload).
void BM_FirstSearchKeystrokeAfterStart(benchmark::State& state) {
    QTemporaryDir dir;
    {
        vm::TemplateLibraryStore store(
            vm::TemplateLibraryStore::libraryPath(dir.path() + QStringLiteral("/data/Vellumark")),
            vm::TemplateLibraryFileAccess::live());
        (void)store.load();
        if (!store.save(vm::bench::tenThousandTemplates(true))) return state.SkipWithError("no library written");
    }
    qsizetype listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Past the first start: no onboarding over the window.
        auto preferences = vm::PreferenceStore::inMemory();
        preferences->setBool(QStringLiteral("Vellumark.hideOnboardingWhenAccessible"), true);
        auto workspace = std::make_unique<Workspace>(dir.path(), std::move(preferences));
        auto* field = workspace->window->findChild<QLineEdit*>(QStringLiteral("templateSearchField"));
        auto* list = workspace->window->findChild<vm::LazyColumn*>(QStringLiteral("templateCardList"));
        if (!field || !list) return state.SkipWithError("no templates screen");
        workspace->window->show();
        untilPainted(list->viewport());
        field->setFocus();
        state.ResumeTiming();

        // Queued as the window system's key is, behind whatever the start-up left to do. "성" is
        // in about one preview in ten, so every text is searched and the list is built anew (a
        // key that lists the same templates leaves the cards as they are).
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("성")));
        untilPainted(list->viewport());

        state.PauseTiming();
        listed = list->count();
        if (listed == 0 || listed == 10'000) return state.SkipWithError("the key did not narrow the list");
        workspace.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["listed"] = double(listed);
}
BENCHMARK(BM_FirstSearchKeystrokeAfterStart)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runOffscreenBenchmarks(argc, argv);
}
