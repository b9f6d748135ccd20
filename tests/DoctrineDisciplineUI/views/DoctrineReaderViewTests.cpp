// The reader's root view and its reading tab: loading by reload generation, deactivation when
// hidden, the load states, the toolbar and tabs, the citation sheet's presentation, the table
// of contents, the unit column and the scroll requests.

#include <QAbstractTextDocumentLayout>
#include <functional>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>

#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"
#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineReaderViewFixture.h"

using namespace vm;
using namespace vm::test;

namespace {

// A source that never has content, for one reason.
class UnavailableSource final : public DoctrineDataSource {
public:
    explicit UnavailableSource(DoctrineDataSourceError error) : m_error(std::move(error)) {}
    int loads = 0;
    DoctrineDataLoadState loadState() const override { return DoctrineDataLoadState::unavailable(m_error); }
    QFuture<DoctrineDataLoadState> load() override {
        ++loads;
        return QtFuture::makeReadyFuture(loadState());
    }
    DoctrineDataResult<QList<Edition>> editions() const override { return std::unexpected(m_error); }
    DoctrineDataResult<QList<Regulation>> regulations(const EditionID&) const override {
        return std::unexpected(m_error);
    }
    DoctrineDataResult<QList<TableOfContentsEntry>> tableOfContents(const EditionID&) const override {
        return std::unexpected(m_error);
    }
    DoctrineDataResult<std::optional<ContentUnit>> unit(const ContentUnitID&) const override {
        return std::unexpected(m_error);
    }
    DoctrineDataResult<QList<SearchResult>> search(const QString&, const EditionID&, qint64) const override {
        return std::unexpected(m_error);
    }
    DoctrineDataResult<QList<DoctrineComparisonResult>> comparisons(const EditionID&,
                                                                    const EditionID&) const override {
        return std::unexpected(m_error);
    }

private:
    DoctrineDataSourceError m_error;
};

// Where a widget of the unit pane stands in its viewport.
QRect inViewport(QScrollArea* area, QWidget* view) {
    return QRect(view->mapTo(area->viewport(), QPoint(0, 0)), view->size());
}

const ContentUnitID kUnitB2025("synthetic.2025.B.article1");
const ContentBlockID kLastOfB("synthetic.2025.B.article1.p8");

// The synthetic corpus with a unit B of 2025 taller than the pane: eight long paragraphs after
// its own, the last holding a word no other text holds.
DoctrineCorpus withLongUnitB() {
    DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    for (ContentUnit& unit : corpus.units) {
        if (!(unit.id == kUnitB2025)) continue;
        for (int p = 1; p <= 8; ++p) {
            QString text = QStringLiteral("합성 긴 문단 %1입니다. ").arg(p).repeated(14);
            if (p == 8) text += QStringLiteral("마지막합성표지");
            unit.blocks.append(ContentBlock{ContentBlockID(QStringLiteral("synthetic.2025.B.article1.p%1").arg(p)),
                                            ContentBlockKind::paragraph, text, std::nullopt, std::nullopt,
                                            unit.sourcePosition});
        }
    }
    return corpus;
}

}  // namespace

// The reader shown at a height that scrolls, over the corpus whose unit B is long.
class LongUnitReaderTest : public ReaderViewFixture {
protected:
    LongUnitReaderTest() {
        source->replaceCorpus(withLongUnitB());
        make();
        view->resize(900, 460);
    }
    ReaderScreen* screen() const { return view->readerScreen(); }
    QScrollArea* pane() const { return view->readerScreen()->unitScrollArea(); }
    // A search for `query`, its first hit opened by Return on its row, as a person opens it.
    void openFirstHit(DoctrineDisciplineModel& model, const QString& query) {
        model.setTab(DoctrineReaderTab::search);
        model.setQuery(query);
        model.search();
        settle();
        const auto rows = view->searchScreen()->rows();
        ASSERT_FALSE(rows.isEmpty());
        rows.first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rows.first(), Qt::Key_Return);
        settle();
    }
};

// ---- Root view -------------------------------------------------------------------------------

