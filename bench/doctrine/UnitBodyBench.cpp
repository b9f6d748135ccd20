// The reader's unit body over a long unit: 200 blocks, about 100 KB of text as UTF-8 (mostly
// paragraphs with article and list markers, some headings and tables). Building it and laying
// it out in a reader 800 points wide (target: under 2× the reference workload), and changing
// the text size of a unit already shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"
#include "bench/BenchmarkMain.h"
#include "bench/doctrinecore/BenchPack.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/UrlOpener.h"

using namespace vm;

namespace {

constexpr int kBlocks = 200;
constexpr int kReaderWidth = 800;

SourcePosition position(int n) {
    return SourcePosition{OfficialSource{QStringLiteral("교리와 장정 2025"),
                                         QStringLiteral("https://example.org/doctrine")},
                          QStringLiteral("제%1쪽").arg(n), n};
}

QString paragraph(int n) {
    static const QStringList markers{QStringLiteral("제%1조의2 "), QStringLiteral("①%1 "), QStringLiteral("%1. "),
                                     QStringLiteral("%1) "), QStringLiteral("가. %1 "), QStringLiteral("(가) %1 ")};
    QString text = markers[n % markers.size()].arg(n);
    while (text.toUtf8().size() < 500)
        text += QStringLiteral("교회는 총회와 연회의 규정에 따라 예배와 선교와 봉사의 직무를 차례로 수행한다. ");
    return text;
}

ContentUnit longUnit() {
    ContentUnit unit{ContentUnitID(QStringLiteral("unit")),
                     EditionID(QStringLiteral("e")),
                     RegulationID(QStringLiteral("r")),
                     {HierarchyComponent{QStringLiteral("c"), HierarchyKind::chapter, QStringLiteral("제1장 총칙")},
                      HierarchyComponent{QStringLiteral("a"), HierarchyKind::article, QStringLiteral("제3조 목적")}},
                     {},
                     position(0)};
    for (int i = 0; i < kBlocks; ++i) {
        ContentBlock block{ContentBlockID(QStringLiteral("b%1").arg(i)), ContentBlockKind::paragraph, paragraph(i),
                           std::nullopt, std::nullopt, position(i)};
        if (i % 20 == 0) {
            block.kind = ContentBlockKind::heading;
            block.rawText = QStringLiteral("제%1절 회원과 직무").arg(i / 20 + 1);
        } else if (i % 25 == 0) {
            block.kind = ContentBlockKind::table;
            block.rawText.reset();
            TableContent table;
            for (int r = 0; r < 3; ++r) {
                QList<TableCell> row;
                for (int c = 0; c < 3; ++c)
                    row.append(TableCell{QStringLiteral("칸 %1-%2 임기와 정원").arg(r).arg(c), 1, 1, r == 0});
                table.rows.append(row);
            }
            block.table = table;
        }
        unit.blocks.append(block);
    }
    return unit;
}

qint64 utf8Size(const ContentUnit& unit) {
    qint64 bytes = 0;
    for (const ContentBlock& block : unit.blocks) {
        if (block.rawText) bytes += block.rawText->toUtf8().size();
        if (block.table) {
            for (const auto& row : block.table->rows)
                for (const TableCell& cell : row) bytes += cell.rawText.toUtf8().size();
        }
    }
    return bytes;
}

// The reader's scroll area around a unit body, nested as the reader's unit pane nests it: the
// area's content holds the unit column (16 points of margin), which holds the body, 800 wide.
struct Reader {
    static constexpr int kColumnMargin = 16;

