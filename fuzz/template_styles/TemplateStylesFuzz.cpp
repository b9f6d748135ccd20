// Reads any bytes as a template's RTF: its font table, its paragraph styles, and material
// laid out in them as plain, verse-list and prose Bible text.
#include <cstddef>
#include <cstdint>

#include "Vellumark/pages/PagesTemplateStyledText.h"
#include "platform/styledtext/StyledDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vm;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)styled::rtfFontTableNames(bytes);
    const QString material = QStringLiteral("[요한복음 3:16-17]\n16. 하나님이 세상을\n\n17. 하나님이\r\n끝");
    const QList<TextRange> numbers = {{19, 2}, {0, 400}};
    for (const bool bible : {false, true}) {
        for (const bool verseList : {false, true}) {
            (void)PagesRichTextCodec::styledTextItems(material, QStringLiteral("t"), bytes, bible, verseList,
                                                      {4, 8, 8}, numbers, 9.0);
        }
    }
    return 0;
}
