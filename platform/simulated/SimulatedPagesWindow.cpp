#include "platform/simulated/SimulatedPagesWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/core/MainQueue.h"
#include "platform/desktop/QtPasteboard.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/simulated/SimulatedDesktop.h"
#include "platform/simulated/SimulatedPages.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm {

namespace {

constexpr QChar kParagraphBreak = QChar::ParagraphSeparator;

struct ShownText {
    QString text;
    QList<qint64> offsets;  // the document offset of every position of `text`, and of its end
};

// What the editor holds for a document text. The editor keeps every character as it is
// (no-break spaces and U+2028 included) except the ones it reads as paragraph breaks.
ShownText shownText(const QString& document) {
    ShownText shown;
    shown.text.reserve(document.size());
    shown.offsets.reserve(document.size() + 1);
    for (qsizetype i = 0; i < document.size(); ++i) {
        const QChar c = document[i];
        shown.offsets.append(i);
        if (c == u'\r' && i + 1 < document.size() && document[i + 1] == u'\n') {
            shown.text.append(kParagraphBreak);
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == kParagraphBreak) {
            shown.text.append(kParagraphBreak);
        } else if (c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
            // The editor's own frame marks; as text it would break the paragraph there.
            shown.text.append(QChar::ReplacementCharacter);
        } else {
            shown.text.append(c);
        }
    }
    shown.offsets.append(document.size());
    return shown;
}

// The lengths of the common start and end of two texts. The end stops short of
// `changeEnd` in `after` (the caret after an edit, where typing and deleting end), so an
// edit among repeated characters lands where it was made.
std::pair<qsizetype, qsizetype> commonEnds(const QString& before, const QString& after,
                                           qsizetype changeEnd = 0) {
    const qsizetype shorter = std::min(before.size(), after.size());
    const qsizetype maxSuffix = std::min(shorter, after.size() - std::clamp<qsizetype>(changeEnd, 0, after.size()));
    qsizetype suffix = 0;
    while (suffix < maxSuffix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    qsizetype prefix = 0;
    while (prefix < shorter - suffix && before[prefix] == after[prefix]) ++prefix;
    return {prefix, suffix};
}

std::optional<QColor> shownColor(const Attributes& attributes, const QString& key) {
    const Color* color = attributeValue<Color>(attributes, key);
    const auto rgba = color ? color->srgbComponents() : std::nullopt;
    if (!rgba) return std::nullopt;
    return QColor::fromRgbF(float((*rgba)[0]), float((*rgba)[1]), float((*rgba)[2]), float((*rgba)[3]));
}

bool isSet(const Attributes& attributes, const QString& key) {
    const Number* style = attributeValue<Number>(attributes, key);
    return style && style->toInteger() != 0;
}

// How a stretch of the document looks in the editor. Text without a font shows in the font
// styled text assumes where it has none.
QTextCharFormat shownFormat(const Attributes& attributes) {
    const Font* given = attributeValue<Font>(attributes, attr::font);
    const Font font = given ? *given : styled::defaultRTFFont();
    QTextCharFormat format;
    QStringList families;
    for (const QString& name : {font.familyName, font.postScriptName})
        if (!name.isEmpty() && !families.contains(name)) families << name;
    format.setFontFamilies(families);
    if (font.pointSize > 0) format.setFontPointSize(font.pointSize);
    format.setFontWeight(font.isBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.isItalic());
    if (const auto color = shownColor(attributes, attr::foregroundColor)) format.setForeground(*color);
    if (const auto color = shownColor(attributes, attr::backgroundColor)) format.setBackground(*color);
    if (isSet(attributes, attr::underlineStyle)) {
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        if (const auto color = shownColor(attributes, attr::underlineColor)) format.setUnderlineColor(*color);
    }
    format.setFontStrikeOut(isSet(attributes, attr::strikethroughStyle));
    return format;
}

// The first code unit at which two styled texts differ in attributes, looking no further than
// `limit` (where their characters already differ).
qsizetype firstLookDifference(const AttributedString& a, const AttributedString& b, qsizetype limit) {
    qsizetype at = 0;
    while (at < limit) {
        TextRange inA, inB;
        if (!(a.attributesAt(at, &inA) == b.attributesAt(at, &inB))) return at;
        at = std::min(inA.end(), inB.end());
    }
    return limit;
}

// The number of code units at the ends of two styled texts that agree in attributes, counting
// no further than `limit`.
qsizetype lastLookDifference(const AttributedString& a, const AttributedString& b, qsizetype limit) {
    qsizetype back = 0;
    while (back < limit) {
        TextRange inA, inB;
        if (!(a.attributesAt(a.length() - 1 - back, &inA) == b.attributesAt(b.length() - 1 - back, &inB)))
            return back;
        back = std::min(a.length() - inA.location, b.length() - inB.location);
    }
    return limit;
}

// The editor of the stand-in: undo and redo go to the document, and a paste or a drop goes to the
// document too, read through the pasteboard as the word processor reads it, so that it makes a
// step of its own in the document's history. Nothing here reads the clipboard through Qt, which
// would wait for its owner on the window's thread.
class StandInEditor final : public QPlainTextEdit {
public:
    StandInEditor(QAction& undo, QAction& redo, std::function<void()> paste,
                  std::function<void(QList<PasteboardItem>)> drop, QWidget* parent)
        : QPlainTextEdit(parent), m_undo(undo), m_redo(redo), m_paste(std::move(paste)), m_drop(std::move(drop)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
            (event->matches(QKeySequence::Undo) ? m_undo : m_redo).trigger();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            if (!isReadOnly()) m_paste();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    // No paste of the primary selection with the middle button: Qt would read it from its owner on
    // the window's thread, and the word processor the stand-in plays has none.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QPlainTextEdit::mouseReleaseEvent(event);
    }

    // A drop, and any other insertion Qt would make of its own data: what it holds goes to the
    // document once Qt has ended its own handling (of a move, the removal it makes first).
    void insertFromMimeData(const QMimeData* source) override {
        if (source) m_drop(QtPasteboard::itemsOf(*source));
    }
    // Whatever the document pastes: text, rich text alone, a picture. Only the formats are looked
    // at, as a drag moves.
    bool canInsertFromMimeData(const QMimeData* source) const override {
        return source && std::ranges::any_of(source->formats(), [](const QString& format) {
                   return SimulatedPages::isPastedType(QtPasteboard::typeIdentifierFor(format));
               });
    }

    // The editor's own menu, but for its paste, which would ask the clipboard on the window's
    // thread before the menu shows; this one reads it as Ctrl+V does.
    void contextMenuEvent(QContextMenuEvent* event) override {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const bool selected = textCursor().hasSelection();
        const bool editable = !isReadOnly();
        menu->addAction(&m_undo);
        menu->addAction(&m_redo);
        menu->addSeparator();
        const auto add = [&](const QString& text, const QKeySequence& keys, bool enabled, auto slot) {
            QAction* action = menu->addAction(text, this, slot);
            action->setShortcut(keys);
            action->setEnabled(enabled);
        };
        add(QStringLiteral("잘라내기(&T)"), QKeySequence::Cut, selected && editable, &QPlainTextEdit::cut);
        add(QStringLiteral("복사(&C)"), QKeySequence::Copy, selected, &QPlainTextEdit::copy);
        add(QStringLiteral("붙여넣기(&P)"), QKeySequence::Paste, editable, m_paste);
        add(QStringLiteral("삭제"), QKeySequence(), selected && editable, [this] { textCursor().removeSelectedText(); });
        menu->addSeparator();
        add(QStringLiteral("모두 선택(&A)"), QKeySequence::SelectAll, !document()->isEmpty(), &QPlainTextEdit::selectAll);
        menu->popup(event->globalPos());
    }

private:
    QAction& m_undo;
    QAction& m_redo;
    std::function<void()> m_paste;
    std::function<void(QList<PasteboardItem>)> m_drop;
};

}  // namespace

// A picture of the document, drawn where its attachment character stands: as large as it is,
// made smaller to fit the editor's width.
class PictureObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PictureObject(QPlainTextEdit& editor) : QObject(&editor), m_editor(editor) {}

