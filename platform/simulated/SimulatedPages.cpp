/*
 * Plays a word processor with windows, rich text, undo and a pasteboard, and shows itself as a
 * tree of Accessibility elements. A command key is acted on later, from the main queue: a copy
 * writes the selection through the chosen format, a paste turns the pasteboard's items into
 * attributed text. Pastes and replaced text go through edit(), which records the step that
 * takeStep() later reverses or repeats. Each window has a history at the same index, and setting
 * new content empties it, because steps hold offsets into the text they were made in.
 */
#include "platform/simulated/SimulatedPages.h"

#include <QImageReader>
#include <QPointer>
#include <QMimeDatabase>

#include "platform/core/MainQueue.h"
#include "platform/desktop/QtPasteboard.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm {

namespace {
// Element identities: the window index in the high half, the element within the window below.
constexpr quint64 kWindowLocal = 1;
// The number ranges must not overlap: canvases start at 10 and text areas at 100, which leaves
// room for 90 canvas levels, and 200 to 499 leaves room for 300 extra text areas.
constexpr quint64 kCanvasLocal = 10;  // + depth
constexpr quint64 kTextAreaLocal = 100;
constexpr quint64 kExtraTextAreaLocal = 200;  // + i
constexpr quint64 kOtherElementLocal = 500;
constexpr quint64 kPaddingLocal = 1000;  // + i

// The window index is stored plus one, so that no window's element gets the identity 0, which is
// the application's. The text area of window 0 is (1 << 32) | 100, and windowOf(0) gives -1.
quint64 identity(int window, quint64 local) {
    return (quint64(window + 1) << 32) | local;
}
int windowOf(quint64 identity) {
    return int(identity >> 32) - 1;
}
quint64 localOf(quint64 identity) {
    return identity & 0xffffffffULL;
}

const QString kCanvasRoles[] = {QStringLiteral("AXScrollArea"), QStringLiteral("AXLayoutArea"),
                                QStringLiteral("AXPage")};
}  // namespace

namespace {
std::optional<QByteArray> bytesOf(const QList<PasteboardItem>& items, const QString& type) {
    for (const auto& item : items) {
        for (const auto& [t, bytes] : item.types) {
            if (t == type && bytes) return bytes;
        }
    }
    return std::nullopt;
}

// For every UTF-16 offset of the text, the offset in its decomposed form (NFD), plus one
// for the end. Decomposition works code point by code point and reordering keeps the
// length, so the offsets are exact at every code point boundary.
QList<qint64> decomposedOffsets(const QString& text) {
    // Composed é followed by a gives 0, 2, 3: é becomes two units, and the last entry is the
    // decomposed length. An empty text gives the single entry 0.
    QList<qint64> offsets;
    offsets.reserve(text.size() + 1);
    qint64 at = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is decomposed as one, and both halves get the offset of its start, so
        // entries can repeat: a pair without a decomposition, followed by a, gives 0, 0, 2, 3.
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        for (qsizetype k = 0; k < width; ++k) offsets.append(at);
        at += unicode::nfd(text.mid(i, width)).size();
        i += width;
    }
    offsets.append(at);
    return offsets;
}

// The names programs give UTF-8 text under (the program's own, a MIME type's, X's), and X's
// Latin-1 text.
const QStringList kUtf8TextTypes = {PasteboardType::plainText, QStringLiteral("text/plain;charset=utf-8"),
                                    QStringLiteral("UTF8_STRING")};
const QString kLatin1TextType = QStringLiteral("STRING");

std::optional<QString> plainTextOf(const QList<PasteboardItem>& items) {
    // Each type is looked for in all items before the next is tried, so UTF-8 text in a later item
    // wins over Latin-1 text in an earlier one.
    for (const QString& type : kUtf8TextTypes) {
        if (auto bytes = bytesOf(items, type)) return QString::fromUtf8(*bytes);
    }
    if (auto bytes = bytesOf(items, kLatin1TextType)) return QString::fromLatin1(*bytes);
    return std::nullopt;
}

