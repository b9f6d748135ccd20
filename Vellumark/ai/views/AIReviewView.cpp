/*
 * Lays out the sheet where one AI result is checked before it is placed: the original on the left,
 * and on the right either a list of edit cards or one editor for the whole answer. The constructor
 * builds the widgets once from a copy of the result; after that their texts, ticks, visibility and
 * enabling change, not the layout. Typing and ticking go to the controller, and the state's
 * changed signal comes back with a field name that showState uses to refresh the matching widgets.
 * The state and the controller are held by reference and must outlive the sheet.
 */
#include "Vellumark/ai/views/AIReviewView.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIReviewController.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"

namespace vm {

using namespace viewParts;

namespace {

QLabel* headline(const QString& text) {
    return label(text, textStyleFont(TextStyle::headline));
}

// A text editor on the panel colour, padded like the rest of the sheet's text.
QPlainTextEdit* panelEditor(const QString& objectName, int padding) {
    auto* editor = new QPlainTextEdit;
    editor->setObjectName(objectName);
    editor->setFont(textStyleFont(TextStyle::body));
    editor->setFrameShape(QFrame::NoFrame);
    editor->document()->setDocumentMargin(padding);
    // Tab moves on: a tab character has no place in an answer that goes into the sermon.
    editor->setTabChangesFocus(true);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, VellumarkDesign::panel(palette));
    editor->setPalette(palette);
    return editor;
}

// Puts `text` into an editor only when it differs, so the cursor stays where the person types.
void showText(QPlainTextEdit* editor, const QString& text) {
    // setPlainText also clears the undo history and emits textChanged, which the connected lambdas
    // send on to the controller. Comparing first ends that round trip.
    if (editor->toPlainText() != text) editor->setPlainText(text);
}

QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    // The content takes the width of the viewport, so the texts inside follow the pane when the
    // splitter moves. setWidget below hands ownership of the content to the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    showsVerticalBarOnlyToScroll(scroll);
    // No stop of its own: Tab goes to the controls inside and brings each into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

// --- One edit --------------------------------------------------------------------------------

AISuggestionReviewRow::AISuggestionReviewRow(const AIResult& sheet, qsizetype index, AIEditingState& ai,
                                             AIReviewController& review, QWidget* parent)
    : QWidget(parent), m_id(sheet.suggestions.at(index).id), m_index(index), m_ai(ai), m_review(review) {
    // The row remembers its suggestion twice: ticks are matched by id, replacement texts by
    // position. The index must lie within sheet.suggestions, since at() reads it before any child
    // widget exists, and it must go on meaning the same suggestion for as long as the row lives.
    setObjectName(QStringLiteral("aiSuggestionReviewRow"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(6);
    m_check = new QCheckBox;
    m_check->setObjectName(QStringLiteral("suggestionCheckBox"));
    const QString original = sheet.suggestions.at(index).original;
    m_check->setAccessibleName(original);
    QLabel* originalText = label(original, textStyleFont(TextStyle::body), {}, true);
    originalText->setObjectName(QStringLiteral("suggestionOriginal"));
    originalText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    originalText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    checkRow->addWidget(m_check, 0, Qt::AlignTop);
    checkRow->addWidget(originalText, 1, Qt::AlignTop);
    column->addLayout(checkRow);
    // A removal has no replacement to type, so no editor is made and m_editor stays null;
    // showState tests for that.
    if (sheet.tool == AIToolKind::removeRepetition) {
        auto* notice = new QWidget;
        notice->setObjectName(QStringLiteral("deletionNotice"));
        auto* noticeRow = new QHBoxLayout(notice);
        noticeRow->setContentsMargins(0, 0, 0, 0);
        noticeRow->setSpacing(6);
        const Tint red = [](const QPalette& p) { return standardColors::red(p); };
        noticeRow->addWidget(symbol(QStringLiteral("strikethrough"), textStyleMetrics(TextStyle::callout).pointSize, red));
        noticeRow->addWidget(label(QStringLiteral("적용하면 이 표현을 삭제합니다 · 되돌리기 가능"),
                                   textStyleFont(TextStyle::callout), red),
                             1);
        column->addWidget(notice);
    } else {
        // The text goes in through the constructor, before textChanged is connected, so building a
        // row writes nothing back through setReplacement.
        m_editor = new QPlainTextEdit(review.replacement(index));
        m_editor->setObjectName(QStringLiteral("replacementEditor"));
        m_editor->setFont(textStyleFont(TextStyle::body));
        m_editor->setMinimumHeight(64);
        m_editor->setMaximumHeight(96);
        m_editor->setTabChangesFocus(true);
        column->addWidget(m_editor);
        connect(m_editor, &QPlainTextEdit::textChanged, this,
                [this] { m_review.setReplacement(m_index, m_editor->toPlainText()); });
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new WorkspaceCard(14, content));
    // Set before toggled is connected, so the starting tick is not reported as a choice.
    m_check->setChecked(ai.aiSelectedSuggestionIDs().contains(m_id));
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) { m_review.setSuggestionSelected(m_id, on); });
}

// Refreshes the row for one changed field and ignores other names, the empty one included. If the
// id was added elsewhere, setChecked emits toggled and the row calls setSuggestionSelected with a
// value the state already holds; a further pass finds tick and state equal and changes nothing.
void AISuggestionReviewRow::showState(const QString& field) {
    if (field == QLatin1String("aiSelectedSuggestionIDs")) {
        const bool on = m_ai.aiSelectedSuggestionIDs().contains(m_id);
        if (m_check->isChecked() != on) m_check->setChecked(on);
    }
    if (field == QLatin1String("aiResult") && m_editor) showText(m_editor, m_review.replacement(m_index));
}

// --- Sheet -----------------------------------------------------------------------------------

AIReviewView::AIReviewView(AIEditingState& ai, BusyFlags& busy, AIReviewController& review, QWidget* parent)
    : QWidget(parent), m_ai(ai), m_review(review) {
    setObjectName(QStringLiteral("aiReviewView"));
    setAutoFillBackground(true);
    QPalette canvas = palette();
    canvas.setColor(QPalette::Window, VellumarkDesign::canvas(canvas));
    setPalette(canvas);
    // The result the sheet is drawn for; a result with another id gets a sheet of its own.
    const AIResult sheet = review.shownResult().value_or(AIResult{});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The catalogue title, never the person's own name for the tool.
    column->addWidget(new VLSectionHeader(QStringLiteral("AI 결과 검토"),
                                          rawValue(sheet.tool) + QStringLiteral(" · 확인한 결과만 Pages에 표시합니다.")));

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("aiReviewSplitter"));
    m_splitter->setChildrenCollapsible(false);
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("aiReviewOriginalPane"));
    left->setMinimumWidth(280);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    leftColumn->addWidget(headline(QStringLiteral("선택한 원문")));
    QLabel* original = label(sheet.original, textStyleFont(TextStyle::body), {}, true);
    original->setObjectName(QStringLiteral("aiReviewOriginal"));
    original->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    original->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    original->setContentsMargins(12, 12, 12, 12);
    original->setAutoFillBackground(true);
    QPalette panel = original->palette();
    panel.setColor(QPalette::Window, VellumarkDesign::panel(panel));
    original->setPalette(panel);
    leftColumn->addWidget(scrolling(original), 1);
    m_splitter->addWidget(left);

    auto* right = new QWidget;
    right->setObjectName(QStringLiteral("aiReviewAnswerPane"));
    // The layout below starts with a 14 pixel left margin, so 370 + 14 = 384 leaves 370 for the
    // content. With 280 for the left pane and 24 on both sides of the sheet that makes 712 plus
    // the splitter handle, within the kMinimumWidth of 820.
    right->setMinimumWidth(370 + 14);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(14, 0, 0, 0);
    rightColumn->setSpacing(10);
    // Just one of the two panes is built. In inline mode m_count is set, m_rows gets one row per
    // suggestion and m_revised stays null; otherwise m_revised is set, m_count stays null and
    // m_rows stays empty. showState relies on this when it tests the pointers.
    rightColumn->addWidget(sheet.proposalMode == AIProposalMode::inline_ ? inlinePane(sheet) : wholePane(), 1);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    column->addWidget(m_splitter, 1);

    m_error = new QWidget;
    m_error->setObjectName(QStringLiteral("aiPreviewError"));
    auto* errorRow = new QHBoxLayout(m_error);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    const Tint red = [](const QPalette& p) { return standardColors::red(p); };
    errorRow->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"),
                               textStyleMetrics(TextStyle::callout).pointSize, red),
                        0, Qt::AlignTop);
    m_errorText = label(QString(), textStyleFont(TextStyle::callout), red, true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorRow->addWidget(m_errorText, 1);
    column->addWidget(m_error);
    column->addWidget(label(
        QStringLiteral("Pages의 문서나 선택 영역이 달라지면 적용을 중단합니다. 결과는 복사해서 보관할 수 있습니다."),
        textStyleFont(TextStyle::caption), secondaryTint(), true));

    auto* buttons = new QHBoxLayout;
    m_cancel = plainButton(QStringLiteral("취소"), QStringLiteral("cancelReviewButton"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_progress = spinner(16);
    m_progress->setObjectName(QStringLiteral("placementProgress"));
    buttons->addWidget(m_progress);
    m_copy = plainButton(QStringLiteral("결과 복사"), QStringLiteral("copyReviewButton"));
    buttons->addWidget(m_copy);
    m_primary = prominentButton(review.primaryActionTitle(), QStringLiteral("applyReviewButton"));
    buttons->addWidget(m_primary);
    column->addLayout(buttons);

    AIReviewController* controller = &review;
    connect(m_cancel, &QPushButton::clicked, this, [controller] { controller->cancelReview(); });
    connect(m_copy, &QPushButton::clicked, this, [controller] { controller->copyResult(); });
    connect(m_primary, &QPushButton::clicked, this, [controller] { controller->applyReview(); });
    // Ctrl+Return places the result from anywhere in the sheet, the editors included.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        // Active while the focus is on the sheet or a widget inside it, so the keys place nothing
        // when the focus is elsewhere in the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Going through the button keeps the shortcut under the same rule as the mouse:
            // showState enables the button from canApply.
            if (m_primary->isEnabled()) m_primary->click();
        });
    }
    connect(&ai, &StateSlice::changed, this, &AIReviewView::showState);
    // The empty name matches no field, so a change of the busy flags runs just the locking part at
    // the end of showState.
    connect(&busy, &StateSlice::changed, this, [this] { showState(QString()); });
    // The ticks and editors got their contents while they were built; the error row and the count
    // are still blank and are filled, or the row hidden, by these two calls.
    showState(QStringLiteral("aiPreviewError"));
    showState(QStringLiteral("aiSelectedSuggestionIDs"));
}

