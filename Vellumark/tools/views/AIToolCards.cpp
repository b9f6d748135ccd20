/*
 * Builds the widgets of the AI tools: a card for each tool, a section that holds a folder's cards
 * between a connection panel and a running bar, and a bar for applying proposals. The widgets
 * reach the controllers through a set of callbacks assembled once, and learn of results through
 * the changed signals of the editing state and the busy flags. Their show functions then read the
 * state again and adjust the existing widgets in place; only a card's option area is made and
 * removed on the way. Constructors call the same functions at their end, because the signals
 * report later changes only.
 */
#include "Vellumark/tools/views/AIToolCards.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Vellumark/ai/AIApplicationController.h"
#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIPromptController.h"
#include "Vellumark/ai/AIRequestController.h"
#include "Vellumark/ai/AISettingsController.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/AdaptiveGridLayout.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/tools/AIToolCardActions.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/LocalToolCards.h"
#include "Vellumark/tools/views/ToolFocus.h"

namespace vm {

using namespace viewParts;

// The callbacks hold plain pointers to the controllers and a reference to the layout controller,
// and own none of them. These objects must therefore outlive every copy of the returned actions,
// including those kept by widgets. Taking the pointers first keeps the parameter ai itself out of
// the captures.
AIToolActions aiToolActions(EditingToolLayoutController& layout, const AIControllers& ai) {
    AIToolActions a;
    a.state = &ai.state;
    a.busy = &ai.busy;
    AIToolCardActions* cards = &ai.cards;
    a.isBusy = [cards] { return cards->isBusy(); };
    // With a mode the question is about that one proposal button. Without one it goes to the
    // overload for the tool as a whole, which the single run button and the cancel button's search
    // for the requesting card use.
    a.isRunning = [cards](AIToolKind tool, std::optional<AIProposalMode> mode) {
        return mode ? cards->isRunning(tool, *mode) : cards->isRunning(tool);
    };
    a.clickMainArea = [cards](AIToolKind tool) { cards->clickMainArea(tool); };
    a.toggleOptions = [cards](AIToolKind tool) { cards->toggleOptions(tool); };
    a.run = [cards](AIToolKind tool) { cards->run(tool); };
    a.runProposal = [cards](AIToolKind tool, AIProposalMode mode) { cards->runProposal(tool, mode); };
    a.editPrompt = [cards](AIToolKind tool) { cards->editPrompt(tool); };
    a.beginEditingAITool = [&layout](AIToolKind tool) { layout.beginEditingAITool(tool); };
    a.moveAITool = [&layout](AIToolKind tool, const QUuid& from, const QUuid& to,
                             std::optional<AIToolKind> before) { layout.moveAITool(tool, from, to, before); };
    a.handleAIToolDrop = [&layout](const std::optional<QString>& payload, AIToolKind before,
                                   const QUuid& folder) { return layout.handleAIToolDrop(payload, before, folder); };
    AIPromptController* prompts = &ai.prompts;
    a.option = [prompts](AIToolKind tool) { return prompts->option(tool); };
    a.setOption = [prompts](AIToolKind tool, const QString& text) { prompts->setOption(tool, text); };
    AISettingsController* settings = &ai.settings;
    a.testAIConnection = [settings] { settings->testAIConnection(); };
    a.openAISettings = [settings] { settings->openAISettings(); };
    a.refreshStoredAPIKey = [settings] { settings->refreshStoredAPIKey(); };
    AIRequestController* requests = &ai.requests;
    a.cancelAIRequest = [requests] { requests->cancelAIRequest(); };
    AIApplicationController* application = &ai.application;
    a.applyKnownAIPurpleRevisions = [application] { application->applyKnownAIPurpleRevisions(); };
    a.applyKnownAISuggestions = [application] { application->applyKnownAISuggestions(); };
    a.toggleLastAIApplication = [application] { application->toggleLastAIApplication(); };
    return a;
}

namespace {

constexpr int kSmallControlPoints = 11;

QFont smallControlFont() {
    return systemFont(kSmallControlPoints);
}

// "실행 중" with a turning mark, drawn over a run button while its tool runs.
QWidget* runningLabel(QPushButton* button) {
    auto* overlay = new QWidget;
    overlay->setObjectName(QStringLiteral("runningLabel"));
    // The overlay covers the button's whole face, so without this it would take the mouse events
    // meant for the button.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(overlay);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch(1);
    row->addWidget(spinner(12));
    row->addWidget(label(QStringLiteral("실행 중"), smallControlFont(),
                         [](const QPalette& p) { return p.color(QPalette::ButtonText); }));
    row->addStretch(1);
    // A layout on the button itself stretches the overlay with it and makes the button its owner,
    // so nobody has to delete it.
    auto* fill = new QHBoxLayout(button);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(overlay);
    // Starts hidden. showRunning finds it again by its object name, so that name must stay the
    // same in both places.
    overlay->hide();
    return overlay;
}

// What a run button shows when idle. It is needed after construction too, because showRunning
// empties the button during a run and restores it from here.
struct RunButtonLook {
    QString text;
    QString symbol;
    Tint tint;
};

// The two proposal colours return on the follow-up bar: purple for the whole revision, red for the
// bracketed one. Without a mode the tint is left empty and the choice falls to prominentButton.
RunButtonLook runButtonLook(std::optional<AIProposalMode> mode) {
    if (!mode) return {QStringLiteral("실행"), QStringLiteral("play.fill"), {}};
    if (*mode == AIProposalMode::whole)
        return {QStringLiteral("전체 수정 제안"), QStringLiteral("wand.and.stars"),
                [](const QPalette& p) { return purple(p); }};
    return {QStringLiteral("괄호로 수정 제안"), QStringLiteral("checkmark.circle.fill"),
            [](const QPalette& p) { return standardColors::red(p); }};
}

// Ends the run button's object name: a button without a mode becomes "aiRunButton:run".
QString modeName(std::optional<AIProposalMode> mode) {
    return mode ? rawValue(*mode) : QStringLiteral("run");
}

// Shows a run button's label, or "실행 중" while its tool runs (in its mode).
void showRunning(QPushButton* button, bool running, const RunButtonLook& look) {
    // Needs a button that has been through runningLabel, since the overlay is used without a test
    // for null.
    auto* overlay = button->findChild<QWidget*>(QStringLiteral("runningLabel"));
    overlay->setVisible(running);
    // Text and icon are taken away during the run, or they would show through behind the overlay.
    button->setText(running ? QString() : look.text);
    button->setIcon(running ? QIcon() : symbolIcon(look.symbol, Qt::white, 14));
}

// The symbol an icon label shows.
const char* const kSymbolNameProperty = "symbolName";

// A symbol and a text whose both change in place.
struct IconText {
    // May be null in a value made only for setIconText, which uses just the two labels.
    QWidget* row;
    QLabel* icon;
    QLabel* text;
};

// The row is returned without a parent; the layout that takes it in becomes responsible for it.
// The labels' names derive from the given one: "aiKeyLabel" gives "aiKeyLabelIcon" and
// "aiKeyLabelText".
IconText iconText(const QString& objectName, const QFont& font) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setObjectName(objectName + QStringLiteral("Icon"));
    auto* text = new QLabel;
    text->setObjectName(objectName + QStringLiteral("Text"));
    text->setFont(font);
    // The text can be a message from elsewhere, so markup in it is shown as typed and not
    // interpreted.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Keeps the symbol beside the first line when the text wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return {row, icon, text};
}

void setIconText(const IconText& view, const QString& symbolName, const QColor& color, const QString& text,
                 int side = 15) {
    view.icon->setPixmap(symbolIcon(symbolName, color, side).pixmap(side, side));
    // What it shows, for a look from outside; a screen reader hears the text beside it only.
    view.icon->setProperty(kSymbolNameProperty, symbolName);
    view.text->setText(text);
    // Colours the text like the symbol. A caller that wants the normal text colour has to set the
    // palette again afterwards, as the section does for its key label.
    QPalette palette = view.text->palette();
    palette.setColor(QPalette::WindowText, color);
    view.text->setPalette(palette);
}

}  // namespace

