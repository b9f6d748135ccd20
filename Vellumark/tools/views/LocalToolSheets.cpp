/*
 * Builds the contents of the report sheet and of the two editors for a tool's name and
 * description. The editors share ToolTextsEditorView, which ties its two text widgets to
 * EditingToolsState in both directions: typing writes through the setters in Fields, and the
 * state's change signal brings outside changes back. The local and AI editors only supply the
 * accessors, field names and actions. Saving, cancelling and closing are left to the callbacks
 * passed in. The state and the pasteboard are used by reference and must outlive the views.
 */
#include "Vellumark/tools/views/LocalToolSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Vellumark/common/views/ViewParts.h"
#include "platform/desktop/Pasteboard.h"

namespace vm {

using namespace viewParts;

namespace {

QLabel* sheetTitle(const QString& text) {
    QLabel* title = label(text, textStyleFont(TextStyle::title2, QFont::Bold), {}, true);
    title->setObjectName(QStringLiteral("sheetTitle"));
    return title;
}

// A plain text editor with a thin rounded outline drawn over it.
class OutlinedTextEdit : public QPlainTextEdit {
public:
    // The built-in frame is switched off because paintEvent draws the outline instead.
    OutlinedTextEdit() { setFrameShape(QFrame::NoFrame); }

protected:
    // The base class paints first, or its background and text would cover the outline. A scroll
    // area's paint events are for its viewport, so the outline is drawn there, with a transparent
    // fill that leaves the text visible.
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        QColor stroke = palette().color(QPalette::WindowText);
        stroke.setAlphaF(0.18);
        paintRoundedRect(viewport(), viewport()->rect(), 6, Qt::transparent, stroke);
    }
};

}  // namespace

