// A rule-book pack with a corpus file of about 45 MB: installed into a new store, loaded by
// the reader's data source, and both one after the other as an import does. All of it runs on
// the benchmark's thread, so the CPU time counts it where a busy machine makes the wall clock
// unsteady. Besides the time,
// each benchmark reports the peak of the process's resident memory above what it held before
// (`peakMB`) and that peak over the corpus file's size (`peakPerCorpus`).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "bench/doctrinecore/BenchPack.h"
#include "doctrinecore/DataPackStore.h"
#include "doctrinecore/DoctrineDataSources.h"
#include "platform/core/BackgroundThreads.h"
#include "platform/core/Encoding.h"

namespace {

using namespace vm;

const QString kVersion = QStringLiteral("2024.1");

struct Pack {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/pack");
    qint64 corpusBytes = bench::writePack(folder, bench::ruleBook(6650, kVersion), kVersion);
};

const Pack& pack() {
    static const Pack instance;
    return instance;
}

// Resident memory from /proc/self/status, in bytes.
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// The peak of resident memory while `work` runs, above what the process held before it.
// Freed memory goes back to the system first, and the kernel's high-water mark starts afresh.
template <class Work>
qint64 peakDuring(Work&& work) {
    malloc_trim(0);
    const qint64 before = statusBytes("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    clear.close();
    work();
    return statusBytes("VmHWM:") - before;
}

struct Memory {
    qint64 peak = 0;
    void report(benchmark::State& run) const {
        run.counters["peakMB"] = double(peak) / 1e6;
        run.counters["peakPerCorpus"] = double(peak) / double(pack().corpusBytes);
        run.counters["corpusMB"] = double(pack().corpusBytes) / 1e6;
    }
};

std::shared_ptr<DataPackStore> storeAt(const QString& root) {
    return std::make_shared<DataPackStore>(root, DataPackValidator(DataPackValidator::coreVersion));
}

// The reader's source over the store, loaded on this thread so that the CPU time counts it. It
// is kept so that its content is dropped outside the timing.
std::shared_ptr<ValidatedPackDoctrineDataSource> load(std::shared_ptr<DataPackStore> store, benchmark::State& run) {
    auto source = std::make_shared<ValidatedPackDoctrineDataSource>(std::move(store));
    if (source->loadNow().kind != DoctrineDataLoadState::Kind::ready) run.SkipWithError("load failed");
    return source;
}

void BM_InstallLargePack(benchmark::State& run) {
    pack();
    Memory memory;
    for (auto _ : run) {
        QTemporaryDir root;
        memory.peak = std::max(memory.peak, peakDuring([&] {
            if (!storeAt(root.path())->installValidatedPack(pack().folder)) run.SkipWithError("install failed");
        }));
        run.PauseTiming();
        root.remove();
        run.ResumeTiming();
    }
    memory.report(run);
}
BENCHMARK(BM_InstallLargePack)->Unit(benchmark::kMillisecond);

// The load at start-up: a new store over the installed pack.
void BM_LoadLargePack(benchmark::State& run) {
    QTemporaryDir root;
    if (!storeAt(root.path())->installValidatedPack(pack().folder)) return run.SkipWithError("install failed");
    Memory memory;
    for (auto _ : run) {
        std::shared_ptr<ValidatedPackDoctrineDataSource> loaded;
        memory.peak = std::max(memory.peak, peakDuring([&] { loaded = load(storeAt(root.path()), run); }));
        run.PauseTiming();
        loaded.reset();
        run.ResumeTiming();
    }
    memory.report(run);
}
BENCHMARK(BM_LoadLargePack)->Unit(benchmark::kMillisecond);

// An import as the reader makes it: the install, then the load that shows the new pack, over
// one store.
void BM_InstallAndLoadLargePack(benchmark::State& run) {
    pack();
    Memory memory;
    for (auto _ : run) {
        QTemporaryDir root;
        std::shared_ptr<ValidatedPackDoctrineDataSource> loaded;
        memory.peak = std::max(memory.peak, peakDuring([&] {
            const auto store = storeAt(root.path());
            if (!store->installValidatedPack(pack().folder)) return run.SkipWithError("install failed");
            loaded = load(store, run);
        }));
        run.PauseTiming();
        loaded.reset();
        root.remove();
        run.ResumeTiming();
    }
    memory.report(run);
}
BENCHMARK(BM_InstallAndLoadLargePack)->Unit(benchmark::kMillisecond);

// The same pack with its last record broken (the last unit's last paragraph of an unknown
// kind) and its manifest's digest made to match, so that only the reading of the corpus
// refuses it, and only at its end.
struct BrokenPack {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/pack");

    BrokenPack() {
        QDir().mkpath(folder);
        QByteArray corpus = readFile(pack().folder + QStringLiteral("/corpus.json"));
        const qsizetype last = corpus.lastIndexOf(R"("kind":"paragraph")");
        if (last < 0) qFatal("no paragraph in the corpus");
        corpus.replace(last, 18, R"("kind":"Paragraph")");
        auto manifest = DataPackManifest::decode(readFile(pack().folder + QStringLiteral("/manifest.json")));
        if (!manifest) qFatal("cannot read the manifest");
        manifest->files.first().sha256 = sha256Hex(corpus);
        writeFile(folder + QStringLiteral("/corpus.json"), corpus);
        writeFile(folder + QStringLiteral("/manifest.json"), manifest->encode());
    }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
        return file.readAll();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
};

// An import of that pack, refused: the records read before the broken one must be gone before
// the file is read whole again to tell what is wrong.
void BM_RefuseLargePackBrokenAtItsEnd(benchmark::State& run) {
    static const BrokenPack broken;
    Memory memory;
    for (auto _ : run) {
        QTemporaryDir root;
        memory.peak = std::max(memory.peak, peakDuring([&] {
            const auto installed = storeAt(root.path())->installValidatedPack(broken.folder);
            const auto* error = installed ? nullptr : installed.error().as<DataPackError>();
            if (!error || error->errorCase != DataPackError::Case::malformedCorpus)
                run.SkipWithError("the broken pack was not refused for its corpus");
        }));
        run.PauseTiming();
        root.remove();
        run.ResumeTiming();
    }
    memory.report(run);
}
BENCHMARK(BM_RefuseLargePackBrokenAtItsEnd)->Unit(benchmark::kMillisecond);

// An import of the pack already installed, refused for its version after it was read whole, on
// a thread of the background pool as the reader's imports run: `heldMB` is what the process holds
// after it, nothing trimmed, above what it held before (the reading's memory given back or kept),
// `peakMB` and `peakPerCorpus` as above. The pool's thread outlives the import, as in the program,
// so whatever the import left in that thread's pool of freed memory counts.
void BM_RefuseInstalledLargePack(benchmark::State& run) {
    QTemporaryDir root;
    const auto store = storeAt(root.path());
    if (!store->installValidatedPack(pack().folder)) return run.SkipWithError("install failed");
    Memory memory;
    qint64 held = 0;
    for (auto _ : run) {
        qint64 before = 0;
        memory.peak = std::max(memory.peak, peakDuring([&] {
            before = statusBytes("VmRSS:");
            QtConcurrent::run(backgroundThreads(), [&] {
                const auto installed = store->installValidatedPack(pack().folder);
                const auto* error = installed ? nullptr : installed.error().as<DataPackError>();
                if (!error || error->errorCase != DataPackError::Case::packAlreadyInstalled)
                    run.SkipWithError("the installed pack was not refused for its version");
            }).waitForFinished();
        }));
        held = std::max(held, statusBytes("VmRSS:") - before);
    }
    memory.report(run);
    run.counters["heldMB"] = double(held) / 1e6;
}
BENCHMARK(BM_RefuseInstalledLargePack)->Unit(benchmark::kMillisecond);

// The pieces of one decode of the corpus file: the JSON document alone, then the records.
const QByteArray& corpusFile() {
    static const QByteArray bytes = [] {
        QFile file(pack().folder + QStringLiteral("/corpus.json"));
        if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read the corpus file");
        return file.readAll();
    }();
    return bytes;
}

void BM_ParseLargeCorpusJson(benchmark::State& run) {
    Memory memory;
    for (auto _ : run) {
        memory.peak =
            std::max(memory.peak, peakDuring([&] { benchmark::DoNotOptimize(json::parse(corpusFile())); }));
    }
    memory.report(run);
}
BENCHMARK(BM_ParseLargeCorpusJson)->Unit(benchmark::kMillisecond);

void BM_DecodeLargeCorpus(benchmark::State& run) {
    Memory memory;
    for (auto _ : run) {
        std::optional<json::JsonResult<DoctrineCorpus>> decoded;
        memory.peak = std::max(memory.peak, peakDuring([&] { decoded = DoctrineCorpus::decode(corpusFile()); }));
        if (!decoded->has_value()) run.SkipWithError("decode failed");
        run.PauseTiming();
        decoded.reset();
        run.ResumeTiming();
    }
    memory.report(run);
}
BENCHMARK(BM_DecodeLargeCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
