// The body of a Responses API reply, as the server sends it.
#include <cstddef>
#include <cstdint>

#include "Vellumark/ai/OpenAIResponsesClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)vm::OpenAIResponsesClient::completedText(body);
    return 0;
}