// --- Card ------------------------------------------------------------------------------------

AIToolCard::AIToolCard(AIToolKind tool, const QUuid& folderID, const EditingToolLayout& layout,
                       const ToolPaletteActions& actions, QWidget* parent)
    : QWidget(parent), m_tool(tool), m_folderID(folderID), m_actions(actions) {
    setObjectName(QStringLiteral("aiToolCard:") + rawValue(tool));
    // Built from the tool without the folder, so the key stays the same when the tool's card is
    // made anew in another folder.
    toolFocus::setKey(this, QStringLiteral("tool:ai.") + rawValue(tool));
    acceptTextDrops(this, [this](const std::optional<QString>& text) { return dropText(text); });
    const AIToolActions& ai = actions.ai;
    // This tool has no options and no prompt to edit: its card gets no expand button and no prompt
    // entry, and a single run button.
    const bool applies = tool == AIToolKind::applySuggestions;

    // Kept as a member because showOptions later appends the option area to its layout.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignTop);

    // Header: main area, star, expand button, menu.
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    headerRow->setAlignment(Qt::AlignTop);
    m_userDefaultMark = symbol(QStringLiteral("star.fill"), textStyleMetrics(TextStyle::caption).pointSize,
                               [](const QPalette& p) { return standardColors::orange(p); });
    m_userDefaultMark->setObjectName(QStringLiteral("aiUserDefaultMark"));
    m_userDefaultMark->setToolTip(QStringLiteral("내 기본값 저장됨"));
    m_main = new ToolCardMainButton(icon(tool), layout.name(tool), layout.description(tool),
                                    {.padding = 0, .minimumHeight = 0, .textSpacing = 4, .trailingSpace = 4},
                                    m_userDefaultMark);
    // An action may be unset; the click then does nothing. The card's other buttons and menu
    // entries follow the same rule.
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_actions.ai.clickMainArea) m_actions.ai.clickMainArea(m_tool);
    });
    headerRow->addWidget(m_main, 1, Qt::AlignTop);
    headerRow->addWidget(new ToolFavoriteButton(ToolPalette::toolID(tool), actions), 0, Qt::AlignTop);
    // m_expand is given a button only here, so code that uses it tests for null first.
    if (!applies) {
        m_expand = new RingedToolButton;
        m_expand->setObjectName(QStringLiteral("aiExpandButton"));
        connect(m_expand, &QToolButton::clicked, this, [this] {
            if (m_actions.ai.toggleOptions) m_actions.ai.toggleOptions(m_tool);
        });
        headerRow->addWidget(m_expand, 0, Qt::AlignTop);
    }
    // Filled by the call below through its last argument, then extended with this card's entries.
    QMenu* menu = nullptr;
    m_menu = ellipsisMenuButton(QStringLiteral("aiToolCardMenu"), layout.name(tool) + QStringLiteral(" 관리"), &menu);
    m_menu->setFixedSize(24, 24);
    const QColor menuText = palette().color(QPalette::Text);
    if (!applies) {
        QAction* prompt = menu->addAction(symbolIcon(QStringLiteral("slider.horizontal.3"), menuText),
                                          QStringLiteral("프롬프트 수정"));
        prompt->setObjectName(QStringLiteral("editPromptAction"));
        connect(prompt, &QAction::triggered, this, [this] {
            if (m_actions.ai.editPrompt) m_actions.ai.editPrompt(m_tool);
        });
        menu->addSeparator();
    }
    QAction* rename = menu->addAction(symbolIcon(QStringLiteral("pencil"), menuText), QStringLiteral("이름·설명 변경"));
    rename->setObjectName(QStringLiteral("renameAIToolAction"));
    connect(rename, &QAction::triggered, this, [this] {
        if (m_actions.ai.beginEditingAITool) m_actions.ai.beginEditingAITool(m_tool);
    });
    // m_folderID is the folder the tool leaves and to the chosen one. The empty last argument
    // names no card to be placed before.
    addMoveToFolderMenu(menu, layout, folderID, [this](const QUuid& to) {
        if (m_actions.ai.moveAITool) m_actions.ai.moveAITool(m_tool, m_folderID, to, std::nullopt);
    });
    headerRow->addWidget(m_menu, 0, Qt::AlignTop);
    column->addLayout(headerRow);

    // Run row.
    auto* runRow = new QHBoxLayout;
    runRow->setSpacing(9);
    // Two proposal buttons share the row in equal halves. A lone button keeps its own width and is
    // pushed to the right by the stretch.
    if (supportsProposalMode(tool) && !applies) {
        for (AIProposalMode mode : {AIProposalMode::whole, AIProposalMode::inline_})
            runRow->addWidget(addRunButton(mode), 1);
    } else {
        runRow->addStretch(1);
        runRow->addWidget(addRunButton(std::nullopt));
    }
    column->addLayout(runRow);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new WorkspaceCard(13, m_column));
    // Must come after the widgets are in place: it walks the children that exist at this moment.
    // The option area, made later, is passed in separately.
    watchForDrag(this);

    // Each field refreshes only the part that depends on it, so typing an option does not touch
    // the run buttons or the header.
    if (ai.state)
        connect(ai.state, &StateSlice::changed, this, [this](const QString& field) {
            // The proposal modes belong here too, because the mode decides which of the two
            // buttons carries the running label.
            if (field == QLatin1String("runningAITool") || field == QLatin1String("isTestingAIConnection") ||
                field == QLatin1String("aiProposalModes"))
                showBusy();
            else if (field == QLatin1String("expandedAITool"))
                showOptions();
            else if (field == QLatin1String("aiOptionSelections"))
                showOption();
            else if (field == QLatin1String("aiUserDefaultTools"))
                m_userDefaultMark->setVisible(m_actions.ai.state->aiUserDefaultTools().contains(m_tool));
        });
    // The busy flags are a state of their own, and any change in them may lock or release the run
    // buttons.
    if (ai.busy) connect(ai.busy, &StateSlice::changed, this, [this] { showBusy(); });
    m_userDefaultMark->setVisible(ai.state && ai.state->aiUserDefaultTools().contains(tool));
    showBusy();
    showOptions();
}

