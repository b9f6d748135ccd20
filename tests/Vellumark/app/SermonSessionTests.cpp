#include <gtest/gtest.h>

#include <QDir>
#include <QThreadPool>

#include "Vellumark/app/MainSession.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/desktop/SystemEvents.h"
#include "tests/Vellumark/pages/RichTextTestSupport.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

namespace vm {
namespace {

using State = SermonResourcePreparationState::Kind;

// A session whose next pack install brings the service the test made.
class FixtureSession : public MainSession {
public:
    using MainSession::MainSession;
    SharedSermonDataService nextSermonData = std::unexpected(Error(AppError(QStringLiteral("아직 없음"))));

protected:
    SharedSermonDataService makeSharedSermonData() override { return nextSermonData; }
};

// The worship-materials workspace as the session runs it: the window's steps, a pack install,
// and the road of a typed passage from the field into the word processor.
class SermonSessionTest : public ::testing::Test {
protected:
    static inline const QString kUserClipboard = QStringLiteral("사용자 클립보드");

    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    test::MemoryResources files;
    const ResourceBundle bundle{t.root() + QStringLiteral("/bundle")};
    std::unique_ptr<FixtureSession> session;

    SermonSessionTest() {
        files.put(QStringLiteral("BibleKoreanRevised"), test::jsonBytes(test::threeBookBibleJson()));
        files.put(QStringLiteral("Hymns"), test::hymnsJson({1, 2}));
        files.put(QStringLiteral("ResponsiveReadings"), test::readingsJson({1}));
    }
    ~SermonSessionTest() override {
        session.reset();
        vm::backgroundThreads()->waitForDone();
    }

    QString supportFolder() { return t.services().environment->applicationSupportDirectory(); }
    // A service over the fixture files with the initial resources already loaded.
    SharedSermonDataService fixtureService() {
        return std::make_shared<SermonDataService>(
            bundle, files.loader(), true,
            SermonDataService::Environment{bundle, supportFolder(), &t.queue()});
    }
    // The window opens, then a pack install brings the fixture service.
    void openWindowWithFixtureData() {
        session = std::make_unique<FixtureSession>(t.services(), notifications, events);
        session->load();
        session->handleAppearance();
        session->nextSermonData = fixtureService();
        session->biblePackNotifications.post();
        t.queue().runUntilIdle();
    }
    State state(const SermonDataResource& resource) {
        return session->sermonPreparation.sermonResourcePreparationState(resource).kind;
    }
    void writeLibrary(const QByteArray& json) {
        const QString path = QDir(supportFolder()).filePath(QStringLiteral("TemplateLibrary.json"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(Files::writeAtomically(path, json).has_value());
    }
};

TEST_F(SermonSessionTest, TheWindowRestoresTemplatesPreparesResourcesAndCancelsThemWhenItGoes) {
    const QUuid kept = QUuid::createUuid();
    writeLibrary(QStringLiteral(R"([{"id":"%1","name":"주일","templates":[{"id":"%2","name":"본문",)"
                                R"("pasteboardItems":[{"dataByType":{"public.utf8-plain-text":"YQ=="}}]}]}])")
                     .arg(uuidString(QUuid::createUuid()), uuidString(kept))
                     .toUtf8());
    t.preferences().setString(SermonMaterialsState::storedBibleTemplateIDKey, uuidString(kept));
    t.preferences().setString(SermonMaterialsState::storedHymnTemplateIDKey, uuidString(QUuid::createUuid()));
    session = std::make_unique<FixtureSession>(t.services(), notifications, events);
    session->load();
    EXPECT_EQ(session->sermonMaterials.availableBibleTranslations(),
              QList<BibleTranslation>{BibleTranslation::koreanRevised});

    session->handleAppearance();
    EXPECT_EQ(session->sermonMaterials.bibleTemplateID(), kept);
    EXPECT_FALSE(session->sermonMaterials.hymnTemplateID());
    for (const SermonDataResource& resource : SermonDataResource::initialResources())
        EXPECT_EQ(state(resource), State::loading) << resource.displayName().toStdString();

    session->handleDisappearance();
    for (const SermonDataResource& resource : SermonDataResource::initialResources()) {
        EXPECT_EQ(state(resource), State::idle) << resource.displayName().toStdString();
        EXPECT_FALSE(session->sermonPreparation.hasRunningPreparation(resource));
    }
}

TEST_F(SermonSessionTest, APackInstallPreparesEverythingAgainOverTheNewService) {
    openWindowWithFixtureData();
    for (const SermonDataResource& resource : SermonDataResource::initialResources())
        EXPECT_EQ(state(resource), State::ready) << resource.displayName().toStdString();
    EXPECT_TRUE(session->sermonMaterials.bibleQuickBooks().isEmpty());  // not in the workspace's mode

    // A pack with the NIV: the translation can be chosen, and in the workspace the books come back.
    const QString root = SermonBasePack::root(supportFolder());
    const QString pack = root + QStringLiteral("/0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E");
    ASSERT_TRUE(QDir().mkpath(pack));
    ASSERT_TRUE(
        Files::writeAtomically(root + QStringLiteral("/active"), "0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E"));
    ASSERT_TRUE(Files::writeAtomically(pack + QStringLiteral("/BibleNIV.json"), "{}"));
    session->shell.setMode(MainMode::sermonMaterials);
    session->nextSermonData = fixtureService();
    session->biblePackNotifications.post();
    EXPECT_EQ(session->sermonMaterials.availableBibleTranslations(),
              (QList<BibleTranslation>{BibleTranslation::koreanRevised, BibleTranslation::niv}));
    t.queue().runUntilIdle();
    EXPECT_EQ(state(SermonDataResource::hymns()), State::ready);
    EXPECT_EQ(session->sermonMaterials.bibleQuickBooks().size(), 3);
}

// A pack that lacks the workspace's translation: the workspace falls back to 개역한글, which
// every pack holds, and the quick picker's books are that translation's.
TEST_F(SermonSessionTest, APackWithoutTheWorkspaceTranslationFallsBackToAnAvailableOne) {
    const QByteArray niv = test::jsonBytes(test::bible(
        QStringLiteral("NIV"),
        QJsonArray{test::book(
            QStringLiteral("Genesis"), QStringLiteral("Gen"),
            QJsonObject{{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("In the beginning")}}}},
            1)},
        1));
    files.put(QStringLiteral("BibleNIV"), niv);
    openWindowWithFixtureData();
    session->shell.setMode(MainMode::sermonMaterials);
    const QString root = SermonBasePack::root(supportFolder());
    const auto install = [&](const QString& id, bool withNIV) {
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + id));
        if (withNIV) {
            ASSERT_TRUE(Files::writeAtomically(root + QLatin1Char('/') + id + QStringLiteral("/BibleNIV.json"), niv));
        }
        ASSERT_TRUE(Files::writeAtomically(root + QStringLiteral("/active"), id.toUtf8()));
        session->nextSermonData = fixtureService();
        session->biblePackNotifications.post();
        t.queue().runUntilIdle();
    };
    const auto bookNames = [&] {
        QStringList names;
        for (const BibleQuickBook& book : session->sermonMaterials.bibleQuickBooks()) names << book.name;
        return names;
    };

