/*
 * Drives the onboarding sheet, the settings sheet and single settings cards through their real
 * widgets, then checks both what they show and what they write back. A scene supplies the state
 * and records the main view's operations. The sheet tests open a dialog by setting a flag on the
 * shell or settings state and then ask for it by field, so a null dialog means that the question
 * or sheet is closed. The card tests build one card alone and show it, because its parts exist
 * only after that. Parts are found by object name, so these names are part of what the tests hold
 * fixed.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>

#include "Vellumark/common/views/ControlStyle.h"
#include "Vellumark/settings/views/AppSettingsView.h"
#include "Vellumark/settings/views/OnboardingView.h"
#include "Vellumark/settings/views/PagesBaseResourceSettingsView.h"
#include "Vellumark/settings/views/SettingsCards.h"
#include "Vellumark/settings/views/SettingsNumberEditor.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/settings/views/SettingsViewParts.h"
#include "tests/Vellumark/settings/SettingsScene.h"
#include "tests/support/OnScreen.h"

namespace vm {
namespace {

using test::SettingsScene;

// Searches the whole tree below `root`, hidden widgets included, for a match in both type and
// object name. A miss is recorded as a failure but does not end the test, and null comes back, so
// a caller that goes on to use the pointer can stop with its own ASSERT_NE.
template <class T = QWidget>
T* child(const QWidget* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// A missing label gives an empty string on top of the failure already recorded by `child`, so the
// caller's comparison can still run.
QString labelText(const QWidget* root, const QString& name) {
    const QLabel* found = child<QLabel>(root, name);
    return found ? found->text() : QString();
}

// The sheets over a host window, bound to the scene's state.
struct Sheets {
    // `presentations` needs the coordinator, the controller and the host, so it is declared after
    // them. Members are destroyed in reverse order, so it also goes first, while all three still
    // exist.
    Sheets() {
        host.resize(1120, 800);
        presentations = std::make_unique<SettingsPresentations>(coordinator, scene.controller, &host);
    }
    QDialog* dialog(const QString& field) const { return presentations->dialog(field); }

    SettingsScene scene;
    QWidget host;
    PresentationCoordinator coordinator;
    std::unique_ptr<SettingsPresentations> presentations;
};

// --- Onboarding -----------------------------------------------------------------------------------

TEST(OnboardingViewTest, PermissionPanelFollowsTheTrustAtOnce) {
    // One row for each trust value. `hint` says whether the Plus hint label exists at all, not
    // merely whether it is visible.
    const struct {
        bool trusted;
        QString symbol;
        QString state;
        QString button;
        bool hint;
    } cases[] = {
        {true, QStringLiteral("checkmark.circle.fill"), QStringLiteral("허용됨 · Pages 기능을 사용할 수 있습니다."),
         QStringLiteral("손쉬운 사용 설정 보기"), false},
        {false, QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("허용이 필요합니다."),
         QStringLiteral("손쉬운 사용 설정 열기"), true},
    };
    SettingsScene scene;
    int starts = 0;
    OnboardingView view(scene.controller, [&starts] { ++starts; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trusted);
        // Sets the shell's value directly, without a re-check, so the panel has to follow the
        // state's own change.
        scene.shell.setIsAccessibilityTrusted(c.trusted);
        // Fetched again in each round, so no check rests on a panel pointer taken before the trust
        // changed.
        QWidget* panel = view.permissionPanel();
        ASSERT_NE(panel, nullptr);
        auto* mark = child<SymbolView>(panel, QStringLiteral("onboardingPermissionSymbol"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->systemName(), c.symbol);
        EXPECT_EQ(labelText(panel, QStringLiteral("onboardingPermissionState")), c.state);
        EXPECT_EQ(child<QPushButton>(panel, QStringLiteral("onboardingOpenSettingsButton"))->text(), c.button);
        // Uses `findChild` itself because absence is the expected result in the first case, and
        // `child` would record it as a failure.
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("onboardingPlusHint")) != nullptr, c.hint);
    }
    EXPECT_EQ(view.size(), QSize(800, 560));
    QStringList headings;
    // Every step names its heading label alike, so the step's own widget is found first and the
    // label is looked up inside it.
    for (int step = 1; step <= 3; ++step)
        headings << labelText(child(&view, QStringLiteral("onboardingStep%1").arg(step)),
                              QStringLiteral("onboardingStepHeading"));
    EXPECT_EQ(headings, (QStringList{QStringLiteral("1. Pages 실행"), QStringLiteral("2. 접근성 권한 허용"),
                                     QStringLiteral("3. 글을 선택하고 기능 실행")}));

    // The buttons: the re-check asks the desktop, the box writes its preference at once.
    scene.trusted = true;
    // The last case left the shell's trust false, and changing `scene.trusted` alone does not
    // touch the shell. The true value checked next therefore comes from this click.
    child<QPushButton>(view.permissionPanel(), QStringLiteral("onboardingRecheckButton"))->click();
    EXPECT_TRUE(scene.shell.isAccessibilityTrusted());
    view.hideCheckbox()->click();
    // `click` toggles the box, so a stored true also shows that it started unchecked with fresh
    // preferences.
    EXPECT_EQ(scene.t.preferences().boolValue(ShellState::hideOnboardingWhenAccessibleKey), true);
    view.startButton()->click();
    EXPECT_EQ(starts, 1);
}

// Only the start button closes the sheet: Escape and the close box are refused.
TEST(SettingsPresentationsTest, OnboardingClosesOnlyByStarting) {
    Sheets f;
    // Has to come before the sheet is opened, because opening is when the trust is read; the scene
    // would otherwise answer true.
    f.scene.trusted = false;
    f.scene.shell.setShowOnboarding(true);
    QDialog* sheet = f.dialog(SettingsPresentations::kOnboarding);
    ASSERT_NE(sheet, nullptr);
    // Shown outside test mode, the sheet read the trust first.
    EXPECT_FALSE(f.scene.shell.isAccessibilityTrusted());
    EXPECT_EQ(sheet->size(), QSize(800, 560));
    // `reject` is what QDialog calls for Escape, while `close` goes through the close event and
    // returns false when that is refused. Both ways are tried because they take different paths
    // through the dialog.
    sheet->reject();
    EXPECT_FALSE(sheet->close());
    EXPECT_TRUE(f.scene.shell.showOnboarding());
    // The same pointer as before shows that the sheet stayed, rather than being closed and made
    // again.
    EXPECT_EQ(f.dialog(SettingsPresentations::kOnboarding), sheet);

    auto* start = child<QPushButton>(sheet, QStringLiteral("onboardingStartButton"));
    // Being the default button is what lets Return start from anywhere in the sheet.
    EXPECT_TRUE(start->isDefault());
    start->click();
    EXPECT_FALSE(f.scene.shell.showOnboarding());
    EXPECT_EQ(f.dialog(SettingsPresentations::kOnboarding), nullptr);
}

// --- The settings sheet ---------------------------------------------------------------------------

TEST(SettingsPresentationsTest, SettingsSheetListsTheNineCardsAndEscapeCloses) {
    Sheets f;
    test::showOnScreen(f.host);
    f.scene.shell.setShowAppSettings(true);
    QDialog* sheet = f.dialog(SettingsPresentations::kAppSettings);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(760, 700));
    auto* view = child<AppSettingsView>(sheet, QStringLiteral("appSettingsView"));
    QStringList order;
    for (QWidget* card : view->cards()) order << card->objectName();
    // Comparing the whole list catches a missing, extra or moved card at once. Other tests pick
    // cards by their place here, such as index 7 for `toolLayoutResetCard`, so a change of order
    // must be carried over to them.
    EXPECT_EQ(order, (QStringList{"permissionCard", "resourcePackCard", "headerReadingCard", "churchCalendarCard",
                                  "bibleReferenceCard", "bibleBodyCard", "sermonDefaultStyleCard",
                                  "toolLayoutResetCard", "buildNoticeCard"}));
    EXPECT_EQ(child<QPushButton>(view, QStringLiteral("copyDiagnosticsButton"))->toolTip(),
              QStringLiteral("이번 실행의 최근 100개 작업 종류·결과·시간을 복사합니다."));

    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(f.scene.shell.showAppSettings());
    f.scene.shell.setShowAppSettings(true);
    // The dialog is asked for again because `sheet` belongs to the opening that Escape has just
    // ended.
    child<QPushButton>(f.dialog(SettingsPresentations::kAppSettings), QStringLiteral("settingsCloseButton"))->click();
    EXPECT_FALSE(f.scene.shell.showAppSettings());
}

// The cards build as they come into view, not all at once; card 1's subtitle follows the trust.
TEST(SettingsPresentationsTest, CardsBuildWhenScrolledIntoView) {
    Sheets f;
    test::showOnScreen(f.host);
    f.scene.shell.setShowAppSettings(true);
    QDialog* sheet = f.dialog(SettingsPresentations::kAppSettings);
    // What gets built depends on what is in view, so the sheet must really be on screen, and its
    // pending events handled, before `isBuilt` means anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QCoreApplication::processEvents();
    auto* view = child<AppSettingsView>(sheet, QStringLiteral("appSettingsView"));
    auto* first = qobject_cast<VLDeferredSettingsCard*>(view->cards().first());
    auto* reset = qobject_cast<VLDeferredSettingsCard*>(view->cards()[7]);
    ASSERT_TRUE(first && reset);
    EXPECT_TRUE(first->isBuilt());
    // Guards the rest of the test: if the card were already built here, the scrolling below would
    // prove nothing.
    EXPECT_FALSE(reset->isBuilt());

    QScrollBar* bar = view->cardArea()->verticalScrollBar();
    // Building cards on the way can make the list longer and move the maximum, so one jump to the
    // end may not be enough. The loop jumps again until value and maximum agree, and 20 turns keep
    // it from running on for good.
    for (int turn = 0; turn < 20 && bar->value() < bar->maximum(); ++turn) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(reset->isBuilt());

    f.scene.trusted = false;
    // Reads the scene's false answer into the shell. The card is already built, so its subtitle
    // and detail have to change in place.
    f.scene.controller.recheckAccessibilityTrust();
    EXPECT_EQ(first->subtitle(), QStringLiteral("선택한 글을 가져오고 결과를 입력하려면 접근성 권한이 필요합니다."));
    EXPECT_EQ(labelText(first, QStringLiteral("permissionDetail")),
              QStringLiteral("설정에서 Vellumark 스위치를 켠 뒤 ‘다시 확인’을 눌러 주세요."));
}

// The reset question is the shared alert on the settings sheet: "취소" then a red "복원". Only
// "복원" resets the tool layout; Return, Escape and "취소" leave it; each answer clears the question.
TEST(SettingsPresentationsTest, ResetQuestionAnsweredEachWay) {
    // `answer` acts on the open alert, and `resets` is the number of layout resets the scene
    // should have counted afterwards.
    const struct {
        const char* how;
        std::function<void(QDialog* alert)> answer;
        int resets;
    } cases[] = {
        {"복원", [](QDialog* alert) { child<QPushButton>(alert, QStringLiteral("confirmButton"))->click(); }, 1},
        {"취소", [](QDialog* alert) { child<QPushButton>(alert, QStringLiteral("cancelButton"))->click(); }, 0},
        {"Return", [](QDialog* alert) { QTest::keyClick(alert, Qt::Key_Return); }, 0},
        {"Escape", [](QDialog* alert) { QTest::keyClick(alert, Qt::Key_Escape); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A new scene for each answer starts the reset counter at zero and leaves no question or
        // sheet over from the case before.
        Sheets f;
        test::showOnScreen(f.host);
        f.scene.shell.setShowAppSettings(true);
        QDialog* sheet = f.dialog(SettingsPresentations::kAppSettings);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Set only after the settings sheet is exposed, since the alert is expected to take that
        // sheet, not the host window, as its parent.
        f.scene.settings.setShowResetEditingToolLayoutConfirmation(true);
        QDialog* alert = f.dialog(SettingsPresentations::kResetConfirmation);
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        EXPECT_EQ(alert->parentWidget(), sheet);
        EXPECT_EQ(child<QLabel>(alert, QStringLiteral("alertTitle"))->text(), QStringLiteral("수정 도구 처음 배치 복원"));
        EXPECT_EQ(child<QLabel>(alert, QStringLiteral("alertMessage"))->text(),
                  QStringLiteral("사용자가 만든 도구 폴더와 현재 배치가 사라지고 처음 배치로 돌아갑니다. "
                                 "변경한 도구 이름과 설명은 유지됩니다."));
        auto* cancel = child<QPushButton>(alert, QStringLiteral("cancelButton"));
        auto* restore = child<QPushButton>(alert, QStringLiteral("confirmButton"));
        EXPECT_EQ(cancel->text(), QStringLiteral("취소"));
        EXPECT_EQ(restore->text(), QStringLiteral("복원"));
        // Positions are compared only after the alert is exposed, when its layout has placed the
        // buttons.
        EXPECT_LT(cancel->geometry().right(), restore->geometry().left());
        // This is why the Return case expects no reset: Return presses the default button, and
        // that is the cancelling one.
        EXPECT_TRUE(cancel->isDefault());
        EXPECT_FALSE(restore->isDefault());
        // The expected red is derived from the button's own palette, so the check holds in a light
        // or a dark appearance. The next line makes sure that the colour sets the two buttons
        // apart.
        EXPECT_EQ(restore->palette().color(QPalette::ButtonText), standardColors::red(restore->palette()));
        EXPECT_NE(cancel->palette().color(QPalette::ButtonText), standardColors::red(cancel->palette()));

        c.answer(alert);
        // Runs whatever the answer left on the test queue. The next line then carries out pending
        // `deleteLater` calls, which would otherwise wait for a return to the event loop, so the
        // checks see the settled state.
        f.scene.t.queue().runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(f.scene.layoutResets, c.resets);
        EXPECT_FALSE(f.scene.settings.showResetEditingToolLayoutConfirmation());
        EXPECT_EQ(f.dialog(SettingsPresentations::kResetConfirmation), nullptr);
        // The sheet it sat on stays open.
        EXPECT_TRUE(f.scene.shell.showAppSettings());
    }
}

// --- Cards ----------------------------------------------------------------------------------------

// A card built on its own, shown so that its parts are made.
template <class Build>
std::unique_ptr<VLDeferredSettingsCard> shownCard(Build build) {
    // Takes ownership of the card that `build` returns. The card works on the scene's controller,
    // so callers declare the scene first; it is then destroyed after the card.
    std::unique_ptr<VLDeferredSettingsCard> card(build());
    card->show();
    // Parts added to a shown card appear on the next turn of the event loop.
    QCoreApplication::processEvents();
    return card;
}

// The scene has no church calendar by default, so this covers the card with its settings alone.
TEST(SettingsCardsTest, ChurchCalendarPickerFollowsTheVerseMode) {
    SettingsScene scene;
    auto card = shownCard([&scene] { return settingsCards::churchCalendarCard(scene.controller); });
    auto* kind = child<QComboBox>(card.get(), QStringLiteral("calendarReadingKindPicker"));
    auto* verse = child<settingsViews::SegmentedPicker>(card.get(), QStringLiteral("calendarVerseModePicker"));
    // `isVisible` is true only if every ancestor is shown too, so this check has meaning only
    // because `shownCard` has shown the card.
    EXPECT_FALSE(kind->isVisible());
    verse->segment(1)->click();
    // The click has to reach the stored setting as well as the picker's visibility; segment 1 is
    // the lectionary mode and segment 0 leaves it.
    EXPECT_EQ(scene.calendarHeader.churchCalendarSettings().verseMode, CCVerseMode::lectionary);
    EXPECT_TRUE(kind->isVisible());
    EXPECT_EQ(kind->count(), 4);
    EXPECT_EQ(kind->itemText(3), QStringLiteral("복음서"));
    verse->segment(0)->click();
    EXPECT_FALSE(kind->isVisible());
    // Without calendar data nothing but the controls and the restore button shows.
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("calendarStatusLine")), nullptr);
    EXPECT_NE(card->findChild<QPushButton*>(QStringLiteral("calendarRestoreDefaultsButton")), nullptr);
}

TEST(SettingsCardsTest, BodyLayoutShowsTheProseControlsOnlyForProse) {
    SettingsScene scene;
    auto card = shownCard([&scene] { return settingsCards::bibleBodyCard(scene.controller); });
    // Both widgets are found while still hidden, and the same pointers serve for the whole test,
    // so the card must show and hide these parts rather than make them anew.
    QWidget* prose = child(card.get(), QStringLiteral("proseSection"));
    QWidget* numbers = child(card.get(), QStringLiteral("verseNumberRow"));
    EXPECT_FALSE(prose->isVisible());
    child<settingsViews::SegmentedPicker>(card.get(), QStringLiteral("bodyStylePicker"))->segment(1)->click();
    EXPECT_EQ(scene.display.bibleBodyDisplayStyleRawValue(), QStringLiteral("줄글"));
    EXPECT_TRUE(prose->isVisible());
    EXPECT_TRUE(numbers->isVisible());
    // The number row was visible just before, so the box starts checked and this click clears it.
    // The sample text then has no verse numbers in it.
    child<QCheckBox>(card.get(), QStringLiteral("proseVerseNumbersCheckbox"))->click();
    EXPECT_FALSE(numbers->isVisible());
    EXPECT_EQ(labelText(card.get(), QStringLiteral("bodyExample")),
              QStringLiteral("하나님이 세상을 이처럼 사랑하사 하나님이 그 아들을 세상에 보내신 것은"));
    // Only the verse-number style picker asks for the preview itself.
    EXPECT_EQ(scene.previewRefreshes, 0);
    // Checks the box again to bring the number row back before its picker is used.
    child<QCheckBox>(card.get(), QStringLiteral("proseVerseNumbersCheckbox"))->click();
    child<settingsViews::SegmentedPicker>(card.get(), QStringLiteral("verseNumberStylePicker"))->segment(2)->click();
    // The third segment stores the raw text "16", and the preview count goes from 0 to 1 with this
    // single click.
    EXPECT_EQ(scene.display.bibleContinuousVerseNumberStyleRawValue(), QStringLiteral("16"));
    EXPECT_EQ(scene.previewRefreshes, 1);
}

// Typing goes through the editor's limits; text that is no number shows the stored value
// again; the message gives way to the hint after an edit, and a failure shows in red.
TEST(SettingsCardsTest, SermonStyleEditorsAndMessage) {
    // The default locale decides how typed numbers are read, and the Korean one groups thousands
    // with a comma, which the "1,000" row below needs. The setting is global to the process, so
    // the last line of the test sets the C locale for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    SettingsScene scene;
    auto card = shownCard([&scene] { return settingsCards::sermonDefaultStyleCard(scene.controller); });
    QLineEdit* size = child<SettingsNumberEditor>(card.get(), QStringLiteral("sermonFontSize"))->field();
    QLabel* message = child<QLabel>(card.get(), QStringLiteral("sermonStyleMessage"));
    EXPECT_EQ(size->text(), QStringLiteral("11"));
    EXPECT_EQ(message->text(), QStringLiteral("숫자 칸을 눌러 직접 입력할 수도 있습니다."));

    child<QPushButton>(card.get(), QStringLiteral("sermonStyleSaveButton"))->click();
    EXPECT_EQ(message->text(), QStringLiteral("내 설정으로 저장했습니다."));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), viewParts::green(message->palette()));

    // The rows build on each other. "5" is under the lower limit and becomes 8; "nan" is no
    // number, so the 8 stored by the first row returns; "1,000" is read as 1000 and is cut to the
    // upper limit of 72. Reordering them changes what the "nan" row should show.
    for (const auto& [typed, shown] : {std::pair{"5", "8"}, std::pair{"nan", "8"}, std::pair{"1,000", "72"}}) {
        size->setText(QString::fromUtf8(typed));
        // `setText` does not emit `editingFinished`, so the signal is sent by hand, as when the
        // user presses Return or leaves the field.
        Q_EMIT size->editingFinished();
        EXPECT_EQ(size->text(), QString::fromUtf8(shown)) << typed;
    }
    EXPECT_EQ(scene.display.sermonDefaultFontSize(), 72);
    // The message read as saved before the typing, so the hint's return comes from the edits.
    EXPECT_EQ(message->text(), QStringLiteral("숫자 칸을 눌러 직접 입력할 수도 있습니다."));

    // Puts the failure text straight into the state, so no save has to fail for the colour to be
    // checked.
    scene.settings.setSermonDefaultStyleSettingsMessage(SermonDefaultStyleSettings::kSaveFailed);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), standardColors::red(message->palette()));
    EXPECT_EQ(labelText(card.get(), QStringLiteral("sermonFontSample")), QStringLiteral("가나다라마바사  ABC  123"));
    QLocale::setDefault(QLocale::c());
}

TEST(SettingsCardsTest, HeaderSizeButtonsAndPackCardInTestMode) {
    SettingsScene scene;
    auto card = shownCard([&scene] { return settingsCards::headerReadingCard(scene.controller); });
    auto* smaller = child<QPushButton>(card.get(), QStringLiteral("headerSizeDecreaseButton"));
    auto* reset = child<QPushButton>(card.get(), QStringLiteral("headerSizeResetButton"));
    // Nothing to reset while the size is still at its default of 15 pt.
    EXPECT_FALSE(reset->isEnabled());
    // Two clicks bring 15 pt down to 13 pt, and there the button turns itself off, which makes 13
    // pt the smallest size.
    smaller->click();
    smaller->click();
    EXPECT_EQ(labelText(card.get(), QStringLiteral("headerSizeValue")), QStringLiteral("13 pt"));
    EXPECT_FALSE(smaller->isEnabled());
    reset->click();
    EXPECT_EQ(labelText(card.get(), QStringLiteral("headerSizeValue")), QStringLiteral("15 pt"));

    test::TestServices::Options options;
    // The environment goes in through the constructor, so it must be filled before the second
    // scene is made.
    options.environment.insert(QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1"));
    SettingsScene testing(options);
    PagesBaseResourceSettingsView pack(PagesBaseResourceSettings::Services{
        &testing.t.filePanels(), &testing.biblePackNotifications, testing.t.root(), true});
    EXPECT_FALSE(pack.importButton()->isEnabled());
    EXPECT_EQ(pack.importButton()->text(), QStringLiteral("오르벨 팩 가져오기…"));
    EXPECT_TRUE(pack.progress()->isHidden());
}

// --- Dark appearance --------------------------------------------------------------------------------

// How far apart two colours are in lightness, 0 to 255.
int lightnessGap(const QColor& a, const QColor& b) {
    // `QColor::lightness` is the HSL value, midway between the largest and smallest channel, so a
    // difference in hue alone counts for nothing.
    return std::abs(a.lightness() - b.lightness());
}

// The settings cards under the program's style and a dark desktop palette: the check boxes and
// the number fields show their outline against the card and their own ground, not only while
// focused, and "표시" is a switch whose track shows while it is off.
TEST(SettingsCardsTest, ControlsShowTheirOutlineInADarkAppearance) {
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    const QColor ground(0x31, 0x36, 0x3B), base(0x23, 0x26, 0x29), text(0xEF, 0xF0, 0xF1);
    // Both groups are set so that the colours are the same whether or not the test window is the
    // active one when the picture is taken.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, ground);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(0x3B, 0x40, 0x45));
        dark.setColor(group, QPalette::ButtonText, text);
    }
    // The application takes ownership of the style object, so nothing here deletes it.
    QApplication::setStyle(new ProgramStyle);
    QApplication::setPalette(dark);
    {
        // The inner block destroys the scene and all widgets before the palette and style are put
        // back. Within it, `host` is declared after `scene`, so the cards go while the controller
        // they use still exists.
        SettingsScene scene;
        QWidget host;
        host.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&host);
        // The card functions return plain pointers; adding the cards to the host's layout makes
        // the host their parent and owner.
        VLDeferredSettingsCard* calendar = settingsCards::churchCalendarCard(scene.controller);
        VLDeferredSettingsCard* reference = settingsCards::bibleReferenceCard(scene.controller);
        VLDeferredSettingsCard* style = settingsCards::sermonDefaultStyleCard(scene.controller);
        for (QWidget* card : {static_cast<QWidget*>(calendar), static_cast<QWidget*>(reference),
                              static_cast<QWidget*>(style)})
            column->addWidget(card);
        host.resize(900, 700);
        host.show();
        QCoreApplication::processEvents();
        const QImage picture = host.grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        // Reads the colour at a point given in the widget's own coordinates. The point is mapped
        // to the host and then scaled, because the picture is in device pixels: at a ratio of 2,
        // host point (10, 20) is picture pixel (20, 40).
        const auto pixel = [&](const QWidget* widget, QPoint at) {
            const QPoint point = widget->mapTo(&host, at);
            return picture.pixelColor(qRound(point.x() * ratio), qRound(point.y() * ratio));
        };

        auto* box = child<QCheckBox>(reference, QStringLiteral("referenceTranslationCheckbox"));
        ASSERT_NE(box, nullptr);
        // A focused box could pass by its focus colours alone, so the measurement counts only
        // without focus.
        ASSERT_FALSE(box->hasFocus());
        QStyleOptionButton option;
        option.initFrom(box);
        // The style decides where the indicator sits inside the check box, so its rectangle is
        // asked for instead of assumed. The middle of its left side gives the outline, and its
        // centre gives the fill.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QColor boxEdge = pixel(box, QPoint(indicator.left(), indicator.center().y()));
        const QColor boxGround = pixel(box, indicator.center());
        // The card's ground has a lightness of (59 + 49) / 2 = 54, so the edge must be at least 94
        // or at most 14. The Base colour has 38, only 16 away, so a box filled with it but drawn
        // without an outline would fail.
        EXPECT_GE(lightnessGap(boxEdge, ground), 40) << boxEdge.name().toStdString();
        EXPECT_GE(lightnessGap(boxEdge, boxGround), 40) << boxEdge.name().toStdString();

        QLineEdit* field = child<SettingsNumberEditor>(style, QStringLiteral("sermonFontSize"))->field();
        // The leftmost pixel halfway down lies on the frame; the point 3 pixels in from the top
        // left corner lies inside the frame.
        const QColor fieldEdge = pixel(field, QPoint(0, field->height() / 2));
        const QColor fieldGround = pixel(field, QPoint(3, 3));
        EXPECT_GE(lightnessGap(fieldEdge, ground), 40) << fieldEdge.name().toStdString();
        EXPECT_GE(lightnessGap(fieldEdge, fieldGround), 40) << fieldEdge.name().toStdString();

        // `qobject_cast` gives null for a plain check box and for null itself, so the assertion
        // below catches both a missing control and one that is not a switch.
        auto* shown =
            qobject_cast<SwitchToggle*>(child<QCheckBox>(calendar, QStringLiteral("calendarEnabledToggle")));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QStringLiteral("표시"));
        const bool wasOn = shown->isChecked();
        // The outline is checked in the off state, so a switch that starts on is turned off first.
        if (wasOn) shown->click();
        QCoreApplication::processEvents();
        // The host's picture was taken before any click, so the switch is grabbed anew. This
        // picture starts at the switch's own corner, so the track's coordinates need only the
        // scaling.
        const QImage off = shown->grab().toImage();
        const QRect track = shown->trackRect();
        const QColor trackEdge =
            off.pixelColor(qRound(track.left() * ratio), qRound(track.center().y() * ratio));
        EXPECT_GE(lightnessGap(trackEdge, ground), 40) << trackEdge.name().toStdString();
        // The switch is off at this point whatever its first state was, so one click must leave
        // the stored setting on.
        shown->click();
        EXPECT_TRUE(scene.calendarHeader.churchCalendarSettings().isEnabled);
    }
    QApplication::setPalette(saved);
    // `setStyle` deletes the application style it replaces, so the earlier one cannot be handed
    // back and a new one is made by name.
    QApplication::setStyle(QStringLiteral("fusion"));
}

}  // namespace
}  // namespace vm