// The pictures pasted, in the order they are looked for: JPEG or TIFF first (as a picture copy
// leaves them), then PNG, then any other picture Qt reads.
const QStringList& pictureTypes() {
    // Built on the first call and kept. The check for duplicates holds the three leading types in
    // front when Qt reports them again.
    static const QStringList types = [] {
        QStringList types{PasteboardType::jpeg, PasteboardType::tiff, PasteboardType::png};
        for (const QByteArray& mime : QImageReader::supportedMimeTypes()) {
            const QString type = QtPasteboard::typeIdentifierFor(QString::fromLatin1(mime));
            if (!types.contains(type)) types << type;
        }
        return types;
    }();
    return types;
}

// Picture items land as one picture, the way the word processor inserts a pasted image.
std::optional<AttributedString> pastedPicture(const QList<PasteboardItem>& items) {
    // The order of types decides, not that of the items: a JPEG in the second item is taken before
    // a PNG in the first.
    for (const QString& type : pictureTypes()) {
        if (auto bytes = bytesOf(items, type)) {
            const QString suffix =
                QMimeDatabase().mimeTypeForName(QtPasteboard::mimeTypeFor(type)).preferredSuffix();
            const QString name = QStringLiteral("image.") + (suffix == QLatin1String("jpg")    ? QStringLiteral("jpeg")
                                                             : suffix == QLatin1String("tif") ? QStringLiteral("tiff")
                                                                                              : suffix);
            // The picture is a single character with its bytes in an attribute, so selections and
            // undo steps count it as length 1.
            return AttributedString(QString(QChar(attachmentCharacter)),
                                    {{attr::attachment, TextAttachment{name, *bytes}}});
        }
    }
    return std::nullopt;
}

// What newly typed text looks like: the attributes of the character before it.
Attributes typingAttributes(const AttributedString& content, qint64 location) {
    // An empty text has no character to take attributes from. Otherwise the index is clamped:
    // location 0 takes the first character's, and location 9 in a text of 4 takes those of the
    // character at 3.
    if (content.isEmpty()) return {{attr::font, styled::defaultRTFFont()}};
    return content.attributesAt(std::clamp<qint64>(location - 1, 0, content.length() - 1));
}
}  // namespace

SimulatedPages::Format SimulatedPages::Format::plainText() {
    Format f;
    f.copy = [](const AttributedString& document, TextRange range) {
        return QList<QMap<QString, QByteArray>>{
            {{PasteboardType::plainText, document.string().mid(range.location, range.length).toUtf8()}}};
    };
    f.paste = [](const QList<PasteboardItem>& items) -> std::optional<AttributedString> {
        if (auto text = plainTextOf(items)) return AttributedString(*text);
        return std::nullopt;
    };
    return f;
}

SimulatedPages::Format SimulatedPages::Format::richText() {
    Format f;
    f.copy = [](const AttributedString& document, TextRange range) {
        const AttributedString part = document.attributedSubstring(range);
        QMap<QString, QByteArray> item{{PasteboardType::plainText, part.string().toUtf8()}};
        if (auto rtf = styled::writeRTF(part)) item.insert(PasteboardType::rtf, *rtf);
        return QList<QMap<QString, QByteArray>>{item};
    };
    f.paste = [](const QList<PasteboardItem>& items) -> std::optional<AttributedString> {
        // Goes from the richest form to the plainest; RTF or HTML that is present but cannot be
        // read falls through to the next. No result at all lets pasted() look for a picture.
        if (auto rtf = bytesOf(items, PasteboardType::rtf)) {
            if (auto read = styled::readRTF(*rtf)) return *read;
        }
        if (auto html = bytesOf(items, PasteboardType::html)) {
            if (auto read = styled::readHTML(*html)) return *read;
        }
        if (auto text = plainTextOf(items)) return AttributedString(*text);
        return std::nullopt;
    };
    return f;
}

