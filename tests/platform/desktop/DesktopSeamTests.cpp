#include <gtest/gtest.h>

#include <QDialog>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/core/MainQueue.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/ModalAlerts.h"
#include "platform/desktop/UrlOpener.h"
#include "tests/support/OnScreen.h"

namespace vm {
namespace {

// Only web pages and local files reach the desktop; an address from a pack or a server can
// never start another program through a scheme handler.
TEST(UrlOpener, HandsOnOnlyWebAndFileAddresses) {
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://www.example.org/page?a=1", true},
        {"http://example.org", true},
        {"HTTPS://Example.ORG/x", true},
        {"file:///home/someone/Vellumark-Backup.json", true},
        {"ftp://example.org/file", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"x-scheme-handler://run", false},
        {"smb://server/share", false},
        {"https://", false},
        {"file:relative/path", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        RecordingUrlOpener opener;
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(opener.open(url), c.opens) << c.url;
        EXPECT_EQ(opener.opened.size(), c.opens ? 1 : 0) << c.url;
    }
    RecordingUrlOpener refusing;
    refusing.accepts = false;
    EXPECT_FALSE(refusing.open(QUrl(QStringLiteral("https://example.org"))));
}

class ScriptedPanelsTest : public ::testing::Test {
protected:
    ManualClock clock;
    ManualMainQueue queue{&clock};
};

TEST_F(ScriptedPanelsTest, FilePanelsAnswerAsScriptedOnALaterTurn) {
    ScriptedFilePanels panels(queue);
    panels.answerNext(QStringLiteral("/tmp/library.json"));
    QList<std::optional<QString>> answers;
    auto record = [&](std::optional<QString> path) { answers << path; };

    panels.openFile(QStringLiteral("가져오기"), {QStringLiteral("*.json")}, record);
    panels.saveFile(QStringLiteral("내보내기"), QStringLiteral("Vellumark-Backup.json"), {QStringLiteral("*.json")},
                    record);
    EXPECT_TRUE(answers.isEmpty());  // never before the call returns
    queue.runUntilIdle();
    EXPECT_EQ(answers, (QList<std::optional<QString>>{QStringLiteral("/tmp/library.json"), std::nullopt}));
    ASSERT_EQ(panels.requests.size(), 2);
    EXPECT_EQ(panels.requests[0].kind, FilePanelRequest::Kind::openFile);
    EXPECT_EQ(panels.requests[1].suggestedName, QStringLiteral("Vellumark-Backup.json"));

    // A held panel stays open until the test answers for the person.
    panels.setHoldsAnswers(true);
    panels.openFolder(QStringLiteral("자료팩"), record);
    queue.runUntilIdle();
    EXPECT_TRUE(panels.hasPending());
    EXPECT_EQ(answers.size(), 2);
    panels.answerPending(QStringLiteral("/packs/doctrine"));
    queue.runUntilIdle();
    EXPECT_FALSE(panels.hasPending());
    EXPECT_EQ(answers.last(), QStringLiteral("/packs/doctrine"));
}

TEST_F(ScriptedPanelsTest, AlertsAnswerWithTheButtonOfTheScriptedRole) {
    using Role = AlertButton::Role;
    const Alert erase{QStringLiteral("삭제할까요?"), QStringLiteral("되돌릴 수 없습니다."),
                      {{QStringLiteral("취소"), Role::cancel}, {QStringLiteral("삭제"), Role::destructive}}};
    const Alert notice{QStringLiteral("알림"), {}, {{QStringLiteral("확인"), Role::defaultAction}}};
    const struct {
        std::optional<Role> scripted;
        const Alert* alert;
        int expected;
    } cases[] = {
        {std::nullopt, &erase, 0},            // unscripted: Escape presses cancel
        {Role::destructive, &erase, 1},
        {Role::cancel, &erase, 0},
        {Role::defaultAction, &erase, 0},     // no such button: Escape's answer
        {std::nullopt, &notice, 0},           // no cancel button: the first one
        {Role::defaultAction, &notice, 0},
    };
    for (const auto& c : cases) {
        ScriptedModalAlerts alerts(queue);
        if (c.scripted) alerts.answerNext(*c.scripted);
        std::optional<int> pressed;
        alerts.show(*c.alert, [&](int index) { pressed = index; });
        EXPECT_FALSE(pressed);
        queue.runUntilIdle();
        EXPECT_EQ(pressed, c.expected);
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown.first(), *c.alert);
    }
}

// The desktop's alert sits on the sheet open over the window, so it is answered above that sheet;
// without a sheet it sits on the window. The pressed button answers on a later turn.
TEST_F(ScriptedPanelsTest, DesktopAlertsSitOnTheOpenSheet) {
    QWidget window;
    test::showOnScreen(window);
    QtModalAlerts alerts(queue);
    alerts.setWindow(&window);
    const Alert question{QStringLiteral("복원할까요?"), {},
                         {{QStringLiteral("취소"), AlertButton::Role::cancel},
                          {QStringLiteral("복원"), AlertButton::Role::destructive}}};
    for (bool withSheet : {false, true}) {
        SCOPED_TRACE(withSheet ? "over a sheet" : "over the window");
        QDialog sheet(&window);
        if (withSheet) {
            sheet.setWindowModality(Qt::WindowModal);
            test::showOnScreen(sheet);
        }
        std::optional<int> pressed;
        alerts.show(question, [&](int index) { pressed = index; });
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), withSheet ? static_cast<QWidget*>(&sheet) : &window);
        // Return answers the cancel button when no button is the default action.
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("취소"));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("복원")) button->click();
        EXPECT_FALSE(pressed);
        queue.runUntilIdle();
        EXPECT_EQ(pressed, 1);
    }
}

// A short question over a longer explanation: the alert keeps the alerts' width, and the
// explanation reads in a few long lines rather than a column of short ones.
TEST_F(ScriptedPanelsTest, AnAlertKeepsItsWidthWhateverItsQuestion) {
    QWidget window;
    window.resize(1120, 800);
    test::showOnScreen(window);
    QtModalAlerts alerts(queue);
    alerts.setWindow(&window);
    const Alert question{QStringLiteral("디스크에서 다시 읽을까요?"),
                         QStringLiteral("이 창에 남은 미저장 변경은 사라집니다. 필요한 내용은 먼저 내보내 주세요."),
                         {{QStringLiteral("다시 읽기"), AlertButton::Role::defaultAction},
                          {QStringLiteral("취소"), AlertButton::Role::cancel}}};
    alerts.show(question, [](int) {});
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->width(), 420);
    auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(detail, nullptr);
    const int lines = detail->height() / QFontMetrics(detail->font()).lineSpacing();
    EXPECT_LE(lines, 2) << detail->width();
    box->reject();
    queue.runUntilIdle();
}

}  // namespace
}  // namespace vm
