#include <gtest/gtest.h>

#include <QLineEdit>

#include "Vellumark/templates/views/TemplateSaveViews.h"
#include "tests/Vellumark/templates/views/TemplateScreenFixture.h"

namespace vm {
namespace {

using namespace test;

// The road a person walks on the templates screen beside the simulated word processor: select
// a word there, save it from the screen, then click its card to paste it back.
TEST(TemplateScreenOnPagesTest, SaveTheSelectionThenClickItsCardToPasteIt) {
    static const QString kClipboard = QStringLiteral("사용자 클립보드");
    TemplateScreen s;
    s.window.show();
    s.t.pages().addWindow({QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"),
                           QStringLiteral("오늘 인사 드립니다"), {3, 2}});
    s.t.pasteboard().setStringFromElsewhere(kClipboard);

    // The second folder, chosen from the save button's menu.
    s.view->saveButton()->menu()->actions()[1]->trigger();
    TemplateScreen::settle();
    QDialog* sheet = s.dialogs->dialog(TemplatePresentations::kSaveSheet);
    ASSERT_NE(sheet, nullptr);
    auto* content = sheet->findChild<TemplateSaveSheet*>();
    content->nameField()->setText(QStringLiteral("환영"));
    content->saveButton()->click();
    // The sheet closes at once; the copy from Pages runs on.
    TemplateScreen::settle();
    EXPECT_EQ(s.dialogs->dialog(TemplatePresentations::kSaveSheet), nullptr);
    EXPECT_FALSE(s.state.showNewTemplate());
    EXPECT_EQ(s.status.status(), TemplateLibraryController::kCapturing);
    s.t.queue().runUntilIdle();
    TemplateScreen::settle();
    EXPECT_EQ(s.status.status(), TemplateLibraryController::kCaptured);
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사,환영]"));
    EXPECT_EQ(s.t.pasteboard().string(), kClipboard);

    // The folder on screen now lists the new card; clicking it pastes at the caret.
    ASSERT_EQ(s.cardNames(), (QStringList{QStringLiteral("인사"), QStringLiteral("환영")}));
    s.t.pages().setSelection({s.t.pages().text().size(), 0});
    s.view->cards().last()->insertButton()->click();
    EXPECT_EQ(s.status.status(), QStringLiteral("환영 삽입 중…"));
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.t.pages().text(), QStringLiteral("오늘 인사 드립니다인사"));
    EXPECT_EQ(s.t.pasteboard().string(), kClipboard);
    EXPECT_EQ(s.status.status(), QStringLiteral("✅ 환영 삽입 완료"));
    // The use is recorded: the card leads the recent scope.
    TemplateScreen::settle();
    s.view->sidebar()->list()->setCurrentRow(2);
    EXPECT_EQ(s.cardNames(), QStringList{QStringLiteral("환영")});
}

}  // namespace
}  // namespace vm
