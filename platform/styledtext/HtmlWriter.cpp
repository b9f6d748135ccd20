// HTML writer: one element per paragraph, spans with inline CSS, lists as ol/ul with their
// start. White space is preserved by the body's style, so the text reads back as written.
#include <cmath>

#include "platform/styledtext/HtmlShared.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm::styled {

namespace {

// Point values are written with the px unit unscaled, because parseCssLength counts one px as one
// point.
QString px(double value) {
    return shortestDecimal(value) + QStringLiteral("px");
}

// Makes text fit for element content or, with attribute set, for a double-quoted attribute value.
// Only the second needs the double quote replaced; single quotes pass through, so attributes built
// from this must use double quotes.
QString escaped(QStringView text, bool attribute) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'"':
                out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
                break;
            default:
                // Control characters go out as numeric references. A raw carriage return would be
                // turned into a line feed by an HTML parser, while a tab survives as it is.
                if (c.unicode() < 0x20 && c != u'\t') {
                    out += QStringLiteral("&#%1;").arg(c.unicode());
                } else {
                    out += c;
                }
        }
    }
    return out;
}

QString cssName(const QString& name) {
    QString out = name;
    // Backslashes must be doubled before quotes are escaped, or the backslashes added for the
    // quotes would be doubled too. The name A'B becomes 'A\'B', which parseFontFamilies turns back
    // into A'B.
    out.replace(u'\\', QLatin1String("\\\\"));
    out.replace(u'\'', QLatin1String("\\'"));
    return u'\'' + out + u'\'';
}

// Returns an empty string when the colour has no sRGB components; spanStyle then leaves the
// property out.
QString cssColor(const Color& color) {
    const auto c = color.srgbComponents();
    if (!c)
        return {};
    // Rounds to the nearest byte and clamps, since a component may lie outside 0 to 1: 0.5 gives
    // 128 and 1.2 gives 255.
    auto byte = [](double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); };
    // The hex form has no place for alpha, so it is used only for a fully opaque colour.
    if ((*c)[3] == 1.0) {
        return QStringLiteral("#%1%2%3")
            .arg(byte((*c)[0]), 2, 16, QLatin1Char('0'))
            .arg(byte((*c)[1]), 2, 16, QLatin1Char('0'))
            .arg(byte((*c)[2]), 2, 16, QLatin1Char('0'))
            .toUpper();
    }
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(byte((*c)[0]))
        .arg(byte((*c)[1]))
        .arg(byte((*c)[2]))
        .arg(shortestDecimal((*c)[3]));
}

// Builds the unescaped CSS for one run; writeContent escapes it before it goes into the attribute.
// Attributes that are absent add nothing, so the result may be empty.
QString spanStyle(const Attributes& a) {
    QStringList css;
    if (const Font* f = attributeValue<Font>(a, attr::font)) {
        // The PostScript name comes first, so a reader that takes the first family it knows tries
        // the exact face before the broader names.
        css << QStringLiteral("font-family:") + cssName(f->postScriptName) + u',' + cssName(f->familyName) +
                   u',' + cssName(f->displayName);
        css << QStringLiteral("font-size:") + px(f->pointSize);
        if (f->isBold())
            css << QStringLiteral("font-weight:700");
        if (f->isItalic())
            css << QStringLiteral("font-style:italic");
    }
    if (const Color* c = attributeValue<Color>(a, attr::foregroundColor); c && !cssColor(*c).isEmpty()) {
        css << QStringLiteral("color:") + cssColor(*c);
    }
    if (const Color* c = attributeValue<Color>(a, attr::backgroundColor); c && !cssColor(*c).isEmpty()) {
        css << QStringLiteral("background-color:") + cssColor(*c);
    }
    // Both lines share one CSS property, so they are collected first; two separate text-decoration
    // declarations would leave only the later one in force. Any nonzero style value becomes a
    // plain line.
    QStringList decorations;
    if (const Number* n = attributeValue<Number>(a, attr::underlineStyle); n && n->toInteger() != 0)
        decorations << "underline";
    if (const Number* n = attributeValue<Number>(a, attr::strikethroughStyle); n && n->toInteger() != 0) {
        decorations << "line-through";
    }
    if (!decorations.isEmpty())
        css << QStringLiteral("text-decoration:") + decorations.join(u' ');
    // A kern of zero is still written, unlike a zero underline or superscript, so an explicit zero
    // stays distinct from no kern at all.
    if (const Number* n = attributeValue<Number>(a, attr::kern))
        css << QStringLiteral("letter-spacing:") + px(n->toDouble());
    if (const Number* n = attributeValue<Number>(a, attr::superscript); n && n->toInteger() != 0) {
        // Only the sign survives: a superscript of 2 is written the same as 1.
        css << (n->toInteger() > 0 ? QStringLiteral("vertical-align:super")
                                   : QStringLiteral("vertical-align:sub"));
    }
    return css.join(u';');
}

