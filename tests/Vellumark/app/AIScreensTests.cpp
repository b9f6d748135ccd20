#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>

#include "Vellumark/ai/views/AIReviewView.h"
#include "Vellumark/app/ContentView.h"
#include "Vellumark/pages/PagesRichTextCodecAIMarkup.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/AIToolCards.h"
#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/ai/AITestSupport.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

using test::LocalHttpServer;

const QString kUserClipboard = QStringLiteral("사용자 클립보드");

// The window's content over a session whose AI tools talk to a server on 127.0.0.1, beside the
// simulated Pages holding one sermon sentence, all of it selected; the palette shows every tool.
class AIScreensTest : public ::testing::Test {
protected:
    AIScreensTest() {
        t.useHttp(live);
        auto session = std::make_unique<MainSession>(t.services(), notifications, events, nullptr,
                                                     QUrl(server.baseURL()));
        session->load();
        view = std::make_unique<ContentView>(std::move(session));
        view->resize(1200, 900);
        view->show();
        t.keychain().setItem(KeychainStore::kService, KeychainStore::kAccount, test::kAPIKey.toUtf8());
        t.pasteboard().setStringFromElsewhere(kUserClipboard);
        const QString text = QStringLiteral("믿음과 소망과 사랑");
        t.pages().addWindow({QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"), text, {0, 0}});
        t.pages().setContent(AttributedString(text, {{attr::font, styled::defaultRTFFont()}}));
        t.pages().setSelection({0, text.size()});
        view->session().shell.setMode(MainMode::editingTools);
        view->session().toolLayout.setToolSidebarSelection(ToolPalette::kScopeAll);
        settle();
    }
    ~AIScreensTest() override { view.reset(); }

    MainSession& session() { return view->session(); }
    // Runs what is due in virtual time and the deletions of rebuilt widgets.
    void settle() {
        t.queue().runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ToolPaletteView* palette() const { return view->findChild<ToolPaletteView*>(); }
    AIToolCard* card(AIToolKind tool) const {
        return palette()->mainContent()->findChild<AIToolCard*>(QStringLiteral("aiToolCard:") + rawValue(tool));
    }
    AIFollowUpBar* followUp() const { return palette()->aiFollowUpPlace()->findChild<AIFollowUpBar*>(); }
    QDialog* dialog(const QString& field) const {
        return view->findChild<EditingToolPresentations*>()->dialog(field);
    }
    // The server's reply to the next request; the copy from Pages and the answer are awaited.
    bool clickToReview(QPushButton* button, const QString& reply) {
        server.enqueue(LocalHttpServer::respond(200, test::completedBody(reply)));
        button->click();
        t.queue().advance(5);
        test::pumpUntil(t.queue(), [&] { return session().aiEditing.aiResult() || !session().busy.isAIRunning(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog(EditingToolPresentations::kAIReview) != nullptr;
    }

    test::TestServices t;
    LocalHttpServer server;
    QtHttpTransport live{t.queue()};
    NotificationCenter notifications;
    ManualSystemEvents events;
    std::unique_ptr<ContentView> view;
};

// The road a person walks: the card's red proposal button, the review with one edit changed,
// the red brackets in the document, the follow-up that applies them, then undo and redo.
TEST_F(AIScreensTest, CardReviewDocumentFollowUpAndUndo) {
    AIToolCard* polish = card(AIToolKind::polish);
    ASSERT_NE(polish, nullptr);
    ASSERT_TRUE(palette()->aiFollowUpPlace()->isVisibleTo(palette()));
    EXPECT_TRUE(followUp()->historyButton()->isHidden());
    ASSERT_TRUE(clickToReview(polish->runButton(AIProposalMode::inline_),
                              test::editListReply({{"믿음과", "믿음,"}, {"소망과", "소망,"}})));

    QDialog* review = dialog(EditingToolPresentations::kAIReview);
    auto* sheet = review->findChild<AIReviewView*>();
    ASSERT_EQ(sheet->rows().size(), 2);
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("2개 선택"));
    sheet->rows()[1]->editor()->setPlainText(QStringLiteral("소망 그리고"));
    EXPECT_EQ(session().aiEditing.aiResult()->suggestions[1].replacement, QStringLiteral("소망 그리고"));
    sheet->rows()[0]->checkBox()->click();
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("1개 선택"));
    sheet->primaryButton()->click();
    EXPECT_FALSE(sheet->splitter()->isEnabled());
    settle();
    EXPECT_EQ(dialog(EditingToolPresentations::kAIReview), nullptr);
    EXPECT_EQ(t.pages().text(), QStringLiteral("믿음과 소망과 (→ 소망 그리고) 사랑"));
    EXPECT_EQ(t.pasteboard().string(), kUserClipboard);

    followUp()->redButton()->click();
    settle();
    EXPECT_EQ(t.pages().text(), QStringLiteral("믿음과 소망 그리고 사랑"));
    ASSERT_FALSE(followUp()->historyButton()->isHidden());
    EXPECT_EQ(followUp()->historyButton()->text(), QStringLiteral("방금 AI 적용 되돌리기"));
    followUp()->historyButton()->click();
    settle();
    EXPECT_EQ(t.pages().text(), QStringLiteral("믿음과 소망과 사랑"));
    EXPECT_EQ(followUp()->historyButton()->text(), QStringLiteral("AI 수정 다시 적용"));
    followUp()->historyButton()->click();
    settle();
    EXPECT_EQ(t.pages().text(), QStringLiteral("믿음과 소망 그리고 사랑"));
    EXPECT_EQ(t.pasteboard().string(), kUserClipboard);
}

// A reply holding control characters (a NUL, an escape sequence, a bell) shows without them in
// the review, and the document gets what the review showed.
TEST_F(AIScreensTest, ControlCharactersOfAReplyNeverReachTheDocument) {
    AIToolCard* polish = card(AIToolKind::polish);
    ASSERT_NE(polish, nullptr);
    ASSERT_TRUE(clickToReview(polish->runButton(AIProposalMode::whole),
                              QStringLiteral("믿음\u0000과 \u001B[1m소망\u0007과\t사랑")));
    auto* sheet = dialog(EditingToolPresentations::kAIReview)->findChild<AIReviewView*>();
    ASSERT_NE(sheet, nullptr);
    const QString shown = QStringLiteral("믿음과 [1m소망과\t사랑");
    EXPECT_EQ(sheet->revisedEditor()->toPlainText(), shown);
    EXPECT_EQ(session().aiEditing.aiResult()->revised, shown);
    sheet->primaryButton()->click();
    settle();
    EXPECT_EQ(dialog(EditingToolPresentations::kAIReview), nullptr);
    EXPECT_TRUE(t.pages().text().contains(shown));
    const bool anyControl = std::any_of(t.pages().text().cbegin(), t.pages().text().cend(), [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    });
    EXPECT_FALSE(anyControl);
}

}  // namespace
}  // namespace vm