    install(QStringLiteral("0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E"), true);
    session->sermonMaterialsController.selectBibleTranslation(BibleTranslation::niv);
    test::settleUntil(t.queue(), [&] { return !bookNames().isEmpty(); });
    ASSERT_EQ(bookNames(), QStringList{QStringLiteral("Genesis")});

    install(QStringLiteral("1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0"), false);
    EXPECT_EQ(session->sermonMaterials.availableBibleTranslations(),
              QList<BibleTranslation>{BibleTranslation::koreanRevised});
    EXPECT_EQ(session->sermonMaterials.bibleTranslation(), BibleTranslation::koreanRevised);
    EXPECT_EQ(bookNames(), (QStringList{QStringLiteral("창세기"), QStringLiteral("시편"), QStringLiteral("마태복음")}));
}

TEST_F(SermonSessionTest, ADisplaySettingChangeRendersTheShownPassageAgain) {
    openWindowWithFixtureData();
    session->sermonMaterials.setBibleReferenceInput(QStringLiteral("창 1:1-2"));
    session->sermonMaterialsController.previewSermonMaterial(SermonMaterialKind::bible);
    session->bibleDisplay.setBibleBodyDisplayStyleRawValue(QStringLiteral("줄글"));
    EXPECT_EQ(session->status.status(), QStringLiteral("✅ 변경한 성경 본문 배치를 미리보기에 반영했습니다."));
    EXPECT_EQ(session->sermonMaterials.sermonPreviewText(),
              QStringLiteral("[개역한글 · 창세기 1장 1절 ~ 2절]\n1절 태초에 하나님이 2절 땅이 혼돈하고"));
}

