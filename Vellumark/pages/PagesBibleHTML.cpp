/*
 * Parsed paragraphs are turned into an HTML body in one pass that tracks the open list, the
 * previous verse number and the position in the style sequence. The finished document is either
 * returned as it is or, when a source style names a font, passed on to be read back as styled
 * text, laid out and written as RTF. The RTF route thus depends on the list markup built here: the
 * layout step recognises verses by their list membership, not by their text.
 */
#include "Vellumark/pages/PagesBibleHTML.h"

#include <limits>

#include "Vellumark/pages/PagesBibleRichText.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm::PagesRichTextCodec {

namespace {

const QString kEmptyPassage = QStringLiteral("적용할 성경 본문이 비어 있습니다.");
const QString kDefaultStyleFailed = QStringLiteral("성경 본문의 기본 서식을 만들지 못했습니다.");

}  // namespace

Result<QList<StoredPasteboardItem>> bibleHTMLItems(const QString& text,
                                                   const std::optional<QList<Attributes>>& sourceStyles,
                                                   const BibleDefaultStyleLayout& defaultStyleLayout) {
    if (text.isEmpty()) return std::unexpected(Error(AppError(kEmptyPassage)));
    const ParsedPassage passage = parsePassage(text);
    const QList<Attributes> styles = sourceStyles.value_or(QList<Attributes>());
    // Positions past the end reuse the last style: with three styles, position 5 gives the style
    // at index 2. Without styles the attributes are empty.
    auto styleNumber = [&styles](qsizetype k) -> Attributes {
        return styles.isEmpty() ? Attributes() : styles[std::min(k, styles.size() - 1)];
    };

    QString body;
    bool listOpen = false;
    qint64 previousVerse = 0;
    // Unlike the template road, a title does not start the style sequence again.
    qsizetype c = 1;
    for (qsizetype i = 0; i < passage.paragraphs.size(); ++i) {
        const BibleParagraph& paragraph = passage.paragraphs[i];
        // Index 0 is kept for titles; verses and other paragraphs take the running position, which
        // starts at 1. With a single style both end up at index 0.
        const qsizetype k = (paragraph.verseNumber || !paragraph.isHeader) ? c : 0;
        const Attributes style = styleNumber(k);
        const QString css = htmlStyle(style);
        const QString attributeCSS = htmlAttributeCSS(css);
        const QString content = htmlFontWrapped(paragraph.content, htmlFontFace(style), css);
        if (!paragraph.verseNumber) {
            if (listOpen) {
                body += QStringLiteral("</ol>");
                listOpen = false;
            }
            if (!paragraph.isHeader) ++c;
            body += QStringLiteral("<p style=\"") + attributeCSS + QStringLiteral("\">") + content +
                    QStringLiteral("</p>");
            continue;
        }
        const qint64 verse = *paragraph.verseNumber;
        // The maximum is ruled out before 1 is added, as the sum would overflow. Verses 3, 4 and 7
        // give one list starting at 3 with two items and a second list starting at 7.
        const bool continues =
            listOpen && previousVerse < std::numeric_limits<qint64>::max() && verse == previousVerse + 1;
        if (!continues) {
            if (listOpen) body += QStringLiteral("</ol>");
            body += QStringLiteral("<ol start=\"") + QString::number(verse) +
                    QStringLiteral("\" style=\"margin-top:0;margin-bottom:0;") + attributeCSS +
                    QStringLiteral("\">");
        }
        ++c;
        body += QStringLiteral("<li style=\"") + attributeCSS + QStringLiteral("\">") + content +
                QStringLiteral("</li>");
        // Lists are otherwise closed by the paragraph that follows, and the last paragraph has
        // none.
        if (i == passage.paragraphs.size() - 1) body += QStringLiteral("</ol>");
        previousVerse = verse;
        listOpen = true;
    }

    const QString document = QStringLiteral(
                                 "<!doctype html>\n<html><head><meta charset=\"utf-8\"></head>\n"
                                 "<body style=\"margin:0;padding:0;\">") +
                             body + QStringLiteral("</body></html>");

    if (sourceStyles) {
        // The first font found is used for the whole document, even when later styles name others.
        for (const Attributes& style : *sourceStyles) {
            if (const Font* font = attributeValue<Font>(style, attr::font))
                return bibleRTFItems(document, *font, passage.verseNumbers(), defaultStyleLayout);
        }
    }
    return singleItem(htmlType, document.toUtf8());
}

Result<QList<StoredPasteboardItem>> bibleRTFItems(const QString& html, const Font& font,
                                                  const QList<qint64>& verseNumbers,
                                                  const BibleDefaultStyleLayout& layout) {
    // A lone surrogate has no UTF-8 form.
    if (!html.isValidUtf16()) return std::unexpected(Error(AppError(kDefaultStyleFailed)));
    auto read = styled::readHTML(html.toUtf8(), QStringLiteral("UTF-8"));
    if (!read) return std::unexpected(read.error());
    AttributedString text = std::move(*read);
    if (text.isEmpty()) return std::unexpected(Error(AppError(kBibleDefaultStyleEmptyMessage)));
    // Covers the full text, so the labels are set in the same font the layout below measures them
    // in.
    text.addAttribute(attr::font, font, TextRange{0, text.length()});
    applyBibleDefaultLayout(text, font, verseNumbers, layout.clamped());
    return bibleRTFItemsOf(text, true);
}

void applyBibleDefaultLayout(AttributedString& text, const Font& font, const QList<qint64>& verseNumbers,
                             const BibleDefaultStyleLayout& layout) {
    const QList<TextRange> ranges = paragraphRanges(text.string());
    if (ranges.isEmpty()) return;
    // One edge serves all the lists, so verse texts line up although 9. and 10. differ in width. A
    // label width of 20, an indent of 10 and a gap of 6 put it at 36.
    const double hangingEdge =
        widestBibleLabelWidth(verseNumbers, font) + layout.listLeadingIndent + layout.numberTextGap;
    bool metParagraphOutsideList = false;
    for (const TextRange& range : ranges) {
        // A range that starts at the end of the text has no character whose attributes could be
        // read.
        if (range.location >= text.length()) continue;
        const ParagraphStyle* current =
            attributeValue<ParagraphStyle>(text.attributesAt(range.location), attr::paragraphStyle);
        // Starts from the paragraph's present style, so that its lists and other settings are
        // carried over when the style is written back.
        ParagraphStyle style = current ? *current : ParagraphStyle();
        if (!style.textLists.isEmpty()) {
            applyHangingBibleLayout(style, layout, hangingEdge);
        } else {
            // Only the title, the first paragraph outside the lists, gets its spacing.
            if (!metParagraphOutsideList) style.paragraphSpacing = layout.referenceBodySpacing;
            metParagraphOutsideList = true;
        }
        text.addAttribute(attr::paragraphStyle, style, range);
    }
}

}  // namespace vm::PagesRichTextCodec