TEST_F(ReaderViewFixture, LoadsWhenShownAndAgainOnlyForANewGeneration) {
    make(std::nullopt, 4);
    // Nothing is read before the view is on screen; until then it shows the progress mark.
    EXPECT_EQ(source->count(Read::load), 0);
    EXPECT_EQ(view->loadStateContent()->currentWidget(), view->loadingPage());

    DoctrineDisciplineModel& model = shown();
    EXPECT_EQ(source->count(Read::load), 1);
    EXPECT_EQ(view->loadStateContent()->currentWidget(), view->readyPage());

    // A host redraw with the same value changes nothing; a new one reloads once.
    view->setReloadGeneration(4);
    settle();
    EXPECT_EQ(source->count(Read::load), 1);
    view->setReloadGeneration(5);
    settle();
    EXPECT_EQ(source->count(Read::load), 2);
    EXPECT_EQ(&view->model(), &model);
    keepPicture(*view, QStringLiteral("doctrine-reader"));
}

TEST_F(ReaderViewFixture, HidingDeactivatesAndShowingLoadsTheSameModelAgain) {
    DoctrineDisciplineModel& model = shown();
    ASSERT_TRUE(model.isActive());
    // A reading position waiting for its timer is saved when the reader leaves the screen.
    const DoctrineVisibleTextPosition reading{*model.selectedEditionID(), unitA2025(),
                                              ContentBlockID("synthetic.2025.A.article1.paragraph"), 5,
                                              model.readerContentGeneration()};
    model.recordVisibleTextPosition(reading);
    view->hide();
    settle();
    EXPECT_FALSE(model.isActive());
    const auto saved = store->stored.lastReadByEdition.find(reading.editionID);
    ASSERT_NE(saved, store->stored.lastReadByEdition.end());
    EXPECT_EQ(saved->second.originalTextOffset, 5);

    // A new generation while hidden waits for the view to come back.
    view->setReloadGeneration(9);
    settle();
    EXPECT_EQ(source->count(Read::load), 1);
    view->show();
    settle();
    EXPECT_EQ(source->count(Read::load), 2);
    EXPECT_EQ(&view->model(), &model);
    EXPECT_TRUE(model.isActive());
}

TEST_F(ReaderViewFixture, NoticeAndMessageTakeNoRoomWhenAbsent) {
    shown();
    EXPECT_EQ(view->noticeBand(), nullptr);
    EXPECT_FALSE(view->messageLine()->isVisible());
    EXPECT_FALSE(view->citationStatus()->isVisible());
    // The content starts right below the margin.
    EXPECT_EQ(view->loadStateContent()->y(), 10);

    make(QStringLiteral("합성 안내"));
    shown();
    ASSERT_NE(view->noticeBand(), nullptr);
    EXPECT_EQ(view->noticeBand()->text(), QStringLiteral("합성 안내"));
    // A failed read shows the model's sentence in the message line.
    source->failing.insert(Read::search);
    view->model().setQuery(QStringLiteral("수정"));
    view->model().search();
    settle();
    EXPECT_TRUE(view->messageLine()->isVisible());
    EXPECT_EQ(view->messageLine()->text(), DoctrineDisciplineModel::kSearchFailed);
}

TEST_F(ReaderViewFixture, UnavailablePanelSaysWhyRetriesAndLinksTheOfficialPage) {
    const QUrl page(QStringLiteral(
        "https://church.example/combination-resources/gyoriwa-jangjeong/gyoriwa-jangjeong-2025"));
    const struct {
        DoctrineDataSourceError error;
        QString detail;
    } cases[] = {
        {DoctrineDataSourceError::dataPack(DataPackError(DataPackError::Case::noActivePack)),
         QStringLiteral("현재 검증과 배포 허가를 마친 전문 자료가 없습니다. 전문·검색·비교·인용을 아직 "
                        "사용할 수 없습니다.")},
        {DoctrineDataSourceError::dataPack(DataPackError(DataPackError::Case::noValidActiveOrPreviousPack)),
         QStringLiteral("자료를 읽거나 검증하지 못했습니다. 잘못된 원문을 표시하지 않도록 열기를 "
                        "중단했습니다. 자료 상태를 "
                        "다시 확인하세요.")},
    };
    for (const auto& c : cases) {
        auto unavailable = std::make_shared<UnavailableSource>(c.error);
        make(std::nullopt, 0, page, unavailable);
        shown();
        EXPECT_EQ(view->loadStateContent()->currentWidget(), view->unavailablePanel());
        EXPECT_EQ(view->unavailableDetail()->text(), c.detail);
        EXPECT_FALSE(view->tabs()->isVisible());
        view->retryButton()->click();
        settle();
        EXPECT_EQ(unavailable->loads, 2);
    }
    keepPicture(*view, QStringLiteral("doctrine-unavailable"));
    ASSERT_TRUE(view->officialPageLink()->isEnabled());
    view->officialPageLink()->click();
    EXPECT_EQ(opener.opened, QList<QUrl>{page});

    // Without a configured host there is no page to open.
    make(std::nullopt, 0, std::nullopt, std::make_shared<UnavailableSource>(DoctrineDataSourceError()));
    shown();
    EXPECT_FALSE(view->officialPageLink()->isEnabled());
}

