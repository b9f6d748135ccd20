// RTF writer. Everything the reader keeps is written so that it reads back the same;
// text outside ASCII goes out as \u escapes under \uc0.
#include <cmath>

#include "platform/styledtext/RtfShared.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm::styled {

namespace {

// A twip is a twentieth of a point, so 12.5 points give 250. The clamp comes before the rounding
// because a value beyond the int range could not be converted; 2.0e9 still fits.
int twips(double points) {
    return int(std::lround(std::clamp(points * 20.0, -2.0e9, 2.0e9)));
}
// Same rounding and limits as twips() for the other units: half points (factor 2), thousandths
// (1000), 240ths of a line and 100000ths for colour components.
int scaled(double value, double factor) {
    return int(std::lround(std::clamp(value * factor, -2.0e9, 2.0e9)));
}

// Character formatting in the units RTF uses, so that two runs can be compared after rounding. The
// defaults describe the state after \plain and at the start of the document; writeCharProps relies
// on that when it leaves out words for values that match them.
struct CharProps {
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = 0;
    int strike = 0;
    int foreground = 0;
    int background = 0;
    int underlineColor = 0;
    int strikeColor = 0;
    int strokeColor = 0;
    // Absent and zero are different states for the optional fields, except here: propsOf never
    // stores a stroke width of 0.
    std::optional<int> strokeWidth;
    std::optional<int> kernTwips;
    int baselineHalfPoints = 0;
    int superscript = 0;
    bool shadow = false;
    int shadowX = 0, shadowY = 0, shadowRadius = 0, shadowColor = 0;
    std::optional<int> obliqueness;
    std::optional<int> expansion;

    bool operator==(const CharProps&) const = default;
};

// Works in two passes over the same text. collectTables first fills the font, colour and list
// tables, because the header that holds them precedes the body; the body pass then looks up the
// same entries by index. An object serves one write(), since m_out, m_lists and m_paragraphList
// are appended to and not cleared.
class Writer {
public:
    // Both members refer into the caller's text, which has to outlive the Writer.
    explicit Writer(const AttributedString& text) : m_source(text), m_text(text.string()) {}
    QByteArray write();

private:
    int fontIndex(const Font& font);
    int colorIndex(const std::optional<Color>& color);
    CharProps propsOf(const Attributes& attributes);
    void collectTables();
    void writeCharProps(const CharProps& props);
    void writeParagraphProps(const ParagraphStyle& style, int listNumber);
    bool carriesMarker(const TextRange& paragraph, const QString& marker) const;
    void writeRuns(TextRange range, bool inTable);
    void writeText(QStringView text, bool inTable);
    // Leaves the control word open: whether it needs a space after it depends on what follows, so
    // that is left to delimit().
    void word(const char* w) {
        m_out += '\\';
        m_out += w;
        m_delimit = true;
    }
    void word(const char* w, long long n) {
        m_out += '\\';
        m_out += w;
        m_out += QByteArray::number(n);
        m_delimit = true;
    }
    // Copies the text unescaped, for syntax that the writer composes itself. Clearing m_delimit
    // means no space is added later, so a string passed here must not end in a control word that
    // literal text could run into.
    void raw(const char* text) {
        m_out += text;
        m_delimit = false;
    }
    void delimit() {
        if (m_delimit)
            m_out += ' ';
        m_delimit = false;
    }

    const AttributedString& m_source;
    const QString& m_text;
    QByteArray m_out;
    bool m_delimit = false;
    // The formatting in force at the current end of the output, as a reader would see it. Closing
    // an RTF group restores the formatting from before it, so code that closes a group around runs
    // must put the earlier value back here.
    CharProps m_props;
    QList<Font> m_fonts;
    // Index i here is colour i + 1 in the file, because entry 0 is the empty default colour.
    QList<Color> m_colors;
    Font m_defaultFont;

