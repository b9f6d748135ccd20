#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "Vellumark/ai/AIApplicationController.h"
#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIPromptController.h"
#include "Vellumark/ai/AIRequestController.h"
#include "Vellumark/ai/AIReviewController.h"
#include "Vellumark/ai/AIServiceAccess.h"
#include "Vellumark/ai/AISettingsController.h"
#include "Vellumark/ai/AIToolPromptStore.h"
#include "Vellumark/common/ShellState.h"
#include "Vellumark/common/NotificationCenter.h"
#include "Vellumark/common/PresentationCoordinator.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/calendar/CalendarHeaderState.h"
#include "Vellumark/calendar/HeaderReadingController.h"
#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/sermon/SermonDataService.h"
#include "Vellumark/sermon/SermonResourceLocation.h"
#include "Vellumark/sermon/BibleDisplayState.h"
#include "Vellumark/settings/SettingsController.h"
#include "Vellumark/settings/SettingsState.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/sermon/SermonMaterialInsertion.h"
#include "Vellumark/sermon/SermonMaterialsController.h"
#include "Vellumark/sermon/SermonRecentQueries.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/tools/AIToolCardActions.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/EditingToolPreviewController.h"
#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/LocalToolRules.h"
#include "Vellumark/tools/LocalToolRunner.h"

namespace vm {

struct AppServices;
class SystemEvents;
class PagesDoctrineDisciplineIntegration;

// The main view's working state and its life: the state slices, the loads made when the view
// is created, and the work done when its window is shown and closed. Each step has its own
// named place; a subsystem that is not built yet leaves its step empty. Main thread only.
class MainSession : public QObject {
    Q_OBJECT
public:
    static inline const QString kTemplateSearchStatus = TemplateLibraryRules::kSearchFocusStatus;
    // The settings file could not be read: where it was kept, or that changes cannot be saved.
    static inline const QString kPreferencesMovedAsideStatus =
        QStringLiteral("⚠️ 설정 파일을 읽지 못해 기본 설정으로 시작했습니다. 원래 파일은 %1에 보관했습니다.");
    static inline const QString kPreferencesUnwritableStatus =
        QStringLiteral("⚠️ 설정 파일을 읽지 못해 기본 설정으로 시작했습니다. 바꾼 설정은 저장되지 않습니다.");
    // A preferences write failed: said once for each spell of failures; the value stays in memory.
    static inline const QString kPreferencesWriteFailedStatus =
        QStringLiteral("❌ 설정을 저장하지 못했습니다.");
    // A link the desktop did not open (no browser, say); the address follows, to copy by hand.
    static inline const QString kLinkNotOpenedStatus =
        QStringLiteral("❌ 링크를 열지 못했습니다. 웹 브라우저가 설정되어 있는지 확인하거나 주소를 복사해 여세요: ");
    // The title of the header's Bible pack chooser.
    static inline const QString kBiblePackImporterTitle = QStringLiteral("오르벨팩 가져오기");

    // `aiBaseURL` is the API host the AI tools send to; only tests give another (a local server).
    MainSession(AppServices& services, NotificationCenter& notifications, SystemEvents& systemEvents,
                QObject* parent = nullptr,
                const QUrl& aiBaseURL = QUrl(OpenAIResponsesClient::kDefaultBaseURL));
    ~MainSession() override;

    // The loads of the view's creation, in their fixed order. Makes no writes of its own.
    void load();
    // Start-up work when the window's content is first shown; connects the observers last.
    void handleAppearance();
    // Shut-down work when the window goes away; afterwards no event or observer reaches the
    // session, and nothing it posted runs.
    void handleDisappearance();
    void refreshChurchCalendar();
    // Installs the header fixture of test mode; true when one was applied.
    virtual bool applyHeaderBibleTopReadingTestingFixture();
    // The Accessibility trust check, without prompting; the settings cards ask it too.
    virtual bool checkAccessibilityTrust();
    // Renders a shown Bible preview again after a display setting changed.
    virtual void refreshVisibleBiblePreviewAfterDisplaySettingChange();
    // The header translation chosen in the verse panel or the settings: ignored unless it is
    // installed and differs from the one in use; otherwise stored, and the shown verse is loaded
    // again in it (a failure is said and the choice returns to the verse's translation).
    void selectHeaderBibleTranslation(BibleTranslation translation);

    bool hasAppeared() const { return m_lifecycle != nullptr; }

    AppServices& services() { return m_services; }

