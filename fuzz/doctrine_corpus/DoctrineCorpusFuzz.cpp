// A data pack's corpus file: decoded, checked, and searched as the data sources do. The record
// reader, fed in two pieces cut where the first byte says, must take only what the whole read
// takes, and read it alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "doctrinecore/DoctrineCorpus.h"
#include "doctrinecore/DoctrineSearchEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype cut = size == 0 ? 0 : qsizetype((size_t(data[0]) * 131u) % (size + 1));
    vm::DoctrineCorpus::Reader reader;
    reader.feed(QByteArrayView(bytes).first(cut));
    reader.feed(QByteArrayView(bytes).sliced(cut));
    const auto piecewise = reader.finish();
    const auto corpus = vm::DoctrineCorpus::decodeWhole(bytes);
    if (piecewise && !(corpus && *corpus == *piecewise))
        std::abort();
    if (!corpus)
        return 0;
    (void)vm::CorpusValidator::issues(*corpus);
    const vm::DoctrineSearchEngine engine(*corpus);
    for (const vm::Edition& edition : corpus->editions) {
        // Every text of the corpus doubles as a query, so odd texts meet odd texts.
        for (const vm::Regulation& regulation : corpus->regulations) {
            (void)engine.search(regulation.displayName, edition.id, 50);
        }
        (void)engine.search(QStringLiteral("\u1112\u1161"), edition.id, 50);
    }
    for (const vm::EditionCrosswalk& crosswalk : corpus->crosswalks) (void)corpus->comparison(crosswalk.id);
    return 0;
}