    // The format that shows `contents` as a picture; nothing when it is no picture Qt reads.
    std::optional<QTextCharFormat> format(const QByteArray& contents) {
        const QByteArray key = QCryptographicHash::hash(contents, QCryptographicHash::Sha256);
        if (!m_pictures.contains(key)) {
            QImage picture;
            picture.loadFromData(contents);
            m_pictures.insert(key, picture);
        }
        if (m_pictures.value(key).isNull()) return std::nullopt;
        QTextCharFormat format;
        format.setObjectType(kPictureObject);
        format.setProperty(kPictureKey, key);
        return format;
    }

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QImage picture = m_pictures.value(format.property(kPictureKey).toByteArray());
        if (picture.isNull()) return {};
        const qreal room = std::max(16.0, m_editor.viewport()->width() - 2 * m_editor.document()->documentMargin() - 4);
        const QSizeF size = picture.deviceIndependentSize();
        return size.width() <= room ? size : size * (room / size.width());
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        const QImage picture = m_pictures.value(format.property(kPictureKey).toByteArray());
        if (!picture.isNull()) painter->drawImage(rect, picture);
    }

    static constexpr int kPictureObject = QTextFormat::UserObject + 1;

private:
    static constexpr int kPictureKey = QTextFormat::UserProperty + 1;
    QPlainTextEdit& m_editor;
    QHash<QByteArray, QImage> m_pictures;
};

