/*
 * Exercises how SermonDataService finds its JSON files, caches what it loads and reports failures,
 * and how an installed pack adds to the program's own data. One fixture gives the tests a
 * temporary program folder and support folder for file lookup and packs, and an in-memory loader
 * whose read counts show whether an answer came from the cache. Where timing matters, a gated
 * loader holds a background load at a known point. Outcomes of prepare and installPack arrive
 * after the call returns, so a test pumps the queue or event loop before reading one.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSemaphore>
#include <QThreadPool>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/suitekit/TestPackWriter.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

namespace vm {
namespace {

using test::jsonBytes;

using test::hymnsJson;
using test::readingsJson;

// Creates the missing parent folders first, because QFile does not, and replaces existing content.
// The bytes are flushed when the QFile goes out of scope, so a reader sees the whole file only
// after this returns. A failed ASSERT leaves just this helper; the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A program folder and a support folder below the test's temporary folder, with helpers to
// install a pack the way the suite kit lays it out.
class SermonServiceTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers of mainBundle and environment below read its
    // root and queue, and members are built in declaration order.
    test::TestServices services;
    ResourceBundle mainBundle{services.root() + QStringLiteral("/app/share/vellumark")};
    SermonDataService::Environment environment{mainBundle, services.root() + QStringLiteral("/support"),
                                               &services.queue()};
    // Starts empty, so a resource counts as missing until a test puts it here.
    test::MemoryResources files;

    // The folder name must equal the text activatePack writes into the "active" file, since that
    // text selects the pack. Only the path is built here; nothing is created.
    QString packDirectory() const {
        return SermonBasePack::root(environment.applicationSupportDirectory) +
               QStringLiteral("/0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E");
    }
    // Leaves an active pack with an empty folder. A test adds the files it needs afterwards.
    void activatePack() {
        writeFile(SermonBasePack::root(environment.applicationSupportDirectory) + QStringLiteral("/active"),
                  "0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E");
        QDir().mkpath(packDirectory());
    }
    // The service keeps loading from the fixture's files, so a put made after construction is seen
    // by the next real load. With preload set, the files have to be put before this call.
    std::unique_ptr<SermonDataService> serviceOverLoader(bool preload = false) {
        return std::make_unique<SermonDataService>(mainBundle, files.loader(), preload, environment);
    }

    // Prepares and waits for the outcome: queued for a cached one, on the thread pool otherwise.
    VoidResult prepareAndWait(SermonDataService& service, const SermonDataResource& resource,
                              bool retry = false) {
        // The callback writes to this local by reference, so the function must not return before
        // the outcome has arrived.
        std::optional<VoidResult> outcome;
        service.prepare(resource, retry, [&outcome](VoidResult r) { outcome = std::move(r); });
        // Checked before anything is pumped: a completion must not run inside prepare, not even
        // when the answer is already cached.
        EXPECT_FALSE(outcome.has_value()) << "finished before prepare returned";
        services.queue().runPending();
        test::pumpUntil([&outcome] { return outcome.has_value(); });
        return *outcome;
    }
};

// --- Where files come from ---

TEST_F(SermonServiceTest, TheProgramsCopyWinsInItsOrder) {
    const QString root = mainBundle.resourceDirectory;
    // Each copy holds a different text, so the returned bytes tell which path was chosen. Together
    // the checks fix the order: SermonData first, then Resources/SermonData, then the top folder.
    // Passing nullopt as the pack leaves only these places.
    writeFile(root + QStringLiteral("/Resources/SermonData/Hymns.json"), "resources");
    writeFile(root + QStringLiteral("/Hymns.json"), "top");
    EXPECT_EQ(SermonDataService::resourceData(QStringLiteral("Hymns"), mainBundle, std::nullopt),
              QByteArray("resources"));
    writeFile(root + QStringLiteral("/SermonData/Hymns.json"), "sermon data");
    EXPECT_EQ(SermonDataService::resourceData(QStringLiteral("Hymns"), mainBundle, std::nullopt),
              QByteArray("sermon data"));
    // This name exists only in the top folder, which shows that the place that lost above is still
    // searched.
    writeFile(root + QStringLiteral("/ResponsiveReadings.json"), "readings");
    EXPECT_EQ(SermonDataService::resourceData(QStringLiteral("ResponsiveReadings"), mainBundle, std::nullopt),
              QByteArray("readings"));

    const auto missing =
        SermonDataService::resourceData(QStringLiteral("BibleNIV"), mainBundle, std::nullopt);
    // An ASSERT rather than an EXPECT, because reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().description(),
              QStringLiteral("BibleNIV.json 자료 파일을 앱에서 찾지 못했습니다."));

    // A folder in the place of a file is found but cannot be read.
    QDir().mkpath(root + QStringLiteral("/BibleKJV.json"));
    const auto unreadable =
        SermonDataService::resourceData(QStringLiteral("BibleKJV"), mainBundle, std::nullopt);
    ASSERT_FALSE(unreadable.has_value());
    // Only the start is compared, since the rest is the reason given by the system and may differ
    // between platforms.
    EXPECT_TRUE(unreadable.error().description().startsWith(
        QStringLiteral("BibleKJV.json 자료 파일을 읽지 못했습니다: ")));
}

TEST_F(SermonServiceTest, ForeignLoaderFailures) {
    // A lookup error already carries a sentence for the user, so it must pass through unchanged,
    // without a file name or prefix.
    const ResourceDataLoader ownSentence = [](const QString&) -> Result<QByteArray> {
        return std::unexpected(sermonLookupError(QStringLiteral("자체 문장")));
    };
    EXPECT_EQ(SermonDataService::loadResourceData(QStringLiteral("Hymns"), ownSentence).error().description(),
              QStringLiteral("자체 문장"));
    // Any other kind of error gets the file name and the "could not read" sentence in front, with
    // its own message kept at the end.
    const ResourceDataLoader platform = [](const QString&) -> Result<QByteArray> {
        return std::unexpected(
            Error(PlatformError(QStringLiteral("test"), 5, QStringLiteral("disk on fire"))));
    };
    EXPECT_EQ(SermonDataService::loadResourceData(QStringLiteral("Hymns"), platform).error().description(),
              QStringLiteral("Hymns.json 자료 파일을 읽지 못했습니다: disk on fire"));

    // A service given its own loader reports that loader's failure the same way.
    SermonDataService service(mainBundle, platform, false, environment);
    EXPECT_EQ(service.loadedHymns().error().description(),
              QStringLiteral("Hymns.json 자료 파일을 읽지 못했습니다: disk on fire"));
}

// --- Caching and preparation ---

TEST_F(SermonServiceTest, CachedFailureRepeatsUntilRetry) {
    auto service = serviceOverLoader();
    const auto hymns = SermonDataResource::hymns();
    auto first = prepareAndWait(*service, hymns);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error().description(), QStringLiteral("Hymns.json 자료 파일을 앱에서 찾지 못했습니다."));
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 1);

    // The data is there from now on, but a prepare without retry must still answer with the stored
    // failure, so the read count stays at 1.
    files.put(QStringLiteral("Hymns"), hymnsJson({1, 3}));
    auto again = prepareAndWait(*service, hymns);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().description(), first.error().description());
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 1);
    // hymn() can load an empty slot by itself, as HymnQueries relies on, but a stored failure
    // counts as filled and is not loaded again.
    EXPECT_FALSE(service->hymn(QStringLiteral("1")).has_value());

    // Retry skips the cached outcome and causes the second read; its success then replaces the
    // failure.
    EXPECT_TRUE(prepareAndWait(*service, hymns, /*retry=*/true).has_value());
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 2);
    EXPECT_EQ(service->hymnNumbers(), (QList<qint64>{1, 3}));

    // A successful retry replaces a success too.
    files.put(QStringLiteral("Hymns"), hymnsJson({7}));
    EXPECT_TRUE(prepareAndWait(*service, hymns, true).has_value());
    EXPECT_EQ(service->hymnNumbers(), QList<qint64>{7});
}

