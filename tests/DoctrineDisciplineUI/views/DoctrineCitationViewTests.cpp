// The citation sheet and status strip over a citation flow, and the synthetic example as a
// person would use it.

#include <QTest>

#include "DoctrineDisciplineUI/views/DoctrineDisciplineSyntheticExample.h"
#include "DoctrineDisciplineUI/views/DoctrineTableView.h"
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineReaderViewFixture.h"

using namespace vm;
using namespace vm::test;
using Phase = DoctrineCitationFlow::Phase;

namespace {

// Picks corpus entries by index, so reordering the synthetic corpus changes this payload. The
// first block of units[2] must have raw text, because the optional is dereferenced without a
// check.
CitationPayload samplePayload() {
    const DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    const ContentUnit& unit = corpus.units[2];
    return CitationPayload{1,
                           unit.id,
                           *unit.blocks[0].rawText,
                           corpus.editions[1],
                           corpus.regulations[2],
                           unit.hierarchy,
                           unit.sourcePosition.source,
                           {}};
}

// A flow over a scripted host with its sheet and status strip on screen.
struct SheetScene {
    // Declaration order matters: the flow takes the host and the harness queue, and the sheet and
    // strip take the flow. Members are destroyed in reverse, so the widgets go before the flow
    // they refer to.
    ReaderHarness h;
    std::shared_ptr<ScriptedCitationHost> host = std::make_shared<ScriptedCitationHost>();
    DoctrineCitationFlow flow{host, h.queue};
    DoctrineCitationSheet sheet{flow};
    // The strip inside a column, as the reader holds it.
    QWidget column;
    // Bound by reference and never deleted here: the column is its Qt parent and deletes it. The
    // column is declared after the flow, so the strip is gone before the flow is.
    DoctrineCitationStatus& status = *new DoctrineCitationStatus(flow, &column);
    CitationPayload payload = samplePayload();

    // Both windows must be shown, since isVisible() on a child is false while its window is
    // hidden.
    SheetScene() {
        sheet.show();
        column.show();
    }
    // Leaves the flow waiting in its preparing state: the scripted host gives no answer until
    // answerPreparation() is called.
    void prepare() {
        flow.prepare(payload);
        h.settle();
    }
    // Answers the newest preparation, at size() - 1, because a test may have called prepare()
    // before and left that request open. With `replaced` the target is a selection replacement
    // carrying that text; without it, an insertion at the caret.
    void preview(std::optional<QString> replaced = std::nullopt) {
        prepare();
        host->answerPreparation(
            host->preparations.size() - 1,
            PreparedCitation(
                CitationHostTicket::issue(),
                {replaced ? CitationTargetKind::selectionReplacement : CitationTargetKind::caretInsertion,
                 QStringLiteral("설교.pages"), QStringLiteral("현재 위치에 넣습니다."), replaced},
                payload));
        h.settle();
    }
    // Stops while the host still owes its answer, so the flow stays in the committing phase until
    // answerCommit().
    void commit() {
        preview();
        flow.apply();
        h.settle();
    }
    // Needs a commit already sent to the host, as it answers the last entry of commitAnswers;
    // settling then lets the flow take the result in.
    void answerCommit(CitationCommitResult result) {
        host->answerCommit(host->commitAnswers.size() - 1, std::move(result));
        h.settle();
    }
};

// Gives each TEST_F its own scene and lets it use the scene's members by name. The table test
// below builds a SheetScene per row instead.
class CitationSheetTest : public ::testing::Test, public SheetScene {};

}  // namespace