// Lays the document's look over each paragraph of the editor as the paragraph is laid out.
class DocumentLook : public QSyntaxHighlighter {
public:
    explicit DocumentLook(SimulatedPagesWindow& window)
        : QSyntaxHighlighter(window.m_editor->document()), m_window(window) {}

protected:
    void highlightBlock(const QString& text) override {
        // While the person's edit has not reached the document yet, the map of positions is
        // the old one; the paragraph is drawn again once the document has taken the edit.
        if (m_window.m_editPending) return;
        const int start = currentBlock().position();
        if (start + text.size() >= m_window.m_offsets.size()) return;
        // Inside a paragraph every editor position is one code unit of the document.
        const qint64 from = m_window.documentOffset(start);
        m_window.m_content.enumerateRuns(
            {from, qint64(text.size())}, [&](const TextRange& run, const Attributes& attributes) {
                const int at = int(run.location - from);
                setFormat(at, int(run.length), shownFormat(attributes));
                // A picture shows where its attachment character stands.
                const TextAttachment* attached = attributeValue<TextAttachment>(attributes, attr::attachment);
                if (!attached) return;
                const auto picture = m_window.m_pictures->format(attached->contents);
                for (int i = at; picture && i < at + int(run.length); ++i) {
                    if (text[i] == QChar(attachmentCharacter)) setFormat(i, 1, *picture);
                }
            });
    }

private:
    SimulatedPagesWindow& m_window;
};

