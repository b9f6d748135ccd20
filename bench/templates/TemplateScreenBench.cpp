// The templates screen over 10,000 templates with 1,000-character previews, offscreen: opening
// it, showing the all scope from another, and answering one keystroke in the search field, each
// to the repainted screen.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/LazyColumn.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "bench/OffscreenBenchmarkMain.h"
#include "bench/templates/BenchLibrary.h"

namespace {

using namespace vm;

struct Screen : bench::TemplateWindow {
    Screen() {
        state.setFolders(bench::tenThousandTemplates(true));
        state.setSelectedFolderID(state.folders().first().id);
    }
};

void open(Screen& screen, std::unique_ptr<TemplateLibraryView>& view) {
    view = std::make_unique<TemplateLibraryView>(screen.state, screen.controller);
    view->resize(1120, 700);
    view->show();
    benchmark::DoNotOptimize(view->grab());
}

void BM_OpenScreen(benchmark::State& run) {
    Screen screen;
    std::unique_ptr<TemplateLibraryView> view;
    for (auto _ : run) open(screen, view);
}
BENCHMARK(BM_OpenScreen)->Unit(benchmark::kMillisecond);

// From one folder's hundred templates to all ten thousand.
void BM_ShowAllScope(benchmark::State& run) {
    Screen screen;
    std::unique_ptr<TemplateLibraryView> view;
    screen.state.setTemplateLibraryScope(TemplateLibraryScope::folder);
    open(screen, view);
    for (auto _ : run) {
        screen.state.setTemplateLibraryScope(TemplateLibraryScope::all);
        benchmark::DoNotOptimize(view->grab());
        run.PauseTiming();
        screen.state.setTemplateLibraryScope(TemplateLibraryScope::folder);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.ResumeTiming();
    }
}
BENCHMARK(BM_ShowAllScope)->Unit(benchmark::kMillisecond);

// One more word typed after "감사", which nearly every preview holds: the list, the count and
// the cards over the whole library.
void BM_SearchKeystroke(benchmark::State& run) {
    Screen screen;
    std::unique_ptr<TemplateLibraryView> view;
    open(screen, view);
    QLineEdit* field = view->searchBar()->field();
    field->setText(QStringLiteral("감사"));
    bool longer = false;
    for (auto _ : run) {
        longer = !longer;
        if (longer)
            field->insert(QStringLiteral(" 주"));
        else
            field->setText(QStringLiteral("감사"));
        benchmark::DoNotOptimize(view->grab());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    run.counters["listed"] = double(view->cardList()->count());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The first keystroke after the library was read: typed at once, while the texts may still be
// folded ahead on worker threads, or once they are. The screen alone; the target is measured
// with the whole window at start, in BM_FirstSearchKeystrokeAfterStart.
void firstKeystroke(benchmark::State& run, bool idleFirst) {
    for (auto _ : run) {
        run.PauseTiming();
        auto screen = std::make_unique<Screen>();
        std::unique_ptr<TemplateLibraryView> view;
        open(*screen, view);
        if (idleFirst) {
            while (!screen->controller.searchTextsAreFolded()) QThread::yieldCurrentThread();
        }
        run.ResumeTiming();
        view->searchBar()->field()->insert(QStringLiteral("감"));
        benchmark::DoNotOptimize(view->grab());
        run.PauseTiming();
        view.reset();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.ResumeTiming();
    }
}
void BM_FirstSearchKeystrokeAtOnce(benchmark::State& run) {
    firstKeystroke(run, false);
}
BENCHMARK(BM_FirstSearchKeystrokeAtOnce)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_FirstSearchKeystrokeAfterIdle(benchmark::State& run) {
    firstKeystroke(run, true);
}
BENCHMARK(BM_FirstSearchKeystrokeAfterIdle)->Unit(benchmark::kMillisecond)->Iterations(5);

// The longest time the main thread went without returning to its event loop while it was
// watched: what a person feels as the window not answering.
class MainThreadStalls {
public:
    MainThreadStalls() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &m_context, [this] { m_busy.start(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &m_context, [this] { end(); });
    }
    // Work done outside the event loop, as a click's handler runs in it.
    template <class F>
    void run(F work) {
        m_busy.start();
        work();
        end();
    }
    double longestMs() const { return m_longest; }

private:
    void end() {
        if (m_busy.isValid()) m_longest = std::max(m_longest, m_busy.nsecsElapsed() / 1e6);
        m_busy.invalidate();
    }
    QObject m_context;
    QElapsedTimer m_busy;
    double m_longest = 0;
};

// "새 폴더" → "만들기" on 10,000 templates, through the real screen with its sidebar, from the
// action to the status line on the repainted screen, the save on its own thread included
// (target: under 3× the reference workload), and the longest stall of the main thread meanwhile
// (target: under 50 ms).
void BM_EditOnTenThousandTemplates(benchmark::State& run) {
    bench::TemplateWindow window;
    window.controller.setJobMode(SerialJobQueue::Mode::thread);
    const QString url = TemplateLibraryStore::libraryPath(window.dir.path());
    {
        TemplateLibraryStore writer(url, TemplateLibraryFileAccess::live());
        if (!writer.load() || !writer.save(bench::tenThousandTemplates(true))) std::abort();
    }
    window.state.libraryStore = std::make_shared<TemplateLibraryStore>(url, TemplateLibraryFileAccess::live());
    const auto settle = [&] {
        bool ended = false;
        window.controller.whenLibraryJobsEnd(3600, [&](const QStringList&) { ended = true; });
        while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    };
    window.controller.loadLibrary();
    settle();
    if (window.state.folders().size() != 100) std::abort();
    TemplateLibraryView view(window.state, window.controller);
    view.resize(1120, 700);
    view.show();
    benchmark::DoNotOptimize(view.grab());
    // The folders' texts are written ahead while the person looks at the library.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    double longestStall = 0;
    int created = 0;
    for (auto _ : run) {
        MainThreadStalls stalls;
        const QString name = QStringLiteral("새 폴더 %1").arg(++created);
        stalls.run([&] {
            window.state.setNewFolderName(name);
            window.controller.createFolder();
        });
        while (!window.status.status().startsWith(QStringLiteral("📁 ") + name))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        stalls.run([&] { benchmark::DoNotOptimize(view.grab()); });
        longestStall = std::max(longestStall, stalls.longestMs());
        run.PauseTiming();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.ResumeTiming();
    }
    run.counters["longestStallMs"] = longestStall;
    run.counters["fileMB"] = double(QFileInfo(url).size()) / 1e6;
}
BENCHMARK(BM_EditOnTenThousandTemplates)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runOffscreenBenchmarks(argc, argv);
}
