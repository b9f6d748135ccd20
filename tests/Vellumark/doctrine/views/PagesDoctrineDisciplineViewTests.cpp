// The window's doctrine mode over the simulated Pages: the pack import bar in each of its
// states, an import that outlives the mode, a pack imported through the bar and a paragraph
// cited over the selection in the stand-in, and the wait for the reader's saves at closing.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderScreen.h"
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"
#include "Vellumark/common/views/LineLimitedLabel.h"
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "Vellumark/doctrine/views/PagesDoctrineDisciplineView.h"
#include "suitekit/views/PlatformStyle.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineViewsTestSupport.h"
#include "tests/Vellumark/pages/PagesBridgeFixture.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"

using namespace vm;
using namespace vm::test;
using ImportCase = PagesDoctrinePackImportState::Case;

namespace {

const QString kImporting = QStringLiteral("자료팩을 검증하고 가져오는 중입니다…");
const QString kCancelled = QStringLiteral("자료팩 선택을 취소했습니다. 현재 자료는 그대로 유지됩니다.");

// The program's road over the simulated Pages, whose sermon "가나다라" has "가나다" selected.
struct DoctrineModeScene {
    TestServices t;
    std::shared_ptr<ManualDoctrineWork> work = std::make_shared<ManualDoctrineWork>();
    QTemporaryDir packs;
    PagesDoctrineDisciplineIntegration integration{t.root() + QStringLiteral("/support"), t.preferences(),
                                                   *t.services().pagesCitations,
                                                   DoctrineReaderEnvironment{&t.queue(), &t.clock(), work}};
    std::unique_ptr<PagesDoctrineDisciplineView> view;

    DoctrineModeScene() { PagesBridgeFixture::openSermon(t, QStringLiteral("file:///tmp/설교.pages")); }
    QString clipboard() { return t.pasteboard().string().value_or(QStringLiteral("<empty>")); }

    PagesDoctrineDisciplineView& make() {
        view = std::make_unique<PagesDoctrineDisciplineView>(integration, &t.filePanels(), &t.urlOpener());
        view->resize(1100, 780);
        view->show();
        settle();
        return *view;
    }
    void settle() {
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            if (t.queue().runUntilIdle() == 0) return;
        }
    }
    QString pack(const QString& version = QStringLiteral("2026.1")) {
        return DataPackBuilder(version).write(packs.path() + QLatin1Char('/') + version);
    }
    // The folder chooser answers with `folder` (nothing: cancelled) when the bar's button is pressed.
    void choose(std::optional<QString> folder) {
        t.filePanels().answerNext(std::move(folder));
        view->importButton()->click();
        settle();
    }
    DoctrineDisciplineView& reader() { return *view->reader(); }
    bool statusIsOrange() {
        const QPalette& look = view->statusLine()->palette();
        return look.color(QPalette::WindowText) == standardColors::orange(look);
    }
};

class DoctrineModeTest : public ::testing::Test, public DoctrineModeScene {};

}  // namespace

