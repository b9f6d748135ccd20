#include "Vellumark/app/MainSession.h"

#include <QDir>
#include <QPointer>

#include "Vellumark/calendar/PagesChurchCalendarSettingsStore.h"
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/pages/PagesBridge.h"
#include "platform/core/Error.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/desktop/UrlOpener.h"
#include "suitekit/OrvelBaseResourcePack.h"

namespace vm {

MainSession::MainSession(AppServices& services, NotificationCenter& notifications, SystemEvents& systemEvents,
                         QObject* parent, const QUrl& aiBaseURL)
    : QObject(parent),
      shell(services.preferences),
      bibleDisplay(services.preferences),
      calendarHeader(services.preferences),
      templateLibraryController(services, templateLibrary, status),
      editingTools(services.preferences),
      aiEditing(services.preferences),
      localToolRules(*services.clock),
      toolLayout(editingTools, aiEditing, status, *services.preferences),
      toolPreview(editingTools, *services.mainQueue),
      localToolRunner(*services.pagesBridge, *services.mainQueue, localToolRules, editingTools, status),
      sermonMaterials(services.preferences),
      sermonPreparation([this]() -> const SharedSermonDataService& { return m_sermonData; }, status),
      sermonMaterialsController(SermonMaterialsContext{
          sermonMaterials, sermonPreparation, bibleDisplay, templateLibrary, status, busy,
          *services.pagesBridge, *services.mainQueue,
          [this]() -> const SharedSermonDataService& { return m_sermonData; }}),
      sermonInsertion(sermonMaterialsController, FontIndex::shared()),
      sermonRecentQueries(sermonMaterials, *services.mainQueue),
      headerReading(HeaderReadingContext{
          calendarHeader, sermonMaterials, sermonMaterialsController, shell, sermonPreparation, status,
          *services.preferences, [this]() -> const SharedSermonDataService& { return m_sermonData; },
          [this] { return m_churchCalendar.get(); },
          headerBibleTopReadingUITestFixture::current(*services.environment), services.environment->isTesting(),
          [this](const QString& packPath, std::function<void(VoidResult)> completion) {
              PagesBaseResources::installPack(packPath, m_services.environment->applicationSupportDirectory(),
                                              biblePackNotifications, std::move(completion));
          },
          {}}),
      aiPromptStore(*services.preferences),
      aiService(*services.environment, *services.desktop.keychain, *services.desktop.http,
                *services.mainQueue, *services.diagnostics, aiBaseURL),
      aiApplication(aiEditing, busy, status, *services.pagesBridge, *services.mainQueue,
                    *services.preferences),
      aiRequests(aiEditing, busy, status, *services.pagesBridge, aiService, aiApplication),
      aiReview(aiEditing, busy, status, *services.desktop.pasteboard, aiApplication),
      aiSettings(aiEditing, busy, status, aiService, aiApplication, *services.desktop.urlOpener,
                 *services.desktop.alerts),
      aiPrompts(aiEditing, status, aiPromptStore),
      aiToolCards(toolLayout, editingTools, aiEditing, busy, aiRequests, aiPromptStore),
      settingsController(SettingsContext{
          shell, settings, bibleDisplay, calendarHeader, sermonMaterials, status, services, biblePackNotifications,
          FontIndex::shared(), [this] { return checkAccessibilityTrust(); },
          [this] { return m_churchCalendar.get(); }, [this] { return headerReading.headerBibleTranslation(); },
          [this](BibleTranslation translation) { selectHeaderBibleTranslation(translation); },
          [this] { refreshVisibleBiblePreviewAfterDisplaySettingChange(); },
          [this] { toolLayout.resetEditingToolLayoutToStandard(); },
          [this] { headerReading.previewChurchCalendarReading(); }}),
      m_services(services),
      m_notifications(notifications),
      m_systemEvents(systemEvents),
      m_sermonData(SermonDataService::createShared(SermonDataService::Environment::of(services))) {
    connectSermonDataToTools();
    connectAIToTools();
    connect(&biblePackNotifications, &BiblePackNotifications::biblePackInstalled, this,
            [this] { m_notifications.post(NotificationCenter::kBiblePackInstalled); });
    // Every link of the window, the reader's sources and the usage notes alike.
    if (UrlOpener* links = services.desktop.urlOpener) {
        links->setRefused([this](const QUrl& url) {
            logTechnicalDetail(QStringLiteral("link not opened: %1").arg(url.toDisplayString()));
            status.setStatus(kLinkNotOpenedStatus + url.toDisplayString());
        });
    }
}

SharedSermonDataService MainSession::makeSharedSermonData() {
    return SermonDataService::createShared(SermonDataService::Environment::of(m_services));
}

void MainSession::replaceSermonData(SharedSermonDataService service) {
    // No preparation may outlive the service it was asked of.
    sermonPreparation.cancelAllSermonResourcePreparation();
    m_sermonData = std::move(service);
    connectSermonDataToTools();
}

void MainSession::connectSermonDataToTools() {
    localToolRules.setBibleReferenceNormalizer([this](const QString& text) {
        return SermonDataService::normalizedBibleReferences(m_sermonData, text);
    });
    if (!m_sermonData) {
        localToolRunner.setBibleReferenceLookup(std::unexpected(m_sermonData.error()));
        return;
    }
    // Read through the session at call time, so a service replaced after a pack install is used.
    BibleReferenceLookup lookup;
    lookup.bibleReferences = [this](const QString& text) { return (*m_sermonData)->bibleReferences(text); };
    lookup.canonicalBibleReference = [this](const QString& reference) {
        return (*m_sermonData)->canonicalBibleReference(reference);
    };
    localToolRunner.setBibleReferenceLookup(std::move(lookup));
}

void MainSession::connectAIToTools() {
    // The local tools hand their two AI follow-ups over, and an unconfirmed write of theirs or
    // of the bridge leaves the AI view with nothing to follow up or undo.
    localToolRunner.setAIHooks({[this] { aiApplication.applyKnownAISuggestions(); },
                                [this] { aiApplication.applyKnownAIPurpleRevisions(); },
                                [this] { aiApplication.clearAIHistoryViewState(); }});
    m_services.pagesBridge->clearAIRecords = [this] { aiApplication.clearAIHistoryViewState(); };
}

MainSession::~MainSession() {
    // The bridge and the desktop outlive the session.
    m_services.pagesBridge->clearAIRecords = nullptr;
    if (UrlOpener* links = m_services.desktop.urlOpener) links->setRefused(nullptr);
}

void MainSession::load() {
    loadChurchCalendarSettings();
    // The library's read begins here and goes on beside the rest of the start.
    createLibraryStore();
    loadTemplateProductivity();
    loadEditingToolLayout();
    loadAIExecutionMode();
    loadAIPromptStore();
    determineActiveBasePack();
    computeAvailableBibleTranslations();
    loadHeaderBibleReading();
    // The usable translations are read a second time for the view's own list.
    determineActiveBasePack();
    computeAvailableBibleTranslations();
    loadHeaderTopReadingFontSize();
    // The owned objects come after the loads, as for the window they are installed in; the
    // calendar reads its file meanwhile, so the library's read does not wait for it.
    createChurchCalendar();
    createDoctrineDiscipline();
}

void MainSession::loadChurchCalendarSettings() {
    calendarHeader.setChurchCalendarSettings(PagesChurchCalendarSettingsStore::load(*m_services.preferences));
}

// One calendar for the session's whole life; it reads each year it needs once.
void MainSession::createChurchCalendar() {
    m_churchCalendar = std::make_unique<PagesChurchCalendar>(
        PagesChurchCalendar::Folders{m_services.environment->applicationSupportDirectory(),
                                     CCResourceBundle::library()},
        *m_services.clock, *m_services.mainQueue);
}

// Only builds the services: nothing is read or written until the reader loads.
void MainSession::createDoctrineDiscipline() {
    if (doctrineDiscipline) return;
    doctrineDiscipline = std::make_unique<PagesDoctrineDisciplineIntegration>(
        m_services.environment->applicationSupportDirectory(), *m_services.preferences,
        *m_services.pagesCitations,
        DoctrineReaderEnvironment{m_services.mainQueue.get(), m_services.clock.get(),
                                  std::make_shared<ThreadPoolDoctrineWork>()});
}

void MainSession::createLibraryStore() {
    templateLibrary.libraryStore = std::make_unique<TemplateLibraryStore>(
        TemplateLibraryStore::libraryPath(m_services.environment->applicationSupportDirectory()),
        TemplateLibraryFileAccess::live());
    // A large library takes a while to read: the read begins while the window is built, and the
    // load on appearance takes it.
    templateLibraryController.readLibraryAhead();
}

void MainSession::loadTemplateProductivity() {
    templateLibrary.setTemplateProductivity(TemplateProductivityStore::load(*m_services.preferences));
}

void MainSession::loadEditingToolLayout() {
    toolLayout.loadEditingToolLayout();
}

void MainSession::loadAIExecutionMode() {
    aiEditing.setAiExecutionMode(AIEditingState::executionModeFromStored(
        m_services.preferences->stringValue(AIEditingState::kExecutionModeKey)));
}

void MainSession::loadAIPromptStore() {
    aiEditing.setAiPrompts(aiPromptStore.loadPrompts());
    aiEditing.setAiOptionSelections(aiPromptStore.loadOptions());
    aiEditing.setAiProposalModes(aiPromptStore.loadProposalModes());
    aiEditing.setAiUserDefaultTools(aiPromptStore.userDefaultTools());
}

void MainSession::determineActiveBasePack() {
    m_activeBasePackFolder = OrvelBaseResourcePack::activeDirectory(
        QDir(m_services.environment->applicationSupportDirectory()).filePath(QStringLiteral("BasePack")));
}

void MainSession::computeAvailableBibleTranslations() {
    sermonMaterials.setAvailableBibleTranslations(
        PagesBaseResources::availableBibleTranslations(m_activeBasePackFolder));
}
void MainSession::loadHeaderBibleReading() {
    headerReading.loadHeaderBibleReading();
}

void MainSession::loadHeaderTopReadingFontSize() {
    calendarHeader.setHeaderTopReadingFontSize(HeaderTopReadingSize::read(*m_services.preferences));
}

// Appearance

void MainSession::handleAppearance() {
    if (m_lifecycle) return;
    m_lifecycle = std::make_unique<QObject>();
    connectLifecycle();

    const bool fixtureApplied = applyHeaderBibleTopReadingTestingFixture();
    const bool testing = m_services.environment->isTesting();
    if (!testing) prepareInstalledFonts();
    loadLibrary();
    prepareAIHistoryForLaunch();
    restoreSermonTemplateSelections();
    selectFirstToolFolder();
    if (!fixtureApplied) {
        prepareInitialSermonResources();
        refreshHeaderBibleVerseTranslation();
    }
    if (!testing) {
        const bool trusted = checkAccessibilityTrust();
        shell.setIsAccessibilityTrusted(trusted);
        // While the permission is missing the onboarding opens at every start.
        shell.setShowOnboarding(!(trusted && shell.hideOnboardingWhenAccessible()));
    }
    refreshChurchCalendar();
    // A write that failed before the window was there is said now; later ones as they happen.
    if (!m_services.preferences->lastWriteSucceeded()) reportPreferencesWriteFailure();
    reportUnreadablePreferences();

    // Observers see only changes made after start-up.
    connectObservers();
}

// Said once, at the first appearance: the store moved the file aside when it opened.
void MainSession::reportUnreadablePreferences() {
    const PreferenceStore& preferences = *m_services.preferences;
    if (!preferences.loadFailed()) return;
    if (const auto aside = preferences.movedAsidePath())
        status.setStatus(kPreferencesMovedAsideStatus.arg(*aside));
    else
        status.setStatus(kPreferencesUnwritableStatus);
}

// The store tells the first failure of a spell only. The session log keeps the outcome, the
// diagnostics log its reason; the screen shows neither path nor system text.
void MainSession::reportPreferencesWriteFailure() {
    if (const auto& error = m_services.preferences->lastWriteError())
        logTechnicalDetail(QStringLiteral("preferences not saved: ") + error->technicalDetail());
    m_services.diagnostics->record(DiagnosticsStore::Category::storage, DiagnosticsStore::Code::failure);
    status.setStatus(kPreferencesWriteFailedStatus);
}

// The failure is over: a status line still saying so would be wrong.
void MainSession::reportPreferencesWriteRecovery() {
    if (status.status() == kPreferencesWriteFailedStatus) status.setStatus(StatusLine::kInitial);
}

bool MainSession::applyHeaderBibleTopReadingTestingFixture() {
    return headerReading.applyHeaderBibleTopReadingTestingFixture();
}
// Font registration comes with the transport's font support.
void MainSession::prepareInstalledFonts() {
    m_services.pagesBridge->prepareInstalledFonts();
}

void MainSession::loadLibrary() {
    templateLibraryController.loadLibrary();
}

void MainSession::prepareAIHistoryForLaunch() {
    aiApplication.prepareAIHistoryForLaunch();
}
void MainSession::restoreSermonTemplateSelections() {
    sermonMaterialsController.restoreSermonTemplateSelections();
}
void MainSession::selectFirstToolFolder() {
    toolLayout.selectFirstToolFolder();
}
void MainSession::prepareInitialSermonResources() {
    for (const SermonDataResource& resource : SermonDataResource::initialResources())
        sermonPreparation.prepareSermonResource(resource, false);
}
void MainSession::refreshHeaderBibleVerseTranslation() {
    headerReading.refreshHeaderBibleVerseTranslation(false);
}

bool MainSession::checkAccessibilityTrust() {
    return m_services.desktop.accessibility && m_services.desktop.accessibility->isProcessTrusted();
}

// Disappearance

void MainSession::handleDisappearance() {
    if (!m_lifecycle) return;
    // Every connection and posted task of the window ends here.
    m_lifecycle.reset();
    sermonRecentQueries.setActive(false);
    calendarHeader.setChurchCalendarReadingRequestID(std::nullopt);
    clearTemplateCaptureToken();
    if (busy.isAIRunning()) cancelAIRequest();
    // A placement still copying from Pages writes nothing once the window is gone.
    aiApplication.endSession();
    cancelAllSermonResourcePreparation();
    cancelChurchCalendarRefreshTask();
}

void MainSession::clearTemplateCaptureToken() {
    templateLibrary.templateCaptureRequests.cancel();
}
void MainSession::cancelAIRequest() {
    aiRequests.cancelAIRequest();
}
void MainSession::cancelAllSermonResourcePreparation() {
    sermonPreparation.cancelAllSermonResourcePreparation();
}
void MainSession::cancelChurchCalendarRefreshTask() {
    if (m_churchCalendar) m_churchCalendar->cancelRefreshTask();
}

// Calendar

void MainSession::refreshChurchCalendar() {
    calendarHeader.setChurchCalendarReadingRequestID(std::nullopt);
    refreshChurchCalendarSnapshot();
    prepareLectionaryBibleIfSelected();
}

void MainSession::refreshChurchCalendarSnapshot() {
    if (m_churchCalendar) m_churchCalendar->refresh(calendarHeader.churchCalendarSettings());
}
void MainSession::prepareLectionaryBibleIfSelected() {
    headerReading.prepareLectionaryBibleIfSelected();
}
void MainSession::saveChurchCalendarSettings() {
    PagesChurchCalendarSettingsStore::save(calendarHeader.churchCalendarSettings(), *m_services.preferences);
}
void MainSession::refreshAfterBiblePackImport() {
    // A verse load in flight belongs to the service about to go.
    calendarHeader.setHeaderBibleTranslationRequestID(std::nullopt);
    refreshSermonDataAfterBiblePackImport();
    // A pack without the workspace's translation: the workspace takes 개역한글, which every
    // pack holds, and its quick picker follows once that translation is ready.
    if (!sermonMaterials.availableBibleTranslations().contains(sermonMaterials.bibleTranslation()))
        sermonMaterialsController.selectBibleTranslation(BibleTranslation::koreanRevised);
    else
        reloadBibleQuickBooksInSermonMaterialsMode();
    // Silently, in the header translation (개역한글 when the chosen one is gone).
    headerReading.refreshHeaderBibleVerseTranslation(false);
    // The calendar keeps the year it loaded; only its snapshot is computed again.
    refreshChurchCalendar();
}

void MainSession::selectHeaderBibleTranslation(BibleTranslation translation) {
    headerReading.selectHeaderBibleTranslation(translation);
}

void MainSession::refreshSermonDataAfterBiblePackImport() {
    cancelAllSermonResourcePreparation();
    sermonPreparation.resetSermonResourcePreparationStates();
    determineActiveBasePack();
    computeAvailableBibleTranslations();
    replaceSermonData(makeSharedSermonData());
    prepareInitialSermonResources();
}

void MainSession::reloadBibleQuickBooksInSermonMaterialsMode() {
    if (shell.mode() == MainMode::sermonMaterials) sermonMaterialsController.loadBibleQuickBooks();
}

void MainSession::applyAIHistoryPolicy() {
    aiApplication.applyAIHistoryPolicy();
}
void MainSession::refreshVisibleBiblePreviewAfterDisplaySettingChange() {
    sermonMaterialsController.refreshVisibleBiblePreviewAfterDisplaySettingChange();
}

// Events and observers

void MainSession::connectLifecycle() {
    QObject* context = m_lifecycle.get();
    connect(&m_systemEvents, &SystemEvents::becameActive, context, [this] { handleBecameActive(); });
    connect(&m_systemEvents, &SystemEvents::didWake, context, [this] { refreshChurchCalendar(); });
    connect(&m_systemEvents, &SystemEvents::clockChanged, context, [this] { refreshChurchCalendar(); });
    connect(&m_notifications, &NotificationCenter::posted, context, [this](const QString& name) {
        if (name == NotificationCenter::kFocusTemplateSearch) focusTemplateSearch();
    });
    connect(m_services.preferences, &PreferenceStore::writeFailed, context,
            [this] { reportPreferencesWriteFailure(); });
    connect(m_services.preferences, &PreferenceStore::writeRecovered, context,
            [this] { reportPreferencesWriteRecovery(); });
}

void MainSession::handleBecameActive() {
    if (!m_services.environment->isTesting()) {
        const bool trusted = checkAccessibilityTrust();
        shell.setIsAccessibilityTrusted(trusted);
        // A granted permission never closes an open onboarding sheet.
        if (!trusted) shell.setShowOnboarding(true);
    }
    // The key may have been added or removed elsewhere meanwhile.
    aiSettings.refreshStoredAPIKey();
    refreshChurchCalendar();
}

// The header's pack chooser: one pack file; a chosen one is installed, a cancel does nothing.
void MainSession::showHeaderBiblePackImporter() {
    FilePanels* panels = m_services.desktop.filePanels;
    if (!calendarHeader.showHeaderBiblePackImporter()) return;
    if (!panels) return calendarHeader.setShowHeaderBiblePackImporter(false);
    QPointer<QObject> context(m_lifecycle.get());
    panels->openFile(kBiblePackImporterTitle, {QStringLiteral("*.brackenfoldpack")},
                     [this, context](std::optional<QString> chosen) {
                         if (!context) return;
                         calendarHeader.setShowHeaderBiblePackImporter(false);
                         if (chosen) headerReading.importHeaderBiblePack(*chosen);
                     });
}

void MainSession::focusTemplateSearch() {
    shell.setMode(MainMode::templates);
    status.setStatus(kTemplateSearchStatus);
    // The field exists only once the mode switch has been applied.
    m_services.mainQueue->post([this] { templateLibrary.setTemplateSearchIsFocused(true); },
                               m_lifecycle.get());
}

void MainSession::connectObservers() {
    QObject* context = m_lifecycle.get();
    connect(&calendarHeader, &StateSlice::changed, context, [this](const QString& field) {
        if (field == QLatin1String("headerTopReadingFontSize")) {
            m_services.preferences->setDouble(
                CalendarHeaderState::kTopReadingFontSizeKey,
                CalendarHeaderState::storedTopReadingFontSize(calendarHeader.headerTopReadingFontSize()));
        } else if (field == QLatin1String("headerBibleTranslationRawValue")) {
            calendarHeader.setChurchCalendarReadingRequestID(std::nullopt);
        } else if (field == QLatin1String("churchCalendarSettings")) {
            saveChurchCalendarSettings();
            refreshChurchCalendar();
        } else if (field == QLatin1String("showHeaderBiblePackImporter")) {
            showHeaderBiblePackImporter();
        }
    });
    connect(&aiEditing, &StateSlice::changed, context, [this](const QString& field) {
        if (field == QLatin1String("keepAIHistory")) applyAIHistoryPolicy();
    });
    connect(&bibleDisplay, &StateSlice::changed, context, [this](const QString& field) {
        if (field == QLatin1String("bibleBodyDisplayStyleRawValue") ||
            field == QLatin1String("bibleContinuousTextShowsVerseNumbers"))
            refreshVisibleBiblePreviewAfterDisplaySettingChange();
    });
    connect(&m_notifications, &NotificationCenter::posted, context, [this](const QString& name) {
        if (name == NotificationCenter::kBiblePackInstalled) refreshAfterBiblePackImport();
    });
    // The recent queries record only while the worship-materials screen is on show.
    connect(&shell, &StateSlice::changed, context, [this](const QString& field) {
        if (field == QLatin1String("mode"))
            sermonRecentQueries.setActive(shell.mode() == MainMode::sermonMaterials);
    });
    sermonRecentQueries.setActive(shell.mode() == MainMode::sermonMaterials);
}

}  // namespace vm