TEST_F(SermonServiceTest, DuplicateNumbersFailTheWholeFile) {
    // Number 3 appears twice, so the file is refused as a whole: the message names 3, and the
    // valid 1 and 2 are not offered either.
    files.put(QStringLiteral("ResponsiveReadings"), readingsJson({1, 3, 2, 3}));
    files.put(QStringLiteral("Hymns"), hymnsJson({5, 2, 9}));
    auto service = serviceOverLoader();
    const auto readings = prepareAndWait(*service, SermonDataResource::responsiveReadings());
    ASSERT_FALSE(readings.has_value());
    EXPECT_EQ(readings.error().description(),
              QStringLiteral("ResponsiveReadings.json에 3번 자료가 중복되어 있습니다."));
    // The direct accessor reports the failure that prepare stored, with the same text.
    EXPECT_EQ(service->loadedResponsiveReadings().error().description(), readings.error().description());
    EXPECT_TRUE(service->responsiveReadingNumbers().isEmpty());
    // Gaps and any order are fine; numbers come back ascending.
    EXPECT_TRUE(service->hymnNumbers().isEmpty());  // never loads
    EXPECT_TRUE(prepareAndWait(*service, SermonDataResource::hymns()).has_value());
    EXPECT_EQ(service->hymnNumbers(), (QList<qint64>{2, 5, 9}));
}