TEST_F(ReaderViewFixture, ToolbarPicksTheEditionAndSizesTheTextInTenths) {
    DoctrineDisciplineModel& model = shown();
    QComboBox* picker = view->editionPicker();
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("2025판 합성 예시"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("2025판 합성 예시"));
    EXPECT_LE(picker->maximumWidth(), 250);

    // A choice asks the model, which opens the edition's first unit.
    picker->activated(1);
    settle();
    EXPECT_EQ(model.selectedEditionID(), EditionID("synthetic.2023"));
    EXPECT_EQ(model.currentUnit()->id, ContentUnitID("synthetic.2023.A.article1"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("2023판 합성 예시"));

    QSlider* slider = view->textSizeSlider();
    EXPECT_EQ(slider->accessibleName(), QStringLiteral("원문 글자 크기"));
    EXPECT_EQ(slider->value(), 170);
    slider->setValue(184);
    EXPECT_DOUBLE_EQ(model.textSize(), 18.4);
    slider->setValue(0);
    EXPECT_DOUBLE_EQ(model.textSize(), 13);
    model.setTextSize(30);
    EXPECT_EQ(slider->value(), 300);
}

TEST_F(ReaderViewFixture, TabsFollowTheModelBothWays) {
    DoctrineDisciplineModel& model = shown();
    QTabWidget* tabs = view->tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2), tabs->tabText(3)}),
              (QStringList{"전문", "검색", "개정 비교", "보관함"}));
    tabs->setCurrentIndex(3);
    EXPECT_EQ(model.tab(), DoctrineReaderTab::library);
    // Opening a unit anywhere brings the reading tab to the front.
    model.open(unitA2025(), std::nullopt);
    settle();
    EXPECT_EQ(tabs->currentWidget(), view->readerScreen());
}

// The search opened by the person takes the keyboard in its field, ready for the words; the
// model showing the search on its own leaves the keyboard where it is.
TEST_F(ReaderViewFixture, OpeningTheSearchTabPutsTheKeyboardInItsField) {
    DoctrineDisciplineModel& model = shown();
    QTabWidget* tabs = view->tabs();
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
    settle();
    ASSERT_EQ(tabs->currentWidget(), view->searchScreen());
    EXPECT_EQ(view->focusWidget(), view->searchScreen()->queryField());

    tabs->setCurrentIndex(0);
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
    model.setTab(DoctrineReaderTab::search);
    settle();
    ASSERT_EQ(tabs->currentWidget(), view->searchScreen());
    EXPECT_EQ(view->focusWidget(), tabs->tabBar());
}

TEST_F(ReaderViewFixture, CitationSheetFollowsTheFlowAndStaysOpenWhileCommitting) {
    DoctrineDisciplineModel& model = shown();
    DoctrineCitationFlow& flow = model.citation();
    EXPECT_EQ(view->citationSheet(), nullptr);
    view->readerScreen()->citeButton()->click();
    settle();
    DoctrineCitationSheet* sheet = view->citationSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), view.get());

    host->answerPreview(0);
    settle();
    flow.apply();
    settle();
    ASSERT_EQ(flow.phase(), DoctrineCitationFlow::Phase::committing);
    // Escape and the close box ask the flow, which keeps the sheet while it commits.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    settle();
    EXPECT_EQ(view->citationSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());

    host->answerCommit(0, CitationCommitResult::confirmed());
    settle();
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(view->citationSheet(), nullptr);
}

// ---- Reading tab -----------------------------------------------------------------------------