    // One RTF list. The levels are those of its most deeply nested paragraph so far, so each
    // paragraph's \ilvl has a level to point at.
    struct ListGroup {
        QList<TextList> levels;
        qsizetype topLevelItems = 0;
    };
    QList<ListGroup> m_lists;
    QList<int> m_paragraphList;  // per paragraph: 1-based list number, 0 for none
    QList<TextRange> m_paragraphs;
};

// Fonts are matched by PostScript name alone, so one face in several sizes shares an entry; the
// size travels separately as \fs. An unknown font is appended, which makes the first font met
// number 0.
int Writer::fontIndex(const Font& font) {
    for (int i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].postScriptName == font.postScriptName)
            return i;
    }
    m_fonts.append(font);
    return int(m_fonts.size()) - 1;
}

// Returns a 1-based index, or 0 for no colour and for a colour without an sRGB equivalent. Since
// such colours stay out of m_colors, write() can dereference srgbComponents() for its entries
// without a test.
int Writer::colorIndex(const std::optional<Color>& color) {
    if (!color || !color->srgbComponents())
        return 0;
    for (int i = 0; i < m_colors.size(); ++i) {
        if (m_colors[i] == *color)
            return i + 1;
    }
    m_colors.append(*color);
    return int(m_colors.size());
}

// Has a side effect: fonts and colours not seen before are added to the tables. That is why
// collectTables calls it and drops the result, and why the calls from writeRuns find their entries
// already in the header.
CharProps Writer::propsOf(const Attributes& a) {
    CharProps p;
    const Font* font = attributeValue<Font>(a, attr::font);
    const Font& f = font ? *font : m_defaultFont;
    p.font = fontIndex(f);
    // Half points keep sizes such as 12.5, which becomes 25. The lower limit keeps a tiny or
    // negative size from becoming \fs0 or less.
    p.halfPoints = std::clamp(scaled(f.pointSize, 2.0), 1, 32000);
    p.bold = f.isBold();
    p.italic = f.isItalic();
    if (const Number* n = attributeValue<Number>(a, attr::underlineStyle))
        p.underline = int(n->toInteger());
    if (const Number* n = attributeValue<Number>(a, attr::strikethroughStyle))
        p.strike = int(n->toInteger());
    auto color = [&](const QString& key) -> std::optional<Color> {
        if (const Color* c = attributeValue<Color>(a, key))
            return *c;
        return std::nullopt;
    };
    p.foreground = colorIndex(color(attr::foregroundColor));
    p.background = colorIndex(color(attr::backgroundColor));
    p.underlineColor = colorIndex(color(attr::underlineColor));
    p.strikeColor = colorIndex(color(attr::strikethroughColor));
    p.strokeColor = colorIndex(color(attr::strokeColor));
    if (const Number* n = attributeValue<Number>(a, attr::strokeWidth)) {
        const int w = twips(n->toDouble());
        // A width below a fortieth of a point rounds to 0 and counts as none: 0.02 points are 0.4
        // twips. That leaves \strokewidth0 free to mean that the stroke ends.
        if (w != 0)
            p.strokeWidth = w;
    }
    // An explicit kern of 0 is kept, unlike a stroke width of 0, and is written as \expndtw0.
    if (const Number* n = attributeValue<Number>(a, attr::kern))
        p.kernTwips = twips(n->toDouble());
    if (const Number* n = attributeValue<Number>(a, attr::baselineOffset))
        p.baselineHalfPoints = scaled(n->toDouble(), 2.0);
    if (const Number* n = attributeValue<Number>(a, attr::superscript))
        p.superscript = int(n->toInteger());
    if (const Shadow* s = attributeValue<Shadow>(a, attr::shadow)) {
        p.shadow = true;
        p.shadowX = twips(s->offsetWidth);
        p.shadowY = twips(s->offsetHeight);
        p.shadowRadius = twips(s->blurRadius);
        p.shadowColor = colorIndex(s->color);
    }
    if (const Number* n = attributeValue<Number>(a, attr::obliqueness))
        p.obliqueness = scaled(n->toDouble(), 1000.0);
    if (const Number* n = attributeValue<Number>(a, attr::expansion))
        p.expansion = scaled(n->toDouble(), 1000.0);
    return p;
}

