/*
 * Shows the header's verse in one of four stacked pages chosen by the snapshot, and edits how it
 * looks in a popup. Inputs come in whole through setInputs, which shows the snapshot and then
 * updates or closes an open editor. The editor writes fonts, sizes and spacings straight to the
 * preference store (the verse size to the caller), and the store's change signal brings them back
 * to verse and editor. Edited line breaks wait as a draft until applied, then live in the panel's
 * map, keyed by reference and translation. The verse area scrolls by whole lines.
 */
#include "Vellumark/calendar/views/VLTopReadingCompactView.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "Vellumark/calendar/views/UpcomingSundayBadge.h"
#include "Vellumark/common/views/VLDeferredFontFamilyPicker.h"
#include "Vellumark/common/views/ViewParts.h"
#include "platform/core/Encoding.h"
#include "platform/core/PreferenceStore.h"
#include "platform/styledtext/FontIndex.h"

namespace vm {

namespace {

const QString kSymbolWarning = QStringLiteral("exclamationmark.triangle");
const QString kSymbolBook = QStringLiteral("book.closed");
// The sample reference of the editor's font preview.
const QString kSampleReference = QStringLiteral("마태복음 18:21");
const QString kSampleTitle = QStringLiteral("오늘의 말씀");

// The stored number limited to a range, or the fallback when it is not a finite number.
double limited(double value, double minimum, double maximum, double fallback) {
    // NaN and infinity become the fallback, where std::clamp would let NaN through. With the range
    // 0 to 12 and fallback 3, 15 gives 12 and NaN gives 3.
    return std::isfinite(value) ? std::clamp(value, minimum, maximum) : fallback;
}

using viewParts::column;
using viewParts::row;

QLabel* secondaryCaption(const QString& text) {
    return viewParts::label(text, textStyleFont(TextStyle::caption), viewParts::secondaryTint(), true);
}

// The verse area as assistive technology sees it: its text, and the action that opens the editor.
class VerseAreaAccessible : public QAccessibleWidget {
public:
    explicit VerseAreaAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QStringList actionNames() const override {
        // The widget's own actions stay on offer beside the edit action, so doAction has to pass
        // on names it does not know.
        return QAccessibleWidget::actionNames() << TopReadingVerseArea::kEditAction;
    }
    void doAction(const QString& name) override {
        if (name == TopReadingVerseArea::kEditAction)
            static_cast<TopReadingVerseArea*>(widget())->requestEdit();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt asks the installed factories for an object's interface; returning null leaves the object to
// the others. The class name is compared as a string with its namespace, so renaming or moving the
// class loses the edit action without a compile error.
QAccessibleInterface* verseAreaAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("vm::TopReadingVerseArea") && object && object->isWidgetType())
        return new VerseAreaAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// The thin rounded line around the editor's text.
class RoundedOutline : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        viewParts::paintRoundedRect(this, QRectF(rect()), 6, Qt::transparent,
                                    viewParts::secondary(palette(), 0.3));
    }
};

// The one state line: callout, secondary, at most two lines, as tall as its text needs there.
LineLimitedLabel* stateText() {
    auto* label = new LineLimitedLabel(textStyleFont(TextStyle::callout), 2);
    useSecondaryForeground(label);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setHeightFollowsWidth(true);
    return label;
}

}  // namespace

// ---- Display settings ------------------------------------------------------------------------------

const QStringList& HeaderReadingDisplaySettings::keys() {
    // Of all store changes, only those to these keys refresh the panel and the editor, so a new
    // display setting must be listed here too. The verse text size is absent because it comes
    // through the panel's inputs.
    static const QStringList keys{kFontNameKey,          kLineSpacingKey,     kMetadataSpacingKey,
                                  kReferenceFontNameKey, kReferenceSizeKey,   kTranslationFontNameKey,
                                  kTranslationSizeKey};
    return keys;
}

// Each fallback is the member's own initial value, so a missing key leaves that field as
// constructed. Numbers are taken as stored; the shown methods limit them on use.
HeaderReadingDisplaySettings HeaderReadingDisplaySettings::read(const PreferenceStore& preferences) {
    HeaderReadingDisplaySettings s;
    s.fontName = preferences.stringValue(kFontNameKey, s.fontName);
    s.lineSpacing = preferences.doubleValue(kLineSpacingKey, s.lineSpacing);
    s.metadataSpacing = preferences.doubleValue(kMetadataSpacingKey, s.metadataSpacing);
    s.referenceFontName = preferences.stringValue(kReferenceFontNameKey, s.referenceFontName);
    s.referenceSize = preferences.doubleValue(kReferenceSizeKey, s.referenceSize);
    s.translationFontName = preferences.stringValue(kTranslationFontNameKey, s.translationFontName);
    s.translationSize = preferences.doubleValue(kTranslationSizeKey, s.translationSize);
    return s;
}

double HeaderReadingDisplaySettings::shownLineSpacing() const {
    return limited(lineSpacing, 0, 12, 3);
}

double HeaderReadingDisplaySettings::shownMetadataSpacing() const {
    return limited(metadataSpacing, 0, 16, 4);
}

double HeaderReadingDisplaySettings::shownReferenceSize() const {
    return limited(referenceSize, 10, 24, 12);
}

double HeaderReadingDisplaySettings::shownTranslationSize() const {
    return limited(translationSize, 10, 24, 11);
}

// An empty name, or one the font index can answer only with a fallback, gives the system face, so
// a stored font that is not installed here does not turn into some unrelated family.
QFont headerDisplayFont(const QString& name, double pointSize) {
    if (name.isEmpty()) return systemFont(pointSize);
    const FontIndex::ResolvedFont resolved = FontIndex::shared().resolvedFont(name, pointSize);
    if (resolved.isFallback()) return systemFont(pointSize);
    QFont font(resolved.font.familyName);
    // Qt takes only pixel sizes above 0, hence the floor of 1. A size of 13.6 becomes 14, and one
    // that is not finite becomes 13.
    font.setPixelSize(std::max(1, int(std::lround(std::isfinite(pointSize) ? pointSize : 13))));
    // A family is asked for in its regular face; a face found by its exact name keeps its traits.
    const bool exactFace = resolved.source == FontIndex::ResolvedFont::Source::fontName;
    font.setWeight(exactFace && resolved.font.isBold() ? QFont::Bold : QFont::Normal);
    font.setItalic(exactFace && resolved.font.isItalic());
    return font;
}