TEST_F(ReaderViewFixture, TableOfContentsRowsOpenTheirUnitAndKeepTheirExpansion) {
    DoctrineDisciplineModel& model = shown();
    TOCTreeView* toc = view->readerScreen()->tableOfContents();
    ASSERT_EQ(toc->topLevelItemCount(), 2);
    QTreeWidgetItem* regulationA = toc->row(QStringLiteral("toc-synthetic.2025.A.article1"));
    QTreeWidgetItem* regulationB = toc->row(QStringLiteral("toc-synthetic.2025.B.article1"));
    QTreeWidgetItem* articleB = toc->row(QStringLiteral("toc-child-synthetic.2025.B.article1"));
    ASSERT_TRUE(regulationA && regulationB && articleB);
    EXPECT_EQ(articleB->parent(), regulationB);
    EXPECT_TRUE(regulationA->isExpanded() && regulationB->isExpanded());
    EXPECT_EQ(regulationB->data(0, Qt::AccessibleTextRole).toString(),
              QStringLiteral("검증용 규정 B로 이동"));
    // Both entries of the open unit are semibold, and no other.
    EXPECT_TRUE(TOCTreeView::isSemibold(regulationA));
    EXPECT_TRUE(TOCTreeView::isSemibold(toc->row(QStringLiteral("toc-child-synthetic.2025.A.article1"))));
    EXPECT_FALSE(TOCTreeView::isSemibold(regulationB));

    // The disclosure mark alone changes the expansion; pressing the row opens its unit.
    regulationA->setExpanded(false);
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, toc->visualItemRect(regulationB).center());
    settle();
    EXPECT_EQ(model.currentUnit()->id, ContentUnitID("synthetic.2025.B.article1"));
    EXPECT_TRUE(regulationB->isExpanded());
    EXPECT_TRUE(TOCTreeView::isSemibold(articleB));
    EXPECT_FALSE(TOCTreeView::isSemibold(toc->row(QStringLiteral("toc-synthetic.2025.A.article1"))));

    // Return on a row opens it as well.
    toc->setCurrentItem(toc->row(QStringLiteral("toc-child-synthetic.2025.A.article1")));
    QTest::keyClick(toc, Qt::Key_Return);
    settle();
    EXPECT_EQ(model.currentUnit()->id, unitA2025());

    // A collapse lasts while its entry stays listed; other entries start expanded.
    model.selectEdition(EditionID("synthetic.2023"), false);
    settle();
    EXPECT_TRUE(toc->row(QStringLiteral("toc-synthetic.2023.A.article1"))->isExpanded());
    model.selectEdition(EditionID("synthetic.2025"), false);
    settle();
    EXPECT_TRUE(toc->row(QStringLiteral("toc-synthetic.2025.A.article1"))->isExpanded());
    keepPicture(*view->readerScreen(), QStringLiteral("doctrine-reader-screen"));
}

TEST_F(ReaderViewFixture, UnitColumnShowsItsEditionRegulationButtonsAndBlocks) {
    make();
    ReaderScreen* screen = view->readerScreen();
    // Before a unit is open the pane says what to do.
    view->show();
    EXPECT_TRUE(screen->emptyState()->isVisibleTo(screen));
    EXPECT_FALSE(screen->unitColumn()->isVisibleTo(screen));
    settle();
    EXPECT_FALSE(screen->emptyState()->isVisible());
    EXPECT_EQ(screen->editionLine()->text(), QStringLiteral("2025판 합성 예시 · 공식 웹 게시일 2026-04-30"));
    EXPECT_EQ(screen->regulationTitle()->rawText(), QStringLiteral("검증용 규정 A"));
    EXPECT_EQ(screen->bookmarkButton()->text(), QStringLiteral("즐겨찾기"));
    EXPECT_EQ(screen->citeButton()->text(), QStringLiteral("이 항목 인용"));
    EXPECT_TRUE(screen->citeButton()->isEnabled());
    EXPECT_FALSE(screen->paragraphNotice()->isVisible());
    ASSERT_NE(screen->unitBody()->blockBox(ContentBlockID("synthetic.2025.A.article1.table")), nullptr);

    // Only a hit in the regulation's title marks it.
    const auto markedAt = [screen](int position) {
        QTextCursor cursor(screen->regulationTitle()->document());
        cursor.setPosition(position);
        return cursor.charFormat().foreground().color() ==
               standardColors::orange(screen->regulationTitle()->palette());
    };
    EXPECT_FALSE(markedAt(2));
    view->model().open(unitA2025(), hitFor(QStringLiteral("규정"), SearchMatchKind::regulationTitle));
    settle();
    EXPECT_TRUE(markedAt(5));
    EXPECT_FALSE(markedAt(2));
    view->model().open(unitA2025(), hitFor(QStringLiteral("규정"), SearchMatchKind::hierarchyTitle));
    settle();
    EXPECT_FALSE(markedAt(5));
    EXPECT_EQ(screen->anchor(QStringLiteral("regulation")), screen->regulationTitle());
}

// A view as tall as its width makes it, noting every width it is measured at.
class WidthProbe final : public QWidget {
public:
    WidthProbe() {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        widths.append(width);
        return 200'000 / std::max(width, 1);
    }
    QSize sizeHint() const override { return {320, 20}; }
    mutable QList<int> widths;
};

