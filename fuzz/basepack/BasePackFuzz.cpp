// Any bytes, read as the contents of a base resource pack file; a pack that passes is also
// checked and written out the way an installation does, into a throw-away folder.
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "suitekit/OrvelBaseResourcePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pack =
        vm::OrvelBaseResourcePack::decode(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!pack) return 0;
    QTemporaryDir folder;
    if (folder.isValid()) (void)pack->write(vm::OrvelBaseResourceApp::pages, folder.filePath(QStringLiteral("pack")));
    return 0;
}