TEST_F(SermonServiceTest, BibleIndexCachesFailures) {
    auto service = serviceOverLoader();
    // No prepare comes first: bibleIndex loads on the calling thread when its slot is empty and
    // stores the outcome, whereas hymnNumbers only reports what is already loaded.
    const auto first = service->bibleIndex(BibleTranslation::niv);
    ASSERT_FALSE(first.has_value());
    files.put(QStringLiteral("BibleNIV"), jsonBytes(test::threeBookBibleJson(QStringLiteral("NIV"))));
    const auto second = service->bibleIndex(BibleTranslation::niv);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().description(),
              QStringLiteral("BibleNIV.json 자료 파일을 앱에서 찾지 못했습니다."));
    EXPECT_EQ(files.reads(QStringLiteral("BibleNIV")), 1);

    // A prepare with retry is what clears the stored failure; calling bibleIndex again does not.
    EXPECT_TRUE(prepareAndWait(*service, SermonDataResource::bible(BibleTranslation::niv), true).has_value());
    const auto index = service->bibleIndex(BibleTranslation::niv);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ((*index)->library.books.size(), 3);
    EXPECT_EQ(service->bibleIndex(BibleTranslation::niv).value(), *index);  // the same record, not reloaded
    EXPECT_EQ(files.reads(QStringLiteral("BibleNIV")), 2);
}

TEST_F(SermonServiceTest, PreloadingCachesFailuresToo) {
    // Both files must be in place before the service is built, because preloading reads them in
    // the constructor. Hymns is left out on purpose to get a failure into the cache.
    files.put(QStringLiteral("BibleKoreanRevised"), jsonBytes(test::threeBookBibleJson()));
    files.put(QStringLiteral("ResponsiveReadings"), readingsJson({1}));
    auto service = serviceOverLoader(/*preload=*/true);
    // Nothing has been prepared yet, so this one read, which failed, was made by the constructor.
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 1);
    EXPECT_EQ(service->responsiveReadingNumbers(), QList<qint64>{1});
    EXPECT_TRUE(
        prepareAndWait(*service, SermonDataResource::bible(BibleTranslation::koreanRevised)).has_value());
    // The preloaded failure is answered from the cache, and the count below stays at 1.
    EXPECT_FALSE(prepareAndWait(*service, SermonDataResource::hymns()).has_value());
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 1);
    EXPECT_EQ(files.reads(QStringLiteral("BibleKoreanRevised")), 1);
}

TEST_F(SermonServiceTest, HymnQueries) {
    files.put(QStringLiteral("Hymns"), hymnsJson({1, 305}));
    auto service = serviceOverLoader();
    // Spaces are ignored wherever they stand, and both the prefix and the closing 장 may be left
    // out. Leading zeros do not matter: " 0 0 1 " becomes 001 and finds hymn 1.
    for (const char* query : {"새찬송가 1장", "찬송가1장", "1", "찬송가 1 장", " 0 0 1 "})
        EXPECT_EQ(service->hymn(QString::fromUtf8(query)).value().number, 1) << query;
    EXPECT_EQ(service->hymn(QStringLiteral("305장")).value().number, 305);
    // In turn: a wrong suffix, a number the file lacks, an empty query, a prefix with one syllable
    // too many, and twenty nines, which exceed the largest qint64 (9223372036854775807). All of
    // them get the same sentence, including the well-formed query for the absent hymn 2.
    for (const char* query : {"찬송가 1번", "찬송가 2장", "", "새새찬송가 1", "99999999999999999999"}) {
        const auto hymn = service->hymn(QString::fromUtf8(query));
        ASSERT_FALSE(hymn.has_value()) << query;
        EXPECT_EQ(hymn.error().description(), QStringLiteral("찬송가 번호를 확인해 주세요. 예: 찬송가 1장"));
    }
}