// Writes only what differs from the values tested here, so a style with nothing to say gives an
// empty string. Like spanStyle, it leaves escaping to the caller.
QString paragraphCss(const ParagraphStyle& s) {
    QStringList css;
    switch (TextAlignment(s.alignment)) {
        case TextAlignment::left:
            css << "text-align:left";
            break;
        case TextAlignment::right:
            css << "text-align:right";
            break;
        case TextAlignment::center:
            css << "text-align:center";
            break;
        case TextAlignment::justified:
            css << "text-align:justify";
            break;
        default:
            break;
    }
    if (s.baseWritingDirection == 0)
        css << "direction:ltr";
    if (s.baseWritingDirection == 1)
        css << "direction:rtl";
    if (s.paragraphSpacingBefore != 0)
        css << QStringLiteral("margin-top:") + px(s.paragraphSpacingBefore);
    if (s.paragraphSpacing != 0)
        css << QStringLiteral("margin-bottom:") + px(s.paragraphSpacing);
    if (s.headIndent != 0)
        css << QStringLiteral("margin-left:") + px(s.headIndent);
    if (s.firstLineHeadIndent != s.headIndent) {
        // CSS measures text-indent from the left margin, while firstLineHeadIndent is measured
        // from the same edge as headIndent, hence the difference. A headIndent of 36 with a first
        // line at 18 gives a margin of 36 and an indent of -18, a hanging indent.
        css << QStringLiteral("text-indent:") + px(s.firstLineHeadIndent - s.headIndent);
    }
    // A negative tailIndent is a distance in from the right edge and maps to a right margin. Zero
    // and positive values are not written.
    if (s.tailIndent < 0)
        css << QStringLiteral("margin-right:") + px(-s.tailIndent);
    if (s.lineHeightMultiple > 0) {
        // A multiple takes precedence and is written without a unit, which CSS reads as a factor
        // of the font size. A height in px is written only when minimum and maximum agree, since a
        // single line-height cannot express a range.
        css << QStringLiteral("line-height:") + shortestDecimal(s.lineHeightMultiple);
    } else if (s.minimumLineHeight > 0 && s.minimumLineHeight == s.maximumLineHeight) {
        css << QStringLiteral("line-height:") + px(s.minimumLineHeight);
    }
    return css.join(u';');
}

// Paragraphs as HTML reads them back: every element ends in a line feed. A carriage return
// or paragraph separator stays inside the element as a character, so the text reads back
// code unit for code unit.
QList<TextRange> lineFeedParagraphs(const QString& text) {
    // Each range includes its line feed and is never empty: "a\nb" gives {0,2} and {2,1}. Empty
    // text gives no ranges, and "a\n" gives only {0,2}, without an entry for the empty paragraph
    // after it.
    QList<TextRange> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n') {
            out.append(TextRange{start, i + 1 - start});
            start = i + 1;
        }
    }
    if (start < text.size())
        out.append(TextRange{start, text.size() - start});
    return out;
}

// Builds one document in m_out. It keeps references to the source text, which must outlive it, and
// write() does not clear the buffer, so a writer serves for a single call.
class Writer {
public:
    explicit Writer(const AttributedString& text) : m_source(text), m_text(text.string()) {}
    QByteArray write();

private:
    void writeContent(TextRange range);
    void closeListsTo(qsizetype depth);