// Text in the reader's columns is measured only at the width it is given, never first at a
// width guessed from size hints: a long paragraph would be laid out once more for nothing.
TEST(DoctrineTextColumnTest, TextIsMeasuredOnlyAtTheWidthItIsGiven) {
    std::unique_ptr<QScrollArea> area(viewParts::contentScrollArea(QStringLiteral("area"), viewParts::TextWidth::steady));
    auto* content = new doctrineViews::DoctrineTextColumn;
    auto* pane = viewParts::column(0, content);
    auto* unitColumn = new doctrineViews::DoctrineTextColumn;
    auto* column = viewParts::column(0, unitColumn);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new QLabel(QStringLiteral("판본")));
    pane->addWidget(unitColumn);
    area->setWidget(content);
    area->resize(700, 400);
    area->show();
    QCoreApplication::sendPostedEvents();

    // A text comes into the shown column, as a newly opened unit's do.
    auto* probe = new WidthProbe;
    column->addWidget(probe);
    probe->show();
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(probe->widths.isEmpty());
    EXPECT_EQ(probe->width(), area->viewport()->width() - 32);
    for (int width : std::as_const(probe->widths)) EXPECT_EQ(width, probe->width());

    // Its height changes, as at a text-size step.
    probe->widths.clear();
    probe->updateGeometry();
    QCoreApplication::sendPostedEvents();
    for (int width : std::as_const(probe->widths)) EXPECT_EQ(width, probe->width());
}

// Opening a unit and stepping the text size lay its paragraph out at the width it is shown at
// only; views are kept, so the layout spied on is the one shown.
TEST_F(ReaderViewFixture, AParagraphIsLaidOutOnlyAtTheWidthItIsShownAt) {
    DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    const ContentBlockID paragraphID("synthetic.2025.A.article1.paragraph");
    for (ContentUnit& unit : corpus.units) {
        for (ContentBlock& block : unit.blocks) {
            if (block.id == paragraphID)
                block.rawText = QStringLiteral("교회는 총회와 연회의 규정에 따라 직무를 차례로 수행한다. ").repeated(80);
        }
    }
    source->replaceCorpus(corpus);
    shown();
    DoctrineSelectableTextBlock* text = view->readerScreen()->unitBody()->blockBox(paragraphID)->textBlock();
    ASSERT_NE(text, nullptr);
    QList<qreal> widths;
    QObject::connect(text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     [&widths](const QSizeF& size) { widths.append(size.width()); });
    view->model().setTextSize(21);
    settle();
    (void)view->grab();
    ASSERT_FALSE(widths.isEmpty());
    for (qreal width : std::as_const(widths)) EXPECT_EQ(width, text->viewport()->width());
}

TEST_F(ReaderViewFixture, ElementLevelRequestIsScrolledIntoTheMiddleAndCompleted) {
    make();
    view->resize(900, 460);
    DoctrineDisciplineModel& model = shown();
    ReaderScreen* screen = view->readerScreen();
    QScrollArea* pane = screen->unitScrollArea();
    ASSERT_GT(pane->verticalScrollBar()->maximum(), 0);
    ASSERT_EQ(pane->verticalScrollBar()->value(), 0);

    // A table-cell hit asks for the table's box: an element, not a text offset.
    model.open(unitA2025(), hitFor(QStringLiteral("검색 표 값")));
    settle();
    QWidget* table = screen->anchor(QStringLiteral("synthetic.2025.A.article1.table"));
    ASSERT_NE(table, nullptr);
    EXPECT_GT(pane->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(pane->viewport()->rect().contains(inViewport(pane, table)));
    // The screen reported the request done, and the position reports count again.
    EXPECT_FALSE(model.readerScrollRequest());
    EXPECT_FALSE(model.programmaticScrollGeneration());
    keepPicture(*screen, QStringLiteral("doctrine-reader-scrolled"));
}

TEST_F(ReaderViewFixture, ScrollTaskCancelledBeforeItRunsStopsAndRunsAgainWhenShown) {
    make();
    view->resize(900, 460);
    DoctrineDisciplineModel& model = shown();
    QScrollBar* bar = view->readerScreen()->unitScrollArea()->verticalScrollBar();
    // The reader leaves the screen as soon as the request is published, before its task runs.
    bool leave = true;
    QObject::connect(&model, &DoctrineDisciplineModel::readerScrollRequestChanged, view.get(), [&] {
        if (std::exchange(leave, false) && model.readerScrollRequest())
            model.setTab(DoctrineReaderTab::library);
    });
    model.open(unitA2025(), hitFor(QStringLiteral("검색 표 값")));
    settle();
    ASSERT_EQ(view->tabs()->currentWidget(), view->libraryScreen());
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(model.readerScrollRequest());

    // Back on screen, a new task carries the request out.
    model.setTab(DoctrineReaderTab::reader);
    settle();
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(model.readerScrollRequest());
}

// A unit opened from the contents with no reading position of its own reads from its top, the
// edition, title and buttons in view, whatever place the unit before was read at.
TEST_F(LongUnitReaderTest, AUnitOpenedFromTheContentsReadsFromItsTop) {
    DoctrineDisciplineModel& model = shown();
    QScrollBar* bar = pane()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);

    TOCTreeView* toc = screen()->tableOfContents();
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {},
                      toc->visualItemRect(toc->row(QStringLiteral("toc-child-synthetic.2025.B.article1"))).center());
    settle();
    ASSERT_EQ(model.currentUnit()->id, kUnitB2025);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    for (QWidget* top : {static_cast<QWidget*>(screen()->editionLine()), static_cast<QWidget*>(screen()->regulationTitle()),
                         static_cast<QWidget*>(screen()->bookmarkButton()), static_cast<QWidget*>(screen()->citeButton())})
        EXPECT_TRUE(pane()->viewport()->rect().contains(inViewport(pane(), top))) << top->objectName().toStdString();
    // The contents keep the focus they were clicked in.
    EXPECT_EQ(view->focusWidget(), toc);
}