SimulatedPagesWindow::SimulatedPagesWindow(SimulatedPages& pages, SimulatedDesktop& desktop, QWidget* parent)
    : QWidget(parent), m_pages(pages), m_desktop(desktop), m_offsets{0} {
    setObjectName(QStringLiteral("simulatedPagesWindow"));
    setWindowTitle(QStringLiteral("Pages"));
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("simulatedPagesTitle"));
    m_undo = new QAction(QStringLiteral("실행 취소(&U)"), this);
    m_undo->setObjectName(QStringLiteral("simulatedPagesUndo"));
    m_undo->setShortcuts(QKeySequence::Undo);
    m_redo = new QAction(QStringLiteral("다시 실행(&R)"), this);
    m_redo->setObjectName(QStringLiteral("simulatedPagesRedo"));
    m_redo->setShortcuts(QKeySequence::Redo);
    addActions({m_undo, m_redo});
    connect(m_undo, &QAction::triggered, &m_pages, &SimulatedPages::undo);
    connect(m_redo, &QAction::triggered, &m_pages, &SimulatedPages::redo);
    m_editor = new StandInEditor(
        *m_undo, *m_redo, [this] { paste(); },
        [this](QList<PasteboardItem> items) {
            // After Qt's own handling of the drop, so that the document has the edits it made first.
            QMetaObject::invokeMethod(
                this, [this, items = std::move(items)] { m_pages.insertPasted(items); }, Qt::QueuedConnection);
        },
        this);
    m_editor->setObjectName(QStringLiteral("simulatedPagesEditor"));
    m_pictures = new PictureObject(*m_editor);
    m_editor->document()->documentLayout()->registerHandler(PictureObject::kPictureObject, m_pictures);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("simulatedPagesStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    // Every change reaches the document, and the document keeps the history.
    m_editor->document()->setUndoRedoEnabled(false);
    m_accessibility = new QCheckBox(QStringLiteral("손쉬운 사용 · Vellumark"), this);
    m_accessibility->setObjectName(QStringLiteral("simulatedAccessibilitySwitch"));
    m_accessibility->setToolTip(QStringLiteral("Vellumark가 Pages를 읽고 제어하도록 허용합니다."));
    m_accessibility->hide();
    connect(m_accessibility, &QCheckBox::toggled, this, [this](bool on) { m_desktop.setTrusted(on); });
    layout->addWidget(m_title);
    layout->addWidget(m_accessibility);
    layout->addWidget(m_editor);
    layout->addWidget(m_status);
    resize(640, 720);

    if (m_pages.windowCount() == 0) {
        m_pages.addWindow({QStringLiteral("설교 원고.pages"),
                           QStringLiteral("file:///Documents/설교 원고.pages"),
                           QString(),
                           {0, 0}});
    }
    connect(&m_pages, &SimulatedPages::documentChanged, this, &SimulatedPagesWindow::showModel);
    // The person's own edits too, which the editor shows already.
    const auto showHistory = [this] {
        m_undo->setEnabled(m_pages.canUndo());
        m_redo->setEnabled(m_pages.canRedo());
    };
    connect(&m_pages, &SimulatedPages::documentChanged, this, showHistory);
    // The editor moves its caret before it reports the edit; the selection waits for the edit.
    connect(m_editor->document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_updating) m_editPending = true;
    });
    // After the line above, so the look knows of a pending edit before it draws the paragraph.
    m_look = new DocumentLook(*this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &SimulatedPagesWindow::takeEdits);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &SimulatedPagesWindow::takeSelection);
    connect(m_editor, &QPlainTextEdit::selectionChanged, this, &SimulatedPagesWindow::takeSelection);
    m_desktop.setActivationHandler(m_pages.processIdentifier(), [this] {
        show();
        raise();
        activateWindow();
    });
    showModel();
    showHistory();
    // Drawn now, so the look's own first pass, due later, has nothing left to do.
    m_updating = true;
    m_look->rehighlight();
    m_updating = false;
}

void SimulatedPagesWindow::showAccessibilitySettings() {
    m_accessibility->setChecked(m_desktop.isProcessTrusted());
    m_accessibility->show();
    show();
    raise();
    activateWindow();
    m_accessibility->setFocus();
}

bool SimulatedSystemSettings::open(const QUrl& pane) {
    if (!m_window || pane != QUrl(kAccessibilityPane)) return false;
    m_window->showAccessibilitySettings();
    return true;
}

bool SimulatedPagesWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) m_desktop.setFrontmost(m_pages.processIdentifier());
    // The stand-in plays another application: its window is marked before it can take the
    // focus (the show event comes before the window is mapped), and again if it is recreated.
    if (event->type() == QEvent::Show && windowHandle()) markAsOtherApplicationWindow(*windowHandle());
    return QWidget::event(event);
}

void SimulatedPagesWindow::paste() {
    const quint64 asked = ++m_pastesAsked;
    // Said only when the clipboard keeps the paste waiting; a prompt answer shows nothing.
    m_pages.queue().postAfter(
        kPasteWaitNoticeSeconds,
        [this, asked] {
            if (m_pastesAnswered < asked) say(QStringLiteral("클립보드를 읽는 중…"));
        },
        this);
    m_pages.pasteForPerson([this, guard = QPointer<QObject>(this), asked](SimulatedPages::PasteOutcome outcome) {
        if (!guard) return;
        m_pastesAnswered = std::max(m_pastesAnswered, asked);
        switch (outcome) {
            case SimulatedPages::PasteOutcome::pasted:
                return say({});
            case SimulatedPages::PasteOutcome::nothingToPaste:
                return say(QStringLiteral("클립보드에 붙여넣을 텍스트나 사진이 없습니다."));
            case SimulatedPages::PasteOutcome::unreadable:
                return say(QStringLiteral("클립보드를 읽지 못해 붙여넣지 않았습니다. 클립보드를 가진 다른 프로그램이 "
                                          "응답하지 않거나 내용이 너무 큽니다."));
        }
    });
}