// ---- BaselineTextRow ---------------------------------------------------------------------------------

BaselineTextRow::BaselineTextRow(Qt::Alignment alignment, int spacing, QWidget* parent)
    : QWidget(parent), m_alignment(alignment), m_spacing(spacing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BaselineTextRow::setRuns(QList<Run> runs) {
    if (runs == m_runs) return;
    m_runs = std::move(runs);
    QStringList spoken;
    for (const Run& run : m_runs) spoken << run.text;
    setAccessibleName(spoken.join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

void BaselineTextRow::setTopSpacing(int spacing) {
    if (spacing == m_topSpacing) return;
    m_topSpacing = spacing;
    updateGeometry();
    update();
}

// Runs share a baseline, so the height adds the tallest ascent and the deepest descent, which may
// come from different runs: ascents 10 and 14 with descents 5 and 3 need 19, not the 17 of the
// taller run.
QSize BaselineTextRow::sizeHint() const {
    int width = 0;
    int ascent = 0;
    int descent = 0;
    for (const Run& run : m_runs) {
        const QFontMetrics metrics(run.font);
        width += metrics.horizontalAdvance(run.text);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    // Gaps stand between runs only: three runs at spacing 4 add 8. The check keeps an empty row
    // from subtracting one gap.
    if (!m_runs.isEmpty()) width += m_spacing * int(m_runs.size() - 1);
    return {width, m_topSpacing + ascent + descent};
}

QSize BaselineTextRow::minimumSizeHint() const {
    // Width 0 lets the layout squeeze the row below its text; paintEvent then elides.
    return {0, sizeHint().height()};
}

void BaselineTextRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    int ascent = 0;
    for (const Run& run : m_runs) ascent = std::max(ascent, QFontMetrics(run.font).ascent());
    const int total = sizeHint().width();
    // What does not fit is cut from the first text, so the reference and translation stay whole.
    int overflow = std::max(0, total - width());
    // Clamped so that a right-aligned row wider than the widget starts at 0 rather than left of
    // the edge.
    int x = (m_alignment & Qt::AlignRight) ? std::max(0, width() - total) : 0;
    const int baseline = m_topSpacing + ascent;
    for (const Run& run : m_runs) {
        const QFontMetrics metrics(run.font);
        int runWidth = metrics.horizontalAdvance(run.text);
        QString text = run.text;
        if (overflow > 0) {
            // With 30 pixels too many and a first run of 100, the run is elided to fit 70. If the
            // elided text measures 66, overflow falls by 34 to -4 and the later runs are drawn
            // whole. A run shorter than the overflow leaves the remainder to the next one.
            const int shrunk = std::max(0, runWidth - overflow);
            text = metrics.elidedText(run.text, Qt::ElideRight, shrunk);
            overflow -= runWidth - metrics.horizontalAdvance(text);
            runWidth = metrics.horizontalAdvance(text);
        }
        p.setFont(run.font);
        p.setPen(run.secondary ? standardColors::secondary(palette()) : palette().color(QPalette::WindowText));
        p.drawText(QPoint(x, baseline), text);
        x += runWidth + m_spacing;
    }
}

// ---- TopReadingVerseArea -------------------------------------------------------------------------

TopReadingVerseArea::TopReadingVerseArea(QWidget* parent) : QWidget(parent) {
    // A static initialiser runs once, for the first verse area, so the factory is not installed
    // again with each new one.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(verseAreaAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(kIdentifier);
    setToolTip(kToolTip);
    setAccessibleDescription(kAccessibleDescription);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    // A word wider than the area (a long joined reference) still breaks rather than being cut.
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
    setFocusPolicy(Qt::TabFocus);
    viewParts::showsFocusRing(this, 6);
}

// Rebuilds the document only if something changed. setPlainText drops the block format, so
// alignment and line spacing are merged in again each time. A new text starts at its first line; a
// new font or spacing keeps the first shown line as far as layoutText then allows.
void TopReadingVerseArea::setVerse(const QString& text, const QFont& font, double lineSpacing) {
    if (text == m_text && font == m_document.defaultFont() && lineSpacing == m_lineSpacing) return;
    const bool otherText = text != m_text;
    m_text = text;
    m_lineSpacing = lineSpacing;
    setAccessibleName(kAccessiblePrefix + text);
    m_document.setDefaultFont(font);
    // m_text keeps the text as given; only the document holds the version with joiners.
    m_document.setPlainText(withUnbreakableParentheses(text));
    QTextCursor cursor(&m_document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // AlignAbsolute keeps right-to-left text at the right edge too, where a plain AlignRight would
    // be mirrored.
    format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    if (otherText) m_firstLine = 0;
    layoutText();
}

// Wraps the text at the present width and records the top and bottom of each visual line in
// document coordinates; scrolling, painting and the height work from that list. It has to follow a
// change of text, size or first line, since it also limits the first line.
void TopReadingVerseArea::layoutText() {
    m_document.setTextWidth(std::max(1, width()));
    m_document.documentLayout()->documentSize();  // lays out every line now
    m_lines.clear();
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line's y counts from its block, so the block's own position is added: a line at 18
            // in a block at 40 gives 58.
            const qreal top = layout->position().y() + line.y();
            m_lines.append({top, top + line.height()});
        }
    }
    // As far as the last lines standing whole at the bottom, and no further.
    qsizetype lastFirst = 0;
    while (lastFirst + 1 < m_lines.size() && lastShownLine(lastFirst) + 1 < m_lines.size()) ++lastFirst;
    m_firstLine = std::clamp<qsizetype>(m_firstLine, 0, lastFirst);
    update();
}

int TopReadingVerseArea::textHeight() const {
    // To the foot of the last line: the line spacing stands between lines, not under the last.
    return m_lines.isEmpty() ? 0 : int(std::ceil(m_lines.last().bottom - m_lines.first().top));
}

int TopReadingVerseArea::scrollOffset() const {
    return m_lines.isEmpty() ? 0 : int(std::lround(m_lines[m_firstLine].top - m_lines.first().top));
}

qsizetype TopReadingVerseArea::lastShownLine(qsizetype first) const {
    qsizetype last = first;
    while (last + 1 < m_lines.size() && m_lines[last + 1].bottom - m_lines[first].top <= height()) ++last;
    return last;
}

qreal TopReadingVerseArea::documentTop() const {
    // The lines on show stand at the bottom, as a short verse does.
    if (m_lines.isEmpty()) return 0;
    // This is where the document's y 0 falls in the widget, and it may be negative: a height of 50
    // with the last shown line ending at 80 gives -30.
    return height() - m_lines[lastShownLine(m_firstLine)].bottom;
}

QList<QRect> TopReadingVerseArea::shownLineRects() const {
    QList<QRect> rects;
    if (m_lines.isEmpty()) return rects;
    const qreal top = documentTop();
    for (qsizetype i = m_firstLine; i <= lastShownLine(m_firstLine); ++i)
        rects.append(QRectF(0, top + m_lines[i].top, width(), m_lines[i].bottom - m_lines[i].top).toAlignedRect());
    return rects;
}

void TopReadingVerseArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width rewraps the text and a new height changes how many lines fit.
    layoutText();
}

void TopReadingVerseArea::paintEvent(QPaintEvent*) {
    if (m_lines.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Only the lines on show are drawn; the one after them waits for the scroll whole.
    const qreal top = documentTop();
    // The clip is set before the translate, so it is in widget coordinates. It hides the lines
    // scrolled past, while later ones fall below the bottom edge. The max keeps it inside the
    // widget when a line is taller than the area.
    const qreal shownTop = std::max<qreal>(0, top + m_lines[m_firstLine].top);
    p.setClipRect(QRectF(0, shownTop, width(), height() - shownTop));
    p.translate(0, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document draws with the Text role, so the window text colour is put there; otherwise the
    // verse would take the colour of input fields.
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    m_document.documentLayout()->draw(&p, context);
}

void TopReadingVerseArea::wheelEvent(QWheelEvent* event) {
    // A line for each notch of the wheel, or for each line's height of a touchpad's travel.
    constexpr int kNotch = 120;
    const qreal lineHeight = m_lines.isEmpty() ? 1 : std::max<qreal>(1, m_lines.first().bottom - m_lines.first().top);
    // Travel is gathered in units of a notch. A touchpad move of 10 pixels over 20-pixel lines
    // adds 10 × 120 / 20 = 60, half a line, and what is short of a full line stays in m_wheel for
    // the next event.
    m_wheel += event->pixelDelta().isNull() ? event->angleDelta().y() : int(event->pixelDelta().y() * kNotch / lineHeight);
    const int lines = m_wheel / kNotch;
    m_wheel -= lines * kNotch;
    // Wheel up gives a positive delta and must lower the first line, hence the minus. An event
    // that moves nothing is left unaccepted, so it passes on to the parent widget.
    event->setAccepted(scrollLines(-lines));
}

bool TopReadingVerseArea::scrollLines(int lines) {
    const qsizetype before = m_firstLine;
    // May leave the range for a moment; layoutText limits it, so at either end the comparison
    // below finds nothing moved.
    m_firstLine += lines;
    layoutText();
    return m_firstLine != before;
}

void TopReadingVerseArea::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    requestEdit();
}

void TopReadingVerseArea::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // The break leaves the switch for the base class call below, so a key with modifiers
            // is not swallowed.
            if (modifiers != Qt::NoModifier) break;
            return requestEdit();
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (modifiers != Qt::NoModifier) break;
            scrollLines(event->key() == Qt::Key_Down ? 1 : -1);
            return;
        case Qt::Key_F10:
            if (modifiers != Qt::ShiftModifier) break;
            Q_EMIT menuRequested();
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void TopReadingVerseArea::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key's menu stands at the verse; the pointer's goes on to the reading area.
    if (event->reason() != QContextMenuEvent::Keyboard) return event->ignore();
    event->accept();
    Q_EMIT menuRequested();
}

// Keeps a parenthesised part on one line wherever the area is wide enough. Spaces inside become
// no-break spaces, and a word joiner goes in at the other places where a line could break. Text
// outside is copied unchanged; of nested parentheses only the innermost pair matches.
QString withUnbreakableParentheses(const QString& text) {
    // A part within one line: a line break inside the parentheses is the person's own.
    static const QRegularExpression parenthesised(QStringLiteral("\\([^()\\n\\r\\x{2028}\\x{2029}]*\\)"));
    QString joined;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : parenthesised.globalMatch(text)) {
        QString part = match.captured();
        part.replace(QChar(u' '), QChar::Nbsp);
        joined += QStringView(text).sliced(done, match.capturedStart() - done);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, part);
        qsizetype from = 0;
        // For "(a-b)" the boundary after the hyphen gives "(a-", a joiner and then "b)". The end
        // of the part is a boundary as well and is left out, so no joiner follows the closing
        // parenthesis; -1 means no more boundaries.
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < part.size(); at = breaks.toNextBoundary()) {
            joined += QStringView(part).sliced(from, at - from);
            joined += QChar(0x2060);  // word joiner
            from = at;
        }
        joined += QStringView(part).sliced(from);
        done = match.capturedEnd();
    }
    joined += QStringView(text).sliced(done);
    return joined;
}