// A hit opened from the search screen by keyboard takes the focus where it is read: the hit's
// paragraph, or the table whose cell holds it, in view and ringed. Return then goes on from there.
TEST_F(LongUnitReaderTest, AnOpenedHitTakesTheFocusInView) {
    DoctrineDisciplineModel& model = shown();
    const auto paragraphOf = [this](const ContentBlockID& id) -> QWidget* {
        return screen()->unitBody()->blockBox(id)->textBlock();
    };
    const auto tableOf = [this](const ContentBlockID& id) -> QWidget* {
        return screen()->unitBody()->blockBox(id)->contentView();
    };
    const struct {
        const char* name;
        QString query;
        ContentUnitID unit;
        ContentBlockID block;
        std::function<QWidget*(const ContentBlockID&)> focused;
    } cases[] = {
        {"a paragraph below the fold", QStringLiteral("마지막합성표지"), kUnitB2025, kLastOfB, paragraphOf},
        {"a table cell", QStringLiteral("검색 표 값"), unitA2025(), ContentBlockID("synthetic.2025.A.article1.table"),
         tableOf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFirstHit(model, c.query);
        ASSERT_EQ(view->tabs()->currentWidget(), screen());
        ASSERT_EQ(model.currentUnit()->id, c.unit);
        QWidget* hit = c.focused(c.block);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(view->focusWidget(), hit) << (view->focusWidget() ? view->focusWidget()->objectName().toStdString() : "");
        EXPECT_TRUE(viewParts::hasFocusRing(hit));
        EXPECT_TRUE(pane()->viewport()->rect().intersects(inViewport(pane(), hit)));
    }
    keepPicture(*screen(), QStringLiteral("doctrine-reader-hit-focused"));
}

// The unit pane shows a scroll bar only for a unit longer than the pane.
TEST_F(LongUnitReaderTest, TheUnitPaneScrollsOnlyAUnitLongerThanThePane) {
    DoctrineDisciplineModel& model = shown();
    view->resize(900, 1400);
    model.open(unitA2025(), std::nullopt);
    settle();
    EXPECT_FALSE(pane()->verticalScrollBar()->isVisible());
    view->resize(900, 460);
    model.open(kUnitB2025, std::nullopt);
    settle();
    EXPECT_TRUE(pane()->verticalScrollBar()->isVisible());
    EXPECT_GT(pane()->verticalScrollBar()->maximum(), 0);
}

// An opened hit stands below the room of its ring, and its line is held there while the reader
// settles. The person who takes the keyboard elsewhere ends the hold, as a scroll of theirs
// does: up at "이 항목 인용", the pane no longer jumps back to the hit when its height changes,
// and once the preview that button opens is closed, the keyboard is back on it, in view.
TEST_F(LongUnitReaderTest, MovingTheKeyboardAwayFromAnOpenedHitEndsItsHold) {
    DoctrineDisciplineModel& model = shown();
    const ContentBlockID third("synthetic.2025.B.article1.p3");
    openFirstHit(model, QStringLiteral("합성 긴 문단 3입니다"));
    QWidget* hit = screen()->unitBody()->blockBox(third)->textBlock();
    ASSERT_NE(hit, nullptr);
    ASSERT_EQ(view->focusWidget(), hit);
    ASSERT_TRUE(model.readerScrollRequest().has_value());
    ASSERT_TRUE(model.readerScrollRequest()->isExact());
    ASSERT_GT(pane()->verticalScrollBar()->value(), 0);
    // Its ring whole in the pane: the line is not put at the very top edge.
    EXPECT_GE(inViewport(pane(), hit).top(), viewParts::kFocusRingReach);

    QPushButton* cite = screen()->citeButton();
    viewParts::focusAndReveal(cite, Qt::BacktabFocusReason);
    settle();
    ASSERT_TRUE(pane()->viewport()->rect().contains(inViewport(pane(), cite)));
    EXPECT_FALSE(model.readerScrollRequest().has_value());
    // A line above the pane comes and goes (the preview's progress, a message).
    for (int height : {430, 460}) {
        view->resize(900, height);
        settle();
        EXPECT_TRUE(pane()->viewport()->rect().contains(inViewport(pane(), cite))) << height;
    }

    QTest::keyClick(cite, Qt::Key_Space);
    settle();
    DoctrineCitationSheet* sheet = view->citationSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(pane()->viewport()->rect().contains(inViewport(pane(), cite)));
    sheet->closeButton()->click();
    settle();
    EXPECT_EQ(view->citationSheet(), nullptr);
    EXPECT_EQ(view->focusWidget(), cite) << (view->focusWidget() ? view->focusWidget()->objectName().toStdString() : "");
    EXPECT_TRUE(pane()->viewport()->rect().contains(inViewport(pane(), cite)));
}

// The hold ends only for the person's moves in the reader's window: the keyboard going to
// another window (Pages, read for a citation) and back to the hit leaves it held.
TEST_F(LongUnitReaderTest, TheFocusComingBackToTheHitKeepsItsHold) {
    DoctrineDisciplineModel& model = shown();
    openFirstHit(model, QStringLiteral("마지막합성표지"));
    QWidget* hit = view->focusWidget();
    ASSERT_NE(hit, nullptr);
    ASSERT_TRUE(model.readerScrollRequest().has_value());
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.setFocus();
    elsewhere.activateWindow();
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), &elsewhere);
    view->activateWindow();
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(view->focusWidget(), hit);
    EXPECT_TRUE(model.readerScrollRequest().has_value());
}

