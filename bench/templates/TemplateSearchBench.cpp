// The templates screen's list over 10,000 templates with 1,000-character previews, searched
// for two terms: the search a person types into, with the folded texts kept between calls.
#include <benchmark/benchmark.h>

#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "bench/templates/BenchLibrary.h"

namespace {

using namespace vm;

struct Library {
    TemplateLibraryState state;
    Library() {
        state.setFolders(bench::tenThousandTemplates());
        state.setTemplateSearchText(QStringLiteral("성탄 감사"));
    }
};

// Typing: the library is unchanged between searches, so every fold is reused.
void BM_VisibleEntriesTwoTerms(benchmark::State& run) {
    Library library;
    TemplateSearchIndex index;
    qsizetype found = TemplateLibraryRules::visibleTemplateEntries(library.state, &index).size();
    for (auto _ : run) {
        auto visible = TemplateLibraryRules::visibleTemplateEntries(library.state, &index);
        benchmark::DoNotOptimize(visible);
        found = visible.size();
    }
    run.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_VisibleEntriesTwoTerms)->Unit(benchmark::kMillisecond);

// The first search after the library was read: every text is folded once.
void BM_VisibleEntriesTwoTermsFirstSearch(benchmark::State& run) {
    Library library;
    for (auto _ : run) {
        TemplateSearchIndex index;
        auto visible = TemplateLibraryRules::visibleTemplateEntries(library.state, &index);
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(BM_VisibleEntriesTwoTermsFirstSearch)->Unit(benchmark::kMillisecond);

}  // namespace
