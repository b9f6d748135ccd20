/*
 * Builds small content units in memory, hands them to a DoctrineUnitBody through setContent and
 * checks the widgets that come out: forms, highlights, pictures, links, layout and scrolling. The
 * builder functions supply units and search hits, and PictureSource stands in for the data source
 * with pictures kept by path. Picture loads wait in a manual work queue and their results come
 * back through a manual main queue, so a test sets content first, then runs the work and settles
 * the queue before it looks at the result. Layout tests also put the body into a ReaderScrollArea
 * and show it, because sizes and scroll positions depend on a real viewport.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextCursor>

#include "DoctrineDisciplineUI/views/DoctrineTableView.h"
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"
#include "platform/desktop/UrlOpener.h"
#include "suitekit/views/PlatformStyle.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineViewsTestSupport.h"

using namespace vm;
using namespace vm::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSourceTitle = u"교리와 장정 2025"_s;

// The defaults give an https address and the common title, so most tests need to name only the
// locator. Tests about links or markup pass their own address or title.
SourcePosition at(const QString& locator, const QString& url = u"https://example.org/doctrine"_s,
                  const QString& title = kSourceTitle) {
    return SourcePosition{OfficialSource{title, url}, locator, 0};
}

// The source locator is derived from the id: "table" gets the locator "table 쪽", which lets a test
// work out the expected source line from the id alone. The table and image payloads start empty,
// and a caller that wants one sets it afterwards.
ContentBlock textBlock(const QString& id, ContentBlockKind kind, std::optional<QString> rawText) {
    return ContentBlock{ContentBlockID(id), kind, std::move(rawText), std::nullopt, std::nullopt, at(id + u" 쪽"_s)};
}

// Each cell spans one row and one column; a test that needs a larger span changes the returned
// table.
TableContent tableOf(QList<QList<QString>> rows) {
    TableContent table;
    for (const auto& row : rows) {
        QList<TableCell> cells;
        // A row is appended after its cells are built, so rows.isEmpty() holds while the first row
        // is being filled and for no later row. The last cell field is therefore true in row 0 and
        // false from row 1 on.
        for (const QString& text : row) cells.append(TableCell{text, 1, 1, table.rows.isEmpty()});
        table.rows.append(cells);
    }
    return table;
}

// Each unit gets the same ids and the same two hierarchy components, c1 and a1, in that order.
// Tests rely on this: titles()[0] belongs to c1 and titles()[1] to a1, and a hit lies in the unit
// because both use the id "unit".
ContentUnit unitOf(QList<ContentBlock> blocks) {
    return ContentUnit{ContentUnitID(u"unit"_s),
                       EditionID(u"e2025"_s),
                       RegulationID(u"r"_s),
                       {HierarchyComponent{u"c1"_s, HierarchyKind::chapter, u"제1장 총칙"_s},
                        HierarchyComponent{u"a1"_s, HierarchyKind::article, u"제3조 목적"_s}},
                       std::move(blocks),
                       at(u"제1장 / 제3조"_s)};
}

// The optional arguments follow the kind of match: a body match names a block, a cell match also a
// row and column counted from zero, and a title match names a hierarchy component and no block.
SearchResult hit(SearchMatchKind kind, std::optional<QString> block, qint64 location, qint64 length,
                 std::optional<QString> component = {}, std::optional<qint64> row = {},
                 std::optional<qint64> column = {}) {
    // Stays empty when no block is named, so a title match is distinct from a match in a block
    // with an empty id.
    std::optional<ContentBlockID> blockID;
    if (block) blockID = ContentBlockID(*block);
    return SearchResult{u"hit"_s,
                        EditionID(u"e2025"_s),
                        RegulationID(u"r"_s),
                        ContentUnitID(u"unit"_s),
                        SearchMatchLocation{kind, blockID, TextOffsetRange{location, length, TextOffsetEncoding::utf16},
                                            component, row, column},
                        u"…"_s,
                        at(u"p"_s)};
}

// Pictures by path; everything else is unavailable.
class PictureSource final : public DoctrineDataSource {
public:
    QHash<QString, QByteArray> files;
    // Looked up before files, so a path in both sets fails.
    QSet<QString> failing;

    DoctrineDataLoadState loadState() const override {
        return DoctrineDataLoadState::of(DoctrineDataLoadState::Kind::notLoaded);
    }
    // The future is already finished and the state is still notLoaded: the body is given its unit
    // directly and needs nothing from loading.
    QFuture<DoctrineDataLoadState> load() override { return QtFuture::makeReadyFuture(loadState()); }
    DoctrineDataResult<QList<Edition>> editions() const override { return unavailable(); }
    DoctrineDataResult<QList<Regulation>> regulations(const EditionID&) const override { return unavailable(); }
    DoctrineDataResult<QList<TableOfContentsEntry>> tableOfContents(const EditionID&) const override {
        return unavailable();
    }
    DoctrineDataResult<std::optional<ContentUnit>> unit(const ContentUnitID&) const override { return unavailable(); }
    DoctrineDataResult<QList<SearchResult>> search(const QString&, const EditionID&, qint64) const override {
        return unavailable();
    }
    DoctrineDataResult<QList<DoctrineComparisonResult>> comparisons(const EditionID&,
                                                                    const EditionID&) const override {
        return unavailable();
    }
    // Gives three different outcomes: an error for a failing path, a successful but empty optional
    // for an unknown path, and the stored bytes otherwise. The picture tests need the first two
    // apart, since a view has to cope with both.
    Result<std::optional<QByteArray>> assetData(const ImageContent& image) const override {
        if (failing.contains(image.resourcePath)) return std::unexpected(Error(DoctrineDataSourceError()));
        if (!files.contains(image.resourcePath)) return std::optional<QByteArray>();
        return std::optional(files.value(image.resourcePath));
    }

private:
    // Returning the bare std::unexpected instead of a full result lets one helper serve overrides
    // with different value types, as it converts to each of them.
    static std::unexpected<DoctrineDataSourceError> unavailable() {
        return std::unexpected(DoctrineDataSourceError(DoctrineDataSourceError::Case::notLoaded));
    }
};

// The run at `offset` is drawn as a search match.
bool isMarked(QTextDocument* document, int offset) {
    QTextCursor cursor(document);
    // QTextCursor::charFormat describes the character before the cursor, so the cursor goes one
    // past the wanted one. For offset 2 it stands at 3 and reads the character at index 2.
    cursor.setPosition(offset + 1);
    const QTextCharFormat format = cursor.charFormat();
    // Both weight and colour must match. A heading drawn in DemiBold without a match therefore
    // does not count as marked.
    return format.fontWeight() == QFont::Bold && format.foreground().color() == standardColors::orange(QPalette());
}

class UnitBody : public testing::Test {
protected:
    UnitBody() {
        // Holds picture loads back until a test runs them, which makes the loading state visible
        // and lets a test decide when a result arrives.
        work->setRunsAtOnce(false);
        body.resize(640, 900);
    }

    // Starts from text size 17, no highlight, no scroll request and content generation 0. Tests
    // change single fields of the returned value, so a second setContent differs from the first
    // just where they intend.
    DoctrineUnitBody::Content contentOf(ContentUnit unit) const { return {std::move(unit), source, 17, {}, {}, 0}; }

    // The cell of the table block with that index in placement order.
    DoctrineTableCellView* cell(const QString& table, int index) {
        // The block must exist and hold a table, and the index must be in range. In a table of two
        // rows and two columns, index 3 is the second cell of the second row.
        return qobject_cast<DoctrineTableView*>(body.blockBox(ContentBlockID(table))->contentView())->cells()[index];
    }

    // The order matters: the work has to run before the queue is settled, because its results
    // reach the view through that queue.
    void runPictures() {
        work->runPending();
        settle(queue);
    }

    // The body is built with pointers to the queue and the opener, so it is declared after them.
    // Members are destroyed in reverse order, which means the body goes first and its pointers
    // stay valid for its whole life.
    ManualMainQueue queue;
    std::shared_ptr<ManualDoctrineWork> work = std::make_shared<ManualDoctrineWork>();
    RecordingUrlOpener opener;
    std::shared_ptr<PictureSource> source = std::make_shared<PictureSource>();
    DoctrineUnitBody body{{&queue, work, &opener}};
};

// The table and image blocks carry raw text as well as a payload, so a test can tell that the
// payload decides the form. The block "empty" has neither and covers the case without a content
// view.
ContentUnit everyKindOfBlock() {
    ContentBlock table = textBlock(u"table"_s, ContentBlockKind::table, u"표 설명"_s);
    table.table = tableOf({{u"구분"_s, u"내용"_s}, {u"가"_s, u"나"_s}});
    ContentBlock image = textBlock(u"image"_s, ContentBlockKind::image, u"그림 설명"_s);
    image.image = ImageContent{u"a.png"_s, u"조직도"_s, u"그림 1"_s};
    return unitOf({table, image, textBlock(u"heading"_s, ContentBlockKind::heading, u"제2절 회원"_s),
                   textBlock(u"attachment"_s, ContentBlockKind::attachment, u"별지 제1호"_s),
                   textBlock(u"paragraph"_s, ContentBlockKind::paragraph, u"① 교회는 예배한다."_s),
                   textBlock(u"empty"_s, ContentBlockKind::paragraph, std::nullopt),
                   textBlock(u"note"_s, ContentBlockKind::note, u"비고"_s)});
}

TEST_F(UnitBody, ShowsEachBlockByItsPayloadWithItsOwnSourceLine) {
    QList<ContentBlockID> cited;
    body.setActions({.selectParagraph = [&](const ContentBlockID& id) { cited << id; }});
    body.setContent(contentOf(everyKindOfBlock()));
    body.show();
    settle(queue);

    const struct {
        QString id;
        DoctrineBlockContent form;
        bool cites;
    } rows[] = {
        {u"table"_s, DoctrineBlockContent::table, false},
        {u"image"_s, DoctrineBlockContent::image, false},
        {u"heading"_s, DoctrineBlockContent::headingText, false},
        {u"attachment"_s, DoctrineBlockContent::attachmentText, false},
        {u"paragraph"_s, DoctrineBlockContent::selectableText, true},
        {u"empty"_s, DoctrineBlockContent::none, false},
        {u"note"_s, DoctrineBlockContent::selectableText, true},
    };
    for (const auto& row : rows) {
        DoctrineBlockBox* box = body.blockBox(ContentBlockID(row.id));
        ASSERT_NE(box, nullptr) << row.id.toStdString();
        EXPECT_EQ(box->form(), row.form) << row.id.toStdString();
        // A citation button belongs to the selectable text forms, so here the paragraph and the
        // note have one while heading, attachment, table and image do not.
        EXPECT_EQ(box->citeButton() != nullptr, row.cites) << row.id.toStdString();
        EXPECT_EQ(box->contentView() == nullptr, row.form == DoctrineBlockContent::none) << row.id.toStdString();
        // Every block, also one without content, shows its source line.
        EXPECT_TRUE(box->sourceLink()->isVisible()) << row.id.toStdString();
        EXPECT_EQ(box->sourceLink()->titleLabel()->text(), kSourceTitle);
        EXPECT_EQ(box->sourceLink()->locatorLabel()->text(), row.id + u" 쪽"_s);
        EXPECT_EQ(body.anchor(row.id), box);
    }
    EXPECT_TRUE(qobject_cast<DoctrineTableView*>(body.blockBox(ContentBlockID(u"table"_s))->contentView()));
    EXPECT_TRUE(qobject_cast<DoctrineLocalImage*>(body.blockBox(ContentBlockID(u"image"_s))->contentView()));
    auto* heading = qobject_cast<DoctrineTextView*>(body.blockBox(ContentBlockID(u"heading"_s))->contentView());
    ASSERT_TRUE(heading);
    // The cast to DoctrineTextView would also accept a class derived from it, so this second cast
    // is what shows that a heading is not a selectable block.
    EXPECT_FALSE(qobject_cast<DoctrineSelectableTextBlock*>(heading));
    EXPECT_EQ(heading->toPlainText(), u"제2절 회원"_s);
    // A new cursor stands at position 0. At the start of a block with text, charFormat gives the
    // format of the first character, so this reads the heading's own weight.
    EXPECT_EQ(QTextCursor(heading->document()).charFormat().fontWeight(), QFont::DemiBold);

    QTest::mouseClick(body.blockBox(ContentBlockID(u"paragraph"_s))->citeButton(), Qt::LeftButton);
    EXPECT_EQ(cited, QList<ContentBlockID>{ContentBlockID(u"paragraph"_s)});
    EXPECT_EQ(body.blockBox(ContentBlockID(u"paragraph"_s))->citeButton()->text(), u"이 문단 인용"_s);

    // Titles, then the unit's own source line under a divider.
    ASSERT_EQ(body.titles().size(), 2);
    // Titles and blocks share one anchor lookup. A title is found under "heading:" plus its
    // component id and a block under its bare id, which keeps the block called "heading" apart
    // from the titles.
    EXPECT_EQ(body.anchor(u"heading:c1"_s), body.titles()[0]);
    EXPECT_EQ(body.anchor(u"heading:a1"_s), body.titles()[1]);
    EXPECT_EQ(body.anchor(u"nowhere"_s), nullptr);
    EXPECT_EQ(body.unitSourceLink()->locatorLabel()->text(), u"제1장 / 제3조"_s);
    EXPECT_GT(body.unitSourceLink()->y(), body.blockBox(ContentBlockID(u"note"_s))->geometry().bottom());

    // Without the paragraph action (the comparison screen) no block offers a citation.
    body.setActions({});
    // The change reaches boxes that are already built; no new setContent call is needed.
    for (const auto& row : rows) EXPECT_EQ(body.blockBox(ContentBlockID(row.id))->citeButton(), nullptr);
}

TEST_F(UnitBody, ANewSizeHighlightOrRequestUpdatesEveryViewInPlace) {
    source->files.insert(u"a.png"_s, png(8, 4));
    body.setContent(contentOf(everyKindOfBlock()));
    body.show();
    runPictures();
    const QList<QWidget*> views = body.findChildren<QWidget*>();
    // Comparing raw pointers is not enough, as a new widget could be given the address of a
    // deleted one. A QPointer turns null when its widget is destroyed, so the two checks together
    // prove that the same widgets survived.
    QList<QPointer<QWidget>> kept;
    for (QWidget* view : views) kept << view;
    auto* image = qobject_cast<DoctrineLocalImage*>(body.blockBox(ContentBlockID(u"image"_s))->contentView());
    ASSERT_EQ(image->state(), DoctrineLocalImage::State::shown);

    // The unit is built afresh with equal values, so keeping the views cannot depend on receiving
    // the very same object.
    auto content = contentOf(everyKindOfBlock());
    content.size = 21;
    content.highlight = hit(SearchMatchKind::bodyText, u"paragraph"_s, 2, 3);
    content.scrollRequest = DoctrineReaderScrollRequest{3, u"paragraph"_s, ContentBlockID(u"paragraph"_s), 2};
    content.contentGeneration = 4;
    body.setContent(content);
    settle(queue);
    EXPECT_EQ(body.findChildren<QWidget*>(), views);
    for (const auto& view : kept) EXPECT_FALSE(view.isNull());
    // The picture was not loaded again.
    EXPECT_EQ(work->pendingCount(), 0);
    EXPECT_EQ(image->state(), DoctrineLocalImage::State::shown);
    const auto* block = body.blockBox(ContentBlockID(u"paragraph"_s))->textBlock();
    EXPECT_EQ(block->description().size, 21);
    EXPECT_EQ(block->description().contentGeneration, 4);
    EXPECT_EQ(block->description().scrollRequest, content.scrollRequest);

    // Another unit's blocks replace these.
    QPointer<DoctrineBlockBox> old = body.blockBox(ContentBlockID(u"note"_s));
    // The old box is checked after the queue has settled, so its deletion need not happen inside
    // setContent itself.
    body.setContent(contentOf(unitOf({textBlock(u"other"_s, ContentBlockKind::paragraph, u"다른 글"_s)})));
    settle(queue);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(body.blockBox(ContentBlockID(u"note"_s)), nullptr);
    ASSERT_NE(body.blockBox(ContentBlockID(u"other"_s)), nullptr);
    EXPECT_EQ(body.titles().size(), 2);
}

TEST_F(UnitBody, AMatchTintsItsBlockAndMarksOnlyTheRunItNames) {
    auto content = contentOf(everyKindOfBlock());
    // Collects ids in the order of this list, not in the order of the unit, so an expected result
    // with several ids would have to follow it.
    const auto tinted = [&] {
        QStringList ids;
        for (const QString& id : {u"table"_s, u"image"_s, u"heading"_s, u"paragraph"_s, u"empty"_s, u"note"_s}) {
            if (body.blockBox(ContentBlockID(id))->isTinted()) ids << id;
        }
        return ids;
    };
    QTextDocument* paragraph = nullptr;

    // In "① 교회는 예배한다." the range from 2 with length 3 covers 교회는. Index 0 is the number sign
    // before it and must stay unmarked.
    content.highlight = hit(SearchMatchKind::bodyText, u"paragraph"_s, 2, 3);
    body.setContent(content);
    // Fetched once and used after later setContent calls, which works because the text view is
    // updated in place and keeps its document.
    paragraph = body.blockBox(ContentBlockID(u"paragraph"_s))->textBlock()->document();
    EXPECT_EQ(tinted(), QStringList{u"paragraph"_s});
    EXPECT_TRUE(isMarked(paragraph, 2));
    EXPECT_FALSE(isMarked(paragraph, 0));

    // A table-cell match in a paragraph block tints it but marks no text.
    content.highlight = hit(SearchMatchKind::tableCellText, u"paragraph"_s, 2, 3, {}, 0, 0);
    body.setContent(content);
    EXPECT_EQ(tinted(), QStringList{u"paragraph"_s});
    // Offset 2 was marked by the previous highlight, so this also shows that an old mark is
    // removed.
    EXPECT_FALSE(isMarked(paragraph, 2));

    // A cell match marks its cell only.
    content.highlight = hit(SearchMatchKind::tableCellText, u"table"_s, 0, 1, {}, 1, 1);
    body.setContent(content);
    EXPECT_EQ(tinted(), QStringList{u"table"_s});
    // Row 1 and column 1, counted from zero, give index 1 * 2 + 1 = 3 in this table. Index 2 is
    // its neighbour in the same row.
    EXPECT_TRUE(isMarked(cell(u"table"_s, 3)->document(), 0));
    EXPECT_FALSE(isMarked(cell(u"table"_s, 2)->document(), 0));
    // Spoken positions count from one: index 1 is row 0, column 1, and is announced as 1행 2열.
    EXPECT_EQ(cell(u"table"_s, 1)->accessibleName(), u"1행 2열, 내용"_s);

    // A title match marks its title and tints no block.
    content.highlight = hit(SearchMatchKind::hierarchyTitle, std::nullopt, 0, 3, u"a1"_s);
    body.setContent(content);
    EXPECT_TRUE(tinted().isEmpty());
    // The hit names component a1, the second of the unit's two components, so its title is at
    // index 1.
    EXPECT_TRUE(isMarked(body.titles()[1]->document(), 0));
    EXPECT_FALSE(isMarked(body.titles()[0]->document(), 0));
}

TEST_F(UnitBody, PackTextIsAlwaysShownAsText) {
    // Contains a bold tag and a file link, which a label left to detect its format, or a view
    // filled as HTML, would interpret instead of showing the characters.
    const QString markup = u"<b>x</b> <a href=\"file:///etc\">y</a>"_s;
    ContentBlock table = textBlock(u"table"_s, ContentBlockKind::table, std::nullopt);
    table.table = tableOf({{markup}});
    ContentBlock image = textBlock(u"image"_s, ContentBlockKind::image, std::nullopt);
    image.image = ImageContent{u"missing.png"_s, markup, markup};
    ContentBlock paragraph = textBlock(u"paragraph"_s, ContentBlockKind::paragraph, markup);
    // Replaces the locator and the title, so this block's source line adds two labels with the
    // markup. The other blocks keep the common title.
    paragraph.sourcePosition = at(markup, u"https://example.org/"_s, markup);
    ContentUnit unit = unitOf({table, image, paragraph, textBlock(u"heading"_s, ContentBlockKind::heading, markup)});
    for (HierarchyComponent& title : unit.hierarchy) title.displayTitle = markup;
    body.setContent(contentOf(unit));
    body.show();
    runPictures();

    for (QLabel* label : body.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    int shown = 0;
    // The comparison adds 1 for each match. Cells, paragraph, heading and titles are not labels
    // and do not add to the sum; the text views are checked in the loop that follows.
    for (QLabel* label : body.findChildren<QLabel*>()) shown += label->text() == markup;
    EXPECT_EQ(shown, 4);  // the source title and locator, the alternative text and the caption
    for (DoctrineTextView* view : body.findChildren<DoctrineTextView*>()) {
        if (view->rawText().isEmpty()) continue;
        EXPECT_EQ(view->toPlainText(), markup);
        EXPECT_FALSE(QTextCursor(view->document()).charFormat().isAnchor());
    }

    DoctrineEmptyState empty(markup, markup);
    for (QLabel* label : empty.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), markup);
    }
}

TEST_F(UnitBody, PicturesLoadAwayFromTheMainThreadAndALateResultIsDropped) {
    source->files.insert(u"a.png"_s, png(8, 4));
    source->failing.insert(u"broken.png"_s);
    source->files.insert(u"garbage.png"_s, QByteArray("not a picture"));
    ContentBlock block = textBlock(u"image"_s, ContentBlockKind::image, std::nullopt);
    // Keeps one block id and changes just the image, so the body reuses its picture view. The test
    // depends on that: the pointer from the first call is read after each later one.
    const auto showImage = [&](const QString& path, std::shared_ptr<DoctrineDataSource> from) {
        block.image = ImageContent{path, u"조직도"_s, std::nullopt};
        auto content = contentOf(unitOf({block}));
        content.source = std::move(from);
        body.setContent(content);
        return qobject_cast<DoctrineLocalImage*>(body.blockBox(ContentBlockID(u"image"_s))->contentView());
    };
    body.show();

    DoctrineLocalImage* image = showImage(u"a.png"_s, source);
    EXPECT_EQ(image->state(), DoctrineLocalImage::State::loading);
    EXPECT_EQ(work->pendingCount(), 1);  // nothing was read on the main thread
    runPictures();
    EXPECT_EQ(image->state(), DoctrineLocalImage::State::shown);
    EXPECT_EQ(image->picture().size(), QSize(8, 4));
    EXPECT_FALSE(image->alternativeTextLabel()->isVisible());
    // The block has no caption, so its label stays hidden even though the picture is shown.
    EXPECT_FALSE(image->captionLabel()->isVisible());

    // Three different causes lead to the same failed state: an unknown path gives an empty result,
    // a failing path gives an error, and the third gives bytes that do not decode as a picture.
    for (const QString& path : {u"missing.png"_s, u"broken.png"_s, u"garbage.png"_s}) {
        showImage(path, source);
        runPictures();
        EXPECT_EQ(image->state(), DoctrineLocalImage::State::failed) << path.toStdString();
        EXPECT_TRUE(image->alternativeTextLabel()->isVisible());
        EXPECT_EQ(image->alternativeTextLabel()->text(), u"조직도"_s);
    }
    // A source without pictures.
    showImage(u"a.png"_s, std::make_shared<PictureSource>());
    runPictures();
    EXPECT_EQ(image->state(), DoctrineLocalImage::State::failed);

    // The first load ends after the view was given another image: its picture is dropped.
    showImage(u"a.png"_s, source);
    showImage(u"missing.png"_s, source);
    ASSERT_EQ(work->pendingCount(), 2);
    // Runs the older load, for a.png, while the view is already waiting for missing.png. The view
    // must stay in the loading state; taking the result would show a picture that belongs to
    // another image.
    work->runNext();
    settle(queue);
    EXPECT_EQ(image->state(), DoctrineLocalImage::State::loading);
    runPictures();
    EXPECT_EQ(image->state(), DoctrineLocalImage::State::failed);
    // The state alone would not reveal a leftover, so the picture itself must be empty too.
    EXPECT_TRUE(image->picture().isNull());
}

TEST_F(UnitBody, SourceTitlesOpenOnlyWebPagesThroughTheUrlOpener) {
    ContentUnit unit = unitOf({});
    // An upper-case scheme must still count as a web address. QUrl lowers the scheme, which is why
    // the opened address is compared with "https".
    unit.sourcePosition = at(u"p. 1"_s, u"HTTPS://Example.org/장정"_s);
    body.setContent(contentOf(unit));
    body.show();
    settle(queue);
    DoctrineLinkLabel* title = body.unitSourceLink()->titleLabel();
    EXPECT_TRUE(title->font().underline());
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].scheme(), u"https"_s);
    // The link also works from the keyboard, so the count rises from 1 to 2.
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(opener.opened.size(), 2);

    unit.sourcePosition = at(u"p. 1"_s, u"ftp://example.org/file"_s);
    // The same label is updated from a web address to another scheme, so its underline and focus
    // must be taken back. Click and Return then leave the count at 2.
    body.setContent(contentOf(unit));
    EXPECT_FALSE(title->font().underline());
    EXPECT_EQ(title->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(opener.opened.size(), 2);
}

// A source's title is shown whole: on one line wherever the column holds it, wrapped where the
// column is narrower, never with its last word cut away, at every text size.
TEST_F(UnitBody, ASourceTitleIsShownWhole) {
    const QStringList titles{u"가상 공보 (대문자 주소)"_s, u"가상 교리와 장정 웹판"_s, u"교리와 장정 2025 공식 웹 게시판"_s};
    ContentUnit unit = unitOf({});
    for (qsizetype i = 0; i < titles.size(); ++i) {
        ContentBlock block = textBlock(u"p%1"_s.arg(i), ContentBlockKind::paragraph, u"① 교회는 예배한다."_s);
        block.sourcePosition = at(u"제1조"_s, u"HTTPS://EXAMPLE.ORG/GONGBO"_s, titles[i]);
        unit.blocks.append(block);
    }
    unit.sourcePosition = at(u"제1조"_s, u"https://example.org/doctrine"_s, titles.first());
    ReaderScrollArea reader(960, 600);
    // Adding it to the reader's column gives it a parent, which deletes it later.
    auto* shown = new DoctrineUnitBody({&queue, work, &opener});
    reader.column()->addWidget(shown);
    reader.area.show();
    // One widget goes through all twelve combinations of width and size, so each pass also tests
    // that nothing remains from the layout before it.
    for (const int width : {960, 700, 260, 150}) {
        for (const double size : {13.0, 17.0, 24.0}) {
            SCOPED_TRACE(testing::Message() << width << " wide, text size " << size);
            reader.area.resize(width, 600);
            DoctrineUnitBody::Content content = contentOf(unit);
            content.size = size;
            shown->setContent(content);
            settle(queue);
            // Layout changes are posted as events. Delivering them here makes the heights final
            // before they are measured.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (DoctrineSourceLink* link : shown->findChildren<DoctrineSourceLink*>()) {
                DoctrineLinkLabel* title = link->titleLabel();
                // The qualified call asks QLabel itself and bypasses an override in the link
                // label, so the expected height does not come from the code under test. The width
                // is about 8.4 million pixels, at which no title wraps and the height is that of
                // one line.
                const int oneLine = title->QLabel::heightForWidth(QWIDGETSIZE_MAX / 2);
                // As tall as its text needs at the width it was given.
                EXPECT_GE(title->height(), title->QLabel::heightForWidth(title->width())) << title->text().toStdString();
                // On one line where the source line is wide enough for it.
                if (link->width() >= title->sizeHint().width()) {
                    // Equal heights mean the title did not wrap. In a narrower source line
                    // wrapping is allowed and the height check above is the one that applies.
                    EXPECT_EQ(title->QLabel::heightForWidth(title->width()), oneLine) << title->text().toStdString();
                }
            }
        }
    }
}

TEST_F(UnitBody, AWideTableScrollsSidewaysWithItsCellsTouching) {
    ContentBlock block = textBlock(u"table"_s, ContentBlockKind::table, std::nullopt);
    block.table = tableOf({{u"가"_s, u"나"_s, u"다"_s, u"라"_s}, {u"마"_s, u"바"_s, u"사"_s, u"아"_s}});
    // The first cell now also takes the first column of the second row. That row still has four
    // cells, which move one column to the right, so the grid needs 1 + 4 = 5 columns.
    block.table->rows[0][0].rowSpan = 2;
    ReaderScrollArea reader(340, 400);
    auto* unitBody = new DoctrineUnitBody({&queue, work, &opener});
    reader.column()->addWidget(unitBody);
    unitBody->setContent(contentOf(unitOf({block})));
    reader.area.show();
    settle(queue);

    auto* table = qobject_cast<DoctrineTableView*>(unitBody->blockBox(ContentBlockID(u"table"_s))->contentView());
    ASSERT_TRUE(table);
    // The viewport must be narrower than the 500 pixels of the grid, or there would be nothing to
    // scroll.
    EXPECT_LT(table->viewport()->width(), 400);
    EXPECT_EQ(table->widget()->width(), 500);  // five grid columns of at least 100
    EXPECT_TRUE(table->horizontalScrollBar()->isVisible());
    const auto& cells = table->cells();
    // The first cell covers two rows; a row is at least 32 high.
    EXPECT_EQ(cells[0]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(cells[0]->width(), 100);
    EXPECT_GE(cells[1]->height(), 32);
    // Index 4 is the first cell of the second row, so the sum is the height of the two rows that
    // the first cell spans, with no gap between them.
    EXPECT_EQ(cells[0]->height(), cells[1]->height() + cells[4]->height());
    // QRect::right() is the last pixel inside, so touching cells differ by one: the first cell
    // runs from 0 to 99 and the next starts at 100. The same holds for bottom() below.
    EXPECT_EQ(cells[1]->geometry().left(), cells[0]->geometry().right() + 1);
    EXPECT_EQ(cells[4]->geometry().top(), cells[1]->geometry().bottom() + 1);
    // The column spoken is the cell's place in its own row, not in the grid: this cell stands in
    // the second grid column but is announced as 1열.
    EXPECT_EQ(cells[4]->accessibleName(), u"2행 1열, 마"_s);
    keepPicture(reader.area, u"doctrine-wide-table"_s);
}

TEST_F(UnitBody, HandsTheScrollRequestToItsTextBlocksAndForwardsWhatTheyReport) {
    QString longText;
    for (int i = 0; i < 12; ++i) longText += u"교회는 총회와 연회의 규정에 따라 예배와 선교와 봉사의 직무를 수행한다. "_s;
    QList<ContentBlock> blocks;
    for (int i = 0; i < 6; ++i) blocks.append(textBlock(u"p%1"_s.arg(i), ContentBlockKind::paragraph, longText));
    // Puts a heading between p1 and p2, so the unit mixes six text blocks that take part in
    // scrolling with one block that does not.
    blocks.insert(2, textBlock(u"heading"_s, ContentBlockKind::heading, u"제2절"_s));
    QStringList events;
    QList<DoctrineVisibleTextPosition> positions;
    const auto record = [&](const QString& name) {
        // The name is copied into the inner function, as the parameter is gone when the callback
        // runs. The event list is held by reference and must outlive the body's use of it.
        return [&events, name](qint64 generation) { events << u"%1 %2"_s.arg(name).arg(generation); };
    };
    ReaderScrollArea reader(420, 300);
    auto* unitBody = new DoctrineUnitBody({&queue, work, &opener});
    unitBody->setActions({[&](const DoctrineVisibleTextPosition& position) { positions << position; },
                          record(u"willApply"_s), record(u"applied"_s), record(u"interrupted"_s),
                          record(u"failed"_s), {}});
    reader.column()->addWidget(unitBody);
    auto content = contentOf(unitOf(blocks));
    // Differs from the request's generation, 5, on purpose: events must carry 5 and reported
    // positions 9, so mixing up the two numbers would fail the test.
    content.contentGeneration = 9;
    unitBody->setContent(content);
    reader.area.show();
    settle(queue);

    // The search starts at index 200, so the target lies well inside the paragraph and scrolling
    // merely to the top of the block would not pass.
    const qint64 offset = longText.indexOf(u"선교"_s, 200);
    content.scrollRequest = DoctrineReaderScrollRequest{5, u"p3"_s, ContentBlockID(u"p3"_s), offset};
    unitBody->setContent(content);
    settle(queue);
    EXPECT_EQ(events, QStringList({u"willApply 5"_s, u"applied 5"_s}));
    DoctrineSelectableTextBlock* target = unitBody->blockBox(ContentBlockID(u"p3"_s))->textBlock();
    // The expected value is the top of the block plus the top of the target line, less the room
    // kept for the ring. One pixel of difference is accepted for rounding.
    EXPECT_NEAR(reader.bar()->value(),
                reader.topOf(target) + lineTop(*target, offset) - DoctrineSelectableTextBlock::kRingRoom, 1);
    // Scrolling done for a request is not reported as a reading position.
    EXPECT_TRUE(positions.isEmpty());

    // A user scroll: every text block reports the interruption, the heading none.
    events.clear();
    // Pressing, moving and releasing the slider acts as a drag. A plain setValue would not emit
    // sliderMoved and would look like a scroll made by code.
    reader.bar()->setSliderDown(true);
    reader.bar()->setSliderPosition(reader.topOf(target) + 2);
    reader.bar()->setSliderDown(false);
    // The request named p3 alone, yet each of the six text blocks was given it and reports its
    // end.
    EXPECT_EQ(events, QStringList(6, u"interrupted 5"_s));
    // Although six blocks follow the scroll bar, a single one reports a position. The bar stands 2
    // pixels below the top of p3, so its first line is still the one at the top and the offset is
    // 0.
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0],
              (DoctrineVisibleTextPosition{EditionID(u"e2025"_s), ContentUnitID(u"unit"_s), ContentBlockID(u"p3"_s), 0, 9}));
}

TEST_F(UnitBody, PictureOfAUnit) {
    source->files.insert(u"chart.png"_s, png(320, 120));
    ContentBlock article = textBlock(u"article"_s, ContentBlockKind::article,
                                     u"제3조의2 (목적) 이 장정은 교회의 조직과 운영에 관한 기본 사항을 정하여 "
                                     "교회가 그 사명을 다하게 함을 목적으로 한다.\n"
                                     "① 교회는 예배와 선교와 봉사의 공동체이다.\n"
                                     "1. 각 교회는 정기적으로 예배를 드린다. 예배의 순서와 형식은 따로 정하는 바에 따른다.\n"
                                     "가. 주일 예배\n(가) 오전 예배와 오후 예배를 둘 수 있다."_s);
    ContentBlock table = textBlock(u"table"_s, ContentBlockKind::table, std::nullopt);
    table.table = tableOf({{u"구분"_s, u"정원"_s, u"임기"_s}, {u"감독"_s, u"1명"_s, u"4년"_s}});
    table.table->rows[1][0].rowSpan = 1;
    ContentBlock image = textBlock(u"image"_s, ContentBlockKind::image, std::nullopt);
    image.image = ImageContent{u"chart.png"_s, u"조직도"_s, u"그림 1. 연회 조직"_s};
    // This path is not in the source, so the picture fails to load and its alternative text takes
    // its place beside an image that does load.
    ContentBlock missing = textBlock(u"missing"_s, ContentBlockKind::image, std::nullopt);
    missing.image = ImageContent{u"none.png"_s, u"없는 그림의 대체 설명"_s, std::nullopt};
    auto content = contentOf(unitOf({textBlock(u"heading"_s, ContentBlockKind::heading, u"제1절 총칙"_s), article,
                                     table, image, missing,
                                     textBlock(u"note"_s, ContentBlockKind::note, u"비고: 합성 예시입니다."_s)}));
    // Offset 17 with length 3 falls on 교회의 in the first line of the article, counted in UTF-16
    // units from its start.
    content.highlight = hit(SearchMatchKind::bodyText, u"article"_s, 17, 3);
    ReaderScrollArea reader(720, 1000);
    auto* unitBody = new DoctrineUnitBody({&queue, work, &opener});
    unitBody->setActions({.selectParagraph = [](const ContentBlockID&) {}});
    reader.column()->addWidget(unitBody);
    unitBody->setContent(content);
    reader.area.show();
    // Both image loads must have ended before the picture is kept, or it would show them still
    // loading.
    runPictures();
    EXPECT_GT(unitBody->height(), 600);
    keepPicture(reader.area, u"doctrine-unit"_s);
    DoctrineEmptyState empty(u"원문을 선택하세요"_s, u"목차에서 읽을 위치를 선택하세요."_s);
    empty.resize(420, 300);
    keepPicture(empty, u"doctrine-empty-state"_s);
}

}  // namespace