SimulatedPages::SimulatedPages(MainQueue& queue, Pasteboard& pasteboard, qint32 processIdentifier,
                               QString bundleIdentifier, QObject* parent)
    : QObject(parent),
      m_queue(queue),
      m_pasteboard(pasteboard),
      m_pid(processIdentifier),
      m_bundle(std::move(bundleIdentifier)) {}

int SimulatedPages::addWindow(Window window) {
    if (window.content.isEmpty() && !window.initialText.isEmpty()) {
        window.content = AttributedString(window.initialText, typingAttributes({}, 0));
    }
    m_windows.append(std::move(window));
    // Both lists must grow together, because one index is used for both.
    m_histories.append(History{});
    const int index = m_windows.size() - 1;
    if (!m_focusedWindow) m_focusedWindow = index;
    if (!m_mainWindow) m_mainWindow = index;
    return index;
}

// With no focused window the first one counts as current. The index is valid only while there are
// windows, so callers check for that or require it.
int SimulatedPages::current() const {
    return m_focusedWindow.value_or(0);
}

QString SimulatedPages::text() const {
    return content().string();
}

const AttributedString& SimulatedPages::content() const {
    static const AttributedString empty;
    return m_windows.isEmpty() ? empty : m_windows[current()].content;
}
TextRange SimulatedPages::selection() const {
    return m_windows.isEmpty() ? TextRange{} : m_windows[current()].selection;
}

void SimulatedPages::setText(const QString& text) {
    // The new text takes the look of the old one's first character, read before the old content
    // goes.
    setContent(AttributedString(text, typingAttributes(m_windows[current()].content, 0)));
}

void SimulatedPages::setContent(const AttributedString& content) {
    auto& w = m_windows[current()];
    w.content = content;
    // The selection becomes a caret, pulled back to the end of a shorter content: a selection at
    // 10 becomes a caret at 4 in a text of 4.
    w.selection = {std::min<qint64>(w.selection.location, content.length()), 0};
    // The steps recorded so far name places in a text that is gone.
    startHistoryAnew();
    Q_EMIT documentChanged();
}

void SimulatedPages::startHistoryAnew() {
    m_histories[current()] = {};
}

void SimulatedPages::setSelection(TextRange range) {
    select(current(), range);
}

void SimulatedPages::select(int window, TextRange range) {
    m_windows[window].selection = range;
    // A caret moved elsewhere ends the run of typing, even when it comes back.
    History& history = m_histories[window];
    if (range != history.typingSelection) history.typing = false;
    Q_EMIT documentChanged();
}

void SimulatedPages::replaceText(TextRange range, const QString& text, Edit kind) {
    const auto& w = m_windows[current()];
    edit(range, AttributedString(text, typingAttributes(w.content, range.location)), kind);
}

