// Decoding and indexing a full-size Bible file: 66 books, 1,189 chapters, 31,102 verses,
// about 4.5 MB, generated here. Target: under 2.3× the reference workload (bench/README.md).
#include <benchmark/benchmark.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Vellumark/sermon/SermonDataService.h"

namespace {

// Chapters per book of the Protestant canon; verses are spread so the total is 31,102.
constexpr int kChapters[66] = {50, 40,  27, 36, 34, 24, 21, 4,  31, 24, 22, 25, 29, 36, 10, 13, 10,
                               42, 150, 31, 12, 8,  66, 52, 5,  48, 12, 14, 3,  9,  1,  4,  7,  3,
                               3,  3,   2,  14, 4,  28, 16, 24, 21, 28, 16, 16, 13, 6,  6,  4,  4,
                               5,  3,   6,  4,  3,  1,  13, 5,  5,  3,  5,  1,  1,  1,  22};
// The generator hits this total exactly: whole-number division gives 26 verses to each of the
// first 1,001 chapters, then 27 to each of the last 188, and 26,026 + 5,076 = 31,102.
constexpr int kVerses = 31102;

QByteArray fullSizeBible() {
    int chapters = 0;
    for (int c : kChapters) chapters += c;
    const QString phrase =
        QStringLiteral("태초에 하나님이 천지를 창조하시니라 땅이 혼돈하고 공허하며 흑암이 깊음 위에 있고 ");
    QJsonArray books;
    int verse = 0;
    int chapterIndex = 0;
    for (int b = 0; b < 66; ++b) {
        QJsonObject bookChapters;
        int bookVerses = 0;
        // The chapter index runs on across books, so the divisor inside is the number of chapters
        // left in the whole Bible and reaches 1, never 0, at the last one.
        for (int c = 1; c <= kChapters[b]; ++c, ++chapterIndex) {
            // The remaining verses shared out over the remaining chapters.
            const int count = (kVerses - verse) / (chapters - chapterIndex);
            QJsonObject verses;
            for (int v = 1; v <= count; ++v) {
                // Keys restart at 1 in each chapter while the running number goes on from 0, which
                // makes each text distinct. QJsonObject sorts its keys as strings, so "10" is
                // written before "2".
                verses.insert(QString::number(v), phrase + phrase.left(verse % 12) + QString::number(verse));
                ++verse;
            }
            bookVerses += count;
            bookChapters.insert(QString::number(c), verses);
        }
        books.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("책%1").arg(b + 1)},
                                 {QStringLiteral("short"), QStringLiteral("책%1").arg(b + 1)},
                                 {QStringLiteral("chapters"), bookChapters},
                                 {QStringLiteral("verseCount"), bookVerses}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                     {QStringLiteral("translation"), QStringLiteral("개역한글")},
                                     {QStringLiteral("verseCount"), verse},
                                     {QStringLiteral("books"), books}})
        .toJson(QJsonDocument::Compact);
}

void BM_DecodeAndIndexFullBible(benchmark::State& state) {
    const QByteArray bytes = fullSizeBible();
    // Holds the bytes by reference, so they must outlive the loader. Returning them shares the
    // QByteArray's data instead of copying 4.5 MB inside the timing. Any name but the one expected
    // gets an error.
    const vm::ResourceDataLoader loader = [&bytes](const QString& name) -> vm::Result<QByteArray> {
        if (name == QLatin1String("BibleKoreanRevised")) return bytes;
        return std::unexpected(vm::sermonLookupError(name));
    };
    for (auto _ : state) {
        auto index = vm::SermonDataService::loadBibleIndex(vm::BibleTranslation::koreanRevised, loader);
        // SkipWithError does not leave the body; the loop ends at its next check.
        if (!index) state.SkipWithError(index.error().description().toStdString().c_str());
        // The index is destroyed at the end of each pass, so freeing it is part of the measured
        // time.
        benchmark::DoNotOptimize(index);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeAndIndexFullBible)->Unit(benchmark::kMillisecond);

}  // namespace
