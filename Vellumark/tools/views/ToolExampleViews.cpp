/*
 * Builds the widgets that show a tool's sample text before and after the tool runs, as a compact
 * two-column line or as an open box with two panes. The presentation value steers the box: it
 * picks the legend, the minimum pane height and the builder that toolExampleContent() uses for a
 * pane's body. Multi-line bodies go through lineColumn(), which asks a callback for one row per
 * line. The box takes its highlight from the shared tools state, and the button takes its wording
 * from its controller; both redraw when the state reports the field they follow. Colours are
 * mostly passed as functions of a palette, so a widget can work them out when it paints.
 */
#include "Vellumark/tools/views/ToolExampleViews.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "Vellumark/tools/EditingToolPreviewController.h"
#include "Vellumark/common/views/ViewParts.h"

namespace vm {

using namespace viewParts;

namespace toolExample {

// Works on a copy because QString::replace() edits in place. Just U+0020 is swapped, so tabs and
// line feeds survive: "가 나" becomes "가v나".
QString visibleSpacesText(const QString& text) {
    QString shown = text;
    return shown.replace(QChar(u' '), QChar(u'v'));
}

// The inserted word has spaces of its own, but replace() does not rescan what it inserts. Two
// spaces in a row therefore give the word twice, once for each.
QString visibleSpacesAccessibleText(const QString& text) {
    QString spoken = text;
    return spoken.replace(QStringLiteral(" "), QStringLiteral(" 공백 "));
}

// An empty text still gives one empty entry, and "a\n" gives "a" and an empty entry, so the row
// builders get at least one line.
QStringList lines(const QString& text) {
    return text.split(QChar(u'\n'));
}

// This leaves out the pane's own margins, which the ToolExamplePane constructor adds. The
// presentations that can stack several rows get the largest value.
int minimumPaneHeight(ToolPreviewPresentation presentation) {
    switch (presentation) {
        case ToolPreviewPresentation::lineBlocks:
        case ToolPreviewPresentation::indentation:
        case ToolPreviewPresentation::validation:
        case ToolPreviewPresentation::aiRequest:
            return 94;
        case ToolPreviewPresentation::metric:
            return 74;
        case ToolPreviewPresentation::plain:
        case ToolPreviewPresentation::visibleSpaces:
        case ToolPreviewPresentation::whitespaceTokens:
            return 62;
    }
    // Reached just for a value outside the listed enumerators; it falls back to the plain height.
    return 62;
}

QString legendText(ToolPreviewPresentation presentation) {
    switch (presentation) {
        case ToolPreviewPresentation::plain:
            return {};
        case ToolPreviewPresentation::visibleSpaces:
            return QStringLiteral("v = 띄어쓰기");
        case ToolPreviewPresentation::lineBlocks:
        case ToolPreviewPresentation::indentation:
            return QStringLiteral("실제 줄 모양");
        case ToolPreviewPresentation::whitespaceTokens:
            return QStringLiteral("탭·공백을 말로 표시");
        case ToolPreviewPresentation::metric:
            return QStringLiteral("계산 결과");
        case ToolPreviewPresentation::validation:
            return QStringLiteral("검사 결과");
        case ToolPreviewPresentation::aiRequest:
            return QStringLiteral("원문 + 요청");
    }
    return {};
}

}  // namespace toolExample

namespace {

QFont roundedFont(qreal size, QFont::Weight weight = QFont::Normal) {
    return systemFont(size, weight);
}

// The accessible name is separate from the shown text because the visible-spaces form is spoken
// differently from how it is drawn. ToolExamplePane reads this name back from its body, so it has
// to be set here.
QLabel* wrappingText(const QString& shown, const QFont& font, Tint tint, const QString& accessible) {
    QLabel* view = label(shown, font, std::move(tint), true);
    view->setAccessibleName(accessible);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return view;
}

// Passing the host to the constructor installs the layout on it, so the host must not have a
// layout yet. The host then owns the layout and the widgets added to it.
QVBoxLayout* column(QWidget* host, int spacing, const QMargins& margins = {}) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return layout;
}

// Margins are reset to zero here, so a caller that wants an inset has to set it after this call.
QHBoxLayout* row(QWidget* host, int spacing, Qt::Alignment alignment) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(alignment);
    return layout;
}