// ---- VLTopReadingCompactView -------------------------------------------------------------------------

VLTopReadingCompactView::VLTopReadingCompactView(PreferenceStore& preferences, QWidget* parent)
    : QWidget(parent), m_preferences(preferences) {
    setMinimumWidth(300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = column(0, this);
    m_states = new QStackedWidget;
    layout->addWidget(m_states);

    // Preparing: a small progress bar and the line.
    m_preparingPage = new QWidget;
    {
        auto* line = row(8, m_preparingPage);
        line->setAlignment(Qt::AlignTop);
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("topReadingProgress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(32, 8);
        line->addWidget(progress, 0, Qt::AlignVCenter);
        m_preparingLabel = stateText();
        m_preparingLabel->setText(kPreparingText);
        line->addWidget(m_preparingLabel, 1);
    }
    m_states->addWidget(m_preparingPage);

    auto statePage = [](QWidget* symbol, LineLimitedLabel** label, QPushButton** button, const QString& title) {
        auto* page = new QWidget;
        // Its parts stand at the top; the row itself takes the page's height, which is what
        // the message needs at the panel's width (an aligned row keeps to its one-line hint).
        auto* line = row(8, page);
        line->addWidget(symbol, 0, Qt::AlignTop);
        *label = stateText();
        line->addWidget(*label, 1, Qt::AlignTop);
        *button = new QPushButton(title);
        (*button)->setAutoDefault(false);
        (*button)->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        viewParts::showsFocusRing(*button);
        line->addWidget(*button, 0, Qt::AlignTop);
        return page;
    };
    const qreal symbolSize = textStyleMetrics(TextStyle::callout).pointSize;
    m_failedPage = statePage(viewParts::symbol(kSymbolWarning, symbolSize, standardColors::orange), &m_failedLabel,
                             &m_retryButton, kRetryTitle);
    m_unavailablePage = statePage(viewParts::symbol(kSymbolBook, symbolSize, viewParts::secondaryTint()),
                                  &m_unavailableLabel, &m_unavailableButton, kFullReadingTitle);
    m_retryButton->setObjectName(QStringLiteral("topReadingRetry"));
    m_unavailableButton->setObjectName(QStringLiteral("topReadingUnavailableFullReading"));
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        // The action is copied before the call: running it may bring new inputs, which replace
        // m_inputs and would destroy a function still executing.
        if (const auto retry = m_inputs.retry) retry();
    });
    connect(m_unavailableButton, &QPushButton::clicked, this, [this] {
        if (const auto open = m_inputs.openUnavailableFullReading) open();
    });
    m_states->addWidget(m_failedPage);
    m_states->addWidget(m_unavailablePage);

    // Ready: the verse over its metadata line, 76 points high, trailing-aligned.
    m_readingArea = new QWidget;
    m_readingArea->setObjectName(QStringLiteral("topReadingArea"));
    m_readingArea->setFixedHeight(kReadingAreaHeight);
    // The verse ignores the pointer's menu request, which then reaches this area and comes out as
    // a signal.
    m_readingArea->setContextMenuPolicy(Qt::CustomContextMenu);
    {
        auto* stack = column(0, m_readingArea);
        m_verse = new TopReadingVerseArea;
        stack->addWidget(m_verse, 1);
        m_metadata = new BaselineTextRow(Qt::AlignRight, 4);
        m_metadata->setObjectName(QStringLiteral("topReadingMetadata"));
        stack->addWidget(m_metadata);
    }
    connect(m_verse, &TopReadingVerseArea::editRequested, this, &VLTopReadingCompactView::openEditor);
    connect(m_readingArea, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showContextMenu(m_readingArea->mapToGlobal(at)); });
    connect(m_verse, &TopReadingVerseArea::menuRequested, this,
            [this] { showContextMenu(m_verse->mapToGlobal(m_verse->rect().center())); });
    m_states->addWidget(m_readingArea);

    // The stored settings are read again whenever one of them changes, here or elsewhere.
    connect(&m_preferences, &PreferenceStore::changed, this, [this](const QString& key) {
        if (!HeaderReadingDisplaySettings::keys().contains(key)) return;
        showReadingDisplay();
        if (m_editor) m_editor->settingsChanged();
    });
    showSnapshot();
}

