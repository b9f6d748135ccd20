/*
 * Keeps one tool's prompt text and the stored prompt equal in both directions. Typing goes through
 * the controller's setPrompt, and a prompt changed elsewhere comes back through the AI state's
 * changed signal into showState. Both directions compare the two texts first, which stops them
 * from setting each other off. The three settings buttons call the controller and leave the editor
 * alone; what they change reaches it by the same signal. The view holds references to the state
 * and the controller, so both must outlive it.
 */
#include "Vellumark/tools/views/AIToolSheets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIPromptController.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/tools/views/LocalToolCards.h"

namespace vm {

using namespace viewParts;

namespace {

// The prompt box: a faint rounded panel.
class PromptBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { paintRoundedRect(this, rect(), 14, secondary(palette(), 0.06), Qt::transparent, 0); }
};

// The prompt's editor: monospaced on the text background, in a thin rounded outline.
class PromptEditor : public QPlainTextEdit {
public:
    PromptEditor() {
        setFrameShape(QFrame::NoFrame);
        setFont(monospacedFont(14));
        document()->setDocumentMargin(10);
        // A filled viewport would cover the corners that paintEvent leaves round.
        viewport()->setAutoFillBackground(false);
        // Tab goes on to the sheet's buttons, as in the other multi-line fields; a prompt has no
        // use for a tab character, and without this the keyboard could never leave the field.
        setTabChangesFocus(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // A scroll area paints on its viewport, so the panel is drawn there and not on the widget
        // itself. It comes before the base class, which then draws text, selection and cursor over
        // it.
        paintRoundedRect(viewport(), viewport()->rect(), 10, palette().color(QPalette::Base),
                         primary(palette(), 0.12));
        QPlainTextEdit::paintEvent(event);
    }
};

}  // namespace

AIPromptEditorView::AIPromptEditorView(AIToolKind tool, const QString& shownName, AIEditingState& ai,
                                       AIPromptController& prompts, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_tool(tool), m_ai(ai), m_prompts(prompts) {
    setObjectName(QStringLiteral("aiPromptEditorView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(editingToolIcon(icon(tool)), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = label(shownName + QStringLiteral(" 프롬프트 수정"), textStyleFont(TextStyle::title2, QFont::Bold), {}, true);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    titles->addWidget(m_title);
    titles->addWidget(label(QStringLiteral("프롬프트와 기본값을 이 창에서 설정합니다. 변경 내용은 자동 저장됩니다."),
                            textStyleFont(TextStyle::callout), secondaryTint(), true));
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* box = new PromptBox;
    box->setObjectName(QStringLiteral("promptBox"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(14, 14, 14, 14);
    boxColumn->setSpacing(8);
    boxColumn->addWidget(label(QStringLiteral("프롬프트"), textStyleFont(TextStyle::headline)));
    // Without a hint no label is made and m_hint stays null.
    if (const std::optional<QString> hint = AIPromptController::promptHint(tool)) {
        m_hint = label(*hint, textStyleFont(TextStyle::caption), secondaryTint(), true);
        m_hint->setObjectName(QStringLiteral("promptHint"));
        boxColumn->addWidget(m_hint);
    }
    m_editor = new PromptEditor;
    m_editor->setObjectName(QStringLiteral("promptEditor"));
    // Filled before textChanged is connected, so opening the editor stores nothing.
    m_editor->setPlainText(prompts.prompt(tool));
    boxColumn->addWidget(m_editor, 1);
    column->addWidget(box, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton* saveDefault = plainButton(QStringLiteral("현재 설정을 내 기본값으로 저장"),
                                           QStringLiteral("saveUserDefaultButton"), QStringLiteral("star"));
    m_loadDefault = plainButton(QStringLiteral("내 기본값으로 복원"), QStringLiteral("loadUserDefaultButton"),
                                QStringLiteral("star.fill"));
    QPushButton* reset = plainButton(QStringLiteral("처음 설정 복원"), QStringLiteral("resetPromptButton"),
                                     QStringLiteral("arrow.counterclockwise"));
    m_close = prominentButton(QStringLiteral("닫기"), QStringLiteral("closePromptEditorButton"));
    buttons->addWidget(saveDefault);
    buttons->addWidget(m_loadDefault);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    column->addLayout(buttons);

    // The lambdas outlive this constructor, so they copy this pointer and the tool instead of
    // referring to its parameters.
    AIPromptController* controller = &prompts;
    // Also fires when showState sets the text. A text equal to the stored prompt is not stored
    // again.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editor->toPlainText() != m_prompts.prompt(m_tool)) m_prompts.setPrompt(m_tool, m_editor->toPlainText());
    });
    connect(saveDefault, &QPushButton::clicked, this, [controller, tool] { controller->saveAIUserDefault(tool); });
    connect(m_loadDefault, &QPushButton::clicked, this, [controller, tool] { controller->loadAIUserDefault(tool); });
    connect(reset, &QPushButton::clicked, this, [controller, tool] { controller->resetPrompt(tool); });
    connect(m_close, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    connect(&ai, &StateSlice::changed, this, &AIPromptEditorView::showState);
    // No signal has announced the present value yet, so this call gives the restore button its
    // first enabled state. The prompt needs no such call, as it was set above.
    showState(QStringLiteral("aiUserDefaultTools"));
}

// Setting the whole text moves the cursor to the start and clears the undo history, so it must not
// happen for the person's own typing. With "A" stored and "AB" typed, "AB" is stored first; when
// the change comes back here the texts match and the cursor stays put.
void AIPromptEditorView::showState(const QString& field) {
    // The editor shows a prompt brought back by an action at once.
    if (field == QLatin1String("aiPrompts") && m_editor->toPlainText() != m_prompts.prompt(m_tool))
        m_editor->setPlainText(m_prompts.prompt(m_tool));
    // There is something to restore while the tool is in the set of tools with a stored default.
    if (field == QLatin1String("aiUserDefaultTools"))
        m_loadDefault->setEnabled(m_ai.aiUserDefaultTools().contains(m_tool));
}

}  // namespace vm
