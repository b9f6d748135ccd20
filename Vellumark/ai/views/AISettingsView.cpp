/*
 * Lays out the sheet for the API key, the model, the history switch and the message line, and ties
 * it to the shared state. An edit in a field is written to AIEditingState at once; the state's
 * changed signal names the field, and showState copies the value back, so changes made elsewhere
 * appear too. The two text fields listen to textEdited, which setText does not emit, so a value
 * shown from the state is not written to it again. The key and history buttons just call the
 * controller.
 */
#include "Vellumark/ai/views/AISettingsView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AISettingsController.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"

namespace vm {

using namespace viewParts;

namespace {

// A button whose action removes something: its text in red.
QPushButton* destructiveButton(const QString& text, const QString& objectName) {
    QPushButton* button = plainButton(text, objectName);
    QPalette palette = button->palette();
    // setColor without a group sets the colour for all groups, the disabled one included. The
    // disabled colour therefore has to come after it, or a disabled button would stay red.
    palette.setColor(QPalette::ButtonText, standardColors::red(palette));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, standardColors::secondary(palette));
    button->setPalette(palette);
    return button;
}

QLabel* caption(const QString& text) {
    return label(text, textStyleFont(TextStyle::caption), secondaryTint(), true);
}

QWidget* card(QWidget* content) {
    // The layout is used without a test, so the content must already have one when it comes here;
    // both callers create it right after the widget.
    content->layout()->setContentsMargins(0, 0, 0, 0);
    return new WorkspaceCard(16, content);
}

}  // namespace