VLTopReadingCompactView::~VLTopReadingCompactView() {
    // Deleted here rather than with the other children in QWidget's destructor, since the editor
    // holds references to this panel, whose own members are gone by then.
    if (m_editor) delete m_editor.data();
}

void VLTopReadingCompactView::setInputs(TopReadingPanelInputs inputs) {
    m_inputs = std::move(inputs);
    showSnapshot();
    // An open editor survives new inputs as long as they carry content; otherwise it closes and an
    // unapplied draft is lost.
    if (!m_editor) return;
    if (!content())
        closeEditor();
    else
        m_editor->inputsChanged();
}

// Names a verse by reference and translation, not by its text, so edited breaks are found again
// when the verse returns. The NUL between the parts keeps pairs apart: "ab" with "c" and "a" with
// "bc" hash differently. A missing part counts as an empty one.
QString VLTopReadingCompactView::key(const OrvelTopReadingContent& content) {
    const QString material = content.reference.value_or(QString()) + QChar(u'\0') +
                             content.translationName.value_or(QString());
    return sha256Hex(material.toUtf8());
}

// An applied layout wins over the text that came with the reading, even if that text has since
// changed.
QString VLTopReadingCompactView::displayText(const OrvelTopReadingContent& content) const {
    return m_displayOverrides.value(key(content), content.previewText);
}

LineLimitedLabel* VLTopReadingCompactView::stateLabel() const {
    QWidget* page = m_states->currentWidget();
    if (page == m_preparingPage) return m_preparingLabel;
    if (page == m_failedPage) return m_failedLabel;
    if (page == m_unavailablePage) return m_unavailableLabel;
    return nullptr;
}

QPushButton* VLTopReadingCompactView::stateButton() const {
    QWidget* page = m_states->currentWidget();
    if (page == m_failedPage && m_inputs.retry) return m_retryButton;
    if (page == m_unavailablePage && m_inputs.openUnavailableFullReading) return m_unavailableButton;
    return nullptr;
}

void VLTopReadingCompactView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Stored layouts are read each time the panel is shown, so ones written elsewhere meanwhile
    // come in.
    loadDisplayOverrides();
    showReadingDisplay();
}

void VLTopReadingCompactView::loadDisplayOverrides() {
    m_displayOverrides.clear();
    const std::optional<QVariantMap> stored = m_preferences.dictionaryValue(kDisplayLayoutsKey);
    if (!stored) return;
    // Filled apart from the member and moved over at the end, so one bad entry leaves the map
    // empty rather than half filled.
    QMap<QString, QString> overrides;
    for (auto entry = stored->cbegin(); entry != stored->cend(); ++entry) {
        // A map of any other shape is ignored whole; the next "본문 적용" replaces it.
        if (entry.value().typeId() != QMetaType::QString) return;
        overrides.insert(entry.key(), entry.value().toString());
    }
    m_displayOverrides = std::move(overrides);
}

