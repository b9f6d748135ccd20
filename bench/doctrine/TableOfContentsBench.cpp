// The reader's table of contents over 5,000 entries (chapters, articles and their paragraphs,
// three levels deep): built as a tree and shown in the contents pane, 210 points wide, with a
// first frame drawn; and the same pane switching to another edition's 5,000 entries.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "DoctrineDisciplineUI/views/DoctrineTableOfContentsView.h"
#include "bench/BenchmarkMain.h"

using namespace vm;

namespace {

// A multiple of 25, so the chapters divide evenly: 5000 / 25 gives the 200 top-level rows that the
// build benchmark checks for.
constexpr int kEntries = 5000;

QList<TableOfContentsEntry> entries(const QString& edition) {
    QList<TableOfContentsEntry> list;
    list.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        // A chapter every 25 entries, each opening five articles of four paragraphs… or fewer.
        const qint64 depth = i % 25 == 0 ? 0 : i % 5 == 1 ? 1 : 2;
        const QString title = depth == 0 ? QStringLiteral("제%1장 총칙과 조직").arg(i / 25 + 1)
                              : depth == 1
                                  ? QStringLiteral("제%1조 목적과 적용 범위").arg(i / 5 + 1)
                                  : QStringLiteral("①%1 교회는 총회의 규정에 따라 직무를 수행한다").arg(i);
        // Five consecutive entries share one unit ID: entries 5 to 9 carry unit 1, though the
        // article row of that group is entry 6. Entry IDs start with the edition, so the lists of
        // two editions have none in common.
        list.append(TableOfContentsEntry{QStringLiteral("%1.toc.%2").arg(edition).arg(i), title, depth,
                                         ContentUnitID(QStringLiteral("%1.unit.%2").arg(edition).arg(i / 5)),
                                         SourcePosition{}});
    }
    return list;
}

void showFrame(TOCTreeView& tree) {
    tree.show();
    // Posted events are delivered by hand, since control does not return to an event loop between
    // show and the grab that renders the viewport.
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(tree.viewport()->grab());
}

void BM_TableOfContentsBuildAndShow(benchmark::State& state) {
    const QList<TableOfContentsEntry> list = entries(QStringLiteral("e2025"));
    for (auto _ : state) {
        auto tree = std::make_unique<TOCTreeView>();
        tree->resize(210, 700);
        tree->setEntries(list);
        tree->setCurrentUnit(list[7].unitID);
        showFrame(*tree);
        state.PauseTiming();
        // Checked with the timer paused: the last entry must have a row, and the chapters alone
        // must be top-level.
        const bool whole = tree->row(list.last().id) && tree->topLevelItemCount() == kEntries / 25;
        tree.reset();
        // Deferred deletions left by the old tree are carried out here, so their cost stays out of
        // the next timed iteration.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!whole) {
            state.SkipWithError("the tree is not whole");
            // Leaves before ResumeTiming, which must not be called once an error is set.
            break;
        }
        state.ResumeTiming();
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_TableOfContentsBuildAndShow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TableOfContentsOtherEdition(benchmark::State& state) {
    const QList<TableOfContentsEntry> editions[] = {entries(QStringLiteral("e2025")),
                                                    entries(QStringLiteral("e2023"))};
    TOCTreeView tree;
    tree.resize(210, 700);
    tree.setEntries(editions[0]);
    showFrame(tree);
    int shown = 0;
    for (auto _ : state) {
        // Flips between 0 and 1. List 0 is already shown before the loop, so the first pass
        // switches to list 1 and each pass replaces the entries on screen with the other
        // edition's.
        shown = 1 - shown;
        tree.setEntries(editions[shown]);
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(tree.viewport()->grab());
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_TableOfContentsOtherEdition)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runWidgetBenchmarks(argc, argv);
}
