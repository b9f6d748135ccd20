// An inline reply of the model: the first line is taken as the selected text, the rest as the
// reply, so both sides of the matching are explored.
#include <cstddef>
#include <cstdint>

#include "Vellumark/pages/AIEditSuggestion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    const QString original = newline < 0 ? QString() : input.left(newline);
    const QString reply = newline < 0 ? input : input.mid(newline + 1);
    if (auto edits = vm::AISuggestionSupport::parse(reply, original)) {
        (void)vm::AISuggestionSupport::annotatedText(original, *edits);
    }
    (void)vm::AISuggestionSupport::stripCodeFence(reply);
    return 0;
}