using test::GatedLoader;

TEST_F(SermonServiceTest, CancellationCachesNothing) {
    GatedLoader gate;
    gate.answers = {hymnsJson({4})};
    SermonDataService service(mainBundle, gate.loader(), false, environment);
    std::optional<VoidResult> outcome;
    auto preparation =
        service.prepare(SermonDataResource::hymns(), false, [&](VoidResult r) { outcome = std::move(r); });
    // Waits until the loader has been entered, so that the cancel below meets a load that has
    // really begun and not one still waiting for a thread.
    gate.entered.acquire();
    gate.release.release();
    // The load may well have finished already; cancelling still discards it.
    preparation->cancel();
    // The cancelled preparation still calls back, with its own error type, so a caller waiting for
    // an outcome is not left hanging.
    test::pumpUntil([&] { return outcome.has_value(); });
    ASSERT_FALSE(outcome->has_value());
    EXPECT_TRUE(outcome->error().is<SermonPreparationCancelledError>());
    EXPECT_TRUE(service.hymnNumbers().isEmpty());

    // The next preparation loads again; the cancelled one left no failure behind.
    gate.answers.append(hymnsJson({8}));
    // The permit is given in advance and kept by the semaphore. prepareAndWait occupies this
    // thread until the outcome is there, so nothing could release the gate later.
    gate.release.release();
    EXPECT_TRUE(prepareAndWait(service, SermonDataResource::hymns()).has_value());
    EXPECT_EQ(service.hymnNumbers(), QList<qint64>{8});

    // A cancelled retry leaves the cached success as it was.
    gate.answers.append("broken");
    gate.release.release();
    outcome.reset();
    // Cancelled before any event is pumped. The answer "broken" is not valid JSON, so had this
    // retry been stored, the numbers would be empty instead of 8.
    service.prepare(SermonDataResource::hymns(), true, [&](VoidResult r) { outcome = std::move(r); })
        ->cancel();
    test::pumpUntil([&] { return outcome.has_value(); });
    EXPECT_TRUE(outcome->error().is<SermonPreparationCancelledError>());
    EXPECT_EQ(service.hymnNumbers(), QList<qint64>{8});
}

TEST_F(SermonServiceTest, ConcurrentPreparationsAreNotMergedTheLastToFinishWins) {
    GatedLoader gate;
    gate.answers = {hymnsJson({1}), hymnsJson({2})};
    SermonDataService service(mainBundle, gate.loader(), false, environment);
    std::optional<VoidResult> first, second;
    // The returned handle is dropped at once, yet the load goes on and succeeds: letting go of the
    // handle does not cancel.
    service.prepare(SermonDataResource::hymns(), false, [&](VoidResult r) { first = std::move(r); });
    gate.entered.acquire();  // the first call has begun
    service.prepare(SermonDataResource::hymns(), false, [&](VoidResult r) { second = std::move(r); });
    // Passes only once the second call is inside the loader while the first is still held there.
    // This needs at least two background threads; with one, the test would wait here forever.
    gate.entered.acquire();
    EXPECT_EQ(gate.calls.load(), 2);

    // A single permit frees either call, so the test must not assume which one finishes first.
    gate.release.release();  // one of the two finishes
    test::pumpUntil([&] { return first.has_value() || second.has_value(); });
    const QList<qint64> afterOne = service.hymnNumbers();
    gate.release.release();
    test::pumpUntil([&] { return first.has_value() && second.has_value(); });
    // Tests the results themselves, not just that they arrived: both preparations must succeed,
    // including the one whose data is replaced.
    EXPECT_TRUE(*first && *second);
    // Whichever finished last holds the slot.
    EXPECT_EQ(afterOne.size(), 1);
    // The two answers differ, so the later one must change the list: {1} becomes {2}, or {2}
    // becomes {1}.
    EXPECT_NE(service.hymnNumbers(), afterOne);
}

