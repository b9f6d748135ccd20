// The templates screen's list over 10,000 templates with 1,000-character previews, searched
// for two terms: the search a person types into, with the folded texts kept between calls.
#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"

namespace {

using namespace vm;

// 100 folders of 100 templates; previews drawn from a vocabulary in which "성탄" is rare and
// "감사" common, so most previews are scanned to their end.
QList<TemplateFolder> tenThousandTemplates() {
    const QStringList words = {QStringLiteral("주일"), QStringLiteral("예배"), QStringLiteral("말씀"),
                               QStringLiteral("찬송"), QStringLiteral("기도"), QStringLiteral("감사"),
                               QStringLiteral("Grace"), QStringLiteral("Café"), QStringLiteral("교회"),
                               QStringLiteral("광고"), QStringLiteral("봉헌"), QStringLiteral("축도")};
    QRandomGenerator random(11);
    QList<TemplateFolder> folders;
    for (int f = 0; f < 100; ++f) {
        TemplateFolder folder{QUuid::createUuid(), QStringLiteral("폴더 %1").arg(f), {}};
        for (int t = 0; t < 100; ++t) {
            QString preview;
            while (preview.size() < 1000) {
                preview += random.bounded(3000) == 0 ? QStringLiteral("성탄") : words[random.bounded(words.size())];
                preview += u' ';
            }
            preview.truncate(1000);
            folder.templates.append(SavedTemplate{QUuid::createUuid(), QStringLiteral("템플릿 %1-%2").arg(f).arg(t),
                                                  preview, {}, QDateTime::currentDateTimeUtc()});
        }
        folders.append(folder);
    }
    return folders;
}

struct Library {
    TemplateLibraryState state;
    Library() {
        state.setFolders(tenThousandTemplates());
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