// A small text on a capsule.
class CapsuleLabel : public QLabel {
public:
    // The text tint is called here without a check, and the fill likewise in paintEvent(), so both
    // must hold a function. The text colour is worked out once, while the fill is worked out again
    // at each paint.
    CapsuleLabel(const QString& text, const QFont& font, Tint textTint, Tint fill, QMargins insets)
        : QLabel(text), m_fill(std::move(fill)) {
        setFont(font);
        setTextFormat(Qt::PlainText);
        // The insets count towards the label's size hint, and the fixed size policy below keeps
        // the capsule at that size: the text plus its insets.
        setContentsMargins(insets);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, textTint(p));
        setPalette(p);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Half the height as radius turns each end into a half circle; a capsule 20 high gets a
        // radius of 10.
        const qreal radius = height() / 2.0;
        paintRoundedRect(this, rect(), radius, m_fill(palette()), Qt::transparent, 0);
        // The base class draws the text, so it has to run after the fill or the capsule would
        // cover the words.
        QLabel::paintEvent(event);
    }

private:
    Tint m_fill;
};

// The number of a line on a faint disc in a 16 × 18 frame.
class LineNumber : public QWidget {
public:
    explicit LineNumber(int number) : m_number(number) {
        setFixedSize(16, 18);
        setObjectName(QStringLiteral("lineNumber"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(secondary(palette(), 0.09));
        // A disc of 16 starting at 1 leaves one pixel above and below in the height of 18, so the
        // number centred in the whole frame is also centred on the disc.
        p.drawEllipse(QRectF(0, 1, 16, 16));
        p.setFont(monospacedFont(9, QFont::DemiBold));
        p.setPen(tertiary(palette()));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// "빈 줄" in a dashed outline, for an empty line of a sample.
class EmptyLine : public QLabel {
public:
    EmptyLine() : QLabel(QStringLiteral("빈 줄")) {
        QFont font = textStyleFont(TextStyle::caption2);
        font.setItalic(true);
        setFont(font);
        setObjectName(QStringLiteral("emptyLine"));
        setContentsMargins(7, 0, 7, 0);
        // Matches the height of LineNumber, so an empty row is no lower than its number.
        setMinimumHeight(18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, tertiary(p));
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The outline goes first and the base class then draws the text over it.
        paintRoundedRect(this, rect(), 4, Qt::transparent, secondary(palette(), 0.18), 1, Qt::CustomDashLine);
        QLabel::paintEvent(event);
    }
};

// The accent bar of an indented line.
class IndentBar : public QWidget {
public:
    IndentBar() { setFixedSize(2, 16); }

protected:
    // The temporary painter lives until the end of the statement, so painting is finished before
    // the handler returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), accent(palette(), 0.42)); }
};

// Calls makeRow at once for each line, in order, with an index that starts at 0, and does not keep
// it. The row returned must be a new widget, since the host's layout takes it over.
QWidget* lineColumn(const QString& text, int spacing,
                    const std::function<QWidget*(int, const QString&)>& makeRow) {
    auto* host = new QWidget;
    QVBoxLayout* layout = column(host, spacing);
    const QStringList all = toolExample::lines(text);
    for (int i = 0; i < all.size(); ++i) layout->addWidget(makeRow(i, all[i]));
    // The whole sample becomes the host's accessible name, so a pane can announce a multi-row body
    // just as it does a single label.
    host->setAccessibleName(text);
    return host;
}

// The "작업 전" or "작업 후" column of the compact line; at most three lines of the sample.
QWidget* sampleColumn(const QString& caption, const QString& text) {
    auto* host = new QWidget;
    QVBoxLayout* layout = column(host, 3);
    layout->addWidget(label(caption, textStyleFont(TextStyle::caption, QFont::Bold), secondaryTint()));
    // mid() returns what there is when the sample has fewer than three lines, so no length check
    // is needed.
    const QStringList shown = toolExample::lines(text).mid(0, 3);
    QLabel* sample = label(shown.join(QChar(u'\n')), textStyleFont(TextStyle::caption), {}, true);
    // The name carries the uncut sample: with five lines, three are drawn but a screen reader
    // still gets all five.
    sample->setAccessibleName(text);
    layout->addWidget(sample);
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return host;
}

}  // namespace

QWidget* toolBeforeAfterExample(const ToolPreviewExample& example) {
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("toolBeforeAfterExample"));
    QHBoxLayout* layout = row(host, 16, Qt::AlignTop);
    // Has to follow row(), which sets the margins to zero.
    layout->setContentsMargins(10, 0, 0, 0);
    // Both columns have stretch 1 and the arrow between them has 0, so spare width is shared by
    // the samples and the arrow keeps its own size.
    layout->addWidget(sampleColumn(QStringLiteral("작업 전"), example.before), 1, Qt::AlignTop);
    layout->addWidget(symbol(QStringLiteral("arrow.right"), 12, secondaryTint()), 0, Qt::AlignTop);
    layout->addWidget(sampleColumn(QStringLiteral("작업 후"), example.after), 1, Qt::AlignTop);
    return host;
}

QWidget* toolPreviewLegend(ToolPreviewPresentation presentation) {
    const QString text = toolExample::legendText(presentation);
    // The null result tells the caller to add nothing to the heading. Otherwise the widget comes
    // back without a parent, and the caller must place it in a layout.
    if (text.isEmpty()) return nullptr;
    QWidget* legend = nullptr;
    if (presentation == ToolPreviewPresentation::visibleSpaces) {
        legend = new CapsuleLabel(
            text, systemFont(10.5, QFont::DemiBold), [](const QPalette& p) { return accent(p); },
            [](const QPalette& p) { return accent(p, 0.12); }, QMargins(8, 4, 8, 4));
    } else {
        legend = label(text, textStyleFont(TextStyle::caption2), secondaryTint());
    }
    legend->setObjectName(QStringLiteral("toolPreviewLegend"));
    return legend;
}

// Each branch returns a new widget without a parent but with an accessible name, which
// ToolExamplePane relies on. A new presentation needs a branch here as well as in
// minimumPaneHeight() and legendText(). isAfter matters just for indentation, metric, validation
// and aiRequest; the other forms look the same in both panes.
QWidget* toolExampleContent(const QString& text, ToolPreviewPresentation presentation, bool isAfter) {
    const Tint primaryTint = [](const QPalette& p) { return primary(p); };
    switch (presentation) {
        case ToolPreviewPresentation::plain:
            return wrappingText(text, roundedFont(13), primaryTint, text);
        case ToolPreviewPresentation::visibleSpaces:
            return wrappingText(toolExample::visibleSpacesText(text), monospacedFont(13, QFont::Medium),
                                primaryTint, toolExample::visibleSpacesAccessibleText(text));
        case ToolPreviewPresentation::lineBlocks:
            return toolLineBlock(text, false);
        case ToolPreviewPresentation::indentation:
            // The inset and the bar belong to the result, so the before pane shows the same lines
            // flush left.
            return toolLineBlock(text, isAfter);
        case ToolPreviewPresentation::whitespaceTokens: {
            const QString shown = EditingToolPreviewController::whitespaceTokensText(text);
            // The tokens are already words, so the shown text also serves as the spoken one.
            return wrappingText(shown, roundedFont(12.5, QFont::Medium), primaryTint, shown);
        }
        case ToolPreviewPresentation::metric:
            // The result of a calculation is set larger and in the accent colour; the text it was
            // worked out from stays in body style.
            if (isAfter)
                return wrappingText(
                    text, textStyleFont(TextStyle::title3, QFont::Bold),
                    [](const QPalette& p) { return accent(p); }, text);
            return wrappingText(text, textStyleFont(TextStyle::body), primaryTint, text);
        case ToolPreviewPresentation::validation:
            // The text before the check has no pass or fail marks, so it is drawn as numbered
            // lines instead of coloured rows.
            return isAfter ? validationPreviewRows(text) : toolLineBlock(text, false);
        case ToolPreviewPresentation::aiRequest:
            return aiRequestPreview(text, isAfter);
    }
    return wrappingText(text, roundedFont(13), primaryTint, text);
}

// Empty lines take part in the numbering: "a\n\nb" gives rows 1, 2 and 3, with the placeholder in
// row 2. They get neither inset nor bar, even when indented is true.
QWidget* toolLineBlock(const QString& text, bool indented) {
    QWidget* block = lineColumn(text, 5, [indented](int index, const QString& line) {
        auto* lineRow = new QWidget;
        QHBoxLayout* layout = row(lineRow, 7, Qt::AlignTop | Qt::AlignLeft);
        layout->addWidget(new LineNumber(index + 1), 0, Qt::AlignTop);
        // Tests for no characters at all, so a line made up of spaces goes on to the normal body
        // below.
        if (line.isEmpty()) {
            layout->addWidget(new EmptyLine, 1);
            return lineRow;
        }
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("lineBody"));
        QHBoxLayout* bodyLayout = row(body, 7, Qt::AlignVCenter | Qt::AlignLeft);
        // With the bar 2 wide and a spacing of 7, indented text starts 16 + 2 + 7 = 25 further
        // right than text that is not indented. This must come after row(), which clears the
        // margins.
        bodyLayout->setContentsMargins(indented ? 16 : 0, 0, 0, 0);
        if (indented) bodyLayout->addWidget(new IndentBar);
        bodyLayout->addWidget(wrappingText(line, roundedFont(12.5), {}, line), 1);
        // Keeps a short line as tall as the 18 of its number, so the two stay level.
        body->setMinimumHeight(18);
        layout->addWidget(body, 1);
        return lineRow;
    });
    block->setObjectName(QStringLiteral("toolLineBlock"));
    return block;
}

QWidget* validationPreviewRows(const QString& text) {
    QWidget* rows = lineColumn(text, 7, [](int, const QString& line) -> QWidget* {
        // The mark must be the very first character: a line with a space before it, or an empty
        // line, counts as not passed. The mark itself stays in the shown text.
        const bool passed = line.startsWith(QStringLiteral("✅"));
        // Both lambdas are wrapped in Tint because each has its own type, and the conditional
        // operator needs a common one.
        Tint tint = passed ? Tint([](const QPalette& p) { return green(p); })
                           : Tint([](const QPalette& p) { return standardColors::orange(p); });
        QLabel* view = wrappingText(line, roundedFont(12.5, QFont::Medium), tint, line);
        view->setObjectName(passed ? QStringLiteral("passedCheck") : QStringLiteral("failedCheck"));
        return view;
    });
    rows->setObjectName(QStringLiteral("validationPreviewRows"));
    return rows;
}

QWidget* aiRequestPreview(const QString& text, bool isAfter) {
    QWidget* rows = lineColumn(text, 7, [isAfter](int index, const QString& line) {
        auto* lineRow = new QWidget;
        QHBoxLayout* layout = row(lineRow, 7, Qt::AlignTop | Qt::AlignLeft);
        const QString badge = isAfter      ? QStringLiteral("AI 결과")
                              : index == 0 ? QStringLiteral("원문")
                                           : QStringLiteral("요청");
        Tint badgeTint = isAfter ? Tint([](const QPalette& p) { return accent(p); }) : secondaryTint();
        auto* capsule = new CapsuleLabel(
            badge, textStyleFont(TextStyle::caption2, QFont::DemiBold), badgeTint,
            [](const QPalette& p) { return secondary(p, 0.1); }, QMargins(6, 3, 6, 3));
        capsule->setObjectName(QStringLiteral("requestBadge"));
        layout->addWidget(capsule, 0, Qt::AlignTop);
        layout->addWidget(wrappingText(line, roundedFont(12.5), {}, line), 1);
        return lineRow;
    });
    rows->setObjectName(QStringLiteral("aiRequestPreview"));
    return rows;
}

// --- Pane and box ----------------------------------------------------------------------------

ToolExamplePane::ToolExamplePane(const QString& title, const QString& systemImage, const QString& value,
                                 const ToolPreviewExample& example, bool isAfter, bool highlighted,
                                 QWidget* parent)
    : QWidget(parent), m_highlighted(highlighted) {
    setObjectName(isAfter ? QStringLiteral("afterPane") : QStringLiteral("beforePane"));
    QVBoxLayout* layout = column(this, 8, QMargins(11, 11, 11, 11));
    m_title = new QWidget;
    QHBoxLayout* titleRow = row(m_title, 4, Qt::AlignLeft | Qt::AlignVCenter);
    // Reads m_highlighted when it is called rather than fixing a colour now, so the icon can
    // follow a later change with just a repaint.
    const Tint titleTint = [this](const QPalette& p) { return m_highlighted ? accent(p) : secondary(p); };
    titleRow->addWidget(symbol(systemImage, 10, titleTint, QFont::DemiBold));
    auto* titleText = new QLabel(title);
    titleText->setObjectName(QStringLiteral("paneTitle"));
    titleText->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    titleRow->addWidget(titleText);
    layout->addWidget(m_title);
    QWidget* body = toolExampleContent(value, example.presentation, isAfter);
    layout->addWidget(body, 1);
    // The 22 is the top and bottom margin of 11 each: a line-block pane asks for 94 + 22 = 116, a
    // plain one for 62 + 22 = 84.
    setMinimumHeight(toolExample::minimumPaneHeight(example.presentation) + 22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Joins the title with the name the content builder gave the body, so the pane announces both.
    // It is read once, so the body must be complete by now.
    setAccessibleName(title + QStringLiteral(", ") + body->accessibleName());
    // Comes last because it looks up the title label inside m_title. The member already holds this
    // value; the call is needed to colour the title text.
    setHighlighted(highlighted);
}

// There is no early return for an unchanged value, and the constructor depends on that. The
// title's colour sits in its palette and must be rewritten here, while the background and the icon
// look at the flag when painted and need just an update.
void ToolExamplePane::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    // Finds the label by the object name given in the constructor. The two strings must stay the
    // same, as the result is used without a null check.
    auto* titleText = m_title->findChild<QLabel*>(QStringLiteral("paneTitle"));
    QPalette p = titleText->palette();
    p.setColor(QPalette::WindowText, highlighted ? accent(p) : secondary(p));
    titleText->setPalette(p);
    update();
    m_title->update();
}

void ToolExamplePane::paintEvent(QPaintEvent*) {
    const QPalette& p = palette();
    paintRoundedRect(this, rect(), 8, m_highlighted ? accent(p, 0.13) : primary(p, 0.035),
                     m_highlighted ? accent(p, 0.4) : primary(p, 0.08));
}

AnimatedToolExample::AnimatedToolExample(const ToolPreviewExample& example, EditingToolsState& state,
                                         QWidget* parent)
    : QWidget(parent), m_state(state) {
    // Only a reference to the state is kept, and the arrow tint and showHighlight() read through
    // it later, so the state must outlive this box.
    setObjectName(QStringLiteral("animatedToolExample"));
    QVBoxLayout* layout = column(this, 10, QMargins(13, 13, 13, 13));

    auto* heading = new QWidget;
    QHBoxLayout* headingRow = row(heading, 6, Qt::AlignVCenter);
    headingRow->addWidget(symbol(QStringLiteral("eye.fill"), 10, {}, QFont::DemiBold));
    headingRow->addWidget(
        label(QStringLiteral("사용 예시"), textStyleFont(TextStyle::caption, QFont::DemiBold)));
    headingRow->addStretch(1);
    if (QWidget* legend = toolPreviewLegend(example.presentation)) headingRow->addWidget(legend);
    layout->addWidget(heading);

    if (example.note) {
        QLabel* note = label(*example.note, textStyleFont(TextStyle::caption), secondaryTint(), true);
        note->setObjectName(QStringLiteral("exampleNote"));
        layout->addWidget(note);
    }

    // Taken from the state at build time, so a box built while the result is being shown starts
    // with the right pane lit. The two panes get opposite values.
    const bool showsAfter = state.editingToolPreviewShowsAfter();
    m_before = new ToolExamplePane(QStringLiteral("원래 글"), QStringLiteral("doc.plaintext"), example.before,
                                   example, false, !showsAfter);
    m_after = new ToolExamplePane(QStringLiteral("적용 결과"), QStringLiteral("checkmark.circle.fill"),
                                  example.after, example, true, showsAfter);
    // Asks the state each time it is called, so showHighlight() can recolour the arrows with a
    // plain update().
    const Tint arrowTint = [this](const QPalette& p) {
        return m_state.editingToolPreviewShowsAfter() ? green(p) : secondary(p);
    };
    const QFont arrowFont = textStyleFont(TextStyle::body, QFont::Bold);
    // QFont::pixelSize() gives -1 for a font sized in points, so the arrows need textStyleFont()
    // to return a font sized in pixels.
    m_rightArrow = symbol(QStringLiteral("arrow.right"), arrowFont.pixelSize(), arrowTint, QFont::Bold);
    m_downArrow = symbol(QStringLiteral("arrow.down"), arrowFont.pixelSize(), arrowTint, QFont::Bold);
    for (QWidget* arrow : {m_rightArrow, m_downArrow}) arrow->setAccessibleName(QStringLiteral("적용 결과"));
    m_rightArrow->setObjectName(QStringLiteral("sideBySideArrow"));
    m_downArrow->setObjectName(QStringLiteral("stackedArrow"));

    auto* panesHost = new QWidget;
    // Both arrows sit between the panes in this one layout, and arrange() hides the one that does
    // not fit the direction. A hidden widget takes no room, so turning the layout needs no widgets
    // moved.
    m_panes = new QBoxLayout(QBoxLayout::TopToBottom, panesHost);
    m_panes->setContentsMargins(0, 0, 0, 0);
    m_panes->addWidget(m_before, 1);
    m_panes->addWidget(m_rightArrow, 0, Qt::AlignCenter);
    m_panes->addWidget(m_downArrow, 0, Qt::AlignCenter);
    m_panes->addWidget(m_after, 1);
    layout->addWidget(panesHost);
    // Width 0 selects the stacked form and hides the right arrow. This cannot wait for the first
    // resize: a narrow one matches the initial direction, so resizeEvent() would skip arrange()
    // and leave both arrows showing. It follows the addWidget() calls, so the arrows already have
    // a parent when they are made visible.
    arrange(0);

    // The signal carries the name of the changed field, and other fields are ignored. With this
    // box as context object, the connection ends when the box is destroyed.
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("editingToolPreviewShowsAfter")) showHighlight();
    });
}

