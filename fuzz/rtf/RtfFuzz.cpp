// Reads any bytes as RTF; whatever reads is written again and read back.
#include <cstddef>
#include <cstdint>

#include "platform/styledtext/StyledDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto text = vm::styled::readRTF(bytes);
    if (text) {
        auto written = vm::styled::writeRTF(*text);
        if (written)
            (void)vm::styled::readRTF(*written);
    }
    return 0;
}
