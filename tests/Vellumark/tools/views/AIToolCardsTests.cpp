/*
 * Drives the AI tool cards, the section that holds them and the follow-up bar with clicks, key
 * presses and drops, then checks both the widgets and the state behind them. Tests build their own
 * AIViewScene, one per table row where rows must not affect each other, and act either on a widget
 * or on a state setter. Where an outcome depends on queued work or rebuilt widgets, settle() runs
 * before the checks. A card is then looked up again, because an earlier pointer may belong to a
 * replaced widget; a pointer kept on purpose proves that a widget was updated in place.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "tests/Vellumark/tools/views/AIViewScene.h"

namespace vm {
namespace {

using test::AIViewScene;
using Mode = std::optional<AIProposalMode>;
// An empty Mode asks a card for its plain run button; these two ask for the buttons of a card that
// offers both kinds of proposal.
constexpr auto kWhole = AIProposalMode::whole;
constexpr auto kInline = AIProposalMode::inline_;

// isVisibleTo() asks whether the label would show if the button did, so the answer holds even in
// tests that never show the palette. The label has to exist inside the button, hidden or not.
bool showsRunning(QPushButton* button) {
    return button->findChild<QWidget*>(QStringLiteral("runningLabel"))->isVisibleTo(button);
}

// Which buttons take clicks and where "실행 중" shows, for each thing that keeps the AI busy.
TEST(AIToolCardTest, BusyStatesDisableEveryRunButtonAndLabelOnlyTheRunningOne) {
    struct Case {
        const char* name;
        // Left empty for the idle row, which is why the loop tests it before calling.
        std::function<void(AIViewScene&)> arrange;
        // One value for the connection test button and the run buttons alike: whatever keeps the
        // AI busy blocks them together.
        bool enabled;
        // The one button that reads "실행 중": the tool and the button's mode.
        std::optional<std::pair<AIToolKind, Mode>> running;
        bool runningBar;
    };
    // The two polish rows differ only in the stored proposal mode. The running tool alone cannot
    // say which of its two buttons was pressed, so the label has to follow the tool and its mode
    // together. A placement and a connection test disable the buttons without any tool running, so
    // they expect neither a label nor the bar.
    const Case cases[] = {
        {"idle", {}, true, std::nullopt, false},
        {"polish runs inline",
         [](AIViewScene& s) {
             s.busy.setIsAIRunning(true);
             s.ai.setAiProposalModes({{AIToolKind::polish, kInline}});
             s.ai.setRunningAITool(AIToolKind::polish);
         },
         false, std::pair{AIToolKind::polish, Mode(kInline)}, true},
        {"polish runs whole",
         [](AIViewScene& s) {
             s.busy.setIsAIRunning(true);
             s.ai.setAiProposalModes({{AIToolKind::polish, kWhole}});
             s.ai.setRunningAITool(AIToolKind::polish);
         },
         false, std::pair{AIToolKind::polish, Mode(kWhole)}, true},
        {"titles runs", [](AIViewScene& s) {
             s.busy.setIsAIRunning(true);
             s.ai.setRunningAITool(AIToolKind::titles);
         },
         false, std::pair{AIToolKind::titles, Mode()}, true},
        {"a placement", [](AIViewScene& s) { s.busy.setIsAIProposalPlacementInProgress(true); }, false, std::nullopt,
         false},
        {"a connection test", [](AIViewScene& s) { s.ai.setIsTestingAIConnection(true); }, false, std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIViewScene s;
        if (c.arrange) c.arrange(s);
        AIToolsSection* section = s.section();
        // A fatal failure leaves the whole test, so the later rows do not run either.
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->testButton()->isEnabled(), c.enabled);
        EXPECT_EQ(section->runningBar()->isVisibleTo(section), c.runningBar);
        int runningLabels = 0;
        for (AIToolCard* card : section->cards()) {
            // Asks for all three kinds of button and skips the null ones, so the same loop serves
            // cards with one button and cards with two.
            for (Mode mode : {Mode(), Mode(kWhole), Mode(kInline)}) {
                QPushButton* button = card->runButton(mode);
                if (!button) continue;
                EXPECT_EQ(button->isEnabled(), c.enabled);
                // With "polish runs whole", only the polish card's kWhole button gives true; its
                // kInline button fails on the mode and other cards fail on the tool. An empty
                // running stops at the first operand, so it is not dereferenced.
                const bool expected = c.running && c.running->first == card->tool() && c.running->second == mode;
                EXPECT_EQ(showsRunning(button), expected) << rawValue(card->tool()).toStdString();
                runningLabels += showsRunning(button);
            }
        }
        // Guards against a loop that proves nothing: if the running tool had no card here, no
        // button would be expected to show the label and the checks above would still pass with a
        // count of 0.
        EXPECT_EQ(runningLabels, c.running ? 1 : 0);
        // "요청 취소" ends the request.
        if (c.runningBar) {
            // The flags were set by hand and no request was sent, yet cancelling still has to
            // clear the running flag and write the status.
            section->cancelButton()->click();
            EXPECT_FALSE(s.busy.isAIRunning());
            EXPECT_EQ(s.status.status(), AIRequestController::kCancelled);
        }
    }
}

// The three shapes of card: the follow-up tool, a tool with one mode and a tool with two.
TEST(AIToolCardTest, CardShapes) {
    struct Case {
        AIToolKind tool;
        bool expands;
        bool editsPrompt;
        QList<Mode> runButtons;
    };
    const Case cases[] = {
        {AIToolKind::applySuggestions, false, false, {Mode()}},
        {AIToolKind::titles, true, true, {Mode()}},
        {AIToolKind::polish, true, true, {Mode(kWhole), Mode(kInline)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.tool).toStdString());
        AIViewScene s;
        // The palette offers no card of the follow-up tool; a layout may still hold one.
        AIToolCard standalone(c.tool, QUuid::createUuid(), s.tools.editingToolLayout(), s.actions);
        AIToolCard* card = &standalone;
        // A card that cannot expand has no expand button at all, rather than a disabled one.
        EXPECT_EQ(card->expandButton() != nullptr, c.expands);
        QStringList items;
        // Separators become a dash, so one list comparison covers the texts, their order and the
        // place of the separator.
        for (QAction* action : card->menuButton()->menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("—") : action->text());
        QStringList expected{QStringLiteral("이름·설명 변경"), QStringLiteral("다른 폴더로 이동")};
        // For polish this gives "프롬프트 수정", "—", "이름·설명 변경", "다른 폴더로 이동"; the follow-up tool keeps
        // just the last two.
        if (c.editsPrompt) expected = QStringList{QStringLiteral("프롬프트 수정"), QStringLiteral("—")} + expected;
        EXPECT_EQ(items, expected);
        EXPECT_EQ(card->menuButton()->size(), QSize(24, 24));
        QList<Mode> buttons;
        // Collected in the order used by the runButtons lists, because QList equality depends on
        // order.
        for (Mode mode : {Mode(), Mode(kWhole), Mode(kInline)})
            if (card->runButton(mode)) buttons << mode;
        EXPECT_EQ(buttons, c.runButtons);
        if (c.runButtons.size() == 2) {
            EXPECT_EQ(card->runButton(kWhole)->text(), QStringLiteral("전체 수정 제안"));
            EXPECT_EQ(card->runButton(kInline)->text(), QStringLiteral("괄호로 수정 제안"));
        } else {
            EXPECT_EQ(card->runButton()->text(), QStringLiteral("실행"));
        }
    }

    // "수정제안 적용": the main area runs it unrecorded; "실행" records it first. There is nothing
    // to apply, which the status says.
    AIViewScene s;
    AIToolCard card(AIToolKind::applySuggestions, QUuid::createUuid(), s.tools.editingToolLayout(), s.actions);
    card.mainButton()->click();
    s.settle();
    // The main area of this tool runs it instead of opening options, so nothing is expanded. The
    // error status shows that the run did start, although the recent list stayed empty.
    EXPECT_TRUE(s.layout.recentToolIDs().isEmpty());
    EXPECT_FALSE(s.ai.expandedAITool().has_value());
    EXPECT_TRUE(s.status.status().startsWith(QStringLiteral("❌"))) << s.status.status().toStdString();
    card.runButton()->click();
    s.settle();
    EXPECT_EQ(s.layout.recentToolIDs(), QStringList{ToolPalette::toolID(AIToolKind::applySuggestions)});
}

// Opening a card closes the one that was open, and either the main area or the expand button can
// do it. Clicking the main area of an open card closes it again.
TEST(AIToolCardTest, OneCardOpenAtATimeAndTheStarOfTheOwnDefault) {
    AIViewScene s;
    s.card(AIToolKind::polish)->mainButton()->click();
    EXPECT_NE(s.card(AIToolKind::polish)->optionArea(), nullptr);
    EXPECT_EQ(s.card(AIToolKind::polish)->expandButton()->toolTip(), QStringLiteral("옵션 닫기"));
    EXPECT_TRUE(qobject_cast<QComboBox*>(s.card(AIToolKind::polish)->optionControl()));
    s.card(AIToolKind::shorten)->expandButton()->click();
    // Lets queued work and deferred deletions finish before the polish card is looked up afresh.
    s.settle();
    EXPECT_EQ(s.card(AIToolKind::polish)->optionArea(), nullptr);
    EXPECT_EQ(s.card(AIToolKind::polish)->expandButton()->toolTip(), QStringLiteral("옵션 펼치기"));
    EXPECT_NE(s.card(AIToolKind::shorten)->optionArea(), nullptr);
    s.card(AIToolKind::shorten)->mainButton()->click();
    s.settle();
    EXPECT_EQ(s.card(AIToolKind::shorten)->optionArea(), nullptr);

    // Held across the save, so that comparing pointers can tell an update in place from a rebuild.
    AIToolCard* polish = s.card(AIToolKind::polish);
    // isHidden() reads the mark's own flag; isVisible() would be false in any case, as this test
    // does not show the palette.
    EXPECT_TRUE(polish->userDefaultMark()->isHidden());
    s.prompts.saveAIUserDefault(AIToolKind::polish);
    EXPECT_EQ(s.card(AIToolKind::polish), polish);  // shown in place
    EXPECT_FALSE(polish->userDefaultMark()->isHidden());
    EXPECT_EQ(polish->userDefaultMark()->toolTip(), QStringLiteral("내 기본값 저장됨"));
}

// Each keystroke changes the stored option. If that change rebuilt the card, the field would be
// replaced while the person types and the rest of the word would be lost.
TEST(AIToolCardTest, TheTranslationFieldKeepsItsFocusWhileEachKeystrokeIsSaved) {
    AIViewScene s;
    s.palette->show();
    // A widget reports focus only inside the active window, so the palette has to be shown and
    // activated first.
    QApplication::setActiveWindow(s.palette.get());
    s.card(AIToolKind::translate)->expandButton()->click();
    auto* field = qobject_cast<QLineEdit*>(s.card(AIToolKind::translate)->optionControl());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("예: 영어, 일본어, 프랑스어"));
    EXPECT_EQ(field->text(), QStringLiteral("영어"));
    field->setFocus();
    // With everything selected the first key replaces "영어"; otherwise the typed word would be
    // added to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Japanese"));
    s.settle();
    EXPECT_EQ(s.card(AIToolKind::translate)->optionControl(), field);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("Japanese"));
    EXPECT_EQ(s.store.loadOptions().value(AIToolKind::translate), QStringLiteral("Japanese"));
    // Emptied, it stays empty: the default does not come back.
    field->clear();
    // clear() alone changes the text without the textEdited signal that typing gives. A space and
    // a backspace end on the same empty text through real key presses.
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(s.store.loadOptions().value(AIToolKind::translate), QString());

    // A stored option outside a picker's choices shows no selection and keeps its value.
    s.prompts.setOption(AIToolKind::polish, QStringLiteral("내 강도"));
    // The option is stored before the card opens, so the picker is built with a value that it has
    // no entry for.
    s.card(AIToolKind::polish)->expandButton()->click();
    auto* picker = qobject_cast<QComboBox*>(s.card(AIToolKind::polish)->optionControl());
    ASSERT_NE(picker, nullptr);
    // -1 is how QComboBox reports that nothing is selected.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_LE(picker->maximumWidth(), 260);
    // Building the picker must not write one of its own choices over the stored text.
    EXPECT_EQ(s.prompts.option(AIToolKind::polish), QStringLiteral("내 강도"));
}

TEST(AIToolCardTest, AProposalButtonStoresItsModeBeforeTheRun) {
    AIViewScene s;
    s.card(AIToolKind::shorten)->runButton(kInline)->click();
    s.settle();
    EXPECT_EQ(s.store.loadProposalModes().value(AIToolKind::shorten), kInline);
    EXPECT_EQ(s.layout.recentToolIDs(), QStringList{ToolPalette::toolID(AIToolKind::shorten)});
    // Fatal, because the next check indexes the first held request. The request stays unanswered,
    // which keeps the tool running long enough to see its label.
    ASSERT_EQ(s.held.held.size(), 1u);
    // The instruction already carries the suggestion format, so the clicked mode applied to this
    // very request and not just to the next one.
    EXPECT_TRUE(test::sentInstruction(s.held.held[0].request.body).contains(suggestionOutputFormat().trimmed()));
    EXPECT_TRUE(showsRunning(s.card(AIToolKind::shorten)->runButton(kInline)));
    s.section()->cancelButton()->click();
}

// Part of the catalogue order of the AI folder: the first four tools.
QList<AIToolKind> firstFour(const AIViewScene& s, const QUuid& folder) {
    for (const EditingToolFolder& f : s.tools.editingToolLayout().folders)
        if (f.id == folder) return f.aiTools.mid(0, 4);
    // An unknown folder gives an empty list, which cannot equal the expected four tools.
    return {};
}

// A dropped tool lands directly before the card it is dropped on, whichever way it moves. From a,
// b, c, d, dropping a on d gives b, c, a, d, and dropping d on b gives a, d, b, c.
TEST(AIToolCardTest, DropsOnACard) {
    const AIToolKind a = AIToolKind::polish, b = AIToolKind::proofread, c = AIToolKind::shorten,
                     d = AIToolKind::expand;
    struct Case {
        const char* name;
        // A function rather than a text, because the folder's ID is known only once the row's
        // scene exists.
        std::function<QString(const QUuid& folder)> payload;
        AIToolKind target;
        // Separate from the order, since a card dropped on itself is taken although nothing moves.
        bool taken;
        QList<AIToolKind> order;
    };
    const Case cases[] = {
        {"A on D", [&](const QUuid& f) { return ToolDragPayload::aiTool(f, a); }, d, true, {b, c, a, d}},
        {"D on B", [&](const QUuid& f) { return ToolDragPayload::aiTool(f, d); }, b, true, {a, d, b, c}},
        {"a card on itself", [&](const QUuid& f) { return ToolDragPayload::aiTool(f, b); }, b, true, {a, b, c, d}},
        {"a local tool", [](const QUuid& f) { return ToolDragPayload::localTool(f, LocalEditingTool::collapseSpaces); },
         b, false, {a, b, c, d}},
        {"a folder", [](const QUuid& f) { return ToolDragPayload::folder(f); }, b, false, {a, b, c, d}},
        {"extra text after the tool",
         [&](const QUuid& f) { return ToolDragPayload::aiTool(f, a) + QStringLiteral("|윤문"); }, d, false,
         {a, b, c, d}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AIViewScene s;
        AIToolCard* target = s.card(k.target);
        const QUuid folder = target->folderID();
        // The expected orders make sense only from this starting order, so a changed catalogue
        // stops the test here.
        ASSERT_EQ(firstFour(s, folder), (QList{a, b, c, d}));
        EXPECT_EQ(target->dropText(k.payload(folder)), k.taken);
        s.settle();
        EXPECT_EQ(firstFour(s, folder), k.order);
    }
    // Dragging the card carries its tool.
    AIViewScene s;
    // Ties the table to real drags: the payload that a card gives out has the same form as the
    // ones dropped above.
    EXPECT_EQ(s.card(a)->dragPayload(), ToolDragPayload::aiTool(s.card(a)->folderID(), a));
}

TEST(AIToolCardTest, ThePanelFollowsTheKeyAndTheConnectionTest) {
    AIViewScene s;
    s.palette->show();
    s.settle();
    // The first section shown read the key.
    AIToolsSection* section = s.section();
    EXPECT_EQ(section->keyLabel()->text(), QStringLiteral("개인 OpenAI API 연결 준비됨"));
    s.t.keychain().reset();
    s.settings.deleteAPIKey();
    s.settle();
    // The same section object shows the new key state, so the label changed without a rebuild.
    EXPECT_EQ(s.section(), section);
    EXPECT_EQ(section->keyLabel()->text(), QStringLiteral("API 키 설정 필요"));

    struct Case {
        QString message;
        QString symbol;
    };
    // Only the message that opens with "연결 성공" expects the check mark; the other two, the notice
    // about a stored key included, expect the cross.
    for (const Case& c : {Case{QStringLiteral("연결 성공 · gpt-test"), QStringLiteral("checkmark.circle.fill")},
                          Case{QStringLiteral("연결 실패 · 모델"), QStringLiteral("xmark.circle.fill")},
                          Case{QStringLiteral("API 키를 저장했습니다."), QStringLiteral("xmark.circle.fill")}}) {
        s.ai.setAiConnectionMessage(c.message);
        EXPECT_EQ(section->messageLabel()->text(), c.message);
        const QLabel* icon = section->findChild<QLabel*>(QStringLiteral("aiConnectionMessageIcon"));
        EXPECT_EQ(icon->property("symbolName").toString(), c.symbol);
        // Beside the message that says it: a screen reader is told no symbol's name.
        EXPECT_TRUE(icon->accessibleName().isEmpty());
    }
    s.ai.setIsTestingAIConnection(true);
    // While a test runs, its row takes the place of the last message, which is still set in the
    // state.
    EXPECT_TRUE(section->testingRow()->isVisibleTo(section));
    EXPECT_FALSE(section->messageLabel()->isVisibleTo(section));
    s.ai.setIsTestingAIConnection(false);

    // A half-typed key must not reappear when the settings sheet opens, so the button drops the
    // draft.
    s.ai.setApiKeyDraft(QStringLiteral("반쯤"));
    section->settingsButton()->click();
    s.settle();
    EXPECT_TRUE(s.ai.apiKeyDraft().isEmpty());
    EXPECT_NE(s.dialog(EditingToolPresentations::kAISettings), nullptr);
}

TEST(AIFollowUpBarTest, ButtonsFollowTheBusyFlagsAndTheHistory) {
    AIViewScene s;
    AIFollowUpBar* bar = s.followUp();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(s.palette->aiFollowUpPlace()->isHidden());
    // Nothing has been applied yet, so there is nothing to undo or redo.
    EXPECT_TRUE(bar->historyButton()->isHidden());
    EXPECT_TRUE(bar->purpleButton()->toolTip().startsWith(QStringLiteral("다시 드래그하지 않아도 마지막 보라색")));
    using History = PagesBridge::AIApplicationHistoryMode;
    struct Case {
        bool running, placing;
        History history;
        QString historyText;
    };
    // The rows share one scene, so each sets both flags and the history afresh. One row has both
    // flags off and the others raise one flag each, which shows that either is enough to disable
    // the colour buttons.
    const Case cases[] = {
        {false, false, History::undo, QStringLiteral("방금 AI 적용 되돌리기")},
        {true, false, History::redo, QStringLiteral("AI 수정 다시 적용")},
        {false, true, History::undo, QStringLiteral("방금 AI 적용 되돌리기")},
    };
    for (const Case& c : cases) {
        s.busy.setIsAIRunning(c.running);
        s.busy.setIsAIProposalPlacementInProgress(c.placing);
        s.ai.setAiApplicationHistoryMode(c.history);
        EXPECT_EQ(bar->purpleButton()->isEnabled(), !c.running && !c.placing);
        EXPECT_EQ(bar->redButton()->isEnabled(), !c.running && !c.placing);
        // Undo and redo stay available even while a request or a placement is under way.
        EXPECT_TRUE(bar->historyButton()->isEnabled());
        EXPECT_FALSE(bar->historyButton()->isHidden());
        EXPECT_EQ(bar->historyButton()->text(), c.historyText);
    }
    // Favorites of local tools alone: no AI tool shows, nor the bar.
    s.layout.toggleFavorite(ToolPalette::toolID(LocalEditingTool::collapseSpaces), false);
    // The favourite is added before the scope changes, so this scope holds one local tool and no
    // AI tool.
    s.layout.setToolSidebarSelection(ToolPalette::kScopeFavorites);
    s.settle();
    EXPECT_TRUE(s.palette->aiFollowUpPlace()->isHidden());
    EXPECT_EQ(s.section(), nullptr);
}

}  // namespace
}  // namespace vm