    const AttributedString& m_source;
    const QString& m_text;
    QString m_out;
    // The list elements now open in the output, outermost first. Each entry stands for one ol or
    // ul tag still to be closed, so tags and entries must be added and removed together.
    QList<TextList> m_openLists;
    // The CSS last written, kept for the runs and paragraphs that share its look.
    std::optional<Attributes> m_spanAttributes;
    // Already escaped for an attribute, so it is inserted as it stands; escaping it again would
    // corrupt the quotes and ampersands.
    QString m_spanCss;
    std::optional<ParagraphStyle> m_paragraphStyle;
    QString m_paragraphCss;
};

// Writes the runs of one range as spans, with a link wrapped around the span. The caller leaves
// out the paragraph's line feed, which would otherwise show up as a character reference inside the
// element.
void Writer::writeContent(TextRange range) {
    for (const AttributedString::Run& run : m_source.runs(range)) {
        const Attributes& a = run.attributes;
        QString link;
        // The link attribute may hold either a Url or a plain string, so both types are tried. An
        // empty link opens no anchor, and the same test after the span decides whether one is
        // closed.
        if (const Url* u = attributeValue<Url>(a, attr::link))
            link = u->absoluteString;
        if (const QString* s = attributeValue<QString>(a, attr::link))
            link = *s;
        if (!link.isEmpty())
            m_out += QStringLiteral("<a href=\"") + escaped(link, true) + QStringLiteral("\">");
        // The comparison asks whether both share the same attributes, not whether the two look
        // alike, so a miss only costs building the CSS again.
        if (!m_spanAttributes || !a.isSharedWith(*m_spanAttributes)) {
            m_spanAttributes = a;
            m_spanCss = escaped(spanStyle(a), true);
        }
        m_out += QStringLiteral("<span style=\"") + m_spanCss + QStringLiteral("\">");
        const TextAttachment* attachment = attributeValue<TextAttachment>(a, attr::attachment);
        qsizetype start = run.range.location;
        // Writes the pending text from start up to end, and nothing when that stretch is empty. It
        // does not move start, so each caller must set it past the character it replaces.
        auto flush = [&](qsizetype end) {
            if (end > start)
                m_out += escaped(QStringView(m_text).mid(start, end - start), false);
        };
        for (qsizetype i = run.range.location; i < run.range.end(); ++i) {
            const QChar c = m_text.at(i);
            // A line separator breaks the line without ending the paragraph, which is what br
            // does. Moving start past it keeps the character itself out of the output.
            if (c == u'\u2028') {
                flush(i);
                m_out += QLatin1String("<br>");
                // The attachment character turns into an image only in a run that carries an
                // attachment; elsewhere it is written as ordinary text. The image refers to the
                // file by name and its contents are not embedded.
                start = i + 1;
            } else if (attachment && c == QChar(attachmentCharacter)) {
                flush(i);
                m_out += QStringLiteral("<img src=\"") + escaped(attachment->fileName, true) +
                         QStringLiteral("\">");
                start = i + 1;
            }
        }
        // Writes the text after the last replaced character, or the whole run when nothing was
        // replaced.
        flush(run.range.end());
        m_out += QLatin1String("</span>");
        if (!link.isEmpty())
            m_out += QLatin1String("</a>");
    }
}

// Closes from the innermost list outwards so the tags stay properly nested. A depth of 0 closes
// them all, and a depth at or above the current one does nothing.
void Writer::closeListsTo(qsizetype depth) {
    while (m_openLists.size() > depth) {
        m_out += m_openLists.back().isOrdered() ? QLatin1String("</ol>") : QLatin1String("</ul>");
        m_openLists.removeLast();
    }
}

