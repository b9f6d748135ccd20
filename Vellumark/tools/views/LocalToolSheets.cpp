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

QPushButton* button(const QString& text, const QString& objectName) {
    auto* view = new QPushButton(text);
    view->setObjectName(objectName);
    view->setAutoDefault(false);
    return view;
}

// A plain text editor with a thin rounded outline drawn over it.
class OutlinedTextEdit : public QPlainTextEdit {
public:
    OutlinedTextEdit() { setFrameShape(QFrame::NoFrame); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        QColor stroke = palette().color(QPalette::WindowText);
        stroke.setAlphaF(0.18);
        paintRoundedRect(viewport(), viewport()->rect(), 6, Qt::transparent, stroke);
    }
};

}  // namespace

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
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(text);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* copy = button(QStringLiteral("결과 복사"), QStringLiteral("copyReportButton"));
    copy->setIcon(symbolIcon(QStringLiteral("doc.on.doc"), palette().color(QPalette::ButtonText)));
    QPushButton* closeButton = prominentButton(QStringLiteral("닫기"), QStringLiteral("closeReportButton"));
    // Return closes the report, as its one primary action.
    closeButton->setDefault(true);
    buttons->addWidget(copy);
    buttons->addWidget(closeButton);
    column->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &LocalToolReportView::copyResult);
    connect(closeButton, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
}

void LocalToolReportView::copyResult() {
    m_pasteboard.clearContents();
    m_pasteboard.writeItems({{{PasteboardType::plainText, m_body.toUtf8()}}});
}

LocalToolEditorView::LocalToolEditorView(LocalEditingTool tool, EditingToolsState& state,
                                         std::function<void()> save, std::function<void()> cancel,
                                         QWidget* parent)
    : QWidget(parent), m_tool(tool), m_state(state) {
    setObjectName(QStringLiteral("localToolEditorView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(sheetTitle(QStringLiteral("도구 이름·설명 변경")));

    m_name = new QLineEdit(state.editingLocalToolName());
    m_name->setObjectName(QStringLiteral("toolNameField"));
    m_name->setPlaceholderText(QStringLiteral("도구 이름"));
    column->addWidget(m_name);
    column->addWidget(label(QStringLiteral("설명"), textStyleFont(TextStyle::headline)));

    m_description = new OutlinedTextEdit;
    m_description->setObjectName(QStringLiteral("toolDescriptionEditor"));
    m_description->setPlainText(state.editingLocalToolDescription());
    m_description->setMinimumHeight(100);
    column->addWidget(m_description);

    auto* buttons = new QHBoxLayout;
    QPushButton* restore =
        button(QStringLiteral("처음 이름·설명 복원"), QStringLiteral("restoreToolTextsButton"));
    restore->setIcon(
        symbolIcon(QStringLiteral("arrow.counterclockwise"), palette().color(QPalette::ButtonText)));
    QPushButton* cancelButton = button(QStringLiteral("취소"), QStringLiteral("cancelToolEditButton"));
    // None of the editor's buttons answers a key: Return in the name field saves nothing.
    QPushButton* saveButton = prominentButton(QStringLiteral("저장"), QStringLiteral("saveToolEditButton"));
    buttons->addWidget(restore);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_state.setEditingLocalToolName(text); });
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_state.setEditingLocalToolDescription(m_description->toPlainText()); });
    connect(&state, &StateSlice::changed, this, &LocalToolEditorView::showState);
    connect(restore, &QPushButton::clicked, this, [this] {
        m_state.setEditingLocalToolName(title(m_tool));
        m_state.setEditingLocalToolDescription(detail(m_tool));
    });
    connect(cancelButton, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel) cancel();
    });
    connect(saveButton, &QPushButton::clicked, this, [save = std::move(save)] {
        if (save) save();
    });
}

void LocalToolEditorView::showState(const QString& field) {
    if (field == QLatin1String("editingLocalToolName") && m_name->text() != m_state.editingLocalToolName())
        m_name->setText(m_state.editingLocalToolName());
    if (field == QLatin1String("editingLocalToolDescription") &&
        m_description->toPlainText() != m_state.editingLocalToolDescription())
        m_description->setPlainText(m_state.editingLocalToolDescription());
}

}  // namespace vm