// Replaces the range and records a step: a location, the text removed there and the text inserted.
// A typed edit that continues a run is merged into the last step, so that one undo takes back the
// whole run.
void SimulatedPages::edit(TextRange range, const AttributedString& replacement, Edit kind) {
    auto& w = m_windows[current()];
    History& history = m_histories[current()];
    // Typing with the caret still where the run left it, touching what the run changed, widens
    // the run's step over this edit too (backspacing past its start included).
    Change* run = history.typing && kind == Edit::typing && w.selection == history.typingSelection &&
                          !history.undo.isEmpty()
                      ? &history.undo.last()
                      : nullptr;
    // Touching includes the edges: for a run that covers 5 to 8, an insertion at 5 or 8 still
    // belongs to it, and one at 9 starts a new step.
    if (run && (range.location > run->location + run->inserted.length() || range.end() < run->location))
        run = nullptr;

    bool recorded = false;  // the last step is this edit's
    if (run) {
        // The widened step spans the run and the edited range. If the text was xy and the run
        // typed ab at 2, deleting 1 to 4 gives start 1, runEnd 4 and end 4.
        const qint64 start = std::min(range.location, run->location);
        const qint64 runEnd = run->location + run->inserted.length();
        const qint64 end = std::max(range.end(), runEnd);
        // What stood in the span before the run is pieced together from the text left of the run,
        // what the run removed and the text right of it: y in the example. It has to be read
        // before the replacement below.
        AttributedString removed = w.content.attributedSubstring({start, run->location - start});
        removed.append(run->removed);
        removed.append(w.content.attributedSubstring({runEnd, end - runEnd}));
        w.content.replaceCharacters(range, replacement);
        // The end moves by the change in length, here 4 - 3 + 0 = 1, so the inserted part is empty
        // and an undo puts y back at 1.
        const qint64 endNow = end - range.length + replacement.length();
        *run = {start, std::move(removed), w.content.attributedSubstring({start, endNow - start})};
        // Typed and taken back again: nothing of the run is left to undo.
        if (run->removed == run->inserted)
            history.undo.removeLast();
        else
            recorded = true;
    } else {
        Change change{range.location, w.content.attributedSubstring(range), replacement};
        w.content.replaceCharacters(range, replacement);
        recorded = range.length > 0 || replacement.length() > 0;
        if (recorded) history.undo.append(std::move(change));
    }
    // Steps to redo fit the text as it stood before this edit, so a change drops them; replacing
    // nothing with nothing outside a run leaves them.
    if (run || recorded) history.redo.clear();
    w.selection = {range.location + replacement.length(), 0};
    // A paste, or a run that cancelled itself out, ends the run, so the next typed text gets a
    // step of its own.
    history.typing = recorded && kind == Edit::typing;
    history.typingSelection = w.selection;
    Q_EMIT documentChanged();
}

bool SimulatedPages::canUndo() const {
    // The windows are checked first, as current() gives 0 even without one.
    return !m_windows.isEmpty() && !m_histories[current()].undo.isEmpty();
}

bool SimulatedPages::canRedo() const {
    return !m_windows.isEmpty() && !m_histories[current()].redo.isEmpty();
}

void SimulatedPages::undo() {
    takeStep(true);
}

void SimulatedPages::redo() {
    takeStep(false);
}

// Moves the last step of one list to the other and swaps its two texts in the document. The
// last-in order matters, because a step's location fits the text as the steps before it left it.
void SimulatedPages::takeStep(bool back) {
    if (back ? !canUndo() : !canRedo()) return;
    auto& w = m_windows[current()];
    History& history = m_histories[current()];
    Change change = (back ? history.undo : history.redo).takeLast();
    // For a step that typed abc at 5, undo replaces 5 to 8 with nothing, and redo puts abc back
    // with the caret at 8. Both names refer into change, so it is moved away only after their last
    // use.
    const AttributedString& out = back ? change.inserted : change.removed;
    const AttributedString& in = back ? change.removed : change.inserted;
    w.content.replaceCharacters({change.location, out.length()}, in);
    // An undo selects what it brings back; a redo leaves the caret after it.
    w.selection = back ? TextRange{change.location, in.length()} : TextRange{change.location + in.length(), 0};
    (back ? history.redo : history.undo).append(std::move(change));
    // Text typed after this must open a new step, not widen the one now last in the list.
    history.typing = false;
    Q_EMIT documentChanged();
}

AXElement SimulatedPages::windowElement(int index) const {
    return {m_pid, identity(index, kWindowLocal)};
}
AXElement SimulatedPages::textAreaElement(int index) const {
    return {m_pid, identity(index, kTextAreaLocal)};
}
AXElement SimulatedPages::canvasElement(int index, int depth) const {
    return {m_pid, identity(index, kCanvasLocal + quint64(depth))};
}