// Whether the paragraph's text begins with the marker a reader put there: "\t1.\t".
bool Writer::carriesMarker(const TextRange& paragraph, const QString& marker) const {
    // The position of the closing tab. For "\t1.\t" at location 0 and the marker "1." this is 0 +
    // 2 + 1 = 3. It is compared with the paragraph's end before either character is read, so a
    // short paragraph is never indexed past its end.
    const qsizetype end = paragraph.location + marker.size() + 1;
    return end < paragraph.end() && m_text.at(paragraph.location) == u'\t' && m_text.at(end) == u'\t' &&
           QStringView(m_text).mid(paragraph.location + 1, marker.size()) == marker;
}

// Must run before any header output and after m_defaultFont is set, which propsOf uses for runs
// without a font. It adds exactly one entry to m_paragraphList per paragraph, so both lists share
// an index.
void Writer::collectTables() {
    m_paragraphs = paragraphRanges(m_text);
    bool previousWasList = false;
    QList<TextList> previousLists;
    for (const TextRange& paragraph : m_paragraphs) {
        for (const AttributedString::Run& run : m_source.runs(paragraph)) propsOf(run.attributes);
        const ParagraphStyle* style =
            m_source.attributeAt(attr::paragraphStyle, paragraph.location)
                ? std::get_if<ParagraphStyle>(m_source.attributeAt(attr::paragraphStyle, paragraph.location))
                : nullptr;
        if (!style || style->textLists.isEmpty()) {
            m_paragraphList.append(0);
            // A plain paragraph ends the stretch, so the same list after it gets a new number.
            previousWasList = false;
            continue;
        }
        // One list for each stretch of consecutive paragraphs under the same outer list. A list
        // here is a value, so a numbered list that starts over (its first marker again, as in
        // "1. a / 2. b / 1. c") is the next list of the same kind, as its source had it.
        const TextList& outer = style->textLists.front();
        const bool topLevel = style->textLists.size() == 1;
        // Requiring an earlier top-level item keeps a list that opens with nested paragraphs
        // together when its first outer item carries the starting marker. In the example below the
        // three paragraphs get list numbers 1, 1 and 2.
        const bool startsOver = previousWasList && topLevel && outer.isOrdered() &&
                                m_lists.back().topLevelItems > 0 &&
                                carriesMarker(paragraph, outer.marker(outer.startingItemNumber));
        // previousLists is read only when the preceding paragraph was in a list, so front() has an
        // element to return.
        if (!previousWasList || previousLists.front() != outer || startsOver) {
            m_lists.append(ListGroup{style->textLists});
        } else if (style->textLists.size() > m_lists.back().levels.size()) {
            // A deeper paragraph extends the list in place. If the first item has one level and
            // the next has two, the table entry ends up with two.
            m_lists.back().levels = style->textLists;
        }
        if (topLevel)
            ++m_lists.back().topLevelItems;
        m_paragraphList.append(int(m_lists.size()));
        previousWasList = true;
        previousLists = style->textLists;
    }
}