TEST_F(DoctrineModeTest, ImportBarShowsEachStateOfTheImport) {
    make();
    // A fresh start: the button alone, and the reader says that no pack is installed.
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("자료팩 가져오기"));
    EXPECT_EQ(view->importButton()->objectName(), QStringLiteral("doctrine-pack-import"));
    EXPECT_TRUE(view->importButton()->isEnabled());
    EXPECT_FALSE(view->progress()->isVisible());
    EXPECT_FALSE(view->statusLine()->isVisible());
    EXPECT_EQ(reader().objectName(), QStringLiteral("doctrine-discipline-reader"));
    EXPECT_EQ(reader().loadStateContent()->currentWidget(), reader().unavailablePanel());
    keepPicture(*view, QStringLiteral("doctrine-mode-fresh"));

    const struct {
        const char* name;
        std::function<void(DoctrineModeScene&)> drive;
        bool enabled;
        bool progress;
        std::optional<QString> status;
        bool orange;
    } cases[] = {
        {"chooser open",
         [](auto& f) {
             f.t.filePanels().setHoldsAnswers(true);
             f.view->importButton()->click();
             f.settle();
         },
         false, false, std::nullopt, false},
        {"chooser cancelled", [](auto& f) { f.choose(std::nullopt); }, true, false, kCancelled, false},
        {"importing",
         [](auto& f) {
             f.work->setRunsAtOnce(false);
             f.choose(f.pack());
         },
         false, true, kImporting, false},
        {"not a pack", [](auto& f) { f.choose(f.packs.path()); }, true, false, std::nullopt, true},
        {"installed", [](auto& f) { f.choose(f.pack()); }, true, false,
         QStringLiteral("자료팩 2026.1을 가져왔습니다."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoctrineModeScene f;
        f.make();
        f.settle();
        c.drive(f);
        EXPECT_EQ(f.view->importButton()->isEnabled(), c.enabled);
        EXPECT_EQ(f.view->progress()->isVisible(), c.progress);
        const bool failed = f.integration.packImportState().stateCase() == ImportCase::failed;
        EXPECT_EQ(f.view->statusLine()->isVisible(), c.status.has_value() || failed);
        if (c.status) {
            EXPECT_EQ(f.view->statusLine()->text(), *c.status);
        }
        EXPECT_EQ(f.statusIsOrange(), c.orange);
        EXPECT_EQ(failed, c.orange);
        // Only an installed pack reloads the reader.
        const bool installed = std::string(c.name) == "installed";
        EXPECT_EQ(f.integration.reloadGeneration(), installed ? 1u : 0u);
        EXPECT_EQ(f.reader().model().loadState().kind,
                  installed ? DoctrineDataLoadState::Kind::ready : DoctrineDataLoadState::Kind::unavailable);
        if (installed) {
            keepPicture(*f.view, QStringLiteral("doctrine-mode-installed"));
        }
    }
}

TEST_F(DoctrineModeTest, StatusLineIsCutAtTwoLines) {
    make();
    view->resize(420, 600);
    integration.recordPackSelectionFailure(
        Error(AppError(QStringLiteral("읽지 못한 까닭이 아주 길게 이어집니다. ").repeated(12))));
    settle();
    EXPECT_TRUE(statusIsOrange());
    EXPECT_EQ(view->statusLine()->shownLines().size(), 2);
    EXPECT_TRUE(view->statusLine()->shownLines().last().endsWith(QStringLiteral("…")));
    EXPECT_LE(view->statusLine()->height(), 2 * QFontMetrics(view->statusLine()->font()).lineSpacing());
}

TEST_F(DoctrineModeTest, ImportGoesOnWhenTheModeIsLeft) {
    make();
    // The chooser is still open when the mode goes away; its answer still imports.
    t.filePanels().setHoldsAnswers(true);
    view->importButton()->click();
    settle();
    view.reset();
    work->setRunsAtOnce(false);
    t.filePanels().answerPending(pack());
    settle();
    EXPECT_EQ(integration.packImportState().stateCase(), ImportCase::importing);
    work->runPending();
    settle();
    EXPECT_EQ(integration.reloadGeneration(), 1u);

    // The next visit shows the outcome and reads the new pack.
    work->setRunsAtOnce(true);
    make();
    EXPECT_EQ(view->statusLine()->text(), QStringLiteral("자료팩 2026.1을 가져왔습니다."));
    EXPECT_EQ(reader().model().loadState().kind, DoctrineDataLoadState::Kind::ready);
}

TEST_F(DoctrineModeTest, ImportedPackIsReadAndAParagraphIsCitedOverTheSelection) {
    make();
    choose(pack());
    ASSERT_EQ(reader().model().loadState().kind, DoctrineDataLoadState::Kind::ready);
    DoctrineDisciplineModel& model = reader().model();
    ReaderScreen* screen = reader().readerScreen();

    // A row of the table of contents opens its unit.
    TOCTreeView* toc = screen->tableOfContents();
    QTreeWidgetItem* row = toc->row(QStringLiteral("toc-child-synthetic.2025.B.article1"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, toc->visualItemRect(row).center());
    settle();
    ASSERT_EQ(model.currentUnit()->id, ContentUnitID("synthetic.2025.B.article1"));
    row = toc->row(QStringLiteral("toc-synthetic.2025.A.article1"));
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, toc->visualItemRect(row).center());
    settle();
    ASSERT_EQ(model.currentUnit()->id, ContentUnitID("synthetic.2025.A.article1"));

    // "가나다" is selected in the stand-in; the paragraph is cited over it.
    QPushButton* cite =
        screen->unitBody()->blockBox(ContentBlockID("synthetic.2025.A.article1.paragraph"))->citeButton();
    ASSERT_NE(cite, nullptr);
    EXPECT_EQ(cite->text(), QStringLiteral("이 문단 인용"));
    cite->click();
    settle();
    DoctrineCitationSheet* sheet = reader().citationSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->targetBlock()->isVisible()) << model.citation().message().value_or("").toStdString();
    EXPECT_EQ(sheet->targetKind()->text(), QStringLiteral("선택한 내용 교체"));
    EXPECT_EQ(sheet->replacedTextView()->toPlainText(), QStringLiteral("가나다"));
    const QString rendered = sheet->citationText()->toPlainText();
    EXPECT_TRUE(
        rendered.startsWith(QStringLiteral("두 번째 합성 문단입니다. 공백  과\n줄바꿈을 보존합니다.")));
    keepPicture(*sheet, QStringLiteral("doctrine-mode-citation"));

    sheet->applyButton()->click();
    settle();
    EXPECT_EQ(t.pages().text(), rendered + QStringLiteral("라"));
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("문서에 인용을 적용했습니다."));
    EXPECT_EQ(clipboard(), PagesBridgeFixture::kUserClipboard);
    EXPECT_FALSE(sheet->applyButton()->isEnabled());
}

