/*
 * Drives a real MainSession, with in-memory sermon data and a test-run queue, to check how the
 * header's Bible reading behaves at start, after a pack install, during a pack import and when its
 * full reading is opened. RecordingSession replaces the service the session would build and notes
 * the refresh steps as they run. A test puts a service in nextSermonData, posts the pack
 * notification or calls the refresh itself, then runs the queue so the verse load can finish
 * before it looks at the state. Two tests go through a ContentView instead, which takes over
 * ownership of the session.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QThreadPool>

#include "Vellumark/app/ContentView.h"
#include "Vellumark/calendar/views/HeaderBibleVerseView.h"
#include "Vellumark/calendar/views/VLTopReadingCompactView.h"
#include "Vellumark/common/views/VLComponents.h"
#include "platform/desktop/SystemEvents.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/suitekit/TestPackWriter.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using T = BibleTranslation;

// A session whose service is the test's, and which notes the steps of a pack refresh.
class RecordingSession : public MainSession {
public:
    using MainSession::MainSession;
    // Starts as an error, so a session that loads before a test sets this gets no sermon data. Set
    // it before posting the pack notification, because the refresh takes whatever is here when it
    // asks for a service.
    SharedSermonDataService nextSermonData = std::unexpected(Error(AppError(u"아직 없음"_s)));
    QStringList steps;
    bool recording = false;

    using MainSession::refreshAfterBiblePackImport;

protected:
    // Recording is off by default, so the steps run by load() and by opening the window stay out
    // of the list.
    void note(const QString& step) {
        if (recording) steps << step;
    }
    // The step is noted before the base class runs, so its text tells whether the request ID was
    // already cleared on entry. A refresh that cancelled in the other order would record the
    // longer text and fail the list comparison.
    void cancelAllSermonResourcePreparation() override {
        // The verse load in flight is already let go when the preparations end.
        note(calendarHeader.headerBibleTranslationRequestID() ? u"cancel (load still pending)"_s : u"cancel"_s);
        MainSession::cancelAllSermonResourcePreparation();
    }
    void computeAvailableBibleTranslations() override {
        note(u"translations"_s);
        MainSession::computeAvailableBibleTranslations();
    }
    // Does not call the base class: the session gets the test's service, or the test's error, and
    // the same one again until the test replaces it.
    SharedSermonDataService makeSharedSermonData() override {
        note(u"service"_s);
        return nextSermonData;
    }
    void prepareInitialSermonResources() override {
        note(u"initial resources"_s);
        MainSession::prepareInitialSermonResources();
    }
    void refreshChurchCalendarSnapshot() override {
        note(u"calendar"_s);
        MainSession::refreshChurchCalendarSnapshot();
    }
};

// The header reading as the window runs it, over the sermon tests' data.
class HeaderReadingSession : public testing::Test {
protected:
    explicit HeaderReadingSession(test::TestServices::Options options = {}) : t(std::move(options)) {
        files.put(u"BibleKoreanRevised"_s, test::jsonBytes(test::threeBookBibleJson()));
        files.put(u"Hymns"_s, test::hymnsJson({1}));
        files.put(u"ResponsiveReadings"_s, test::readingsJson({1}));
    }
    // After openContentView the view owns the session, otherwise owned does, so both are released
    // and the raw pointer is cleared between them. The wait comes last but still inside the
    // destructor body, while the services and the in-memory files that background work may use are
    // alive.
    ~HeaderReadingSession() override {
        view.reset();
        session = nullptr;
        owned.reset();
        vm::backgroundThreads()->waitForDone();
    }

    // Makes a new service on each call, over the same in-memory files and the test's queue, so a
    // refresh can be seen to move to a different service.
    SharedSermonDataService fixtureService() {
        return std::make_shared<SermonDataService>(
            bundle, files.loader(), true,
            SermonDataService::Environment{bundle, supportFolder(), &t.queue()});
    }
    QString supportFolder() { return t.services().environment->applicationSupportDirectory(); }
    // The raw pointer stays good when owned is later moved into a ContentView, since the move
    // hands over the object without relocating it. load() runs here, so stored preferences must be
    // written before this call.
    void makeSession() {
        owned = std::make_unique<RecordingSession>(t.services(), notifications, events);
        session = owned.get();
        session->load();
    }
    // The window opens over the fixture data, as after a pack install.
    void openWindow() {
        makeSession();
        session->handleAppearance();
        session->nextSermonData = fixtureService();
        session->biblePackNotifications.post();
        t.queue().runPending();
    }
    // Leaves owned empty; from here the tests reach the session through the raw pointer, which
    // lasts as long as the view.
    void openContentView() {
        makeSession();
        view = std::make_unique<ContentView>(std::move(owned));
        view->show();
        session->nextSermonData = fixtureService();
        session->biblePackNotifications.post();
        t.queue().runPending();
    }

    // Declared first because bundle takes its path from t.root(), and so that it is destroyed
    // after the members that use it.
    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    test::MemoryResources files;
    const ResourceBundle bundle{t.root() + u"/bundle"_s};
    std::unique_ptr<RecordingSession> owned;
    RecordingSession* session = nullptr;
    std::unique_ptr<ContentView> view;
};

TEST_F(HeaderReadingSession, APackInstallRefreshesTheHeaderInItsOrder) {
    openWindow();
    session->calendarHeader.setHeaderBibleTranslationRequestID(QUuid::createUuid());  // a load in flight
    session->nextSermonData = fixtureService();
    // Setting and clearing the request ID both signal a change. Checking that the ID is present
    // records the start of the new verse load and skips the clearing of the old one.
    QObject::connect(&session->calendarHeader, &StateSlice::changed, [this](const QString& field) {
        if (session->recording && field == u"headerBibleTranslationRequestID"_s &&
            session->calendarHeader.headerBibleTranslationRequestID())
            session->steps << u"verse"_s;
    });
    // Recording covers just the direct call, so work done later by the queue cannot add steps to
    // the expected order.
    session->recording = true;
    session->refreshAfterBiblePackImport();
    session->recording = false;
    EXPECT_EQ(session->steps, (QStringList{u"cancel"_s, u"translations"_s, u"service"_s, u"initial resources"_s,
                                           u"verse"_s, u"calendar"_s}));
    // The verse comes back from the new service, silently.
    const QString before = session->status.status();
    t.queue().runPending();
    EXPECT_FALSE(session->calendarHeader.headerBibleTranslationRequestID());
    EXPECT_EQ(session->calendarHeader.headerBibleReading(),
              (HeaderBibleReading{{u"시편 23:1"_s, u"여호와는 나의 목자시니"_s}, T::koreanRevised}));
    EXPECT_EQ(session->status.status(), before);
}

// Without a pack another verse cannot be opened, and the status line warns; once a pack is in
// and the header shows a verse from it, the warning is untrue and goes. A line said since stays.
TEST_F(HeaderReadingSession, AVerseWarningGoesOnceAPackShowsAVerse) {
    // Both rounds share the fixture, so each begins by removing the Bible that the previous round
    // put back and ends by destroying its session.
    for (const bool saidSince : {false, true}) {
        SCOPED_TRACE(saidSince ? "a line said since" : "the warning still shown");
        // The data as without a pack: no Bible.
        files.remove(u"BibleKoreanRevised"_s);
        openWindow();
        session->headerReading.chooseAnotherHeaderBibleVerse();
        t.queue().runPending();
        const QString warning = u"⚠️ 개역한글"_s + HeaderReadingController::kVerseNotFoundSuffix;
        ASSERT_EQ(session->status.status(), warning);
        if (saidSince) session->status.setStatus(u"✅ 내보내기 완료"_s);

        files.put(u"BibleKoreanRevised"_s, test::jsonBytes(test::threeBookBibleJson()));
        session->nextSermonData = fixtureService();
        session->biblePackNotifications.post();
        t.queue().runPending();
        EXPECT_EQ(session->calendarHeader.headerBibleReading().verse.text, u"여호와는 나의 목자시니"_s);
        // With no later line the status returns to its initial text; with one, the export message
        // is kept, so the warning is cleared only while it is still the line shown.
        EXPECT_EQ(session->status.status(), saidSince ? u"✅ 내보내기 완료"_s : StatusLine::kInitial);
        owned.reset();
        session = nullptr;
    }
}

TEST_F(HeaderReadingSession, TheHeaderVerseReloadFollowsTheNewServiceAfterAPackInstall) {
    openWindow();
    // The shown verse is stored; the chosen translation is gone from the pack: 개역한글 is used.
    session->calendarHeader.setHeaderBibleReading({{u"창세기 1:1"_s, u"옛 본문"_s}, T::koreanRevised});
    // The fixture files hold no NIV, so the stored choice cannot be met and the translation in use
    // falls back to 개역한글.
    session->calendarHeader.setHeaderBibleTranslationRawValue(u"NIV"_s);
    EXPECT_EQ(session->headerReading.headerBibleTranslation(), T::koreanRevised);
    session->nextSermonData = fixtureService();
    session->biblePackNotifications.post();
    t.queue().runPending();
    // The reference stays 창세기 1:1 while the old text gives way to the pack's, so the reload looks
    // up the shown verse instead of going back to 시편 23:1.
    EXPECT_EQ(session->calendarHeader.headerBibleReading(),
              (HeaderBibleReading{{u"창세기 1:1"_s, u"태초에 하나님이"_s}, T::koreanRevised}));
}

TEST_F(HeaderReadingSession, TheHeaderImportsAChosenPackAndSaysSo) {
    openWindow();
    test::TestPack pack = test::TestPack::valid();
    pack.files.append(test::TestPack::optionalFile(u"SermonData/BibleNIV.json"_s, "{}"));
    const QString packPath = t.root() + u"/niv.brackenfoldpack"_s;
    pack.writeTo(packPath);

    // The answer is queued first because setting the flag asks for the file at once: the request
    // is already there before the queue runs.
    t.filePanels().answerNext(packPath);
    session->nextSermonData = fixtureService();
    session->calendarHeader.setShowHeaderBiblePackImporter(true);
    ASSERT_EQ(t.filePanels().requests.size(), 1);
    EXPECT_EQ(t.filePanels().requests.first().nameFilters, QStringList{u"*.brackenfoldpack"_s});
    t.queue().runPending();
    EXPECT_FALSE(session->calendarHeader.showHeaderBiblePackImporter());
    EXPECT_TRUE(session->calendarHeader.headerBiblePackImporting());
    // One run of the queue delivers the chosen path and starts the import but does not end it,
    // hence the wait on the importing flag.
    test::settleUntil(t.queue(), [&] { return !session->calendarHeader.headerBiblePackImporting(); });

    EXPECT_EQ(session->status.status(), u"✅ 오르벨팩 역본을 추가했습니다."_s);
    // The fixture's own files have no NIV, so its place in the list comes from the imported pack,
    // where an empty JSON object is enough for it to be listed.
    EXPECT_EQ(session->sermonMaterials.availableBibleTranslations(), (QList<T>{T::koreanRevised, T::niv}));
    t.queue().runPending();
    EXPECT_EQ(session->status.status(), u"✅ 오르벨팩 역본을 추가했습니다."_s);  // the reload adds nothing

    // A cancelled choice does nothing.
    session->calendarHeader.setShowHeaderBiblePackImporter(true);
    // The one queued answer was used up by the first request, so this one comes back without a
    // path.
    t.queue().runPending();
    EXPECT_FALSE(session->calendarHeader.showHeaderBiblePackImporter());
    EXPECT_FALSE(session->calendarHeader.headerBiblePackImporting());
}

TEST_F(HeaderReadingSession, TheStoredReadingIsShownAtStartWhenItsTranslationIsInstalled) {
    // Saved before makeSession, because the session reads the stored reading and translation while
    // it loads.
    HeaderBibleReading({{u"빌립보서 4:13"_s, u"I can do all this"_s}, T::niv}).save(t.preferences());
    t.preferences().setString(CalendarHeaderState::headerBibleTranslationRawValueKey, u"NIV"_s);
    makeSession();
    // No pack holds the NIV: the fallback, and 개역한글 although "NIV" is still stored.
    EXPECT_EQ(session->calendarHeader.headerBibleReading(), HeaderBibleReading::fallback());
    EXPECT_EQ(session->headerReading.headerBibleTranslation(), T::koreanRevised);
    // The fallback does not overwrite the stored choice.
    EXPECT_EQ(session->calendarHeader.headerBibleTranslationRawValue(), u"NIV"_s);
}

TEST_F(HeaderReadingSession, TheHeaderVersesFullReadingOpensInTheWorshipMaterialsPreview) {
    openContentView();
    auto* verseView = view->header()->findChild<HeaderBibleVerseView*>();
    ASSERT_NE(verseView, nullptr);
    VLTopReadingCompactView* panel = verseView->panel();
    EXPECT_EQ(panel->objectName(), u"header-top-reading"_s);
    ASSERT_NE(panel->content(), nullptr);
    EXPECT_EQ(panel->verseArea()->text(), u"여호와는 나의 목자시니"_s);  // the fixture Bible's 시편 23:1

    // The caller owns the menu, and its actions go with it, so it has to outlive the trigger
    // below.
    std::unique_ptr<QMenu> menu(panel->makeContextMenu());
    QAction* fullReading = menu->actions().last();
    ASSERT_EQ(fullReading->text(), u"전체 읽기"_s);
    fullReading->trigger();
    EXPECT_EQ(session->shell.mode(), MainMode::sermonMaterials);
    // The workspace pages are indexed by the numeric value of MainMode.
    EXPECT_EQ(view->workspace()->currentIndex(), int(MainMode::sermonMaterials));
    EXPECT_EQ(session->sermonMaterials.sermonPreviewKind(), SermonMaterialKind::bible);
    EXPECT_EQ(session->sermonMaterials.sermonPreviewText(), u"[개역한글 · 시편 23장 1절]\n1. 여호와는 나의 목자시니"_s);
    EXPECT_FALSE(session->sermonMaterials.sermonPreviewIsChurchCalendarReading());
    EXPECT_EQ(session->status.status(), u"✅ 상단 말씀의 전체 읽기를 열었습니다."_s);
}

// Test mode with the "ready" fixture: the canned reading, nothing prepared, no pack import.
class HeaderReadingFixtureSession : public HeaderReadingSession {
protected:
    // The options go through the base constructor into the test services, so the environment
    // variables are in place before a session is made.
    HeaderReadingFixtureSession()
        : HeaderReadingSession({true,
                                {{u"VELLUMARK_TESTING"_s, u"1"_s}, {u"VELLUMARK_TEST_TOP_READING_FIXTURE"_s, u"ready"_s}},
                                {}}) {}
};

TEST_F(HeaderReadingFixtureSession, TheWindowShowsTheFixtureAndLoadsNothingForTheHeader) {
    makeSession();
    view = std::make_unique<ContentView>(std::move(owned));
    view->show();
    EXPECT_EQ(session->calendarHeader.headerBibleReading().verse,
              (HeaderBibleVerse{u"요한복음 3:16"_s, u"UI 검증용 정상 전체 읽기 본문입니다."_s}));
    // No service was supplied and no pack notification posted here, and showing the window must
    // not start preparing these resources either.
    for (const SermonDataResource& resource : SermonDataResource::initialResources())
        EXPECT_EQ(session->sermonPreparation.sermonResourcePreparationState(resource).kind,
                  SermonResourcePreparationState::Kind::idle);
    VLTopReadingCompactView* panel = view->header()->findChild<HeaderBibleVerseView*>()->panel();
    EXPECT_FALSE(panel->inputs().importPack);
    session->headerReading.openHeaderBibleFullReading();
    // The canned text appears as it stands, without the translation and reference heading that a
    // passage read from a Bible gets.
    EXPECT_EQ(session->sermonMaterials.sermonPreviewText(), u"UI 검증용 정상 전체 읽기 본문입니다."_s);
}

}  // namespace
}  // namespace vm
