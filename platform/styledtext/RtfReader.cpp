// RTF reader: a single pass over the bytes with an explicit group stack, so that no input
// can exhaust the call stack; group depth and picture data are bounded. Every numeric
// parameter is clamped to a range that suits its control word, so no sum or negation of
// parameters can overflow.
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/styledtext/RtfShared.h"
#include "platform/styledtext/StyledDocument.h"
#include "platform/styledtext/StyledRuns.h"

namespace vm::styled {

namespace {

// run() refuses the whole document when a '{' would open group 513; it does not drop the extra
// group and go on.
constexpr int kMaxGroupDepth = 512;

// A parameter saturates here while its digits are read; every range below lies within it.
constexpr qint64 kParameterCeiling = 1'000'000'000'000'000;
// Lengths and other measures (twips, twentieths, thousandths): a million points either way.
constexpr qint64 kMaxMeasure = 20'000'000;
// Font sizes and baseline shifts in half-points, and superscript levels.
constexpr qint64 kMaxHalfPoints = 32'000;
// Font and colour numbers, list identifiers, code pages: any int.
constexpr qint64 kMinIdentifier = std::numeric_limits<int>::min();
constexpr qint64 kMaxIdentifier = std::numeric_limits<int>::max();
// Once this many character states have their attribute set remembered, the memo starts over.
constexpr qsizetype kMaxRememberedCharStates = 65'536;

// Where the current group's content goes. A nested group inherits the value, and both appendText()
// and textBytes() choose by it whether characters reach the body, go to m_collector, are parsed as
// table data or are dropped. controlWord() also uses it to decide which words mean anything, so a
// new value needs a branch in each of them.
enum class Dest {
    text,
    skip,
    fontTable,
    colorTable,
    expandedColorTable,
    listTable,
    list,
    listLevel,
    levelMarker,
    listOverrideTable,
    listOverride,
    overrideLevel,
    fieldInstruction,
    picture,
    object,
    nextGraphic,
};

// Character formatting as the control words leave it. Each group holds its own copy, so closing a
// group restores the outer formatting. It is also the key of m_charSets, so a new field must take
// part in equality and, if it often differs, in qHash(). Colours are table indexes, and zero or
// less means no colour.
struct CharState {
    int font = -1;  // -1: the document's default font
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
    // Stays empty when the width is zero, so that no stroke attribute is written; kern below
    // differs, because an explicit zero there is kept as an attribute.
    std::optional<int> strokeWidth;  // twentieths
    std::optional<double> kern;      // points
    int baselineHalfPoints = 0;
    int superscript = 0;
    bool shadow = false;
    int shadowX = 0, shadowY = 0, shadowRadius = 0, shadowColor = 0;
    std::optional<int> obliqueness;  // thousandths
    std::optional<int> expansion;    // thousandths
    std::optional<QString> link;

    bool operator==(const CharState&) const = default;
};

// Must give equal hashes for states that compare equal. Adding 0.0 to the kern turns a negative
// zero into a positive one, since the two compare equal but need not hash alike. An absent
// optional hashes like a zero one; that only makes a collision, which operator== resolves.
size_t qHash(const CharState& s, size_t seed = 0) {
    seed = qHashMulti(seed, s.font, s.halfPoints, s.bold, s.italic, s.underline, s.strike, s.foreground,
                      s.background, s.underlineColor, s.strikeColor, s.strokeColor);
    seed = qHashMulti(seed, s.strokeWidth.value_or(0), s.kern.value_or(0) + 0.0, s.baselineHalfPoints,
                      s.superscript, s.shadow, s.shadowX, s.shadowY, s.shadowRadius, s.shadowColor);
    return qHashMulti(seed, s.obliqueness.value_or(0), s.expansion.value_or(0), s.link.value_or(QString()));
}

// Paragraph formatting, copied from group to group like CharState. Lengths stay in the integer
// units of the control words, so states can be compared exactly; currentParagraphStyle() converts
// them to points.
struct ParaState {
    int alignment = int(TextAlignment::natural);
    // -1 is natural, 0 left to right and 1 right to left.
    int direction = -1;
    int firstIndent = 0, leftIndent = 0, rightIndent = 0;  // twips
    int spaceBefore = 0, spaceAfter = 0;
    int leading = 0, minimumHeight = 0, maximumHeight = 0;
    // 360 means one and a half lines, because currentParagraphStyle() divides by 240.
    int lineMultiple = 0;  // 240ths
    int hyphenation = 0;   // hundredths
    int defaultTab = 0;    // twips
    QList<TextTab> tabs;
    // The tab kind words come before the position they apply to, so the kind waits here until \tx
    // uses it and resets it.
    int pendingTabAlignment = int(TextAlignment::left);
    bool pendingDecimalTab = false;
    int list = 0;
    int level = 0;
    bool inTable = false;

    bool operator==(const ParaState&) const = default;
};

// One open brace level. pushGroup() copies the destination, both formatting states and uc from the
// parent, but startsDest and fieldLink begin fresh.
struct Group {
    Dest dest = Dest::text;
    // True only on the group in which beginDest() ran. Nested groups share dest but leave this
    // false, so finishDest() runs once, when the destination's own group closes.
    bool startsDest = false;
    CharState ch;
    ParaState para;
    int uc = 1;
    std::optional<QString> fieldLink;  // on the group that holds a \field
};

struct FontEntry {
    QString name;
    int charset = 0;
};

// When marker is empty, listsFor() makes the marker format from nfc instead.
struct ListLevelDef {
    int start = 1;
    int nfc = 0;
    std::optional<QString> marker;
};

struct ListDef {
    qint64 id = 0;
    QList<ListLevelDef> levels;
};

// Links the number used by \ls in paragraphs to a list. starts is indexed by level, and an empty
// entry keeps the starting number of the list itself.
struct OverrideDef {
    qint64 listId = 0;
    int ls = 0;
    QList<std::optional<int>> starts;
};

// Holds the whole state of one read and is meant to be run once. It keeps pointers into the bytes
// and a reference to the font index, so both must outlive it. Text is gathered in m_text, while
// m_runs and m_paraRuns record the offsets at which attributes and paragraph styles change;
// finish() joins them.
class Reader {
public:
    Reader(const QByteArray& bytes, const FontIndex& fonts)
        : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()), m_fonts(fonts) {}

    Result<AttributedString> run();
    // The font table's names in the order of their font numbers.
    QStringList fontTableNames() const;

private:
    // Needs an open group. That holds throughout the main loop, because run() accepts only input
    // whose first byte after whitespace is '{' and stops once the stack empties.
    Group& g() { return m_stack.back(); }
    bool inTextDest() const { return m_stack.back().dest == Dest::text; }

    void pushGroup();
    void popGroup();
    void finishDest(Group& group);
    void controlWord(std::string_view word, bool hasParam, qint64 param);
    void unicodeCharacter(bool hasParam, qint64 param);
    void controlSymbol(char c);
    void textBytes(const char* begin, const char* end);
    void appendText(QStringView text);
    // Body text in the current attributes, or in the attribute set `set` when one is given.
    void appendBody(QStringView text, qsizetype set = -1);
    void appendChar(char16_t c) { appendText(QStringView(&c, 1)); }
    void flushBytes();
    int currentCodePage() const;
    // Pending bytes are decoded first, since they belong before the line break.
    void paragraphEnd() {
        flushBytes();
        appendChar(u'\n');
    }
    // Redirects the current group, not a new one: the destination word stands inside the group it
    // governs.
    void beginDest(Dest dest) {
        g().dest = dest;
        g().startsDest = true;
        // A skipped group inside a collecting one ({\*\falt …} after a font's name, a
        // data field inside a field instruction) leaves what was collected alone.
        if (dest != Dest::skip)
            m_collector.clear();
    }