TEST_F(SermonServiceTest, ResultsOfAServiceThatIsGoneAreDropped) {
    GatedLoader gate;
    gate.answers = {hymnsJson({1})};
    bool called = false;
    {
        SermonDataService service(mainBundle, gate.loader(), false, environment);
        service.prepare(SermonDataResource::hymns(), false, [&](VoidResult) { called = true; });
        // The load must be running inside the gate before the scope ends. The service is then
        // destroyed while it is held, and because the gate opens only afterwards, a destructor
        // that waited for the load would hang.
        gate.entered.acquire();
    }
    gate.release.release();
    // Empties each place where a late callback could still be waiting, in the order it would
    // travel: the worker first, then the events it posted, then the queue. Without this, the check
    // below could pass merely because it came too early.
    vm::backgroundThreads()->waitForDone();
    QCoreApplication::processEvents();
    services.queue().runPending();
    EXPECT_FALSE(called);
}

// --- The installed pack ---

TEST_F(SermonServiceTest, OnlyTheProgramsOwnFolderReadsThePack) {
    activatePack();
    writeFile(packDirectory() + QStringLiteral("/Hymns.json"), hymnsJson({12}));
    const auto shared = SermonDataService::createShared(environment);
    ASSERT_TRUE(shared.has_value());
    SermonDataService& main = **shared;
    EXPECT_EQ(main.packDirectory(), packDirectory());
    EXPECT_EQ(main.loadedHymns().value().keys(), QList<qint64>{12});

    // Uses the same environment, and so the same active pack, but a different resource folder.
    // That difference alone keeps the pack from being used; nullopt as the loader selects the
    // ordinary file lookup.
    SermonDataService other(ResourceBundle{services.root() + QStringLiteral("/elsewhere")}, std::nullopt,
                            false, environment);
    EXPECT_EQ(other.packDirectory(), std::nullopt);
    EXPECT_EQ(other.loadedHymns().error().description(),
              QStringLiteral("Hymns.json 자료 파일을 앱에서 찾지 못했습니다."));

    // The program's copy wins over the pack's.
    writeFile(mainBundle.resourceDirectory + QStringLiteral("/SermonData/Hymns.json"), hymnsJson({1}));
    EXPECT_EQ(SermonDataService::resourceData(QStringLiteral("Hymns"), mainBundle, main.packDirectory()),
              hymnsJson({1}));
}

TEST_F(SermonServiceTest, PackFilesMustBeRegularFiles) {
    activatePack();
    const auto directory =
        SermonBasePack::activeDirectory(SermonBasePack::root(environment.applicationSupportDirectory));
    writeFile(services.root() + QStringLiteral("/real-hymns.json"), hymnsJson({1}));
    // The link points to a readable file with valid hymns, so only its being a link can cause the
    // failure. It is reported as not found, unlike a folder in the program's own place, which is
    // reported as unreadable.
    ASSERT_TRUE(QFile::link(services.root() + QStringLiteral("/real-hymns.json"),
                            *directory + QStringLiteral("/Hymns.json")));
    EXPECT_EQ(
        SermonDataService::resourceData(QStringLiteral("Hymns"), mainBundle, directory).error().description(),
        QStringLiteral("Hymns.json 자료 파일을 앱에서 찾지 못했습니다."));
}

TEST_F(SermonServiceTest, AvailableTranslations) {
    using T = BibleTranslation;
    // koreanRevised is listed even without a pack or a file of its own, and an active but empty
    // pack adds nothing to it.
    EXPECT_EQ(PagesBaseResources::availableBibleTranslations(std::nullopt), QList<T>{T::koreanRevised});
    activatePack();
    EXPECT_EQ(PagesBaseResources::availableBibleTranslations(packDirectory()), QList<T>{T::koreanRevised});
    // An empty object is enough, because a translation is listed when its file exists, whatever it
    // contains.
    writeFile(packDirectory() + QStringLiteral("/BibleNIV.json"), "{}");
    writeFile(packDirectory() + QStringLiteral("/Bible.json"), "{}");
    // Only the pack counts, never the program's own folder.
    writeFile(mainBundle.resourceDirectory + QStringLiteral("/BibleKJV.json"), "{}");
    // The list has a fixed order that does not follow the order of writing: BibleNIV was written
    // first but comes last.
    EXPECT_EQ(PagesBaseResources::availableBibleTranslations(packDirectory()),
              (QList<T>{T::revisedKorean, T::koreanRevised, T::niv}));
}

