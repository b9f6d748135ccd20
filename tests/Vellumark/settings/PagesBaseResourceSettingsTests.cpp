/*
 * Runs the resource import card from choosing a file to the reported result, and through the cases
 * where it must not start. PackCard builds the card on a scene of test services and counts the
 * pack announcements. An import passes through two waits, the panel's answer and then the
 * install's, so a test sets the answer before chooseFile and settles before it looks at the
 * outcome. The card's message and the announcement are checked separately, since one can happen
 * without the other.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "Vellumark/settings/PagesBaseResourceSettings.h"
#include "platform/desktop/FilePanels.h"
#include "tests/Vellumark/settings/SettingsScene.h"
#include "tests/suitekit/TestPackWriter.h"
#include "tests/support/LocalHttpServer.h"

namespace vm {
namespace {

// One card over test services, the scene's pack notifications counted.
struct PackCard {
    explicit PackCard(test::TestServices::Options options = {}) : scene(std::move(options)) {
        // The connection has no context object and the lambda holds this, so a PackCard must stay
        // where it was built while its scene lives.
        QObject::connect(&scene.biblePackNotifications, &BiblePackNotifications::biblePackInstalled,
                         [this] { ++announced; });
        card = std::make_unique<PagesBaseResourceSettings>(PagesBaseResourceSettings::Services{
            &scene.t.filePanels(), &scene.biblePackNotifications,
            scene.t.services().environment->applicationSupportDirectory(),
            scene.t.services().environment->isTesting()});
    }

    QString validPack() const {
        const QString path = scene.t.root() + QStringLiteral("/자료.brackenfoldpack");
        test::TestPack::valid().writeTo(path);
        return path;
    }
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. The
    // local QFile closes on return, so the caller finds the text written out.
    QString damagedPack() const {
        const QString path = scene.t.root() + QStringLiteral("/손상.brackenfoldpack");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a pack at all");
        return path;
    }
    // Runs the queue, where panels answer, and the event loop, where installs answer.
    void settle(const std::function<bool()>& done) { EXPECT_TRUE(test::pumpUntil(scene.t.queue(), done)); }

    test::SettingsScene scene;
    // Declared after scene so that it is destroyed first: the card holds pointers into the scene.
    std::unique_ptr<PagesBaseResourceSettings> card;
    int announced = 0;
};

TEST(PagesBaseResourceSettingsTest, ImportsThroughThePanelAndSaysHowItWent) {
    const QString damaged = QStringLiteral("자료를 가져오지 못했습니다. 오르벨팩 1.1의 자료 구성이 올바르지 않거나 파일이 손상되었습니다.");
    const struct {
        const char* name;
        bool valid;
        QString message;
        int announced;
    } cases[] = {
        {"a valid pack", true, QStringLiteral("자료를 가져왔습니다. 역본 목록에서 바로 선택할 수 있어요."), 1},
        {"a damaged file", false, damaged, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackCard f;
        ASSERT_TRUE(f.card->canImport());
        f.scene.t.filePanels().answerNext(c.valid ? f.validPack() : f.damagedPack());
        f.card->chooseFile();
        EXPECT_TRUE(f.card->presentsImporter());
        ASSERT_EQ(f.scene.t.filePanels().requests.size(), 1);
        EXPECT_EQ(f.scene.t.filePanels().requests[0].nameFilters, QStringList{QStringLiteral("*.brackenfoldpack")});
        // Stops between the two waits, after the panel has answered and before the install has, to
        // see the card busy with its panel already closed.
        f.settle([&f] { return f.card->isImporting(); });
        EXPECT_FALSE(f.card->presentsImporter());
        EXPECT_FALSE(f.card->canImport());
        f.settle([&f] { return !f.card->isImporting(); });
        EXPECT_EQ(f.card->message(), c.message);
        EXPECT_EQ(f.announced, c.announced);
        EXPECT_TRUE(f.card->canImport());
    }
}

// While its import runs a card refuses a second one and keeps the earlier message; a cancelled
// panel starts nothing.
TEST(PagesBaseResourceSettingsTest, OneImportPerCardAndCancellingStartsNothing) {
    PackCard f;
    // No answer was set up for this panel, so it comes back cancelled.
    f.card->chooseFile();
    f.settle([&f] { return !f.card->presentsImporter(); });
    EXPECT_FALSE(f.card->isImporting());
    EXPECT_EQ(f.card->message(), std::nullopt);

    f.card->setMessage(QStringLiteral("이전 결과"));
    f.card->importResources(f.validPack());
    ASSERT_TRUE(f.card->isImporting());
    // Both ways in are tried while the first import runs. Had the damaged file been taken, the
    // message at the end would be the failure text.
    f.card->importResources(f.damagedPack());
    f.card->chooseFile();
    // The one request is from the cancelled panel above, so the second chooseFile opened none.
    EXPECT_EQ(f.scene.t.filePanels().requests.size(), 1);
    EXPECT_EQ(f.card->message(), QStringLiteral("이전 결과"));
    f.settle([&f] { return !f.card->isImporting(); });
    EXPECT_EQ(f.card->message(), PagesBaseResourceSettings::kImported);
    EXPECT_EQ(f.announced, 1);
}

TEST(PagesBaseResourceSettingsTest, TestModeRefusesWithoutAWord) {
    test::TestServices::Options options;
    options.environment.insert(QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1"));
    // The variable makes the environment report test mode, which PackCard hands to the card when
    // it builds it.
    PackCard f(options);
    EXPECT_FALSE(f.card->canImport());
    f.card->chooseFile();
    f.card->importResources(f.validPack());
    EXPECT_FALSE(f.card->presentsImporter());
    EXPECT_FALSE(f.card->isImporting());
    EXPECT_EQ(f.card->message(), std::nullopt);
    EXPECT_TRUE(f.scene.t.filePanels().requests.isEmpty());
}

// The sheet closed during the install: the pack is still installed and announced; the answer
// reaches no card.
TEST(PagesBaseResourceSettingsTest, AClosedCardMissesOnlyItsAnswer) {
    PackCard f;
    f.card->importResources(f.validPack());
    f.card.reset();
    // With the card gone there is no isImporting to wait on, so the announcement marks the end of
    // the install.
    f.settle([&f] { return f.announced == 1; });
    // A new card starts empty and can import at once.
    PagesBaseResourceSettings fresh(PagesBaseResourceSettings::Services{
        &f.scene.t.filePanels(), &f.scene.biblePackNotifications,
        f.scene.t.services().environment->applicationSupportDirectory(), false});
    EXPECT_EQ(fresh.message(), std::nullopt);
    EXPECT_TRUE(fresh.canImport());
}

}  // namespace
}  // namespace vm