// Writes the whole map, so an override taken out of it goes from the store as well.
void VLTopReadingCompactView::storeDisplayOverrides() {
    QVariantMap stored;
    for (auto entry = m_displayOverrides.cbegin(); entry != m_displayOverrides.cend(); ++entry)
        stored.insert(entry.key(), entry.value());
    m_preferences.setDictionary(kDisplayLayoutsKey, stored);
}

void VLTopReadingCompactView::showSnapshot() {
    std::visit(
        [this](const auto& state) {
            using T = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Preparing>) {
                m_states->setCurrentWidget(m_preparingPage);
            } else if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Failed>) {
                m_failedLabel->setText(state.message);
                m_retryButton->setVisible(bool(m_inputs.retry));
                m_states->setCurrentWidget(m_failedPage);
            } else if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Unavailable>) {
                m_unavailableLabel->setText(state.reason);
                m_unavailableButton->setVisible(bool(m_inputs.openUnavailableFullReading));
                m_states->setCurrentWidget(m_unavailablePage);
            } else {
                m_states->setCurrentWidget(m_readingArea);
            }
        },
        m_inputs.snapshot.value());
    // Comes after the page switch and the new text, as it measures the page then current.
    fitStateHeight();
    showReadingDisplay();
}

// A stacked widget asks for room for its largest page; fixing the height to the page on show lets
// the panel shrink to a one-line message. It runs again on each snapshot and each resize.
void VLTopReadingCompactView::fitStateHeight() {
    QWidget* page = m_states->currentWidget();
    if (page == m_readingArea) return m_states->setFixedHeight(kReadingAreaHeight);
    // The page on show at the panel's width: a message takes the second line it needs there.
    const int width = m_states->width();
    // Before the first layout the width may be 0, which is no use for wrapping; the size hint
    // serves until a resize comes.
    const int height =
        page->hasHeightForWidth() && width > 0 ? page->heightForWidth(width) : page->sizeHint().height();
    m_states->setFixedHeight(std::max(height, page->minimumSizeHint().height()));
}

void VLTopReadingCompactView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitStateHeight();
}

void VLTopReadingCompactView::showReadingDisplay() {
    const OrvelTopReadingContent* shown = content();
    if (!shown) return;
    const HeaderReadingDisplaySettings settings = HeaderReadingDisplaySettings::read(m_preferences);
    const double size = m_inputs.fontSize ? m_inputs.fontSize() : shown->readingSize;
    m_verse->setVerse(displayText(*shown), headerDisplayFont(settings.fontName, size), settings.shownLineSpacing());

    // The title comes first because BaselineTextRow cuts the first run when space is short,
    // keeping the reference and translation readable.
    QList<BaselineTextRow::Run> runs{{shown->title, textStyleFont(TextStyle::caption, QFont::DemiBold), false}};
    if (shown->reference)
        runs.append({*shown->reference, headerDisplayFont(settings.referenceFontName, settings.shownReferenceSize()), false});
    if (shown->translationName)
        runs.append(
            {*shown->translationName, headerDisplayFont(settings.translationFontName, settings.shownTranslationSize()), true});
    m_metadata->setRuns(std::move(runs));
    m_metadata->setTopSpacing(int(std::lround(settings.shownMetadataSpacing())));
}

QMenu* VLTopReadingCompactView::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(kEditorTitle, this, &VLTopReadingCompactView::openEditor);
    // The reading actions are copied into the menu, so choosing one runs what was on offer when
    // the menu was made, even if new inputs have come since.
    if (m_inputs.chooseAnother) menu->addAction(kChooseAnotherTitle, this, [action = m_inputs.chooseAnother] { action(); });
    if (m_inputs.openFullReading)
        menu->addAction(kFullReadingTitle, this, [action = m_inputs.openFullReading] { action(); });
    return menu;
}

void VLTopReadingCompactView::showContextMenu(const QPoint& at) {
    QMenu* menu = makeContextMenu(this);
    // popup returns at once, so the menu deletes itself on closing; otherwise one would pile up
    // under the panel for each opening.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void VLTopReadingCompactView::openEditor() {
    if (!content() || m_editor) return;
    // Noted before the popup takes the focus; closeEditor gives it back.
    m_editorOpener = window()->focusWidget();
    m_editor = new TopReadingEditor(*this);
    // closed comes from the editor's hideEvent, so a click outside the popup ends in closeEditor
    // just as its buttons do.
    connect(m_editor, &TopReadingEditor::closed, this, [this] { closeEditor(); });
    m_editor->present(m_readingArea);
}

void VLTopReadingCompactView::closeEditor() {
    if (!m_editor) return;
    // m_editor is cleared before hide, because hiding emits closed, which calls this method again;
    // the second call then returns at once. deleteLater is needed as the editor may still be
    // inside one of its own handlers.
    TopReadingEditor* editor = m_editor;
    m_editor = nullptr;
    editor->hide();
    editor->deleteLater();
    // There may have been no focused widget at opening, or it may since be hidden or disabled;
    // then the focus is left as it is.
    if (m_editorOpener && m_editorOpener->isVisible() && m_editorOpener->isEnabled())
        m_editorOpener->setFocus(Qt::OtherFocusReason);
}

// ---- TopReadingEditor ---------------------------------------------------------------------------------