// Writes only the differences from m_props, so the output depends on m_props matching what a
// reader has in force at this point.
void Writer::writeCharProps(const CharProps& p) {
    const CharProps& q = m_props;
    if (p == q)
        return;
    // For these three, absence cannot be expressed by a value, as zero is a setting of its own.
    // \plain drops all formatting instead, and the comparisons below then write again whatever
    // differs from the defaults: going from bold 12 point with kerning to the same without it
    // gives \plain\b.
    bool reset =
        (q.kernTwips && !p.kernTwips) || (q.obliqueness && !p.obliqueness) || (q.expansion && !p.expansion);
    if (reset) {
        word("plain");
        m_props = CharProps{};
    }
    const CharProps& o = m_props;
    if (p.font != o.font)
        word("f", p.font);
    if (p.halfPoints != o.halfPoints)
        word("fs", p.halfPoints);
    if (p.bold != o.bold)
        p.bold ? word("b") : word("b", 0);
    if (p.italic != o.italic)
        p.italic ? word("i") : word("i", 0);
    if (p.underline != o.underline) {
        switch (p.underline) {
            case 0:
                word("ulnone");
                break;
            case 1:
                word("ul");
                break;
            default:
                word("ulstyle", p.underline);
        }
    }
    if (p.strike != o.strike) {
        if (p.strike == 0) {
            word("strike", 0);
        } else if (p.strike == 1) {
            word("strike");
        } else {
            word("strikestyle", p.strike);
        }
    }
    if (p.foreground != o.foreground)
        word("cf", p.foreground);
    if (p.background != o.background)
        word("cb", p.background);
    if (p.underlineColor != o.underlineColor)
        word("ulc", p.underlineColor);
    if (p.strikeColor != o.strikeColor)
        word("strikec", p.strikeColor);
    if (p.strokeColor != o.strokeColor)
        word("strokec", p.strokeColor);
    if (p.strokeWidth != o.strokeWidth)
        word("strokewidth", p.strokeWidth.value_or(0));
    if (p.kernTwips != o.kernTwips && p.kernTwips)
        word("expndtw", *p.kernTwips);
    if (p.baselineHalfPoints != o.baselineHalfPoints) {
        p.baselineHalfPoints >= 0 ? word("up", p.baselineHalfPoints) : word("dn", -p.baselineHalfPoints);
    }
    if (p.superscript != o.superscript) {
        if (p.superscript == 0) {
            word("nosupersub");
        } else if (p.superscript > 0) {
            word("super", p.superscript);
        } else {
            word("sub", -p.superscript);
        }
    }
    if (p.shadow != o.shadow && !p.shadow)
        word("shad", 0);
    // A change in one part of the shadow writes the whole set again, so a reader never combines
    // old and new parts.
    if (p.shadow && (p.shadow != o.shadow || p.shadowX != o.shadowX || p.shadowY != o.shadowY ||
                     p.shadowRadius != o.shadowRadius || p.shadowColor != o.shadowColor)) {
        word("shad");
        word("shadx", p.shadowX);
        word("shady", p.shadowY);
        word("shadr", p.shadowRadius);
        word("shadc", p.shadowColor);
    }
    if (p.obliqueness != o.obliqueness && p.obliqueness)
        word("obliqueness", *p.obliqueness);
    if (p.expansion != o.expansion && p.expansion)
        word("expansion", *p.expansion);
    // This comes last because o refers to m_props itself; assigning earlier would make the
    // remaining comparisons find no difference.
    m_props = p;
}

// \pard clears the previous paragraph's settings, tab stops included, so values at their defaults
// need no word here. It leaves character formatting alone, which is why m_props is not touched.
void Writer::writeParagraphProps(const ParagraphStyle& s, int listNumber) {
    word("pard");
    for (const TextTab& tab : s.tabStops) {
        const auto terminators = tab.options.constFind(TextTab::columnTerminatorsOption);
        // There is no decimal alignment of its own in the style: it is a right tab whose column
        // ends at ".". It has to be tested before the plain right tab, which would match it too.
        const bool decimal =
            tab.alignment == qint64(TextAlignment::right) && terminators != tab.options.constEnd() &&
            *terminators == TextTab::OptionValue(CharacterSet::fromString(QStringLiteral(".")));
        if (decimal) {
            word("tqdec");
        } else if (tab.alignment == qint64(TextAlignment::right)) {
            word("tqr");
        } else if (tab.alignment == qint64(TextAlignment::center)) {
            word("tqc");
        }
        // The position follows the kind, because a kind word applies to the next \tx. A tab
        // without a kind word is a left tab.
        word("tx", twips(tab.location));
    }
    if (s.defaultTabInterval != 0)
        word("pardeftab", twips(s.defaultTabInterval));
    if (s.baseWritingDirection == 0)
        word("ltrpar");
    if (s.baseWritingDirection == 1)
        word("rtlpar");
    switch (TextAlignment(s.alignment)) {
        case TextAlignment::left:
            word("ql");
            break;
        case TextAlignment::right:
            word("qr");
            break;
        case TextAlignment::center:
            word("qc");
            break;
        case TextAlignment::justified:
            word("qj");
            break;
        default:
            break;
    }
    const int li = twips(s.headIndent);
    // \fi is relative to \li, while both indents in the style are measured from the margin. A head
    // indent of 36 and a first line indent of 18 give \li720 and \fi-360, a hanging indent.
    const int fi = twips(s.firstLineHeadIndent) - li;
    if (li != 0)
        word("li", li);
    if (fi != 0)
        word("fi", fi);
    // A negative tail indent is the distance in from the right margin, which \ri takes as a
    // positive number: -36 becomes \ri720.
    if (s.tailIndent < 0)
        word("ri", twips(-s.tailIndent));
    if (s.paragraphSpacingBefore != 0)
        word("sb", twips(s.paragraphSpacingBefore));
    if (s.paragraphSpacing != 0)
        word("sa", twips(s.paragraphSpacing));
    if (s.lineHeightMultiple > 0) {
        // With \slmult1 the value counts 240ths of a single line, so a multiple of 1.5 is \sl360.
        word("sl", scaled(s.lineHeightMultiple, 240.0));
        word("slmult", 1);
    }
    if (s.lineSpacing != 0)
        word("slleading", twips(s.lineSpacing));
    if (s.minimumLineHeight != 0)
        word("slminimum", twips(s.minimumLineHeight));
    if (s.maximumLineHeight != 0)
        word("slmaximum", twips(s.maximumLineHeight));
    if (s.hyphenationFactor != 0)
        word("hyphfactor", scaled(double(s.hyphenationFactor), 100.0));
    if (listNumber > 0) {
        word("ls", listNumber);
        // \ls counts from 1 and \ilvl from 0, so a paragraph in two nested lists is at level 1.
        word("ilvl", s.textLists.size() - 1);
    }
    if (!s.textBlocks.isEmpty())
        word("intbl");
}

