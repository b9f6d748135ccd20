// Sermon resource files from outside: the input is read as a Bible file (decoded, scanned for
// gaps and indexed), as the audit of a small fixed Bible (with its digest taken as pinned, so
// the checks behind the digest run too), and as hymns and responsive readings.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/Encoding.h"

namespace {

const QByteArray& smallBible() {
    static const QByteArray bytes(
        R"({"version":1,"translation":"개역한글","verseCount":3,"books":[{"name":"창세기","short":"창",)"
        R"("chapters":{"1":{"1":"태초에","2":" ","4":"빛이"}},"verseCount":3}]})");
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const vm::ResourceDataLoader loader = [&input](const QString& name) -> vm::Result<QByteArray> {
        if (name == QLatin1String("BibleKoreanRevised")) return input;
        return std::unexpected(vm::sermonLookupError(name));
    };
    (void)vm::SermonDataService::loadBibleIndex(vm::BibleTranslation::koreanRevised, loader);

    auto library = vm::SermonDataService::decode<vm::BibleLibrary>(smallBible(), QStringLiteral("Bible"));
    if (library) {
        const vm::BibleRawGapIndex gaps(*library);
        const vm::ResourceDataLoader audit = [&input](const QString&) -> vm::Result<QByteArray> {
            return input;
        };
        (void)vm::BibleContentQualityIndex::loadIfValid(QStringLiteral("BibleKRV"), smallBible(), *library,
                                                        gaps, audit, vm::sha256Hex(input));
    }
    (void)vm::SermonDataService::decode<vm::HymnLibrary>(input, QStringLiteral("Hymns"));
    (void)vm::SermonDataService::decode<vm::ResponsiveReadingLibrary>(input,
                                                                      QStringLiteral("ResponsiveReadings"));
    return 0;
}
