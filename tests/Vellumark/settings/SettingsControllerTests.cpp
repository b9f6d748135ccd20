/*
 * Checks the settings controller: the accessibility permission, the diagnostics copy, the header
 * reading size, the church calendar and the example texts. The actions run on a scene whose
 * desktop, clipboard and trust answers are set by the test, and their effect is read back from the
 * state slices, the status line or the preference store. The card texts, calendar lines and
 * examples are static functions of what they are given, so they are called directly with the state
 * or snapshot. Most tests walk a table of cases, and where rows could affect one another each row
 * gets a scene of its own.
 */
#include <gtest/gtest.h>

#include "DividaRazaderoRav/CCLectionary.h"
#include "Vellumark/pages/PagesBridge.h"
#include "tests/Vellumark/settings/SettingsScene.h"

namespace vm {
namespace {

using test::SettingsScene;

const QString kTestMode = QStringLiteral("VELLUMARK_TESTING");

// --- Permission -----------------------------------------------------------------------------------

// Opening the accessibility list refreshes the trust first, then says what the desktop did; the
// desktop is asked for exactly that list.
TEST(SettingsPermissionTest, OpeningTheListReportsWhatTheDesktopDid) {
    const struct {
        const char* name;
        bool accepts;
        bool hasOpener;
        QString status;
    } cases[] = {
        {"the list came up", true, true, QStringLiteral("손쉬운 사용에서 Vellumark를 허용한 뒤 앱으로 돌아오세요.")},
        {"the desktop refused", false, true, QStringLiteral("❌ 시스템 설정을 열지 못했습니다.")},
        {"no way to open it", true, false, QStringLiteral("❌ 시스템 설정을 열지 못했습니다.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsScene scene;
        scene.t.settingsOpener().accepts = c.accepts;
        // The opener is taken away after the scene is built, so the controller has to find it
        // missing at the time of the call.
        if (!c.hasOpener) scene.t.services().desktop.settingsOpener = nullptr;
        // The shell starts out trusted while the system's answer is no. Seeing false afterwards
        // proves that the trust was asked for again, which must happen even when the list can't be
        // opened.
        scene.shell.setIsAccessibilityTrusted(true);
        scene.trusted = false;
        scene.controller.openAccessibilitySettings();
        EXPECT_FALSE(scene.shell.isAccessibilityTrusted());
        EXPECT_EQ(scene.status.status(), c.status);
        const QList<QUrl> asked{QUrl(
            QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"))};
        // A desktop that refuses has still been asked, so its row expects the address too. The
        // list is empty just where there was no opener to ask.
        EXPECT_EQ(scene.t.settingsOpener().opened, c.hasOpener ? asked : QList<QUrl>{});
    }
}

// Showing a sheet checks the trust only outside test mode; the re-check buttons always ask.
TEST(SettingsPermissionTest, ShowingChecksOnlyOutsideTestModeAndTheButtonsAlways) {
    for (bool testing : {false, true}) {
        SCOPED_TRACE(testing ? "test mode" : "normal run");
        test::TestServices::Options options;
        if (testing) options.environment.insert(kTestMode, QStringLiteral("1"));
        SettingsScene scene(options);
        // The system would say yes in both runs, while the shell still starts untrusted. In test
        // mode the showing must leave it so, and the explicit check right after turns it on.
        scene.trusted = true;
        scene.controller.refreshAccessibilityTrustOnShowing();
        EXPECT_EQ(scene.shell.isAccessibilityTrusted(), !testing);
        scene.controller.recheckAccessibilityTrust();
        EXPECT_TRUE(scene.shell.isAccessibilityTrusted());
    }
    // Both texts depend on the flag alone. One is checked for the granted state and the other for
    // the missing one.
    EXPECT_EQ(SettingsController::permissionCardSubtitle(true),
              QStringLiteral("접근성 권한이 허용되어 Pages 연결 기능을 사용할 수 있습니다."));
    EXPECT_EQ(SettingsController::permissionCardDetail(false),
              QStringLiteral("설정에서 Vellumark 스위치를 켠 뒤 ‘다시 확인’을 눌러 주세요."));
}

// --- Diagnostics ----------------------------------------------------------------------------------

// The copy puts the export text alone on the clipboard and says so only when the clipboard took
// it; while a Pages operation holds the gate it is refused, so no paste can pick it up.
TEST(SettingsDiagnosticsTest, CopyReportsTheClipboardsAnswer) {
    const QString before = QStringLiteral("사용자의 클립보드");
    // In the two failing rows the clipboard must still hold the user's own text. The gate row
    // begins an operation and never ends it, so the gate is still held when the copy is tried.
    // Clearing first is not a failure: the export is then its header alone, and that is copied.
    const struct {
        const char* name;
        std::function<void(SettingsScene&)> arrange;
        QString status;
        bool written;
        bool headerOnly;
    } cases[] = {
        {"written", [](SettingsScene&) {}, SettingsController::kDiagnosticsCopied, true, false},
        {"the clipboard refuses", [](SettingsScene& s) { s.t.pasteboard().failNextWrites(1); },
         QStringLiteral("❌ 문제 해결 기록을 복사하지 못했습니다."), false, false},
        {"a Pages operation runs",
         [](SettingsScene& s) { ASSERT_TRUE(s.t.services().pagesBridge->operationGate().begin()); },
         QStringLiteral("❌ 다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 복사하세요."), false, false},
        {"cleared first", [](SettingsScene& s) { s.controller.clearDiagnostics(); },
         SettingsController::kDiagnosticsCopied, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsScene scene;
        // One record, so that an export longer than its header can be told from an empty one.
        scene.t.diagnostics().record(DiagnosticsStore::Category::pages, DiagnosticsStore::Code::success);
        scene.t.pasteboard().setStringFromElsewhere(before);
        // Runs after the record and the clipboard text are in place, since clearing has to find a
        // record to remove.
        c.arrange(scene);
        // Taken after the row's arrangement and before the copy, so it is the text the copy should
        // have put on the clipboard.
        const QString exported = scene.t.diagnostics().exportText();
        scene.controller.copyDiagnostics();
        EXPECT_EQ(scene.status.status(), c.status);
        EXPECT_EQ(scene.t.pasteboard().string(), c.written ? exported : before);
        EXPECT_EQ(exported == DiagnosticsStore::kExportHeader, c.headerOnly);
    }
}

TEST(SettingsDiagnosticsTest, ClearEmptiesTheLogAndSaysSo) {
    SettingsScene scene;
    scene.t.diagnostics().record(DiagnosticsStore::Category::ai, DiagnosticsStore::Code::failure);
    scene.controller.clearDiagnostics();
    EXPECT_TRUE(scene.t.diagnostics().records().isEmpty());
    EXPECT_EQ(scene.status.status(), QStringLiteral("문제 해결 기록을 지웠습니다."));
}

// --- Header reading size --------------------------------------------------------------------------

TEST(SettingsHeaderSizeTest, ButtonsFollowTheBoundsAndTheDefault) {
    // The size runs from 13 to 24 with 15 as the default, and each button is off just where it
    // would change nothing: decrease at 13, increase at 24, reset at 15. The text drops a fraction
    // instead of rounding it, so 16.7 reads as 16 pt.
    const struct {
        double size;
        bool decrease, increase, reset;
        QString text;
    } cases[] = {
        {13, false, true, true, QStringLiteral("13 pt")},  {14, true, true, true, QStringLiteral("14 pt")},
        {15, true, true, false, QStringLiteral("15 pt")},  {24, true, false, true, QStringLiteral("24 pt")},
        {16.7, true, true, true, QStringLiteral("16 pt")},
    };
    // One scene serves all rows, as each sets the size it needs before anything is read.
    SettingsScene scene;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        scene.calendarHeader.setHeaderTopReadingFontSize(c.size);
        EXPECT_EQ(scene.controller.canDecreaseHeaderTopReadingFontSize(), c.decrease);
        EXPECT_EQ(scene.controller.canIncreaseHeaderTopReadingFontSize(), c.increase);
        EXPECT_EQ(scene.controller.canResetHeaderTopReadingFontSize(), c.reset);
        EXPECT_EQ(scene.controller.headerTopReadingFontSizeText(), c.text);
    }
}

TEST(SettingsHeaderSizeTest, StepsStoreTheNormalisedSizeAndResetRemovesIt) {
    SettingsScene scene;
    PreferenceStore& preferences = scene.t.preferences();
    // One below the upper bound, so that a single step reaches 24 and turns the increase button
    // off.
    scene.calendarHeader.setHeaderTopReadingFontSize(23);
    scene.controller.stepHeaderTopReadingFontSize(1);
    EXPECT_EQ(scene.calendarHeader.headerTopReadingFontSize(), 24);
    // Read from the store itself and not through the slice, to show that the step was also kept as
    // a preference.
    EXPECT_EQ(preferences.doubleValue(CalendarHeaderState::kTopReadingFontSizeKey), 24.0);
    EXPECT_FALSE(scene.controller.canIncreaseHeaderTopReadingFontSize());
    // A stored fraction is rounded on the way: 13.4 − 1 is 12.4, which becomes 13.
    scene.calendarHeader.setHeaderTopReadingFontSize(13.4);
    scene.controller.stepHeaderTopReadingFontSize(-1);
    EXPECT_EQ(preferences.doubleValue(CalendarHeaderState::kTopReadingFontSizeKey), 13.0);

    scene.controller.resetHeaderTopReadingFontSize();
    // Reset takes the key away instead of writing 15. The slice then falls back to its default,
    // which is where the 15 below comes from.
    EXPECT_FALSE(preferences.contains(CalendarHeaderState::kTopReadingFontSizeKey));
    EXPECT_EQ(scene.calendarHeader.headerTopReadingFontSize(), 15);
}

// --- Church calendar ------------------------------------------------------------------------------

TEST(SettingsChurchCalendarTest, EachControlWritesTheWholeValueBack) {
    SettingsScene scene;
    QStringList changes;
    // Collects one entry for each change the slice reports, to count the writes.
    QObject::connect(&scene.calendarHeader, &StateSlice::changed, [&changes](const QString& f) { changes << f; });
    // The function edits the settings in place, and the two fields set here go back as a single
    // write.
    scene.controller.updateChurchCalendarSettings([](CCSettings& s) {
        s.verseMode = CCVerseMode::lectionary;
        s.readingKind = CCReadingKind::gospel;
    });
    scene.controller.setChurchCalendarObservanceImportant(QStringLiteral("a"), true);
    scene.controller.setChurchCalendarObservanceImportant(QStringLiteral("b"), true);
    // Turning a off again must leave b in the set, which holds because each call starts from the
    // value the one before it wrote.
    scene.controller.setChurchCalendarObservanceImportant(QStringLiteral("a"), false);
    CCSettings settings = scene.calendarHeader.churchCalendarSettings();
    EXPECT_EQ(settings.importantIDs, (std::set<QString>{QStringLiteral("b")}));
    // One write for the two modes and one for each of the three marks. Five would mean that the
    // fields of the first update were written separately.
    EXPECT_EQ(changes.size(), 4);

    // The defaults come back and nothing else moves.
    scene.controller.updateChurchCalendarSettings([](CCSettings& s) { s.restoreImportantDefaults(); });
    // Read again because settings is a copy and does not follow the update.
    settings = scene.calendarHeader.churchCalendarSettings();
    EXPECT_EQ(settings.importantIDs, CCImportantObservance::defaultIDs());
    EXPECT_EQ(settings.verseMode, CCVerseMode::lectionary);
    EXPECT_EQ(settings.readingKind, CCReadingKind::gospel);
}

// The reading lines follow the settings' verse mode, not the snapshot; the line above them
// names the Sunday unless the year's data are still prepared.
TEST(SettingsChurchCalendarTest, LinesAndVisibility) {
    // A snapshot filled in by hand is enough here, since the functions under test take everything
    // they need as arguments.
    CCSnapshot snapshot;
    snapshot.sunday = {2026, 3, 8};
    snapshot.color = CCLiturgicalColor::purple;
    snapshot.dataStatus = CCDataStatus::available;
    snapshot.reading.originalNotation = QStringLiteral("요 3:1-17");
    // Left as constructed: its verse mode is not the lectionary one, so the reading controls are
    // hidden.
    CCSettings existing;
    CCSettings lectionary;
    lectionary.verseMode = CCVerseMode::lectionary;

    // Month and day are padded to two digits, so 2026, 3, 8 reads 2026.03.08.
    EXPECT_EQ(SettingsController::churchCalendarStatusLine(snapshot), QStringLiteral("다가오는 주일 2026.03.08 · 보라색"));
    EXPECT_FALSE(SettingsController::showsLectionaryControls(existing));
    EXPECT_TRUE(SettingsController::showsLectionaryControls(lectionary));

    // The alternative notation comes first, then the original, then nothing. The first row has a
    // notation to show and still gives none, because the mode is decided before the snapshot is
    // looked at. The settings are held by reference, so the two objects above must outlive the
    // table.
    const struct {
        const char* name;
        const CCSettings& settings;
        std::optional<QString> original, alternative, shown;
    } cases[] = {
        {"existing mode hides the reading", existing, QStringLiteral("요 3:1-17"), std::nullopt, std::nullopt},
        {"the original notation", lectionary, QStringLiteral("요 3:1-17"), std::nullopt, QStringLiteral("요 3:1-17")},
        {"the alternative wins", lectionary, QStringLiteral("요 3:1-17"), QStringLiteral("요 3:14-21"),
         QStringLiteral("요 3:14-21")},
        {"no notation at all", lectionary, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        snapshot.reading.originalNotation = c.original;
        snapshot.reading.selectedAlternativeNotation = c.alternative;
        EXPECT_EQ(SettingsController::churchCalendarReadingNotation(c.settings, snapshot), c.shown);
    }

    // The date and colour are still filled in, yet the line shows neither: this status replaces it
    // as a whole.
    snapshot.dataStatus = CCDataStatus::yearPreparing;
    EXPECT_EQ(SettingsController::churchCalendarStatusLine(snapshot), QStringLiteral("해당 연도 교회력 준비 중"));
}

// --- Examples -------------------------------------------------------------------------------------

TEST(SettingsExamplesTest, ReferenceTitleExample) {
    // The style is a raw text, so a stored value may be one the code doesn't know. The last row
    // has such a value and gets the same title as the full-name style. The translation flag adds
    // or removes the part before the dot in either style.
    const struct {
        QString style;
        bool translation;
        QString example;
    } cases[] = {
        {QStringLiteral("전체 이름"), true, QStringLiteral("[개역개정 · 창세기 12장 2절 ~ 6절]")},
        {QStringLiteral("전체 이름"), false, QStringLiteral("[창세기 12장 2절 ~ 6절]")},
        {QStringLiteral("줄임말"), true, QStringLiteral("[개역개정 · 창12:2-6]")},
        {QStringLiteral("줄임말"), false, QStringLiteral("[창12:2-6]")},
        {QStringLiteral("짧게"), true, QStringLiteral("[개역개정 · 창세기 12장 2절 ~ 6절]")},
    };
    SettingsScene scene;
    // Before any setting is written, the title has the full name and the translation.
    EXPECT_EQ(SettingsController::bibleReferenceSettingsExample(scene.display),
              QStringLiteral("[개역개정 · 창세기 12장 2절 ~ 6절]"));
    for (const auto& c : cases) {
        scene.display.setBibleReferenceDisplayStyleRawValue(c.style);
        scene.display.setBibleReferenceIncludesTranslation(c.translation);
        EXPECT_EQ(SettingsController::bibleReferenceSettingsExample(scene.display), c.example);
    }
}

// The example shows two verses. As a list they stand on separate lines, numbered \"16.\" and
// \"17.\"; as running text a space joins them.
TEST(SettingsExamplesTest, BodyLayoutExample) {
    const QString list =
        QStringLiteral("16. 하나님이 세상을 이처럼 사랑하사\n17. 하나님이 그 아들을 세상에 보내신 것은");
    // Unknown raw values fall back here too: the body style 산문 gives the list, and the number
    // style 제16절 gives the form of 16절. With numbers turned off the number style has no effect, so
    // the third row has plain text although a style is set.
    const struct {
        QString body;
        bool numbers;
        QString style;
        QString example;
    } cases[] = {
        {QStringLiteral("절별 목록"), true, QStringLiteral("16."), list},
        {QStringLiteral("산문"), true, QStringLiteral("16."), list},
        {QStringLiteral("줄글"), false, QStringLiteral("16절"),
         QStringLiteral("하나님이 세상을 이처럼 사랑하사 하나님이 그 아들을 세상에 보내신 것은")},
        {QStringLiteral("줄글"), true, QStringLiteral("16절"),
         QStringLiteral("16절 하나님이 세상을 이처럼 사랑하사 17절 하나님이 그 아들을 세상에 보내신 것은")},
        {QStringLiteral("줄글"), true, QStringLiteral("16."),
         QStringLiteral("16. 하나님이 세상을 이처럼 사랑하사 17. 하나님이 그 아들을 세상에 보내신 것은")},
        {QStringLiteral("줄글"), true, QStringLiteral("16"),
         QStringLiteral("16 하나님이 세상을 이처럼 사랑하사 17 하나님이 그 아들을 세상에 보내신 것은")},
        {QStringLiteral("줄글"), true, QStringLiteral("제16절"),
         QStringLiteral("16절 하나님이 세상을 이처럼 사랑하사 17절 하나님이 그 아들을 세상에 보내신 것은")},
    };
    SettingsScene scene;
    // A new scene gives the list form, the same result as an unknown body style.
    EXPECT_EQ(SettingsController::bibleBodyDisplaySettingsExample(scene.display), list);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " " + c.style.toStdString());
        // All three settings are written for each row, so nothing is left over from the row before
        // in the shared scene.
        scene.display.setBibleBodyDisplayStyleRawValue(c.body);
        scene.display.setBibleContinuousTextShowsVerseNumbers(c.numbers);
        scene.display.setBibleContinuousVerseNumberStyleRawValue(c.style);
        EXPECT_EQ(SettingsController::bibleBodyDisplaySettingsExample(scene.display), c.example);
    }
}

}  // namespace
}  // namespace vm
