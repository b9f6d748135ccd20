/*
 * A passage is split into paragraphs, each recognised as a verse, a bracketed title or plain text,
 * and then styled and written as RTF. Styling comes either from a sequence of source styles or
 * from one font with the default layout. Both can keep the text as it is or rewrite verse lines
 * with a label and a tab for hanging numbers. The rewritten text is matched to the parsed
 * paragraphs by index, so rewriting must neither add nor drop a paragraph. Template RTF can
 * finally be patched so that its list overrides state their start numbers.
 */
#include "Vellumark/pages/PagesBibleRichText.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/styledtext/FontIndex.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm::PagesRichTextCodec {

namespace {

// The verse-list text: each verse line becomes its label, a tab and the verse text. Paragraph
// i of the result belongs to parsed paragraph i.
QString rewrittenVerseList(const ParsedPassage& passage) {
    QString text;
    for (const BibleParagraph& paragraph : passage.paragraphs) {
        // The label is rebuilt from the number: a line reading 03. and two spaces before its text
        // becomes 3. and a tab. The original terminator is put back, which keeps the paragraph
        // count unchanged.
        if (paragraph.verseNumber) text += bibleVerseLabel(*paragraph.verseNumber) + u'\t';
        text += paragraph.content + paragraph.terminator;
    }
    return text;
}

// May return `fallback` itself, so the result must not be kept beyond the life of a temporary
// passed there.
const Font& fontOr(const Attributes& style, const Font& fallback) {
    const Font* font = attributeValue<Font>(style, attr::font);
    return font ? *font : fallback;
}

}  // namespace

// Entry i of `ranges` and entry i of `paragraphs` describe the same paragraph. The ranges are
// offsets into the original text and do not fit the rewritten verse list.
ParsedPassage parsePassage(const QString& text) {
    ParsedPassage passage;
    passage.ranges = paragraphRanges(text);
    for (const TextRange& range : passage.ranges)
        passage.paragraphs.append(bibleParagraph(text.mid(range.location, range.length)));
    return passage;
}

QList<qint64> ParsedPassage::verseNumbers() const {
    QList<qint64> numbers;
    for (const BibleParagraph& paragraph : paragraphs) {
        if (paragraph.verseNumber) numbers.append(*paragraph.verseNumber);
    }
    return numbers;
}

