// A data pack's "manifest.json": decoded, written back, and its versions and paths checked
// as the validator does.
#include <cstddef>
#include <cstdint>

#include "doctrinecore/DataPackValidation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto manifest = vm::DataPackManifest::decode(bytes);
    if (!manifest)
        return 0;
    const auto again = vm::DataPackManifest::decode(manifest->encode());
    if (!again || !(*again == *manifest))
        __builtin_trap();  // writing and reading back must keep the meaning
    (void)vm::isSafeVersion(manifest->packVersion);
    (void)vm::compareVersions(vm::DataPackValidator::coreVersion, manifest->coreCompatibility.minimumInclusive);
    if (manifest->coreCompatibility.maximumExclusive)
        (void)vm::numericVersion(*manifest->coreCompatibility.maximumExclusive);
    for (const vm::DataPackFileEntry& file : manifest->files) (void)vm::isSafeRelativePath(file.relativePath);
    return 0;
}
