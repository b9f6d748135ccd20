#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "Vellumark/pages/PagesRecords.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/core/Error.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm {

// The representation an editable selection was read from.
enum class PagesRichTextFormat { rtf, html, plainText };
QString rawValue(PagesRichTextFormat format);
std::optional<PagesRichTextFormat> pagesRichTextFormatFromRawValue(const QString& raw);

// The normalised formatting of a styled text: equal exactly when the texts read the same and
// carry the same formatting in the same places.
struct PagesRichTextSnapshot {
    struct Attribute {
        QString name;
        QString value;
        bool operator==(const Attribute&) const = default;
    };
    struct Run {
        TextRange range;
        QList<Attribute> attributes;
        bool operator==(const Run&) const = default;
    };

    QString text;
    QList<Run> runs;

    bool operator==(const PagesRichTextSnapshot& other) const {
        return unicode::canonicallyEqual(text, other.text) && runs == other.runs;
    }
};

namespace PagesRichTextSafety {

inline const QString& rtfType = PagesRichTextCodec::rtfType;
inline const QString& htmlType = PagesRichTextCodec::htmlType;
inline const QString& stringType = PagesRichTextCodec::stringType;
// The RTFD pasteboard type (whose identifier is "com.apple.flat-rtfd") and its legacy name.
const QSet<QString>& unsupportedStructuredTypes();

// Normal form of a real number: the bits of the double in lower-case hexadecimal, without
// leading zeros.
QString hexForm(double value);

Result<PagesRichTextSnapshot> normalizedSnapshot(const AttributedString& text);
Result<QList<PagesRichTextSnapshot::Attribute>> normalizedAttributes(const Attributes& attributes);
Result<QString> normalizedParagraph(const ParagraphStyle& style);
// True when every raw attribute run inside the (non-empty) range carries the same attributes.
bool attributesAreUniform(TextRange range, const AttributedString& text);
// The item's representation of `type` read as `documentType`; nothing when the item lacks it.
Result<std::optional<AttributedString>> parsedRichText(const StoredPasteboardItem& item, const QString& type,
                                                       DocumentType documentType);
// The item's plain string; nothing when the item has none.
Result<std::optional<QString>> parsedPlainText(const StoredPasteboardItem& item);

}  // namespace PagesRichTextSafety

}  // namespace vm
