/*
 * Builds one input card at a time on the fixture's shared state and checks how its buttons,
 * preparation row, combo boxes and tile pickers follow that state and write back to it. A test
 * first sets up resources or state, then makes and shows the card, then acts through a widget, the
 * controller or the state itself, and reads the result from the other side. Preparation runs in
 * the background, so a test settles before it reads what a load produced; texts, enablement and
 * selection that follow a state setter are mostly read at once. Tiles may be rebuilt when the
 * choice changes, which is why some tests ask the picker for them again and others hold one in a
 * QPointer to prove that it was kept.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QWheelEvent>

#include "Vellumark/sermon/views/SermonInputCards.h"
#include "Vellumark/sermon/views/SermonMaterialsView.h"
#include "Vellumark/sermon/views/SermonQuickPickerViews.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/Encoding.h"
#include "tests/Vellumark/sermon/views/SermonViewsFixture.h"
#include "platform/core/BackgroundThreads.h"

namespace vm {
namespace {

using namespace Qt::StringLiterals;
using MaterialKind = SermonMaterialKind;
using Kind = SermonResourcePreparationState::Kind;
using sermonViews::HorizontalStrip;
using sermonViews::SermonChoiceButton;

// Adds single-card helpers to the shared fixture. Cards here stand alone instead of inside the
// screen, so a test that needs a realistic width has to set it: kDefaultCardWidth comes to 1120 -
// 1 - 44 = 1075 less the sidebar's width.
class SermonInputCardTest : public test::SermonViewsFixture {
protected:
    // How wide an input card stands in the window at its default width: the window less the
    // screen's sidebar, its divider and the column's margins.
    static constexpr int kDefaultCardWidth = 1120 - SermonMaterialsView::kSidebarWidth - 1 - 2 * 22;

    // Makes a card without a parent, so the returned pointer owns it and it goes at the end of the
    // test body, before the fixture's members that it works on. Tests must set what the card
    // should start from before they call this.
    std::unique_ptr<SermonInputCard> card(MaterialKind kind) {
        std::unique_ptr<SermonInputCard> made(kind == MaterialKind::hymn ? SermonInputCard::hymnCard(context)
                                                                         : SermonInputCard::materialCard(context, kind));
        // The card has to be really shown, since many checks use isVisible(), which is false for a
        // child of a hidden window. The settle lets the work started by showing it finish its
        // turn.
        made->resize(1000, 900);
        made->show();
        settle();
        return made;
    }
    // The preparation row's texts and buttons, as one line; empty while nothing is shown.
    static QString preparationRow(const QWidget& view) {
        // The row is found by object name within the given card, so two cards alive in one test do
        // not get mixed up.
        auto* preparation = named<SermonResourcePreparationView>(&view, u"sermonResourcePreparation"_s);
        if (!preparation->isVisible()) return {};
        QStringList parts = shownTexts(preparation);
        // findChildren also returns hidden buttons, such as those of another preparation state, so
        // each is checked before it is listed. The object name is added to the text because it
        // carries the resource, as in "[취소] sermon-resource-cancel-bible-NIV".
        for (QPushButton* button : preparation->findChildren<QPushButton*>())
            if (button->isVisibleTo(preparation)) parts << u"["_s + button->text() + u"] "_s + button->objectName();
        return parts.join(u" | "_s);
    }
    // A service that loads each resource only when it is prepared.
    void useServiceLoadingOnDemand() {
        // The order matters: running preparations are cancelled and the background threads waited
        // out before the service is replaced, so no old work is still under way when the new one
        // comes in. The states are reset last, since what they said was about the old service.
        preparation.cancelAllSermonResourcePreparation();
        vm::backgroundThreads()->waitForDone();
        shared = std::make_shared<SermonDataService>(
            bundle, files.loader(), false,
            SermonDataService::Environment{bundle, t.root() + u"/support"_s, &t.queue()});
        preparation.resetSermonResourcePreparationStates();
    }
    // The hymns of these numbers, ready to pick.
    void useHymns(const QList<qint64>& numbers) {
        // The file goes in before the service is made and asked to load, so the hymns read are
        // these numbers and not the fixture's own.
        files.put(u"Hymns"_s, test::hymnsJson(numbers));
        useServiceLoadingOnDemand();
        preparation.prepareSermonResource(SermonDataResource::hymns(), false);
        // The first settle waits for this resource's preparation, the second for what its
        // completion sets off, so a card made afterwards finds the hymns ready.
        settle(SermonDataResource::hymns());
        settle();
    }
    // Books numbered from 1, each with one chapter of two verses. The full name ("신약 1서") and the
    // short name ("B1") differ on purpose, so a test can tell which of them a tile shows.
    static QList<BibleQuickBook> newTestament(int count) {
        QList<BibleQuickBook> books;
        for (int i = 1; i <= count; ++i)
            books << BibleQuickBook{u"신약 %1서"_s.arg(i), u"B%1"_s.arg(i), BibleTestament::new_, {{1, {1, 2}}}};
        return books;
    }
};

// --- Enablement ---------------------------------------------------------------------------------

TEST_F(SermonInputCardTest, ButtonsNeedAReadyResourceAQueryAndNoRunningInsertion) {
    // Two rows of the table tell the buttons apart: with a ready resource and "창 1:1", a running
    // insertion turns off insert but leaves preview on. Spaces, tabs and line breaks alone count
    // as no query.
    const SermonDataResource niv = SermonDataResource::bible(BibleTranslation::niv);
    const struct {
        Kind resource;
        const char* input;
        bool inserting;
        bool preview, insert;
    } cases[] = {
        {Kind::idle, "창 1:1", false, false, false},    {Kind::loading, "창 1:1", false, false, false},
        {Kind::failed, "창 1:1", false, false, false},  {Kind::ready, "창 1:1", false, true, true},
        {Kind::ready, "창 1:1", true, true, false},     {Kind::ready, "   ", false, false, false},
        {Kind::ready, "\n \t", true, false, false},     {Kind::ready, "", false, false, false},
    };
    // Set before the card is made, so the card follows the same resource that the loop prepares.
    state.setBibleTranslation(BibleTranslation::niv);
    auto view = card(MaterialKind::bible);
    for (const auto& c : cases) {
        // Each case starts from nothing: showing a Bible card can itself start a preparation, and
        // the case before may have left the resource ready or failed. Without the reset the idle
        // case would not be idle.
        preparation.cancelAllSermonResourcePreparation();
        preparation.resetSermonResourcePreparationStates();
        // Put back on each pass, because the failed case takes the file away and the ready cases
        // after it need it.
        files.put(u"BibleNIV"_s, test::jsonBytes(test::threeBookBibleJson(u"NIV"_s)));
        if (c.resource == Kind::failed) files.remove(u"BibleNIV"_s);
        if (c.resource != Kind::idle) {
            preparation.prepareSermonResource(niv, true);
            // The loading case skips the settle, so the preparation's end has not been taken in
            // yet and the state still reads loading while the buttons are checked.
            if (c.resource != Kind::loading) settle(niv);
        }
        // Guards the setup: if the resource is not in the state the case names, the button checks
        // below would prove nothing.
        ASSERT_EQ(preparation.sermonResourcePreparationState(niv).kind, c.resource);
        state.setBibleReferenceInput(QString::fromUtf8(c.input));
        busy.setIsSermonInserting(c.inserting);
        const std::string label = std::to_string(int(c.resource)) + " '" + c.input + "' " + std::to_string(c.inserting);
        EXPECT_EQ(view->previewButton()->isEnabled(), c.preview) << label;
        EXPECT_EQ(view->insertButton()->isEnabled(), c.insert) << label;
        busy.setIsSermonInserting(false);
    }
}

// The picture button has no column of its own in the table, as it is expected to be enabled
// exactly when the lyrics button is. With "찬송가 1장" and an insertion running, preview stays enabled
// and both insertion buttons do not.
TEST_F(SermonInputCardTest, TheHymnCardsThreeButtonsShareTheRule) {
    prepareInitialResources();
    auto view = card(MaterialKind::hymn);
    ASSERT_NE(view->pictureButton(), nullptr);
    EXPECT_EQ(view->insertButton()->text(), u"가사 입력"_s);
    EXPECT_EQ(view->field()->placeholderText(), u"찬송가 1장 또는 찬송가1장"_s);
    EXPECT_TRUE(shownTexts(view.get()).contains(u"가사 적용 템플릿"_s));
    EXPECT_EQ(named(view.get(), u"sermonTemplatePicker"_s)->toolTip(), u"선택한 템플릿은 가사 입력에 적용됩니다."_s);
    const struct {
        const char* input;
        bool inserting;
        bool preview, insert;
    } cases[] = {{"찬송가 1장", false, true, true}, {"찬송가 1장", true, true, false}, {"  ", false, false, false}};
    for (const auto& c : cases) {
        state.setHymnInput(QString::fromUtf8(c.input));
        busy.setIsSermonInserting(c.inserting);
        EXPECT_EQ(view->previewButton()->isEnabled(), c.preview) << c.input << c.inserting;
        EXPECT_EQ(view->insertButton()->isEnabled(), c.insert) << c.input << c.inserting;
        EXPECT_EQ(view->pictureButton()->isEnabled(), c.insert) << c.input << c.inserting;
    }
}

// Return previews whatever the buttons show; the preview says what is missing.
TEST_F(SermonInputCardTest, ReturnAlwaysPreviews) {
    // Covers both reasons for a disabled preview button: first the hymns are not prepared though
    // the input is good, then they are ready but the input is blank. Each leaves its own message
    // in the status, which shows that Return got past the button.
    auto view = card(MaterialKind::hymn);
    view->field()->setFocus();
    state.setHymnInput(u"찬송가 1장"_s);
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_EQ(status.status(), u"찬송가 자료를 준비하고 있습니다. 완료 후 다시 눌러 주세요."_s);
    prepareInitialResources();
    state.setHymnInput(u"   "_s);
    EXPECT_FALSE(view->previewButton()->isEnabled());
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_EQ(status.status(), u"❌ 찬송가 번호를 입력하세요."_s);
    // The field edits the kind's input, and shows what others write into it.
    view->field()->clear();
    // The field still held three spaces from the step before, hence the clear; otherwise the typed
    // text would be added to them and the comparison with the state would fail.
    type(view->field(), u"찬송가 5장"_s);
    EXPECT_EQ(state.hymnInput(), u"찬송가 5장"_s);
    state.setHymnInput(u"찬송가 28장"_s);
    EXPECT_EQ(view->field()->text(), u"찬송가 28장"_s);
}

// --- Preparation ----------------------------------------------------------------------------------

TEST_F(SermonInputCardTest, ThePreparationRowFollowsTheResourceAndActsOnIt) {
    // Follows one resource through its whole course: idle, loading, cancelled, loading again,
    // ready. The on-demand service is needed to see the first of these, since a resource prepared
    // in advance would show no row.
    useServiceLoadingOnDemand();
    auto view = card(MaterialKind::responsiveReading);
    EXPECT_EQ(preparationRow(*view),
              u"교독문 자료가 아직 준비되지 않았습니다. | [자료 준비] sermon-resource-prepare-responsive-readings"_s);
    named<QPushButton>(view.get(), u"sermon-resource-prepare-responsive-readings"_s)->click();
    EXPECT_EQ(preparationRow(*view),
              u"교독문 자료를 준비하고 있습니다… | [취소] sermon-resource-cancel-responsive-readings"_s);
    named<QPushButton>(view.get(), u"sermon-resource-cancel-responsive-readings"_s)->click();
    settle();
    // A cancelled preparation goes back to idle and not to failed, so the same prepare button is
    // there for the next click.
    EXPECT_EQ(preparation.sermonResourcePreparationState(SermonDataResource::responsiveReadings()).kind, Kind::idle);
    named<QPushButton>(view.get(), u"sermon-resource-prepare-responsive-readings"_s)->click();
    settle(SermonDataResource::responsiveReadings());
    settle();
    // An empty string here means that the row is hidden, not that it is shown without text.
    EXPECT_EQ(preparationRow(*view), QString());

    // The Bible card's row follows the translation; a failure shows its message until retried.
    files.remove(u"BibleNIV"_s);
    // The NIV file is already gone at this point. The card is made while another translation is
    // selected, so what is tested next is the row changing over to a new resource.
    auto bible = card(MaterialKind::bible);
    state.setAvailableBibleTranslations({BibleTranslation::koreanRevised, BibleTranslation::niv});
    // Selecting through the controller starts the preparation by itself: the row reads as loading
    // at once, with no click on a prepare button.
    controller.selectBibleTranslation(BibleTranslation::niv);
    EXPECT_EQ(preparationRow(*bible), u"NIV 성경 자료를 준비하고 있습니다… | [취소] sermon-resource-cancel-bible-NIV"_s);
    settle(SermonDataResource::bible(BibleTranslation::niv));
    settle();
    EXPECT_TRUE(preparationRow(*bible).startsWith(u"BibleNIV.json 자료 파일을 앱에서 찾지 못했습니다. | [다시 시도]"_s))
        << preparationRow(*bible).toStdString();
    // The file has to be back before the retry is clicked, as the retry loads again and would
    // otherwise fail in the same way.
    files.put(u"BibleNIV"_s, test::jsonBytes(test::threeBookBibleJson(u"NIV"_s)));
    named<QPushButton>(bible.get(), u"sermon-resource-retry-bible-NIV"_s)->click();
    settle(SermonDataResource::bible(BibleTranslation::niv));
    settle();
    EXPECT_EQ(preparationRow(*bible), QString());
    EXPECT_EQ(status.status(), u"✅ NIV 성경 자료를 다시 준비했습니다."_s);
}

// --- Translation and templates ------------------------------------------------------------------------

TEST_F(SermonInputCardTest, TheTranslationPickerAsksTheControllerAndTheAttributionFollows) {
    prepareInitialResources();
    state.setAvailableBibleTranslations(
        {BibleTranslation::koreanRevised, BibleTranslation::niv, BibleTranslation::revisedKorean});
    // The card is made after the translations are set, and the items are expected in the order of
    // that list; the index used further down, 2, relies on it.
    auto view = card(MaterialKind::bible);
    auto* picker = named<QComboBox>(view.get(), u"bible-translation-picker"_s);
    ASSERT_NE(picker, nullptr);
    QStringList items;
    for (int i = 0; i < picker->count(); ++i) items << picker->itemText(i);
    EXPECT_EQ(items, (QStringList{u"개역한글"_s, u"NIV"_s, u"개역개정"_s}));
    EXPECT_EQ(picker->width(), 190);
    // The books come with the picker; before them the library reads 0.
    EXPECT_EQ(named<QLabel>(view.get(), u"bible-library-summary"_s)->text(), u"선택 가능한 성경 3권"_s);
    QWidget* attribution = named(view.get(), u"bibleAttribution"_s);
    EXPECT_TRUE(attribution->isVisible());
    EXPECT_TRUE(shownTexts(attribution).contains(u"개역한글(1961) · 대한성서공회"_s));
    named<QPushButton>(attribution, u"bibleAttributionLink"_s)->click();
    // The fixture's URL opener records the address, so the click can be checked without a browser.
    EXPECT_EQ(t.urlOpener().opened, QList<QUrl>{QUrl(SermonInputCard::kKoreanRevisedUsageAddress)});

    // QComboBox sends activated when a person picks an item, not when code sets the index.
    // Emitting it therefore stands for the choice, and index 2 is "개역개정". The signal does not move
    // the combo box by itself.
    Q_EMIT picker->activated(2);
    EXPECT_EQ(state.bibleTranslation(), BibleTranslation::revisedKorean);
    EXPECT_EQ(status.status(), u"✅ 성경 번역본을 개역개정으로 선택했습니다."_s);
    EXPECT_FALSE(attribution->isVisible());
    // The books of the former translation must not stay on offer once another is selected, so the
    // count drops from 3 to 0.
    EXPECT_EQ(named<QLabel>(view.get(), u"bible-library-summary"_s)->text(), u"선택 가능한 성경 0권"_s);
    // The picker shows what the state holds, whoever set it.
    state.setBibleTranslation(BibleTranslation::niv);
    EXPECT_EQ(picker->currentText(), u"NIV"_s);
    state.setBibleTranslation(BibleTranslation::koreanRevised);
    EXPECT_TRUE(attribution->isVisible());
}

// The picker mixes two sorts of rows, so an index is not a template's position. Here they are 0
// the default style, 1 the header "주일", 2 "본문 서식", 3 the header "수요일", 4 "제목 서식" and 5 "큰 글씨". The
// folder without templates adds no row, not even its header.
TEST_F(SermonInputCardTest, TemplateItemsListTheFoldersThatHoldTemplates) {
    const auto saved = [](const QString& name) { return SavedTemplate{QUuid::createUuid(), name, {}, {}, {}}; };
    const SavedTemplate first = saved(u"본문 서식"_s);
    const SavedTemplate second = saved(u"제목 서식"_s);
    const SavedTemplate third = saved(u"큰 글씨"_s);
    templates.setFolders({TemplateFolder{QUuid::createUuid(), u"주일"_s, {first}},
                          TemplateFolder{QUuid::createUuid(), u"빈 폴더"_s, {}},
                          TemplateFolder{QUuid::createUuid(), u"수요일"_s, {second, third}}});
    auto view = card(MaterialKind::responsiveReading);
    auto* picker = named<SermonTemplatePicker>(view.get(), u"sermonTemplatePicker"_s);
    QStringList items;
    // Headers are marked with "# " in the collected list, so one comparison checks the texts, the
    // order and which rows are headers.
    for (int i = 0; i < picker->count(); ++i)
        items << (picker->isSectionHeader(i) ? u"# "_s : QString()) + picker->itemText(i);
    EXPECT_EQ(items, (QStringList{u"기본 서식"_s, u"# 주일"_s, u"본문 서식"_s, u"# 수요일"_s, u"제목 서식"_s, u"큰 글씨"_s}));
    EXPECT_EQ(picker->currentText(), u"기본 서식"_s);
    EXPECT_EQ(picker->width(), 190);

    Q_EMIT picker->activated(4);
    // The choice is held in two forms, as an id and as stored text, and both must change together;
    // the default style is no id in the one and an empty string in the other.
    EXPECT_EQ(state.responsiveReadingTemplateID(), second.id);
    EXPECT_EQ(state.storedResponsiveReadingTemplateID(), uuidString(second.id));
    EXPECT_EQ(picker->currentText(), u"제목 서식"_s);
    // A header is no choice.
    Q_EMIT picker->activated(3);
    EXPECT_EQ(state.responsiveReadingTemplateID(), second.id);
    EXPECT_EQ(picker->currentText(), u"제목 서식"_s);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(state.responsiveReadingTemplateID(), std::nullopt);
    EXPECT_EQ(state.storedResponsiveReadingTemplateID(), QString());
    // A choice whose template is gone reads as the default style, which insertion uses.
    state.setResponsiveReadingTemplateID(QUuid::createUuid());
    EXPECT_EQ(picker->currentText(), u"기본 서식"_s);
    EXPECT_FALSE(insertion.selectedSermonTemplate(MaterialKind::responsiveReading));
    // The library changes, the items follow.
    templates.setFolders({TemplateFolder{QUuid::createUuid(), u"새 폴더"_s, {third}}});
    // The default style, one header and one template. The card was not rebuilt, so it is the
    // living picker that took in the new library.
    EXPECT_EQ(picker->count(), 3);
}

// --- Pickers ------------------------------------------------------------------------------------------

TEST_F(SermonInputCardTest, HymnsArePagedByAHundredAndTheTypedNumberIsHighlighted) {
    // 645 hymns make six full pages and a last one of 645 - 601 + 1 = 45, so both the label
    // "601~645" and the tile count test the cut at the end.
    QList<qint64> numbers;
    for (qint64 n = 1; n <= 645; ++n) numbers << n;
    useHymns(numbers);
    auto view = card(MaterialKind::hymn);
    auto* picker = view->findChild<HymnQuickPicker*>();
    ASSERT_NE(picker, nullptr);
    QStringList pages;
    for (auto* tile : picker->pageGrid()->findChildren<SermonChoiceButton*>()) pages << tile->text();
    EXPECT_EQ(pages, (QStringList{u"1~100"_s, u"101~200"_s, u"201~300"_s, u"301~400"_s, u"401~500"_s,
                                   u"501~600"_s, u"601~645"_s}));
    EXPECT_EQ(picker->numberTiles().size(), 100);

    // Typing restyles the tiles in place.
    state.setHymnInput(u"찬송가 23장"_s);
    // A QPointer turns null when its widget is deleted. That it is still set after the typing
    // below proves that the tile was restyled and not replaced.
    QPointer<SermonChoiceButton> tile23 = picker->numberTile(23);
    ASSERT_TRUE(tile23);
    EXPECT_TRUE(tile23->isSelected());
    EXPECT_EQ(accessibleText(tile23, QAccessible::Value), u"선택됨"_s);
    EXPECT_EQ(tile23->text(), u"23번"_s);
    EXPECT_EQ(tile23->toolTip(), u"찬송가 23장 가사와 사진 미리보기"_s);
    EXPECT_FALSE(picker->numberTile(24)->isSelected());
    EXPECT_EQ(accessibleText(picker->numberTile(24), QAccessible::Value), QString());
    view->field()->setFocus();
    // Two backspaces turn "찬송가 23장" into "찬송가 2": the first takes off "장", the second the 3. The
    // highlight must move to tile 2 although the text no longer ends as a full query.
    QTest::keyClick(view->field(), Qt::Key_Backspace);
    QTest::keyClick(view->field(), Qt::Key_Backspace);
    settle();
    EXPECT_TRUE(tile23);
    EXPECT_TRUE(picker->numberTile(2)->isSelected());
    EXPECT_FALSE(tile23->isSelected());

    // Another page: its own numbers, and the typed one is not among them.
    state.setHymnInput(u"찬송가 23장"_s);
    // Pages are named by their first number, so 601 is the last page. The input stays at 23
    // through both page changes, which makes sure that turning a page does not select a tile at
    // the same place in the new one.
    picker->pageTile(601)->click();
    settle();
    EXPECT_EQ(state.selectedHymnQuickRangeStart(), 601);
    EXPECT_TRUE(picker->pageTile(601)->isSelected());
    EXPECT_EQ(accessibleText(picker->pageTile(601), QAccessible::Value), u"선택됨"_s);
    EXPECT_EQ(picker->pageTile(601)->toolTip(), u"찬송가 601장부터 645장"_s);
    EXPECT_EQ(picker->numberTiles().size(), 45);
    picker->pageTile(101)->click();
    settle();
    for (SermonChoiceButton* tile : picker->numberTiles()) EXPECT_FALSE(tile->isSelected()) << tile->text().toStdString();

    // A number writes its query and previews it.
    picker->numberTile(105)->click();
    // Settled before reading, since the click both writes the input and asks for a preview, whose
    // text is checked below.
    settle();
    EXPECT_EQ(state.hymnInput(), u"찬송가 105장"_s);
    EXPECT_EQ(state.sermonPreviewKind(), MaterialKind::hymn);
    EXPECT_TRUE(state.sermonPreviewText().startsWith(u"[찬송가 105장]"_s));
}

// The space before the number makes no difference: "교독문1번" selects tile 1 just as "교독문 7번" selects
// tile 7. With two separate numbers, as in "교독문 1번 7", neither tile is selected, so the picker
// does not settle for the first or the last of them.
TEST_F(SermonInputCardTest, ReadingTilesFollowTheDigitsOfTheInput) {
    prepareInitialResources();
    auto view = card(MaterialKind::responsiveReading);
    auto* picker = view->findChild<ResponsiveReadingQuickPicker*>();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->tile(1), nullptr);
    ASSERT_NE(picker->tile(7), nullptr);
    EXPECT_EQ(picker->tile(7)->toolTip(), u"교독문 7번 미리보기"_s);
    const struct {
        const char* input;
        qint64 selected;  // 0: none
    } cases[] = {{"교독문1번", 1}, {"교독문 7번", 7}, {"교독문", 0}, {"교독문 1번 7", 0}};
    for (const auto& c : cases) {
        state.setResponsiveReadingInput(QString::fromUtf8(c.input));
        EXPECT_EQ(picker->tile(1)->isSelected(), c.selected == 1) << c.input;
        EXPECT_EQ(picker->tile(7)->isSelected(), c.selected == 7) << c.input;
    }
    // The last case left an input that selects nothing, so the text checked afterwards can come
    // only from the click, which replaces the whole input.
    picker->tile(7)->click();
    settle();
    EXPECT_EQ(state.responsiveReadingInput(), u"교독문 7번"_s);
    EXPECT_EQ(state.sermonPreviewKind(), MaterialKind::responsiveReading);
}

TEST_F(SermonInputCardTest, TheBiblePickerLoadsItsBooksWhenShownAndNarrowsTheSelection) {
    // Shown before the Bible is ready: it prepares the Bible and then lists the books.
    auto view = card(MaterialKind::bible);
    // No test step asks for this preparation. It waits on the translation that is selected at the
    // start, which the shown card prepares.
    settle(SermonDataResource::bible(BibleTranslation::koreanRevised));
    settle();
    auto* picker = view->findChild<BibleQuickPicker*>();
    ASSERT_EQ(state.bibleQuickBooks().size(), 3);
    // Three books over three rows puts one in each, so Genesis is the first tile of the first row.
    ASSERT_EQ(picker->bookRows().size(), 3);
    EXPECT_EQ(picker->bookRows()[0][0]->objectName(), u"bible-book-창세기"_s);
    EXPECT_FALSE(picker->chapterRow()->isVisible());
    EXPECT_FALSE(picker->verseRow()->isVisible());

    // Typing never touches the picker, and "선택 해제" waits for a book.
    QPointer<SermonChoiceButton> genesis = picker->bookRows()[0][0];
    // A valid reference is typed, yet the clear button stays disabled: it depends on a book chosen
    // in the picker, not on text in the field. The QPointer shows that the book tiles outlived the
    // typing.
    type(view->field(), u"창 1:1"_s);
    settle();
    EXPECT_FALSE(picker->clearButton()->isEnabled());
    EXPECT_TRUE(genesis);

    genesis->click();
    settle();
    EXPECT_TRUE(genesis->isSelected());
    // Choosing a book takes away the typed "창 1:1", so the field does not go on naming a passage
    // that the picker no longer stands for.
    EXPECT_EQ(state.bibleReferenceInput(), QString());
    EXPECT_TRUE(picker->clearButton()->isEnabled());
    ASSERT_TRUE(picker->chapterRow()->isVisible());
    QStringList chapters;
    for (SermonChoiceButton* button : picker->chapterButtons()) chapters << button->objectName();
    EXPECT_EQ(chapters, (QStringList{u"bible-chapter-1"_s, u"bible-chapter-2"_s}));
    picker->chapterButtons()[0]->click();
    settle();
    ASSERT_TRUE(picker->verseRow()->isVisible());
    QStringList verses;
    for (SermonChoiceButton* button : picker->verseButtons()) verses << button->text();
    EXPECT_EQ(verses, (QStringList{u"1절"_s, u"2절"_s, u"3절"_s, u"4절"_s}));
    // Two clicks set the two ends of a range. Verses 2 and 4 give "2절 ~ 4절"; verse 3 between them
    // becomes selected without a click, and verse 1 before them does not.
    picker->verseButtons()[1]->click();
    picker->verseButtons()[3]->click();
    settle();
    EXPECT_EQ(state.bibleReferenceInput(), u"창세기 1장 2절 ~ 4절"_s);
    EXPECT_FALSE(picker->verseButtons()[0]->isSelected());
    EXPECT_TRUE(picker->verseButtons()[2]->isSelected());
    EXPECT_TRUE(picker->verseButtons()[3]->isSelected());
    // Two chapters: no verse row.
    picker->chapterButtons()[1]->click();
    // The second chapter widens the choice to "1장 ~ 2장" and drops the verses chosen before, as
    // verse numbers would not say which chapter they belong to.
    settle();
    EXPECT_EQ(state.bibleReferenceInput(), u"창세기 1장 ~ 2장"_s);
    EXPECT_FALSE(picker->verseRow()->isVisible());
    picker->clearButton()->click();
    settle();
    EXPECT_EQ(state.bibleReferenceInput(), QString());
    EXPECT_FALSE(picker->chapterRow()->isVisible());
}

// The state is given New Testament books alone while the picker starts on the Old, so the rows are
// empty until the second testament is clicked. Then 27 books divide into three rows of 9.
TEST_F(SermonInputCardTest, BooksStandInThreeRowsAndTestamentsFollowTheTranslation) {
    prepareInitialResources();
    state.setBibleQuickBooks(newTestament(27));
    auto view = card(MaterialKind::bible);
    auto* picker = view->findChild<BibleQuickPicker*>();
    QStringList testaments;
    for (SermonChoiceButton* button : picker->testamentButtons()) testaments << button->objectName();
    EXPECT_EQ(testaments, (QStringList{u"bible-testament-구약"_s, u"bible-testament-신약"_s}));
    EXPECT_TRUE(picker->bookRows().isEmpty());
    picker->testamentButtons()[1]->click();
    settle();
    EXPECT_TRUE(picker->testamentButtons()[1]->isSelected());
    const QList<QList<SermonChoiceButton*>> rows = picker->bookRows();
    ASSERT_EQ(rows.size(), 3);
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), 9);
        for (SermonChoiceButton* book : row) {
            EXPECT_EQ(book->width(), 120);
            EXPECT_EQ(book->style().lines, 2);
            EXPECT_GE(book->height(), 36);
        }
    }
    // Three rows of at least 36 take up 108 of this height; a change to the tile height or the
    // gaps has to keep the third row inside it.
    EXPECT_EQ(named(view.get(), u"bible-book-scroll"_s)->height(), 128);
    // An English translation names its books by their short names.
    state.setBibleTranslation(BibleTranslation::niv);
    // The rows are asked for again here instead of using the list above, since a change of
    // translation may replace the tiles.
    EXPECT_EQ(picker->bookRows()[0][0]->text(), u"B1"_s);
    EXPECT_EQ(picker->bookRows()[0][0]->toolTip(), u"신약 1서"_s);
    state.setBibleTranslation(BibleTranslation::catholic);
    testaments.clear();
    for (SermonChoiceButton* button : picker->testamentButtons()) testaments << button->text();
    // The Catholic translation adds a third testament, so the number of testament tiles is not
    // fixed and has to be read after the translation is set.
    EXPECT_EQ(testaments, (QStringList{u"구약"_s, u"신약"_s, u"외경"_s}));
}

// The keyboard in the book area: each tile the arrows reach shows the ring the other controls
// show, whole (not cut by the scrolling row), and the row scrolls it into view, so Space picks
// the book the person sees.
TEST_F(SermonInputCardTest, ABookTileReachedByTabShowsTheWholeFocusRing) {
    prepareInitialResources();
    state.setBibleQuickBooks(newTestament(27));
    auto view = card(MaterialKind::bible);
    // Keyboard focus needs an active window; without the wait, focusWidget() in the loop could be
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* picker = view->findChild<BibleQuickPicker*>();
    picker->testamentButtons()[1]->click();
    settle();
    auto* strip = named<QScrollArea>(view.get(), u"bible-book-scroll"_s);
    const QList<QList<SermonChoiceButton*>> rows = picker->bookRows();
    QList<SermonChoiceButton*> reached;
    rows[0][0]->setFocus(Qt::TabFocusReason);
    // Along the first row to its end, down, and back along the second.
    QList<Qt::Key> keys(8, Qt::Key_Right);
    keys << Qt::Key_Down << QList<Qt::Key>(5, Qt::Key_Left);
    // The loop runs once more than there are keys, so the tile reached by the last press is
    // checked too: 14 keys give 15 tiles. Index 8 is the end of the first row, Down keeps the
    // column, and five steps left from column 8 end on column 3 of the second row.
    for (int press = 0; press <= keys.size(); ++press) {
        // Lets pending events through first, so the ring and the row's scrolling have caught up
        // with the focus before they are measured.
        QCoreApplication::processEvents();
        auto* book = qobject_cast<SermonChoiceButton*>(QApplication::focusWidget());
        ASSERT_NE(book, nullptr) << press;
        reached << book;
        SCOPED_TRACE(book->objectName().toStdString());
        const QFocusFrame* ring = focusRingAround(book);
        ASSERT_NE(ring, nullptr);
        // The ring's geometry is in its parent's coordinates, so the tile is mapped there before
        // the two are compared. The ring must reach at least 3 pixels beyond the tile on each
        // side.
        const QRect tile(book->mapTo(ring->parentWidget(), QPoint(0, 0)), book->size());
        EXPECT_TRUE(ring->geometry().contains(tile.adjusted(-3, -3, 3, 3)));
        // The ring lies inside what the row shows.
        EXPECT_TRUE(ring->parentWidget()->rect().contains(ring->geometry()));
        EXPECT_TRUE(strip->viewport()->isAncestorOf(book));
        if (press < keys.size()) QTest::keyClick(book, keys[press]);
    }
    EXPECT_EQ(reached.first(), rows[0][0]);
    EXPECT_EQ(reached[8], rows[0][8]);
    EXPECT_EQ(reached.last(), rows[1][3]);
    // Ends with a real choice: the tile that showed the ring is the one that Space selects,
    // compared by the name the tile carries as a property.
    QTest::keyClick(reached.last(), Qt::Key_Space);
    settle();
    EXPECT_EQ(state.selectedBibleQuickBookID(), reached.last()->property("bookName").toString());
}

// The long book row says that it goes on: the cut edge shows its arrow, the wheel turns it, and
// a book that takes the focus while out of sight comes into view before Space picks it.
TEST_F(SermonInputCardTest, TheBookRowShowsWhereItGoesOnAndBringsTheFocusedBookIntoView) {
    prepareInitialResources();
    state.setBibleQuickBooks(oldTestament());
    auto view = card(MaterialKind::bible);
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* picker = view->findChild<BibleQuickPicker*>();
    auto* strip = named<HorizontalStrip>(view.get(), u"bible-book-scroll"_s);
    QScrollBar* bar = strip->horizontalScrollBar();
    const QList<QList<SermonChoiceButton*>> rows = picker->bookRows();
    ASSERT_EQ(rows.size(), 3);
    // 39 books in three rows of 13, too wide for the card, which the scrolling below depends on.
    // At the start nothing lies to the left, so the right arrow alone is visible.
    ASSERT_EQ(rows[0].size(), 13);
    EXPECT_FALSE(strip->arrow(Qt::LeftEdge)->isVisible());
    EXPECT_TRUE(strip->arrow(Qt::RightEdge)->isVisible());
    // The ordinary wheel turns the row.
    const QPointF at(200, 60);
    // A vertical turn of -120, one notch of an ordinary wheel towards the person, with no
    // horizontal part. The row has to turn it into sideways movement itself.
    QWheelEvent down(at, strip->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip->viewport(), &down);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(strip->arrow(Qt::LeftEdge)->isVisible());
    // To the end by its arrow.
    while (strip->arrow(Qt::RightEdge)->isVisible()) QTest::mouseClick(strip->arrow(Qt::RightEdge), Qt::LeftButton);
    // The clicking stops when the right arrow hides, so this checks that the arrow goes away at
    // the very end and not a step before it.
    EXPECT_EQ(bar->value(), bar->maximum());
    SermonChoiceButton* genesis = rows[0][0];
    // Makes sure that Genesis is really out of sight; otherwise the check that focus scrolls the
    // row back would pass without any scrolling.
    EXPECT_FALSE(strip->viewport()->rect().contains(QRect(genesis->mapTo(strip->viewport(), QPoint()), genesis->size())));
    // A focus reason other than Tab, so the scrolling must follow from the focus itself. The
    // position is read right after, with no settle, because Space may come at once.
    genesis->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(genesis, Qt::Key_Space);
    settle();
    EXPECT_EQ(state.selectedBibleQuickBookID(), u"창세기"_s);
    EXPECT_FALSE(strip->arrow(Qt::LeftEdge)->isVisible());
}

// Pictures of the book row at the window's default width, at its start, middle and end.
TEST_F(SermonInputCardTest, KeepsPicturesOfTheBookRow) {
    // Makes pictures for a person to look at and checks nothing, so it is skipped unless the
    // environment variable is set.
    if (qEnvironmentVariableIsEmpty("VELLUMARK_VIEW_PICTURES")) GTEST_SKIP() << "no picture folder named";
    prepareInitialResources();
    state.setBibleQuickBooks(oldTestament());
    keepPictures(
        u"bible-book-row"_s,
        [&]() -> QWidget* {
            // The book is chosen before the card is built, so the pictures also show a selected
            // tile and the rows that a chosen book opens.
            controller.selectBibleQuickBook(oldTestament()[0]);
            return SermonInputCard::materialCard(context, MaterialKind::bible);
        },
        QSize(kDefaultCardWidth, 900), [&](QWidget* view, const SavePicture& save) {
            auto* strip = named<HorizontalStrip>(view, u"bible-book-scroll"_s);
            QWidget* picker = view->findChild<BibleQuickPicker*>();
            QScrollBar* bar = strip->horizontalScrollBar();
            // The positions come from the scroll bar's maximum once the card has its size, so they
            // still mean start, middle and end if the tiles or the card change width.
            for (const auto& [ending, value] : {std::pair(u"-start"_s, 0), std::pair(u"-middle"_s, bar->maximum() / 2),
                                                std::pair(u"-end"_s, bar->maximum())}) {
                bar->setValue(value);
                // Saves the picker and not the whole card, which keeps the picture to the part
                // that the scrolling changes.
                save(ending, picker);
            }
        });
}

}  // namespace
}  // namespace vm