BibleParagraph bibleParagraph(const QString& paragraph) {
    qsizetype contentEnd = paragraph.size();
    // Strips a CR LF pair as well as a single break; what is removed is kept in `terminator`, so
    // content and terminator together restore a paragraph that is not a verse.
    while (contentEnd > 0 && (paragraph.at(contentEnd - 1) == u'\r' || paragraph.at(contentEnd - 1) == u'\n'))
        --contentEnd;
    BibleParagraph parsed;
    parsed.terminator = paragraph.mid(contentEnd);
    const QString raw = paragraph.left(contentEnd);

    // Every Unicode line break ends what the dot matches. The end is the very end of the
    // content, so that a verse never swallows a trailing separator of its own line.
    static const QRegularExpression verseLine(QStringLiteral("(*ANY)^\\s*([0-9]+)\\.\\s+(.*)\\z"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    if (const QRegularExpressionMatch match = verseLine.match(raw); match.hasMatch()) {
        bool ok = false;
        const qint64 number = match.captured(1).toLongLong(&ok);
        // A number too large for 64 bits fails to convert, and the line is then kept whole as an
        // ordinary paragraph, digits included.
        if (ok) {
            parsed.verseNumber = number;
            parsed.content = match.captured(2);
            return parsed;
        }
    }
    parsed.content = raw;
    qsizetype first = 0;
    qsizetype last = raw.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && isBlank(raw.at(first))) ++first;
    while (last > first && isBlank(raw.at(last - 1))) --last;
    // Blanks are ignored only for the title test. An indented [Title] counts as a title, yet its
    // content keeps the indent.
    const QStringView trimmed = QStringView(raw).mid(first, last - first);
    parsed.isHeader = trimmed.startsWith(u'[') && trimmed.endsWith(u']');
    return parsed;
}

QString bibleVerseLabel(qint64 verseNumber) {
    return QString::number(verseNumber) + u'.';
}

// Compares measured widths instead of taking the highest number, since digits can differ in width.
// The result is rounded up to a whole unit, so 20.3 becomes 21 and the label is not cut short.
double widestBibleLabelWidth(const QList<qint64>& verseNumbers, const Font& font) {
    const FontIndex& fonts = FontIndex::shared();
    qint64 widest = 1;
    // Empty until the first number is measured, so the preset 1 counts only when there are no
    // verses.
    std::optional<double> widestWidth;
    for (qint64 number : verseNumbers) {
        const double width = fonts.width(bibleVerseLabel(number), font);
        // A later label of the same width does not replace the first.
        if (!widestWidth || width > *widestWidth) {
            widest = number;
            widestWidth = width;
        }
    }
    return std::ceil(fonts.width(bibleVerseLabel(widest), font));
}

// The label starts at the leading indent, and the tab after it stops at the hanging edge, where
// wrapped lines begin too. The default tab interval is held to at least 1, so a gap of 0 does not
// produce an interval of 0.
void applyHangingBibleLayout(ParagraphStyle& style, const BibleDefaultStyleLayout& layout,
                             double hangingEdge) {
    style.firstLineHeadIndent = layout.listLeadingIndent;
    style.headIndent = hangingEdge;
    style.tabStops = {TextTab{qint64(TextAlignment::left), hangingEdge, {}}};
    style.defaultTabInterval = std::max(layout.numberTextGap, 1.0);
}

// Without native numbering the characters stay untouched and only attributes are set. With it the
// result holds the rewritten text, so offsets into `text` no longer apply to what is returned.
AttributedString styledBibleText(const QString& text, const QList<Attributes>& sourceStyles,
                                 bool usesNativeNumbering, const BibleDefaultStyleLayout& layout) {
    const ParsedPassage passage = parsePassage(text);
    // The last style repeats once the sequence runs out, and an empty sequence gives empty
    // attributes.
    auto styleNumber = [&](qsizetype k) -> Attributes {
        if (sourceStyles.isEmpty()) return {};
        return sourceStyles[std::min(k, sourceStyles.size() - 1)];
    };

    if (!usesNativeNumbering) {
        // A title takes the first style and starts the body sequence again.
        AttributedString styled(text);
        // Every paragraph that is not a title advances the sequence, blank lines included: title,
        // verse, blank line, verse take positions 0, 1, 2, 3.
        qsizetype c = 1;
        for (qsizetype i = 0; i < passage.paragraphs.size(); ++i) {
            qsizetype k = c;
            if (passage.paragraphs[i].isHeader) {
                k = 0;
                c = 1;
            } else {
                ++c;
            }
            styled.setAttributes(styleNumber(k), passage.ranges[i]);
        }
        return styled;
    }

    const QString rewritten = rewrittenVerseList(passage);
    AttributedString styled(rewritten);
    // Only verses advance the sequence: a blank line between verses takes the next verse's style.
    QList<Attributes> styles;
    // Here title, verse, blank line, verse take positions 0, 1, 2, 2.
    qsizetype c = 1;
    for (const BibleParagraph& paragraph : passage.paragraphs) {
        if (paragraph.isHeader) {
            styles.append(styleNumber(0));
            c = 1;
        } else if (paragraph.verseNumber) {
            styles.append(styleNumber(c));
            ++c;
        } else {
            styles.append(styleNumber(c));
        }
    }

    // Used only to measure labels whose style names no font; it is not written into the text.
    const Font systemFont = FontIndex::shared().systemFont(FontIndex::systemFontSize);
    std::optional<double> widest;
    for (qsizetype i = 0; i < passage.paragraphs.size(); ++i) {
        const BibleParagraph& paragraph = passage.paragraphs[i];
        if (!paragraph.verseNumber) continue;
        // Each label is measured in its own verse's font, because the source styles may differ in
        // font or size. The widest then sets one edge for all verses.
        const double width = std::ceil(FontIndex::shared().width(bibleVerseLabel(*paragraph.verseNumber),
                                                                 fontOr(styles[i], systemFont)));
        widest = std::max(widest.value_or(width), width);
    }
    const double hangingEdge = widest.value_or(1.0) + layout.listLeadingIndent + layout.numberTextGap;

    // Ranges are taken afresh from the rewritten text, since labels and tabs shift the offsets.
    // The loop stops at the shorter list, which keeps both indexes in bounds.
    const QList<TextRange> ranges = paragraphRanges(rewritten);
    for (qsizetype i = 0; i < std::min(ranges.size(), passage.paragraphs.size()); ++i) {
        Attributes style = styles[i];
        if (passage.paragraphs[i].verseNumber) {
            const ParagraphStyle* source = attributeValue<ParagraphStyle>(style, attr::paragraphStyle);
            ParagraphStyle hanging = source ? *source : ParagraphStyle();
            applyHangingBibleLayout(hanging, layout, hangingEdge);
            // The label is already typed into the text, so a list inherited from the source style
            // would number the line twice.
            hanging.textLists.clear();
            style.insert(attr::paragraphStyle, hanging);
        }
        styled.setAttributes(style, ranges[i]);
    }
    return styled;
}

// The ranges are offsets into `text` as it stands at the call. Without a size nothing changes;
// otherwise the size is limited to between 4 and 72, so 100 becomes 72.
void applyContinuousBibleVerseNumberFont(AttributedString& text, const QList<TextRange>& ranges,
                                         std::optional<double> pointSize) {
    if (!pointSize || ranges.isEmpty() || text.isEmpty()) return;
    const double size = clampedNumber(*pointSize, 4, 72);
    for (const TextRange& range : ranges) {
        // The length is compared with what is left after the start, because adding the two could
        // overflow. In a text of 10, a range at 8 with length 5 is skipped, as only 2 remain.
        if (range.length <= 0 || range.location < 0 || range.location > text.length() ||
            range.length > text.length() - range.location) {
            continue;
        }
        // The font at the range's first character is resized and set over the whole range, so a
        // range that spans two fonts ends up in the first.
        const Font* font = attributeValue<Font>(text.attributesAt(range.location), attr::font);
        const Font resized =
            FontIndex::convertedToSize(font ? *font : FontIndex::shared().systemFont(size), size);
        text.addAttribute(attr::font, resized, range);
    }
}

// Copies each list's start number into the overrides that refer to it. Bytes that are not strict
// UTF-8, or that define no readable list, are returned unchanged. For list 5 starting at 12, an
// override with count 0 becomes one with count 1 and a level group holding \levelstartat12, while
// its \ls number is kept.
QByteArray rtfWithExplicitBibleListStarts(const QByteArray& rtf) {
    const std::optional<QString> decoded = styled::strictUtf8(rtf);
    if (!decoded) return rtf;
    // The lazy gaps take the first start number after the template id and then the next list id,
    // so a list with several levels is represented by its first. The dot also matches line breaks,
    // as a definition may span lines.
    static const QRegularExpression listDefinition(
        QStringLiteral("\\\\list\\\\listtemplateid\\d+.*?\\\\levelstartat(-?\\d+).*?\\\\listid(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption);
    QHash<qint64, qint64> startByList;
    for (auto it = listDefinition.globalMatch(*decoded); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool startRead = false;
        bool idRead = false;
        const qint64 start = match.captured(1).toLongLong(&startRead);
        const qint64 id = match.captured(2).toLongLong(&idRead);
        if (startRead && idRead) startByList.insert(id, start);
    }
    if (startByList.isEmpty()) return rtf;

    QString text = *decoded;
    for (auto entry = startByList.constBegin(); entry != startByList.constEnd(); ++entry) {
        const QString id = QString::number(entry.key());
        // The id must be followed directly by the count, so id 1 does not match inside 12. Only a
        // count of 0 matches, which leaves overrides with level entries of their own alone.
        const QRegularExpression override(QStringLiteral("\\\\listoverride\\\\listid") + id +
                                              QStringLiteral("\\\\listoverridecount0\\\\ls(\\d+)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
        if (!override.isValid()) continue;
        QList<QRegularExpressionMatch> matches;
        for (auto it = override.globalMatch(text); it.hasNext();) matches.append(it.next());
        // From the last to the first, so that earlier offsets stay valid.
        for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
            const QString replacement =
                QStringLiteral("\\listoverride\\listid") + id +
                QStringLiteral("\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat") +
                QString::number(entry.value()) + QStringLiteral("}\\ls") + match->captured(1);
            text.replace(match->capturedStart(), match->capturedLength(), replacement);
        }
    }
    return text.toUtf8();
}

// The continuous verse-number ranges and size take effect only without native numbering, where the
// text keeps its original offsets.
Result<QList<StoredPasteboardItem>> basicBibleRTFItems(const QString& text, const Font& font,
                                                       const BibleDefaultStyleLayout& layout,
                                                       bool nativeBibleNumbering,
                                                       const QList<TextRange>& continuousVerseNumberRanges,
                                                       std::optional<double> continuousVerseNumberFontSize) {
    const ParsedPassage passage = parsePassage(text);
    auto paragraphAttributes = [&font](const ParagraphStyle& style) {
        return Attributes{{attr::font, font}, {attr::paragraphStyle, style}};
    };

    if (!nativeBibleNumbering) {
        AttributedString styled(text, {{attr::font, font}});
        for (qsizetype i = 0; i < passage.paragraphs.size(); ++i) {
            ParagraphStyle style;
            if (passage.paragraphs[i].isHeader) style.paragraphSpacing = layout.referenceBodySpacing;
            styled.addAttributes(paragraphAttributes(style), passage.ranges[i]);
        }
        applyContinuousBibleVerseNumberFont(styled, continuousVerseNumberRanges,
                                            continuousVerseNumberFontSize);
        return rtfItems(styled);
    }

    const QString rewritten = rewrittenVerseList(passage);
    const QList<TextRange> ranges = paragraphRanges(rewritten);
    // Only the numbered route reports an error for text without paragraphs; the other hands even
    // empty text to the writer.
    if (ranges.isEmpty()) return std::unexpected(Error(AppError(kBibleDefaultStyleEmptyMessage)));
    AttributedString styled(rewritten, {{attr::font, font}});
    const double hangingEdge =
        widestBibleLabelWidth(passage.verseNumbers(), font) + layout.listLeadingIndent + layout.numberTextGap;
    // Titles get spacing and verses the hanging layout; other paragraphs receive a default
    // paragraph style.
    for (qsizetype i = 0; i < std::min(ranges.size(), passage.paragraphs.size()); ++i) {
        ParagraphStyle style;
        if (passage.paragraphs[i].isHeader)
            style.paragraphSpacing = layout.referenceBodySpacing;
        else if (passage.paragraphs[i].verseNumber)
            applyHangingBibleLayout(style, layout, hangingEdge);
        styled.addAttributes(paragraphAttributes(style), ranges[i]);
    }
    return rtfItems(styled);
}

Result<QList<StoredPasteboardItem>> templateBibleRTFItems(
    const QString& text, const QList<Attributes>& sourceStyles, bool nativeBibleNumbering,
    const BibleDefaultStyleLayout& layout, const QList<TextRange>& continuousVerseNumberRanges,
    std::optional<double> continuousVerseNumberFontSize) {
    // The title's spacing is the template's own, so the third number is not used here.
    AttributedString styled = styledBibleText(text, sourceStyles, nativeBibleNumbering, layout.clamped());
    // Runs after the styling, which sets whole attribute sets per paragraph and would replace a
    // font size applied earlier.
    applyContinuousBibleVerseNumberFont(styled, continuousVerseNumberRanges, continuousVerseNumberFontSize);
    return bibleRTFItemsOf(styled, nativeBibleNumbering);
}

QList<StoredPasteboardItem> singleItem(const QString& type, const QByteArray& bytes) {
    StoredPasteboardItem item;
    item.dataByType.insert(type, bytes);
    return {item};
}

// An error from the writer is passed on unchanged. The flag adds the pass over list overrides,
// which leaves RTF without list definitions as it was.
Result<QList<StoredPasteboardItem>> bibleRTFItemsOf(const AttributedString& text, bool explicitListStarts) {
    auto rtf = styled::writeRTF(text);
    if (!rtf) return std::unexpected(rtf.error());
    return singleItem(rtfType, explicitListStarts ? rtfWithExplicitBibleListStarts(*rtf) : *rtf);
}

}  // namespace vm::PagesRichTextCodec