// Makes the button and records it with its mode, by which showBusy and runButton find it later.
// Placing it in a layout is left to the caller.
QPushButton* AIToolCard::addRunButton(std::optional<AIProposalMode> mode) {
    const RunButtonLook look = runButtonLook(mode);
    QPushButton* button = prominentButton(look.text, QStringLiteral("aiRunButton:") + modeName(mode), look.tint);
    button->setFont(smallControlFont());
    button->setIcon(symbolIcon(look.symbol, Qt::white, 14));
    // Measured while text and icon are still present. A run empties both, and without this floor
    // the button would shrink for as long as it lasts.
    button->setMinimumWidth(button->sizeHint().width());
    if (mode) button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    runningLabel(button);
    // The mode is captured by value, so each button keeps its own: an empty one leads to run, a
    // set one to runProposal.
    connect(button, &QPushButton::clicked, this, [this, mode] {
        if (mode) {
            if (m_actions.ai.runProposal) m_actions.ai.runProposal(m_tool, *mode);
        } else if (m_actions.ai.run) {
            m_actions.ai.run(m_tool);
        }
    });
    m_runButtons.append({mode, button});
    return button;
}

// An empty mode equals only an empty mode, so it finds the single run button. The result is null
// where the card has no such button, for example when a mode is asked of a card with a lone
// button.
QPushButton* AIToolCard::runButton(std::optional<AIProposalMode> mode) const {
    for (const auto& [buttonMode, button] : m_runButtons)
        if (buttonMode == mode) return button;
    return nullptr;
}