// Keeps its own copy of the body for copyResult, so a copy yields the full text whatever part of
// it the user has selected in the label.
LocalToolReportView::LocalToolReportView(const QString& title, const QString& body, Pasteboard& pasteboard,
                                         std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_body(body), m_pasteboard(pasteboard) {
    setObjectName(QStringLiteral("localToolReportView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sheetTitle(title));

    QLabel* text = label(body, textStyleFont(TextStyle::body), {}, true);
    text->setObjectName(QStringLiteral("reportBody"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The label fills the scroll area, and a QLabel centres its text vertically by default;
    // without this a short report would float in the middle.
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    showsFocusRing(text);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body is the stop, to select from by keyboard; the area around it is none.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(text);
    // The stretch gives all spare height to the report, which keeps the buttons at the bottom
    // edge.
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* copy =
        plainButton(QStringLiteral("결과 복사"), QStringLiteral("copyReportButton"), QStringLiteral("doc.on.doc"));
    QPushButton* closeButton = prominentButton(QStringLiteral("닫기"), QStringLiteral("closeReportButton"));
    // Return closes the report, as its one primary action.
    closeButton->setDefault(true);
    buttons->addWidget(copy);
    buttons->addWidget(closeButton);
    column->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &LocalToolReportView::copyResult);
    // An empty `close` is allowed and leaves the button without effect.
    connect(closeButton, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
}

// Clearing first keeps older contents from remaining beside the new item. The nested braces make
// one item with a single representation, the body's UTF-8 bytes: "가" becomes the three bytes EA B0
// 80.
void LocalToolReportView::copyResult() {
    m_pasteboard.clearContents();
    m_pasteboard.writeItems({{{PasteboardType::plainText, m_body.toUtf8()}}});
}

// The texts to edit must already be in the state when this is built. The widgets are filled from
// it before any signal is connected, so filling them writes nothing back. The accessors in
// `fields` are called without a test and must all be set, whereas the three button actions may be
// empty.
ToolTextsEditorView::ToolTextsEditorView(EditingToolsState& state, Fields fields, std::function<void()> restore,
                                         std::function<void()> save, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), m_fields(std::move(fields)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(sheetTitle(m_fields.title));

    m_name = new QLineEdit(m_fields.name());
    m_name->setObjectName(QStringLiteral("toolNameField"));
    m_name->setPlaceholderText(QStringLiteral("도구 이름"));
    column->addWidget(m_name);
    column->addWidget(label(QStringLiteral("설명"), textStyleFont(TextStyle::headline)));

    m_description = new OutlinedTextEdit;
    m_description->setObjectName(QStringLiteral("toolDescriptionEditor"));
    m_description->setPlainText(m_fields.description());
    m_description->setMinimumHeight(100);
    // Tab moves on to the buttons: a description has no use for a tab character.
    m_description->setTabChangesFocus(true);
    column->addWidget(m_description);

    auto* buttons = new QHBoxLayout;
    QPushButton* restoreButton = plainButton(QStringLiteral("처음 이름·설명 복원"),
                                             QStringLiteral("restoreToolTextsButton"),
                                             QStringLiteral("arrow.counterclockwise"));
    QPushButton* cancelButton = plainButton(QStringLiteral("취소"), QStringLiteral("cancelToolEditButton"));
    // None of the editor's buttons answers a key: Return in the name field saves nothing.
    QPushButton* saveButton = prominentButton(QStringLiteral("저장"), QStringLiteral("saveToolEditButton"));
    buttons->addWidget(restoreButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    // Each edit goes to the state at once, so the save action needs no arguments and finds the
    // current texts there. The signal also fires when showState sets the text, which merely writes
    // the same value again.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_fields.setName(text); });
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_fields.setDescription(m_description->toPlainText()); });
    // Every field's change arrives here; showState picks out its two by name.
    connect(&state, &StateSlice::changed, this, &ToolTextsEditorView::showState);
    // Moves each action into its own connection, which lasts as long as the editor and the button
    // do.
    const auto onClick = [this](QPushButton* view, std::function<void()> action) {
        connect(view, &QPushButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
    };
    onClick(restoreButton, std::move(restore));
    onClick(cancelButton, std::move(cancel));
    onClick(saveButton, std::move(save));
}

// Takes over a text changed elsewhere, for instance by restore. The comparison ends the round trip
// from widget to state and back: typing X between a and b puts "aXb" in the state, whose signal
// finds the field equal and leaves it alone. Setting it anyway would move the cursor to the end
// and clear the undo history.
void ToolTextsEditorView::showState(const QString& field) {
    if (field == m_fields.nameField && m_name->text() != m_fields.name()) m_name->setText(m_fields.name());
    // The same test matters here, since setPlainText would put the cursor back at the start while
    // the user types.
    if (field == m_fields.descriptionField && m_description->toPlainText() != m_fields.description())
        m_description->setPlainText(m_fields.description());
}

// The two field names must be the ones the state's change signal uses, or showState would ignore
// the changes. The lambdas capture `state` rather than `this`, as they are made before the base
// class is constructed.
LocalToolEditorView::LocalToolEditorView(LocalEditingTool tool, EditingToolsState& state, std::function<void()> save,
                                         std::function<void()> cancel, QWidget* parent)
    : ToolTextsEditorView(
          state,
          {QStringLiteral("도구 이름·설명 변경"), QStringLiteral("editingLocalToolName"),
           QStringLiteral("editingLocalToolDescription"), [&state] { return state.editingLocalToolName(); },
           [&state](const QString& text) { state.setEditingLocalToolName(text); },
           [&state] { return state.editingLocalToolDescription(); },
           [&state](const QString& text) { state.setEditingLocalToolDescription(text); }},
          [&state, tool] {
              // Restore writes to the state, not to the widgets, which follow through the change
              // signal. It does not call `save`, so the user still sees the restored texts before
              // deciding.
              state.setEditingLocalToolName(title(tool));
              state.setEditingLocalToolDescription(detail(tool));
          },
          std::move(save), std::move(cancel), parent) {
    setObjectName(QStringLiteral("localToolEditorView"));
}

// Unlike the local editor, this one is not told which tool it edits, so it cannot look up the
// original texts itself and takes `restore` from the caller.
AIToolEditorView::AIToolEditorView(EditingToolsState& state, std::function<void()> restore,
                                   std::function<void()> save, std::function<void()> cancel, QWidget* parent)
    : ToolTextsEditorView(
          state,
          {QStringLiteral("AI 도구 이름·설명 변경"), QStringLiteral("editingAIToolName"),
           QStringLiteral("editingAIToolDescription"), [&state] { return state.editingAIToolName(); },
           [&state](const QString& text) { state.setEditingAIToolName(text); },
           [&state] { return state.editingAIToolDescription(); },
           [&state](const QString& text) { state.setEditingAIToolDescription(text); }},
          std::move(restore), std::move(save), std::move(cancel), parent) {
    setObjectName(QStringLiteral("aiToolEditorView"));
}

}  // namespace vm