    StatusLine status;
    BusyFlags busy;
    ShellState shell;
    BibleDisplayState bibleDisplay;
    CalendarHeaderState calendarHeader;
    // The window's one church calendar, made by `load()`; none before.
    PagesChurchCalendar* churchCalendar() const { return m_churchCalendar.get(); }
    TemplateLibraryState templateLibrary;
    // The template library's actions: persistence, import, capture, insertion and edits.
    TemplateLibraryController templateLibraryController;
    EditingToolsState editingTools;
    AIEditingState aiEditing;
    PresentationCoordinator presentations;
    // The one shared Bible and materials service, or why it could not be made; the local tools
    // read references through it. Rebuilt only by `refreshAfterBiblePackImport`.
    const SharedSermonDataService& sermonData() const { return m_sermonData; }
    // Announces a base pack install; every installer of the session posts here, and the
    // notification center carries it to the session's refresh.
    BiblePackNotifications biblePackNotifications;
    // The editing tools workspace: the text rules, the palette's layout actions, the usage
    // examples and the runs.
    LocalToolRules localToolRules;
    EditingToolLayoutController toolLayout;
    EditingToolPreviewController toolPreview;
    LocalToolRunner localToolRunner;
    // The worship-materials workspace: its fields, the preparation of the sermon data that the
    // whole window shares, its actions, the insertion into Pages and the recent queries.
    SermonMaterialsState sermonMaterials;
    SermonResourcePreparation sermonPreparation;
    SermonMaterialsController sermonMaterialsController;
    SermonMaterialInsertion sermonInsertion;
    SermonRecentQueries sermonRecentQueries;
    // The header's verse panel: "오늘의 말씀", the lectionary reading and their full readings.
    HeaderReadingController headerReading;
    // The doctrine reader's pack store, data source, library store and citation host, and its
    // pack import; made once by `load()` and kept for the life of the window.
    std::unique_ptr<PagesDoctrineDisciplineIntegration> doctrineDiscipline;
    // AI editing: the per-tool settings, the road to the key and the API, the request, its
    // review and placement, the settings, the prompt bindings and the AI cards' clicks.
    AIToolPromptStore aiPromptStore;
    AIServiceAccess aiService;
    AIApplicationController aiApplication;
    AIRequestController aiRequests;
    AIReviewController aiReview;
    AISettingsController aiSettings;
    AIPromptController aiPrompts;
    AIToolCardActions aiToolCards;
    // The onboarding and settings sheets: their own fields and the actions of their cards.
    SettingsState settings;
    SettingsController settingsController;

protected:
    // Loads, in the order `load()` performs them; the owned objects are made after them.
    virtual void loadChurchCalendarSettings();
    virtual void createLibraryStore();
    virtual void loadTemplateProductivity();
    virtual void loadEditingToolLayout();
    virtual void loadAIExecutionMode();
    virtual void loadAIPromptStore();
    virtual void determineActiveBasePack();
    virtual void computeAvailableBibleTranslations();
    virtual void loadHeaderBibleReading();
    virtual void loadHeaderTopReadingFontSize();
    virtual void createChurchCalendar();
    virtual void createDoctrineDiscipline();

    // Appearance steps, in order.
    virtual void prepareInstalledFonts();
    virtual void loadLibrary();
    virtual void prepareAIHistoryForLaunch();
    virtual void restoreSermonTemplateSelections();
    virtual void selectFirstToolFolder();
    virtual void prepareInitialSermonResources();
    virtual void refreshHeaderBibleVerseTranslation();

    // Disappearance steps beyond the fields cleared here.
    virtual void clearTemplateCaptureToken();
    virtual void cancelAIRequest();
    virtual void cancelAllSermonResourcePreparation();
    virtual void cancelChurchCalendarRefreshTask();

    // Calendar work: the snapshot, the header's lectionary Bible and the stored settings.
    virtual void refreshChurchCalendarSnapshot();
    virtual void prepareLectionaryBibleIfSelected();
    virtual void saveChurchCalendarSettings();
    // The one place the shared sermon data service is replaced: a new service over the
    // installed pack, wired to every reader of it.
    virtual void refreshAfterBiblePackImport();
    // The shared service as the program builds it.
    virtual SharedSermonDataService makeSharedSermonData();
    // The sermon side of a pack install, for the header's refresh to run between its own
    // steps: every preparation cancelled and forgotten, the translations read again, a new
    // service, the initial resources prepared again; then, in the worship-materials mode, the
    // Bible picker's books reloaded.
    void refreshSermonDataAfterBiblePackImport();
    void reloadBibleQuickBooksInSermonMaterialsMode();

    // Observer actions of other subsystems.
    virtual void applyAIHistoryPolicy();

    // Answers to events while the window exists.
    void handleBecameActive();
    void focusTemplateSearch();
    void showHeaderBiblePackImporter();

    std::optional<QString> m_activeBasePackFolder;

private:
    void replaceSermonData(SharedSermonDataService service);
    void connectSermonDataToTools();
    void reportUnreadablePreferences();
    void reportPreferencesWriteFailure();
    void reportPreferencesWriteRecovery();
    void connectAIToTools();
    void connectLifecycle();
    void connectObservers();

    AppServices& m_services;
    NotificationCenter& m_notifications;
    SystemEvents& m_systemEvents;
    SharedSermonDataService m_sermonData;
    std::unique_ptr<PagesChurchCalendar> m_churchCalendar;
    // The context of every connection and posted task of the shown window; deleted when it goes.
    std::unique_ptr<QObject> m_lifecycle;
};

}  // namespace vm
