// Reading and writing styled Korean RTF, format-preserving replacement over the largest
// texts it accepts, and hostile pasteboard documents whose formatting changes at every
// character or paragraph. "peakMB" is the whole process's peak resident memory: run one
// benchmark at a time (--benchmark_filter) to read it for that benchmark alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>

#include "Vellumark/pages/PagesEditableRichText.h"

namespace vm {
namespace {

// About `paragraphs` paragraphs of Korean prose with a change of look every few words.
AttributedString styledKorean(int paragraphs) {
    const FontIndex& fonts = FontIndex::shared();
    const Font regular = fonts.fontOrPlaceholder(QStringLiteral("NotoSansCJKkr-Regular"), 12);
    const Font bold = fonts.fontOrPlaceholder(QStringLiteral("NotoSansCJKkr-Bold"), 12);
    ParagraphStyle style;
    style.paragraphSpacing = 6;
    style.tabStops = {TextTab{0, 36, {}}};
    AttributedString text;
    for (int p = 0; p < paragraphs; ++p) {
        for (int w = 0; w < 12; ++w) {
            Attributes a{{attr::font, w % 4 == 0 ? bold : regular}, {attr::paragraphStyle, style}};
            if (w % 5 == 0)
                a.insert(attr::foregroundColor, Color::srgb(0.8, 0.1, 0.1));
            text.append(QStringLiteral("태초에 말씀이 계시니라 "), a);
        }
        text.append(QStringLiteral("\n"), {{attr::font, regular}, {attr::paragraphStyle, style}});
    }
    return text;
}

void RtfRead(benchmark::State& state) {
    const QByteArray rtf = styled::writeRTF(styledKorean(2000)).value();
    for (auto _ : state) benchmark::DoNotOptimize(styled::readRTF(rtf));
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
}
BENCHMARK(RtfRead)->Unit(benchmark::kMillisecond);

void RtfWrite(benchmark::State& state) {
    const AttributedString text = styledKorean(2000);
    qint64 bytes = 0;
    for (auto _ : state) {
        auto rtf = styled::writeRTF(text);
        bytes += rtf->size();
        benchmark::DoNotOptimize(rtf);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(RtfWrite)->Unit(benchmark::kMillisecond);

QString hundredThousand() {
    QString text;
    while (text.size() < PagesRichTextSafety::maximumReplacementCharacters)
        text += QStringLiteral("말씀이 육신이 되어 ");
    text.truncate(PagesRichTextSafety::maximumReplacementCharacters);
    return text;
}

void ReplaceOnePercent(benchmark::State& state) {
    const QString oldText = hundredThousand();
    AttributedString old(oldText);
    old.addAttribute(attr::underlineStyle, Number(1), TextRange{0, 500});
    QString newText = oldText;
    for (qsizetype i = 0; i < newText.size(); i += 100) newText[i] = u'빛';
    for (auto _ : state) benchmark::DoNotOptimize(PagesRichTextSafety::replacingText(old, newText));
}
BENCHMARK(ReplaceOnePercent)->Unit(benchmark::kMillisecond);

void measureReplacement(benchmark::State& state, const AttributedString& old, const QString& newText) {
    for (auto _ : state) {
        auto result = PagesRichTextSafety::replacingText(old, newText);
        if (!result)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(result);
    }
}

// Every one of 100,000 characters changed: the exact alignment gives up at its allowance and
// the word alignment takes over. Target: under 2.3× the reference workload (bench/README.md).
void ReplaceEverything(benchmark::State& state) {
    const AttributedString old(hundredThousand());
    const QString newText(PagesRichTextSafety::maximumReplacementCharacters, u'빛');
    measureReplacement(state, old, newText);
}
BENCHMARK(ReplaceEverything)->Unit(benchmark::kMillisecond);

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// `unit` repeated to `megabytes` MiB, inside `head` and a closing brace or tag.
QByteArray repeatedDocument(const QByteArray& head, const QByteArray& unit, const QByteArray& tail,
                            qint64 megabytes) {
    QByteArray bytes = head;
    bytes.reserve(megabytes * 1024 * 1024 + head.size() + tail.size());
    while (bytes.size() + unit.size() <= megabytes * 1024 * 1024) bytes += unit;
    return bytes + tail;
}

void readHostile(benchmark::State& state, const QByteArray& bytes, DocumentType type) {
    qsizetype runs = 0;
    for (auto _ : state) {
        auto text = styled::readDocument(bytes, type);
        if (!text) {
            state.SkipWithError("read failed");
            break;
        }
        runs = 0;
        text->enumerateRuns(TextRange{0, text->length()},
                            [&](const TextRange&, const Attributes&) { ++runs; });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["runs"] = double(runs);
    state.counters["peakMB"] = peakMegabytes();
}

// 50 MiB of one-character runs whose look alternates: a run must cost a few words.
void RtfReadOneCharacterRuns(benchmark::State& state) {
    readHostile(state, repeatedDocument("{\\rtf1\\ansi ", "{\\b x}{\\i y}", "}", 50), DocumentType::rtf);
}
BENCHMARK(RtfReadOneCharacterRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

// 50 MiB of two-character paragraphs under one paragraph style.
void RtfReadShortParagraphs(benchmark::State& state) {
    readHostile(state, repeatedDocument("{\\rtf1\\ansi ", "ab\\par\n", "}", 50), DocumentType::rtf);
}
BENCHMARK(RtfReadShortParagraphs)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100,000 list overrides, and 33,000 paragraphs that each name another one.
void RtfReadManyListOverrides(benchmark::State& state) {
    QByteArray rtf =
        "{\\rtf1\\ansi{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0}}}"
        "{\\*\\listoverridetable";
    for (int i = 1; i <= 100'000; ++i)
        rtf += "{\\listoverride\\listid1\\listoverridecount0\\ls" + QByteArray::number(i) + "}";
    rtf += "}";
    for (int i = 0; i < 33'000; ++i)
        rtf += "\\pard\\ls" + QByteArray::number(i * 3 + 1) + " x\\par\n";
    rtf += "}";
    readHostile(state, rtf, DocumentType::rtf);
}
BENCHMARK(RtfReadManyListOverrides)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10^6 one-letter paragraphs: 8 MB of HTML.
void HtmlReadMillionParagraphs(benchmark::State& state) {
    readHostile(state, QByteArray("<p>x</p>").repeated(1'000'000), DocumentType::html);
}
BENCHMARK(HtmlReadMillionParagraphs)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1 MiB of one-letter paragraphs, read, written and read again.
void HtmlRoundTripShortParagraphs(benchmark::State& state) {
    const QByteArray html = QByteArray("<p>x</p>").repeated(1024 * 1024 / 8);
    for (auto _ : state) {
        auto first = styled::readHTML(html);
        auto written = styled::writeHTML(first.value());
        benchmark::DoNotOptimize(styled::readHTML(written.value()));
    }
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(HtmlRoundTripShortParagraphs)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every other word of 100,000 characters changed: too many changes for the exact alignment,
// so the words are aligned and the untouched ones kept.
void ReplaceEveryOtherWord(benchmark::State& state) {
    const QString oldText = hundredThousand();
    QStringList words = oldText.split(u' ');
    for (qsizetype i = 0; i < words.size(); i += 2) words[i] = QStringLiteral("빛%1").arg(i);
    const QString newText = words.join(u' ').left(PagesRichTextSafety::maximumReplacementCharacters);
    const AttributedString old(oldText);
    measureReplacement(state, old, newText);
}
BENCHMARK(ReplaceEveryOtherWord)->Unit(benchmark::kMillisecond);

// The line-order tool reversing the 60 lines of a 3,000-character text. Target: under 2.3× the
// reference workload (bench/README.md).
void ReverseSixtyLines(benchmark::State& state) {
    QStringList lines;
    for (int i = 1; i <= 60; ++i) {
        lines << (QStringLiteral("%1절 ").arg(i, 2, 10, QLatin1Char('0')) +
                  QStringLiteral("태초에 말씀이 계시니라 이 말씀이 하나님과 함께 계셨으니 ").repeated(2))
                     .left(49);
    }
    AttributedString old(lines.join(u'\n') + u'\n');
    old.addAttribute(attr::underlineStyle, Number(1), TextRange{0, 500});
    std::reverse(lines.begin(), lines.end());
    const QString newText = lines.join(u'\n') + u'\n';
    measureReplacement(state, old, newText);
}
BENCHMARK(ReverseSixtyLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