// Locks every run button of this card while isBusy holds, whichever tool caused it, and puts the
// running label on the button that isRunning names. When another card's tool runs, this card's
// buttons are therefore disabled but keep their texts.
void AIToolCard::showBusy() {
    const bool busy = m_actions.ai.isBusy && m_actions.ai.isBusy();
    // A run button goes out of use while the request runs: the focus waits on the card's main
    // area rather than going on to another stop (Qt's way), and comes back when it ends.
    QWidget* focused = window()->focusWidget();
    // Has to happen before the buttons are disabled below, because disabling the focused widget
    // makes Qt move the focus itself. The test for an enabled button limits this to the moment the
    // request begins.
    if (busy) {
        for (const auto& [mode, button] : m_runButtons)
            if (button == focused && button->isEnabled()) {
                m_heldRunButton = button;
                m_main->setFocus(Qt::OtherFocusReason);
            }
    }
    for (const auto& [mode, button] : m_runButtons) {
        button->setEnabled(!busy);
        showRunning(button, m_actions.ai.isRunning && m_actions.ai.isRunning(m_tool, mode), runButtonLook(mode));
    }
    // Uses the focus as it was on entry: it returns to the button only if it still waits on the
    // main area. If the user has moved on, it is left where it is.
    if (!busy && m_heldRunButton && focused == m_main) takeFocusBack();
}

// Falls back to the main area when no button was held or the held one is still disabled. The
// cancel button of the section calls this as well. The cast gives both branches of the conditional
// the same type.
void AIToolCard::takeFocusBack() {
    QWidget* target = m_heldRunButton && m_heldRunButton->isEnabled() ? static_cast<QWidget*>(m_heldRunButton) : m_main;
    m_heldRunButton = nullptr;
    target->setFocus(Qt::OtherFocusReason);
}

