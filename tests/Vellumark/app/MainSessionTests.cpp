#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <cmath>

#include "Vellumark/app/MainSession.h"
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "platform/core/Files.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

namespace vm {
namespace {

// A session that records its named steps, to check their order.
class RecordingSession : public MainSession {
public:
    using MainSession::MainSession;
    QStringList steps;
    // The service the next pack install brings, and how often one was built.
    std::optional<SharedSermonDataService> nextSermonData;
    int sermonDataBuilds = 0;

protected:
#define RECORD(step)                    \
    void step() override {              \
        steps << QStringLiteral(#step); \
        MainSession::step();            \
    }
    RECORD(loadChurchCalendarSettings)
    RECORD(createChurchCalendar)
    RECORD(createDoctrineDiscipline)
    RECORD(createLibraryStore)
    RECORD(loadTemplateProductivity)
    RECORD(loadEditingToolLayout)
    RECORD(loadAIExecutionMode)
    RECORD(loadAIPromptStore)
    RECORD(determineActiveBasePack)
    RECORD(computeAvailableBibleTranslations)
    RECORD(loadHeaderBibleReading)
    RECORD(loadHeaderTopReadingFontSize)
    RECORD(prepareInstalledFonts)
    RECORD(loadLibrary)
    RECORD(prepareAIHistoryForLaunch)
    RECORD(restoreSermonTemplateSelections)
    RECORD(selectFirstToolFolder)
    RECORD(prepareInitialSermonResources)
    RECORD(refreshHeaderBibleVerseTranslation)
    RECORD(clearTemplateCaptureToken)
    RECORD(cancelAIRequest)
    RECORD(cancelAllSermonResourcePreparation)
    RECORD(cancelChurchCalendarRefreshTask)
    RECORD(refreshChurchCalendarSnapshot)
    RECORD(saveChurchCalendarSettings)
    RECORD(refreshAfterBiblePackImport)
    RECORD(applyAIHistoryPolicy)
    RECORD(refreshVisibleBiblePreviewAfterDisplaySettingChange)
#undef RECORD
protected:
    SharedSermonDataService makeSharedSermonData() override {
        ++sermonDataBuilds;
        return nextSermonData ? *nextSermonData : MainSession::makeSharedSermonData();
    }
    bool checkAccessibilityTrust() override {
        steps << QStringLiteral("checkAccessibilityTrust");
        return MainSession::checkAccessibilityTrust();
    }
};

class MainSessionTest : public ::testing::Test {
protected:
    explicit MainSessionTest(test::TestServices::Options options = {}) : t(std::move(options)) {}