TEST(CitationSheet, EachStateShowsItsTargetTextAndButtons) {
    const QString caret = QStringLiteral("커서 위치에 삽입");
    const QString replace = QStringLiteral("선택한 내용 교체");
    const struct {
        const char* name;
        std::function<void(SheetScene&)> drive;
        bool body;
        std::optional<QString> kind;  // none: no target block
        bool replaced;
        std::optional<QString> fallback;
        // The last four values of a row, in this order. The committing row ends in false, false,
        // false, true: the three buttons are disabled and the progress is shown.
        bool close, copy, apply, progress;
    } cases[] = {
        {"no payload", [](auto&) {}, false, std::nullopt, false, std::nullopt, true, true, false, false},
        {"preparing", [](auto& t) { t.prepare(); }, true, std::nullopt, false,
         QStringLiteral("문서의 적용 위치를 확인하는 중입니다."), true, true, false, false},
        {"preview at the caret", [](auto& t) { t.preview(); }, true, caret, false, std::nullopt, true, true,
         true, false},
        {"preview replacing", [](auto& t) { t.preview(QStringLiteral("가나다")); }, true, replace, true,
         std::nullopt, true, true, true, false},
        {"committing", [](auto& t) { t.commit(); }, true, caret, false, std::nullopt, false, false, false,
         true},
        {"finished",
         [](auto& t) {
             t.commit();
             t.answerCommit(CitationCommitResult::confirmed());
         },
         true, caret, false, std::nullopt, true, true, false, false},
        {"failed preparation",
         [](auto& t) {
             t.prepare();
             // Index 0 is the request just made, since each row starts with a new scene and host.
             t.host->answerPreparation(0,
                                       CitationHostFailure{CitationHostFailure::Code::noEditableDocument,
                                                           QStringLiteral("Pages 문서를 찾지 못했습니다.")});
             t.h.settle();
         },
         true, std::nullopt, false,
         QStringLiteral("문서 적용을 준비하지 못했습니다. 아래 내용은 직접 복사할 수 있습니다."), true, true,
         false, false},
        {"inspection pending",
         [](auto& t) {
             // A commit sent but not confirmed leaves closing enabled and disables both copying
             // and applying.
             t.commit();
             t.answerCommit(CitationCommitResult::sentUnconfirmed(QStringLiteral("확인하지 못했습니다.")));
         },
         true, caret, false, std::nullopt, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per row keeps one row's phase and host requests out of the next.
        SheetScene t;
        c.drive(t);
        DoctrineCitationSheet& s = t.sheet;
        EXPECT_EQ(s.titleLabel()->text(), QStringLiteral("인용 미리보기"));
        // isVisibleTo() tells whether the part would show if the sheet does, so the result rests
        // on the sheet's own hiding and showing.
        EXPECT_EQ(s.citationText()->isVisibleTo(&s), c.body);
        // With no citation text shown, the row ends here; its remaining columns are not compared.
        if (!c.body) continue;
        EXPECT_EQ(s.targetBlock()->isVisibleTo(&s), c.kind.has_value());
        if (c.kind) {
            EXPECT_EQ(s.targetKind()->text(), *c.kind);
            EXPECT_EQ(s.documentName()->text(), QStringLiteral("설교.pages"));
        }
        EXPECT_EQ(s.replacedText()->isVisibleTo(&s), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(s.replacedTextView()->toPlainText(), QStringLiteral("가나다"));
        }
        EXPECT_EQ(s.fallbackLine()->isVisibleTo(&s), c.fallback.has_value());
        if (c.fallback) {
            EXPECT_EQ(s.fallbackLine()->text(), *c.fallback);
        }
        EXPECT_EQ(s.citationText()->toPlainText(), t.payload.renderedText());
        EXPECT_EQ(s.closeButton()->isEnabled(), c.close);
        EXPECT_EQ(s.copyButton()->isEnabled(), c.copy);
        EXPECT_EQ(s.applyButton()->isEnabled(), c.apply);
        EXPECT_EQ(s.progress()->isVisibleTo(&s), c.progress);
        // Compares the characters through std::string, not the two pointers. One row is enough for
        // the kept picture, and this one shows the replaced text as well.
        if (std::string(c.name) == "preview replacing")
            keepPicture(s, QStringLiteral("doctrine-citation-sheet"));
    }
}

TEST_F(CitationSheetTest, ReturnAppliesOnlyWhileApplyIsEnabledAndCopyTakesTheShownPayload) {
    preview();
    QTest::keyClick(&sheet, Qt::Key_Return);
    h.settle();
    ASSERT_EQ(host->commits.size(), 1);
    ASSERT_EQ(flow.phase(), Phase::committing);
    // The first commit is still unanswered, so a second Return must not send another one to the
    // host.
    QTest::keyClick(&sheet, Qt::Key_Return);
    h.settle();
    EXPECT_EQ(host->commits.size(), 1);
    answerCommit(CitationCommitResult::confirmed());
    EXPECT_EQ(sheet.messageLabel()->text(), DoctrineCitationFlow::kApplied);
    // Return stays without effect after success too: the count of commits remains 1 until a new
    // preview is made.
    QTest::keyClick(&sheet, Qt::Key_Return);
    h.settle();
    EXPECT_EQ(host->commits.size(), 1);

    sheet.copyButton()->click();
    h.settle();
    ASSERT_EQ(host->copies.size(), 1);
}

TEST_F(CitationSheetTest, StatusStripShowsProgressMessageAndTheAcknowledgement) {
    // Nothing has been prepared yet, so the whole strip is hidden although its column is shown.
    EXPECT_FALSE(status.isVisible());
    prepare();
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(status.progressRow()->isVisible());
    EXPECT_EQ(status.progressRow()->accessibleName(), QStringLiteral("현재 문서의 인용 위치를 확인하는 중"));
    EXPECT_FALSE(status.messageLabel()->isVisible());

    // Prepares again while the request above is still unanswered; preview() answers the later of
    // the two.
    commit();
    // With an empty message from the host, the strip falls back on the flow's own text for an
    // unconfirmed commit.
    answerCommit(CitationCommitResult::sentUnconfirmed({}));
    EXPECT_FALSE(status.progressRow()->isVisible());
    EXPECT_EQ(status.messageLabel()->text(), DoctrineCitationFlow::kSentUnconfirmed);
    ASSERT_TRUE(status.acknowledgeButton()->isVisible());
    EXPECT_EQ(status.acknowledgeButton()->text(), QStringLiteral("문서를 확인했습니다"));
    EXPECT_FALSE(sheet.copyButton()->isEnabled());
    // The click takes effect at once, without settling: the inspection is over, the button hides
    // and copying is enabled again.
    status.acknowledgeButton()->click();
    EXPECT_FALSE(flow.needsDocumentInspection());
    EXPECT_FALSE(status.acknowledgeButton()->isVisible());
    EXPECT_TRUE(sheet.copyButton()->isEnabled());
    // Apply comes back only with a new preview.
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    preview();
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
}

// ---- Synthetic example -----------------------------------------------------------------------

namespace {

class SyntheticExampleTest : public ::testing::Test {
public:
    ReaderHarness h;
    RecordingUrlOpener opener;
    // Calls make() while the fixture is being constructed, so the harness and the opener it uses
    // must be declared above. They also outlive the example, which keeps a pointer to the opener.
    std::unique_ptr<DoctrineDisciplineSyntheticExample> example = make();

    // Builds, shows and settles an example, so that its first unit is loaded before a test reads
    // it. A test can call it again for a second example on the same harness.
    std::unique_ptr<DoctrineDisciplineSyntheticExample> make() {
        auto made = std::make_unique<DoctrineDisciplineSyntheticExample>(
            DoctrineDisciplineView::Environment{h.environment(), &opener, std::nullopt});
        made->resize(1000, 760);
        made->show();
        h.settle();
        return made;
    }
    DoctrineDisciplineModel& model() { return example->reader()->model(); }
    // Runs a search in the edition now selected and returns the unit IDs in the order of the
    // results.
    QStringList searched(const QString& text) {
        model().setQuery(text);
        model().search();
        h.settle();
        QStringList units;
        for (const SearchResult& hit : model().searchResults()) units << hit.unitID.rawValue();
        return units;
    }
};

}  // namespace

TEST_F(SyntheticExampleTest, ReadsThe2025RegulationAWithItsParagraphTableAndPicture) {
    DoctrineDisciplineView* reader = example->reader();
    ASSERT_NE(reader->noticeBand(), nullptr);
    EXPECT_EQ(reader->noticeBand()->text(),
              QStringLiteral(
                  "합성 검증 예시 · 실제 교리와 장정 원문이 아닙니다. 실제 문서·클립보드에 쓰지 않습니다."));
    ASSERT_EQ(model().currentUnit()->id, ContentUnitID("synthetic.2025.A.article1"));
    DoctrineUnitBody* body = reader->readerScreen()->unitBody();
    DoctrineSelectableTextBlock* paragraph =
        body->blockBox(ContentBlockID("synthetic.2025.A.article1.paragraph"))->textBlock();
    ASSERT_NE(paragraph, nullptr);
    // The two spaces and the line break inside the text must survive unchanged.
    EXPECT_EQ(paragraph->rawText(),
              QStringLiteral("두 번째 합성 문단입니다. 공백  과\n줄바꿈을 보존합니다."));
    EXPECT_EQ(body->blockBox(ContentBlockID("synthetic.2025.A.article1.table"))->form(),
              DoctrineBlockContent::table);
    // The cast gives null if the block's content is some other widget, which the assertion below
    // catches before the state is read.
    auto* image = qobject_cast<DoctrineLocalImage*>(
        body->blockBox(ContentBlockID("synthetic.2025.A.article1.image"))->contentView());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->state(), DoctrineLocalImage::State::failed);
    keepPicture(*example, QStringLiteral("doctrine-synthetic-example"));
}

