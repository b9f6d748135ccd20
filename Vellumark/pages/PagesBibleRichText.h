#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "Vellumark/pages/PagesRecords.h"
#include "Vellumark/pages/PagesTemplateStyledText.h"
#include "platform/core/Error.h"
#include "platform/core/Unicode.h"
#include "platform/styledtext/AttributedString.h"

namespace vm {

// One paragraph of a rendered Bible passage.
struct BibleParagraph {
    QString content;                    // without the terminator; a verse's text alone
    QString terminator;                 // trailing carriage returns and line feeds
    std::optional<qint64> verseNumber;  // for a verse line
    bool isHeader = false;              // a reference title in square brackets

    bool operator==(const BibleParagraph&) const = default;
};

namespace PagesRichTextCodec {

BibleParagraph bibleParagraph(const QString& paragraph);

// Template styles over a passage: prose keeps the text, the verse list rewrites each verse
// line with a hanging number. Only the first two layout numbers are read.
AttributedString styledBibleText(const QString& text, const QList<Attributes>& sourceStyles,
                                 bool usesNativeNumbering, const BibleDefaultStyleLayout& layout);

// Gives the verse numbers inside prose their own point size (4 to 72); ranges outside the
// text are skipped.
void applyContinuousBibleVerseNumberFont(AttributedString& text, const QList<TextRange>& ranges,
                                         std::optional<double> pointSize);

// Copies each list's start number into its list override, so that a reader numbering from
// the override table starts every list where it should.
QByteArray rtfWithExplicitBibleListStarts(const QByteArray& rtf);

// The passage in one font and the default sermon layout (numbers already clamped).
Result<QList<StoredPasteboardItem>> basicBibleRTFItems(const QString& text, const Font& font,
                                                       const BibleDefaultStyleLayout& layout,
                                                       bool nativeBibleNumbering,
                                                       const QList<TextRange>& continuousVerseNumberRanges,
                                                       std::optional<double> continuousVerseNumberFontSize);

// The Bible branch of `styledTextItems`, after the template's styles are read.
Result<QList<StoredPasteboardItem>> templateBibleRTFItems(
    const QString& text, const QList<Attributes>& sourceStyles, bool nativeBibleNumbering,
    const BibleDefaultStyleLayout& layout, const QList<TextRange>& continuousVerseNumberRanges,
    std::optional<double> continuousVerseNumberFontSize);

// --- Shared by the Bible roads --------------------------------------------------------

inline const QString kBibleDefaultStyleEmptyMessage =
    QStringLiteral("성경 본문의 기본 서식이 비어 있습니다.");

// A passage's paragraph ranges and their parsed forms, index for index.
struct ParsedPassage {
    QList<TextRange> ranges;
    QList<BibleParagraph> paragraphs;

    // The numbers of the verse lines, in order.
    QList<qint64> verseNumbers() const;
};
ParsedPassage parsePassage(const QString& text);

// One item holding `bytes` as `type`.
QList<StoredPasteboardItem> singleItem(const QString& type, const QByteArray& bytes);
// The text written as RTF in one item, its list overrides given their lists' starts when asked.
Result<QList<StoredPasteboardItem>> bibleRTFItemsOf(const AttributedString& text, bool explicitListStarts);

// "16." for verse 16.
QString bibleVerseLabel(qint64 verseNumber);
// The width, up to the next whole point, of the widest of these verses' labels in the font:
// the first label wider than every one before it, or the label of verse 1 when there is none.
double widestBibleLabelWidth(const QList<qint64>& verseNumbers, const Font& font);
// A verse line's hanging number: first line at the leading indent, a tab and every later
// line at `hangingEdge`.
void applyHangingBibleLayout(ParagraphStyle& style, const BibleDefaultStyleLayout& layout,
                             double hangingEdge);

}  // namespace PagesRichTextCodec

}  // namespace vm
