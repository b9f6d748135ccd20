// The templates screen over 10,000 templates with 1,000-character previews: opening
// it, showing the all scope from another, and answering one keystroke in the search field, each
// to the repainted screen.
#include <benchmark/benchmark.h>

#include <QThread>

#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "bench/BenchmarkMain.h"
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

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runWidgetBenchmarks(argc, argv);
}