QWidget* AIReviewView::inlinePane(const AIResult& sheet) {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(headline(QStringLiteral("수정 제안")));
    header->addStretch(1);
    m_count = label(QString(), textStyleFont(TextStyle::body), secondaryTint());
    m_count->setObjectName(QStringLiteral("selectedSuggestionCount"));
    header->addWidget(m_count);
    QPushButton* all = plainButton(QStringLiteral("전체 선택"), QStringLiteral("selectAllSuggestionsButton"));
    QPushButton* none = plainButton(QStringLiteral("해제"), QStringLiteral("deselectAllSuggestionsButton"));
    header->addWidget(all);
    header->addWidget(none);
    column->addLayout(header);
    AIReviewController* controller = &m_review;
    // These buttons do not touch the checkboxes: the rows and the count follow when the state
    // reports aiSelectedSuggestionIDs.
    connect(all, &QPushButton::clicked, this, [controller] { controller->selectAll(); });
    connect(none, &QPushButton::clicked, this, [controller] { controller->deselectAll(); });

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 6, 0);
    rows->setSpacing(12);
    // The loop position becomes the row's index for reading and writing its replacement, so the
    // rows must keep the order of the suggestions. An empty list leaves just the stretch.
    for (qsizetype i = 0; i < sheet.suggestions.size(); ++i) {
        auto* row = new AISuggestionReviewRow(sheet, i, m_ai, m_review);
        m_rows.append(row);
        rows->addWidget(row);
    }
    // The cards stand at the top at their own height, each editor right under its text; the
    // room left stays below the last (an editor grows, and the list's alignment alone would not
    // hold a card that can grow).
    rows->addStretch(1);
    column->addWidget(scrolling(list), 1);
    return pane;
}