TopReadingEditor::TopReadingEditor(VLTopReadingCompactView& panel)
    : QFrame(&panel, Qt::Popup), m_panel(panel), m_preferences(panel.m_preferences) {
    setObjectName(kIdentifier);
    // Closing only hides the editor; closeEditor deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);

    auto* outer = column(12, this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->addWidget(viewParts::label(VLTopReadingCompactView::kEditorTitle, textStyleFont(TextStyle::headline)));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own: Tab goes to the controls inside, which it scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget;
    auto* content = column(12, body);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    content->addWidget(viewParts::label(QStringLiteral("줄을 나누고 싶은 곳에서 Return을 누르세요."),
                                        textStyleFont(TextStyle::callout), viewParts::secondaryTint(), true));

    // The text, framed by a thin rounded line.
    auto* frame = new RoundedOutline;
    auto* framed = column(0, frame);
    framed->setContentsMargins(6, 6, 6, 6);
    m_text = new QTextEdit;
    m_text->setObjectName(kLineBreakEditorIdentifier);
    m_text->setAcceptRichText(false);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFixedHeight(100);
    // Return breaks the line; Tab goes on to the rest of the editor.
    m_text->setTabChangesFocus(true);
    framed->addWidget(m_text);
    content->addWidget(frame);
    connect(m_text, &QTextEdit::textChanged, this, &TopReadingEditor::updateApplyButton);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    content->addWidget(divider);

    // The translation, when the caller offers a choice.
    m_translationSection = new QWidget;
    {
        auto* section = column(4, m_translationSection);
        auto* line = row(8);
        line->addWidget(viewParts::label(QStringLiteral("성경 역본"), textStyleFont(TextStyle::body)));
        m_translation = new QComboBox;
        m_translation->setObjectName(kTranslationPickerIdentifier);
        m_translation->setAccessibleName(QStringLiteral("성경 역본"));
        line->addWidget(m_translation);
        m_addTranslation = new QPushButton(kAddTranslationTitle);
        m_addTranslation->setAutoDefault(false);
        line->addWidget(m_addTranslation);
        line->addStretch();
        section->addLayout(line);
        m_notice = secondaryCaption(QString());
        m_notice->setObjectName(QStringLiteral("headerReadingNotice"));
        section->addWidget(m_notice);
    }
    content->addWidget(m_translationSection);
    // activated comes from the person's choice, not from setCurrentIndex, so refilling the picker
    // does not choose a translation.
    connect(m_translation, &QComboBox::activated, this, [this](int index) {
        const auto translation = bibleTranslationFromRawValue(m_translation->itemData(index).toString());
        const auto select = m_panel.inputs().selectTranslation;
        if (translation && select) select(*translation);
    });
    connect(m_addTranslation, &QPushButton::clicked, this, [this] {
        // Fetched first, as hide ends in closeEditor, after which this editor only awaits its
        // deletion.
        const auto importPack = m_panel.inputs().importPack;
        hide();  // closes the editor first
        if (importPack) importPack();
    });

    // The empty size key marks the verse size, which the caller owns; storedSize and storeSize
    // branch on it.
    content->addWidget(fontRow(QStringLiteral("본문 글꼴"), QStringLiteral("말씀 본문 글꼴"), kInlineFontIdentifier,
                               HeaderReadingDisplaySettings::kFontNameKey, QString(),
                               QStringLiteral("말씀 본문 글자 크기"), 15, 13, 24));

    auto* metadataFonts = new QWidget;
    {
        auto* fonts = column(10, metadataFonts);
        fonts->addWidget(fontRow(QStringLiteral("성경 주소"), QStringLiteral("성경 주소 글꼴"), kReferenceFontIdentifier,
                                 HeaderReadingDisplaySettings::kReferenceFontNameKey,
                                 HeaderReadingDisplaySettings::kReferenceSizeKey,
                                 QStringLiteral("성경 주소 글자 크기"), 12, 10, 24));
        fonts->addWidget(fontRow(QStringLiteral("역본 이름"), QStringLiteral("역본 이름 글꼴"),
                                 kTranslationFontIdentifier, HeaderReadingDisplaySettings::kTranslationFontNameKey,
                                 HeaderReadingDisplaySettings::kTranslationSizeKey,
                                 QStringLiteral("역본 이름 글자 크기"), 11, 10, 24));
        auto* unifyRow = row(8);
        m_unify = new QPushButton(QStringLiteral("폰트 통일"));
        m_unify->setObjectName(kUnifyFontsIdentifier);
        m_unify->setAutoDefault(false);
        unifyRow->addWidget(m_unify);
        unifyRow->addWidget(secondaryCaption(QStringLiteral("본문 글꼴로 주소·역본을 맞춥니다. 크기는 각각 유지합니다.")), 1);
        fonts->addLayout(unifyRow);
        m_sample = new BaselineTextRow(Qt::AlignLeft, 6);
        m_sample->setObjectName(QStringLiteral("headerReadingSample"));
        fonts->addWidget(m_sample);
    }
    content->addWidget(metadataFonts);
    connect(m_unify, &QPushButton::clicked, this, [this] {
        // Copies the name as stored, an empty one included, which stands for the system face. Each
        // write comes back through the panel's change handler and refreshes the rows and the
        // sample.
        const QString family = HeaderReadingDisplaySettings::read(m_preferences).fontName;
        m_preferences.setString(HeaderReadingDisplaySettings::kReferenceFontNameKey, family);
        m_preferences.setString(HeaderReadingDisplaySettings::kTranslationFontNameKey, family);
    });

    auto* spacings = new QWidget;
    {
        auto* rows = column(8, spacings);
        rows->setAlignment(Qt::AlignHCenter);
        rows->addWidget(spacingRow(QStringLiteral("말씀 줄간격"), HeaderReadingDisplaySettings::kLineSpacingKey, 3, 12,
                                   QStringLiteral("lineSpacing")),
                        0, Qt::AlignHCenter);
        rows->addWidget(spacingRow(QStringLiteral("성경 주소와 간격"), HeaderReadingDisplaySettings::kMetadataSpacingKey,
                                   4, 16, QStringLiteral("metadataSpacing")),
                        0, Qt::AlignHCenter);
    }
    content->addWidget(spacings);
    content->addWidget(secondaryCaption(
        QStringLiteral("글꼴·크기·간격과 편집한 줄바꿈은 저장되며, 같은 성경구절이 다시 나오면 그대로 표시됩니다.")));
    content->addStretch();

    auto* buttons = row(8);
    m_restore = new QPushButton(kRestoreTitle);
    m_restore->setAutoDefault(false);
    m_close = new QPushButton(kCloseTitle);
    m_close->setAutoDefault(false);
    m_apply = viewParts::prominentButton(kApplyTitle, kApplyIdentifier);
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_apply);
    outer->addLayout(buttons);
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // Only the draft goes back to the original text; the stored layout stays until the draft
        // is applied.
        if (const OrvelTopReadingContent* shown = m_panel.content()) setDraft(shown->previewText);
    });
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_apply, &QPushButton::clicked, this, &TopReadingEditor::apply);

    // The draft opens with the applied layout if there is one. This stands after the buttons are
    // built and sets the key first, because setDraft calls updateApplyButton, which uses m_apply
    // and compares the key.
    if (const OrvelTopReadingContent* shown = m_panel.content()) {
        m_draftKey = VLTopReadingCompactView::key(*shown);
        setDraft(m_panel.displayText(*shown));
    }
    settingsChanged();
    showTranslations();
}