QByteArray Writer::write() {
    m_out.reserve(m_text.size() * 8 + 256);
    m_out += QLatin1String(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body style=\"white-space:pre-wrap\">");
    const QList<TextRange> paragraphs = lineFeedParagraphs(m_text);
    for (const TextRange& paragraph : paragraphs) {
        // The style found at the paragraph's first character stands for the whole paragraph.
        // Without one, a default ParagraphStyle is used.
        const AttributeValue* value = m_source.attributeAt(attr::paragraphStyle, paragraph.location);
        const ParagraphStyle style = value && std::holds_alternative<ParagraphStyle>(*value)
                                         ? std::get<ParagraphStyle>(*value)
                                         : ParagraphStyle();
        // Reading the last character is valid because lineFeedParagraphs yields no empty range. A
        // paragraph holding just a line feed gets a content length of 0 and becomes an empty
        // element.
        const bool terminated = m_text.at(paragraph.end() - 1) == u'\n';
        const TextRange content{paragraph.location, paragraph.length - (terminated ? 1 : 0)};
        if (!m_paragraphStyle || !(*m_paragraphStyle == style)) {
            m_paragraphStyle = style;
            m_paragraphCss = escaped(paragraphCss(style), true);
        }
        const QString& css = m_paragraphCss;
        // Lists: keep the open lists this paragraph shares, open the rest.
        qsizetype common = 0;
        // Counts matching lists from the outside in and stops at the first difference. With A and
        // B open and a paragraph in A and C, common is 1: B is closed, A stays open and C is
        // opened inside it. A paragraph without lists has common 0, which closes everything before
        // its own element is written.
        while (common < m_openLists.size() && common < style.textLists.size() &&
               m_openLists[common] == style.textLists[common]) {
            ++common;
        }
        closeListsTo(common);
        if (style.textLists.isEmpty()) {
            // A paragraph in a text block gets a table of its own with a single cell, however many
            // blocks it has. Paragraphs in lists do not reach this test, so their text blocks are
            // not written.
            if (!style.textBlocks.isEmpty()) {
                m_out += QStringLiteral("<table><tr><td style=\"") + css + QStringLiteral("\">");
                writeContent(content);
                m_out += QLatin1String("</td></tr></table>");
            } else {
                m_out += QStringLiteral("<p style=\"") + css + QStringLiteral("\">");
                writeContent(content);
                m_out += QLatin1String("</p>");
            }
            continue;
        }
        for (qsizetype level = common; level < style.textLists.size(); ++level) {
            const TextList& list = style.textLists[level];
            const QString type =
                QStringLiteral(" style=\"list-style-type:") + listStyleOfMarker(list.markerFormat) + u'"';
            if (list.isOrdered()) {
                // The start number comes from the list itself, since the items are written without
                // their marker text.
                m_out += QStringLiteral("<ol start=\"%1\"").arg(list.startingItemNumber) + type + u'>';
            } else {
                m_out += QStringLiteral("<ul") + type + u'>';
            }
            m_openLists.append(list);
        }
        // The marker the text carries ("\t3.\t") is the list's to draw, not the item's text.
        TextRange body = content;
        // For "\t3.\tApple" at location 0 the second tab is at 3, so the body starts at 4 with
        // length 5. The search runs on through the whole text, so a tab found beyond this
        // paragraph must not count; the item then keeps its text unchanged.
        if (body.length > 0 && m_text.at(body.location) == u'\t') {
            const qsizetype secondTab = m_text.indexOf(u'\t', body.location + 1);
            if (secondTab > 0 && secondTab < body.end())
                body = TextRange{secondTab + 1, body.end() - secondTab - 1};
        }
        m_out += QStringLiteral("<li style=\"") + css + QStringLiteral("\">");
        writeContent(body);
        m_out += QLatin1String("</li>");
    }
    // Lists still open after the last paragraph must be closed before the body ends.
    closeListsTo(0);
    // Text ending in a terminator has an empty last paragraph that the ranges do not list. The
    // extra element stands for it, so "a\n" and "a" give different markup.
    if (!paragraphs.isEmpty() && terminatorLength(m_text, paragraphs.back()) > 0)
        m_out += QLatin1String("<p></p>");
    m_out += QLatin1String("</body></html>");
    // The encoding must stay in step with the charset declared in the head.
    return m_out.toUtf8();
}

}  // namespace

// Has no failure path of its own: empty text still gives a complete document with an empty body.
Result<QByteArray> writeHTML(const AttributedString& text) {
    Writer writer(text);
    return writer.write();
}

}  // namespace vm::styled