void AnimatedToolExample::showHighlight() {
    const bool showsAfter = m_state.editingToolPreviewShowsAfter();
    m_before->setHighlighted(!showsAfter);
    m_after->setHighlighted(showsAfter);
    m_rightArrow->update();
    m_downArrow->update();
}

void AnimatedToolExample::arrange(int width) {
    // The panes' own width: the box less its insets.
    const bool sideBySide = width - 26 >= toolExample::kSideBySideWidth;
    m_panes->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panes->setSpacing(sideBySide ? 10 : 8);
    m_panes->setAlignment(m_rightArrow, Qt::AlignCenter);
    m_rightArrow->setVisible(sideBySide);
    m_downArrow->setVisible(!sideBySide);
}

void AnimatedToolExample::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Must be the same test as in arrange(). Comparing it with the current direction means the
    // layout is rearranged just when the width crosses the limit, not at each step of a drag.
    const bool wanted = event->size().width() - 26 >= toolExample::kSideBySideWidth;
    if (wanted != isSideBySide()) arrange(event->size().width());
}

void AnimatedToolExample::paintEvent(QPaintEvent*) {
    paintRoundedRect(this, rect(), 10, accent(palette(), 0.07), accent(palette(), 0.18));
}

// --- Button ----------------------------------------------------------------------------------

