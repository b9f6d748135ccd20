// Reading and writing styled Korean RTF, and format-preserving replacement over the
// largest texts it accepts.
#include <benchmark/benchmark.h>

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

void ReplaceEverything(benchmark::State& state) {
    const AttributedString old(hundredThousand());
    const QString newText(PagesRichTextSafety::maximumReplacementCharacters, u'빛');
    for (auto _ : state) benchmark::DoNotOptimize(PagesRichTextSafety::replacingText(old, newText));
}
BENCHMARK(ReplaceEverything)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