// A control that had the focus in the pane and that the reader's own scroll leaves out of view
// gives the focus to the first control in view.
TEST_F(LongUnitReaderTest, AFocusedControlScrolledOutOfViewGivesTheFocusToOneInView) {
    DoctrineDisciplineModel& model = shown();
    model.open(kUnitB2025, std::nullopt);
    settle();
    QPushButton* last = screen()->unitBody()->blockBox(kLastOfB)->citeButton();
    ASSERT_NE(last, nullptr);
    viewParts::focusAndReveal(last, Qt::TabFocusReason);
    settle();
    ASSERT_GT(pane()->verticalScrollBar()->value(), 0);

    // The same unit again, from elsewhere: it reads from its top, its views kept.
    model.open(kUnitB2025, std::nullopt);
    settle();
    ASSERT_EQ(pane()->verticalScrollBar()->value(), 0);
    QWidget* focused = view->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_NE(focused, last);
    EXPECT_TRUE(pane()->viewport()->rect().contains(inViewport(pane(), focused))) << focused->objectName().toStdString();
}

TEST_F(ReaderViewFixture, TextBlockCallbacksReachTheModel) {
    DoctrineDisciplineModel& model = shown();
    const ContentBlockID paragraph("synthetic.2025.A.article1.paragraph");
    // A stored position makes an exact request, which only the text block carries out.
    model.open(unitA2025(), std::nullopt,
               DoctrineLastReadPosition{*model.selectedEditionID(), RegulationID("synthetic.2025.A"),
                                        unitA2025(), paragraph, 4});
    settle();
    ASSERT_TRUE(model.readerScrollRequest());
    const qint64 generation = model.readerScrollRequest()->generation;
    EXPECT_TRUE(model.readerScrollRequest()->isExact());
    DoctrineSelectableTextBlock* block = view->readerScreen()->unitBody()->blockBox(paragraph)->textBlock();
    ASSERT_NE(block, nullptr);
    const auto callbacks = block->description().callbacks;

    callbacks.onScrollWillApply(generation);
    EXPECT_EQ(model.programmaticScrollGeneration(), generation);
    // An interruption during the programmatic scroll changes nothing.
    callbacks.onScrollInterrupted(generation);
    EXPECT_TRUE(model.readerScrollRequest());
    callbacks.onScrollAttemptFailed(generation + 1);
    EXPECT_EQ(model.programmaticScrollGeneration(), generation);
    callbacks.onScrollAttemptFailed(generation);
    EXPECT_FALSE(model.programmaticScrollGeneration());
    // Now the person's scrolling withdraws the request.
    callbacks.onScrollInterrupted(generation);
    EXPECT_FALSE(model.readerScrollRequest());

    // Reading positions reach the library after the pause.
    callbacks.onVisiblePosition(
        {*model.selectedEditionID(), unitA2025(), paragraph, 9, model.readerContentGeneration()});
    h.queue.advance(DoctrineDisciplineModel::kPositionSaveDelay);
    settle();
    EXPECT_EQ(model.library().lastReadByEdition.at(*model.selectedEditionID()).originalTextOffset, 9);

    // "이 문단 인용" cites the one paragraph.
    QPushButton* cite = view->readerScreen()->unitBody()->blockBox(paragraph)->citeButton();
    ASSERT_NE(cite, nullptr);
    cite->click();
    settle();
    EXPECT_EQ(model.selectedCitationBlockID(), paragraph);
    EXPECT_TRUE(view->readerScreen()->paragraphNotice()->isVisible());
    ASSERT_EQ(host->preparations.size(), 1);
    EXPECT_EQ(host->preparations[0].payload.exactRawText,
              QStringLiteral("두 번째 합성 문단입니다. 공백  과\n줄바꿈을 보존합니다."));
}