TEST_F(SermonServiceTest, AnInstallIsAnnouncedAndServesTheNextService) {
    const auto before = SermonDataService::createShared(environment);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ((*before)->packDirectory(), std::nullopt);

    test::TestPack pack = test::TestPack::valid();
    pack.files.append(
        test::TestPack::optionalFile(QStringLiteral("SermonData/BibleNIV.json"), "{\"niv\":1}"));
    const QString packPath = services.root() + QStringLiteral("/pack.plist");
    pack.writeTo(packPath);

    BiblePackNotifications notifications;
    int posted = 0;
    QObject::connect(&notifications, &BiblePackNotifications::biblePackInstalled, [&posted] { ++posted; });
    std::optional<VoidResult> outcome;
    // Stays at -1 if the completion never runs. The callback copies the counter at that moment, so
    // a value of 1 proves that the announcement came before the completion and not merely before
    // the end of the test.
    int postedBeforeCompletion = -1;
    PagesBaseResources::installPack(packPath, environment.applicationSupportDirectory, notifications,
                                    [&](VoidResult r) {
                                        postedBeforeCompletion = posted;
                                        outcome = std::move(r);
                                    });
    EXPECT_FALSE(outcome.has_value());
    test::pumpUntil([&] { return outcome.has_value(); });
    ASSERT_TRUE(outcome->has_value()) << outcome->error().description().toStdString();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(postedBeforeCompletion, 1);

    // The service built before keeps its state; one built now reads the new pack.
    EXPECT_EQ((*before)->packDirectory(), std::nullopt);
    const auto after = SermonDataService::createShared(environment);
    ASSERT_TRUE(after.has_value() && (*after)->packDirectory().has_value());
    using T = BibleTranslation;
    EXPECT_EQ(PagesBaseResources::availableBibleTranslations((*after)->packDirectory()),
              (QList<T>{T::koreanRevised, T::niv}));
    // The program folder has no Hymns file in this test, so the bytes can only come from the newly
    // installed pack.
    EXPECT_EQ(SermonDataService::resourceData(QStringLiteral("Hymns"), mainBundle, (*after)->packDirectory()),
              test::TestPack::contentOf(OrvelBaseResourceApp::pages, QStringLiteral("Hymns.json")));
}

TEST_F(SermonServiceTest, AFailedInstallPostsNothing) {
    BiblePackNotifications notifications;
    int posted = 0;
    QObject::connect(&notifications, &BiblePackNotifications::biblePackInstalled, [&posted] { ++posted; });
    const QString missingPack = services.root() + QStringLiteral("/no-such.orvelpack");
    // Runs the same failing install directly to obtain the expected message, so the test does not
    // depend on its wording. The call takes the pack root, while installPack below takes the
    // support folder.
    const VoidResult direct =
        SermonBasePack::install(missingPack, SermonBasePack::root(environment.applicationSupportDirectory));
    ASSERT_FALSE(direct.has_value());

    std::optional<VoidResult> outcome;
    PagesBaseResources::installPack(missingPack, environment.applicationSupportDirectory, notifications,
                                    [&outcome](VoidResult r) { outcome = std::move(r); });
    EXPECT_FALSE(outcome.has_value());
    test::pumpUntil([&] { return outcome.has_value(); });
    ASSERT_FALSE(outcome->has_value());
    // The background path must hand on the install's error unchanged, without wrapping it in a
    // sentence of its own.
    EXPECT_EQ(outcome->error().description(), direct.error().description());
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(BiblePackNotifications::vellumarkBiblePackInstalled,
              QStringLiteral("Vellumark.BiblePackInstalled"));
}

}  // namespace
}  // namespace vm