void Writer::writeText(QStringView text, bool inTable) {
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= 0x20 && c < 0x7F) {
            if (c == u'\\' || c == u'{' || c == u'}') {
                delimit();
                m_out += '\\';
                m_out += char(c);
            } else {
                delimit();
                m_out += char(c);
            }
        } else if (c == u'\n') {
            if (inTable) {
                word("cell");
            } else {
                // A backslash before a line break is a paragraph end in RTF. It needs no
                // delimiter, and a space after it would count as text.
                raw("\\\n");
            }
        } else if (c == u'\t') {
            word("tab");
        } else {
            word("u", c);
        }
    }
}

// Expects a range within one paragraph, as write() passes it. A link field is closed before
// returning, so it never reaches into the next paragraph's properties.
void Writer::writeRuns(TextRange range, bool inTable) {
    std::optional<AttributeValue> openLink;
    CharProps outsideField;
    auto closeField = [&] {
        if (!openLink)
            return;
        raw("}}");
        // The closing braces make a reader return to the formatting from before the field, and
        // m_props has to follow, or the next run would leave out words it needs.
        m_props = outsideField;
        openLink.reset();
    };
    for (const AttributedString::Run& run : m_source.runs(range)) {
        const Attributes& a = run.attributes;
        auto link = a.constFind(attr::link);
        const bool hasLink = link != a.constEnd() &&
                             (std::holds_alternative<Url>(*link) || std::holds_alternative<QString>(*link));
        // Adjacent runs with an equal link share one field, so a link that is half bold stays one
        // link. A different link closes the field here and then opens its own below.
        if (openLink && (!hasLink || !(*openLink == *link)))
            closeField();
        if (hasLink && !openLink) {
            const QString target = std::holds_alternative<Url>(*link) ? std::get<Url>(*link).absoluteString
                                                                      : std::get<QString>(*link);
            raw("{\\field{\\*\\fldinst{HYPERLINK \"");
            QString escaped = target;
            // A quotation mark would end the quoted target early, so it is percent-encoded.
            // Backslashes and braces are left to writeText.
            escaped.replace(u'"', QLatin1String("%22"));
            writeText(escaped, false);
            raw("\"}}{\\fldrslt ");
            outsideField = m_props;
            openLink = *link;
        }
        // Comes after the field is opened, so that the link's formatting lands inside the result
        // group and ends with it.
        writeCharProps(propsOf(a));
        const TextAttachment* attachment = attributeValue<TextAttachment>(a, attr::attachment);
        if (!attachment) {
            writeText(QStringView(m_text).mid(run.range.location, run.range.length), inTable);
            continue;
        }
        for (qsizetype i = run.range.location; i < run.range.end(); ++i) {
            // A run with an attachment may also hold ordinary characters; only the attachment
            // character is replaced and the others are written as text.
            if (m_text.at(i) != QChar(attachmentCharacter)) {
                writeText(QStringView(m_text).mid(i, 1), inTable);
            } else if (!attachment->fileName.isEmpty() && attachment->contents.isEmpty()) {
                raw("{\\NeXTGraphic ");
                writeText(attachment->fileName, false);
                raw("}");
                word("u", 0xAC);
            } else {
                raw("{\\pict ");
                // Appended directly, since hex digits need no escaping and the space in the
                // opening string has already ended the control word.
                m_out += attachment->contents.toHex();
                raw("}");
            }
        }
    }
    closeField();
}