// The identity 0 is the application; otherwise the window is split off and the element number
// picks the branch. A walk by AXChildren goes from the window to canvas 0, down one canvas per
// level, and finds the text areas under the deepest one.
AXError SimulatedPages::copyAttributeValue(quint64 id, const QString& attribute,
                                           AXAttributeValue& value) const {
    value = std::monostate{};
    // A failure set for an attribute comes before everything else, so it applies even to an
    // identity that names no element.
    if (auto it = m_failingAttributes.find(attribute); it != m_failingAttributes.end()) return *it;

    if (id == 0) {  // the application element
        if (attribute == QLatin1String("AXRole")) {
            value = QStringLiteral("AXApplication");
            return kAXErrorSuccess;
        }
        if (attribute == QLatin1String("AXFocusedWindow") || attribute == QLatin1String("AXMainWindow")) {
            const auto index = attribute == QLatin1String("AXFocusedWindow") ? m_focusedWindow : m_mainWindow;
            if (!index || *index >= m_windows.size()) return kAXErrorNoValue;
            value = windowElement(*index);
            return kAXErrorSuccess;
        }
        if (attribute == QLatin1String("AXFocusedUIElement")) {
            if (!m_focusedWindow || m_windows.isEmpty()) return kAXErrorNoValue;
            const int w = *m_focusedWindow;
            switch (m_focus) {
                case Focus::textArea:
                    value = textAreaElement(w);
                    break;
                case Focus::canvas:
                    value = canvasElement(w, 0);
                    break;
                case Focus::otherElement:
                    value = AXElement{m_pid, identity(w, kOtherElementLocal)};
                    break;
                case Focus::nothing:
                    return kAXErrorNoValue;
            }
            return kAXErrorSuccess;
        }
        return kAXErrorAttributeUnsupported;
    }

    const int w = windowOf(id);
    // An identity with 0 in its high half and a number below gives window -1 and is refused here.
    if (w < 0 || w >= m_windows.size()) return kAXErrorInvalidUIElement;
    const Window& win = m_windows[w];
    const quint64 local = localOf(id);
    const AXElement windowElem = windowElement(w);

    if (local == kWindowLocal) {
        if (attribute == QLatin1String("AXRole"))
            value = QStringLiteral("AXWindow");
        else if (attribute == QLatin1String("AXTitle"))
            value = win.title;
        else if (attribute == QLatin1String("AXDocument")) {
            if (!win.documentURL) return kAXErrorNoValue;
            value = *win.documentURL;
        } else if (attribute == QLatin1String("AXChildren")) {
            value = QList<AXElement>{canvasElement(w, 0)};
        } else {
            return kAXErrorAttributeUnsupported;
        }
        return kAXErrorSuccess;
    }

    if (local >= kCanvasLocal && local < kCanvasLocal + quint64(win.canvasDepth)) {
        const int depth = int(local - kCanvasLocal);
        if (attribute == QLatin1String("AXRole"))
            value = kCanvasRoles[depth % 3];
        else if (attribute == QLatin1String("AXWindow"))
            value = windowElem;
        else if (attribute == QLatin1String("AXChildren")) {
            QList<AXElement> children;
            // The padding comes ahead of the next canvas, so a walk in child order passes it
            // before it reaches the text.
            if (depth == 0) {
                for (int i = 0; i < win.paddingElements; ++i)
                    children.append({m_pid, identity(w, kPaddingLocal + i)});
            }
            if (depth + 1 < win.canvasDepth) {
                children.append(canvasElement(w, depth + 1));
            } else {
                // The extra text areas come before the real one, so a search that stops at the
                // first focused text area in child order ends at an extra one.
                for (int i = 0; i < win.extraFocusedTextAreas; ++i) {
                    children.append({m_pid, identity(w, kExtraTextAreaLocal + quint64(i))});
                }
                children.append(textAreaElement(w));
            }
            value = children;
        } else {
            return kAXErrorAttributeUnsupported;
        }
        return kAXErrorSuccess;
    }

    const bool isTextArea = local == kTextAreaLocal;
    const bool isExtra =
        local >= kExtraTextAreaLocal && local < kExtraTextAreaLocal + quint64(win.extraFocusedTextAreas);
    if (isTextArea || isExtra) {
        if (attribute == QLatin1String("AXRole"))
            value = QStringLiteral("AXTextArea");
        else if (attribute == QLatin1String("AXWindow"))
            value = windowElem;
        else if (attribute == QLatin1String("AXFocused")) {
            // An extra text area reports focus whatever the window's state. The real one also does
            // while the focus is on the canvas, when AXFocusedUIElement names canvas 0 instead.
            value = isExtra ||
                    (m_focusedWindow == w && m_focus != Focus::nothing && m_focus != Focus::otherElement);
        } else if (attribute == QLatin1String("AXValue")) {
            value = m_reportsDecomposed ? unicode::nfd(win.content.string()) : win.content.string();
        } else if (attribute == QLatin1String("AXSelectedTextRange")) {
            // A host reports the range in the units of the value it reports.
            TextRange range = win.selection;
            if (m_reportsDecomposed) {
                // Both ends are translated and the length is their difference: in composed é
                // followed by a, the selection of a, at 1 with length 1, is reported at 2 with
                // length 1.
                const auto offsets = decomposedOffsets(win.content.string());
                const auto at = [&](qint64 offset) {
                    return offsets[std::clamp<qint64>(offset, 0, offsets.size() - 1)];
                };
                range = {at(range.location), at(range.end()) - at(range.location)};
            }
            value = AXValueBox::range(range.location, range.length);
        } else {
            return kAXErrorAttributeUnsupported;
        }
        return kAXErrorSuccess;
    }

    if (local == kOtherElementLocal ||
        (local >= kPaddingLocal && local < kPaddingLocal + quint64(win.paddingElements))) {
        if (attribute == QLatin1String("AXRole"))
            value = local == kOtherElementLocal ? QStringLiteral("AXButton") : QStringLiteral("AXStaticText");
        else if (attribute == QLatin1String("AXWindow"))
            value = windowElem;
        else
            return kAXErrorAttributeUnsupported;
        return kAXErrorSuccess;
    }
    return kAXErrorInvalidUIElement;
}

