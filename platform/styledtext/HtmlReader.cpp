// HTML reader: a small tokenizer and an element stack (bounded in depth) that turn the
// elements and inline CSS the program meets into styled text. Ordered lists keep their
// start; each list item's marker stands in the text as "\t3.\t".
#include <QHash>
#include <QStringDecoder>
#include <algorithm>

#include "platform/styledtext/HtmlShared.h"
#include "platform/styledtext/StyledDocument.h"
#include "platform/styledtext/StyledRuns.h"

namespace vm::styled {

namespace {

using namespace Qt::StringLiterals;

// The root counts too, so at most 255 elements nest; openTag drops a start tag beyond that, and
// its text takes the style of the element on top.
constexpr int kMaxDepth = 256;
// List numbers stay far enough inside 64 bits that counting on from them cannot overflow.
constexpr qint64 kMaxItemNumber = 1'000'000'000;

// The look of text, copied whole from parent to child in openTag and then changed there. Equality
// decides whether two elements can share one attribute set, so a new field that affects the text
// also has to be turned into an attribute in attributeSetNow.
struct InlineStyle {
    QStringList fontNames;
    double size = 12.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<Color> color;
    std::optional<Color> background;
    std::optional<double> kern;
    std::optional<QString> link;
    int superscript = 0;