QWidget* AIReviewView::wholePane() {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(headline(QStringLiteral("수정할 결과")));
    m_revised = panelEditor(QStringLiteral("revisedEditor"), 8);
    m_revised->setPlainText(m_review.revised());
    column->addWidget(m_revised, 1);
    connect(m_revised, &QPlainTextEdit::textChanged, this, [this] { m_review.setRevised(m_revised->toPlainText()); });
    return pane;
}

// Takes the name of the field that changed, or an empty one. The parts for single fields run on a
// match; the locking part runs on each call, whatever the name, so the buttons are brought up to
// date after changes of the state and of the busy flags alike.
void AIReviewView::showState(const QString& field) {
    for (AISuggestionReviewRow* row : std::as_const(m_rows)) row->showState(field);
    if (field == QLatin1String("aiResult") && m_revised) showText(m_revised, m_review.revised());
    if (field == QLatin1String("aiSelectedSuggestionIDs") && m_count)
        m_count->setText(QString::number(m_ai.aiSelectedSuggestionIDs().size()) + QStringLiteral("개 선택"));
    if (field == QLatin1String("aiPreviewError")) {
        m_errorText->setText(m_ai.aiPreviewError().value_or(QString()));
        // The row shows whenever an error is present, even one with an empty text.
        m_error->setVisible(m_ai.aiPreviewError().has_value());
    }
    const bool locked = m_review.isLocked();
    // Qt disables children with their parent, so this one call covers both panes with their
    // checkboxes, editors and select buttons. The buttons at the bottom lie outside the splitter
    // and are set one by one.
    m_splitter->setEnabled(!locked);
    m_cancel->setEnabled(!locked);
    m_copy->setEnabled(!locked);
    m_progress->setVisible(locked);
    m_primary->setEnabled(m_review.canApply());
}

}  // namespace vm
