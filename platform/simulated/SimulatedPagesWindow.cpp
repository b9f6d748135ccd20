#include "platform/simulated/SimulatedPagesWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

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

// The editor of the stand-in: undo and redo go to the document, and a paste or a drop is marked
// as one, so that it makes a step of its own in the document's history.
class StandInEditor final : public QPlainTextEdit {
public:
    StandInEditor(QAction& undo, QAction& redo, QWidget* parent)
        : QPlainTextEdit(parent), m_undo(undo), m_redo(redo) {}

    // Whether the edit being reported came from a paste or a drop; asking clears it.
    bool takePasted() { return std::exchange(m_pasted, false); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
            (event->matches(QKeySequence::Undo) ? m_undo : m_redo).trigger();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData* source) override {
        m_pasted = true;
        QPlainTextEdit::insertFromMimeData(source);
        m_pasted = false;
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu(event->pos());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction* own : menu->actions()) {
            QAction* document = own->objectName() == QLatin1String("edit-undo")   ? &m_undo
                                : own->objectName() == QLatin1String("edit-redo") ? &m_redo
                                                                                   : nullptr;
            if (!document) continue;
            menu->insertAction(own, document);
            menu->removeAction(own);
        }
        menu->popup(event->globalPos());
    }

private:
    QAction& m_undo;
    QAction& m_redo;
    bool m_pasted = false;
};

}  // namespace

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
                setFormat(int(run.location - from), int(run.length), shownFormat(attributes));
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
    m_editor = new StandInEditor(*m_undo, *m_redo, this);
    m_editor->setObjectName(QStringLiteral("simulatedPagesEditor"));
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
        m_pages.replaceText({from, documentOffset(int(removedEnd)) - from}, inserted,
                            static_cast<StandInEditor*>(m_editor)->takePasted() ? SimulatedPages::Edit::paste
                                                                                : SimulatedPages::Edit::typing);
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
