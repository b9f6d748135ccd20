/*
 * Drives the AI review, settings, tool editor and prompt editor sheets as a person would, then
 * checks both the widgets and the state behind them. A test usually builds its own scene, changes
 * state or clicks something, calls settle() so that queued work runs, and looks the sheet up by
 * its presentation key; a null dialog means that the sheet is closed. Requests to the AI are held
 * by the scene until a test delivers a reply, so the moment of the answer is under control. The
 * later tests put the palette in a shown, active window, because they follow the keyboard focus
 * from a card into a sheet and back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Vellumark/ai/views/AIReviewView.h"
#include "Vellumark/ai/views/AISettingsView.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/tools/views/AIToolSheets.h"
#include "Vellumark/tools/views/LocalToolCards.h"
#include "Vellumark/tools/views/LocalToolSheets.h"
#include "tests/Vellumark/tools/views/AIViewScene.h"
#include "tests/Vellumark/tools/views/KeyboardFocus.h"
#include "tests/support/OnScreen.h"

namespace vm {
namespace {

using test::AIViewScene;

// Review sheets of both modes, with and without the deleting tool.
TEST(AIReviewSheetTest, Shapes) {
    // `rows` is the number of suggestion rows expected, and `editors` tells whether each row
    // offers a text editor or a deletion notice in its place. A whole-text case has 0 rows, so its
    // `editors` value is never compared.
    struct Case {
        const char* name;
        AIToolKind tool;
        AIProposalMode mode;
        int rows;
        bool editors;
        QString primary;
    };
    const Case cases[] = {
        {"inline edits", AIToolKind::polish, AIProposalMode::inline_, 2, true, QStringLiteral("Pages에 표시")},
        {"inline deletions", AIToolKind::removeRepetition, AIProposalMode::inline_, 2, false,
         QStringLiteral("Pages에 삭제 적용")},
        {"whole text", AIToolKind::polish, AIProposalMode::whole, 0, false, QStringLiteral("Pages에 표시")},
        {"whole text of the deleting tool", AIToolKind::removeRepetition, AIProposalMode::whole, 0, false,
         QStringLiteral("Pages에 표시")},
    };
    // A scene of its own for each case keeps the custom name, the ticks and the open sheet of one
    // case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIViewScene s;
        // The person's own name for the tool never reaches the review.
        EditingToolLayout layout = s.tools.editingToolLayout();
        // Storing a custom name first gives the header check below its force: the label must still
        // carry rawValue(c.tool), so a review that took the name from the layout would show "내 도구"
        // and fail.
        layout.customAINames.insert(c.tool, QStringLiteral("내 도구"));
        s.tools.setEditingToolLayout(layout);
        // The deleting tool proposes an empty replacement, as in "믿음과" → "", while the other tool
        // proposes a changed text, as in "믿음과" → "믿음,". The row's form, notice or editor, is
        // checked against this.
        AIResult result = s.inlineResult(c.tool, {{"믿음과", c.tool == AIToolKind::removeRepetition ? "" : "믿음,"},
                                                 {"소망과", c.tool == AIToolKind::removeRepetition ? "" : "소망,"}});
        result.proposalMode = c.mode;
        // The scene's helper builds a result with suggestions, so a whole-text case is turned over
        // by hand: the mode is already set, the suggestions are emptied so that no row appears,
        // and the revised text is filled in for the single editor to show.
        if (c.mode == AIProposalMode::whole) {
            result.suggestions.clear();
            result.revised = QStringLiteral("믿음, 소망, 사랑");
        }
        s.openReview(result);
        QDialog* dialog = s.dialog(EditingToolPresentations::kAIReview);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->minimumSize(), QSize(820, 560));
        EXPECT_EQ(dialog->size(), QSize(960, 660));
        auto* view = dialog->findChild<AIReviewView*>();
        QStringList texts;
        for (QLabel* label : view->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(rawValue(c.tool) + QStringLiteral(" · 확인한 결과만 Pages에 표시합니다.")));
        EXPECT_EQ(view->rows().size(), c.rows);
        for (AISuggestionReviewRow* row : view->rows()) {
            // Editor and deletion notice exclude each other. With `editors` true the editor must
            // exist and the notice must not; with false it is the other way round, so a row
            // showing both or neither fails one of the two checks.
            EXPECT_EQ(row->editor() != nullptr, c.editors);
            EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("deletionNotice")) != nullptr, !c.editors);
        }
        EXPECT_EQ(view->revisedEditor() != nullptr, c.mode == AIProposalMode::whole);
        if (view->revisedEditor()) {
            EXPECT_EQ(view->revisedEditor()->toPlainText(), QStringLiteral("믿음, 소망, 사랑"));
        }
        EXPECT_EQ(view->primaryButton()->text(), c.primary);
        // The two panes ask for 280 and at least 370, together 650 or more, which has to fit in
        // the dialog's minimum width of 820 along with the splitter handle and the margins.
        EXPECT_EQ(view->splitter()->widget(0)->minimumWidth(), 280);
        EXPECT_GE(view->splitter()->widget(1)->minimumWidth(), 370);
        EXPECT_TRUE(view->errorLine()->isHidden());
    }
}

// Each edit's replacement sits right under its own text, in a card as tall as the two, whether
// the list holds one edit or several; the room the list has left stays below the last card.
TEST(AIReviewSheetTest, EachReplacementSitsUnderItsOwnText) {
    for (const auto& edits : {QList<std::pair<QString, QString>>{{"충만하고 충만한", "충만한"}},
                              QList<std::pair<QString, QString>>{{"믿음과", "믿음,"}, {"소망과", "소망,"}}}) {
        SCOPED_TRACE(edits.size());
        AIViewScene s;
        s.openReview(s.inlineResult(AIToolKind::shorten, edits));
        QDialog* dialog = s.dialog(EditingToolPresentations::kAIReview);
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        // Showing the dialog leaves layout requests in the event queue. Delivering them here
        // settles the geometry before it is measured; otherwise the positions below could come
        // from an unfinished layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* view = dialog->findChild<AIReviewView*>();
        ASSERT_EQ(view->rows().size(), edits.size());
        // Starting at -1 lets the first editor pass the order check even at y = 0; from then on
        // each editor must begin below the foot of the one before.
        int previousFoot = -1;
        for (AISuggestionReviewRow* row : view->rows()) {
            auto* text = row->findChild<QLabel*>(QStringLiteral("suggestionOriginal"));
            ASSERT_TRUE(text && row->editor());
            // Label, editor and row are all mapped into the review view, since positions relative
            // to different parents can't be compared. Mapping a point at y = height() gives the
            // foot of the widget.
            const int textFoot = text->mapTo(view, QPoint(0, text->height())).y();
            const int editorTop = row->editor()->mapTo(view, QPoint(0, 0)).y();
            const int editorFoot = editorTop + row->editor()->height();
            // Together with the next check this allows a gap of 0 to 12 pixels: below 0 the editor
            // would overlap its text, and above 12 spare height would have been stretched into the
            // card. The 2 extra pixels absorb small differences of style.
            EXPECT_GE(editorTop, textFoot);
            EXPECT_LE(editorTop - textFoot, 10 + 2);  // the card's spacing of 10
            EXPECT_LE(row->mapTo(view, QPoint(0, row->height())).y() - editorFoot, 14 + 2);  // its padding
            EXPECT_GT(editorTop, previousFoot);
            previousFoot = editorFoot;
        }
    }
}

TEST(AIReviewSheetTest, TicksEditsAndTheCopy) {
    AIViewScene s;
    // Something else is on the pasteboard beforehand, so a copy button that did nothing would
    // leave "이전" there and fail the first comparison.
    s.t.pasteboard().setStringFromElsewhere(QStringLiteral("이전"));
    s.openReview(s.inlineResult(AIToolKind::polish, {{"믿음과", "믿음,"}, {"소망과", "소망,"}}));
    auto* view = s.dialog(EditingToolPresentations::kAIReview)->findChild<AIReviewView*>();
    // A new review starts with all its edits ticked, here 2 of 2. The count, the row's box and the
    // primary button are checked right after the click, without settle(), so they have to follow
    // the ticks at once.
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("2개 선택"));
    view->findChild<QPushButton*>(QStringLiteral("deselectAllSuggestionsButton"))->click();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("0개 선택"));
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    EXPECT_FALSE(view->rows()[0]->checkBox()->isChecked());
    // Nothing ticked: the copy is the original without any mark-up.
    view->copyButton()->click();
    EXPECT_EQ(s.t.pasteboard().string(), AIViewScene::kSermon);

    // Only the second edit is ticked and its text is then changed by hand. The copy must leave
    // "믿음과" plain and put "(→ 소망 그리고)" behind "소망과", which shows that it reads the edited text and
    // not the proposed "소망,".
    view->rows()[1]->checkBox()->click();
    view->rows()[1]->editor()->setPlainText(QStringLiteral("소망 그리고"));
    EXPECT_TRUE(view->primaryButton()->isEnabled());
    view->copyButton()->click();
    EXPECT_EQ(s.t.pasteboard().string(), QStringLiteral("믿음과 소망과 (→ 소망 그리고) 사랑"));
    EXPECT_EQ(s.status.status(), AIReviewController::kCopied);
    // The second row is ticked already, so selecting all must set ticks and not flip them: the
    // result is 2, where flipping both rows would give 1.
    view->findChild<QPushButton*>(QStringLiteral("selectAllSuggestionsButton"))->click();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("2개 선택"));
}

TEST(AIReviewSheetTest, ClosingEscapeAndTheLockWhilePlacing) {
    AIViewScene s;
    s.openReview(s.inlineResult(AIToolKind::polish, {{"믿음과", "믿음,"}}));
    QDialog* dialog = s.dialog(EditingToolPresentations::kAIReview);
    auto* view = dialog->findChild<AIReviewView*>();

    // While the result is placed: everything is locked, and neither Escape nor the close box closes.
    s.busy.setIsAIProposalPlacementInProgress(true);
    // Only the busy flag was set; no placement runs. That makes the lock a pure matter of state,
    // and the widgets are expected to follow the flag without settle().
    EXPECT_FALSE(view->splitter()->isEnabled());
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    EXPECT_FALSE(view->copyButton()->isEnabled());
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    EXPECT_FALSE(view->progress()->isHidden());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCloseEvent close;
    QApplication::sendEvent(dialog, &close);
    // A close could be carried out later from the queue, so the queue is worked off before
    // looking. Comparing with the same dialog pointer and checking the result show that neither
    // the sheet nor its content went away.
    s.settle();
    EXPECT_EQ(s.dialog(EditingToolPresentations::kAIReview), dialog);
    EXPECT_TRUE(s.ai.aiResult().has_value());
    s.busy.setIsAIProposalPlacementInProgress(false);
    EXPECT_TRUE(view->progress()->isHidden());

    // The close box takes the result alone.
    s.ai.setAiPreviewError(QStringLiteral("선택 영역이 바뀌었습니다."));
    // The error line appears as soon as the error is set. The error also serves the steps that
    // follow: the close box leaves it in place, while Escape removes it.
    EXPECT_FALSE(view->errorLine()->isHidden());
    QApplication::sendEvent(dialog, &close);
    s.settle();
    EXPECT_EQ(s.dialog(EditingToolPresentations::kAIReview), nullptr);
    EXPECT_FALSE(s.ai.aiResult().has_value());
    EXPECT_TRUE(s.ai.aiPreviewError().has_value());

    // Escape is "취소": result, error and ticks go, and the status says so.
    s.openReview(s.inlineResult(AIToolKind::polish, {{"믿음과", "믿음,"}}));
    // Setting the error once the sheet is open makes sure that there is one at the moment Escape
    // is pressed, whatever opening did to the one left from the previous step.
    s.ai.setAiPreviewError(QStringLiteral("선택 영역이 바뀌었습니다."));
    QTest::keyClick(s.dialog(EditingToolPresentations::kAIReview), Qt::Key_Escape);
    s.settle();
    EXPECT_EQ(s.dialog(EditingToolPresentations::kAIReview), nullptr);
    EXPECT_FALSE(s.ai.aiPreviewError().has_value());
    EXPECT_TRUE(s.ai.aiSelectedSuggestionIDs().isEmpty());
    EXPECT_EQ(s.status.status(), AIReviewController::kCancelled);
}

TEST(AIReviewSheetTest, ANewResultRebuildsTheSheetAndCtrlReturnPlacesIt) {
    AIViewScene s;
    test::showOnScreen(s.host);
    s.openReview(s.inlineResult(AIToolKind::polish, {{"믿음과", "믿음,"}}));
    // The second result comes while the first sheet is still open. The first had one edit and this
    // one has two, so finding 2 rows proves that the rows belong to the new result.
    s.openReview(s.inlineResult(AIToolKind::shorten, {{"믿음과", "믿음,"}, {"소망과", "소망,"}}));
    QDialog* dialog = s.dialog(EditingToolPresentations::kAIReview);
    auto* view = dialog->findChild<AIReviewView*>();
    ASSERT_EQ(view->rows().size(), 2);
    // The search covers the whole window, so an old review view left beside the new one would make
    // this 2.
    EXPECT_EQ(s.host.window()->findChildren<AIReviewView*>().size(), 1);

    dialog->show();
    // A widget gets real focus only in the active window, and Qt matches window shortcuts there as
    // well, so the dialog is shown and activated before the editor takes the focus and the key.
    QApplication::setActiveWindow(dialog);
    view->rows()[0]->editor()->setFocus();
    QTest::keyClick(view->rows()[0]->editor(), Qt::Key_Return, Qt::ControlModifier);
    // The placement started (it checks the selection in Pages first), and the editor took no line.
    EXPECT_TRUE(s.busy.isAIProposalPlacementInProgress());
    EXPECT_EQ(view->rows()[0]->editor()->toPlainText(), QStringLiteral("믿음,"));
    s.settle();
}

TEST(AISettingsSheetTest, FieldsAndTheWaysOut) {
    AIViewScene s;
    s.settings.openAISettings();
    s.settle();
    QDialog* dialog = s.dialog(EditingToolPresentations::kAISettings);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 560);
    auto* view = dialog->findChild<AISettingsView*>();
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Password);
    // The password echo hides the key on the screen only. These hints also tell input methods not
    // to predict from the text or to keep it, so each of them has to be set.
    EXPECT_TRUE(view->keyField()->inputMethodHints().testFlags(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                                              Qt::ImhNoPredictiveText));
    EXPECT_TRUE(view->keyField()->text().isEmpty());
    // The blanks around the key are deliberate: the draft keeps exactly what was typed, " sk-new
    // ", while saving stores the trimmed "sk-new". After saving the field is emptied, so the key
    // doesn't stay in the sheet.
    QTest::keyClicks(view->keyField(), QStringLiteral(" sk-new "));
    EXPECT_EQ(s.ai.apiKeyDraft(), QStringLiteral(" sk-new "));
    view->findChild<QPushButton*>(QStringLiteral("saveAPIKeyButton"))->click();
    s.settle();
    EXPECT_EQ(s.t.keychain().item(KeychainStore::kService, KeychainStore::kAccount), QByteArray("sk-new"));
    EXPECT_TRUE(view->keyField()->text().isEmpty());
    EXPECT_EQ(view->messageLabel()->text(), QStringLiteral("API 키를 저장했습니다."));

    // Typed keys are inserted into the text already there, so the field is cleared first;
    // otherwise "gpt-test" would be joined to the current model name. Typing alone updates the
    // model, with no save step.
    view->modelField()->setText(QString());
    QTest::keyClicks(view->modelField(), QStringLiteral("gpt-test"));
    EXPECT_EQ(s.ai.aiModel(), QStringLiteral("gpt-test"));
    view->keepHistoryToggle()->click();
    EXPECT_TRUE(s.ai.keepAIHistory());
    // Erasing is locked while a result is being placed and is available again as soon as the flag
    // drops, without the sheet being opened anew.
    s.busy.setIsAIProposalPlacementInProgress(true);
    EXPECT_FALSE(view->eraseButton()->isEnabled());
    s.busy.setIsAIProposalPlacementInProgress(false);
    EXPECT_TRUE(view->eraseButton()->isEnabled());

    // Escape, "닫기" and the close box each close the sheet.
    const std::function<void(QDialog*)> ways[] = {
        [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("closeAISettingsButton"))->click(); },
        [](QDialog* d) {
            QCloseEvent close;
            QApplication::sendEvent(d, &close);
        },
    };
    // In the first pass the sheet is still open from the checks above, so opening it again must do
    // no harm; the later passes open it afresh. The flag and the dialog are checked separately
    // because the two have to agree after each way out.
    for (const auto& way : ways) {
        s.settings.openAISettings();
        s.settle();
        way(s.dialog(EditingToolPresentations::kAISettings));
        s.settle();
        EXPECT_FALSE(s.ai.showAISettings());
        EXPECT_EQ(s.dialog(EditingToolPresentations::kAISettings), nullptr);
    }
}

TEST(AISettingsSheetTest, ClosingDuringAHangingTestCancelsIt) {
    AIViewScene s;
    // The connection test is started from the palette's own section, before the sheet opens, and
    // its request stays unanswered. Closing the sheet therefore has to cancel a test that was
    // begun elsewhere.
    s.section()->testButton()->click();
    s.settle();
    ASSERT_EQ(s.held.held.size(), 1u);
    // isVisibleTo() asks whether the row would show if the section did, so the check doesn't
    // depend on a window being on the screen, as isVisible() would.
    EXPECT_TRUE(s.section()->testingRow()->isVisibleTo(s.section()));
    s.settings.openAISettings();
    s.settle();
    QTest::keyClick(s.dialog(EditingToolPresentations::kAISettings), Qt::Key_Escape);
    s.settle();
    EXPECT_TRUE(s.held.held[0].cancellation.isCancelled());
    // Even a confirmation that still comes counts as cancelled.
    s.held.deliver(0, HttpResponse{200, R"({"id":"gpt-5.6-luna"})", false});
    s.settle();
    EXPECT_EQ(s.ai.aiConnectionMessage(), AISettingsController::kConnectionCancelled);
    EXPECT_EQ(s.section()->messageLabel()->text(), AISettingsController::kConnectionCancelled);
    EXPECT_FALSE(s.ai.isTestingAIConnection());
}

TEST(AIToolEditorSheetTest, TheLocalEditorOverTheAIFields) {
    AIViewScene s;
    // Triggering the action directly takes the menu's path into the editor without popping the
    // menu up, which would wait for input.
    s.card(AIToolKind::polish)->menuButton()->menu()->findChild<QAction*>(QStringLiteral("renameAIToolAction"))->trigger();
    s.settle();
    QDialog* dialog = s.dialog(EditingToolPresentations::kAIEditor);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 520);
    auto* view = dialog->findChild<AIToolEditorView*>();
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("AI 도구 이름·설명 변경"));
    EXPECT_EQ(view->nameField()->text(), rawValue(AIToolKind::polish));
    view->nameField()->setText(QStringLiteral("다듬기"));
    view->findChild<QPushButton*>(QStringLiteral("saveToolEditButton"))->click();
    s.settle();
    EXPECT_EQ(s.dialog(EditingToolPresentations::kAIEditor), nullptr);
    EXPECT_EQ(s.tools.editingToolLayout().name(AIToolKind::polish), QStringLiteral("다듬기"));
    EXPECT_EQ(s.status.status(), QStringLiteral("✅ AI 도구 이름과 설명을 변경했습니다."));

    // The second opening shows that the saved name is what the editor starts from. The view has to
    // be looked up again, since the earlier pointer belonged to the sheet that has closed.
    s.layout.beginEditingAITool(AIToolKind::polish);
    s.settle();
    view = s.dialog(EditingToolPresentations::kAIEditor)->findChild<AIToolEditorView*>();
    EXPECT_EQ(view->nameField()->text(), QStringLiteral("다듬기"));
    // Restoring puts the built-in texts into the fields and leaves the sheet open, so that they
    // can still be saved or, as here, given up with the cancel button.
    view->findChild<QPushButton*>(QStringLiteral("restoreToolTextsButton"))->click();
    EXPECT_EQ(view->nameField()->text(), rawValue(AIToolKind::polish));
    EXPECT_EQ(view->descriptionEditor()->toPlainText(), detail(AIToolKind::polish));
    view->findChild<QPushButton*>(QStringLiteral("cancelToolEditButton"))->click();
    s.settle();
    EXPECT_EQ(s.dialog(EditingToolPresentations::kAIEditor), nullptr);
}

TEST(AIPromptEditorSheetTest, TitleHintsEditorAndActions) {
    struct Case {
        AIToolKind tool;
        // An empty hint means that the sheet has no hint label at all, not a label without text;
        // the comparison below turns a null label into nullopt for this reason.
        std::optional<QString> hint;
    };
    const Case cases[] = {
        {AIToolKind::translate, QStringLiteral("{language} 자리에 카드에서 선택한 ‘번역 언어’ 옵션이 들어갑니다.")},
        {AIToolKind::custom, QStringLiteral("{request} 자리에 카드에서 선택한 ‘직접 요청’ 옵션이 들어갑니다.")},
        {AIToolKind::polish, QStringLiteral("{option} 자리에 카드에서 선택한 ‘다듬기 강도’ 옵션이 들어갑니다.")},
        {AIToolKind::applySuggestions, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.tool).toStdString());
        AIViewScene s;
        EditingToolLayout layout = s.tools.editingToolLayout();
        // In contrast to the review, the prompt editor does use the person's name for the tool:
        // the title is expected to be "내 도구 프롬프트 수정".
        layout.customAINames.insert(c.tool, QStringLiteral("내 도구"));
        s.tools.setEditingToolLayout(layout);
        s.tools.setPromptEditingAITool(c.tool);
        s.settle();
        QDialog* dialog = s.dialog(EditingToolPresentations::kPromptEditor);
        ASSERT_NE(dialog, nullptr);
        // Its size where the window has room; never wider or taller, and never narrower.
        EXPECT_EQ(dialog->size(), QSize(820, 620));
        EXPECT_EQ(dialog->maximumSize(), QSize(820, 620));
        EXPECT_EQ(dialog->minimumWidth(), 820);
        auto* view = dialog->findChild<AIPromptEditorView*>();
        EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("내 도구 프롬프트 수정"));
        EXPECT_EQ(view->hintLabel() ? std::optional(view->hintLabel()->text()) : std::nullopt, c.hint);
        EXPECT_EQ(view->editor()->font().pixelSize(), 14);
        // QFontInfo describes the font really in use after matching, while QFont only repeats what
        // was asked for. If the wanted family is absent and a proportional one steps in, this
        // fails and prints the family's name.
        EXPECT_TRUE(QFontInfo(view->editor()->font()).fixedPitch()) << QFontInfo(view->editor()->font()).family().toStdString();
        EXPECT_TRUE(view->closeButton()->isDefault());
    }

    AIViewScene s;
    s.tools.setPromptEditingAITool(AIToolKind::shorten);
    s.settle();
    auto* view = s.dialog(EditingToolPresentations::kPromptEditor)->findChild<AIPromptEditorView*>();
    EXPECT_EQ(view->editor()->toPlainText(), defaultPrompt(AIToolKind::shorten));
    // The prompt is stored with each change, so the store is read without a save step. The
    // person's own default is a separate value, which is why its load button stays out of use
    // until one has been saved.
    view->editor()->setPlainText(QStringLiteral("내 프롬프트"));
    EXPECT_EQ(s.store.loadPrompts().value(AIToolKind::shorten), QStringLiteral("내 프롬프트"));
    EXPECT_FALSE(view->loadDefaultButton()->isEnabled());
    view->findChild<QPushButton*>(QStringLiteral("saveUserDefaultButton"))->click();
    EXPECT_TRUE(view->loadDefaultButton()->isEnabled());
    // Resetting brings back the built-in prompt but must keep the saved default: the text goes
    // from "내 프롬프트" to the built-in one and, after loading, to "내 프롬프트" again.
    view->findChild<QPushButton*>(QStringLiteral("resetPromptButton"))->click();
    EXPECT_EQ(view->editor()->toPlainText(), defaultPrompt(AIToolKind::shorten));
    view->loadDefaultButton()->click();
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("내 프롬프트"));
    EXPECT_EQ(s.status.status(), QStringLiteral("✅ 글자 수 줄이기의 내 기본값을 불러왔습니다."));
    view->closeButton()->click();
    s.settle();
    EXPECT_EQ(s.dialog(EditingToolPresentations::kPromptEditor), nullptr);
    EXPECT_FALSE(s.tools.promptEditingAITool().has_value());
}

// --- The keyboard ------------------------------------------------------------------------------

// The scene's palette inside the window the sheets belong to, shown and active, with the polish
// card's "전체 수정 제안" in focus where Tab brought it.
struct KeyboardScene : AIViewScene {
    KeyboardScene() {
        // Qt hides a widget when it gets a new parent, so the palette is shown again after it is
        // moved into the host. Focus comes last, because it needs a visible palette in an active
        // window.
        palette->setParent(&host);
        host.resize(1100, 640);
        palette->setGeometry(0, 0, 1100, 640);
        palette->show();
        EXPECT_TRUE(test::showActive(&host));
        // The Tab reason matters: tests below expect a focus ring, which marks focus that came
        // from the keyboard. Revealing also scrolls the list, so the scroll position is already
        // set when a test starts.
        viewParts::focusAndReveal(runButton(), Qt::TabFocusReason);
    }
    // The button is looked up at each call instead of being kept, because a card can be built anew
    // while a test runs and a stored pointer would then dangle.
    QPushButton* runButton() const { return card(AIToolKind::polish)->runButton(AIProposalMode::whole); }
    QScrollBar* bar() const {
        return palette->findChild<QScrollArea*>(QStringLiteral("toolLibraryScroll"))->verticalScrollBar();
    }
    QWidget* focused() { return test::focused(&host); }
};

// While the request runs its button is out of use and the focus waits on the card; "요청 취소"
// gives it back to the button, not to a stop elsewhere on the screen.
TEST(AIKeyboardTest, TheFocusComesBackToTheCardAfterACancel) {
    KeyboardScene s;
    test::pressSpace(s.runButton());
    s.settle();
    // The reply is held, so the request is still running here. A disabled widget can't keep the
    // focus in Qt, so the card has to pass it to its main button or it would wander to another
    // stop.
    ASSERT_TRUE(s.busy.isAIRunning());
    EXPECT_EQ(s.focused(), s.card(AIToolKind::polish)->mainButton());
    EXPECT_TRUE(test::showsRing(s.card(AIToolKind::polish)->mainButton()));

    QPushButton* cancel = s.section()->cancelButton();
    viewParts::focusAndReveal(cancel, Qt::TabFocusReason);
    test::pressSpace(cancel);
    s.settle();
    EXPECT_FALSE(s.busy.isAIRunning());
    EXPECT_EQ(s.focused(), s.runButton());
    EXPECT_TRUE(test::showsRing(s.runButton()));
}

// After a review, placed or cancelled, the list stays where the person was and the focus is
// back on the card that asked.
TEST(AIKeyboardTest, AfterTheReviewTheListAndTheFocusStayWithTheCard) {
    for (const QString& button : {QStringLiteral("applyReviewButton"), QStringLiteral("cancelReviewButton")}) {
        SCOPED_TRACE(button.toStdString());
        KeyboardScene s;
        const int scrolled = s.bar()->value();
        // At position 0 the later comparisons would prove little, since a list thrown back to its
        // top would also read 0. The test stops here if the card needs no scrolling.
        ASSERT_GT(scrolled, 0) << "the card was expected below the list's first screen";
        test::pressSpace(s.runButton());
        s.settle();
        s.held.deliver(0, test::okReply(QStringLiteral("믿음, 소망, 사랑")));
        s.settle();
        QDialog* review = s.dialog(EditingToolPresentations::kAIReview);
        ASSERT_NE(review, nullptr);
        // The position is compared once with the review open and once after it has closed, which
        // tells a jump caused by the arriving result from one caused by the closing.
        EXPECT_EQ(s.bar()->value(), scrolled);
        review->findChild<QPushButton*>(button)->click();
        s.settle();
        EXPECT_EQ(s.dialog(EditingToolPresentations::kAIReview), nullptr);
        EXPECT_EQ(s.bar()->value(), scrolled);
        // On the card: its button, or its main area while the result is still being placed.
        ASSERT_NE(s.focused(), nullptr);
        EXPECT_TRUE(s.card(AIToolKind::polish)->isAncestorOf(s.focused())) << s.focused()->objectName().toStdString();
        EXPECT_TRUE(test::showsRing(s.focused()));
    }
}

// Each sheet that closes gives the focus back to what opened it, also where the screen was
// built anew meanwhile.
TEST(AIKeyboardTest, AClosedSheetGivesTheFocusBackToItsOpener) {
    struct Case {
        const char* name;
        // A function and not a pointer, since it is called before the sheet opens and again after
        // it has closed, and the second call may have to find a newly built widget.
        std::function<QWidget*(AIViewScene&)> opener;
        QString field;
        // What the opener does, with the focus on it.
        std::function<void(AIViewScene&)> open;
        std::function<void(AIViewScene&, QDialog*)> close;
    };
    const auto escape = [](AIViewScene&, QDialog* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); };
    // Picks the visible row of the layout's first folder by id. Hidden rows are passed over, and
    // without a match the null result is caught by the assertion in the loop below.
    const auto firstFolderMenu = [](AIViewScene& s) -> QWidget* {
        for (ToolFolderRow* row : s.palette->sidebarList()->findChildren<ToolFolderRow*>())
            if (!row->isHidden() && row->folderID() == s.tools.editingToolLayout().folders.first().id)
                return row->findChild<QWidget*>(QStringLiteral("folderMenu"));
        return nullptr;
    };
    const Case cases[] = {
        {"AI 설정 by Escape", [](AIViewScene& s) { return s.section()->settingsButton(); },
         EditingToolPresentations::kAISettings, [](AIViewScene& s) { s.settings.openAISettings(); }, escape},
        {"the prompt editor by Escape", [](AIViewScene& s) { return s.card(AIToolKind::polish)->menuButton(); },
         EditingToolPresentations::kPromptEditor, [](AIViewScene& s) { s.cards.editPrompt(AIToolKind::polish); },
         escape},
        {"a tool's report by Escape, the tool's card built anew by the run",
         [](AIViewScene& s) {
             auto* card = s.palette->mainContent()->findChild<LocalToolCard*>(QStringLiteral("localToolCard:") +
                                                                              rawValue(LocalEditingTool::collapseSpaces));
             return card ? card->mainButton() : nullptr;
         },
         EditingToolPresentations::kReport,
         [](AIViewScene& s) {
             // No tool is run here. The selection is remembered and a ready-made report is set,
             // the two changes of state that lead to the report sheet in this case.
             s.layout.rememberToolSelection(ToolPalette::toolID(LocalEditingTool::collapseSpaces));
             s.tools.setLocalToolReport(LocalToolReport{QUuid::createUuid(), QStringLiteral("설교 시간"),
                                                        QStringLiteral("약 12분")});
         },
         escape},
        {"the folder rename by Return", firstFolderMenu, EditingToolPresentations::kRenameFolder,
         [](AIViewScene& s) { s.layout.beginRenamingToolFolder(s.tools.editingToolLayout().folders.first().id); },
         [](AIViewScene&, QDialog* sheet) {
             // The new name may give the folder a new row. The opener is still found afterwards,
             // because it is looked up by the folder's id, which a rename leaves alone.
             auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("alertNameField"));
             field->setText(QStringLiteral("바뀐 이름"));
             QTest::keyClick(field, Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardScene s;
        QWidget* opener = c.opener(s);
        ASSERT_NE(opener, nullptr);
        viewParts::focusAndReveal(opener, Qt::TabFocusReason);
        // The name is copied before the sheet opens, as the widget itself may be gone by the time
        // of the comparison.
        const QString name = opener->objectName();
        const int scrolled = s.bar()->value();
        c.open(s);
        s.settle();
        QDialog* sheet = s.dialog(c.field);
        ASSERT_NE(sheet, nullptr);
        c.close(s, sheet);
        s.settle();
        EXPECT_EQ(s.dialog(c.field), nullptr);
        // Looked up anew, so the focus is compared with the widget now on the screen. Two null
        // pointers would also be equal; the name check after it covers the case of an opener that
        // has disappeared.
        QWidget* now = c.opener(s);
        EXPECT_EQ(s.focused(), now) << (s.focused() ? s.focused()->objectName().toStdString() : "none");
        EXPECT_EQ(now ? now->objectName() : QString(), name);
        EXPECT_TRUE(test::showsRing(now));
        EXPECT_EQ(s.bar()->value(), scrolled);
    }
}

// An AI card's stops go together, in the order they are read, its options right after its run
// buttons; each shows the ring, and the next Tab goes on to the next card.
TEST(AIKeyboardTest, AnAICardsStopsGoTogetherWithItsOptions) {
    KeyboardScene s;
    s.card(AIToolKind::polish)->expandButton()->click();
    s.settle();
    // The option area shows at the event loop's next turn.
    QCoreApplication::sendPostedEvents();
    AIToolCard* card = s.card(AIToolKind::polish);
    ASSERT_NE(card->optionArea(), nullptr);
    viewParts::focusAndReveal(card->mainButton(), Qt::TabFocusReason);
    EXPECT_TRUE(test::showsRing(card->mainButton()));
    QStringList names;
    // Seven steps are enough: six stops inside the card and then the main button of the next one.
    // The fixed bound also ends the loop if the focus never leaves the card.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(viewParts::focusNextTabStop(s.palette.get(), true));
        QWidget* stop = s.focused();
        names << stop->objectName();
        if (card->isAncestorOf(stop) && qobject_cast<QAbstractButton*>(stop)) {
            EXPECT_TRUE(test::showsRing(stop)) << stop->objectName().toStdString();
        }
        // The name was added before this check, so the first stop outside the card is the last
        // entry of the list, and the comparison below covers the step to the next card too.
        if (!card->isAncestorOf(stop)) {
            EXPECT_EQ(stop->objectName(), QStringLiteral("toolCardMainButton"));
            break;
        }
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("toolFavoriteButton"), QStringLiteral("aiExpandButton"),
                                  QStringLiteral("aiToolCardMenu"), QStringLiteral("aiRunButton:") + rawValue(AIProposalMode::whole),
                                  QStringLiteral("aiRunButton:") + rawValue(AIProposalMode::inline_), QStringLiteral("aiOptionPicker"),
                                  QStringLiteral("toolCardMainButton")}));
}

// Tab in the review's editors and the tool editor's description moves the focus on and types
// nothing into the text; Shift+Tab moves back, Ctrl+Tab types nothing either.
TEST(AIKeyboardTest, TabInAMultiLineFieldMovesOnAndChangesNoText) {
    AIViewScene s;
    // A failed ASSERT in this lambda returns from the lambda only, so the test goes on with the
    // next editor.
    const auto check = [](QPlainTextEdit* editor) {
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(test::showActive(editor->window()));
        const QString before = editor->toPlainText();
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so it is sent in that form.
        // For Ctrl+Tab only the unchanged text is required; where the focus goes is left open.
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Tab, Qt::NoModifier},
                                              std::pair{Qt::Key_Backtab, Qt::ShiftModifier},
                                              std::pair{Qt::Key_Tab, Qt::ControlModifier}}) {
            // The focus is set again in each pass, because the key of the pass before may have
            // moved it away.
            editor->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(editor->hasFocus());
            QTest::keyClick(editor, key, modifiers);
            EXPECT_EQ(editor->toPlainText(), before) << int(key) << " " << int(modifiers);
            if (modifiers != Qt::ControlModifier) {
                EXPECT_FALSE(editor->hasFocus()) << int(key);
            }
        }
    };
    AIResult whole = s.inlineResult(AIToolKind::polish, {});
    whole.proposalMode = AIProposalMode::whole;
    whole.revised = QStringLiteral("우리는 거듭 감사합니다.");
    s.openReview(whole);
    ASSERT_NE(s.dialog(EditingToolPresentations::kAIReview), nullptr);
    check(s.dialog(EditingToolPresentations::kAIReview)->findChild<QPlainTextEdit*>(QStringLiteral("revisedEditor")));
    // The controller's copy of the text is checked as well as the editor's, since an edit made
    // through a key would be passed on to it.
    EXPECT_EQ(s.review.revised(), QStringLiteral("우리는 거듭 감사합니다."));
    // The first review is closed before the next one opens, so the following lookup can't find the
    // whole-text sheet, which has no replacement editor.
    s.review.cancelReview();
    s.settle();

    s.openReview(s.inlineResult(AIToolKind::polish, {{"믿음과", "믿음,"}}));
    check(s.dialog(EditingToolPresentations::kAIReview)->findChild<QPlainTextEdit*>(QStringLiteral("replacementEditor")));
    s.review.cancelReview();
    s.settle();

    s.layout.beginEditingAITool(AIToolKind::polish);
    s.settle();
    ASSERT_NE(s.dialog(EditingToolPresentations::kAIEditor), nullptr);
    check(s.dialog(EditingToolPresentations::kAIEditor)->findChild<QPlainTextEdit*>(QStringLiteral("toolDescriptionEditor")));

    // A second scene is used because the tool editor is still open in the first one, and the
    // prompt editor should be tested without another sheet beside it.
    AIViewScene prompts;
    prompts.tools.setPromptEditingAITool(AIToolKind::shorten);
    prompts.settle();
    ASSERT_NE(prompts.dialog(EditingToolPresentations::kPromptEditor), nullptr);
    check(prompts.dialog(EditingToolPresentations::kPromptEditor)->findChild<QPlainTextEdit*>(QStringLiteral("promptEditor")));
}

}  // namespace
}  // namespace vm