// Brings the card in line with expandedAITool. The state names one tool at a time, so opening the
// options of one tool closes those of another when both cards receive the change.
void AIToolCard::showOptions() {
    const bool open = m_tool != AIToolKind::applySuggestions && m_actions.ai.state &&
                      m_actions.ai.state->expandedAITool() == m_tool;
    // Done on every call, even when the area is already right, since the constructor relies on it
    // for the first icon and name.
    if (m_expand) {
        const QString symbolName = open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
        const QString action = open ? QStringLiteral("옵션 닫기") : QStringLiteral("옵션 펼치기");
        m_expand->setIcon(symbolIcon(symbolName, secondary(palette())));
        m_expand->setAccessibleName(action);
        m_expand->setToolTip(action);
    }
    // Nothing to do when the area already matches. Building it again would lose the focus and the
    // cursor position in the field.
    if (open == (m_optionArea != nullptr)) return;
    if (!open) {
        // The area may hold the focus or be the sender of this change: it goes later.
        m_optionArea->hide();
        m_optionArea->deleteLater();
        // Cleared at once although the widget lives on until the event loop deletes it: showOption
        // must not write to the old control, and reopening must build a new area.
        m_optionArea = nullptr;
        m_optionControl = nullptr;
        updateGeometry();
        return;
    }
    m_optionArea = new QWidget;
    m_optionArea->setObjectName(QStringLiteral("aiOptionArea"));
    auto* area = new QVBoxLayout(m_optionArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(11);
    area->addWidget(divider());
    QLabel* title = label(optionTitle(m_tool), textStyleFont(TextStyle::subheadline, QFont::Bold));
    title->setObjectName(QStringLiteral("aiOptionTitle"));
    area->addWidget(title);
    // A tool with fixed choices gets a picker; an empty list means free text and gets a field.
    const QStringList choices = optionChoices(m_tool);
    if (!choices.isEmpty()) {
        auto* picker = new QComboBox;
        picker->setObjectName(QStringLiteral("aiOptionPicker"));
        picker->setAccessibleName(optionTitle(m_tool));
        picker->addItems(choices);
        picker->setMaximumWidth(260);
        // activated is sent for the user's choices only, so the index set by showOption does not
        // come back as a new option.
        connect(picker, &QComboBox::activated, this, [this, picker](int index) {
            if (index >= 0 && m_actions.ai.setOption) m_actions.ai.setOption(m_tool, picker->itemText(index));
        });
        m_optionControl = picker;
        area->addWidget(picker, 0, Qt::AlignLeft);
    } else {
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("aiOptionField"));
        field->setAccessibleName(optionTitle(m_tool));
        field->setPlaceholderText(m_tool == AIToolKind::translate ? QStringLiteral("예: 영어, 일본어, 프랑스어")
                                                                  : QStringLiteral("원하는 작업을 구체적으로 입력"));
        // Every keystroke is stored; the field itself is never rebuilt for it.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_actions.ai.setOption) m_actions.ai.setOption(m_tool, text);
        });
        m_optionControl = field;
        area->addWidget(field);
    }
    // Fills in the stored value, which requires m_optionControl to be set already.
    showOption();
    // The constructor's walk over the children is long past, so the new area needs its own for
    // drags to start on it.
    watchForDrag(m_optionArea);
    static_cast<QVBoxLayout*>(m_column->layout())->addWidget(m_optionArea);
    updateGeometry();
}

void AIToolCard::showOption() {
    // With the options closed there is no control to fill; the value is read when they open again.
    if (!m_optionControl || !m_actions.ai.option) return;
    const QString option = m_actions.ai.option(m_tool);
    if (auto* picker = qobject_cast<QComboBox*>(m_optionControl)) {
        // A stored option outside the choices shows no selection and keeps its value.
        const int index = picker->findText(option);
        if (picker->currentIndex() != index) picker->setCurrentIndex(index);
    } else if (auto* field = qobject_cast<QLineEdit*>(m_optionControl)) {
        // Equal text is left alone because setText moves the cursor to the end: each keystroke is
        // stored and comes back here, and typing in the middle of a word would otherwise jump.
        // setText does not send textEdited, so there is no loop.
        if (field->text() != option) field->setText(option);
    }
}

// Carries the source folder along with the tool, because a drop may land in another folder.
QString AIToolCard::dragPayload() const {
    return ToolDragPayload::aiTool(m_folderID, m_tool);
}

// The card it lands on is the place to insert before, and its folder the destination. Returns
// false when the handler is unset or turns the text down.
bool AIToolCard::dropText(const std::optional<QString>& text) {
    return m_actions.ai.handleAIToolDrop && m_actions.ai.handleAIToolDrop(text, m_tool, m_folderID);
}

void AIToolCard::watchForDrag(QWidget* widget) {
    // Text is selected by dragging in a field, and a picker opens on a press.
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)) return;
    // Mouse events go to the innermost child and not to the card, so the filter is put on the
    // widget and on its descendants one by one.
    widget->installEventFilter(this);
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child)) watchForDrag(childWidget);
}