AXError SimulatedPages::setAttributeValue(quint64 id, const QString& attribute,
                                          const AXAttributeValue& value) {
    // Only the selection of the real text area can be written; extra text areas are refused like
    // other elements.
    if (localOf(id) != kTextAreaLocal || attribute != QLatin1String("AXSelectedTextRange")) {
        return kAXErrorAttributeUnsupported;
    }
    const int w = windowOf(id);
    if (w < 0 || w >= m_windows.size()) return kAXErrorInvalidUIElement;
    if (m_refusesRangeWrite) return kAXErrorCannotComplete;
    const auto* box = std::get_if<AXValueBox>(&value);
    // Presence is tested here, not the value: location 0 with length 0 is a valid caret.
    if (!box || box->kind != AXValueBox::Kind::range || !box->location || !box->length)
        return kAXErrorIllegalArgument;
    auto& win = m_windows[w];
    TextRange range{*box->location, *box->length};
    // A decomposing host takes ranges in decomposed units; one that splits a decomposed
    // character widens to the whole character.
    const auto offsets = m_reportsDecomposed ? decomposedOffsets(win.content.string()) : QList<qint64>{};
    // The limit is in the units the host reports, and a range may end exactly at it.
    const qint64 size = m_reportsDecomposed ? offsets.last() : win.content.length();
    if (range.location < 0 || range.length < 0 || range.end() > size) return kAXErrorIllegalArgument;
    if (m_reportsDecomposed) {
        // Takes the last offset at or before the location, then its first index, since the halves
        // of a surrogate pair share an offset and the range must not start at the second. With
        // offsets 0, 2, 3, location 1 lies inside é and gives start 0.
        const qint64 below = *(std::upper_bound(offsets.begin(), offsets.end(), range.location) - 1);
        const qint64 start = std::lower_bound(offsets.begin(), offsets.end(), below) - offsets.begin();
        // The end goes up to the next boundary: location 1 with length 1 ends at 2, which is index
        // 1, so the range covers the whole é. An empty range at 1 widens to it too.
        const qint64 end = std::lower_bound(offsets.begin(), offsets.end(), range.end()) - offsets.begin();
        range = {start, end - start};
    }
    select(w, range);
    return kAXErrorSuccess;
}