    qsizetype currentAttributeSet();
    ParagraphStyle currentParagraphStyle();
    // The font or colour table changed: what was derived from them is derived again.
    void tablesChanged() {
        // m_fontCache is left alone, because its keys hold the resolved font number and so survive
        // a change of colours or default font. commitFontEntry(), which changes what a number
        // means, clears it itself.
        m_charSets.clear();
        m_charDirty = true;
        m_paraKnown = false;
    }
    std::optional<Color> colorAt(int index) const;
    Font fontFor(const CharState& ch);
    void commitFontEntry();
    void commitColorEntry();
    QList<TextList> listsFor(int ls, int level) const;
    AttributedString finish();

    const char* m_p;
    const char* m_end;
    const FontIndex& m_fonts;
    std::vector<Group> m_stack;
    bool m_done = false;
    bool m_sawRoot = false;

    // Document.
    int m_codePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fontTable;
    int m_fontNumber = 0;
    int m_fontCharset = 0;
    // Position is the colour number, so an entry without a colour is still stored, as an empty
    // optional.
    QList<std::optional<Color>> m_colors;
    QList<std::optional<Color>> m_expandedColors;
    bool m_hasExpanded = false;
    // Components of the colour being read; -1 means not given since the last ';', which tells an
    // empty entry from black.
    int m_red = -1, m_green = -1, m_blue = -1;
    Color::Space m_expandedSpace = Color::Space::sRGB;
    QList<int> m_expandedComponents;
    QList<ListDef> m_lists;
    QList<OverrideDef> m_overrides;
    QHash<qint64, qsizetype> m_listById;   // the last list read with each identifier
    QHash<int, qsizetype> m_overrideByLs;  // the last override read with each number

    // Destination text (font names, markers, field instructions, picture data).
    QString m_collector;
    // A buffer reused for each ASCII run, to avoid a new string every time.
    QString m_scratch;
    QByteArray m_pictureHex;
    int m_ucSkip = 0;
    // Encoded bytes waiting to be decoded together. A two-byte character may arrive as two \'hh
    // escapes, or as an escape and a plain character, so bytes cannot be decoded one at a time.
    // They must be flushed before anything that changes the font or the group.
    QByteArray m_pendingBytes;
    bool m_dropNextNotSign = false;

    // Output.
    QString m_text;
    StyledRuns m_runs;
    std::vector<std::pair<qsizetype, qsizetype>> m_paraRuns;  // start, paragraph style
    // Set when m_currentSet may no longer match the state of the current group. The set is looked
    // up only when text arrives, so a series of formatting words with no text between them costs
    // one lookup.
    bool m_charDirty = true;
    bool m_paraDirty = true;
    qsizetype m_currentSet = -1;
    QHash<CharState, qsizetype> m_charSets;  // the attribute set of each character state met
    qsizetype m_currentPara = -1;
    ParaState m_currentParaState;  // the state m_currentPara was made from
    bool m_paraKnown = false;
    QHash<quint64, Font> m_fontCache;
    // Owns the decoders; m_decoderByPage only points to them. The unique_ptr keeps each address
    // fixed while the vector grows.
    std::vector<std::unique_ptr<QStringDecoder>> m_decoders;
    QHash<int, QStringDecoder*> m_decoderByPage;
};

// The flush comes before the push, so that waiting bytes are decoded with the font and destination
// of the outer group.
void Reader::pushGroup() {
    flushBytes();
    m_ucSkip = 0;
    if (m_stack.empty()) {
        m_stack.push_back(Group{});
        return;
    }
    // The copy is finished before push_back, which may move the stack's storage and leave this
    // reference dangling.
    const Group& parent = m_stack.back();
    Group next;
    next.dest = parent.dest;
    next.ch = parent.ch;
    next.para = parent.para;
    next.uc = parent.uc;
    m_stack.push_back(std::move(next));
}

// The order matters: bytes are flushed while the group's font still holds, and finishDest() runs
// before the pop because it reads both the closing group and its parent, at size - 2.
void Reader::popGroup() {
    flushBytes();
    m_ucSkip = 0;
    Group& group = m_stack.back();
    if (group.startsDest)
        finishDest(group);
    m_stack.pop_back();
    // The parent's formatting is in force again and may differ. If it does not, m_charSets and the
    // comparison in appendBody() find the earlier result without building it anew.
    m_charDirty = true;
    m_paraDirty = true;
    // The root group has closed, so run() stops and whatever follows it is ignored.
    if (m_stack.empty())
        m_done = true;
}

// Delivers what a destination collected, once its own group closes. All destinations but skip end
// by clearing m_collector.
void Reader::finishDest(Group& group) {
    switch (group.dest) {
        // Returns without clearing, for the reason given in beginDest(): the text in m_collector
        // may belong to an enclosing destination.
        case Dest::skip:
            return;
        case Dest::fontTable:
            // Catches a last font whose name had no closing ';'. For earlier fonts the next \f
            // does the same in controlWord().
            if (!m_collector.trimmed().isEmpty())
                commitFontEntry();
            break;
        case Dest::levelMarker:
            // The level being described is always the last one of the last list, as controlWord()
            // only appends.
            if (!m_lists.isEmpty() && !m_lists.back().levels.isEmpty())
                m_lists.back().levels.back().marker = m_collector;
            break;
        case Dest::fieldInstruction: {
            // HYPERLINK "target" with optional switches; the link goes to the \field group.
            const QString instruction = m_collector.trimmed();
            if (instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) &&
                m_stack.size() >= 2) {
                // 9 is the length of "HYPERLINK".
                QString rest = instruction.mid(9).trimmed();
                QString target;
                if (rest.startsWith(u'"')) {
                    const qsizetype close = rest.indexOf(u'"', 1);
                    // For "abc" with its quotes, close is 4, so mid(1, 3) gives abc. Without a
                    // closing quote, the length -1 takes the rest of the string.
                    target = rest.mid(1, close < 0 ? -1 : close - 1);
                } else {
                    target = rest.section(u' ', 0, 0);
                }
                // The instruction group is about to be popped, so the target is left on the
                // parent, where the sibling \fldrslt group finds it.
                m_stack[m_stack.size() - 2].fieldLink = target;
            }
            break;
        }
        case Dest::picture:
        case Dest::object:
        case Dest::nextGraphic: {
            TextAttachment attachment;
            if (group.dest == Dest::picture)
                attachment.contents = QByteArray::fromHex(m_pictureHex);
            if (group.dest == Dest::nextGraphic)
                attachment.fileName = m_collector.trimmed();
            m_pictureHex.clear();
            // A graphic enters the body only if the surrounding group is body text; one inside a
            // skipped or collecting group leaves no character.
            if (m_stack.size() >= 2 && m_stack[m_stack.size() - 2].dest == Dest::text) {
                // The graphic keeps the formatting in force, such as font and link, and adds the
                // attachment to it. The closing group is still on the stack, so its own character
                // state is the one used.
                Attributes attributes = m_runs.attributes(currentAttributeSet());
                attributes.insert(attr::attachment, attachment);
                appendBody(QStringView(u"\uFFFC"), m_runs.addAttributes(attributes));
                // The character that stands for the graphic follows the group; it is dropped.
                m_dropNextNotSign = group.dest == Dest::nextGraphic;
            }
            break;
        }
        default:
            break;
    }
    m_collector.clear();
}

