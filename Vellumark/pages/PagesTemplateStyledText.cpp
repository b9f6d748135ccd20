/*
 * Carries the formatting of an RTF template over to new text, and writes the same kind of
 * attributes as inline CSS for HTML. The template is reduced to one attribute set per paragraph,
 * and these sets are laid over the paragraphs of the new text by position; Bible material goes to
 * a separate builder with the same sets. On the HTML side, htmlStyle collects the declarations,
 * and the escaping helpers make them fit for a double-quoted attribute. The functions keep no
 * state between calls.
 */
#include "Vellumark/pages/PagesTemplateStyledText.h"

#include <cmath>

#include "Vellumark/pages/PagesBibleRichText.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm {

namespace {

QString cssNumber(double value) {
    return styled::shortestDecimal(value);
}

// A font name as a quoted CSS string. The backslash is escaped too, so that a name holding
// one reads back as the same name.
QString cssQuotedName(const QString& name) {
    QString escaped = name;
    // Backslashes go first; in the other order, the backslash added before an apostrophe would
    // itself be doubled. A name such as A'B comes out as 'A\'B'.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

void appendFontDeclarations(const Font& font, QStringList& declarations) {
    QStringList names;
    // The names form a fallback list, the PostScript name first. Empty names and repeats are left
    // out, so a font whose family and display names agree lists that name once.
    for (const QString& name : {font.postScriptName, font.familyName, font.displayName}) {
        if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
    QStringList quoted;
    for (const QString& name : names) quoted.append(cssQuotedName(name));
    declarations.append(QStringLiteral("font-family:") + quoted.join(u','));
    // The point size is written as the same number of pixels, without conversion.
    declarations.append(QStringLiteral("font-size:") + cssNumber(font.pointSize) + QStringLiteral("px"));
    if (font.isBold()) declarations.append(QStringLiteral("font-weight:700"));
    if (font.isItalic()) declarations.append(QStringLiteral("font-style:italic"));
}

void appendColorDeclaration(const Color& color, QStringList& declarations) {
    const auto srgb = color.srgbComponents();
    // A colour without sRGB components adds no declaration, so the text takes its colour from the
    // surrounding HTML.
    if (!srgb) return;
    // Halves round away from zero, as the colour's byte values are written elsewhere.
    auto byte = [](double component) {
        // Clamping comes before the conversion to int, so out-of-range components stay within two
        // hex digits: 1.2 gives 306, then 255, then FF. A component of 0.5 gives 127.5, then 128,
        // then 80.
        return int(PagesRichTextCodec::clampedNumber(std::round(component * 255.0), 0, 255));
    };
    declarations.append(
        QString::asprintf("color:#%02X%02X%02X", byte((*srgb)[0]), byte((*srgb)[1]), byte((*srgb)[2])));
}

void appendParagraphDeclarations(const ParagraphStyle& style, QStringList& declarations) {
    QString align = QStringLiteral("left");
    switch (TextAlignment(style.alignment)) {
        case TextAlignment::justified:
            align = QStringLiteral("justify");
            break;
        case TextAlignment::center:
            align = QStringLiteral("center");
            break;
        case TextAlignment::right:
            align = QStringLiteral("right");
            break;
        // Alignments without a case of their own keep "left".
        default:
            break;
    }
    declarations.append(QStringLiteral("text-align:") + align);
    declarations.append(QStringLiteral("margin-top:") + cssNumber(style.paragraphSpacingBefore) +
                        QStringLiteral("px"));
    declarations.append(QStringLiteral("margin-bottom:") + cssNumber(style.paragraphSpacing) +
                        QStringLiteral("px"));
    // A multiple wins over fixed heights. Otherwise a pixel height is written only when the
    // minimum is set and the maximum is either 0 or practically equal to it: 18 and 18 give 18px,
    // while 14 and 20 give no line-height, as CSS has no single value for a range.
    if (style.lineHeightMultiple > 0) {
        declarations.append(QStringLiteral("line-height:") + cssNumber(style.lineHeightMultiple));
    } else if (style.minimumLineHeight > 0 &&
               (style.maximumLineHeight == 0 ||
                std::abs(style.maximumLineHeight - style.minimumLineHeight) < 0.01)) {
        declarations.append(QStringLiteral("line-height:") + cssNumber(style.minimumLineHeight) +
                            QStringLiteral("px"));
    }
}

// A missing key, or a value that is not a number, counts as zero.
bool isNonZeroNumber(const Attributes& style, const QString& key) {
    const Number* number = attributeValue<Number>(style, key);
    return number && number->toDouble() != 0;
}

}  // namespace

namespace PagesRichTextCodec {

double clampedNumber(double value, double low, double high) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // yields the lower bound.
    if (!(value > low)) return low;
    return value > high ? high : value;
}

// Template and new text are both split by this function, which is what makes matching their
// paragraphs by index meaningful.
QList<TextRange> paragraphRanges(const QString& text) {
    return styled::paragraphRanges(text);
}

Result<QList<Attributes>> templateSourceStyles(const QString& templateName, const QByteArray& templateRTF) {
    auto read = styled::readRTF(templateRTF);
    if (!read) return std::unexpected(read.error());
    const AttributedString& styled = *read;
    const QString& string = styled.string();
    // Refusing an empty template here also keeps size() - 1 below a valid index.
    if (string.isEmpty()) {
        return std::unexpected(Error(AppError(QStringLiteral("‘") + templateName +
                                              QStringLiteral("’ 템플릿의 글자 서식이 비어 있습니다."))));
    }
    QList<Attributes> styles;
    for (const TextRange& paragraph : paragraphRanges(string)) {
        // The style of a paragraph is that of its first visible character, so that leading
        // blanks do not decide it; a blank paragraph takes the style at its own start.
        const qsizetype end = std::min(paragraph.end(), string.size());
        qsizetype sample = -1;
        for (qsizetype i = paragraph.location; i < end; ++i) {
            const char16_t unit = string.at(i).unicode();
            if (unit != u'\t' && unit != u'\n' && unit != u'\r' && unit != u' ') {
                sample = i;
                break;
            }
        }
        // The cap matters for a paragraph that starts at the very end of the string, where there
        // is no character to sample; the last one is used instead.
        if (sample < 0) sample = std::min(string.size() - 1, paragraph.location);
        Attributes style = styled.attributesAt(sample);
        // Attachments and links belong to the template's own characters and must not spread over
        // the new text.
        style.remove(attr::attachment);
        style.remove(attr::link);
        if (const ParagraphStyle* paragraphStyle =
                attributeValue<ParagraphStyle>(style, attr::paragraphStyle)) {
            // The style is edited in a copy and put back under the same key; the list membership
            // goes, while indents, spacing and the other fields stay.
            ParagraphStyle withoutLists = *paragraphStyle;
            withoutLists.textLists.clear();
            style.insert(attr::paragraphStyle, withoutLists);
        }
        styles.append(style);
    }
    return styles;
}

Result<QList<StoredPasteboardItem>> styledTextItems(
    const QString& text, const QString& templateName, const QByteArray& templateRTF, bool isBibleMaterial,
    bool nativeBibleNumbering, const BibleDefaultStyleLayout& bibleDefaultStyleLayout,
    const QList<TextRange>& bibleContinuousVerseNumberRanges,
    std::optional<double> bibleContinuousVerseNumberFontSize) {
    auto styles = templateSourceStyles(templateName, templateRTF);
    if (!styles) return std::unexpected(styles.error());
    // The numbering, layout and verse range arguments take effect only for Bible material; other
    // text ignores them.
    if (!isBibleMaterial) return rtfItems(styledText(text, *styles));
    return templateBibleRTFItems(text, *styles, nativeBibleNumbering, bibleDefaultStyleLayout,
                                 bibleContinuousVerseNumberRanges, bibleContinuousVerseNumberFontSize);
}

AttributedString styledText(const QString& text, const QList<Attributes>& sourceStyles) {
    AttributedString styled(text);
    if (sourceStyles.isEmpty()) return styled;
    const QList<TextRange> paragraphs = paragraphRanges(text);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // Surplus paragraphs repeat the last style: with three styles and five paragraphs, the
        // fourth and fifth take the third. Surplus styles go unused.
        styled.setAttributes(sourceStyles[std::min(i, sourceStyles.size() - 1)], paragraphs[i]);
    }
    return styled;
}

QString htmlStyle(const Attributes& style) {
    QStringList declarations;
    if (const Font* font = attributeValue<Font>(style, attr::font))
        appendFontDeclarations(*font, declarations);
    if (const Color* color = attributeValue<Color>(style, attr::foregroundColor))
        appendColorDeclaration(*color, declarations);
    if (const ParagraphStyle* paragraph = attributeValue<ParagraphStyle>(style, attr::paragraphStyle))
        appendParagraphDeclarations(*paragraph, declarations);
    if (const Number* kern = attributeValue<Number>(style, attr::kern))
        declarations.append(QStringLiteral("letter-spacing:") + cssNumber(kern->toDouble()) +
                            QStringLiteral("px"));
    // Both decorations share one declaration, because a second text-decoration would override the
    // first.
    QStringList decorations;
    if (isNonZeroNumber(style, attr::underlineStyle)) decorations.append(QStringLiteral("underline"));
    if (isNonZeroNumber(style, attr::strikethroughStyle)) decorations.append(QStringLiteral("line-through"));
    if (!decorations.isEmpty())
        declarations.append(QStringLiteral("text-decoration:") + decorations.join(u' '));
    return declarations.join(u';');
}

QString htmlAttributeCSS(const QString& css) {
    // The apostrophes that quote font names stay as they are: inside a double-quoted
    // attribute they end nothing.
    return css.toHtmlEscaped();
}

QString htmlEscaped(const QString& text) {
    // The apostrophe is replaced after the general escaping; done before, the ampersand of "&#39;"
    // would be escaped again.
    return htmlAttributeCSS(text).replace(u'\'', QStringLiteral("&#39;"));
}

std::optional<QString> htmlFontFace(const Attributes& style) {
    // The name is returned already escaped, ready for htmlFontWrapped, which inserts it as it is.
    if (const Font* font = attributeValue<Font>(style, attr::font)) return htmlEscaped(font->postScriptName);
    return std::nullopt;
}

// The style must come in unescaped, as it is escaped here, but the face must already be escaped.
// With a face, the same CSS goes on both the font element and the span inside it; without one, or
// with an empty one, only the span is written.
QString htmlFontWrapped(const QString& text, const std::optional<QString>& face, const QString& style) {
    const QString css = htmlAttributeCSS(style);
    const QString span = QStringLiteral("<span style=\"") + css + QStringLiteral("\">") + htmlEscaped(text) +
                         QStringLiteral("</span>");
    if (!face || face->isEmpty()) return span;
    return QStringLiteral("<font face=\"") + *face + QStringLiteral("\" style=\"") + css +
           QStringLiteral("\">") + span + QStringLiteral("</font>");
}

}  // namespace PagesRichTextCodec

BibleDefaultStyleLayout BibleDefaultStyleLayout::clamped() const {
    using PagesRichTextCodec::clampedNumber;
    // Returns a corrected copy and leaves this layout unchanged. The gap has a lower bound of 2,
    // not 0, so number and text never touch: 0 becomes 2, and 40 becomes 36.
    return {clampedNumber(listLeadingIndent, 0, 72), clampedNumber(numberTextGap, 2, 36),
            clampedNumber(referenceBodySpacing, 0, 48)};
}

}  // namespace vm
