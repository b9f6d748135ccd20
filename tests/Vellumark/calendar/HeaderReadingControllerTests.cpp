/*
 * Drives the header's reading controller and checks what it leaves in the header state, the
 * workspace preview, the shell and the status line. The first half covers the verse of the day,
 * the second the lectionary reading that comes from the church calendar. All tests share one
 * fixture, which writes a small calendar year to disk and replaces the pack installer and the
 * random draw with recording lambdas. Bible loads are asynchronous: a test calls the controller,
 * may change state while the request is pending, then lets it finish with settle() or the queue's
 * runUntilIdle() before it looks at the result.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Vellumark/calendar/HeaderReadingController.h"
#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/common/ShellState.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"
#include "tests/Vellumark/calendar/HeaderReadingPrinters.h"
#include "tests/Vellumark/sermon/SermonMaterialsFixture.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using T = BibleTranslation;
using F = HeaderBibleTopReadingUITestFixture;
using Snapshot = OrvelTopReadingSnapshot;
using Controller = HeaderReadingController;

// The Sunday of the tests' week, 2026-03-29, reads from the sermon tests' Bible: a clean
// passage with two notices (psalm), one with a verse that has no record (first), one that starts inside a
// merged span (epistle) and one whose only verse has no record (gospel).
QByteArray calendarYear() {
    return test::CalendarFixtureBuilder()
        .mutated([](CCCalendarData& table) {
            using B = test::CalendarFixtureBuilder;
            // Assigning the whole list leaves the day with this single bundle, so each reading
            // kind stands for exactly one passage. The psalm's "1:1-2a (3-4)" holds both a
            // bracketed option and a partial verse, which give the two notices checked in the
            // preview test.
            B::day(table, {2026, 3, 29}).bundles = {
                B::bundle(u"sunday"_s, u"사순절 제5주일"_s, false,
                          {B::slot(CCReadingKind::first, u"창세기 1:1-4"_s), B::slot(CCReadingKind::psalm, u"창세기 1:1-2a (3-4)"_s),
                           B::slot(CCReadingKind::epistle, u"마태복음 5:3-5"_s),
                           B::slot(CCReadingKind::gospel, u"창세기 1:3"_s)})};
        })
        .encode();
}

// The header's reading over the worship-materials fixture (개역한글 loaded with the service,
// NIV on request) and the calendar of the fixture year, on Wednesday 2026-03-25 in Seoul.
class HeaderReading : public test::SermonMaterialsFixture {
public:
    // The files are written and the clock is set before the calendar is built on them, and make()
    // comes last because the controller's context takes in the other objects.
    HeaderReading() {
        const QString folder = t.root() + u"/calendar"_s;
        QDir().mkpath(folder);
        const QByteArray year = calendarYear();
        writeFile(folder + u"/calendar-2026.json"_s, year);
        // The integrity file is made from the same bytes as the year file, so the two have to
        // change together.
        writeFile(folder + u"/integrity.json"_s, test::CalendarFixtureBuilder::integrityFor(year));
        // The time carries the Seoul zone, so the calendar day does not depend on the machine:
        // 09:00 in Seoul is 00:00 UTC on the 25th, when zones further west are still on the 24th.
        t.clock().set(QDateTime(QDate(2026, 3, 25), QTime(9, 0), CCCalendarEngine::seoulTimeZone()));
        calendar = std::make_unique<PagesChurchCalendar>(
            PagesChurchCalendar::Folders{t.root() + u"/support"_s, folder}, t.clock(), t.queue());
        // 새번역 with Korean book names, so a Korean reference finds its verse.
        files.put(u"BibleNew"_s, test::jsonBytes(test::bible(
                                     u"새번역"_s, QJsonArray{test::book(u"창세기"_s, u"창"_s,
                                                                  QJsonObject{{u"1"_s, QJsonObject{{u"1"_s, u"태초에 하나님이 천지를 창조하셨다"_s}}}},
                                                                  1)},
                                     1)));
        // T::kjv is left out on purpose: the first test below picks it as a translation that is
        // not installed.
        state.setAvailableBibleTranslations({T::koreanRevised, T::newKorean, T::niv});
        make();
    }

    // ASSERT_TRUE returns from the function it stands in, which must therefore return void;
    // written straight into the constructor it would not compile. If the file cannot be opened,
    // only this function ends early: the test is marked as failed and the constructor carries on.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Builds a new controller over the same state objects, so a test can switch to a canned
    // fixture or to test mode midway and keep what the header and the workspace hold. The calendar
    // goes in as a getter, so a test can replace it without calling this again.
    void make(std::optional<F> fixture = std::nullopt, bool testing = false) {
        reading = std::make_unique<Controller>(HeaderReadingContext{
            header, state, controller, shell, preparation, status, t.preferences(), access(),
            [this] { return calendar.get(); }, fixture, testing,
            [this](const QString& path, std::function<void(VoidResult)> completion) {
                // The installation stays open: the completion is kept, and the test calls it later
                // with success or an error. That makes the time between the two visible, when a
                // second import must be turned away.
                installs << path;
                answerInstall = std::move(completion);
            },
            [this](qsizetype count) {
                // The number of candidates is recorded, and the answer is a zero-based index into
                // them, so a nextDraw of 0 picks the first verse.
                draws << count;
                return nextDraw;
            }});
    }

    // The calendar on, in lectionary mode, showing the reading of `kind`.
    void showLectionary(CCReadingKind kind, bool enabled = true) {
        CCSettings settings;
        settings.isEnabled = enabled;
        settings.verseMode = CCVerseMode::lectionary;
        settings.readingKind = kind;
        // The settings have to be in the header before the refresh, which reads them back from
        // there. Starting from default settings also drops whatever an earlier call had set.
        header.setChurchCalendarSettings(settings);
        refreshCalendar();
    }
    // A refresh as at midnight; the next midnight is not waited for, so the queue can run idle.
    void refreshCalendar() {
        calendar->refresh(header.churchCalendarSettings());
        // The cancel has to follow the refresh, since it is the refresh that sets up the wait for
        // midnight.
        calendar->cancelRefreshTask();
    }

    // The reading on show and the chosen translation are stored apart, so both are set here to
    // agree. The text is taken as given and need not match the Bible data, which lets a test tell
    // a verse that was loaded again from one that was left alone.
    void showVerse(const QString& reference, const QString& text, T translation) {
        header.setHeaderBibleReading({{reference, text}, translation});
        header.setHeaderBibleTranslationRawValue(rawValue(translation));
    }

    // Members are destroyed in reverse order, so reading, declared last, goes before the header,
    // shell and calendar that its context and lambdas reach. A new member that the controller uses
    // belongs above it.
    CalendarHeaderState header{&t.preferences()};
    ShellState shell{&t.preferences()};
    std::unique_ptr<PagesChurchCalendar> calendar;
    QStringList installs;
    // Empty until an import has reached the installer, and calling an empty std::function throws.
    // It holds the completion of the latest import only.
    std::function<void(VoidResult)> answerInstall;
    QList<qsizetype> draws;
    // Stays in force for every draw until a test changes it.
    qsizetype nextDraw = 0;
    std::unique_ptr<Controller> reading;
};

// ---- "오늘의 말씀"

TEST_F(HeaderReading, APickedTranslationLoadsTheSameVerseAndIsRemembered) {
    // This text is shorter than the 새번역 verse in the fixture, so the comparison below shows that
    // the verse was really loaded and not just given another label.
    showVerse(u"창세기 1:1"_s, u"태초에 하나님이"_s, T::koreanRevised);
    reading->selectHeaderBibleTranslation(T::newKorean);
    // The choice changes at once, while the verse itself follows only after the load; until then
    // the pending request makes the panel show that it is updating.
    EXPECT_EQ(header.headerBibleTranslationRawValue(), u"새번역"_s);
    EXPECT_TRUE(reading->headerBibleVersePanel().inputs.isUpdating);  // 새번역 loads in the background
    settle(SermonDataResource::bible(T::newKorean));

    const HeaderBibleReading shown{{u"창세기 1:1"_s, u"태초에 하나님이 천지를 창조하셨다"_s}, T::newKorean};
    EXPECT_EQ(header.headerBibleReading(), shown);
    EXPECT_FALSE(header.headerBibleTranslationRequestID());
    EXPECT_FALSE(reading->headerBibleVersePanel().inputs.isUpdating);
    EXPECT_EQ(status.status(), u"✅ 새번역 본문을 표시했습니다."_s);
    // Reading the initial value back from the preferences shows that the verse was stored together
    // with its translation, ready for the next start.
    EXPECT_EQ(HeaderBibleReading::initial(t.preferences(), {T::koreanRevised, T::newKorean}), shown);

    // The translation on show, or one that is not installed, is no choice.
    status.setStatus(u"그대로"_s);
    // Both calls have to return before they touch anything: a repeated pick would otherwise start
    // a request and replace the status, and the kjv pick would leave a choice that no installed
    // Bible can serve.
    reading->selectHeaderBibleTranslation(T::newKorean);
    reading->selectHeaderBibleTranslation(T::kjv);
    EXPECT_FALSE(header.headerBibleTranslationRequestID());
    EXPECT_EQ(header.headerBibleTranslationRawValue(), u"새번역"_s);
    EXPECT_EQ(status.status(), u"그대로"_s);
}

// A failed pick may leave nothing behind but its notice. If the raw value did not go back to that
// of the reading on show, the header would name NIV over a 개역한글 text.
TEST_F(HeaderReading, AVerseTheTranslationLacksKeepsTheShownOneAndRevertsTheChoice) {
    prepareInitialResources();
    const HeaderBibleReading before = header.headerBibleReading();  // 시편 23:1, which the NIV lacks
    reading->selectHeaderBibleTranslation(T::niv);
    settle(SermonDataResource::bible(T::niv));
    const QString notice = u"NIV에서 이 구절을 열지 못했어요. 오르벨팩 자료를 확인해 주세요."_s;
    EXPECT_EQ(header.headerBibleNotice(), notice);
    EXPECT_EQ(status.status(), u"⚠️ "_s + notice);
    EXPECT_EQ(header.headerBibleReading(), before);
    EXPECT_EQ(header.headerBibleTranslationRawValue(), u"개역한글"_s);
    // The verse before the pick was the built-in one and had never been stored, so the key has to
    // be absent here, not merely unchanged.
    EXPECT_FALSE(t.preferences().contains(HeaderBibleReading::kStorageKey));
    EXPECT_EQ(reading->headerBibleVersePanel().inputs.notice, notice);

    // At start the same failure is silent, yet the stored choice still goes back.
    header.setHeaderBibleNotice(std::nullopt);
    status.setStatus(u"시작"_s);
    header.setHeaderBibleTranslationRawValue(u"NIV"_s);
    // The argument false asks for a run without messages. The NIV is already loaded from the first
    // half of the test, so running the queue is enough to get the answer and no settle() is
    // needed.
    reading->refreshHeaderBibleVerseTranslation(false);
    t.queue().runUntilIdle();
    EXPECT_FALSE(header.headerBibleNotice());
    EXPECT_EQ(status.status(), u"시작"_s);
    EXPECT_EQ(header.headerBibleTranslationRawValue(), u"개역한글"_s);
}

// The answer to the first pick arrives after the second has been shown. It belongs to a request
// that is no longer the latest, so it may change neither the reading nor the status, whether the
// NIV has the verse or not.
TEST_F(HeaderReading, OnlyTheLastOfTwoQuickPicksIsShown) {
    prepareInitialResources();
    showVerse(u"창세기 1:1"_s, u"태초에 하나님이"_s, T::koreanRevised);
    reading->selectHeaderBibleTranslation(T::niv);  // loads in the background
    // The reading on show is still 개역한글, but the raw value already names NIV, so this pick counts
    // as a new choice and is not ignored like a repeat.
    reading->selectHeaderBibleTranslation(T::koreanRevised);  // ready: answered at once
    EXPECT_EQ(status.status(), u"✅ 개역한글 본문을 표시했습니다."_s);
    settle(SermonDataResource::bible(T::niv));
    EXPECT_EQ(header.headerBibleReading().translation, T::koreanRevised);
    EXPECT_EQ(header.headerBibleReading().verse.text, u"태초에 하나님이"_s);
    EXPECT_EQ(status.status(), u"✅ 개역한글 본문을 표시했습니다."_s);
}

// The count handed to the draw tells which candidates were used: the list holds 50 verses, less
// the one on show if it is among them. Taking that one out keeps a draw from giving the same verse
// again.
TEST_F(HeaderReading, AnotherVerseIsDrawnFromTheListWithoutTheShownOne) {
    prepareInitialResources();
    reading->chooseAnotherHeaderBibleVerse();  // 시편 23:1 is on show: 49 to draw from
    EXPECT_EQ(draws, QList<qsizetype>{49});
    EXPECT_EQ(header.headerBibleReading().verse, (HeaderBibleVerse{u"창세기 1:1"_s, u"태초에 하나님이"_s}));
    EXPECT_EQ(status.status(), StatusLine::kInitial);  // silent on success

    showVerse(u"요한복음 3:16"_s, u"하나님이 세상을"_s, T::koreanRevised);
    // In the full list index 0 is 창세기 1:1, 1 is 출애굽기 14:14 and 2 is 시편 23:1. The last draw of this
    // test happens with 시편 23:1 on show; taking out index 2 does not move the two before it, so
    // index 1 still means 출애굽기 14:14.
    nextDraw = 2;
    reading->chooseAnotherHeaderBibleVerse();  // not in the list: all 50
    EXPECT_EQ(draws.last(), 50);
    EXPECT_EQ(header.headerBibleReading().verse.reference, u"시편 23:1"_s);

    // A drawn verse the Bible lacks is said, and the verse on show stays.
    nextDraw = 1;  // 출애굽기 14:14
    reading->chooseAnotherHeaderBibleVerse();
    EXPECT_EQ(header.headerBibleReading().verse.reference, u"시편 23:1"_s);
    EXPECT_EQ(header.headerBibleNotice(), u"개역한글에서 이 구절을 열지 못했어요. 오르벨팩 자료를 확인해 주세요."_s);
}

TEST_F(HeaderReading, TheFullReadingOpensThePassageInTheWorkspacePreview) {
    prepareInitialResources();
    showVerse(u"창세기 1:1"_s, u"태초에 하나님이"_s, T::koreanRevised);
    // These are the traces of an earlier lectionary preview. Opening the header's verse has to
    // clear them, or a plain passage would be labelled as a calendar reading with someone else's
    // notices.
    state.setSermonPreviewIsChurchCalendarReading(true);
    state.setSermonPreviewChurchCalendarNotices({u"이전 알림"_s});
    // A scroll request is told apart only by its id, so the test keeps the old one and checks that
    // a new one has taken its place.
    const QUuid scroll = state.sermonPreviewScrollRequest();
    reading->openHeaderBibleFullReading();

    EXPECT_EQ(status.status(), u"✅ 상단 말씀의 전체 읽기를 열었습니다."_s);
    EXPECT_EQ(shell.mode(), MainMode::sermonMaterials);
    EXPECT_EQ(state.sermonMaterialKind(), SermonMaterialKind::bible);
    EXPECT_EQ(state.sermonPreviewKind(), SermonMaterialKind::bible);
    EXPECT_EQ(state.sermonPreviewText(), u"[개역한글 · 창세기 1장 1절]\n1. 태초에 하나님이"_s);
    EXPECT_EQ(state.sermonPreviewBibleTranslation(), T::koreanRevised);
    EXPECT_FALSE(state.sermonPreviewIsChurchCalendarReading());
    EXPECT_TRUE(state.sermonPreviewChurchCalendarNotices().isEmpty());
    EXPECT_FALSE(state.sermonPreviewSourceQuery());
    EXPECT_NE(state.sermonPreviewScrollRequest(), scroll);

    // A reference the Bible cannot render leaves the preview alone.
    showVerse(u"창세기 99:1"_s, u"없는 절"_s, T::koreanRevised);
    // The service's own reason follows the fixed beginning of the message, so only the beginning
    // is compared.
    reading->openHeaderBibleFullReading();
    EXPECT_TRUE(status.status().startsWith(u"❌ 상단 말씀의 전체 읽기를 열지 못했습니다: "_s)) << status.status().toStdString();
    EXPECT_EQ(state.sermonPreviewText(), u"[개역한글 · 창세기 1장 1절]\n1. 태초에 하나님이"_s);
}

TEST_F(HeaderReading, ACancelledPreparationIsNoMissingDataButAFailedOneIs) {
    showVerse(u"창세기 1:1"_s, u"In the beginning"_s, T::niv);
    status.setStatus(u"가져오는 중"_s);
    reading->openHeaderBibleFullReading();  // the NIV is not ready: it starts loading
    // The cancellation ends the waiting request, and the controller has to stay silent about it: a
    // message about missing data would replace the status that the running import has put up.
    preparation.cancelAllSermonResourcePreparation();  // as a pack install does
    settle(SermonDataResource::bible(T::niv));
    EXPECT_EQ(status.status(), u"가져오는 중"_s);
    EXPECT_EQ(shell.mode(), MainMode::templates);

    // An error in place of the service stands for one that could not start. The controller gets it
    // through access(), so it sees the change without being built again.
    shared = std::unexpected(Error(sermonLookupError(u"자료 없음"_s)));
    reading->openHeaderBibleFullReading();
    EXPECT_EQ(status.status(), u"성경 본문 자료가 필요합니다. 설정에서 오르벨팩을 가져와 주세요."_s);

    // A reading that changed meanwhile is not opened either way.
    shared = makeService();
    showVerse(u"창세기 1:1"_s, u"In the beginning"_s, T::niv);
    reading->openHeaderBibleFullReading();
    // The verse changes while the NIV is still loading. The answer for 1:1 then no longer fits
    // what is on show, so it must neither open the preview nor report a result.
    showVerse(u"창세기 1:2"_s, u"Now the earth"_s, T::niv);
    status.setStatus(u"바뀜"_s);
    settle(SermonDataResource::bible(T::niv));
    EXPECT_EQ(status.status(), u"바뀜"_s);
}

TEST_F(HeaderReading, TheHeaderImportsOnePackAtATimeAndNeverInTestMode) {
    reading->importHeaderBiblePack(u"/packs/a.brackenfoldpack"_s);
    // The first installation has not been answered yet, so this call is dropped and not queued: b
    // has to be imported again further down.
    reading->importHeaderBiblePack(u"/packs/b.brackenfoldpack"_s);
    EXPECT_EQ(installs, QStringList{u"/packs/a.brackenfoldpack"_s});
    EXPECT_TRUE(reading->headerBibleVersePanel().inputs.isUpdating);
    // An empty result is success. The importing flag has to be cleared here and after the error
    // below, or the header could never import again.
    answerInstall({});
    EXPECT_EQ(status.status(), u"✅ 오르벨팩 역본을 추가했습니다."_s);
    EXPECT_FALSE(header.headerBiblePackImporting());

    reading->importHeaderBiblePack(u"/packs/b.brackenfoldpack"_s);
    answerInstall(std::unexpected(Error(AppError(u"팩 형식이 아닙니다."_s))));
    const QString notice = u"오르벨팩을 가져오지 못했습니다. 팩 형식이 아닙니다."_s;
    EXPECT_EQ(header.headerBibleNotice(), notice);
    EXPECT_EQ(status.status(), u"⚠️ "_s + notice);
    EXPECT_FALSE(header.headerBiblePackImporting());

    // The new controller shares the header state, where no import is running any more, so only
    // test mode can stop this one. The count stays at the two earlier installs, and the panel does
    // not even offer the action.
    make(std::nullopt, true);
    reading->importHeaderBiblePack(u"/packs/c.brackenfoldpack"_s);
    EXPECT_EQ(installs.size(), 2);
    EXPECT_FALSE(reading->headerBibleVersePanel().inputs.importPack);
}

TEST_F(HeaderReading, AFixtureShowsItsCannedReadingWithoutTouchingTheData) {
    // With no working service behind the controller, whatever the fixture shows cannot have come
    // from Bible data.
    shared = std::unexpected(Error(sermonLookupError(u"자료 없음"_s)));
    make(F::long_);
    header.setHeaderBibleTranslationRawValue(u"NIV"_s);
    reading->refreshHeaderBibleVerseTranslation(true);
    // Only the translation is taken from the header's raw value; reference and text are canned,
    // the text being one sentence repeated 48 times.
    EXPECT_EQ(header.headerBibleReading(),
              (HeaderBibleReading{{u"요한복음 3:16"_s, u"UI 검증용 긴 상단 말씀 본문입니다. "_s.repeated(48)}, T::niv}));
    EXPECT_FALSE(header.headerBibleTranslationRequestID());
    EXPECT_FALSE(t.preferences().contains(HeaderBibleReading::kStorageKey));
    reading->openHeaderBibleFullReading();
    EXPECT_EQ(state.sermonPreviewText(), header.headerBibleReading().verse.text);
    EXPECT_EQ(status.status(), u"✅ 상단 말씀의 전체 읽기를 열었습니다."_s);

    make(F::failed);
    // The result tells whether a canned reading was applied: true here, false once make() has
    // built a controller without a fixture.
    EXPECT_TRUE(reading->applyHeaderBibleTopReadingTestingFixture());
    EXPECT_EQ(reading->headerTopReadingSnapshot(), Snapshot::failed(u"UI 검증용 상단 자료 준비 실패"_s));
    make();
    EXPECT_FALSE(reading->applyHeaderBibleTopReadingTestingFixture());
}

TEST_F(HeaderReading, TheTodaysWordPanel) {
    header.setHeaderTopReadingFontSize(17);
    struct Case {
        const char* name;
        HeaderBibleTopReadingState state;
        QString text;
        Snapshot expected;
    };
    // A preparing or failed state wins over the text, which is usable in both rows; only a ready
    // state goes on to look at it. A text of nothing but white space counts as none, yet a real
    // one is passed on untouched, with its closing line break.
    const Case cases[] = {
        {"preparing", HeaderBibleTopReadingState::preparing(), u"본문"_s, Snapshot::preparing()},
        {"failed", HeaderBibleTopReadingState::failed(u"실패"_s), u"본문"_s, Snapshot::failed(u"실패"_s)},
        {"a blank verse", HeaderBibleTopReadingState::ready(), u" \n "_s,
         Snapshot::unavailable(u"표시할 말씀 본문이 없습니다."_s)},
        {"a verse, in its own translation", HeaderBibleTopReadingState::ready(), u"In the beginning\n"_s,
         Snapshot::ready({u"NIV"_s, u"오늘의 말씀"_s, u"창세기 1:1"_s, u"창세기 1:1"_s, true, true,
                          u"In the beginning\n"_s, u"창세기 1:1"_s, u"NIV"_s, 17})},
    };
    for (const Case& c : cases) {
        header.setHeaderBibleReading({{u"창세기 1:1"_s, c.text}, T::niv});
        // The choice is set to differ from the reading, as it does while another translation is
        // loading. The panel has to name NIV, the translation of the text it really shows.
        header.setHeaderBibleTranslationRawValue(u"개역한글"_s);
        header.setHeaderBibleTopReadingState(c.state);
        EXPECT_EQ(reading->headerTopReadingSnapshot(), c.expected) << c.name;
    }
}

// ---- The lectionary reading

TEST_F(HeaderReading, TheLectionaryPanel) {
    // The panel needs a calendar snapshot and a loaded Bible. With neither, and then with the
    // snapshot alone, it gives the same preparing state, so a caller cannot tell the two apart.
    EXPECT_EQ(reading->churchCalendarTopReadingSnapshot(std::nullopt), Snapshot::preparing());
    showLectionary(CCReadingKind::psalm);
    const auto snapshot = calendar->snapshot();
    EXPECT_EQ(reading->churchCalendarTopReadingSnapshot(snapshot), Snapshot::preparing());  // not prepared yet

    reading->prepareLectionaryBibleIfSelected();
    t.queue().runUntilIdle();
    header.setHeaderTopReadingFontSize(16);
    const Snapshot ready = reading->churchCalendarTopReadingSnapshot(snapshot);
    ASSERT_TRUE(ready.content());
    // The preview id joins translation, book id, chapter and verse, while the full reading goes by
    // the id of the bundle. The first flag is false because the calendar sets the passage, so
    // there is no other verse to choose.
    EXPECT_EQ(*ready.content(),
              (OrvelTopReadingContent{u"개역한글"_s, u"사순절 제5주일"_s, u"개역한글|Gen|1|1"_s, u"sunday"_s, false, true,
                                      u"태초에 하나님이"_s, u"창세기 1장 1절"_s, u"개역한글"_s, 16}));

    struct Case {
        const char* name;
        std::function<void(CCSnapshot&)> change;
        Snapshot expected;
    };
    // The numbers of a range are start chapter and verse, then end chapter and verse: 5, 3, 5, 5
    // is 5:3-5. Its first verse lies inside the merged verses 3-4, so no text exists for verse 3
    // alone and the panel is unavailable. A chapter the Bible does not have is an error from the
    // lookup and gives failed.
    const Case cases[] = {
        {"no ranges", [](CCSnapshot& s) { s.reading.ranges.clear(); },
         Snapshot::unavailable(u"선택한 교회력 읽기 범위를 사용할 수 없습니다."_s)},
        {"not selected", [](CCSnapshot& s) { s.reading.status = CCReadingSelectionStatus::kindMissing; },
         Snapshot::unavailable(u"선택한 교회력 읽기 범위를 사용할 수 없습니다."_s)},
        {"a first verse inside a merged span",
         [](CCSnapshot& s) { s.reading.ranges = {{u"Matt"_s, u"마태복음"_s, 5, 3, 5, 5, false}}; },
         Snapshot::unavailable(
             u"마태복음 5장 3-4절은 원본에서 합절 본문이므로 한 절로 분리해 표시할 수 없습니다. 전체 읽기에서 원래 범위를 확인해 주세요."_s)},
        {"a chapter the Bible lacks", [](CCSnapshot& s) { s.reading.ranges = {{u"Gen"_s, u"창세기"_s, 99, 1, 99, 2, false}}; },
         Snapshot::failed(u"개역한글 창세기의 교회력 읽기 장 범위가 없습니다."_s)},
    };
    for (const Case& c : cases) {
        // Each row changes its own copy, so the rows do not build on each other and the calendar's
        // snapshot stays as it is for the checks that follow.
        CCSnapshot changed = *snapshot;
        c.change(changed);
        EXPECT_EQ(reading->churchCalendarTopReadingSnapshot(changed), c.expected) << c.name;
    }

    // Without a bundle name or identifier the title and the full-reading identifier fall back.
    CCSnapshot anonymous = *snapshot;
    anonymous.reading.bundleName.reset();
    anonymous.reading.bundleID.reset();
    // The original notation is cleared as well, which leaves the alternative notation as the only
    // one that can serve as the identifier.
    anonymous.reading.originalNotation.reset();
    anonymous.reading.selectedAlternativeNotation = u"창세기 1:1-2a"_s;
    const Snapshot plain = reading->churchCalendarTopReadingSnapshot(anonymous);
    ASSERT_TRUE(plain.content());
    EXPECT_EQ(plain.content()->title, u"선택 성서일과"_s);
    EXPECT_EQ(plain.content()->fullReadingID, u"창세기 1:1-2a"_s);

    // The NIV not yet prepared: preparing; failed: its message, with a retry that loads again.
    header.setHeaderBibleTranslationRawValue(u"NIV"_s);
    EXPECT_EQ(reading->churchCalendarTopReadingSnapshot(snapshot), Snapshot::preparing());
    // The file has to be gone before the NIV is first asked for, so that the load itself fails.
    files.remove(u"BibleNIV"_s);
    reading->prepareLectionaryBibleIfSelected();
    settle(SermonDataResource::bible(T::niv));
    const Snapshot failed = reading->churchCalendarTopReadingSnapshot(snapshot);
    ASSERT_TRUE(std::holds_alternative<Snapshot::Failed>(failed.value()));
    EXPECT_EQ(std::get<Snapshot::Failed>(failed.value()).message,
              u"BibleNIV.json 자료 파일을 앱에서 찾지 못했습니다."_s);
    // The file is still missing, but the retry puts the state back to preparing straight away. The
    // queue is not run, so the outcome of the second attempt does not show here.
    reading->retryChurchCalendarTopReading();
    EXPECT_EQ(reading->churchCalendarTopReadingSnapshot(snapshot), Snapshot::preparing());
}

TEST_F(HeaderReading, TheHeaderPanelFollowsTheCalendarSettings) {
    struct Case {
        const char* name;
        bool enabled;
        CCVerseMode mode;
        QString identifier;
    };
    // The lectionary panel needs the calendar on and the lectionary mode together; each of the
    // other rows takes away one of the two.
    const Case cases[] = {
        {"lectionary", true, CCVerseMode::lectionary, u"church-calendar-top-reading"_s},
        {"the calendar off", false, CCVerseMode::lectionary, u"header-top-reading"_s},
        {"the existing verse", true, CCVerseMode::existing, u"header-top-reading"_s},
    };
    for (const Case& c : cases) {
        CCSettings settings;
        settings.isEnabled = c.enabled;
        settings.verseMode = c.mode;
        // The calendar is not refreshed here, so the choice of panel rests on the settings alone.
        // In the lectionary row nothing has failed yet, which is why that panel comes without a
        // retry.
        header.setChurchCalendarSettings(settings);
        const HeaderBibleVersePanel panel = reading->headerBibleVersePanel();
        EXPECT_EQ(panel.identifier, c.identifier) << c.name;
        const bool lectionary = c.identifier == HeaderBibleVersePanel::kLectionaryIdentifier;
        EXPECT_EQ(panel.toolTip.isEmpty(), !lectionary) << c.name;
        // An action that is not offered is left as an empty function, so the conversion to bool
        // tells whether the panel has it.
        EXPECT_EQ(bool(panel.inputs.chooseAnother), !lectionary) << c.name;
        EXPECT_EQ(bool(panel.inputs.selectTranslation), !lectionary) << c.name;
        EXPECT_EQ(panel.inputs.translations.isEmpty(), lectionary) << c.name;
        EXPECT_EQ(bool(panel.inputs.importPack), !lectionary) << c.name;
        EXPECT_TRUE(panel.inputs.openFullReading) << c.name;
        // "오늘의 말씀" always reads its verse again; the lectionary panel retries only a failure.
        EXPECT_EQ(bool(panel.inputs.retry), !lectionary) << c.name;
    }
}

// The lectionary panel offers "다시 시도" only where trying again reads something again: the Bible
// text of the Sunday's reading, when it failed to load. A calendar whose files failed is not read
// again while the program runs, so its failure comes without the button.
TEST_F(HeaderReading, TheLectionaryRetryIsOfferedOnlyWhereItCanHelp) {
    // Builds a new panel at each call. A panel holds the values of the moment it was made, so one
    // kept in a variable does not follow later changes.
    const auto shown = [this] { return reading->headerBibleVersePanel(); };
    const auto fails = [](const HeaderBibleVersePanel& panel) {
        return std::holds_alternative<Snapshot::Failed>(panel.inputs.snapshot.value());
    };
    showLectionary(CCReadingKind::psalm);
    reading->prepareLectionaryBibleIfSelected();
    t.queue().runUntilIdle();
    EXPECT_TRUE(shown().inputs.snapshot.content());
    EXPECT_FALSE(shown().inputs.retry);

    header.setHeaderBibleTranslationRawValue(u"NIV"_s);
    files.remove(u"BibleNIV"_s);
    reading->prepareLectionaryBibleIfSelected();
    settle(SermonDataResource::bible(T::niv));
    HeaderBibleVersePanel panel = shown();
    EXPECT_TRUE(fails(panel));
    ASSERT_TRUE(panel.inputs.retry);
    panel.inputs.retry();
    EXPECT_EQ(shown().inputs.snapshot, Snapshot::preparing());

    // The folder no-calendar is not created, so the refresh ends in a load error. The retry above
    // has set the NIV loading again, which means the panel must report the calendar's error before
    // it looks at the state of the Bible.
    calendar = std::make_unique<PagesChurchCalendar>(
        PagesChurchCalendar::Folders{t.root() + u"/support"_s, t.root() + u"/no-calendar"_s}, t.clock(),
        t.queue());
    refreshCalendar();
    ASSERT_TRUE(calendar->loadError());
    panel = shown();
    EXPECT_TRUE(fails(panel));
    EXPECT_FALSE(panel.inputs.retry);
}

TEST_F(HeaderReading, TheLectionaryReadingOpensInTheWorkspacePreview) {
    showLectionary(CCReadingKind::psalm);
    reading->previewChurchCalendarReading();
    EXPECT_EQ(status.status(), u"교회력 읽기를 준비하고 있습니다."_s);
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), u"✅ 교회력 읽기를 펼쳤습니다."_s);
    EXPECT_EQ(shell.mode(), MainMode::sermonMaterials);
    EXPECT_EQ(state.sermonPreviewKind(), SermonMaterialKind::bible);
    // The notation 1:1-2a (3-4) comes out as verses 1 and 2: the bracketed verses are left out,
    // and 2a is widened to the whole of verse 2. Each of the two decisions adds a notice of its
    // own.
    EXPECT_TRUE(state.sermonPreviewText().contains(u"태초에 하나님이"_s));
    EXPECT_TRUE(state.sermonPreviewText().contains(u"땅이 혼돈하고"_s));
    EXPECT_TRUE(state.sermonPreviewIsChurchCalendarReading());
    EXPECT_EQ(state.sermonPreviewChurchCalendarNotices(),
              (QStringList{u"괄호 안 선택 구간은 기본 읽기에서 제외했습니다."_s,
                           u"부분절(a/b/c) 표기는 원문에 보존하고 해당 절 전체를 표시합니다."_s}));
    EXPECT_EQ(state.sermonPreviewChurchCalendarBundleName(), u"사순절 제5주일"_s);
    EXPECT_EQ(state.sermonPreviewChurchCalendarOriginalNotation(), u"창세기 1:1-2a (3-4)"_s);
    EXPECT_EQ(state.sermonPreviewBibleTranslation(), T::koreanRevised);
    EXPECT_TRUE(header.churchCalendarReadingRequestID());  // names the latest request until cleared

    // A verse without a record blocks the insertion, and the preview still opens.
    showLectionary(CCReadingKind::first);
    reading->previewChurchCalendarReading();
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), u"⚠️ 교회력 읽기에 상태 확인이 필요한 본문이 있어 Pages 입력을 막았습니다."_s);
    // Showing and exporting are decided apart: the text can be read with its gap, but this flag
    // keeps it from going into Pages.
    EXPECT_FALSE(state.sermonPreviewAllowsExport());

    // Outside lectionary mode there is nothing to open.
    showLectionary(CCReadingKind::psalm, false);
    reading->previewChurchCalendarReading();
    EXPECT_EQ(status.status(), u"교회력 읽기 범위를 준비하지 못했습니다."_s);
}

// When its answer arrives, a request has to find its id, the translation, the calendar settings
// and the calendar snapshot as they were when it was made. Any difference drops it, and it then
// takes back the progress line it had put up, which would otherwise stay for good.
TEST_F(HeaderReading, AStaleLectionaryRequestIsDroppedAndItsProgressLineCleared) {
    struct Case {
        const char* name;
        std::function<void(HeaderReading&)> meanwhile;
    };
    // Each change is made between the request and the run of the queue. The midnight row refreshes
    // with the same settings on the same day, so the passage stays the same and a new snapshot
    // alone is enough to make the request stale.
    const Case cases[] = {
        {"the calendar refreshed at midnight",
         [](HeaderReading& f) { f.refreshCalendar(); }},
        {"the window went away", [](HeaderReading& f) { f.header.setChurchCalendarReadingRequestID(std::nullopt); }},
        {"another translation", [](HeaderReading& f) { f.header.setHeaderBibleTranslationRawValue(u"NIV"_s); }},
        {"the calendar turned off",
         [](HeaderReading& f) {
             CCSettings off = f.header.churchCalendarSettings();
             off.isEnabled = false;
             f.header.setChurchCalendarSettings(off);
         }},
        {"another reading kind", [](HeaderReading& f) { f.showLectionary(CCReadingKind::first); }},
    };
    for (const Case& c : cases) {
        // The reset takes the Bible back to not ready, so the request has to wait for the queue
        // and the change really falls in between.
        preparation.resetSermonResourcePreparationStates();
        // Earlier rows leave the NIV chosen, the calendar off or another kind selected, so
        // everything a row depends on is set again here.
        showLectionary(CCReadingKind::psalm);
        header.setHeaderBibleTranslationRawValue(u"개역한글"_s);
        shell.setMode(MainMode::templates);
        state.setPreview(std::nullopt, {}, std::nullopt, std::nullopt);
        reading->previewChurchCalendarReading();  // answered through the queue
        c.meanwhile(*this);
        t.queue().runUntilIdle();
        EXPECT_EQ(status.status(), QString()) << c.name;
        EXPECT_TRUE(state.sermonPreviewText().isEmpty()) << c.name;
        EXPECT_EQ(shell.mode(), MainMode::templates) << c.name;
    }

    // A newer request keeps the progress line that is now its own.
    preparation.resetSermonResourcePreparationStates();
    showLectionary(CCReadingKind::psalm);
    reading->previewChurchCalendarReading();  // 개역한글, answered through the queue
    header.setHeaderBibleTranslationRawValue(u"NIV"_s);
    // This request puts its own id in place of the first one's. The first answer then finds an id
    // that is not its own and has to leave the status alone; clearing it would hide that the NIV
    // is still loading.
    reading->previewChurchCalendarReading();  // NIV, loaded in the background
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), u"교회력 읽기를 준비하고 있습니다."_s);
    settle(SermonDataResource::bible(T::niv));
    EXPECT_TRUE(status.status().startsWith(u"❌ 교회력 읽기를 열지 못했습니다: "_s)) << status.status().toStdString();

    // A cancelled preparation says so.
    preparation.resetSermonResourcePreparationStates();
    showLectionary(CCReadingKind::psalm);
    reading->previewChurchCalendarReading();
    // A cancelled load of the header's verse stays silent, but a lectionary request has put up a
    // progress line, which has to be replaced once nothing is in progress.
    preparation.cancelAllSermonResourcePreparation();
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), u"교회력 읽기 준비를 취소했습니다."_s);
}

TEST_F(HeaderReading, AReadingWhoseFirstVerseCannotBeShownCanStillOpenWhole) {
    prepareInitialResources();
    struct Case {
        const char* name;
        bool unavailablePanel;
        CCReadingKind kind;
        T translation;
        bool calendarSnapshot;
        bool offered;
    };
    // The action needs four things: an unavailable panel, a calendar snapshot, a prepared Bible in
    // the chosen translation, and some real text in the whole reading. The first row has them all
    // and each other row lacks one. The epistle, 5:3-5, has text beyond its merged opening,
    // whereas the gospel is the single verse 1:3, which has no record.
    const Case cases[] = {
        {"a merged span with real text around it", true, CCReadingKind::epistle, T::koreanRevised, true, true},
        {"no calendar snapshot", true, CCReadingKind::epistle, T::koreanRevised, false, false},
        {"a panel that shows its verse", false, CCReadingKind::epistle, T::koreanRevised, true, false},
        {"a Bible not prepared", true, CCReadingKind::epistle, T::niv, true, false},
        {"a reading without any real text", true, CCReadingKind::gospel, T::koreanRevised, true, false},
    };
    for (const Case& c : cases) {
        showLectionary(c.kind);
        header.setHeaderBibleTranslationRawValue(rawValue(c.translation));
        // The panel is passed in and not worked out by the controller, so this condition can
        // change while the others hold. Here preparing() stands for a panel that is not
        // unavailable.
        const Snapshot panel = c.unavailablePanel ? Snapshot::unavailable(u"첫 절 없음"_s) : Snapshot::preparing();
        const std::optional<CCSnapshot> snapshot = c.calendarSnapshot ? calendar->snapshot() : std::nullopt;
        EXPECT_EQ(bool(reading->unavailableChurchCalendarFullReadingAction(panel, snapshot)), c.offered) << c.name;
    }

    // Opening it shows the whole reading.
    showLectionary(CCReadingKind::epistle);
    header.setHeaderBibleTranslationRawValue(u"개역한글"_s);
    // This time the controller works out the unavailable state itself, from the merged first
    // verse, and attaches the action to the panel it returns.
    const HeaderBibleVersePanel panel = reading->headerBibleVersePanel();
    ASSERT_TRUE(panel.inputs.openUnavailableFullReading);
    panel.inputs.openUnavailableFullReading();
    t.queue().runUntilIdle();
    EXPECT_TRUE(state.sermonPreviewText().contains(u"온유한 자는 복이 있나니"_s));
    EXPECT_EQ(shell.mode(), MainMode::sermonMaterials);
}

}  // namespace
}  // namespace vm
