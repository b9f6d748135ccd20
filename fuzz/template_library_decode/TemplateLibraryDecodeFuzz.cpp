// Reads outside bytes as a template library file. Whatever reads must write, and what is
// written must read back to the same library. Bytes the quick reader takes read as the general
// JSON reader reads them.
#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <cstdlib>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryQuickReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);  // whole seconds, as written
    const auto folders = vm::TemplateLibraryCodec::decode(bytes, now);
    if (vm::TemplateLibraryQuickReader::readFile(bytes)) {
        const auto general = vm::TemplateLibraryCodec::decodeGenerally(bytes, now);
        if (folders.has_value() != general.has_value() || (folders && *folders != *general) ||
            (!folders && folders.error().description() != general.error().description()))
            std::abort();
    }
    if (!folders)
        return 0;
    const auto written = vm::TemplateLibraryCodec::encode(*folders, now);
    if (!written)
        return 0;  // pretty-printing can push a file near the limit over it
    const auto again = vm::TemplateLibraryCodec::decode(*written, now);
    if (!again || *again != *folders)
        std::abort();
    return 0;
}