void SimulatedPagesWindow::say(const QString& line) {
    m_status->setText(line);
    m_status->setVisible(!line.isEmpty());
}

qint64 SimulatedPagesWindow::documentOffset(int editorPosition) const {
    return m_offsets[std::clamp<qsizetype>(editorPosition, 0, m_offsets.size() - 1)];
}

int SimulatedPagesWindow::editorPosition(qint64 documentOffset) const {
    // The last position at or before the offset: inside "\r\n" that is the break itself.
    const auto after = std::upper_bound(m_offsets.begin(), m_offsets.end(), std::max<qint64>(documentOffset, 0));
    return int(after - m_offsets.begin()) - 1;
}

void SimulatedPagesWindow::showModel() {
    if (m_updating) return;
    m_updating = true;
    m_title->setText(m_pages.window(m_pages.focusedWindow().value_or(0)).title);
    showText();
    const TextRange selection = m_pages.selection();
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(editorPosition(selection.location));
    cursor.setPosition(editorPosition(selection.end()), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_updating = false;
}

void SimulatedPagesWindow::showText() {
    ShownText shown = shownText(m_pages.text());
    const QString current = m_editor->document()->toRawText();
    // The paragraphs the editor lays out anew below take their look from the new map.
    const AttributedString before = std::exchange(m_content, m_pages.content());
    m_offsets = std::move(shown.offsets);
    if (shown.text != current) {
        // Only what differs, so the person's place in a long text stays where it was.
        const auto [prefix, suffix] = commonEnds(current, shown.text);
        QTextCursor cursor(m_editor->document());
        cursor.setPosition(int(prefix));
        cursor.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
        cursor.insertText(shown.text.mid(prefix, shown.text.size() - suffix - prefix));
    }
    m_shown = std::move(shown.text);
    showLookChanges(before);
}

void SimulatedPagesWindow::showLookChanges(const AttributedString& before) {
    const AttributedString& now = m_content;
    auto [prefix, suffix] = commonEnds(before.string(), now.string());
    prefix = firstLookDifference(before, now, prefix);
    suffix = lastLookDifference(before, now, suffix);
    if (prefix + suffix == before.length() && prefix + suffix == now.length()) return;
    const QTextDocument* document = m_editor->document();
    QTextBlock block = document->findBlock(editorPosition(prefix));
    const QTextBlock last = document->findBlock(editorPosition(now.length() - suffix));
    for (; block.isValid(); block = block.next()) {
        m_look->rehighlightBlock(block);
        if (block == last) break;
    }
}

void SimulatedPagesWindow::takeEdits() {
    if (m_updating) return;
    m_editPending = false;
    const QString now = m_editor->document()->toRawText();
    const auto [prefix, suffix] = commonEnds(m_shown, now, m_editor->textCursor().position());
    const qsizetype removedEnd = m_shown.size() - suffix;
    QString inserted = now.mid(prefix, now.size() - suffix - prefix);
    inserted.replace(kParagraphBreak, QLatin1Char('\n'));  // a new paragraph is a line feed
    m_updating = true;
    if (prefix < removedEnd || !inserted.isEmpty()) {
        const qint64 from = documentOffset(int(prefix));
        // A line feed right after a lone "\r" would join it into one "\r\n" break.
        if (inserted.startsWith(QLatin1Char('\n')) && from > 0 && m_pages.text()[from - 1] == u'\r')
            inserted[0] = kParagraphBreak;
        // Pastes and drops reach the document on their own: what the editor reports is typing.
        m_pages.replaceText({from, documentOffset(int(removedEnd)) - from}, inserted);
    }
    // Where the document now reads differently (a deletion that joins "\r" and "\n"), the
    // editor follows the document.
    showText();
    m_updating = false;
    takeSelection();
}

void SimulatedPagesWindow::takeSelection() {
    if (m_updating || m_editPending) return;
    m_updating = true;
    const QTextCursor cursor = m_editor->textCursor();
    const qint64 from = documentOffset(cursor.selectionStart());
    m_pages.setSelection({from, documentOffset(cursor.selectionEnd()) - from});
    m_updating = false;
}

}  // namespace vm

#include "SimulatedPagesWindow.moc"