    bool operator==(const InlineStyle&) const = default;
};

// Block properties. openTag copies the ones above the note from the parent; the margins and the
// indent start at 0 for each element, and paragraphStyleNow takes them from the innermost
// paragraph or cell. A direction of 1 is right to left, 0 left to right, and -1 leaves it open.
struct BlockCss {
    qint64 alignment = qint64(TextAlignment::natural);
    qint64 direction = -1;
    std::optional<double> lineHeightMultiple;
    std::optional<double> lineHeightPoints;
    bool preserveWhiteSpace = false;
    // Not inherited.
    double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0, textIndent = 0;
};

// Decides how an element touches paragraphs. inlineElement and neutral leave the current paragraph
// alone; the other kinds end it on opening and owe a break on closing. paragraph and tableCell
// also supply margins, tableCell a text block and listContainer a list level.
enum class Kind { inlineElement, paragraph, listContainer, structural, tableCell, neutral };

// counter holds the number last given to an item of a list. attributeSet is the index made for
// style, so style must not change once it is filled.
struct Element {
    QString name;
    Kind kind = Kind::inlineElement;
    InlineStyle style;
    BlockCss block;
    TextList list;
    qint64 counter = 0;
    qsizetype attributeSet = -1;  // the attributes of its text, once known
};

// Tag names are compared as Latin-1 literals: the lengths differ at once for most pairs.
template <size_t N>
bool isOneOf(const QString& name, const QLatin1StringView (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool isVoid(const QString& name) {
    static constexpr QLatin1StringView names[] = {"br"_L1,    "img"_L1,    "hr"_L1,    "meta"_L1, "link"_L1,
                                                  "input"_L1, "area"_L1,   "base"_L1,  "col"_L1,  "embed"_L1,
                                                  "param"_L1, "source"_L1, "track"_L1, "wbr"_L1};
    return isOneOf(name, names);
}

// An unknown name counts as inline, so an unfamiliar tag neither breaks the paragraph nor loses
// its text.
Kind kindOf(const QString& name) {
    static constexpr QLatin1StringView paragraphs[] = {
        "p"_L1,      "div"_L1,     "h1"_L1,      "h2"_L1,         "h3"_L1,       "h4"_L1,     "h5"_L1,
        "h6"_L1,     "li"_L1,      "pre"_L1,     "blockquote"_L1, "address"_L1,  "center"_L1, "dd"_L1,
        "dt"_L1,     "section"_L1, "article"_L1, "header"_L1,     "footer"_L1,   "nav"_L1,    "aside"_L1,
        "figure"_L1, "main"_L1,    "caption"_L1, "form"_L1,       "fieldset"_L1, "hr"_L1};
    if (name == "ol"_L1 || name == "ul"_L1 || name == "dl"_L1)
        return Kind::listContainer;
    if (name == "td"_L1 || name == "th"_L1)
        return Kind::tableCell;
    if (name == "table"_L1 || name == "tr"_L1 || name == "tbody"_L1 || name == "thead"_L1 ||
        name == "tfoot"_L1) {
        return Kind::structural;
    }
    if (name == "html"_L1 || name == "body"_L1)
        return Kind::neutral;
    if (isOneOf(name, paragraphs))
        return Kind::paragraph;
    return Kind::inlineElement;
}

// Decodes in one pass over the input, so "&amp;lt;" gives "&lt;" and is not decoded again. An
// unknown name keeps its ampersand and semicolon as written.
QString decodeEntities(QStringView text) {
    if (!text.contains(u'&'))
        return text.toString();
    static const QHash<QString, QString> named = {
        {"amp", "&"},         {"lt", "<"},         {"gt", ">"},          {"quot", "\""},
        {"apos", "'"},        {"nbsp", "\u00A0"},  {"copy", "\u00A9"},   {"reg", "\u00AE"},
        {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},  {"lsquo", "\u2018"},
        {"rsquo", "\u2019"},  {"ldquo", "\u201C"}, {"rdquo", "\u201D"},  {"bull", "\u2022"},
        {"middot", "\u00B7"}, {"times", "\u00D7"}, {"divide", "\u00F7"}, {"laquo", "\u00AB"},
        {"raquo", "\u00BB"},  {"trade", "\u2122"}, {"deg", "\u00B0"},    {"larr", "\u2190"},
        {"rarr", "\u2192"},   {"uarr", "\u2191"},  {"darr", "\u2193"}};
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'&') {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i + 1);
        // A semicolon more than 12 characters on is taken as ordinary punctuation, so a bare
        // ampersand in prose stays as it is.
        if (semi < 0 || semi - i > 12) {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView body = text.mid(i + 1, semi - i - 1);
        if (body.startsWith(u'#')) {
            bool ok = false;
            // For "&#x41;" the body is "#x41", and the digits after the x give 0x41, 'A'; "&#65;"
            // skips the # alone and gives the same character.
            uint cp = body.size() > 1 && (body[1] == u'x' || body[1] == u'X') ? body.mid(2).toUInt(&ok, 16)
                                                                              : body.mid(1).toUInt(&ok, 10);
            if (!ok) {
                out.append(c);
                ++i;
                continue;
            }
            // Zero, surrogates and numbers past U+10FFFF become the replacement character, so no
            // NUL or half of a pair enters the text this way.
            if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                cp = 0xFFFD;
            const char32_t code = cp;
            out.append(QString::fromUcs4(&code, 1));
        } else if (auto it = named.constFind(body.toString()); it != named.constEnd()) {
            out.append(it.value());
        } else {
            out.append(text.mid(i, semi - i + 1));
        }
        i = semi + 1;
    }
    return out;
}

// Builds the text in one pass. run splits the source into tags and text; openTag and closeTag keep
// m_stack, whose top holds the style in force, and text appends through emitText. Attributes and
// paragraph styles are recorded by offset into m_text, just before the text goes there. A closed
// block merely notes that a break is owed, and the newline is written when more content follows: a
// p "a" inside a div, then a p "b", gives "a\nb", one newline for two closed blocks. Nothing
// resets the state, so a Reader serves one run.
class Reader {
public:
    Reader(QString source, const FontIndex& fonts) : m_src(std::move(source)), m_fonts(fonts) {}
    AttributedString run();

private:
    Element& top() { return m_stack.back(); }
    void openTag(const QString& name, const QHash<QString, QString>& attributes, bool selfClosing);
    void closeTag(const QString& name);
    void popElement();
    void text(QStringView raw);
    void emitText(QStringView text);
    void emitBreak();
    void blockOpen();
    void blockClose();
    void applyCss(Element& element, const QString& css);
    qsizetype attributeSetNow();
    ParagraphStyle paragraphStyleNow() const;
    qsizetype paragraphStyleIndexNow() { return m_runs.addParagraphStyle(paragraphStyleNow()); }

    QString m_src;
    const FontIndex& m_fonts;
    std::vector<Element> m_stack;

    QString m_text;
    StyledRuns m_runs;
    std::vector<std::pair<qsizetype, qsizetype>> m_paragraphStyles;  // style at each paragraph's start
    // A block has ended and its newline is owed but not yet written.
    bool m_needBreak = false;
    // The current paragraph holds content that a following block must be parted from.
    bool m_hasInline = false;
    bool m_atLineStart = true;
    // White space was seen after text; it becomes one space if more text follows and is forgotten
    // at a break.
    bool m_pendingSpace = false;
    bool m_dropLeadingNewline = false;
    // Paragraph style for a break that ends a paragraph without text, which has no style recorded
    // at its start.
    qsizetype m_breakStyle = -1;
    bool m_paragraphStarted = false;
    QHash<QString, Font> m_fontCache;
    InlineStyle m_lastStyle;
    qsizetype m_lastStyleSet = -1;  // the attribute set made for m_lastStyle
};

// Applies declarations in order over what the element inherited and what its tag preset, so a
// later one wins. A font family, size or colour that does not parse leaves the earlier value,
// while an unparsable margin or indent becomes 0.
void Reader::applyCss(Element& e, const QString& css) {
    for (const auto& [property, value] : parseCssDeclarations(css)) {
        const QString v = value.trimmed();
        if (property == "font-family"_L1) {
            const QStringList names = parseFontFamilies(v);
            if (!names.isEmpty())
                e.style.fontNames = names;
        } else if (property == "font-size"_L1) {
            if (auto size = parseCssLength(v, e.style.size))
                e.style.size = std::clamp(*size, 0.5, 16000.0);
        } else if (property == "font-weight"_L1) {
            bool ok = false;
            const int weight = v.toInt(&ok);
            e.style.bold = ok ? weight >= 600 : (v == "bold"_L1 || v == "bolder"_L1);
        } else if (property == "font-style"_L1) {
            e.style.italic = v == "italic"_L1 || v == "oblique"_L1;
        } else if (property == "color"_L1) {
            if (auto c = parseCssColor(v))
                e.style.color = *c;
        } else if (property == "background-color"_L1 || property == "background"_L1) {
            if (auto c = parseCssColor(v))
                e.style.background = *c;
        } else if (property == "text-decoration"_L1 || property == "text-decoration-line"_L1) {
            // Both flags are set from the value, so "none" turns both off.
            e.style.underline = v.contains(QLatin1String("underline"));
            e.style.strike = v.contains(QLatin1String("line-through"));
        } else if (property == "letter-spacing"_L1) {
            if (v == "normal"_L1) {
                e.style.kern.reset();
            } else if (auto k = parseCssLength(v, e.style.size)) {
                e.style.kern = *k;
            }
        } else if (property == "vertical-align"_L1) {
            e.style.superscript = v == "super"_L1 ? 1 : v == "sub"_L1 ? -1 : 0;
        } else if (property == "text-align"_L1) {
            e.block.alignment = v == "left"_L1      ? qint64(TextAlignment::left)
                                : v == "right"_L1   ? qint64(TextAlignment::right)
                                : v == "center"_L1  ? qint64(TextAlignment::center)
                                : v == "justify"_L1 ? qint64(TextAlignment::justified)
                                                    : qint64(TextAlignment::natural);
        } else if (property == "direction"_L1) {
            e.block.direction = v == "rtl"_L1 ? 1 : v == "ltr"_L1 ? 0 : -1;
        } else if (property == "white-space"_L1) {
            e.block.preserveWhiteSpace = v.startsWith(QLatin1String("pre"));
        } else if (property == "line-height"_L1) {
            // The two forms exclude each other, so an inherited one is cleared first. "1.5" reads
            // as a multiple, "18px" fails as a plain number and is read as a length, and "normal"
            // leaves both unset.
            e.block.lineHeightMultiple.reset();
            e.block.lineHeightPoints.reset();
            bool ok = false;
            const double multiple = v.toDouble(&ok);
            if (ok && multiple >= 0) {
                e.block.lineHeightMultiple = multiple;
            } else if (v != "normal"_L1) {
                if (auto points = parseCssLength(v, e.style.size))
                    e.block.lineHeightPoints = *points;
            }
        } else if (property == "margin-top"_L1) {
            e.block.marginTop = parseCssLength(v, e.style.size).value_or(0);
        } else if (property == "margin-bottom"_L1) {
            e.block.marginBottom = parseCssLength(v, e.style.size).value_or(0);
        } else if (property == "margin-left"_L1) {
            e.block.marginLeft = parseCssLength(v, e.style.size).value_or(0);
        } else if (property == "margin-right"_L1) {
            e.block.marginRight = parseCssLength(v, e.style.size).value_or(0);
        } else if (property == "text-indent"_L1) {
            e.block.textIndent = parseCssLength(v, e.style.size).value_or(0);
        } else if (property == "margin"_L1) {
            const QStringList parts = v.split(u' ', Qt::SkipEmptyParts);
            QList<double> m;
            for (const QString& part : parts) m.append(parseCssLength(part, e.style.size).value_or(0));
            // Fills up the sides in CSS order top, right, bottom, left: two values a b become a b
            // a b, and three values a b c become a b c b. After one such step the list has four
            // entries, so the remaining tests for 2 and 3 do not apply. A part that did not parse
            // counts as 0 and keeps its place.
            if (m.size() == 1)
                m = {m[0], m[0], m[0], m[0]};
            if (m.size() == 2)
                m = {m[0], m[1], m[0], m[1]};
            if (m.size() == 3)
                m = {m[0], m[1], m[2], m[1]};
            if (m.size() >= 4) {
                e.block.marginTop = m[0];
                e.block.marginRight = m[1];
                e.block.marginBottom = m[2];
                e.block.marginLeft = m[3];
            }
        } else if (property == "list-style-type"_L1) {
            if (auto format = markerFormatOfListStyle(v))
                e.list.markerFormat = *format;
        }
    }
}

// Alignment, direction and line height come from the top element, which has inherited them.
// Margins and indent do not inherit, so they come from the innermost paragraph or cell even when
// an inline element is on top.
ParagraphStyle Reader::paragraphStyleNow() const {
    ParagraphStyle s;
    const Element* block = nullptr;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (it->kind == Kind::paragraph || it->kind == Kind::tableCell) {
            block = &*it;
            break;
        }
    }
    const BlockCss& inherited = m_stack.back().block;
    s.alignment = inherited.alignment;
    s.baseWritingDirection = inherited.direction;
    if (inherited.lineHeightMultiple)
        s.lineHeightMultiple = *inherited.lineHeightMultiple;
    if (inherited.lineHeightPoints)
        s.minimumLineHeight = s.maximumLineHeight = *inherited.lineHeightPoints;
    if (block) {
        s.paragraphSpacingBefore = block->block.marginTop;
        s.paragraphSpacing = block->block.marginBottom;
        s.headIndent = block->block.marginLeft;
        // With a left margin of 36 and a text indent of -18 the first line starts at 18 and the
        // others at 36, a hanging indent.
        s.firstLineHeadIndent = block->block.marginLeft + block->block.textIndent;
        s.tailIndent = block->block.marginRight > 0 ? -block->block.marginRight : 0.0;
    }
    // Walks from the root so that lists come out outermost first. Nested cells still give a single
    // text block, and a dl is no list level.
    for (const Element& e : m_stack) {
        if (e.kind == Kind::listContainer && e.name != "dl"_L1)
            s.textLists.append(e.list);
        if (e.kind == Kind::tableCell && s.textBlocks.isEmpty())
            s.textBlocks.append(TextBlock{});
    }
    return s;
}

// Finds the attribute set for the top element, cheapest way first: the element's own cached index,
// then the set made last if the look is equal, then a new set with the font taken from m_fontCache
// where possible. openTag also calls this before it pushes a child of equal style, so the child
// starts with its parent's index.
qsizetype Reader::attributeSetNow() {
    Element& top = m_stack.back();
    if (top.attributeSet >= 0)
        return top.attributeSet;
    const InlineStyle& st = top.style;
    // Neighbouring elements often repeat a look (a span in every paragraph).
    if (m_lastStyleSet >= 0 && st == m_lastStyle)
        return top.attributeSet = m_lastStyleSet;
    Attributes a;
    const QStringList names = st.fontNames.isEmpty() ? defaultHTMLFontNames() : st.fontNames;
    // 17 significant digits tell any two different sizes apart, and U+001F parts the names, so a
    // space or comma inside a name cannot make two keys alike.
    const QString key = names.join(u'\x1F') + u'|' + QString::number(st.size, 'g', 17) +
                        (st.bold ? u'b' : u'-') + (st.italic ? u'i' : u'-');
    auto it = m_fontCache.constFind(key);
    if (it == m_fontCache.constEnd()) {
        Font font = m_fonts.fontFromNames(names, st.size);
        // A named face that is itself bold or italic keeps that; the style can add traits here but
        // not take them away.
        font = m_fonts.convertedToTraits(font, st.bold || font.isBold(), st.italic || font.isItalic());
        it = m_fontCache.insert(key, font);
    }
    a.insert(attr::font, it.value());
    if (st.color)
        a.insert(attr::foregroundColor, *st.color);
    if (st.background)
        a.insert(attr::backgroundColor, *st.background);
    if (st.underline)
        a.insert(attr::underlineStyle, Number(1));
    if (st.strike)
        a.insert(attr::strikethroughStyle, Number(1));
    if (st.kern)
        a.insert(attr::kern, Number(*st.kern));
    if (st.link)
        a.insert(attr::link, Url{*st.link});
    if (st.superscript != 0)
        a.insert(attr::superscript, Number(st.superscript));
    m_lastStyle = st;
    m_lastStyleSet = m_runs.addAttributes(a);
    return top.attributeSet = m_lastStyleSet;
}

// The style of a paragraph is fixed by the element on top when its first text arrives. Empty text
// returns before that, so it does not start a paragraph.
void Reader::emitText(QStringView t) {
    if (t.isEmpty())
        return;
    if (!m_paragraphStarted) {
        m_paragraphStyles.emplace_back(m_text.size(), paragraphStyleIndexNow());
        m_paragraphStarted = true;
    }
    m_runs.setAttributes(m_text.size(), attributeSetNow());
    m_text.append(t);
}

void Reader::emitBreak() {
    // The terminator closes the paragraph before it and carries its last character's look.
    if (!m_paragraphStarted) {
        m_paragraphStyles.emplace_back(m_text.size(), m_breakStyle);
    }
    // Later on the newline just extends the run before it; at offset 0 there is none, so one is
    // opened.
    if (m_text.isEmpty())
        m_runs.setAttributes(0, attributeSetNow());
    m_text.append(u'\n');
    m_paragraphStarted = false;
    m_needBreak = false;
    m_hasInline = false;
    m_atLineStart = true;
    m_pendingSpace = false;
}

// Runs before the new element is pushed, so an empty paragraph ended here takes its style from the
// surroundings. With a break already owed, blockClose has set m_breakStyle and it is left alone.
void Reader::blockOpen() {
    if (m_needBreak || m_hasInline) {
        if (!m_needBreak)
            m_breakStyle = paragraphStyleIndexNow();
        emitBreak();
    }
    m_atLineStart = true;
    m_pendingSpace = false;
}

// When several blocks close in a row, the first and innermost one sets the break style and the
// rest add nothing. It must run before the element is popped, so that an empty paragraph still
// gets its own margins.
void Reader::blockClose() {
    if (!m_needBreak)
        m_breakStyle = m_paragraphStarted ? m_paragraphStyles.back().second : paragraphStyleIndexNow();
    m_needBreak = true;
    m_pendingSpace = false;
}

void Reader::text(QStringView raw) {
    if (raw.isEmpty())
        return;
    const QString decoded = decodeEntities(raw);
    if (m_stack.back().block.preserveWhiteSpace) {
        QStringView view(decoded);
        // A newline right after the opening pre tag is not part of the content, as HTML has it.
        if (m_dropLeadingNewline) {
            m_dropLeadingNewline = false;
            if (view.startsWith(u'\n'))
                view = view.mid(1);
        }
        if (view.isEmpty())
            return;
        if (m_needBreak)
            emitBreak();
        qsizetype start = 0;
        for (qsizetype i = 0; i < view.size(); ++i) {
            if (view[i] == u'\n') {
                emitText(view.mid(start, i - start));
                // In preserved text a newline ends a paragraph. The style is set for the case of
                // an empty line, where emitText returned early and recorded none.
                m_breakStyle = paragraphStyleIndexNow();
                emitBreak();
                start = i + 1;
            }
        }
        emitText(view.mid(start));
        if (start < view.size())
            m_hasInline = true;
        return;
    }
    m_dropLeadingNewline = false;
    QString piece;
    for (const QChar c : decoded) {
        // The no-break space is not in this set, so it survives as content.
        const bool space = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
        if (space) {
            // White space at the start of a line or after a closed block is dropped, so the line
            // breaks between two paragraphs in the source add nothing.
            if (!m_atLineStart && !m_needBreak)
                m_pendingSpace = true;
            continue;
        }
        if (m_needBreak) {
            emitText(piece);
            piece.clear();
            emitBreak();
        }
        // The pending space may stem from an earlier element: with "a " followed by a bold "b" it
        // is written together with the b and takes the bold look. Runs collapse, so "a  \n b"
        // gives "a b".
        if (m_pendingSpace)
            piece.append(u' ');
        m_pendingSpace = false;
        m_atLineStart = false;
        piece.append(c);
    }
    if (!piece.isEmpty()) {
        emitText(piece);
        m_hasInline = true;
    }
}

void Reader::openTag(const QString& name, const QHash<QString, QString>& attributes, bool selfClosing) {
    Q_UNUSED(selfClosing);
    if (name == "br"_L1) {
        if (m_needBreak)
            emitBreak();
        // U+2028 breaks the line without ending the paragraph, so the text after br keeps the same
        // paragraph style. Collapsible white space on either side is dropped.
        emitText(u"\u2028");
        m_hasInline = true;
        m_atLineStart = true;
        m_pendingSpace = false;
        return;
    }
    if (name == "img"_L1) {
        if (m_needBreak)
            emitBreak();
        if (m_pendingSpace)
            emitText(u" ");
        m_pendingSpace = false;
        // Does emitText's work by hand because the attachment needs an attribute set of its own.
        // The element's cached set stays without it, so text after the image does not carry the
        // attachment.
        if (!m_paragraphStarted) {
            m_paragraphStyles.emplace_back(m_text.size(), paragraphStyleIndexNow());
            m_paragraphStarted = true;
        }
        Attributes a = m_runs.attributes(attributeSetNow());
        a.insert(attr::attachment, TextAttachment{attributes.value(QStringLiteral("src")), {}});
        m_runs.setAttributes(m_text.size(), m_runs.addAttributes(a));
        m_text.append(QChar(attachmentCharacter));
        m_hasInline = true;
        m_atLineStart = false;
        return;
    }
    if (name == "hr"_L1) {
        // Opening and closing at once leaves an empty paragraph: an hr between "a" and "b" gives
        // "a\n\nb".
        blockOpen();
        blockClose();
        return;
    }
    // These have no end tag, so pushing one would leave it open around the text that follows.
    if (isVoid(name))
        return;

    const Kind kind = kindOf(name);
    // Implied ends: a new paragraph, item, cell or row closes the open one of its kind.
    auto closeOpen = [&](std::initializer_list<QLatin1StringView> names,
                         std::initializer_list<QLatin1StringView> stops) {
        // Searches from the innermost element and gives up at a stop. An li directly after the
        // text of another li closes that one, but an li in a ul inside the first li meets the ul,
        // and so it nests. Index 0 is the root and is not examined.
        for (qsizetype i = qsizetype(m_stack.size()) - 1; i > 0; --i) {
            const QString& open = m_stack[size_t(i)].name;
            for (QLatin1StringView stop : stops) {
                if (open == stop)
                    return;
            }
            for (QLatin1StringView n : names) {
                if (open == n) {
                    while (qsizetype(m_stack.size()) > i) popElement();
                    // Returns at once, since open refers to an element that has just been popped.
                    return;
                }
            }
        }
    };
    if (name == "li"_L1)
        closeOpen({"li"_L1}, {"ol"_L1, "ul"_L1, "table"_L1});
    if (name == "td"_L1 || name == "th"_L1)
        closeOpen({"td"_L1, "th"_L1}, {"tr"_L1, "table"_L1});
    if (name == "tr"_L1)
        closeOpen({"tr"_L1}, {"table"_L1});
    // A block start ends an open p, as a ul after the text of a p does, unless a list item, cell,
    // table, div or blockquote lies between them.
    if (kind != Kind::inlineElement && kind != Kind::neutral && kind != Kind::tableCell) {
        closeOpen({"p"_L1}, {"li"_L1, "td"_L1, "th"_L1, "table"_L1, "div"_L1, "blockquote"_L1});
    }
    if (int(m_stack.size()) >= kMaxDepth)
        return;

    Element e;
    e.name = name;
    e.kind = kind;
    // The child starts from its parent's look; the tag's own effect comes next and the style
    // attribute after that, so CSS can undo what the tag set.
    e.style = m_stack.back().style;
    e.block.alignment = m_stack.back().block.alignment;
    e.block.direction = m_stack.back().block.direction;
    e.block.lineHeightMultiple = m_stack.back().block.lineHeightMultiple;
    e.block.lineHeightPoints = m_stack.back().block.lineHeightPoints;
    e.block.preserveWhiteSpace = m_stack.back().block.preserveWhiteSpace || name == "pre"_L1;

    if (name == "b"_L1 || name == "strong"_L1)
        e.style.bold = true;
    if (name == "i"_L1 || name == "em"_L1 || name == "cite"_L1 || name == "var"_L1 || name == "dfn"_L1)
        e.style.italic = true;
    if (name == "u"_L1 || name == "ins"_L1)
        e.style.underline = true;
    if (name == "s"_L1 || name == "strike"_L1 || name == "del"_L1)
        e.style.strike = true;
    if (name == "sup"_L1)
        e.style.superscript = 1;
    if (name == "sub"_L1)
        e.style.superscript = -1;
    if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') {
        static const double scale[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
        e.style.bold = true;
        // Scales the inherited size: at 12 points an h1 gets 12 * 2.0 = 24 and an h3 gets 12 *
        // 1.17 = 14.04.
        e.style.size = e.style.size * scale[name[1].unicode() - u'1'];
    }
    if (name == "a"_L1 && attributes.contains(QStringLiteral("href")))
        e.style.link = attributes.value("href").trimmed();
    if (name == "font"_L1) {
        if (attributes.contains(QStringLiteral("face")))
            e.style.fontNames = parseFontFamilies(attributes.value("face"));
        if (auto c = parseCssColor(attributes.value(QStringLiteral("color"))))
            e.style.color = *c;
        bool ok = false;
        const int htmlSize = attributes.value(QStringLiteral("size")).toInt(&ok);
        if (ok) {
            static const double sizes[] = {10, 13, 16, 18, 24, 32, 48};
            // Sizes 1 to 7 in pixels, turned into points at 0.75: size 3 gives 16 * 0.75 = 12, the
            // default size, while 9 is clamped to 7 and gives 48 * 0.75 = 36.
            e.style.size = sizes[std::clamp(htmlSize, 1, 7) - 1] * 0.75;
        }
    }
    if (kind == Kind::listContainer) {
        e.list.markerFormat = name == "ol"_L1 ? QStringLiteral("{decimal}.") : QStringLiteral("{disc}");
        if (name == "ol"_L1) {
            const QString type = attributes.value(QStringLiteral("type"));
            if (type == "a"_L1)
                e.list.markerFormat = QStringLiteral("{lower-alpha}.");
            if (type == "A"_L1)
                e.list.markerFormat = QStringLiteral("{upper-alpha}.");
            if (type == "i"_L1)
                e.list.markerFormat = QStringLiteral("{lower-roman}.");
            if (type == "I"_L1)
                e.list.markerFormat = QStringLiteral("{upper-roman}.");
            bool ok = false;
            const qint64 start = attributes.value(QStringLiteral("start")).trimmed().toLongLong(&ok);
            if (ok)
                e.list.startingItemNumber = std::clamp<qint64>(start, -kMaxItemNumber, kMaxItemNumber);
        }
    }
    if (attributes.contains(QStringLiteral("style")))
        applyCss(e, attributes.value(QStringLiteral("style")));
    // One below the start, because an li adds 1 before it uses the counter: a start of 5 gives 4
    // here and 5 for the first item.
    if (kind == Kind::listContainer)
        e.counter = e.list.startingItemNumber - 1;
    // Text in the same look as its parent's shares the parent's attributes.
    if (e.style == m_stack.back().style)
        e.attributeSet = attributeSetNow();
    if (name == "p"_L1 || name == "div"_L1 || name == "li"_L1) {
        const QString align = attributes.value(QStringLiteral("align")).toLower();
        if (align == "center"_L1)
            e.block.alignment = qint64(TextAlignment::center);
        if (align == "right"_L1)
            e.block.alignment = qint64(TextAlignment::right);
        if (align == "justify"_L1)
            e.block.alignment = qint64(TextAlignment::justified);
        if (align == "left"_L1)
            e.block.alignment = qint64(TextAlignment::left);
    }

    if (kind != Kind::inlineElement && kind != Kind::neutral)
        blockOpen();
    m_stack.push_back(std::move(e));
    if (name == "pre"_L1)
        m_dropLeadingNewline = true;

    if (name == "li"_L1) {
        Element* list = nullptr;
        // Skips the li itself, now on top. The pointer into m_stack stays valid because nothing is
        // pushed or popped while it is used.
        for (auto it = m_stack.rbegin() + 1; it != m_stack.rend(); ++it) {
            if (it->kind == Kind::listContainer && it->name != "dl"_L1) {
                list = &*it;
                break;
            }
        }
        if (list) {
            bool ok = false;
            const qint64 value = attributes.value(QStringLiteral("value")).trimmed().toLongLong(&ok);
            // A value attribute moves the count: a value of 7 makes this item 7 and the next one
            // 8.
            list->counter = ok ? std::clamp<qint64>(value, -kMaxItemNumber, kMaxItemNumber) : list->counter + 1;
            const QString marker = QLatin1Char('\t') + list->list.marker(list->counter) + QLatin1Char('\t');
            emitText(marker);
            // The marker counts as content, so an item without text keeps its paragraph;
            // m_atLineStart still drops the white space that follows the tag.
            m_hasInline = true;
            m_atLineStart = true;
        }
    }
}

void Reader::popElement() {
    const Kind kind = m_stack.back().kind;
    if (kind != Kind::inlineElement && kind != Kind::neutral)
        blockClose();
    m_stack.pop_back();
}

void Reader::closeTag(const QString& name) {
    if (name == "p"_L1 || name == "li"_L1 || name == "td"_L1 || name == "th"_L1 || name == "tr"_L1) {
        // Never past the list or table the element belongs to.
    }
    // An end tag closes what was opened inside its element too, so ending a b that holds an open i
    // pops the i and then the b. Without a matching open element it is ignored, and the root at
    // index 0 stays.
    for (qsizetype i = qsizetype(m_stack.size()) - 1; i > 0; --i) {
        if (m_stack[size_t(i)].name == name) {
            while (qsizetype(m_stack.size()) > i) popElement();
            return;
        }
    }
}

AttributedString Reader::run() {
    // The root keeps m_stack.back() valid for text outside of elements; the loops that pop stop
    // short of it.
    m_stack.push_back(Element{QStringLiteral("#root"), Kind::neutral, {}, {}, {}, 0, -1});
    m_breakStyle = m_runs.addParagraphStyle(ParagraphStyle());
    const QString& s = m_src;
    const qsizetype n = s.size();
    qsizetype i = 0;
    qsizetype textStart = 0;
    auto flushText = [&](qsizetype end) {
        if (end > textStart)
            text(QStringView(s).mid(textStart, end - textStart));
    };
    while (i < n) {
        if (s[i] != u'<') {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break;
        const QChar next = s[i + 1];
        // Tested before the shorter declaration form below, since a comment may contain '>'. An
        // unclosed comment swallows the rest of the source.
        if (QStringView(s).sliced(i).startsWith("<!--"_L1)) {
            flushText(i);
            const qsizetype close = s.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? n : close + 3;
            textStart = i;
            continue;
        }
        if (next == u'!' || next == u'?') {
            flushText(i);
            const qsizetype close = s.indexOf(u'>', i + 2);
            i = close < 0 ? n : close + 1;
            textStart = i;
            continue;
        }
        const bool closing = next == u'/';
        qsizetype j = i + (closing ? 2 : 1);
        const qsizetype nameStart = j;
        while (j < n && (s[j].isLetterOrNumber() || s[j] == u'-' || s[j] == u':') && s[j].unicode() < 0x80)
            ++j;
        if (j == nameStart) {
            ++i;  // a '<' that opens no tag is text
            continue;
        }
        // The text before the tag has to go out while the stack still shows the state it was
        // written in.
        flushText(i);
        const QString name = s.mid(nameStart, j - nameStart).toLower();
        QHash<QString, QString> attributes;
        bool selfClosing = false;
        // Attributes.
        while (j < n && s[j] != u'>') {
            if (s[j].isSpace() || s[j] == u'/') {
                if (s[j] == u'/')
                    selfClosing = true;
                ++j;
                continue;
            }
            selfClosing = false;
            const qsizetype attrStart = j;
            while (j < n && !s[j].isSpace() && s[j] != u'=' && s[j] != u'>' && s[j] != u'/') ++j;
            const QString attrName = s.mid(attrStart, j - attrStart).toLower();
            while (j < n && s[j].isSpace()) ++j;
            QString value;
            // A stray '=' reaches this point with an empty name; its value is read and then
            // dropped, which keeps the loop moving.
            if (j < n && s[j] == u'=') {
                ++j;
                while (j < n && s[j].isSpace()) ++j;
                if (j < n && (s[j] == u'"' || s[j] == u'\'')) {
                    const QChar quote = s[j];
                    const qsizetype close = s.indexOf(quote, j + 1);
                    // A '>' inside quotes does not end the tag, and an unclosed quote runs to the
                    // end of the source.
                    const qsizetype end = close < 0 ? n : close;
                    value = decodeEntities(QStringView(s).mid(j + 1, end - j - 1));
                    j = close < 0 ? n : close + 1;
                } else {
                    const qsizetype valueStart = j;
                    while (j < n && !s[j].isSpace() && s[j] != u'>') ++j;
                    value = decodeEntities(QStringView(s).mid(valueStart, j - valueStart));
                }
            }
            if (!attrName.isEmpty() && !attributes.contains(attrName))
                attributes.insert(attrName, value);
        }
        i = j < n ? j + 1 : n;
        textStart = i;
        if (closing) {
            closeTag(name);
            continue;
        }
        // The content of these is skipped, so scripts, style sheets, the title and form text do
        // not show up in the result. Without an end tag the rest of the source is skipped.
        if (name == "script"_L1 || name == "style"_L1 || name == "title"_L1 || name == "textarea"_L1) {
            // Raw text up to the matching end tag.
            const qsizetype close = s.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
            const qsizetype gt = close < 0 ? -1 : s.indexOf(u'>', close);
            i = gt < 0 ? n : gt + 1;
            textStart = i;
            continue;
        }
        openTag(name, attributes, selfClosing);
    }
    // Elements still open are not popped and an owed break is not written, so the last block adds
    // no trailing newline.
    flushText(n);

    // Each paragraph takes the style recorded at its start.
    size_t styleIndex = 0;
    return m_runs.build(m_text, [&](const TextRange& paragraph) {
        // styleIndex moves forward and is kept between calls, which relies on paragraphs arriving
        // in text order. With styles recorded at 0 and 2, the paragraph at 2 moves on to the
        // second.
        while (styleIndex + 1 < m_paragraphStyles.size() &&
               m_paragraphStyles[styleIndex + 1].first <= paragraph.location) {
            ++styleIndex;
        }
        return m_paragraphStyles.empty() ? m_runs.addParagraphStyle(ParagraphStyle())
                                         : m_paragraphStyles[styleIndex].second;
    });
}

// The declared encoding: a byte order mark, else a meta element near the start.
QString declaredEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16LE");
    if (bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16BE");
    // Searches the first 2048 bytes without parsing tags, so a charset attribute and a content
    // value such as "text/html; charset=euc-kr" are both found. An empty name after "charset="
    // sends the search on to the next one.
    const QByteArray head = bytes.left(2048).toLower();
    qsizetype at = head.indexOf("charset=");
    while (at >= 0) {
        qsizetype j = at + 8;
        while (j < head.size() && (head[j] == '"' || head[j] == '\'' || head[j] == ' ')) ++j;
        const qsizetype start = j;
        while (j < head.size() && (std::isalnum(uchar(head[j])) || head[j] == '-' || head[j] == '_' ||
                                   head[j] == ':' || head[j] == '.')) {
            ++j;
        }
        if (j > start)
            return QString::fromLatin1(head.mid(start, j - start));
        at = head.indexOf("charset=", at + 8);
    }
    return {};
}

}  // namespace

Result<AttributedString> readHTML(const QByteArray& bytes, const std::optional<QString>& characterEncoding,
                                  const FontIndex& fonts) {
    QString encoding = characterEncoding.value_or(declaredEncoding(bytes));
    QString source;
    // Strict UTF-8 is tried first because text in another encoding seldom passes for it; on an
    // error the bytes are read as windows-1252, or as Latin-1 where Qt offers no such decoder.
    if (encoding.isEmpty()) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        source = utf8.decode(bytes);
        if (utf8.hasError()) {
            QStringDecoder latin(QStringDecoder::Latin1);
            QStringDecoder windows("windows-1252");
            source = windows.isValid() ? windows.decode(bytes) : latin.decode(bytes);
        }
    } else {
        // Stateless makes a sequence cut off at the end an error instead of something to wait for.
        // A named encoding that is unknown or does not fit the bytes fails the read; nothing else
        // is tried.
        QStringDecoder decoder(encoding.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (!decoder.isValid())
            return std::unexpected(readingError(DocumentType::html));
        source = decoder.decode(bytes);
        if (decoder.hasError())
            return std::unexpected(readingError(DocumentType::html));
    }
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    // Binary data is no HTML document.
    if (source.contains(QChar(0)))
        return std::unexpected(readingError(DocumentType::html));
    // Pairs go first; replacing single returns first would turn a pair into two newlines and so
    // add an empty paragraph in preserved text.
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(u'\r', u'\n');
    Reader reader(std::move(source), fonts);
    return reader.run();
}

}  // namespace vm::styled