// A pack imported over another shows its own pictures: the image record of the open unit is
// the same in both packs, under the same path, but the new pack's bytes are read, whether the
// old picture could not be opened or was shown.
TEST_F(DoctrineModeTest, AnImportedPackShowsItsOwnPictures) {
    const auto importPack = [&](const QString& version, const QByteArray& asset) {
        DataPackBuilder builder(version);
        builder.asset = asset;
        choose(builder.write(packs.path() + QLatin1Char('/') + version));
        ASSERT_EQ(integration.packImportState().stateCase(), ImportCase::installed) << version.toStdString();
    };
    const auto picture = [&]() -> DoctrineLocalImage* {
        DoctrineUnitBody* body = reader().readerScreen()->unitBody();
        DoctrineBlockBox* box = body ? body->blockBox(ContentBlockID("synthetic.2025.A.article1.image")) : nullptr;
        return box ? qobject_cast<DoctrineLocalImage*>(box->contentView()) : nullptr;
    };
    make();
    importPack(QStringLiteral("2026.1"), DataPackBuilder::assetBytes());  // not a picture
    TOCTreeView* toc = reader().readerScreen()->tableOfContents();
    QTreeWidgetItem* row = toc->row(QStringLiteral("toc-synthetic.2025.A.article1"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, toc->visualItemRect(row).center());
    settle();
    ASSERT_NE(picture(), nullptr);
    EXPECT_EQ(picture()->state(), DoctrineLocalImage::State::failed);

    const struct {
        const char* version;
        QSize size;
    } imports[] = {{"2026.2", {8, 4}}, {"2026.3", {6, 6}}};
    for (const auto& next : imports) {
        importPack(QString::fromLatin1(next.version), png(next.size.width(), next.size.height()));
        settle();
        ASSERT_EQ(reader().model().currentUnit()->id, ContentUnitID("synthetic.2025.A.article1")) << next.version;
        ASSERT_NE(picture(), nullptr) << next.version;
        EXPECT_EQ(picture()->state(), DoctrineLocalImage::State::shown) << next.version;
        EXPECT_EQ(picture()->picture().size(), next.size) << next.version;
    }
    keepPicture(*view, QStringLiteral("doctrine-mode-imported-picture"));
}

TEST_F(DoctrineModeTest, ClosingWaitsForTheReadersLastSaves) {
    make();
    choose(pack());
    DoctrineDisciplineModel& model = reader().model();
    ASSERT_EQ(model.loadState().kind, DoctrineDataLoadState::Kind::ready);
    settle();
    // The person scrolled and closes the window before the position's timer ran.
    const DoctrineVisibleTextPosition reading{*model.selectedEditionID(), model.currentUnit()->id,
                                              ContentBlockID("synthetic.2025.A.article1.paragraph"), 7,
                                              model.readerContentGeneration()};
    model.recordVisibleTextPosition(reading);
    view->hide();
    EXPECT_FALSE(model.isActive());
    QFuture<void> saved = integration.waitForReaderPersistence();
    EXPECT_FALSE(saved.isFinished());
    // With the main queue stopped nothing can finish: the wait gives up at its limit.
    EXPECT_FALSE(integration.awaitReaderPersistence(0));
    settle();
    EXPECT_TRUE(saved.isFinished());
    // Without a reader there is nothing to wait for.
    integration.setReader(nullptr);
    EXPECT_TRUE(integration.awaitReaderPersistence(0));

    // What was saved is in the preferences for the next start.
    auto stored = integration.libraryStore()->loadLibraryState();
    settle();
    const DoctrineUserLibraryState library = stored.result().value();
    EXPECT_EQ(library.lastReadByEdition.at(reading.editionID).originalTextOffset, 7);
}