EditingToolPreviewButton::EditingToolPreviewButton(EditingToolPreviewTarget target, EditingToolsState& state,
                                                   EditingToolPreviewController& controller, QWidget* parent)
    : QPushButton(parent), m_target(std::move(target)), m_controller(controller) {
    setObjectName(QStringLiteral("editingToolPreviewButton"));
    setFont(textStyleFont(TextStyle::callout));
    showsFocusRing(this);
    // The click does not touch the label; the text changes through refresh() once the state
    // reports the new preview. The controller is held by reference and must outlive the button.
    connect(this, &QPushButton::clicked, this, [this] { m_controller.toggleEditingToolPreview(m_target); });
    // Each button listens for itself, so when another tool's example replaces this one, this
    // button also returns to its closed wording.
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("shownEditingToolPreview")) refresh();
    });
    // No change signal comes for the state as it already is, so the first text and icon are set
    // here.
    refresh();
}

void EditingToolPreviewButton::refresh() {
    // Asks the controller each time instead of keeping an own flag, so the button cannot drift
    // from what is open.
    const bool open = m_controller.isOpen(m_target);
    setText(open ? QStringLiteral("예시 닫기") : QStringLiteral("예시 보기"));
    setIcon(symbolIcon(open ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
                       palette().color(QPalette::ButtonText), 12));
    setToolTip(open ? QStringLiteral("열려 있는 사용 예시를 닫습니다.")
                    : QStringLiteral("이 도구의 사용 예시를 엽니다."));
}

}  // namespace vm