// The road end to end: a typed passage is previewed, inserted in the default style as a heading
// and verses with hanging numbers, the person's clipboard comes back, and the query is kept
// among the recent ones. Then again in the style of a template of the library's second folder.
TEST_F(SermonSessionTest, ATypedPassageIsPreviewedAndInsertedIntoPages) {
    openWindowWithFixtureData();
    t.pages().addWindow(
        {QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"), QString(), {0, 0}});
    t.pasteboard().setStringFromElsewhere(kUserClipboard);
    session->shell.setMode(MainMode::sermonMaterials);

    SermonMaterialsState& materials = session->sermonMaterials;
    materials.setBibleReferenceInput(QStringLiteral("창 1:1-2"));
    session->sermonMaterialsController.previewSermonMaterial(SermonMaterialKind::bible);
    EXPECT_EQ(session->status.status(), QStringLiteral("✅ 개역한글 성경구절 자료를 찾았습니다."));
    session->sermonInsertion.insertSermonMaterial(SermonMaterialKind::bible);
    EXPECT_TRUE(session->busy.isSermonInserting());
    t.queue().runUntilIdle();

    const FontIndex::ResolvedFont used =
        FontIndex::shared().resolvedFont(QStringLiteral("Apple SD 산돌고딕 Neo"), 11);
    const QString usedName =
        used.isFallback() ? used.font.familyName : QStringLiteral("Apple SD 산돌고딕 Neo");
    EXPECT_EQ(session->status.status(), QStringLiteral("✅ 개역한글 성경구절 자료를 기본 서식 ‘") + usedName +
                                            QStringLiteral(" 11pt’로 Pages에 입력했습니다."));
    EXPECT_FALSE(session->busy.isSermonInserting());
    const AttributedString& document = t.pages().content();
    const QStringList paragraphs = document.string().split(QLatin1Char('\n'));
    ASSERT_EQ(paragraphs.size(), 3) << document.string().toStdString();
    EXPECT_EQ(paragraphs[0], QStringLiteral("[개역한글 · 창세기 1장 1절 ~ 2절]"));
    EXPECT_EQ(paragraphs[1], QStringLiteral("1.\t태초에 하나님이"));
    EXPECT_EQ(paragraphs[2], QStringLiteral("2.\t땅이 혼돈하고"));
    for (qsizetype i = 0; i < paragraphs.size(); ++i)
        EXPECT_EQ(test::fontOf(test::paragraphAttributes(document, i)).postScriptName,
                  used.font.postScriptName)
            << i;
    const ParagraphStyle verse = test::paragraphStyleOf(test::paragraphAttributes(document, 1));
    EXPECT_GT(verse.headIndent, 8.0);  // the text hangs past the number and the gap
    EXPECT_EQ(verse.firstLineHeadIndent, 0.0);
    EXPECT_EQ(test::paragraphStyleOf(test::paragraphAttributes(document, 0)).paragraphSpacing, 8.0);
    EXPECT_EQ(t.pasteboard().string(), kUserClipboard);
    t.queue().runUntilIdle();
    EXPECT_EQ(session->sermonRecentQueries.recentQueries(SermonMaterialKind::bible),
              QStringList{QStringLiteral("창 1:1-2")});

    // A template of the second folder gives its font and size to the passage.
    const Font templateFont = test::installedFont(QStringLiteral("DejaVuSerif"), 15);
    StoredPasteboardItem templateItem;
    templateItem.dataByType.insert(
        PagesRichTextCodec::rtfType,
        test::rtfOf(AttributedString(QStringLiteral("본문"), {{attr::font, templateFont}})));
    const SavedTemplate chosen{QUuid::createUuid(), QStringLiteral("주일 본문"), {}, {templateItem}, {}};
    session->templateLibrary.setFolders(
        {TemplateFolder{QUuid::createUuid(), QStringLiteral("광고"), {}},
         TemplateFolder{QUuid::createUuid(), QStringLiteral("예배"), {chosen}}});
    session->sermonMaterialsController.setSermonTemplateID(SermonMaterialKind::bible, chosen.id);
    t.pages().setText(QString());
    session->sermonInsertion.insertSermonMaterial(SermonMaterialKind::bible);
    t.queue().runUntilIdle();
    EXPECT_EQ(session->status.status(),
              QStringLiteral("✅ 개역한글 성경구절 자료에 ‘주일 본문’ 서식을 적용해 Pages에 입력했습니다."));
    const Font inserted = test::fontOf(test::paragraphAttributes(t.pages().content(), 1));
    EXPECT_EQ(inserted.postScriptName, templateFont.postScriptName);
    EXPECT_EQ(inserted.pointSize, 15.0);
    EXPECT_TRUE(t.pages().text().startsWith(QStringLiteral("[개역한글 · 창세기 1장 1절 ~ 2절]\n")));
    EXPECT_EQ(t.pasteboard().string(), kUserClipboard);
}

}  // namespace
}  // namespace vm