// Follows a press until it becomes a drag or ends. Only the move that starts a drag is swallowed;
// everything else goes on to the widget, so buttons and menus work as usual.
bool AIToolCard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press with another mouse button disarms the drag. The position is kept in global
            // coordinates because each watched widget has its own local ones.
            m_dragArmed = mouse->button() == Qt::LeftButton;
            m_pressed = mouse->globalPosition().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_dragArmed || !(mouse->buttons() & Qt::LeftButton)) break;
            // The distance is horizontal plus vertical. With a threshold of 10, a move of 6 and 3
            // makes 9 and is still a click, while 6 and 4 starts the drag.
            if ((mouse->globalPosition().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
                break;
            // Cleared before the drag begins, so one press starts at most one drag, whatever moves
            // follow.
            m_dragArmed = false;
            // A button pressed where the drag began does not click when it ends.
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->setDown(false);
            startDrag();
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_dragArmed = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void AIToolCard::startDrag() {
    // The drag picture is half as wide as the card: 300 gives 150. The lower bound covers a width
    // of 0 or 1, where the division gives 0 and there would be no picture.
    startPayloadDrag(this, dragPayload(), grab().scaledToWidth(std::max(1, width() / 2), Qt::SmoothTransformation));
}

// --- Section -----------------------------------------------------------------------------------

AIToolsSection::AIToolsSection(const EditingToolFolder& folder, const EditingToolLayout& layout,
                               const ToolPaletteActions& actions, std::function<void()> firstShown,
                               QWidget* parent)
    : QWidget(parent), m_actions(actions), m_firstShown(std::move(firstShown)) {
    setObjectName(QStringLiteral("aiToolsSection"));
    setProperty("folderName", folder.name);
    // Keyed by the folder's id and not its name, so renaming the folder does not change the key.
    toolFocus::setKey(this, QStringLiteral("aiSection:") + folder.id.toString(QUuid::WithoutBraces));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The connection panel.
    auto* panel = new QWidget;
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(10);
    auto* keyRow = new QHBoxLayout;
    // Only the two inner labels are remembered. The row belongs to the layout and is not needed
    // again.
    const IconText key = iconText(QStringLiteral("aiKeyLabel"), textStyleFont(TextStyle::body));
    m_keyIcon = key.icon;
    m_keyText = key.text;
    m_keyText->setWordWrap(false);
    keyRow->addWidget(key.row);
    keyRow->addStretch(1);
    m_test = plainButton(QStringLiteral("연결 확인"), QStringLiteral("aiTestConnectionButton"),
                         QStringLiteral("bolt.horizontal.circle"));
    m_settings = plainButton(QStringLiteral("AI 설정"), QStringLiteral("aiSettingsButton"), QStringLiteral("gearshape"));
    keyRow->addWidget(m_test);
    keyRow->addWidget(m_settings);
    panelColumn->addLayout(keyRow);
    connect(m_test, &QPushButton::clicked, this, [this] {
        if (m_actions.ai.testAIConnection) m_actions.ai.testAIConnection();
    });
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_actions.ai.openAISettings) m_actions.ai.openAISettings();
    });

    // This row and the message below stand for the same test, before and after its result.
    // showState shows one of them at most.
    m_testing = new QWidget;
    m_testing->setObjectName(QStringLiteral("aiTestingRow"));
    auto* testingRow = new QHBoxLayout(m_testing);
    testingRow->setContentsMargins(0, 0, 0, 0);
    testingRow->setSpacing(8);
    testingRow->addWidget(spinner(14));
    testingRow->addWidget(label(QStringLiteral("API 키와 모델을 확인하는 중…"), textStyleFont(TextStyle::callout)), 1);
    panelColumn->addWidget(m_testing);
    const IconText message = iconText(QStringLiteral("aiConnectionMessage"), textStyleFont(TextStyle::callout));
    m_message = message.row;
    m_messageIcon = message.icon;
    m_messageText = message.text;
    // Lets the user select and copy the message, for instance an error text.
    m_messageText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panelColumn->addWidget(m_message);
    panelColumn->addWidget(label(QStringLiteral("선택한 문장과 요청을 OpenAI로 보냅니다. 결과를 검토한 뒤 직접 "
                                                "적용하세요. 일반 AI 도구는 전체 수정 제안(보라색) 또는 괄호 수정 "
                                                "제안(빨간색)을 선택합니다. 번역은 원문 아래 파란색, 제목·소제목 "
                                                "추천은 본문 바로 위에 표시됩니다."),
                                 textStyleFont(TextStyle::caption), secondaryTint(), true));
    auto* panelCard = new WorkspaceCard(14, panel);
    panelCard->setObjectName(QStringLiteral("aiConnectionPanel"));
    column->addWidget(panelCard);

    column->addWidget(label(QStringLiteral("기능을 펼치면 해당 옵션만 바로 나타납니다. 프롬프트는 각 카드의 ··· "
                                           "메뉴에서 수정할 수 있습니다."),
                            textStyleFont(TextStyle::callout), secondaryTint(), true));

    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("aiToolsGrid"));
    auto* cells = new AdaptiveGridLayout(300, 12, grid);
    cells->setRowSpacing(14);
    // The cards follow the order of the folder's tool list. Each is told its folder, which it
    // needs for drags, drops and moves.
    for (AIToolKind tool : folder.aiTools) cells->addWidget(new AIToolCard(tool, folder.id, layout, actions));
    column->addWidget(grid);

    // The running request's bar.
    auto* runningContent = new QWidget;
    auto* runningRow = new QHBoxLayout(runningContent);
    runningRow->setContentsMargins(0, 0, 0, 0);
    runningRow->addWidget(spinner(14));
    runningRow->addWidget(label(QStringLiteral("AI가 문장을 검토하는 중…"), textStyleFont(TextStyle::body)));
    runningRow->addStretch(1);
    m_cancel = plainButton(QStringLiteral("요청 취소"), QStringLiteral("aiCancelRequestButton"));
    runningRow->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_actions.ai.cancelAIRequest) return;
        // The focus goes back to the card whose request this was, not to the stop after the bar.
        AIToolCard* requester = nullptr;
        // The requester is looked up before the request is cancelled, because afterwards isRunning
        // can no longer be expected to name it.
        for (AIToolCard* card : cards())
            if (m_actions.ai.isRunning && m_actions.ai.isRunning(card->tool(), std::nullopt)) requester = card;
        // Cancelling can hide the bar, and hiding a focused button makes Qt pass the focus to the
        // next stop. Giving it up first prevents that detour.
        if (requester && m_cancel->hasFocus()) m_cancel->clearFocus();
        m_actions.ai.cancelAIRequest();
        // The card does not do this by itself here: the focus was not on its main area when the
        // request ended. If its button is not enabled again yet, the main area takes the focus.
        if (requester) requester->takeFocusBack();
    });
    m_running = new WorkspaceCard(16, runningContent);
    m_running->setObjectName(QStringLiteral("aiRunningBar"));
    column->addWidget(m_running);

    // Unlike a card, the section refreshes as a whole on any change and ignores the field's name.
    if (actions.ai.state) connect(actions.ai.state, &StateSlice::changed, this, [this] { showState(); });
    if (actions.ai.busy) connect(actions.ai.busy, &StateSlice::changed, this, [this] { showState(); });
    showState();
}