// Builds one line of caption, family picker and size stepper and registers it in m_fontRows, from
// which showFontRows refreshes it and the lookups by identifier find it.
QWidget* TopReadingEditor::fontRow(const QString& title, const QString& label, const QString& identifier,
                                   const QString& fontKey, const QString& sizeKey, const QString& sizeLabel,
                                   double fallback, double minimum, double maximum) {
    auto* holder = new QWidget;
    auto* line = row(10, holder);
    auto* caption = viewParts::label(title, textStyleFont(TextStyle::caption, QFont::DemiBold));
    caption->setFixedWidth(75);
    line->addWidget(caption);
    auto* picker = new VLDeferredFontFamilyPicker(m_preferences.stringValue(fontKey, QString()), label, identifier);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setFixedSize(230, 24);
    line->addWidget(picker);
    auto* stepper = new QSpinBox;
    stepper->setObjectName(identifier + QStringLiteral(".size"));
    stepper->setAccessibleName(sizeLabel);
    // Comes before valueChanged is connected below; moving the initial 0 up to the minimum would
    // otherwise store that minimum as the size.
    stepper->setRange(int(minimum), int(maximum));
    stepper->setSingleStep(1);
    stepper->setSuffix(QStringLiteral(" pt"));
    stepper->setFixedWidth(110);
    line->addWidget(stepper);
    line->addStretch();

    FontRow fontRow{identifier, fontKey, sizeKey, fallback, minimum, maximum, picker, stepper};
    m_fontRows.append(fontRow);
    connect(picker, &VLDeferredFontFamilyPicker::selectionChosen, this,
            [this, fontKey](const QString& family) { m_preferences.setString(fontKey, family); });
    // The lambda holds its own copy of the row: m_fontRows may move its elements when the next row
    // is appended.
    connect(stepper, &QSpinBox::valueChanged, this, [this, fontRow](int value) { storeSize(fontRow, value); });
    return holder;
}

QWidget* TopReadingEditor::spacingRow(const QString& title, const QString& key, double fallback, double maximum,
                                      const QString& suffix) {
    auto* holder = new QWidget;
    auto* line = row(10, holder);
    auto* caption = viewParts::label(title, textStyleFont(TextStyle::caption, QFont::DemiBold));
    caption->setFixedWidth(112);
    line->addWidget(caption);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(kSpacingIdentifierPrefix + suffix);
    slider->setAccessibleName(title);
    // The slider works in whole points, so a stored 3.5 is shown rounded and becomes a whole
    // number once the slider is moved.
    slider->setRange(0, int(maximum));
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setMinimumWidth(160);
    line->addWidget(slider);
    auto* value = viewParts::label(QString(), textStyleFont(TextStyle::caption));
    value->setFixedWidth(40);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value);
    m_spacingRows.append({suffix, key, fallback, maximum, slider, value});
    connect(slider, &QSlider::valueChanged, this, [this, key](int position) { m_preferences.setDouble(key, position); });
    return holder;
}

// Returns the size without limiting it to the row's range, which showFontRows does. If the caller
// gives no verse size, the row's fallback of 15 stands in.
double TopReadingEditor::storedSize(const FontRow& row) const {
    if (row.sizeKey.isEmpty()) {
        const auto& size = m_panel.inputs().fontSize;
        return size ? size() : row.fallback;
    }
    return m_preferences.doubleValue(row.sizeKey, row.fallback);
}

void TopReadingEditor::storeSize(const FontRow& row, double size) {
    if (!row.sizeKey.isEmpty()) return m_preferences.setDouble(row.sizeKey, size);
    if (const auto& store = m_panel.inputs().setFontSize) store(size);
}

// The pointer leads into m_fontRows and holds until another row is appended, so use it at once
// rather than keeping it.
const TopReadingEditor::FontRow* TopReadingEditor::fontRowNamed(const QString& identifier) const {
    const auto found = std::ranges::find(m_fontRows, identifier, &FontRow::identifier);
    return found == m_fontRows.cend() ? nullptr : &*found;
}

const TopReadingEditor::SpacingRow* TopReadingEditor::spacingRowNamed(const QString& suffix) const {
    const auto found = std::ranges::find(m_spacingRows, suffix, &SpacingRow::suffix);
    return found == m_spacingRows.cend() ? nullptr : &*found;
}

VLDeferredFontFamilyPicker* TopReadingEditor::fontPicker(const QString& identifier) const {
    const FontRow* row = fontRowNamed(identifier);
    return row ? row->picker : nullptr;
}

QSpinBox* TopReadingEditor::sizeStepper(const QString& identifier) const {
    const FontRow* row = fontRowNamed(identifier);
    return row ? row->stepper : nullptr;
}

QSlider* TopReadingEditor::spacingSlider(const QString& suffix) const {
    const SpacingRow* row = spacingRowNamed(suffix);
    return row ? row->slider : nullptr;
}

QLabel* TopReadingEditor::spacingValueLabel(const QString& suffix) const {
    const SpacingRow* row = spacingRowNamed(suffix);
    return row ? row->value : nullptr;
}

QString TopReadingEditor::draft() const {
    // toPlainText turns block breaks into newlines and no-break spaces into plain ones;
    // setPlainText splits at the newlines again, so an applied draft shows the same breaks.
    return m_text->toPlainText();
}

// Replaces whatever was being typed. setPlainText drops the line spacing, so the format has to
// follow it.
void TopReadingEditor::setDraft(const QString& text) {
    m_text->setPlainText(text);
    applyTextFormat();
    updateApplyButton();
}

