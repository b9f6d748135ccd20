// One search over a synthetic corpus of 5,000 units (about 3 MB of text as UTF-8).
#include <benchmark/benchmark.h>

#include <random>

#include "doctrinecore/DoctrineSearchEngine.h"

using namespace vm;

namespace {

// Times searches over a corpus generated in memory, with no file read. Whichever benchmark asks
// first builds the corpus and its engine, and later calls share that one constant instance. The
// generator starts from a fixed seed, so repeated runs search the same text. One query uses
// syllables the generator never draws, the other a phrase it puts into each paragraph, so the two
// time a scan without hits and one with many.
constexpr int kUnits = 5000;

// Joins words of one to four random syllables. Each draw advances the caller's generator, so
// adding or removing one changes all the text generated after it.
QString randomSentence(std::mt19937& rng, int words) {
    static const QString syllables =
        QStringLiteral("교회의장정총회감독회원목사장로권사집사헌법조항규정위원선거재판연회지방구역");
    std::uniform_int_distribution<int> syllable(0, static_cast<int>(syllables.size()) - 1);
    std::uniform_int_distribution<int> wordLength(1, 4);
    QString out;
    for (int w = 0; w < words; ++w) {
        // The separator goes before a word, so no text begins or ends with one. A 20-word
        // paragraph gets one line break, before word 17 counted from 0.
        if (w > 0)
            out += (w % 17 == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
        const int n = wordLength(rng);
        for (int i = 0; i < n; ++i) out += syllables[syllable(rng)];
        // In a 20-word paragraph this follows words 5 and 16, giving "제5조(Article 5)" and
        // "제16조(Article 16)"; the common query matches the first. Names of three words and cells
        // of two are too short to get one.
        if (w % 11 == 5)
            out += QStringLiteral(" 제%1조(Article %1)").arg(w);
    }
    return out;
}

const DoctrineSearchEngine& engine() {
    static const DoctrineSearchEngine instance = [] {
        std::mt19937 rng(2024);
        const SourcePosition position{
            OfficialSource{QStringLiteral("교리와 장정"), QStringLiteral("https://example.org/")},
            QStringLiteral("p. 1"), 1};
        DoctrineCorpus corpus;
        corpus.editions.append(Edition{EditionID(QStringLiteral("e")), QStringLiteral("2024"), 2024,
                                       QStringLiteral("2024-01-01"), QStringLiteral("r1"),
                                       QStringLiteral("1.0.0")});
        for (int r = 0; r < 100; ++r) {
            corpus.regulations.append(Regulation{RegulationID(QStringLiteral("r%1").arg(r)),
                                                 EditionID(QStringLiteral("e")),
                                                 randomSentence(rng, 3),
                                                 {}});
        }
        for (int u = 0; u < kUnits; ++u) {
            ContentUnit unit{ContentUnitID(QStringLiteral("u%1").arg(u)),
                             EditionID(QStringLiteral("e")),
                             RegulationID(QStringLiteral("r%1").arg(u % 100)),
                             {HierarchyComponent{QStringLiteral("h%1").arg(u), HierarchyKind::article,
                                                 randomSentence(rng, 3)}},
                             {},
                             position};
            for (int b = 0; b < 3; ++b) {
                unit.blocks.append(ContentBlock{ContentBlockID(QStringLiteral("b%1-%2").arg(u).arg(b)),
                                                ContentBlockKind::paragraph, randomSentence(rng, 20),
                                                std::nullopt, std::nullopt, position});
            }
            // One unit in ten, 500 in all, ends with a 3 by 3 table whose block carries no raw
            // text of its own.
            if (u % 10 == 0) {
                TableContent table;
                for (int row = 0; row < 3; ++row) {
                    QList<TableCell> cells;
                    for (int col = 0; col < 3; ++col)
                        cells.append(TableCell{randomSentence(rng, 2), 1, 1, row == 0});
                    table.rows.append(cells);
                }
                unit.blocks.append(ContentBlock{ContentBlockID(QStringLiteral("t%1").arg(u)),
                                                ContentBlockKind::table, std::nullopt, table, std::nullopt,
                                                position});
            }
            corpus.units.append(unit);
        }
        return DoctrineSearchEngine(corpus);
    }();
    return instance;
}

// Counts block text and table cells but not the names of regulations or hierarchy components. The
// conversion matters because QString counts UTF-16 units: a Hangul syllable is one unit but three
// bytes in UTF-8.
qint64 corpusBytes(const DoctrineCorpus& corpus) {
    qint64 bytes = 0;
    for (const ContentUnit& unit : corpus.units) {
        for (const ContentBlock& block : unit.blocks) {
            if (block.rawText)
                bytes += block.rawText->toUtf8().size();
            if (block.table) {
                for (const auto& row : block.table->rows) {
                    for (const TableCell& cell : row) bytes += cell.rawText.toUtf8().size();
                }
            }
        }
    }
    return bytes;
}

// A query that occurs nowhere: every field of the edition is scanned.
void BM_SearchRareQuery(benchmark::State& state) {
    // Fetched before the loop so that building the corpus on first use is not timed.
    const DoctrineSearchEngine& e = engine();
    state.counters["corpusMB"] = static_cast<double>(corpusBytes(e.corpus())) / 1e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.search(QStringLiteral("없는 말"), EditionID(QStringLiteral("e")), 200));
    }
}
BENCHMARK(BM_SearchRareQuery)->Unit(benchmark::kMillisecond);

// A query in mixed case that hits often, with a large limit.
void BM_SearchCommonQuery(benchmark::State& state) {
    const DoctrineSearchEngine& e = engine();
    qsizetype results = 0;
    for (auto _ : state) {
        // The limit exceeds the 15,500 blocks of the corpus, so a hit in every block would still
        // fit.
        const auto found = e.search(QStringLiteral("ARTICLE 5"), EditionID(QStringLiteral("e")), 100000);
        // Overwritten rather than summed, so the counter shows the hits of one search however many
        // iterations run.
        results = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["results"] = static_cast<double>(results);
}
BENCHMARK(BM_SearchCommonQuery)->Unit(benchmark::kMillisecond);

}  // namespace