TEST_F(ReaderViewFixture, BookmarkOfAnotherEditionAndLibrarySavesLeaveTheUnitPaneAlone) {
    store->stored.bookmarks.append(DoctrineBookmark{BookmarkID("kept"), EditionID("synthetic.2023"),
                                                    RegulationID("synthetic.2023.A"), unitA2025(), 1});
    DoctrineDisciplineModel& model = shown();
    ReaderScreen* screen = view->readerScreen();
    EXPECT_EQ(screen->bookmarkButton()->text(), QStringLiteral("즐겨찾기 해제"));

    const int updates = screen->unitBodyUpdates();
    screen->bookmarkButton()->click();
    EXPECT_EQ(screen->bookmarkButton()->text(), QStringLiteral("즐겨찾기"));
    EXPECT_TRUE(model.library().bookmarks.isEmpty());
    screen->bookmarkButton()->click();
    settle();
    EXPECT_EQ(store->stored.bookmarks.size(), 1);
    EXPECT_EQ(screen->unitBodyUpdates(), updates);
}

TEST_F(ReaderViewFixture, CiteButtonWaitsUntilAnUnconfirmedWriteWasChecked) {
    DoctrineDisciplineModel& model = shown();
    ReaderScreen* screen = view->readerScreen();
    screen->citeButton()->click();
    settle();
    host->answerPreview(0);
    settle();
    model.citation().apply();
    settle();
    host->answerCommit(0, CitationCommitResult::sentUnconfirmed(QStringLiteral("확인하지 못했습니다.")));
    settle();
    ASSERT_TRUE(model.citation().needsDocumentInspection());
    EXPECT_TRUE(model.citationPayload().has_value());
    EXPECT_FALSE(screen->citeButton()->isEnabled());

    QPushButton* acknowledge = view->citationStatus()->acknowledgeButton();
    ASSERT_TRUE(acknowledge->isVisible());
    acknowledge->click();
    EXPECT_TRUE(screen->citeButton()->isEnabled());
    EXPECT_FALSE(acknowledge->isVisible());
}

TEST_F(ReaderViewFixture, ParagraphNoticeOnlyForABlockOfTheOpenUnit) {
    DoctrineDisciplineModel& model = shown();
    model.setSelectedCitationBlockID(ContentBlockID("synthetic.2025.B.article1.text"));
    EXPECT_FALSE(view->readerScreen()->paragraphNotice()->isVisible());
    model.setSelectedCitationBlockID(ContentBlockID("synthetic.2025.A.article1.text"));
    EXPECT_TRUE(view->readerScreen()->paragraphNotice()->isVisible());
}
