// Any bytes, read as a property list in either form: an error or a value, never a crash,
// a hang or an allocation out of proportion to the input.
#include <cstddef>
#include <cstdint>

#include "platform/core/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto value =
        vm::propertylist::read(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)value;
    return 0;
}