    explicit Reader(MainQueue& queue, UrlOpener& opener) {
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new doctrineViews::DoctrineTextColumn;
        auto* pane = new QVBoxLayout(content);
        pane->setContentsMargins(0, 0, 0, 0);
        auto* unitColumn = new doctrineViews::DoctrineTextColumn;
        auto* column = new QVBoxLayout(unitColumn);
        column->setContentsMargins(kColumnMargin, kColumnMargin, kColumnMargin, kColumnMargin);
        body = new DoctrineUnitBody({&queue, std::make_shared<ThreadPoolDoctrineWork>(), &opener});
        body->setActions({.selectParagraph = [](const ContentBlockID&) {}});
        column->addWidget(body);
        pane->addWidget(unitColumn);
        pane->addStretch(0);
        area.setWidget(content);
        area.resize(kReaderWidth + 2 * kColumnMargin + area.verticalScrollBar()->sizeHint().width(), 900);
    }
    void layOut() {
        area.show();
        QCoreApplication::sendPostedEvents();
    }
    QScrollArea area;
    DoctrineUnitBody* body;
};

// Runs the event loop until every text of the body is laid out to its end (a long one comes a
// piece per turn after its first lines); false after a minute.
bool untilLaidOutWhole(const DoctrineUnitBody& body) {
    const QList<DoctrineTextView*> texts = body.findChildren<DoctrineTextView*>();
    const auto whole = [&] {
        return std::all_of(texts.begin(), texts.end(), [](DoctrineTextView* text) { return text->isLaidOutWhole(); });
    };
    QElapsedTimer waited;
    waited.start();
    while (!whole() && waited.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return whole();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

DoctrineUnitBody::Content contentOf(const ContentUnit& unit, double size) {
    return {unit, nullptr, size, std::nullopt, std::nullopt, 1};
}

// Each iteration builds the unit in a new reader and lays it out, as far as the window waits for
// (a long text's first lines); `drawn` also draws what the viewport shows. `wholeMs` is the median
// time to every text laid out to its end.
void buildAndLayOut(benchmark::State& state, const ContentUnit& unit, bool drawn) {
    QtMainQueue queue;
    RecordingUrlOpener opener;
    std::vector<double> wholes;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto reader = std::make_unique<Reader>(queue, opener);
        reader->body->setContent(contentOf(unit, 17));
        reader->layOut();
        if (drawn) benchmark::DoNotOptimize(reader->area.viewport()->grab());
        benchmark::DoNotOptimize(reader->body->height());
        state.PauseTiming();
        if (!untilLaidOutWhole(*reader->body)) state.SkipWithError("never laid out whole");
        wholes.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (reader->body->width() != kReaderWidth) state.SkipWithError("not laid out at 800");
        reader.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["wholeMs"] = median(wholes);
}

// Each iteration steps the text size of the unit shown between 17 and `other`; no view may be
// made anew for it.
void changeTextSize(benchmark::State& state, const ContentUnit& unit, double other, bool drawn) {
    QtMainQueue queue;
    RecordingUrlOpener opener;
    Reader reader(queue, opener);
    reader.body->setContent(contentOf(unit, 17));
    reader.layOut();
    const QList<QWidget*> views = reader.body->findChildren<QWidget*>();
    QList<QPointer<QWidget>> kept(views.begin(), views.end());
    double size = 17;
    std::vector<double> wholes;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        size = size == 17 ? other : 17;
        reader.body->setContent(contentOf(unit, size));
        QCoreApplication::sendPostedEvents();
        if (drawn) benchmark::DoNotOptimize(reader.area.viewport()->grab());
        benchmark::DoNotOptimize(reader.body->height());
        state.PauseTiming();
        if (!untilLaidOutWhole(*reader.body)) state.SkipWithError("never laid out whole");
        wholes.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["wholeMs"] = median(wholes);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool sameViews = reader.body->findChildren<QWidget*>() == views &&
                           std::none_of(kept.begin(), kept.end(), [](const auto& view) { return view.isNull(); });
    if (!sameViews) state.SkipWithError("a view was recreated");
    state.counters["views"] = double(views.size());
}

void BM_UnitBodyBuildAndLayOut(benchmark::State& state) {
    const ContentUnit unit = longUnit();
    buildAndLayOut(state, unit, false);
    state.counters["blocks"] = kBlocks;
    state.counters["utf8_kb"] = double(utf8Size(unit)) / 1000.0;
}
BENCHMARK(BM_UnitBodyBuildAndLayOut)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UnitBodyTextSizeChange(benchmark::State& state) {
    changeTextSize(state, longUnit(), 19, false);
}
BENCHMARK(BM_UnitBodyTextSizeChange)->Unit(benchmark::kMillisecond)->Iterations(10);

// A unit of one paragraph of 300,000 characters without a line break, as a long appendix of the
// rule book may carry: opening it in the reader and drawing what shows (target: under 4× the
// reference workload), and a text-size step while it is shown (under 2×): what the window waits
// for, the paragraph's first lines; `wholeMs` is the time to the paragraph laid out to its end, a
// piece per turn.
constexpr int kLongParagraphLength = 300000;

ContentUnit longParagraphUnit() {
    const QString text = bench::longParagraph(kLongParagraphLength);
    return ContentUnit{ContentUnitID(QStringLiteral("long")),
                       EditionID(QStringLiteral("e")),
                       RegulationID(QStringLiteral("r")),
                       {HierarchyComponent{QStringLiteral("c"), HierarchyKind::chapter, QStringLiteral("부록")}},
                       {ContentBlock{ContentBlockID(QStringLiteral("p")), ContentBlockKind::paragraph, text,
                                     std::nullopt, std::nullopt, position(1)}},
                       position(0)};
}

void BM_LongParagraphUnitOpen(benchmark::State& state) {
    buildAndLayOut(state, longParagraphUnit(), true);
    state.counters["characters"] = kLongParagraphLength;
}
BENCHMARK(BM_LongParagraphUnitOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// One point up or down, as a page step of the reader's text-size slider.
void BM_LongParagraphTextSizeStep(benchmark::State& state) {
    changeTextSize(state, longParagraphUnit(), 18, true);
}
BENCHMARK(BM_LongParagraphTextSizeStep)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runWidgetBenchmarks(argc, argv);
}