TEST_F(SyntheticExampleTest, SearchAndComparisonFindWhatTheCorpusSays) {
    EXPECT_EQ(searched(QStringLiteral("수정된")),
              (QStringList{"synthetic.2025.A.article1", "synthetic.2025.B.article1"}));
    // The two words tell the editions apart: this one is found only after switching to 2023, where
    // the other in turn finds nothing.
    EXPECT_TRUE(searched(QStringLiteral("이전")).isEmpty());
    model().selectEdition(EditionID("synthetic.2023"), false);
    h.settle();
    EXPECT_TRUE(searched(QStringLiteral("수정된")).isEmpty());
    const QStringList earlier = searched(QStringLiteral("이전"));
    // Compared as sets, so the order of the two hits does not matter; the list is printed when
    // they differ.
    EXPECT_EQ(QSet<QString>(earlier.begin(), earlier.end()),
              (QSet<QString>{"synthetic.2023.A.article1", "synthetic.2023.B.article1"}))
        << earlier.join(' ').toStdString();

    model().setTab(DoctrineReaderTab::compare);
    h.settle();
    // The crosswalk of regulation A, reviewed; the units of regulation B have no counterpart.
    const auto rows = model().filteredComparisons();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].id, CrosswalkID("synthetic-map"));
    EXPECT_EQ(rows[0].reviewStatus, CrosswalkReviewStatus::reviewed);
    EXPECT_EQ(rows[0].changes, (ComparisonChangeSet{ComparisonChange::modified, ComparisonChange::moved,
                                                    ComparisonChange::renumbered}));
    // Starts after the mapped row. Each further row must lack units on one side, which marks it as
    // having no counterpart.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].reviewStatus, CrosswalkReviewStatus::reviewRequired);
        EXPECT_TRUE(rows[i].sourceUnits.isEmpty() || rows[i].targetUnits.isEmpty());
        // One of the two lists is empty, so joining them checks whichever side holds the units.
        for (const auto& unit : rows[i].sourceUnits + rows[i].targetUnits)
            EXPECT_EQ(unit.regulationID.rawValue().right(1), QStringLiteral("B"));
    }
    // The header gives the selected row's position, the number of rows and the change labels. With
    // three rows it would begin with "1 / 3".
    EXPECT_EQ(example->reader()->compareScreen()->headerLine()->text(),
              QStringLiteral("1 / %1 · 번호 변경 · 수정 · 이동").arg(rows.size()));
}