// Searches all levels, since the cards sit inside the grid and not directly under the section.
QList<AIToolCard*> AIToolsSection::cards() const {
    return findChildren<AIToolCard*>();
}

// The callback is emptied before it is called, so it runs at most once, even if it causes another
// show event itself.
void AIToolsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (auto first = std::exchange(m_firstShown, nullptr)) first();
}

// Reads everything anew, so it can run at any time and in any order with other updates. A missing
// state counts as no key, no test and no message.
void AIToolsSection::showState() {
    const AIEditingState* state = m_actions.ai.state;
    const bool hasKey = state && state->hasStoredAPIKey();
    const QPalette& p = palette();
    setIconText({nullptr, m_keyIcon, m_keyText},
                hasKey ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.triangle"),
                hasKey ? green(p) : standardColors::orange(p),
                hasKey ? QStringLiteral("개인 OpenAI API 연결 준비됨") : QStringLiteral("API 키 설정 필요"));
    // The label keeps the text colour; only its symbol is tinted.
    m_keyText->setPalette(p);
    // Without an isBusy action the button stays enabled.
    m_test->setEnabled(!(m_actions.ai.isBusy && m_actions.ai.isBusy()));

    const bool testing = state && state->isTestingAIConnection();
    m_testing->setVisible(testing);
    const std::optional<QString> message = state ? state->aiConnectionMessage() : std::nullopt;
    // An earlier message stays hidden while a new test runs, so an old result cannot be taken for
    // the current one.
    m_message->setVisible(!testing && message.has_value());
    if (message) {
        // Success is recognised by the opening words alone. Whoever composes the message must keep
        // them, or a successful test is shown in red with a cross.
        const bool succeeded = message->startsWith(QStringLiteral("연결 성공"));
        setIconText({m_message, m_messageIcon, m_messageText},
                    succeeded ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                    succeeded ? green(p) : standardColors::red(p), *message);
    }
    // Follows the running request alone; a connection test has its own row in the panel.
    m_running->setVisible(m_actions.ai.busy && m_actions.ai.busy->isAIRunning());
}