QByteArray Writer::write() {
    m_defaultFont = defaultRTFFont();
    collectTables();

    m_out.reserve(m_text.size() * 4 + 512);
    raw("{\\rtf1\\ansi\\ansicpg1252\\uc0\\deff0\n{\\fonttbl");
    // Text without runs registers no font, but \deff0 still needs an entry 0 to refer to.
    if (m_fonts.isEmpty())
        m_fonts.append(m_defaultFont);
    for (int i = 0; i < m_fonts.size(); ++i) {
        raw("\\f");
        m_out += QByteArray::number(i);
        raw("\\fnil\\fcharset0 ");
        QString name = m_fonts[i].postScriptName;
        for (const QChar c : name) {
            if (c == u';' || c.unicode() >= 0x7F || c.unicode() < 0x20 || c == u'\\' || c == u'{' ||
                c == u'}') {
                word("u", c.unicode());
            } else {
                delimit();
                m_out += char(c.unicode());
            }
        }
        raw(";");
    }
    // The semicolon right after \colortbl is the empty entry 0 that colorIndex returns for no
    // colour.
    raw("}\n{\\colortbl;");
    for (const Color& color : m_colors) {
        const auto c = *color.srgbComponents();
        // The clamp matters for colours outside the sRGB range, whose components can be below 0 or
        // above 1.
        word("red", std::clamp(scaled(c[0], 255.0), 0, 255));
        word("green", std::clamp(scaled(c[1], 255.0), 0, 255));
        word("blue", std::clamp(scaled(c[2], 255.0), 0, 255));
        raw(";");
    }
    // Runs parallel to the plain table: the same empty entry 0, then one semicolon per colour in
    // the same order. An empty entry leaves the plain value in force; a skipped semicolon would
    // shift the colours after it.
    raw("}\n{\\*\\expandedcolortbl;");
    for (const Color& color : m_colors) {
        // Whole 8-bit sRGB colours are exact in the plain table already.
        auto whole = [](double v) { return std::abs(v * 255.0 - std::round(v * 255.0)) < 1e-9; };
        // The colour space and the opacity have to match too, because the plain table can record
        // neither. A component of 0.2 is 51 and whole; 0.5 is 127.5 and needs the exact form,
        // \c50000.
        if (color.space == Color::Space::sRGB && color.components[3] == 1.0 && whole(color.components[0]) &&
            whole(color.components[1]) && whole(color.components[2])) {
            raw(";");
            continue;
        }
        switch (color.space) {
            case Color::Space::gray:
                word("csgray");
                word("c", scaled(color.components[0], 100000.0));
                // Opacity is added only when it is not full. Gray has a single colour component,
                // so its opacity is at index 1 and not 3.
                if (color.components[1] != 1.0)
                    word("c", scaled(color.components[1], 100000.0));
                break;
            default:
                word(color.space == Color::Space::calibratedRGB ? "csgenericrgb"
                     : color.space == Color::Space::deviceRGB   ? "csdevicergb"
                                                                : "cssrgb");
                for (int i = 0; i < 3; ++i) word("c", scaled(color.components[i], 100000.0));
                if (color.components[3] != 1.0)
                    word("c", scaled(color.components[3], 100000.0));
        }
        raw(";");
    }
    raw("}\n");
    if (!m_lists.isEmpty()) {
        // The shape later passes rewrite: \list\listtemplateidN …\levelstartatS …\listidN, and
        // \listoverride\listidN\listoverridecount0\lsN.
        raw("{\\*\\listtable");
        // The position in m_lists, counted from 1, serves as template number, list id and override
        // number, so the \ls in a paragraph leads straight to its list.
        for (int n = 1; n <= m_lists.size(); ++n) {
            raw("{\\list\\listtemplateid");
            m_out += QByteArray::number(n);
            raw("\\listhybrid");
            for (const TextList& level : m_lists[n - 1].levels) {
                raw("{\\listlevel\\levelnfc");
                const int nfc = numberFormatOfMarker(level.markerFormat);
                m_out += QByteArray::number(nfc);
                raw("\\levelnfcn");
                m_out += QByteArray::number(nfc);
                raw("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat");
                m_out += QByteArray::number(level.startingItemNumber);
                raw("\\levelspace360\\levelindent0{\\*\\levelmarker ");
                QString marker = level.markerFormat;
                // The number code is lossy: "{upper-latin})" and "{upper-alpha}." both give 3. The
                // full format is therefore written as well, with its braces escaped as text.
                writeText(marker, false);
                raw("}{\\leveltext\\leveltemplateid");
                m_out += QByteArray::number(n * 100 + 1);
                raw(" ;}{\\levelnumbers ;}}");
            }
            raw("{\\listname ;}\\listid");
            m_out += QByteArray::number(n);
            raw("}");
        }
        raw("}\n{\\*\\listoverridetable");
        // Paragraphs name an override, not a list, so each list needs one even though it overrides
        // nothing.
        for (int n = 1; n <= m_lists.size(); ++n) {
            raw("{\\listoverride\\listid");
            m_out += QByteArray::number(n);
            raw("\\listoverridecount0\\ls");
            m_out += QByteArray::number(n);
            raw("}");
        }
        raw("}\n");
    }

    std::optional<ParagraphStyle> previous;
    int previousList = -1;
    for (qsizetype p = 0; p < m_paragraphs.size(); ++p) {
        const TextRange& paragraph = m_paragraphs[p];
        const AttributeValue* value = m_source.attributeAt(attr::paragraphStyle, paragraph.location);
        const ParagraphStyle style = value && std::holds_alternative<ParagraphStyle>(*value)
                                         ? std::get<ParagraphStyle>(*value)
                                         : ParagraphStyle();
        const int list = m_paragraphList[p];
        // Paragraph properties stay in force until the next \pard, so an unchanged style writes
        // nothing. The list number is compared separately because a numbered list that starts over
        // can have the same style as the one before it.
        if (!previous || !(*previous == style) || list != previousList) {
            writeParagraphProps(style, list);
            previous = style;
            previousList = list;
        }
        const bool inTable = !style.textBlocks.isEmpty();
        TextRange rest = paragraph;
        if (list > 0 && m_text.at(paragraph.location) == u'\t') {
            // The marker the text carries goes into \listtext, never a second time.
            const qsizetype body = paragraph.end() - terminatorLength(m_text, paragraph);
            const qsizetype secondTab = m_text.indexOf(u'\t', paragraph.location + 1);
            // The search runs on through the whole text, so a tab in a later paragraph has to be
            // rejected here. For "\t1.\ta" at location 0 the second tab is at 3: the marker takes
            // 4 characters and the rest starts at "a".
            if (secondTab > 0 && secondTab < body) {
                const TextRange marker{paragraph.location, secondTab + 1 - paragraph.location};
                const CharProps saved = m_props;
                raw("{\\listtext ");
                writeRuns(marker, inTable);
                raw("}");
                // Formatting set for the marker ends with the \listtext group, so the body is
                // compared with the state from before it.
                m_props = saved;
                rest = TextRange{marker.end(), paragraph.end() - marker.end()};
            }
        }
        writeRuns(rest, inTable);
    }
    raw("}");
    return m_out;
}

}  // namespace

// The writer reports no errors of its own: an empty text still yields a complete document with its
// header and tables.
Result<QByteArray> writeRTF(const AttributedString& text) {
    Writer writer(text);
    return writer.write();
}

}  // namespace vm::styled