AISettingsView::AISettingsView(AIEditingState& ai, BusyFlags& busy, AISettingsController& settings,
                               std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_ai(ai), m_settings(settings) {
    setObjectName(QStringLiteral("aiSettingsView"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette canvas = palette();
    canvas.setColor(QPalette::Window, VellumarkDesign::canvas(canvas));
    setPalette(canvas);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(new VLSectionHeader(QStringLiteral("AI 설정"),
                                          QStringLiteral("선택한 문장과 요청 내용을 OpenAI로 보내 검토합니다.")));

    // The key: typed here only, never read back from the keyring.
    auto* keyContent = new QWidget;
    auto* keyColumn = new QVBoxLayout(keyContent);
    keyColumn->setSpacing(10);
    keyColumn->addWidget(label(QStringLiteral("API 키"), textStyleFont(TextStyle::headline)));
    m_key = new QLineEdit(ai.apiKeyDraft());
    m_key->setObjectName(QStringLiteral("apiKeyField"));
    m_key->setEchoMode(QLineEdit::Password);
    // The password echo hides the characters on screen; these hints ask the input method not to
    // store, predict or capitalise them either.
    m_key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    m_key->setPlaceholderText(QStringLiteral("새 키를 입력하면 기존 키를 바꿉니다"));
    keyColumn->addWidget(m_key);
    keyColumn->addWidget(
        caption(QStringLiteral("키는 이 Mac의 Keychain에 저장됩니다. 빈칸으로 두면 기존 키를 유지합니다.")));
    auto* keyRow = new QHBoxLayout;
    QPushButton* manage = plainButton(QStringLiteral("API 키 관리"), QStringLiteral("apiKeyManagementLink"));
    manage->setFlat(true);
    manage->setCursor(Qt::PointingHandCursor);
    QPalette link = manage->palette();
    link.setColor(QPalette::ButtonText, accent(link));
    manage->setPalette(link);
    QPushButton* remove = destructiveButton(QStringLiteral("키 삭제"), QStringLiteral("deleteAPIKeyButton"));
    keyRow->addWidget(manage);
    keyRow->addStretch(1);
    keyRow->addWidget(remove);
    keyColumn->addLayout(keyRow);
    column->addWidget(card(keyContent));

    // The model and the histories.
    auto* modelContent = new QWidget;
    auto* modelColumn = new QVBoxLayout(modelContent);
    modelColumn->setSpacing(10);
    modelColumn->addWidget(label(QStringLiteral("모델"), textStyleFont(TextStyle::headline)));
    m_model = new QLineEdit(ai.aiModel());
    m_model->setObjectName(QStringLiteral("aiModelField"));
    m_model->setPlaceholderText(QStringLiteral("계정에서 사용할 수 있는 모델 ID"));
    modelColumn->addWidget(m_model);
    modelColumn->addWidget(caption(QStringLiteral(
        "모델 설정은 자동 저장됩니다. 연결 확인은 모델 접근 권한을 확인하며 문장을 생성하지 않습니다.")));
    m_keepHistory = new QCheckBox(QStringLiteral("앱을 종료한 뒤에도 AI 수정 이력 보관"));
    m_keepHistory->setObjectName(QStringLiteral("keepAIHistoryToggle"));
    m_keepHistory->setChecked(ai.keepAIHistory());
    modelColumn->addWidget(m_keepHistory);
    modelColumn->addWidget(caption(
        QStringLiteral("기본값은 이번 실행 동안만 보관입니다. 저장된 이력에는 원문과 수정문이 포함됩니다.")));
    m_erase = destructiveButton(QStringLiteral("저장된 AI 이력 모두 삭제"), QStringLiteral("clearAIHistoryButton"));
    modelColumn->addWidget(m_erase, 0, Qt::AlignLeft);
    column->addWidget(card(modelContent));

    m_message = label(QString(), textStyleFont(TextStyle::callout), secondaryTint(), true);
    m_message->setObjectName(QStringLiteral("aiConnectionMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* closeButton = plainButton(QStringLiteral("닫기"), QStringLiteral("closeAISettingsButton"));
    // "키 저장" answers no key: Return in the key field saves nothing.
    QPushButton* save = prominentButton(QStringLiteral("키 저장"), QStringLiteral("saveAPIKeyButton"));
    buttons->addWidget(closeButton);
    buttons->addWidget(save);
    column->addLayout(buttons);

    connect(m_key, &QLineEdit::textEdited, this, [this](const QString& text) { m_ai.setApiKeyDraft(text); });
    connect(m_model, &QLineEdit::textEdited, this, [this](const QString& text) { m_ai.setAiModel(text); });
    // Unlike textEdited, toggled also fires when code changes the tick. The starting value was set
    // before this connection and so is not written back; a later change shown by showState calls
    // setKeepAIHistory with the value the state already holds.
    connect(m_keepHistory, &QCheckBox::toggled, this, [this](bool on) { m_ai.setKeepAIHistory(on); });
    AISettingsController* controller = &settings;
    connect(manage, &QPushButton::clicked, this, [controller] { controller->openAPIKeyManagement(); });
    connect(remove, &QPushButton::clicked, this, [controller] { controller->deleteAPIKey(); });
    connect(m_erase, &QPushButton::clicked, this, [controller] { controller->requestClearAIHistory(); });
    connect(save, &QPushButton::clicked, this, [controller] { controller->saveAPIKey(); });
    // The callback moves into the connection, so the constructor must not use its parameter after
    // this. An empty callback leaves the button without effect.
    connect(closeButton, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    connect(&ai, &StateSlice::changed, this, &AISettingsView::showState);
    connect(&busy, &StateSlice::changed, this, [this] { showState(QString()); });
    // The input widgets got their values when they were made, but the message has been given
    // neither text nor visibility yet; this call fills the line or hides it.
    showState(QStringLiteral("aiConnectionMessage"));
    showState(QString());
}

// Copies the named field from the state into its widget. setText would put the cursor at the end,
// so it runs only on a difference: typing x into the middle of "abcd" gives "abxcd" in the field
// and, once stored, in the state, and the cursor stays behind the x.
void AISettingsView::showState(const QString& field) {
    if (field == QLatin1String("apiKeyDraft") && m_key->text() != m_ai.apiKeyDraft()) m_key->setText(m_ai.apiKeyDraft());
    if (field == QLatin1String("aiModel") && m_model->text() != m_ai.aiModel()) m_model->setText(m_ai.aiModel());
    if (field == QLatin1String("keepAIHistory")) m_keepHistory->setChecked(m_ai.keepAIHistory());
    if (field == QLatin1String("aiConnectionMessage")) {
        m_message->setText(m_ai.aiConnectionMessage().value_or(QString()));
        m_message->setVisible(m_ai.aiConnectionMessage().has_value());
    }
    // Runs on each call, whatever the name, because the busy flags' signal arrives here with an
    // empty one.
    m_erase->setEnabled(m_settings.canClearAIHistory());
}

}  // namespace vm