// --- Follow-up bar -------------------------------------------------------------------------------

AIFollowUpBar::AIFollowUpBar(const ToolPaletteActions& actions, QWidget* parent)
    : QWidget(parent), m_actions(actions) {
    setObjectName(QStringLiteral("aiFollowUpBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    m_purple = prominentButton(QStringLiteral("전체 수정 제안 적용"), QStringLiteral("applyPurpleRevisionsButton"),
                               [](const QPalette& p) { return purple(p); });
    m_purple->setIcon(symbolIcon(QStringLiteral("wand.and.stars"), Qt::white, 14));
    m_purple->setToolTip(
        QStringLiteral("다시 드래그하지 않아도 마지막 보라색 전체 수정 제안을 자동으로 찾아 본문에 적용합니다."));
    m_red = prominentButton(QStringLiteral("괄호 수정사항 적용"), QStringLiteral("applyRedSuggestionsButton"),
                            [](const QPalette& p) { return standardColors::red(p); });
    m_red->setIcon(symbolIcon(QStringLiteral("checkmark.circle.fill"), Qt::white, 14));
    m_red->setToolTip(
        QStringLiteral("다시 드래그하지 않아도 마지막 빨간 괄호 수정 제안을 자동으로 찾아 본문에 적용합니다."));
    // Starts without text: showState supplies it, as the button serves for undoing and for
    // applying again.
    m_history = plainButton(QString(), QStringLiteral("aiHistoryButton"));
    QPalette historyPalette = m_history->palette();
    // Gives the text the same indigo as the symbol set in showState.
    historyPalette.setColor(QPalette::ButtonText, indigo(historyPalette));
    m_history->setPalette(historyPalette);
    for (QPushButton* button : {m_purple, m_red, m_history}) {
        button->setFont(smallControlFont());
        row->addWidget(button);
    }
    connect(m_purple, &QPushButton::clicked, this, [this] {
        if (m_actions.ai.applyKnownAIPurpleRevisions) m_actions.ai.applyKnownAIPurpleRevisions();
    });
    connect(m_red, &QPushButton::clicked, this, [this] {
        if (m_actions.ai.applyKnownAISuggestions) m_actions.ai.applyKnownAISuggestions();
    });
    connect(m_history, &QPushButton::clicked, this, [this] {
        if (m_actions.ai.toggleLastAIApplication) m_actions.ai.toggleLastAIApplication();
    });
    if (actions.ai.state) connect(actions.ai.state, &StateSlice::changed, this, [this] { showState(); });
    if (actions.ai.busy) connect(actions.ai.busy, &StateSlice::changed, this, [this] { showState(); });
    showState();
}

void AIFollowUpBar::showState() {
    const BusyFlags* busy = m_actions.ai.busy;
    // Applying has to wait until a request has ended and its proposal is placed, since either may
    // still change what there is to apply. Missing busy flags count as not blocked.
    const bool blocked = busy && (busy->isAIRunning() || busy->isAIProposalPlacementInProgress());
    m_purple->setEnabled(!blocked);
    m_red->setEnabled(!blocked);
    using Mode = PagesBridge::AIApplicationHistoryMode;
    // Without a state there is no history, which hides the button just as the unavailable mode
    // does.
    const Mode mode = m_actions.ai.state ? m_actions.ai.state->aiApplicationHistoryMode() : Mode::unavailable;
    m_history->setVisible(mode != Mode::unavailable);
    // A hidden button needs no wording. Past this point everything but undo is treated as applying
    // again.
    if (mode == Mode::unavailable) return;
    const bool undo = mode == Mode::undo;
    m_history->setText(undo ? QStringLiteral("방금 AI 적용 되돌리기") : QStringLiteral("AI 수정 다시 적용"));
    m_history->setIcon(symbolIcon(undo ? QStringLiteral("arrow.uturn.backward.circle.fill")
                                       : QStringLiteral("arrow.uturn.forward.circle.fill"),
                                  indigo(palette()), 14));
    m_history->setToolTip(undo ? QStringLiteral("방금 적용한 AI 수정 부분만 원문으로 복원합니다.")
                               : QStringLiteral("방금 되돌린 AI 수정 내용을 같은 위치에 다시 적용합니다."));
}

}  // namespace vm