// Turns a font's charset number into a code page. 0 and 1, like any number not listed, fall back
// to the document's code page; 128, for example, gives 932.
int codePageOfCharset(int charset, int fallback) {
    switch (charset) {
        case 0:
        case 1:
            return fallback;
        case 2:
            return 1252;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return fallback;
    }
}

// Names the decoder for QStringDecoder. Whether Qt can supply it depends on how Qt was built, so
// flushBytes() still checks isValid(). A code page not known here is read as windows-1252.
const char* decoderName(int codePage) {
    switch (codePage) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 874:
            return "windows-874";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 10000:
            return "macintosh";
        case 65001:
            return "UTF-8";
        default:
            // The page number indexes the table directly: 1252 - 1250 = 2 picks the third name.
            // The order of the names must not change.
            if (codePage >= 1250 && codePage <= 1258) {
                static const char* names[] = {"windows-1250", "windows-1251", "windows-1252",
                                              "windows-1253", "windows-1254", "windows-1255",
                                              "windows-1256", "windows-1257", "windows-1258"};
                return names[codePage - 1250];
            }
            return "windows-1252";
    }
}

bool isDoubleByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// Meaningful only for the double-byte pages. In 932 the bytes 0xA0 to 0xDF lie between the two
// lead ranges and do not start a pair; the other pages have one unbroken range.
bool isLeadByte(int codePage, unsigned char b) {
    if (codePage == 932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

// True when the bytes end inside a two-byte character.
bool endsInsideCharacter(int codePage, const QByteArray& bytes) {
    if (!isDoubleByteCodePage(codePage))
        return false;
    // Walks from the start, because a trail byte can have the same value as a lead byte and the
    // last byte alone tells nothing. In page 932, 0x83 alone moves i to 2, past the size of 1, so
    // a trail byte is missing; 0x83 0x41 ends at exactly 2.
    qsizetype i = 0;
    while (i < bytes.size()) i += isLeadByte(codePage, uchar(bytes[i])) ? 2 : 1;
    return i > bytes.size();
}

// Picks the code page for the pending bytes.
int Reader::currentCodePage() const {
    const Group& group = m_stack.back();
    // The entry being read is not in m_fontTable yet, so its charset comes from the field that
    // \fcharset fills.
    if (group.dest == Dest::fontTable)
        return codePageOfCharset(m_fontCharset, m_codePage);
    const int font = group.ch.font >= 0 ? group.ch.font : m_defaultFont;
    auto it = m_fontTable.constFind(font);
    // A font missing from the table counts as charset 0 and so uses the document's code page.
    return codePageOfCharset(it == m_fontTable.constEnd() ? 0 : it->charset, m_codePage);
}

// Decodes the pending bytes and sends the result through appendText(), so it lands in the body or
// in m_collector like other text. It does nothing when no bytes wait, so it can be called freely
// before any change of state.
void Reader::flushBytes() {
    if (m_pendingBytes.isEmpty())
        return;
    const int page = currentCodePage();
    // A reference into the hash: a page met for the first time gets a null entry, which is filled
    // just below and reused from then on.
    QStringDecoder*& decoder = m_decoderByPage[page];
    if (!decoder) {
        m_decoders.push_back(std::make_unique<QStringDecoder>(decoderName(page)));
        decoder = m_decoders.back().get();
    }
    // The decoder is shared by all runs in this page; half a character left by one run must not
    // spoil the next.
    decoder->resetState();
    QString decoded =
        decoder->isValid() ? decoder->decode(m_pendingBytes) : QString::fromLatin1(m_pendingBytes);
    // Cleared before the text is passed on, so the same bytes cannot be decoded twice.
    m_pendingBytes.clear();
    appendText(decoded);
}

// Index 0 stands for no explicit colour, and the caller then leaves the attribute out. An expanded
// entry wins over the plain one with the same number; if it is empty or absent, the plain table
// answers.
std::optional<Color> Reader::colorAt(int index) const {
    if (index <= 0)
        return std::nullopt;
    if (m_hasExpanded && index < m_expandedColors.size() && m_expandedColors[index])
        return m_expandedColors[index];
    if (index < m_colors.size())
        return m_colors[index];
    return std::nullopt;
}

Font Reader::fontFor(const CharState& ch) {
    const int number = ch.font >= 0 ? ch.font : m_defaultFont;
    // The font number fills the upper 32 bits, the size the bits from 2 to 31, and bold and italic
    // bits 1 and 0. Font 1 at 24 half-points in bold gives (1 << 32) | 96 | 2. Sizes are limited
    // to kMaxHalfPoints, so none is cut off by the mask.
    const quint64 key = (quint64(quint32(number)) << 32) |
                        (quint64(quint32(ch.halfPoints) & 0x3FFFFFFF) << 2) | (ch.bold ? 2u : 0u) |
                        (ch.italic ? 1u : 0u);
    if (auto it = m_fontCache.constFind(key); it != m_fontCache.constEnd())
        return it.value();
    const double size = ch.halfPoints / 2.0;
    // A number missing from the table gets the default RTF font; a number that is present is
    // looked up by name, which may yield a placeholder.
    auto entry = m_fontTable.constFind(number);
    Font font = entry == m_fontTable.constEnd() ? FontIndex::convertedToSize(defaultRTFFont(m_fonts), size)
                                                : m_fonts.fontOrPlaceholder(entry->name, size);
    // Traits are only added. A table font that is bold by itself stays bold even where \b is off.
    font = m_fonts.convertedToTraits(font, ch.bold || font.isBold(), ch.italic || font.isItalic());
    m_fontCache.insert(key, font);
    return font;
}

// Returns the index in m_runs of the attributes for the current character state. There are three
// steps, cheapest first: the last result if nothing changed, the memo, and at last building the
// set. The group stack must not be empty.
qsizetype Reader::currentAttributeSet() {
    if (!m_charDirty)
        return m_currentSet;
    m_charDirty = false;
    const CharState& ch = g().ch;
    if (auto known = m_charSets.constFind(ch); known != m_charSets.constEnd())
        return m_currentSet = known.value();
    Attributes a;
    a.insert(attr::font, fontFor(ch));
    if (auto c = colorAt(ch.foreground))
        a.insert(attr::foregroundColor, *c);
    if (auto c = colorAt(ch.background))
        a.insert(attr::backgroundColor, *c);
    // Attributes at their default are left out, not stored as zero.
    if (ch.underline != 0)
        a.insert(attr::underlineStyle, Number(ch.underline));
    if (ch.strike != 0)
        a.insert(attr::strikethroughStyle, Number(ch.strike));
    if (auto c = colorAt(ch.underlineColor))
        a.insert(attr::underlineColor, *c);
    if (auto c = colorAt(ch.strikeColor))
        a.insert(attr::strikethroughColor, *c);
    if (auto c = colorAt(ch.strokeColor))
        a.insert(attr::strokeColor, *c);
    if (ch.strokeWidth)
        a.insert(attr::strokeWidth, Number(*ch.strokeWidth / 20.0));
    // An explicit kern of zero is written, unlike a zero stroke width, because \expndtw0 sets the
    // optional.
    if (ch.kern)
        a.insert(attr::kern, Number(*ch.kern));
    if (ch.baselineHalfPoints != 0)
        a.insert(attr::baselineOffset, Number(ch.baselineHalfPoints / 2.0));
    if (ch.superscript != 0)
        a.insert(attr::superscript, Number(ch.superscript));
    if (ch.obliqueness)
        a.insert(attr::obliqueness, Number(*ch.obliqueness / 1000.0));
    if (ch.expansion)
        a.insert(attr::expansion, Number(*ch.expansion / 1000.0));
    if (ch.shadow) {
        a.insert(attr::shadow, Shadow{ch.shadowX / 20.0, ch.shadowY / 20.0, ch.shadowRadius / 20.0,
                                      colorAt(ch.shadowColor)});
    }
    if (ch.link)
        a.insert(attr::link, Url{*ch.link});
    m_currentSet = m_runs.addAttributes(a);
    // Forgetting the memo costs only repeated work. Indexes already handed out refer to sets held
    // by m_runs and stay valid.
    if (m_charSets.size() >= kMaxRememberedCharStates)
        m_charSets.clear();
    m_charSets.insert(ch, m_currentSet);
    return m_currentSet;
}

// Builds the nesting that a paragraph style names: one TextList for each level from the outermost
// down to the paragraph's own. Level 2 gives three entries.
QList<TextList> Reader::listsFor(int ls, int level) const {
    QList<TextList> out;
    if (ls <= 0)
        return out;
    const auto overrideAt = m_overrideByLs.constFind(ls);
    const OverrideDef* override =
        overrideAt == m_overrideByLs.constEnd() ? nullptr : &m_overrides[*overrideAt];
    // Without an override entry, the number from \ls is tried as a list identifier itself.
    const qint64 listId = override ? override->listId : ls;
    const auto listAt = m_listById.constFind(listId);
    if (listAt == m_listById.constEnd())
        return out;
    const ListDef* list = &m_lists[*listAt];
    // Lists have at most nine levels, and controlWord() stores no more than that either.
    level = std::clamp(level, 0, 8);
    for (int i = 0; i <= level; ++i) {
        // A level the table does not describe gets the defaults: start at 1, nfc 0 and no marker
        // of its own.
        ListLevelDef def = i < list->levels.size() ? list->levels[i] : ListLevelDef{};
        TextList textList;
        textList.markerFormat = def.marker ? *def.marker : markerFormatOfNumberFormat(def.nfc);
        textList.startingItemNumber = def.start;
        if (override && i < override->starts.size() && override->starts[i]) {
            textList.startingItemNumber = *override->starts[i];
        }
        out.append(textList);
    }
    return out;
}

// Converts the current ParaState to a style in points. The result also depends on the list tables,
// so their changes must clear m_paraKnown even if ParaState itself stays equal.
ParagraphStyle Reader::currentParagraphStyle() {
    const ParaState& p = g().para;
    ParagraphStyle s;
    s.alignment = p.alignment;
    s.baseWritingDirection = p.direction;
    s.headIndent = p.leftIndent / 20.0;
    // RTF gives the first line relative to the left indent, the style wants it absolute.
    // \li720\fi-360 gives a head indent of 36 points and a first line at 18.
    s.firstLineHeadIndent = (p.leftIndent + p.firstIndent) / 20.0;
    // The right indent turns into a negative tail indent: \ri720 becomes -36. Zero or a negative
    // value gives 0.
    s.tailIndent = p.rightIndent > 0 ? -p.rightIndent / 20.0 : 0.0;
    s.paragraphSpacingBefore = p.spaceBefore / 20.0;
    s.paragraphSpacing = p.spaceAfter / 20.0;
    s.lineSpacing = p.leading / 20.0;
    s.minimumLineHeight = p.minimumHeight / 20.0;
    s.maximumLineHeight = p.maximumHeight / 20.0;
    s.lineHeightMultiple = p.lineMultiple / 240.0;
    s.hyphenationFactor = float(p.hyphenation / 100.0);
    s.defaultTabInterval = p.defaultTab / 20.0;
    s.tabStops = p.tabs;
    s.textLists = listsFor(p.list, p.level);
    if (p.inTable)
        s.textBlocks = {TextBlock{}};
    return s;
}

// The gate for all decoded text. It goes to the body, to m_collector, or nowhere, depending on the
// current destination.
void Reader::appendText(QStringView text) {
    if (text.isEmpty())
        return;
    switch (g().dest) {
        case Dest::text:
            break;
        case Dest::fontTable:
        case Dest::levelMarker:
        case Dest::fieldInstruction:
        case Dest::nextGraphic:
            m_collector += text;
            return;
        default:
            return;
    }
    QStringView view = text;
    // The flag is spent on the next body text, whether or not that begins with the expected
    // character, so it cannot eat one further on.
    if (m_dropNextNotSign) {
        m_dropNextNotSign = false;
        // Written as "¬" in the document's code page, or as the replacement character itself.
        if (view.front() == u'\u00AC' || view.front() == attachmentCharacter)
            view = view.mid(1);
        if (view.isEmpty())
            return;
    }
    appendBody(view);
}

// Appends to the body after recording any change of paragraph style or attributes at the current
// end of m_text. The runs must be recorded before the append, because that offset is where the new
// text starts.
void Reader::appendBody(QStringView text, qsizetype set) {
    if (m_paraDirty) {
        m_paraDirty = false;
        const ParaState& para = g().para;
        // Closing a group marks the paragraph dirty even when nothing changed; comparing the state
        // avoids building the same style again.
        if (!m_paraKnown || !(para == m_currentParaState)) {
            const qsizetype style = m_runs.addParagraphStyle(currentParagraphStyle());
            m_currentParaState = para;
            m_paraKnown = true;
            if (style != m_currentPara) {
                m_currentPara = style;
                m_paraRuns.emplace_back(m_text.size(), style);
            }
        }
    }
    // A given set holds for this text only. Marking the characters dirty makes the next text set
    // its own attributes again, or the attachment would spread to it.
    if (set >= 0) {
        m_runs.setAttributes(m_text.size(), set);
        m_charDirty = true;
    } else if (m_charDirty) {
        m_runs.setAttributes(m_text.size(), currentAttributeSet());
    }
    m_text.append(text);
}

// Takes a stretch of raw bytes free of braces, backslashes and line breaks. For body and collected
// text it splits them into fallback bytes to skip, bytes to decode, and plain ASCII runs.
void Reader::textBytes(const char* begin, const char* end) {
    const Dest dest = g().dest;
    if (dest == Dest::picture) {
        // Everything but hex digits, such as spaces in the dump, is dropped, and the digits of all
        // stretches join up until finishDest() converts them.
        for (const char* q = begin; q < end; ++q) {
            if (std::isxdigit(uchar(*q)))
                m_pictureHex.append(*q);
        }
        return;
    }
    if (dest == Dest::skip || dest == Dest::object)
        return;
    if (dest == Dest::colorTable || dest == Dest::expandedColorTable) {
        // Only the separators count here; the components arrive as control words before them.
        for (const char* q = begin; q < end; ++q) {
            if (*q == ';')
                commitColorEntry();
        }
        return;
    }
    const char* q = begin;
    while (q < end) {
        // Each byte counts as one fallback character.
        if (m_ucSkip > 0) {
            --m_ucSkip;
            ++q;
            continue;
        }
        if (dest == Dest::fontTable && *q == ';') {
            // Flushed first, so the last bytes of the name are in m_collector when the entry is
            // stored.
            flushBytes();
            commitFontEntry();
            ++q;
            continue;
        }
        const unsigned char b = uchar(*q);
        // In page 932, 0x83 followed by 0x41 is one character: the second byte looks like the
        // letter A, but endsInsideCharacter() is true for what waits, so it joins the first.
        if (b >= 0x80 || !m_pendingBytes.isEmpty()) {
            // Part of a multi-byte character in the code page, or its trail byte.
            if (b < 0x80 && !endsInsideCharacter(currentCodePage(), m_pendingBytes)) {
                // q stays where it is. With nothing pending now, the next turn handles this byte
                // as plain ASCII.
                flushBytes();
                continue;
            }
            m_pendingBytes.append(char(b));
            ++q;
            continue;
        }
        // The run stops at ';' so that the font table check above sees it. In body text, "a;b" is
        // passed on as the three runs "a", ";" and "b".
        const char* run = q;
        while (q < end && uchar(*q) < 0x80 && *q != ';' && m_ucSkip == 0) ++q;
        if (q == run) {
            // A ';' outside the font table is text.
            ++q;
        }
        m_scratch.resize(q - run);
        for (qsizetype i = 0; i < q - run; ++i) m_scratch[i] = QLatin1Char(run[i]);
        appendText(m_scratch);
    }
}

// Stores the name gathered so far under the current number and charset. A number that is defined
// again replaces the earlier entry.
void Reader::commitFontEntry() {
    QString name = m_collector.trimmed();
    m_collector.clear();
    // A plain ';' never reaches m_collector in the font table, but an escaped one such as \'3b
    // does.
    if (name.endsWith(u';'))
        name.chop(1);
    m_fontTable.insert(m_fontNumber, FontEntry{name.trimmed(), m_fontCharset});
    m_fontCache.clear();
    tablesChanged();
}

// Closes one entry of whichever colour table the current group is reading.
void Reader::commitColorEntry() {
    if (g().dest == Dest::colorTable) {
        // With no component given, the entry is empty but still takes up its number. If at least
        // one is given, the missing ones count as 0: \blue255 alone is pure blue.
        if (m_red < 0 && m_green < 0 && m_blue < 0) {
            m_colors.append(std::nullopt);
        } else {
            m_colors.append(Color::srgb(std::max(m_red, 0) / 255.0, std::max(m_green, 0) / 255.0,
                                        std::max(m_blue, 0) / 255.0));
        }
        m_red = m_green = m_blue = -1;
    } else {
        // Components are in hundred-thousandths, so \c50000 is 0.5. Gray needs one value and the
        // other spaces three; one more is the alpha, which is otherwise 1.
        const QList<int>& c = m_expandedComponents;
        std::optional<Color> color;
        if (m_expandedSpace == Color::Space::gray && !c.isEmpty()) {
            color = Color::gray(c[0] / 100000.0, c.size() > 1 ? c[1] / 100000.0 : 1.0);
        } else if (c.size() >= 3) {
            color = Color{
                m_expandedSpace,
                {c[0] / 100000.0, c[1] / 100000.0, c[2] / 100000.0, c.size() > 3 ? c[3] / 100000.0 : 1.0},
                {}};
        }
        // Appended even when too few components came, so that later colours keep their numbers;
        // colorAt() then falls back to the plain table.
        m_expandedColors.append(color);
        m_expandedComponents.clear();
        // Each entry names its own space, so the next one starts from the default.
        m_expandedSpace = Color::Space::sRGB;
    }
    tablesChanged();
}

void Reader::controlSymbol(char c) {
    switch (c) {
        case '\\':
        case '{':
        case '}':
            flushBytes();
            // An escaped brace or backslash counts as one fallback character.
            if (m_ucSkip > 0) {
                --m_ucSkip;
                return;
            }
            appendChar(char16_t(uchar(c)));
            return;
        case '~':
            appendChar(u'\u00A0');
            return;
        case '-':
            appendChar(u'\u00AD');
            return;
        case '_':
            appendChar(u'\u2011');
            return;
        case '\n':
        case '\r':
            // A backslash before a line break ends the paragraph, like \par, but only in body
            // text.
            if (inTextDest())
                paragraphEnd();
            return;
        case '\t':
            appendChar(u'\t');
            return;
        default:
            return;
    }
}

void Reader::unicodeCharacter(bool hasParam, qint64 param) {
    // \uN is one UTF-16 code unit, written signed or not. Without a number in that range
    // there is no character, and so no fallback to skip either.
    if (!hasParam || param < -32768 || param > 65535)
        return;
    // A negative number is the signed form: -10179 + 65536 = 55357, the high surrogate 0xD83D.
    const QChar c(char16_t(param < 0 ? param + 65536 : param));
    Group& group = g();
    switch (group.dest) {
        case Dest::text:
            flushBytes();
            appendChar(c.unicode());
            break;
        case Dest::fontTable:
        case Dest::levelMarker:
        case Dest::fieldInstruction:
        case Dest::nextGraphic:
            m_collector.append(c);
            break;
        default:
            return;
    }
    // Reached only when the character was kept; where it is dropped, nothing is counted for
    // skipping.
    m_ucSkip = group.uc;
}

// Works in three stages, and their order matters. Destination words are recognised wherever they
// stand, then the current destination claims the words of its own tables, and only body text gets
// as far as the formatting words. A word that nothing recognises has no effect.
void Reader::controlWord(std::string_view word, bool hasParam, qint64 param) {
    // The commonest word of all: a character outside ASCII.
    if (word == "u")
        return unicodeCharacter(hasParam, param);
    Group& group = g();
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || param != 0;
    // Without a number param is 0, so a bare \cf selects colour 0.
    auto clamped = [&](qint64 low, qint64 high) { return int(std::clamp(param, low, high)); };
    const int id = clamped(kMinIdentifier, kMaxIdentifier);
    const int measure = clamped(-kMaxMeasure, kMaxMeasure);
    auto is = [&](std::string_view w) { return word == w; };

    // Destinations.
    if (is("fonttbl"))
        return beginDest(Dest::fontTable);
    if (is("colortbl"))
        return beginDest(Dest::colorTable);
    if (is("expandedcolortbl")) {
        m_hasExpanded = true;
        return beginDest(Dest::expandedColorTable);
    }
    if (is("listtable"))
        return beginDest(Dest::listTable);
    if (is("listoverridetable"))
        return beginDest(Dest::listOverrideTable);
    if (is("pict")) {
        m_pictureHex.clear();
        return beginDest(Dest::picture);
    }
    if (is("object"))
        return beginDest(Dest::object);
    if (is("NeXTGraphic"))
        return beginDest(Dest::nextGraphic);
    if (is("fldinst"))
        return beginDest(Dest::fieldInstruction);
    if (is("fldrslt")) {
        // The link becomes part of the result group's character state, so nested groups inherit it
        // and it ends when the group closes.
        if (m_stack.size() >= 2 && m_stack[m_stack.size() - 2].fieldLink) {
            group.ch.link = m_stack[m_stack.size() - 2].fieldLink;
            m_charDirty = true;
        }
        group.dest = Dest::text;
        return;
    }
    // These words leave the destination as it is, so what their groups hold is treated like the
    // content around them.
    if (is("listtext") || is("field") || is("shppict"))
        return;
    if (is("info") || is("stylesheet") || is("header") || is("footer") || is("headerl") || is("headerr") ||
        is("footerl") || is("footerr") || is("footnote") || is("nonshppict") || is("pn") || is("xe") ||
        is("tc") || is("bkmkstart") || is("bkmkend") || is("themedata") || is("colorschememapping") ||
        is("latentstyles") || is("datastore") || is("generator") || is("rsidtbl") || is("mmathPr") ||
        is("filetbl") || is("revtbl") || is("pgdsctbl") || is("userprops")) {
        return beginDest(Dest::skip);
    }

    const Dest dest = group.dest;
    if (dest == Dest::skip || dest == Dest::object)
        return;
    if (dest == Dest::picture) {
        if (is("bin") && hasParam && param > 0) {
            // Raw bytes may contain braces and backslashes, which must not be parsed, so the read
            // position jumps over them. The count is held to what remains of the input.
            m_p += std::min<qint64>(param, m_end - m_p);
        }
        return;
    }
    if (dest == Dest::fontTable) {
        if (is("f")) {
            // A new \f shows that the previous entry ended, even if no ';' closed it.
            if (!m_collector.trimmed().isEmpty())
                commitFontEntry();
            m_collector.clear();
            m_fontNumber = id;
            // A charset must not carry over to a font that names none.
            m_fontCharset = 0;
        } else if (is("fcharset")) {
            m_fontCharset = id;
        }
        return;
    }
    if (dest == Dest::colorTable) {
        if (is("red"))
            m_red = clamped(0, 255);
        if (is("green"))
            m_green = clamped(0, 255);
        if (is("blue"))
            m_blue = clamped(0, 255);
        return;
    }
    if (dest == Dest::expandedColorTable) {
        if (is("cssrgb"))
            m_expandedSpace = Color::Space::sRGB;
        if (is("csgenericrgb"))
            m_expandedSpace = Color::Space::calibratedRGB;
        if (is("csdevicergb"))
            m_expandedSpace = Color::Space::deviceRGB;
        if (is("csgray"))
            m_expandedSpace = Color::Space::gray;
        if (is("c") && hasParam)
            m_expandedComponents.append(measure);
        return;
    }
    if (dest == Dest::listTable || dest == Dest::list || dest == Dest::listLevel) {
        m_paraKnown = false;  // paragraph styles name the lists
        if (is("list")) {
            m_lists.append(ListDef{});
            // Set directly, not through beginDest(): these groups collect no text and have nothing
            // to deliver when they close.
            group.dest = Dest::list;
        } else if (is("listlevel")) {
            if (!m_lists.isEmpty() && m_lists.back().levels.size() < 9)
                m_lists.back().levels.append(ListLevelDef{});
            group.dest = Dest::listLevel;
        } else if (is("listid") && !m_lists.isEmpty()) {
            m_lists.back().id = id;
            // An index is stored, not a pointer, because m_lists may move its elements as it
            // grows.
            m_listById.insert(id, m_lists.size() - 1);
        } else if (is("levelstartat") && !m_lists.isEmpty() && !m_lists.back().levels.isEmpty()) {
            m_lists.back().levels.back().start = id;
        } else if (is("levelnfc") && !m_lists.isEmpty() && !m_lists.back().levels.isEmpty()) {
            m_lists.back().levels.back().nfc = id;
        } else if (is("levelmarker")) {
            beginDest(Dest::levelMarker);
        } else if (is("leveltext") || is("levelnumbers") || is("listname")) {
            beginDest(Dest::skip);
        }
        return;
    }
    if (dest == Dest::listOverrideTable || dest == Dest::listOverride || dest == Dest::overrideLevel) {
        m_paraKnown = false;
        if (is("listoverride")) {
            m_overrides.append(OverrideDef{});
            group.dest = Dest::listOverride;
        } else if (m_overrides.isEmpty()) {
            // The words below change the last override, so one must exist.
            return;
        } else if (is("listid")) {
            m_overrides.back().listId = id;
        } else if (is("ls")) {
            m_overrides.back().ls = id;
            m_overrideByLs.insert(id, m_overrides.size() - 1);
        } else if (is("lfolevel")) {
            // Even a level without its own start takes a slot, since position in starts is the
            // level number.
            if (m_overrides.back().starts.size() < 9)
                m_overrides.back().starts.append(std::nullopt);
            group.dest = Dest::overrideLevel;
        } else if (is("levelstartat") && dest == Dest::overrideLevel &&
                   !m_overrides.back().starts.isEmpty()) {
            m_overrides.back().starts.back() = id;
        }
        return;
    }
    if (dest == Dest::levelMarker || dest == Dest::fieldInstruction || dest == Dest::nextGraphic)
        return;

    // Document and text.
    CharState& ch = group.ch;
    ParaState& para = group.para;
    auto charChanged = [&] { m_charDirty = true; };
    auto paraChanged = [&] { m_paraDirty = true; };

    m_ucSkip = 0;
    if (is("uc")) {
        // Belongs to the group, so the outer count returns when the group closes.
        group.uc = clamped(0, 16);
    } else if (is("par") || is("sect") || is("cell") || is("nestcell")) {
        paragraphEnd();
    } else if (is("line")) {
        appendChar(u'\u2028');
    } else if (is("tab")) {
        appendChar(u'\t');
    } else if (is("page")) {
        appendChar(u'\f');
    } else if (is("emdash")) {
        appendChar(u'\u2014');
    } else if (is("endash")) {
        appendChar(u'\u2013');
    } else if (is("bullet")) {
        appendChar(u'\u2022');
    } else if (is("lquote")) {
        appendChar(u'\u2018');
    } else if (is("rquote")) {
        appendChar(u'\u2019');
    } else if (is("ldblquote")) {
        appendChar(u'\u201C');
    } else if (is("rdblquote")) {
        appendChar(u'\u201D');
    } else if (is("emspace")) {
        appendChar(u'\u2003');
    } else if (is("enspace")) {
        appendChar(u'\u2002');
    } else if (is("zwj")) {
        appendChar(u'\u200D');
    } else if (is("zwnj")) {
        appendChar(u'\u200C');
    } else if (is("ansi")) {
        m_codePage = 1252;
    } else if (is("mac")) {
        m_codePage = 10000;
    } else if (is("pc")) {
        m_codePage = 437;
    } else if (is("pca")) {
        m_codePage = 850;
    } else if (is("ansicpg")) {
        m_codePage = id;
    } else if (is("deff")) {
        m_defaultFont = id;
        // States that name no font now resolve to another one, so the remembered attribute sets no
        // longer hold.
        tablesChanged();
    } else if (is("plain")) {
        // The link comes from the enclosing field, not from character formatting, so it outlives
        // the reset.
        const std::optional<QString> link = ch.link;
        ch = CharState{};
        ch.link = link;
        charChanged();
    } else if (is("f")) {
        ch.font = id;
        charChanged();
    } else if (is("fs")) {
        // The lower bound makes \fs0 a size of one half-point, never an empty font.
        ch.halfPoints = clamped(1, kMaxHalfPoints);
        charChanged();
    } else if (is("b")) {
        ch.bold = on;
        charChanged();
    } else if (is("i")) {
        ch.italic = on;
        charChanged();
    } else if (is("ul")) {
        ch.underline = on ? 1 : 0;
        charChanged();
    } else if (is("ulnone")) {
        ch.underline = 0;
        charChanged();
    } else if (is("uldb")) {
        ch.underline = 9;
        charChanged();
    } else if (is("ulth")) {
        ch.underline = 2;
        charChanged();
    } else if (is("uld")) {
        ch.underline = 0x101;
        charChanged();
    } else if (is("uldash")) {
        ch.underline = 0x201;
        charChanged();
    } else if (is("ulw")) {
        ch.underline = 0x8001;
        charChanged();
    } else if (is("ulstyle")) {
        ch.underline = id;
        charChanged();
    } else if (is("strike")) {
        ch.strike = on ? 1 : 0;
        charChanged();
    } else if (is("striked")) {
        ch.strike = on ? 9 : 0;
        charChanged();
    } else if (is("strikestyle")) {
        ch.strike = id;
        charChanged();
    } else if (is("cf")) {
        ch.foreground = id;
        charChanged();
    } else if (is("cb") || is("highlight")) {
        ch.background = id;
        charChanged();
    } else if (is("ulc")) {
        ch.underlineColor = id;
        charChanged();
    } else if (is("strikec")) {
        ch.strikeColor = id;
        charChanged();
    } else if (is("strokec")) {
        ch.strokeColor = id;
        charChanged();
    } else if (is("strokewidth")) {
        // Zero takes the attribute away.
        if (measure == 0) {
            ch.strokeWidth.reset();
        } else {
            ch.strokeWidth = measure;
        }
        charChanged();
    } else if (is("expndtw")) {
        // \expndtw counts twentieths of a point and \expnd quarter-points: \expndtw40 and \expnd8
        // both give 2 points.
        ch.kern = measure / 20.0;
        charChanged();
    } else if (is("expnd")) {
        ch.kern = measure / 4.0;
        charChanged();
    } else if (is("up")) {
        // Without a number the shift is 6 half-points, which is 3 points.
        ch.baselineHalfPoints = hasParam ? clamped(-kMaxHalfPoints, kMaxHalfPoints) : 6;
        charChanged();
    } else if (is("dn")) {
        ch.baselineHalfPoints = -(hasParam ? clamped(-kMaxHalfPoints, kMaxHalfPoints) : 6);
        charChanged();
    } else if (is("super")) {
        ch.superscript = hasParam ? clamped(-kMaxHalfPoints, kMaxHalfPoints) : 1;
        charChanged();
    } else if (is("sub")) {
        ch.superscript = -(hasParam ? clamped(-kMaxHalfPoints, kMaxHalfPoints) : 1);
        charChanged();
    } else if (is("nosupersub")) {
        ch.superscript = 0;
        charChanged();
    } else if (is("shad")) {
        ch.shadow = on;
        charChanged();
    } else if (is("shadx")) {
        ch.shadowX = measure;
        charChanged();
    } else if (is("shady")) {
        ch.shadowY = measure;
        charChanged();
    } else if (is("shadr")) {
        ch.shadowRadius = measure;
        charChanged();
    } else if (is("shadc")) {
        ch.shadowColor = id;
        charChanged();
    } else if (is("obliqueness")) {
        ch.obliqueness = measure;
        charChanged();
    } else if (is("expansion")) {
        ch.expansion = measure;
        charChanged();
    } else if (is("pard")) {
        // Also drops the tabs, the list and the table membership, so each has to be stated again
        // afterwards.
        para = ParaState{};
        paraChanged();
    } else if (is("ql")) {
        para.alignment = int(TextAlignment::left);
        paraChanged();
    } else if (is("qr")) {
        para.alignment = int(TextAlignment::right);
        paraChanged();
    } else if (is("qc")) {
        para.alignment = int(TextAlignment::center);
        paraChanged();
    } else if (is("qj")) {
        para.alignment = int(TextAlignment::justified);
        paraChanged();
    } else if (is("qnatural")) {
        para.alignment = int(TextAlignment::natural);
        paraChanged();
    } else if (is("pardirnatural")) {
        para.direction = -1;
        paraChanged();
    } else if (is("ltrpar")) {
        para.direction = 0;
        paraChanged();
    } else if (is("rtlpar")) {
        para.direction = 1;
        paraChanged();
    } else if (is("fi")) {
        para.firstIndent = measure;
        paraChanged();
    } else if (is("li")) {
        para.leftIndent = measure;
        paraChanged();
    } else if (is("ri")) {
        para.rightIndent = measure;
        paraChanged();
    } else if (is("sb")) {
        para.spaceBefore = measure;
        paraChanged();
    } else if (is("sa")) {
        para.spaceAfter = measure;
        paraChanged();
    } else if (is("slleading")) {
        para.leading = measure;
        paraChanged();
    } else if (is("slminimum")) {
        para.minimumHeight = measure;
        paraChanged();
    } else if (is("slmaximum")) {
        para.maximumHeight = measure;
        paraChanged();
    } else if (is("sl")) {
        // Until \slmult says otherwise, \sl is an at-least (or, negative, an exact) height.
        para.lineMultiple = 0;
        if (measure > 0) {
            para.minimumHeight = measure;
        } else if (measure < 0) {
            // Equal minimum and maximum make the height exact: \sl-240 fixes it at 12 points.
            para.minimumHeight = para.maximumHeight = -measure;
        }
        paraChanged();
    } else if (is("slmult")) {
        // Reinterprets the height that \sl just stored, so it must come after it. \sl360\slmult1
        // moves 360 out of the minimum and gives a multiple of 1.5. An exact height has a maximum
        // and is left as it is.
        if (on && para.minimumHeight > 0 && para.maximumHeight == 0) {
            para.lineMultiple = para.minimumHeight;
            para.minimumHeight = 0;
        }
        paraChanged();
    } else if (is("hyphfactor")) {
        para.hyphenation = measure;
        paraChanged();
    } else if (is("pardeftab")) {
        para.defaultTab = measure;
        paraChanged();
    } else if (is("tql")) {
        // The paragraph is not marked dirty here; the kind has no effect on the style until \tx
        // adds the stop.
        para.pendingTabAlignment = int(TextAlignment::left);
    } else if (is("tqr")) {
        para.pendingTabAlignment = int(TextAlignment::right);
    } else if (is("tqc")) {
        para.pendingTabAlignment = int(TextAlignment::center);
    } else if (is("tqdec")) {
        // A decimal tab is a right-aligned one whose column ends at the first '.'.
        para.pendingTabAlignment = int(TextAlignment::right);
        para.pendingDecimalTab = true;
    } else if (is("tx")) {
        // Limits how many stops one paragraph state can gather, since the list is copied and
        // compared along with it.
        if (para.tabs.size() < 256) {
            TextTab tab;
            tab.alignment = para.pendingTabAlignment;
            tab.location = measure / 20.0;
            if (para.pendingDecimalTab) {
                tab.options.insert(TextTab::columnTerminatorsOption,
                                   CharacterSet::fromString(QStringLiteral(".")));
            }
            para.tabs.append(tab);
        }
        // Reset even when the stop was not added, so the kind applies to one \tx only.
        para.pendingTabAlignment = int(TextAlignment::left);
        para.pendingDecimalTab = false;
        paraChanged();
    } else if (is("ls")) {
        para.list = id;
        paraChanged();
    } else if (is("ilvl")) {
        para.level = id;
        paraChanged();
    } else if (is("intbl")) {
        para.inTable = true;
        paraChanged();
    }
}

// Splits the input into braces, control words, control symbols and text, and hands each to its
// method. It fails on a wrong opening or on too many nested groups; a document that breaks off
// early still yields the text read so far.
Result<AttributedString> Reader::run() {
    // The bytes must open with the RTF group, as every RTF reader requires.
    const char* start = m_p;
    while (start < m_end && (*start == ' ' || *start == '\r' || *start == '\n' || *start == '\t')) ++start;
    if (m_end - start < 5 || std::memcmp(start, "{\\rtf", 5) != 0)
        return std::unexpected(readingError(DocumentType::rtf));
    m_p = start;

    while (m_p < m_end && !m_done) {
        const char c = *m_p;
        if (c == '{') {
            if (int(m_stack.size()) >= kMaxGroupDepth)
                return std::unexpected(readingError(DocumentType::rtf));
            ++m_p;
            pushGroup();
            m_sawRoot = true;
        } else if (c == '}') {
            ++m_p;
            popGroup();
        } else if (c == '\\') {
            ++m_p;
            if (m_p >= m_end)
                break;
            const char next = *m_p;
            if (std::isalpha(uchar(next))) {
                // A control word is all of its letters and its parameter all of its digits;
                // a parameter too large for any word saturates.
                const char* wordStart = m_p;
                while (m_p < m_end && std::isalpha(uchar(*m_p))) ++m_p;
                const std::string_view word(wordStart, size_t(m_p - wordStart));
                bool negative = false;
                qint64 param = 0;
                if (m_p < m_end && *m_p == '-') {
                    negative = true;
                    ++m_p;
                }
                const char* digits = m_p;
                while (m_p < m_end && std::isdigit(uchar(*m_p))) {
                    // Held at the ceiling after every digit, so the next multiplication by ten
                    // stays far within 64 bits however long the number is.
                    param = std::min(param * 10 + (*m_p - '0'), kParameterCeiling);
                    ++m_p;
                }
                const bool hasParam = m_p > digits;
                if (!hasParam && negative)
                    --m_p;  // a lone '-' is text
                // One space after a control word belongs to the word; a second one is text.
                if (m_p < m_end && *m_p == ' ')
                    ++m_p;
                if (negative)
                    param = -param;
                // Waiting bytes are decoded before the word takes effect, since \f, for one, may
                // change their code page.
                if (word != "u" && !m_pendingBytes.isEmpty())
                    flushBytes();
                controlWord(word, hasParam, param);
            } else if (next == '\'') {
                ++m_p;
                // If two hex digits do not follow, only the \' is consumed and what comes next is
                // read as ordinary input.
                if (m_end - m_p >= 2 && std::isxdigit(uchar(m_p[0])) && std::isxdigit(uchar(m_p[1]))) {
                    const char byte = char(QByteArray::fromHex(QByteArray(m_p, 2)).at(0));
                    m_p += 2;
                    if (m_ucSkip > 0) {
                        --m_ucSkip;
                    } else if (g().dest == Dest::text || g().dest == Dest::fontTable ||
                               g().dest == Dest::levelMarker || g().dest == Dest::fieldInstruction ||
                               g().dest == Dest::nextGraphic) {
                        m_pendingBytes.append(byte);
                    }
                }
            } else {
                ++m_p;
                if (next != '*')
                    flushBytes();
                if (next == '*') {
                    // An optional destination: kept only when its control word is known.
                    const char* q = m_p;
                    while (q < m_end && (*q == ' ' || *q == '\r' || *q == '\n')) ++q;
                    // This only looks ahead: m_p stays before the word, which the main loop then
                    // reads as usual, in the skip destination if it was not known.
                    if (q < m_end && *q == '\\') {
                        const char* w = q + 1;
                        const char* e = w;
                        while (e < m_end && std::isalpha(uchar(*e))) ++e;
                        const QByteArray word(w, e - w);
                        static const char* known[] = {
                            "expandedcolortbl", "listtable", "listoverridetable", "levelmarker", "fldinst",
                            "shppict",          "pict",      "NeXTGraphic"};
                        bool isKnown = false;
                        for (const char* k : known) isKnown = isKnown || word == k;
                        if (!isKnown)
                            beginDest(Dest::skip);
                    }
                } else {
                    controlSymbol(next);
                }
            }
        } else if (c == '\r' || c == '\n') {
            // Bare line breaks only wrap the source and are not part of the text.
            ++m_p;
        } else {
            const char* run = m_p;
            while (m_p < m_end && *m_p != '{' && *m_p != '}' && *m_p != '\\' && *m_p != '\r' && *m_p != '\n')
                ++m_p;
            if (m_stack.empty())
                continue;
            textBytes(run, m_p);
        }
    }
    if (!m_sawRoot)
        return std::unexpected(readingError(DocumentType::rtf));
    // Input that ended with groups still open may leave bytes waiting. With an empty stack there
    // is no font to decode them by, and popGroup() has flushed them already.
    if (!m_stack.empty())
        flushBytes();
    return finish();
}

AttributedString Reader::finish() {
    // A paragraph takes the paragraph properties in force at its last character.
    size_t paraRun = 0;
    return m_runs.build(m_text, [&](const TextRange& paragraph) {
        // With paragraph runs starting at 0 and 10, a paragraph covering 5 to 12 ends in the
        // second run and takes that style. paraRun only moves forward, so the paragraphs must be
        // asked for in ascending order.
        const qsizetype last = paragraph.end() - 1;
        while (paraRun + 1 < m_paraRuns.size() && m_paraRuns[paraRun + 1].first <= last) ++paraRun;
        // With no body text appended there are no runs, and the default style is used.
        return m_paraRuns.empty() ? m_runs.addParagraphStyle(ParagraphStyle()) : m_paraRuns[paraRun].second;
    });
}

QStringList Reader::fontTableNames() const {
    QList<int> numbers = m_fontTable.keys();
    // A QHash returns its keys in no fixed order.
    std::sort(numbers.begin(), numbers.end());
    QStringList names;
    for (int number : numbers) names.append(m_fontTable.value(number).name);
    return names;
}

}  // namespace

Result<AttributedString> readRTF(const QByteArray& bytes, const FontIndex& fonts) {
    Reader reader(bytes, fonts);
    return reader.run();
}

QStringList rtfFontTableNames(const QByteArray& bytes) {
    // Only the tables matter here, so no installed font is looked up.
    static const FontIndex noFonts(QList<FontFace>{});
    // The outcome of run() is ignored on purpose: if the read fails part way, the fonts stored up
    // to then are still returned, and if it fails at the start the list is empty.
    Reader reader(bytes, noFonts);
    (void)reader.run();
    return reader.fontTableNames();
}

}  // namespace vm::styled
