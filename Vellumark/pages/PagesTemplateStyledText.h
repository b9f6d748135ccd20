#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Error.h"
#include "platform/core/Unicode.h"
#include "platform/styledtext/AttributedString.h"

namespace vm {

// The layout numbers of Bible material, in points.
struct BibleDefaultStyleLayout {
    double listLeadingIndent = 0;     // where a verse line's number starts
    double numberTextGap = 0;         // between the widest verse number and the verse text
    double referenceBodySpacing = 0;  // after the reference title, before the body

    // The numbers within the ranges the Bible roads accept: 0–72, 2–36 and 0–48.
    BibleDefaultStyleLayout clamped() const;
    bool operator==(const BibleDefaultStyleLayout&) const = default;
};

namespace PagesRichTextCodec {

// Within [low, high]; a value that is not a number takes the low end.
double clampedNumber(double value, double low, double high);

// The paragraphs of a text, terminators included; a text that ends with a line break has no
// empty last paragraph.
QList<TextRange> paragraphRanges(const QString& text);

// Material laid out in a template's paragraph styles, as one RTF item. Bible material takes
// the Bible layout (verse list or prose) in the template's styles.
Result<QList<StoredPasteboardItem>> styledTextItems(const QString& text, const QString& templateName,
                                                    const QByteArray& templateRTF, bool isBibleMaterial,
                                                    bool nativeBibleNumbering,
                                                    const BibleDefaultStyleLayout& bibleDefaultStyleLayout,
                                                    const QList<TextRange>& bibleContinuousVerseNumberRanges,
                                                    std::optional<double> bibleContinuousVerseNumberFontSize);

// One style per paragraph of the template, read at its first visible character, without
// links, attachments or list membership.
Result<QList<Attributes>> templateSourceStyles(const QString& templateName, const QByteArray& templateRTF);

// The text with paragraph i in source style i, the last style repeating.
AttributedString styledText(const QString& text, const QList<Attributes>& sourceStyles);

// One style as inline CSS declarations joined with ";".
QString htmlStyle(const Attributes& style);
// The style's PostScript font name escaped for HTML, or nothing without a font.
std::optional<QString> htmlFontFace(const Attributes& style);
// The text escaped for HTML in a span (and a font element when there is a face).
QString htmlFontWrapped(const QString& text, const std::optional<QString>& face, const QString& style);

// `&`, `<`, `>`, the double quote and the apostrophe as HTML character references.
QString htmlEscaped(const QString& text);
// CSS text made safe inside a double-quoted HTML attribute; CSS that holds none of `&`, `<`,
// `>` or the double quote is unchanged.
QString htmlAttributeCSS(const QString& css);

}  // namespace PagesRichTextCodec

}  // namespace vm
