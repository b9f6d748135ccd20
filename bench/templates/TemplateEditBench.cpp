// One template edit on a large library through the real file system: "새 폴더" → "만들기" on
// 100 folders of 100 templates with 1,000-character previews (about 25 MB on disk), from the
// action to the status line, the save and the backup included.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include "bench/OffscreenBenchmarkMain.h"
#include "bench/templates/BenchLibrary.h"

namespace {

using namespace vm;

struct EditedLibrary : bench::TemplateWindow {
    EditedLibrary() {
        controller.setJobMode(SerialJobQueue::Mode::thread);
        // Written once, then read back as the window reads it at start.
        const QString url = TemplateLibraryStore::libraryPath(dir.path());
        TemplateLibraryStore writer(url, TemplateLibraryFileAccess::live());
        if (!writer.load() || !writer.save(bench::tenThousandTemplates())) std::abort();
        state.libraryStore = std::make_shared<TemplateLibraryStore>(url, TemplateLibraryFileAccess::live());
        controller.loadLibrary();
        settle();
        if (state.folders().size() != 100) std::abort();
        // The folders' texts are written ahead while the person looks at the library.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // Until the library file's work has all answered on the main thread.
    void settle() {
        bool ended = false;
        controller.whenLibraryJobsEnd(3600, [&](const QStringList&) { ended = true; });
        while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
};

void BM_EditOnTenThousandTemplates(benchmark::State& run) {
    EditedLibrary library;
    int created = 0;
    for (auto _ : run) {
        library.state.setNewFolderName(QStringLiteral("새 폴더 %1").arg(++created));
        library.controller.createFolder();
        library.settle();
        if (!library.status.status().startsWith(QStringLiteral("📁 "))) run.SkipWithError("the edit was not saved");
    }
    run.counters["fileMB"] = double(QFileInfo(library.state.libraryStore->url()).size()) / 1e6;
}
BENCHMARK(BM_EditOnTenThousandTemplates)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runCoreBenchmarks(argc, argv);
}