void SimulatedPages::receiveCommandKey(quint16 virtualKey) {
    if (m_ignoredKeys > 0) {
        --m_ignoredKeys;
        return;
    }
    // The work is queued, so the selection and the pasteboard are used as they stand when it runs,
    // not when the key arrived.
    if (virtualKey == kVirtualKeyC)
        m_queue.postAfter(
            m_copyDelay, [this] { handleCopy(); }, this);
    if (virtualKey == kVirtualKeyV)
        m_queue.postAfter(
            m_pasteDelay, [this] { handlePaste(); }, this);
}

void SimulatedPages::handleCopy() {
    if (m_windows.isEmpty()) return;
    const Window& w = m_windows[current()];
    if (w.selection.length <= 0) return;  // a caret copies nothing
    ++m_copies;
    // Reached with something selected, so a copy at a caret leaves the pasteboard as it was.
    m_pasteboard.clearContents();
    m_pasteboard.writeItems(m_format.copy(w.content, w.selection));
}

// Has to name the types that plainTextOf(), the rich text format and pastedPicture() read; a type
// added there belongs here too.
bool SimulatedPages::isPastedType(const QString& type) {
    return kUtf8TextTypes.contains(type) || type == kLatin1TextType || type == PasteboardType::rtf ||
           type == PasteboardType::html || pictureTypes().contains(type);
}

std::optional<AttributedString> SimulatedPages::pasted(const QList<PasteboardItem>& items) const {
    // Text wins: items with both plain text and a PNG land as the text.
    if (auto text = m_format.paste(items)) return text;
    return pastedPicture(items);
}

void SimulatedPages::handlePaste() {
    if (m_windows.isEmpty()) return;
    auto pasted = this->pasted(m_pasteboard.items());
    if (!pasted) return;
    ++m_pastes;
    AttributedString inserted = *pasted;
    // Half is rounded down, so 5 characters leave 2 and a single one leaves none. The colour is
    // then removed over the length that remains.
    if (m_pastesPartly) inserted = inserted.attributedSubstring({0, inserted.length() / 2});
    if (m_dropsColour) inserted.removeAttribute(attr::foregroundColor, {0, inserted.length()});
    edit(m_windows[current()].selection, inserted, Edit::paste);
}

// Unlike handlePaste(), it inserts the whole content with its colour and does not count the paste.
// False means the document was not touched.
bool SimulatedPages::insertPasted(const QList<PasteboardItem>& items) {
    if (m_windows.isEmpty()) return false;
    const auto inserted = pasted(items);
    if (!inserted) return false;
    edit(m_windows[current()].selection, *inserted, Edit::paste);
    return true;
}

void SimulatedPages::pasteForPerson(std::function<void(PasteOutcome)> done) {
    m_pasteboard.readItems(
        [this, guard = QPointer<QObject>(this), done = std::move(done)](std::optional<QList<PasteboardItem>> items) {
            // Checked before a member is used: if this object was destroyed before the items came,
            // done is not called.
            if (!guard) return;
            // No list means the read failed; a list with nothing usable, or no window to take it,
            // gives nothingToPaste.
            if (!items) return done(PasteOutcome::unreadable);
            done(insertPasted(*items) ? PasteOutcome::pasted : PasteOutcome::nothingToPaste);
        });
}

}  // namespace vm