    std::unique_ptr<RecordingSession> makeSession() {
        auto session = std::make_unique<RecordingSession>(t.services(), notifications, events);
        session->load();
        return session;
    }

    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
};

TEST_F(MainSessionTest, LoadsInTheFixedOrderWithoutWriting) {
    auto session = makeSession();
    EXPECT_EQ(
        session->steps,
        (QStringList{"loadChurchCalendarSettings", "createLibraryStore", "loadTemplateProductivity",
                     "loadEditingToolLayout", "loadAIExecutionMode", "loadAIPromptStore", "determineActiveBasePack",
                     "computeAvailableBibleTranslations", "loadHeaderBibleReading", "determineActiveBasePack",
                     "computeAvailableBibleTranslations", "loadHeaderTopReadingFontSize", "createChurchCalendar",
                     "createDoctrineDiscipline"}));
    EXPECT_TRUE(t.preferences().keys().isEmpty());
    // The defaults of an empty store.
    EXPECT_EQ(session->shell.mode(), MainMode::templates);
    EXPECT_EQ(session->status.status(), QStringLiteral("Vellumark 준비 완료"));
    EXPECT_EQ(session->editingTools.editingToolScope(), QStringLiteral("favorites"));
    EXPECT_EQ(session->calendarHeader.headerBibleTranslationRawValue(), QStringLiteral("개역한글"));
    EXPECT_EQ(session->aiEditing.aiModel(), QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(session->calendarHeader.headerTopReadingFontSize(), 15.0);
    EXPECT_TRUE(t.preferences().keys().isEmpty());
}

TEST_F(MainSessionTest, DoctrineIntegrationIsMadeOnceOverTheSupportFolderWithoutWriting) {
    auto session = makeSession();
    ASSERT_TRUE(session->doctrineDiscipline);
    const auto* integration = session->doctrineDiscipline.get();
    EXPECT_EQ(integration->packStore()->rootDirectory(),
              t.services().environment->applicationSupportDirectory() + QStringLiteral("/DoctrineDiscipline"));
    EXPECT_EQ(integration->packImportState().stateCase(), PagesDoctrinePackImportState::Case::idle);
    session->load();
    EXPECT_EQ(session->doctrineDiscipline.get(), integration);
    EXPECT_FALSE(QFileInfo::exists(integration->packStore()->rootDirectory()));
    EXPECT_TRUE(t.preferences().keys().isEmpty());
}

TEST_F(MainSessionTest, OnlyTheChatGPTRawValueSelectsThatExecutionMode) {
    const struct {
        std::optional<QString> stored;
        AIExecutionMode mode;
    } cases[] = {{std::nullopt, AIExecutionMode::api},
                 {QStringLiteral("API 자동"), AIExecutionMode::api},
                 {QStringLiteral("chatgpt 연동"), AIExecutionMode::api},
                 {QStringLiteral("ChatGPT 연동"), AIExecutionMode::chatGPT}};
    for (const auto& c : cases) {
        if (c.stored)
            t.preferences().setString(AIEditingState::kExecutionModeKey, *c.stored);
        else
            t.preferences().remove(AIEditingState::kExecutionModeKey);
        EXPECT_EQ(makeSession()->aiEditing.aiExecutionMode(), c.mode)
            << c.stored.value_or("absent").toStdString();
    }
}

TEST_F(MainSessionTest, StoredHeaderTextSizeIsRoundedAndClampedOnLoad) {
    t.preferences().setDouble(CalendarHeaderState::kTopReadingFontSizeKey, 30);
    EXPECT_EQ(makeSession()->calendarHeader.headerTopReadingFontSize(), 24.0);
}

TEST_F(MainSessionTest, AppearanceRunsItsStepsInOrderAndLoadsTheLibrary) {
    const QString library = QDir(t.services().environment->applicationSupportDirectory())
                                .filePath(QStringLiteral("TemplateLibrary.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(library).path()));
    const QByteArray json = R"([{"id":"6F1C2B9E-2D7B-4C55-9A51-1B2C3D4E5F60","name":"주일","templates":[]}])";
    ASSERT_TRUE(Files::writeAtomically(library, json).has_value());

    auto session = makeSession();
    session->steps.clear();
    t.desktop().setTrusted(true);
    session->handleAppearance();
    EXPECT_EQ(session->steps,
              (QStringList{"prepareInstalledFonts", "loadLibrary", "prepareAIHistoryForLaunch",
                           "restoreSermonTemplateSelections", "selectFirstToolFolder",
                           "prepareInitialSermonResources", "refreshHeaderBibleVerseTranslation",
                           "checkAccessibilityTrust", "refreshChurchCalendarSnapshot"}));
    ASSERT_EQ(session->templateLibrary.folders().size(), 1);
    EXPECT_EQ(session->templateLibrary.selectedFolderID(), session->templateLibrary.folders().first().id);
    EXPECT_FALSE(session->templateLibrary.libraryIssue());
    EXPECT_TRUE(session->shell.isAccessibilityTrusted());
    // The standard tool layout was loaded and its first folder is selected.
    ASSERT_EQ(session->editingTools.editingToolLayout().folders.size(), 7);
    EXPECT_EQ(session->editingTools.selectedToolFolderID(),
              session->editingTools.editingToolLayout().folders.first().id);
}

// The library is read through the template controller, so a file it cannot read leaves its
// reason in the status line and the diagnostics; closing the window drops a capture in flight.
TEST_F(MainSessionTest, TheLibraryLoadsThroughItsControllerAndClosingDropsACapture) {
    const QString library = QDir(t.services().environment->applicationSupportDirectory())
                                .filePath(QStringLiteral("TemplateLibrary.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(library).path()));
    ASSERT_TRUE(Files::writeAtomically(library, "{").has_value());
    auto session = makeSession();
    session->handleAppearance();
    const auto issue = session->templateLibrary.libraryIssue();
    ASSERT_TRUE(issue.has_value());
    EXPECT_TRUE(issue->startsWith(TemplateLibraryController::kLoadIssuePrefix));
    EXPECT_EQ(session->status.status(), QStringLiteral("❌ ") + *issue);
    ASSERT_FALSE(t.diagnostics().records().isEmpty());
    EXPECT_EQ(t.diagnostics().records().last().category, DiagnosticsStore::Category::storage);
    EXPECT_EQ(t.diagnostics().records().last().code, DiagnosticsStore::Code::failure);

    ASSERT_TRUE(QFile::remove(library));
    session->templateLibraryController.loadLibrary();
    ASSERT_FALSE(session->templateLibrary.libraryIssue().has_value());
    t.pages().addWindow({QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"),
                         QStringLiteral("인사 드립니다"), {0, 2}});
    session->templateLibraryController.saveTemplate(QStringLiteral("인사"));
    session->handleDisappearance();
    t.queue().runUntilIdle();
    EXPECT_TRUE(session->templateLibrary.folders().first().templates.isEmpty());
    EXPECT_EQ(session->status.status(), TemplateLibraryController::kCapturing);
    EXPECT_FALSE(session->templateLibrary.templateCaptureRequests.isCapturing());
}

TEST_F(MainSessionTest, OnboardingOpensUnlessTrustedAndHidden) {
    const struct {
        bool trusted;
        bool hide;
        bool onboarding;
    } cases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        t.desktop().setTrusted(c.trusted);
        t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, c.hide);
        auto session = makeSession();
        session->handleAppearance();
        EXPECT_EQ(session->shell.showOnboarding(), c.onboarding) << c.trusted << c.hide;
    }
}

// The cards reach the session's own operations: the tool layout reset reports in the status line,
// and the settings' messages live in their own slice.
TEST_F(MainSessionTest, SettingsCardsReachTheSessionsOperations) {
    auto session = makeSession();
    const SettingsContext& context = session->settingsController.context();
    context.resetEditingToolLayoutToStandard();
    EXPECT_EQ(session->status.status(), QStringLiteral("✅ 수정 도구의 폴더와 도구 배치를 처음 상태로 복원했습니다."));
    EXPECT_EQ(context.churchCalendar(), session->churchCalendar());
    EXPECT_EQ(context.headerBibleTranslation(), BibleTranslation::koreanRevised);
    t.desktop().setTrusted(false);
    session->settingsController.recheckAccessibilityTrust();
    EXPECT_FALSE(session->shell.isAccessibilityTrusted());
    EXPECT_FALSE(session->settings.sermonDefaultStyleSettingsMessage().has_value());
}

TEST_F(MainSessionTest, ObserversAreSilentUntilAppearanceEnds) {
    auto session = makeSession();
    session->calendarHeader.setHeaderTopReadingFontSize(18);
    session->aiEditing.setKeepAIHistory(true);
    EXPECT_FALSE(t.preferences().contains(CalendarHeaderState::kTopReadingFontSizeKey));
    session->handleAppearance();
    EXPECT_FALSE(session->steps.contains(QStringLiteral("applyAIHistoryPolicy")));

    const struct {
        double chosen;
        double stored;
    } sizes[] = {{12.4, 13}, {24.6, 24}, {15.5, 16}, {std::nan(""), 15}};
    for (const auto& c : sizes) {
        session->calendarHeader.setHeaderTopReadingFontSize(c.chosen);
        EXPECT_EQ(t.preferences().doubleValue(CalendarHeaderState::kTopReadingFontSizeKey), c.stored)
            << c.chosen;
    }
    session->aiEditing.setKeepAIHistory(false);
    session->bibleDisplay.setBibleBodyDisplayStyleRawValue(QStringLiteral("연속 본문"));
    t.preferences().setBool(BibleDisplayState::bibleContinuousTextShowsVerseNumbersKey, false);
    notifications.post(NotificationCenter::kBiblePackInstalled);
    EXPECT_EQ(
        session->steps.filter(QRegularExpression("^(apply|refreshVisible|refreshAfter)")),
        (QStringList{"applyAIHistoryPolicy", "refreshVisibleBiblePreviewAfterDisplaySettingChange",
                     "refreshVisibleBiblePreviewAfterDisplaySettingChange", "refreshAfterBiblePackImport"}));
}

TEST_F(MainSessionTest, HeaderTranslationChangeClearsOnlyThePendingCalendarRequest) {
    auto session = makeSession();
    session->handleAppearance();
    session->calendarHeader.setChurchCalendarReadingRequestID(QUuid::createUuid());
    session->calendarHeader.setHeaderBibleTranslationRequestID(QUuid::createUuid());
    session->steps.clear();
    session->calendarHeader.setHeaderBibleTranslationRawValue(QStringLiteral("새번역"));
    EXPECT_FALSE(session->calendarHeader.churchCalendarReadingRequestID());
    EXPECT_TRUE(session->calendarHeader.headerBibleTranslationRequestID());
    EXPECT_TRUE(session->steps.isEmpty());
}

TEST_F(MainSessionTest, SystemEventsRefreshTheCalendarAndActivationRechecksPermission) {
    t.desktop().setTrusted(true);
    t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
    auto session = makeSession();
    session->handleAppearance();
    ASSERT_FALSE(session->shell.showOnboarding());

    session->steps.clear();
    events.sendDidWake();
    events.sendClockChanged();
    events.sendBecameActive();
    EXPECT_EQ(session->steps, (QStringList{"refreshChurchCalendarSnapshot", "refreshChurchCalendarSnapshot",
                                           "checkAccessibilityTrust", "refreshChurchCalendarSnapshot"}));
    EXPECT_FALSE(session->shell.showOnboarding());

    // Without permission onboarding reopens, even when the person chose to hide it; a later
    // grant does not close it.
    t.desktop().setTrusted(false);
    events.sendBecameActive();
    EXPECT_TRUE(session->shell.showOnboarding());
    t.desktop().setTrusted(true);
    events.sendBecameActive();
    EXPECT_TRUE(session->shell.showOnboarding());
    EXPECT_TRUE(session->shell.isAccessibilityTrusted());
}

TEST_F(MainSessionTest, TemplateSearchCommandSwitchesModeThenFocusesLater) {
    auto session = makeSession();
    session->handleAppearance();
    session->shell.setMode(MainMode::editingTools);
    notifications.post(NotificationCenter::kFocusTemplateSearch);
    EXPECT_EQ(session->shell.mode(), MainMode::templates);
    EXPECT_EQ(session->status.status(), QStringLiteral("템플릿 검색 입력 준비"));
    EXPECT_FALSE(session->templateLibrary.templateSearchIsFocused());
    t.queue().runUntilIdle();
    EXPECT_TRUE(session->templateLibrary.templateSearchIsFocused());
}

TEST_F(MainSessionTest, DisappearanceRunsItsStepsAndNothingReachesTheSessionAfterwards) {
    auto session = makeSession();
    session->handleAppearance();
    session->busy.setIsAIRunning(true);
    session->calendarHeader.setChurchCalendarReadingRequestID(QUuid::createUuid());
    notifications.post(NotificationCenter::kFocusTemplateSearch);  // leaves a focus task queued
    session->steps.clear();
    session->handleDisappearance();
    EXPECT_EQ(session->steps,
              (QStringList{"clearTemplateCaptureToken", "cancelAIRequest",
                           "cancelAllSermonResourcePreparation", "cancelChurchCalendarRefreshTask"}));
    EXPECT_FALSE(session->calendarHeader.churchCalendarReadingRequestID());

    session->steps.clear();
    session->status.setStatus(QStringLiteral("닫힘"));
    events.sendBecameActive();
    notifications.post(NotificationCenter::kFocusTemplateSearch);
    session->calendarHeader.setHeaderTopReadingFontSize(20);
    t.queue().runUntilIdle();
    EXPECT_TRUE(session->steps.isEmpty());
    EXPECT_EQ(session->status.status(), QStringLiteral("닫힘"));
    EXPECT_FALSE(session->templateLibrary.templateSearchIsFocused());
    EXPECT_FALSE(t.preferences().contains(CalendarHeaderState::kTopReadingFontSizeKey));

    // A session destroyed with its task still queued is not reached either.
    auto other = makeSession();
    other->handleAppearance();
    notifications.post(NotificationCenter::kFocusTemplateSearch);
    other.reset();
    t.queue().runUntilIdle();
}

class TestModeSessionTest : public MainSessionTest {
protected:
    TestModeSessionTest()
        : MainSessionTest(test::TestServices::Options{
              true, {{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}}}) {}
};

// A settings file cut short: the session starts on defaults, the file is kept aside, the log
// has a storage failure and the status line says once where the file went.
class UnreadablePreferencesSessionTest : public MainSessionTest {
protected:
    static inline const QByteArray kTruncated = R"({"Vellumark.aiModel":{"string":"my-model"},"Vellu)";
    UnreadablePreferencesSessionTest()
        : MainSessionTest(test::TestServices::Options{false, {}, [](const QString& root) {
              QDir(root).mkpath(QStringLiteral("config/Vellumark"));
              QFile file(QDir(root).filePath(QStringLiteral("config/Vellumark/Vellumark.json")));
              if (file.open(QIODevice::WriteOnly)) file.write(kTruncated);
          }}) {}
};

TEST_F(UnreadablePreferencesSessionTest, StartsOnDefaultsAndSaysWhereTheFileWasKept) {
    const QString aside = QDir(t.root()).filePath(QStringLiteral("config/Vellumark/Vellumark.unreadable.json"));
    auto session = makeSession();
    QStringList statuses;
    QObject::connect(&session->status, &StateSlice::changed, [&] { statuses << session->status.status(); });
    session->handleAppearance();
    session->aiEditing.setAiModel(QStringLiteral("other-model"));
    t.queue().runUntilIdle();

    // Besides the library's reading and the ready line once it is in.
    statuses.removeAll(TemplateLibraryController::kReading);
    statuses.removeAll(StatusLine::kInitial);
    EXPECT_EQ(statuses, QStringList{MainSession::kPreferencesMovedAsideStatus.arg(aside)});
    EXPECT_EQ(session->status.status(), MainSession::kPreferencesMovedAsideStatus.arg(aside));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), kTruncated);
    const auto records = t.diagnostics().records();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first().category, DiagnosticsStore::Category::storage);
    EXPECT_EQ(records.first().code, DiagnosticsStore::Code::failure);
    EXPECT_EQ(PreferenceStore::openReadOnly(t.preferences().filePath())->stringValue(QStringLiteral("Vellumark.aiModel")),
              QStringLiteral("other-model"));
}

TEST_F(TestModeSessionTest, AppearanceSkipsFontsAndPermission) {
    ASSERT_TRUE(t.services().environment->isTesting());
    t.desktop().setTrusted(true);
    auto session = makeSession();
    session->handleAppearance();
    events.sendBecameActive();
    EXPECT_FALSE(session->steps.contains(QStringLiteral("prepareInstalledFonts")));
    EXPECT_FALSE(session->steps.contains(QStringLiteral("checkAccessibilityTrust")));
    EXPECT_FALSE(session->shell.isAccessibilityTrusted());
    EXPECT_FALSE(session->shell.showOnboarding());
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The road of a tool card's click through the session's own controllers: the tool is
// remembered, the selected text in Pages is rewritten with its formatting, and the person's
// clipboard comes back.
TEST_F(MainSessionTest, AToolRunRewritesTheSelectionInPages) {
    auto session = makeSession();
    t.pages().addWindow({QStringLiteral("설교.pages"),
                         QStringLiteral("file:///tmp/설교.pages"),
                         QStringLiteral("은혜  위에   은혜"),
                         {0, 0}});
    AttributedString content;
    content.append(QStringLiteral("은혜  위에   은혜"), {{attr::font, styled::defaultRTFFont()}});
    content.addAttribute(attr::foregroundColor, Color::srgb(1, 0, 0), {0, 6});
    t.pages().setContent(content);
    t.pages().setSelection({0, 11});
    t.pasteboard().setStringFromElsewhere(QStringLiteral("사용자 클립보드"));

    const QString id = ToolPalette::toolID(LocalEditingTool::collapseSpaces);
    session->toolLayout.rememberToolSelection(id);
    session->localToolRunner.runLocalTool(LocalEditingTool::collapseSpaces);
    t.queue().runUntilIdle();

    EXPECT_EQ(session->status.status(), QStringLiteral("✅ 중복 공백 정리 완료"));
    EXPECT_EQ(t.pages().text(), QStringLiteral("은혜 위에 은혜"));
    EXPECT_NE(t.pages().content().attributeAt(attr::foregroundColor, 0), nullptr);
    EXPECT_EQ(t.pages().content().attributeAt(attr::foregroundColor, 6), nullptr);
    EXPECT_EQ(t.pasteboard().string(), QStringLiteral("사용자 클립보드"));
    EXPECT_EQ(session->toolLayout.recentToolIDs(), QStringList{id});
}

// The Bible tools read references through the session's shared service, also after a pack
// install replaced it; without one the report says why it cannot check.
TEST_F(MainSessionTest, BibleToolsReadReferencesThroughTheSharedService) {
    auto session = makeSession();
    session->handleAppearance();
    t.pages().addWindow({QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"),
                         QStringLiteral("창1:1 말씀과 시 99:1"), {0, 15}});

    session->nextSermonData = std::unexpected(Error(AppError(QStringLiteral("자료를 열 수 없습니다."))));
    session->biblePackNotifications.post();
    EXPECT_EQ(session->localToolRules.transform(QStringLiteral("창1:1"), LocalEditingTool::normalizeBibleReferences),
              QStringLiteral("창1:1"));
    session->localToolRunner.runLocalTool(LocalEditingTool::auditBibleReferences);
    t.queue().runUntilIdle();
    ASSERT_TRUE(session->editingTools.localToolReport());
    EXPECT_EQ(session->editingTools.localToolReport()->body, QStringLiteral("검사할 수 없습니다: 자료를 열 수 없습니다."));

    test::MemoryResources files;
    files.put(QStringLiteral("BibleKoreanRevised"), test::jsonBytes(test::threeBookBibleJson()));
    const ResourceBundle bundle{t.root() + QStringLiteral("/bundle")};
    session->nextSermonData = std::make_shared<SermonDataService>(
        bundle, files.loader(), false,
        SermonDataService::Environment{bundle, t.root() + QStringLiteral("/support"), &t.queue()});
    session->biblePackNotifications.post();
    EXPECT_EQ(session->sermonDataBuilds, 2);  // once per install notice
    EXPECT_EQ(session->localToolRules.transform(QStringLiteral("창1:1"), LocalEditingTool::normalizeBibleReferences),
              QStringLiteral("창세기 1장 1절"));
    session->localToolRunner.runLocalTool(LocalEditingTool::auditBibleReferences);
    t.queue().runUntilIdle();
    ASSERT_TRUE(session->editingTools.localToolReport());
    const QStringList lines = session->editingTools.localToolReport()->body.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("✅ 창세기 1장 1절"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("⚠️ 시 99:1 — "))) << lines[1].toStdString();
    // The install also started loading the initial resources, which read `files`.
    vm::backgroundThreads()->waitForDone();
}

}  // namespace
}  // namespace vm
