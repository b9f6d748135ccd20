// Load and save of a library file of about 20 MB through the real file system.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "bench/templates/BenchLibrary.h"

namespace {

using namespace vm;

// 20 folders of 10 templates, each with an RTF and a picture item: about 20 MB written.
QList<TemplateFolder> twentyMegabyteLibrary() {
    QRandomGenerator random(7);
    QList<TemplateFolder> folders;
    for (int f = 0; f < 20; ++f) {
        TemplateFolder folder{QUuid::createUuid(), QStringLiteral("폴더 %1").arg(f), {}};
        for (int t = 0; t < 10; ++t) {
            QByteArray picture(50'000, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
            StoredPasteboardItem item;
            item.dataByType.insert(QStringLiteral("public.rtf"), QByteArray(24'000, 'r'));
            item.dataByType.insert(QStringLiteral("public.jpeg"), picture);
            item.dataByType.insert(QStringLiteral("public.utf8-plain-text"),
                                   QStringLiteral("주일 예배 순서 ").repeated(200).toUtf8());
            folder.templates.append(SavedTemplate{QUuid::createUuid(),
                                                  QStringLiteral("템플릿 %1").arg(t),
                                                  QStringLiteral("미리보기 ").repeated(100),
                                                  {item},
                                                  QDateTime::currentDateTimeUtc()});
        }
        folders.append(folder);
    }
    return folders;
}

struct Fixture {
    QTemporaryDir dir;
    QList<TemplateFolder> folders = twentyMegabyteLibrary();
    TemplateLibraryStore store{TemplateLibraryStore::libraryPath(dir.path()),
                               TemplateLibraryFileAccess::live()};

    Fixture() {
        (void)store.load();
        if (!store.save(folders))
            std::abort();
    }
};

void BM_LoadTwentyMegabytes(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        auto folders = fixture.store.load();
        if (!folders)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(folders);
    }
    state.counters["fileMB"] = static_cast<double>(QFileInfo(fixture.store.url()).size()) / 1e6;
}
BENCHMARK(BM_LoadTwentyMegabytes)->Unit(benchmark::kMillisecond);

// 10,000 templates whose previews run over several lines: the file is mostly escaped Hangul,
// which the general JSON reader takes a character at a time. The quick reader's case, and the
// general reader's beside it.
void BM_LoadTenThousandTemplates(benchmark::State& state) {
    const bool generally = state.range(0) != 0;
    const QByteArray bytes = TemplateLibraryCodec::encode(bench::tenThousandTemplates(true)).value();
    for (auto _ : state) {
        auto folders = generally ? TemplateLibraryCodec::decodeGenerally(bytes) : TemplateLibraryCodec::decode(bytes);
        if (!folders)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(folders);
    }
    state.SetLabel(generally ? "general reader" : "quick reader");
    state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadTenThousandTemplates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveTwentyMegabytes(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        if (!fixture.store.save(fixture.folders))
            state.SkipWithError("save failed");
    }
    state.counters["fileMB"] = static_cast<double>(QFileInfo(fixture.store.url()).size()) / 1e6;
}
BENCHMARK(BM_SaveTwentyMegabytes)->Unit(benchmark::kMillisecond);

// What an edit does on the window's thread before it saves: a template moved between two of
// 100 folders of 100 templates, and the library encoded, the two changed folders written and
// read back, every library rule checked on the whole.
void BM_EncodeAfterAMoveOnTenThousandTemplates(benchmark::State& state) {
    QList<TemplateFolder> folders = bench::tenThousandTemplates(true);
    TemplateLibraryEncoder encoder;
    encoder.adopt(TemplateLibraryEncoder::writeAhead(folders));
    int step = 0;
    for (auto _ : state) {
        const int from = step % 2, to = 1 - from;
        ++step;
        folders[to].templates.append(folders[from].templates.takeFirst());
        if (!encoder.encode(folders)) state.SkipWithError("encode failed");
    }
}
BENCHMARK(BM_EncodeAfterAMoveOnTenThousandTemplates)->Unit(benchmark::kMillisecond);

}  // namespace