// Goes through the reader's own buttons, from citing to applying and copying, with the synthetic
// host giving the answers.
TEST_F(SyntheticExampleTest, CitationsPreviewAFictitiousDocumentAndAreRefused) {
    DoctrineDisciplineView* reader = example->reader();
    reader->readerScreen()->citeButton()->click();
    h.settle();
    DoctrineCitationSheet* sheet = reader->citationSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->targetKind()->text(), QStringLiteral("선택한 내용 교체"));
    EXPECT_EQ(sheet->documentName()->text(), QStringLiteral("합성 검증용 가상 문서"));
    EXPECT_EQ(sheet->replacedTextView()->toPlainText(), QStringLiteral("교체 범위의 합성 예시"));

    sheet->applyButton()->click();
    h.settle();
    // The flow puts its own sentence before the host's reason here, whereas the copy failure below
    // shows the host's message alone.
    EXPECT_EQ(sheet->messageLabel()->text(),
              QStringLiteral("인용을 적용하지 못했습니다. 합성 예시는 실제 문서에 쓰지 않습니다."));
    sheet->copyButton()->click();
    h.settle();
    EXPECT_EQ(sheet->messageLabel()->text(),
              QStringLiteral("합성 예시는 실제 클립보드를 변경하지 않습니다."));
}

TEST_F(SyntheticExampleTest, LibraryLivesOnlyAsLongAsTheExample) {
    // Toggling must reach the store as well as the model, so the saved state is read back after
    // settling.
    model().toggleBookmark(*model().currentUnit());
    h.settle();
    EXPECT_EQ(example->store()->loadLibraryState().result().value().bookmarks.size(), 1);
    // Made while the first example is still alive and holds a bookmark, so state shared between
    // the two would show up here.
    auto fresh = make();
    EXPECT_TRUE(fresh->reader()->model().library().bookmarks.isEmpty());
    EXPECT_TRUE(fresh->store()->loadLibraryState().result().value().bookmarks.isEmpty());
}