void TopReadingEditor::applyTextFormat() {
    const HeaderReadingDisplaySettings settings = HeaderReadingDisplaySettings::read(m_preferences);
    const auto& size = m_panel.inputs().fontSize;
    m_text->document()->setDefaultFont(headerDisplayFont(settings.fontName, size ? size() : 15));
    QTextCursor cursor(m_text->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(settings.shownLineSpacing(), QTextBlockFormat::LineDistanceHeight);
    // Applying a format emits textChanged as well; the blocker keeps it from being handled like
    // typing.
    const QSignalBlocker quiet(m_text);
    cursor.mergeBlockFormat(format);
}

void TopReadingEditor::inputsChanged() {
    if (const OrvelTopReadingContent* shown = m_panel.content()) {
        // An equal key means the same verse, so a draft being typed survives a change that
        // concerns only the notice or the updating flag.
        const QString key = VLTopReadingCompactView::key(*shown);
        // Another verse or translation arrived: its own text comes into the draft.
        if (m_draftKey != key) {
            m_draftKey = key;
            setDraft(m_panel.displayText(*shown));
        }
    }
    showTranslations();
    showFontRows();
    showSample();
    updateApplyButton();
}

void TopReadingEditor::settingsChanged() {
    showFontRows();
    showSpacingRows();
    showSample();
    applyTextFormat();
}

void TopReadingEditor::showTranslations() {
    const TopReadingPanelInputs& inputs = m_panel.inputs();
    // Needs both a chosen translation and a way to change it; without them the add button and the
    // notice disappear along with the section.
    const bool offered = inputs.selectedTranslation.has_value() && bool(inputs.selectTranslation);
    m_translationSection->setVisible(offered);
    if (!offered) return;
    const QSignalBlocker quiet(m_translation);
    m_translation->clear();
    for (BibleTranslation translation : inputs.translations)
        m_translation->addItem(rawValue(translation), rawValue(translation));
    // findData gives -1 for a translation that is not in the list, and the picker then shows none
    // selected.
    m_translation->setCurrentIndex(m_translation->findData(rawValue(*inputs.selectedTranslation)));
    m_addTranslation->setVisible(inputs.translations.size() == 1 && bool(inputs.importPack));
    m_addTranslation->setEnabled(!inputs.isUpdating);
    m_notice->setText(inputs.notice.value_or(QString()));
    m_notice->setVisible(inputs.notice.has_value());
}

void TopReadingEditor::showFontRows() {
    for (const FontRow& row : m_fontRows) {
        row.picker->setSelection(m_preferences.stringValue(row.fontKey, QString()));
        // The stepper shows the stored size limited to its range and rounded.
        const double shown = std::round(limited(storedSize(row), row.minimum, row.maximum, row.fallback));
        // Showing a value must not store it: without the blocker a stored 30 would be overwritten
        // with the shown 24 just by opening the editor.
        const QSignalBlocker quiet(row.stepper);
        row.stepper->setValue(int(shown));
    }
}

void TopReadingEditor::showSpacingRows() {
    for (const SpacingRow& row : m_spacingRows) {
        const double shown = limited(m_preferences.doubleValue(row.key, row.fallback), 0, row.maximum, row.fallback);
        // Without it the rounded position, 4 for a stored 3.6, would be written back to the store.
        const QSignalBlocker quiet(row.slider);
        row.slider->setValue(int(std::lround(shown)));
        row.value->setText(QString::number(int(std::trunc(shown))) + QStringLiteral(" pt"));
    }
}

void TopReadingEditor::showSample() {
    const HeaderReadingDisplaySettings settings = HeaderReadingDisplaySettings::read(m_preferences);
    QList<BaselineTextRow::Run> runs{
        {kSampleTitle, textStyleFont(TextStyle::caption, QFont::DemiBold), false},
        {kSampleReference,
         headerDisplayFont(settings.referenceFontName, settings.shownReferenceSize()), false}};
    const OrvelTopReadingContent* shown = m_panel.content();
    if (shown && shown->translationName)
        runs.append({*shown->translationName,
                     headerDisplayFont(settings.translationFontName, settings.shownTranslationSize()),
                     true});
    m_sample->setRuns(std::move(runs));
}

void TopReadingEditor::updateApplyButton() {
    const OrvelTopReadingContent* shown = m_panel.content();
    // The key comparison holds the draft to the verse it was loaded for, so its breaks cannot land
    // on another one. A draft of white space alone cannot be applied, and neither can one while a
    // translation change or import runs.
    const bool usable = !m_panel.inputs().isUpdating && m_draftKey && shown &&
                        *m_draftKey == VLTopReadingCompactView::key(*shown) && !draft().trimmed().isEmpty();
    m_apply->setEnabled(usable);
}

void TopReadingEditor::apply() {
    const OrvelTopReadingContent* shown = m_panel.content();
    if (!shown || !m_apply->isEnabled()) return;
    const QString key = VLTopReadingCompactView::key(*shown);
    const QString text = draft();
    // The verse's own text needs no override: applying it brings the original breaks back.
    if (text == shown->previewText)
        m_panel.m_displayOverrides.remove(key);
    else
        m_panel.m_displayOverrides.insert(key, text);
    m_panel.storeDisplayOverrides();
    // The layouts key is not among the display settings, so the store's signal does not redraw the
    // panel and it is told directly.
    m_panel.showReadingDisplay();
    hide();
}

void TopReadingEditor::present(QWidget* anchor) {
    // Lines up the right edges and stands just below the anchor: an editor 420 wide under an
    // anchor 500 wide starts 80 from the anchor's left.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - width(), anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // Holds the editor within the screen's free area. The inner max keeps the upper limit from
        // falling below the lower one on a screen smaller than the editor, which std::clamp does
        // not allow; the top left corner then stays in view.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width())));
        at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(at);
    show();
    m_text->setFocus();
}

void TopReadingEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool TopReadingEditor::focusNextPrevChild(bool next) {
    return viewParts::focusNextTabStop(this, next) || QFrame::focusNextPrevChild(next);
}

void TopReadingEditor::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Lets closed go out once at most, even if the editor is hidden again. The flag is not reset,
    // since openEditor makes a new editor for each opening.
    if (m_closing) return;
    m_closing = true;
    Q_EMIT closed();
}

}  // namespace vm
