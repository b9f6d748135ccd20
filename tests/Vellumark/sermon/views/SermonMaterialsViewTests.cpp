/*
 * Drives the whole worship-materials screen offscreen or on a display and checks what a person
 * would see, hear read aloud or get on the clipboard and in Pages. A test builds the view over the
 * fixture's context, then acts either through the widgets or by writing the shared state directly,
 * and reads the result back from both. Changes that arrive through the event loop are visible only
 * after settle(), so it stands between an action and its checks wherever that matters. Widgets
 * inside the cards are found by object name, which makes those names part of what is tested. The
 * preview card is looked up again after a kind switch, because it is gone while another kind
 * shows.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <cmath>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/sermon/views/SermonInputCards.h"
#include "Vellumark/sermon/views/SermonMaterialsView.h"
#include "Vellumark/sermon/views/SermonPreviewCards.h"
#include "Vellumark/sermon/views/SermonRecentQueriesView.h"
#include "tests/Vellumark/sermon/views/SermonViewsFixture.h"

namespace vm {
namespace {

using namespace Qt::StringLiterals;
using MaterialKind = SermonMaterialKind;
using sermonViews::SermonChoiceButton;

// The state, controller, status and recent queries used here belong to the fixture, so a view and
// the test body work on the same objects and either side can make a change that the other then
// sees.
class SermonMaterialsViewTest : public test::SermonViewsFixture {
protected:
    // Runs before each test body, so no test has to wait for the resources before its first
    // preview.
    SermonMaterialsViewTest() { prepareInitialResources(); }

    // The view comes back still hidden, so a test can resize it or set state before it appears.
    // The caller owns it, and as a local it is destroyed before the fixture whose context it uses.
    std::unique_ptr<SermonMaterialsView> screen() {
        auto view = std::make_unique<SermonMaterialsView>(context);
        view->resize(1100, 800);
        return view;
    }
    // The title is taken as the first text the header shows. value(0) yields an empty string for a
    // header without texts, so a missing title fails the comparison instead of ending the run.
    QString headerTitle(const SermonMaterialsView& view) {
        return shownTexts(view.sectionHeader()).value(0);
    }
    // Goes through the row's own click rather than the state, so the row's wiring is exercised
    // too.
    void select(SermonMaterialsView& view, MaterialKind kind) {
        view.kindRow(kind)->click();
        settle();
    }
    // Writes the preview straight into the state, without a query or the controller. A nullopt
    // bundle or notation stands for a reading that lacks it, and the single settle() at the end
    // lets the screen take in all the fields together.
    void showCalendarReading(const std::optional<QString>& bundle, const std::optional<QString>& notation) {
        state.setPreview(MaterialKind::bible, RenderedBibleText{u"[교회력] 읽기"_s, {}, {}, true},
                         BibleTranslation::niv, std::nullopt);
        state.setSermonPreviewIsChurchCalendarReading(true);
        state.setSermonPreviewChurchCalendarNotices({u"괄호 구간 제외"_s, u"대체 읽기"_s});
        state.setSermonPreviewChurchCalendarBundleName(bundle);
        state.setSermonPreviewChurchCalendarOriginalNotation(notation);
        settle();
    }
};

// --- The screen ---------------------------------------------------------------------------------

TEST_F(SermonMaterialsViewTest, StartsOnTheBibleKindWithItsCardAndNoPreview) {
    auto view = screen();
    view->show();
    settle();
    EXPECT_EQ(headerTitle(*view), u"성경구절"_s);
    EXPECT_TRUE(shownTexts(view->sectionHeader()).contains(u"자료와 적용할 서식을 선택하고 내용을 확인하세요."_s));
    // Three sources must agree for each kind: the row's own mark, what accessibility reports, and
    // which input card is visible. Only the Bible may be true in any of them.
    for (MaterialKind kind : allSermonMaterialKinds()) {
        const bool bible = kind == MaterialKind::bible;
        EXPECT_EQ(view->kindRow(kind)->isSelected(), bible);
        EXPECT_EQ(accessiblySelected(view->kindRow(kind)), bible);
        EXPECT_EQ(view->inputCard(kind)->isVisible(), bible);
    }
    EXPECT_EQ(view->kindRow(MaterialKind::hymn)->text(), u"찬송가"_s);
    EXPECT_EQ(view->previewCard(), nullptr);
    EXPECT_FALSE(view->recentQueries()->isVisible());
    // The sidebar keeps its width; the content column alone follows the window.
    for (int width : {700, 1100, 1600}) {
        // The new size reaches the children through posted layout events, so these are delivered
        // before the width is read.
        view->resize(width, 700);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(view->sidebar()->width(), SermonMaterialsView::kSidebarWidth) << width;
    }
}

TEST_F(SermonMaterialsViewTest, AKindSwitchHidesThePreviewAndReturningShowsItUnchanged) {
    auto view = screen();
    view->show();
    preview(MaterialKind::bible, u"창 1:1-2"_s);
    auto* card = qobject_cast<SermonPreviewCard*>(view->previewCard());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->objectName(), u"sermon-preview-card"_s);
    // The anchor stands directly above the card.
    EXPECT_EQ(view->anchor()->objectName(), u"sermon-preview-anchor"_s);
    // The text is kept as a copy because the card pointer cannot be relied on once the kind
    // changes.
    const QString shown = card->bibleText()->toPlainText();

    select(*view, MaterialKind::hymn);
    EXPECT_EQ(headerTitle(*view), u"찬송가"_s);
    EXPECT_EQ(view->previewCard(), nullptr);
    EXPECT_TRUE(view->inputCard(MaterialKind::hymn)->isVisible());
    EXPECT_FALSE(view->inputCard(MaterialKind::bible)->isVisible());
    EXPECT_TRUE(accessiblySelected(view->kindRow(MaterialKind::hymn)));

    select(*view, MaterialKind::bible);
    // Looked up afresh: the card after the return may be another widget, and only its text has to
    // be the same.
    card = qobject_cast<SermonPreviewCard*>(view->previewCard());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->bibleText()->toPlainText(), shown);

    // A hymn shows only under its own kind, and always in the hymn card.
    preview(MaterialKind::hymn, u"찬송가 1장"_s);
    EXPECT_EQ(view->previewCard(), nullptr);
    select(*view, MaterialKind::hymn);
    EXPECT_NE(qobject_cast<HymnPreviewCard*>(view->previewCard()), nullptr);
    EXPECT_EQ(view->previewCard()->objectName(), u"sermon-preview-card"_s);

    // Text without a kind is no preview.
    state.setSermonPreviewKind(std::nullopt);
    settle();
    EXPECT_EQ(view->previewCard(), nullptr);
}

TEST_F(SermonMaterialsViewTest, AReadingSetFromElsewhereMovesTheMarkToTheBible) {
    auto view = screen();
    view->show();
    // Starts away from the Bible, so the later checks can only pass if the mark really moved.
    select(*view, MaterialKind::responsiveReading);
    // As the header's full reading does it: the preview, then the kind.
    showCalendarReading(u"주일 성서일과"_s, u"요 3:16-17"_s);
    state.setSermonMaterialKind(MaterialKind::bible);
    settle();
    EXPECT_TRUE(view->kindRow(MaterialKind::bible)->isSelected());
    EXPECT_FALSE(view->kindRow(MaterialKind::responsiveReading)->isSelected());
    ASSERT_NE(qobject_cast<SermonPreviewCard*>(view->previewCard()), nullptr);
    EXPECT_TRUE(view->inputCard(MaterialKind::bible)->isVisible());
}

// A new scroll request brings the anchor to the top, animated over a quarter second; the request
// the screen appears with, even within the turn it appears in, does not.
TEST_F(SermonMaterialsViewTest, ScrollsToTheAnchorOnlyForANewRequest) {
    auto view = screen();
    // The low window leaves the content taller than its viewport, which gives the bar a range to
    // scroll in.
    view->resize(1000, 420);
    view->show();
    settle();
    // The animation object does not exist until the first scroll, so its absence shows that
    // appearing did not start one.
    EXPECT_EQ(view->scrollAnimation(), nullptr);
    QScrollBar* bar = view->contentScroll()->verticalScrollBar();

    // Checks the running animation, then jumps to its last millisecond instead of waiting.
    // Reaching the end also stops it, so the Running check for the next request can only be met by
    // a new start. A lambda that returns a value cannot hold ASSERT macros, so the pointer has to
    // be checked before the first call.
    const auto finishScroll = [&] {
        QPropertyAnimation* scroll = view->scrollAnimation();
        EXPECT_EQ(scroll->duration(), 250);
        EXPECT_EQ(scroll->easingCurve().type(), QEasingCurve::InOutQuad);
        EXPECT_EQ(scroll->state(), QAbstractAnimation::Running);
        scroll->setCurrentTime(scroll->duration());
        return bar->value();
    };
    preview(MaterialKind::bible, u"창 1:1-2"_s);
    ASSERT_NE(view->scrollAnimation(), nullptr);
    // Measured in the coordinates of the scrolled widget, so the number does not change with the
    // bar and serves for the second request as well.
    const int anchorTop = view->anchor()->mapTo(view->contentScroll()->widget(), QPoint(0, 0)).y();
    ASSERT_GT(anchorTop, 0);
    // A scroll bar clamps its value. With an anchor at 500 and a maximum of 300 the glide would
    // end at 300, with the anchor as high as the content allows.
    EXPECT_EQ(finishScroll(), std::min(anchorTop, bar->maximum()));

    // The same text again: a new request all the same.
    bar->setValue(0);
    // The field still holds the passage, so this repeats the same query. Only the request differs,
    // and that alone must start the glide again from 0.
    controller.previewSermonMaterial(MaterialKind::bible);
    settle();
    EXPECT_EQ(finishScroll(), std::min(anchorTop, bar->maximum()));

    // Made while another mode shows, or in the turn the screen comes back: the column starts at
    // its top.
    view->hide();
    // One request falls before show() and one directly after it, with no settle() between them, so
    // both belong to the turn in which the screen appears.
    state.setSermonPreviewScrollRequest(QUuid::createUuid());
    view->show();
    state.setSermonPreviewScrollRequest(QUuid::createUuid());
    settle();
    // The object from the earlier glides is still there, so the check is for Stopped and not for
    // null.
    EXPECT_EQ(view->scrollAnimation()->state(), QAbstractAnimation::Stopped);
    // The bar stood at the end of the previous glide when the view was hidden, so 0 also shows
    // that returning resets the column.
    EXPECT_EQ(bar->value(), 0);
}

// A person who Tabs on while the page glides to the preview takes the page from there: a control
// reached on the page stops the glide where it stands; one outside the page leaves it gliding.
TEST_F(SermonMaterialsViewTest, MovingTheFocusOnThePageStopsTheGlideToThePreview) {
    auto view = screen();
    view->resize(1000, 420);
    view->show();
    view->activateWindow();
    // Focus changes take effect only in the active window. Without this wait the setFocus() calls
    // below might reach nothing and the test would say nothing about the glide.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    settle();
    QScrollBar* bar = view->contentScroll()->verticalScrollBar();
    preview(MaterialKind::bible, u"창 1:1-2"_s);
    QPropertyAnimation* scroll = view->scrollAnimation();
    ASSERT_NE(scroll, nullptr);
    // Half of 250 ms is 125 ms, where InOutQuad is exactly at 0.5, so the bar stands about halfway
    // to the anchor and the animation is still running.
    scroll->setCurrentTime(scroll->duration() / 2);
    const int midway = bar->value();
    ASSERT_GT(midway, 0);

    // The sidebar row lies outside the scrolled page, so focus there must not interrupt the glide.
    view->kindRow(MaterialKind::responsiveReading)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(scroll->state(), QAbstractAnimation::Running);
    view->inputCard(MaterialKind::bible)->field()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(scroll->state(), QAbstractAnimation::Stopped);
    // Exact equality holds because no events are processed after midway was read, so the
    // animation's clock has no chance to move the bar in between.
    EXPECT_EQ(bar->value(), midway);
}

// --- The preview card ---------------------------------------------------------------------------

TEST_F(SermonMaterialsViewTest, TheBibleTextFollowsTheStoredReadingSize) {
    const double nan = std::nan("");
    // Each row pairs a stored mode and size with what the card must draw. The mode "anything"
    // gives the same result as points, while "system" ignores the stored 24.
    const struct {
        const char* mode;
        double stored;
        // The shown size is cut to a whole number, not rounded: 14.6 reads as "14 pt".
        QString text;      // the size text; empty in system mode
        // 0.38 of the size, but at least 5. A size of 18 gives 6.84, while 12 would give 4.56 and
        // is raised to 5, as are 9 and the system size of 13.
        double spacing;    // between the lines
        // Rounded, unlike the size text: 14.6 is drawn at 15 pixels although it reads 14.
        int pixels;        // the text's font size
        // Whether each button is enabled: smaller above 12, larger below 40, reset away from 18.
        // The system row's values are not checked.
        bool smaller, larger, reset;
    } cases[] = {
        {"points", 18, u"18 pt"_s, 6.84, 18, true, true, false},
        {"points", 12, u"12 pt"_s, 5, 12, false, true, true},
        {"points", 40, u"40 pt"_s, 15.2, 40, true, false, true},
        {"points", 24, u"24 pt"_s, 0.38 * 24, 24, true, true, true},
        {"points", 14.6, u"14 pt"_s, 0.38 * 14.6, 15, true, true, true},
        // Outside the range the card never writes: used as stored.
        {"points", 100, u"100 pt"_s, 38, 100, true, false, true},
        {"points", 9, u"9 pt"_s, 5, 9, false, true, true},
        // Not a number: used and shown as the default.
        {"points", nan, u"18 pt"_s, 6.84, 18, true, true, false},
        {"anything", 24, u"24 pt"_s, 0.38 * 24, 24, true, true, true},
        {"system", 24, QString(), 5, 13, true, true, true},
    };
    auto view = screen();
    view->show();
    preview(MaterialKind::bible, u"창 1:1-2"_s);
    auto* card = qobject_cast<SermonPreviewCard*>(view->previewCard());
    ASSERT_NE(card, nullptr);
    for (const auto& c : cases) {
        const std::string label = std::string(c.mode) + " " + std::to_string(c.stored);
        state.setBiblePreviewReadingModeRawValue(QString::fromUtf8(c.mode));
        // No settle() follows, so the card has to be up to date by the time the setters return.
        state.setStoredBiblePreviewFontSize(c.stored);
        const bool system = c.text.isEmpty();
        // isVisibleTo(card) asks only about the widgets up to the card, so the answer does not
        // depend on whether the window itself is shown.
        EXPECT_EQ(named(card, u"biblePreviewSystemSizeText"_s)->isVisibleTo(card), system) << label;
        EXPECT_EQ(named(card, u"biblePreviewSizeText"_s)->isVisibleTo(card), !system) << label;
        const QTextBlockFormat block = card->bibleText()->document()->firstBlock().blockFormat();
        EXPECT_EQ(block.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight)) << label;
        EXPECT_NEAR(block.lineHeight(), c.spacing, 1e-9) << label;
        // pixelSize() is -1 for a font set in points, so this also requires the card to set its
        // font in pixels.
        EXPECT_EQ(card->bibleText()->document()->defaultFont().pixelSize(), c.pixels) << label;
        // In system mode the size text is hidden, so its words and the buttons' states have no
        // expected values.
        if (system) continue;
        auto* size = named<QLabel>(card, u"biblePreviewSizeText"_s);
        EXPECT_EQ(size->text(), c.text) << label;
        // chopped(3) removes " pt": "18 pt" becomes "18", and the expected name ends in "18포인트".
        EXPECT_EQ(size->accessibleName(), u"성구 글자 크기 "_s + c.text.chopped(3) + u"포인트"_s) << label;
        EXPECT_EQ(named(card, u"biblePreviewSizeSmaller"_s)->isEnabled(), c.smaller) << label;
        EXPECT_EQ(named(card, u"biblePreviewSizeLarger"_s)->isEnabled(), c.larger) << label;
        EXPECT_EQ(named(card, u"biblePreviewSizeReset"_s)->isEnabled(), c.reset) << label;
    }
    // The buttons step by 2 within 12 … 40; reset leaves the mode alone.
    state.setBiblePreviewReadingModeRawValue(u"points"_s);
    // The step is taken first and the range applied afterwards. From 100, smaller gives 98 and
    // then 40; clamping first would give 38. From 5, larger gives 7 and then 12. NaN counts as 18,
    // so larger gives 20.
    const struct {
        double from;
        const char* button;
        double to;
    } steps[] = {{14, "biblePreviewSizeSmaller", 12}, {24, "biblePreviewSizeReset", 18},
                 {39, "biblePreviewSizeLarger", 40},  {100, "biblePreviewSizeSmaller", 40},
                 {5, "biblePreviewSizeLarger", 12},   {nan, "biblePreviewSizeLarger", 20}};
    for (const auto& step : steps) {
        state.setStoredBiblePreviewFontSize(step.from);
        // click() does nothing on a disabled button, so each starting size must also have enabled
        // the button that is pressed.
        named<QAbstractButton>(card, QString::fromUtf8(step.button))->click();
        EXPECT_EQ(state.storedBiblePreviewFontSize(), step.to) << step.button << " from " << step.from;
    }
    EXPECT_EQ(state.biblePreviewReadingModeRawValue(), u"points"_s);
    // The mode picker writes the stored mode; the size stays as it was.
    named<QAbstractButton>(card, u"biblePreviewReadingMode:system"_s)->click();
    EXPECT_EQ(state.biblePreviewReadingModeRawValue(), u"system"_s);
    named<QAbstractButton>(card, u"biblePreviewReadingMode:points"_s)->click();
    // The 20 comes from the last step above, NaN plus one step, and has survived the change to
    // system mode and back.
    EXPECT_EQ(named<QLabel>(card, u"biblePreviewSizeText"_s)->text(), u"20 pt"_s);
    EXPECT_EQ(named(card, u"biblePreviewReadingMode"_s)->width(), 132);
    EXPECT_EQ(card->bibleText()->accessibleName(), u"성구 미리보기 본문"_s);
    EXPECT_GE(card->bibleText()->height(), 240);
    EXPECT_LE(card->bibleText()->height(), 360);
}

TEST_F(SermonMaterialsViewTest, NoticesExplainWhetherThePreviewCanBeCopied) {
    // The free and the blocked sentence exclude each other in the cases below. The calendar
    // sentence is independent of both and comes with a calendar reading.
    const QString kFree = u"본문 품질 정보입니다. 표시된 위치와 상태를 확인해 주세요."_s;
    const QString kBlocked = u"상태 확인이 끝날 때까지 앱의 복사 버튼과 Pages 문서 입력을 사용할 수 없습니다."_s;
    const QString kCalendar =
        u"교회력 표기 안내입니다. 본문 품질 경고와 별개이며, 선택하지 않은 괄호 구간은 포함하지 않습니다."_s;
    const struct {
        const char* name;
        // Brings up the preview for the row. It runs inside the loop, so each case replaces the
        // preview the one before it left.
        std::function<void()> show;
        QStringList expected;      // among the card's texts
        QStringList absent;        // never among them
        bool copyEnabled;
        QString badge;
        // The line needs both a bundle and a notation. With either one missing the card has no
        // line at all, which the two last cases check.
        QString calendarLine;      // its accessibility label, empty when there is none
    } cases[] = {
        {"a gap that blocks nothing", [&] { preview(MaterialKind::bible, u"마 5:1-5"_s); },
         {kFree, u"내용을 확인한 뒤 복사할 수 있습니다."_s}, {kBlocked, kCalendar}, true, u"개역한글"_s, {}},
        {"a verse being checked among others", [&] { preview(MaterialKind::bible, u"창 1:1-4"_s); },
         {kBlocked, u"본문 상태를 확인하고 있습니다."_s}, {kFree}, false, u"개역한글"_s, {}},
        {"a calendar reading in its own translation",
         [&] { showCalendarReading(u"주일 성서일과"_s, u"요 3:16-17(18)"_s); },
         {kCalendar, u"괄호 구간 제외"_s, u"대체 읽기"_s, u"주일 성서일과 · 원래 표기: 요 3:16-17(18)"_s},
         {kFree, kBlocked}, true, u"NIV"_s, u"선택 성서일과 주일 성서일과, 원래 표기 요 3:16-17(18)"_s},
        {"a bundle without a notation", [&] { showCalendarReading(u"주일 성서일과"_s, std::nullopt); },
         {kCalendar}, {}, true, u"NIV"_s, {}},
        {"a notation without a bundle", [&] { showCalendarReading(std::nullopt, u"요 3:16"_s); },
         {kCalendar}, {}, true, u"NIV"_s, {}},
    };
    auto view = screen();
    view->show();
    for (const auto& c : cases) {
        c.show();
        QWidget* card = view->previewCard();
        ASSERT_NE(card, nullptr) << c.name;
        const QStringList texts = shownTexts(card);
        // Whole texts are compared, not parts of them, so an expected sentence must be a text of
        // its own in the card.
        for (const QString& text : c.expected) EXPECT_TRUE(texts.contains(text)) << c.name << ": " << text.toStdString();
        for (const QString& text : c.absent) EXPECT_FALSE(texts.contains(text)) << c.name << ": " << text.toStdString();
        EXPECT_EQ(named(card, u"sermonPreviewCopyButton"_s)->isEnabled(), c.copyEnabled) << c.name;
        EXPECT_TRUE(named(card, u"sermonPreviewCloseButton"_s)->isEnabled()) << c.name;
        EXPECT_EQ(named<QLabel>(card, u"sermonPreviewTranslationBadge"_s)->text(), c.badge) << c.name;
        QWidget* line = named(card, u"sermonCalendarReadingLine"_s);
        // A missing line counts as an empty name, so the rows without a line need no separate
        // branch.
        EXPECT_EQ(line ? line->accessibleName() : QString(), c.calendarLine) << c.name;
        // Each box is read as one element that holds all its lines.
        if (QWidget* box = named(card, u"sermonQualityNotices"_s)) {
            // The box's accessible name ends with the sentence that matches the copy button's
            // state. A calendar reading without quality notices may have no such box, and the
            // check is then passed over.
            EXPECT_TRUE(box->accessibleName().endsWith(c.copyEnabled ? kFree : kBlocked)) << c.name;
        }
    }
    // Blocked, the copy refuses; close always works.
    preview(MaterialKind::bible, u"창 1:1-4"_s);
    // The passage with a verse still being checked is used again, so close is tried while copying
    // is disabled.
    named<QAbstractButton>(view->previewCard(), u"sermonPreviewCloseButton"_s)->click();
    settle();
    EXPECT_EQ(view->previewCard(), nullptr);
    EXPECT_EQ(status.status(), u"미리보기를 닫았습니다."_s);
}

TEST_F(SermonMaterialsViewTest, AReadingShowsInAnEditorThatTypingCannotChange) {
    auto view = screen();
    view->show();
    select(*view, MaterialKind::responsiveReading);
    preview(MaterialKind::responsiveReading, u"교독문 1번"_s);
    QWidget* card = view->previewCard();
    ASSERT_NE(card, nullptr);
    auto* editor = named<QPlainTextEdit>(card, u"sermonPreviewTextEditor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(editor->parentWidget()->height(), 220);
    // The size controls and the translation badge belong to Bible text, so a responsive reading
    // must not have them.
    EXPECT_EQ(named(card, u"biblePreviewReadingControls"_s), nullptr);
    EXPECT_EQ(named(card, u"sermonPreviewTranslationBadge"_s), nullptr);
    editor->setFocus();
    // Both ways of changing text are tried: inserting characters, then deleting one.
    type(editor, u"덧붙임 more"_s);
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Agreement with the state alone would also hold if typing had changed both, so the state is
    // then compared with the literal text.
    EXPECT_EQ(editor->toPlainText(), state.sermonPreviewText());
    EXPECT_EQ(state.sermonPreviewText(), u"[교독문 1번] 시편 1편\n● 복 있는 사람은"_s);
    // The copy goes through the gate to the clipboard.
    named<QAbstractButton>(card, u"sermonPreviewCopyButton"_s)->click();
    EXPECT_EQ(clipboard(), state.sermonPreviewText());
}

TEST_F(SermonMaterialsViewTest, AHymnCardShowsItsPictureOrSaysItCannot) {
    // Only hymn 28 gets a picture, and before its preview is asked for. Hymn 5 therefore takes the
    // path without one.
    putHymnPicture(28);
    auto view = screen();
    view->show();
    select(*view, MaterialKind::hymn);
    const struct {
        const char* input;
        QString badge, title;   // empty: none shown
        bool picture;
    } cases[] = {{"찬송가 28장", u"28장"_s, u"복의 근원 강림하사"_s, true}, {"찬송가 5장", {}, {}, false}};
    for (const auto& c : cases) {
        preview(MaterialKind::hymn, QString::fromUtf8(c.input));
        auto* card = qobject_cast<HymnPreviewCard*>(view->previewCard());
        ASSERT_NE(card, nullptr) << c.input;
        auto* badge = named<QLabel>(card, u"hymnPreviewNumberBadge"_s);
        // A missing badge and an empty expectation compare as equal, so the row for hymn 5 needs
        // no branch. The title is treated the same way.
        EXPECT_EQ(badge ? badge->text() : QString(), c.badge) << c.input;
        auto* title = named<QLabel>(card, u"hymnPreviewTitle"_s);
        EXPECT_EQ(title ? title->text() : QString(), c.title) << c.input;
        auto* picture = named<HymnPictureView>(card, u"hymnPicturePane"_s);
        EXPECT_EQ(picture->hasPicture(), c.picture) << c.input;
        // The pane exists in both cases, while the placeholder exists exactly when there is no
        // picture.
        EXPECT_EQ(named(card, u"hymnPicturePlaceholder"_s) != nullptr, !c.picture) << c.input;
        EXPECT_EQ(named(card, u"hymnCopyPictureButton"_s)->isEnabled(), c.picture) << c.input;
        EXPECT_TRUE(named(card, u"hymnCopyLyricsButton"_s)->isEnabled()) << c.input;
        // Both panes are exactly 340 high; the picture fits inside its pane on its backing.
        EXPECT_EQ(picture->height(), 340) << c.input;
        EXPECT_EQ(named(card, u"hymnLyricsPane"_s)->height(), 340) << c.input;
        if (c.picture) {
            EXPECT_TRUE(QRectF(picture->rect()).contains(picture->backingRect())) << c.input;
            // The drawn picture keeps the proportion 8 to 6, about 1.333, so fitting it into the
            // pane must not stretch it.
            EXPECT_NEAR(picture->pictureRect().width() / picture->pictureRect().height(), 8.0 / 6.0, 0.01);
        }
    }
    // A picture file that is found but not decoded: number and title, the placeholder, and the
    // copy, which works from the file.
    state.setHymnImagePreview(HymnImageResource{28, u"복의 근원 강림하사"_s, u"/x.jpg"_s});
    state.setHymnPreviewImage(std::nullopt);
    settle();
    QWidget* card = view->previewCard();
    EXPECT_EQ(named<QLabel>(card, u"hymnPreviewNumberBadge"_s)->text(), u"28장"_s);
    EXPECT_NE(named(card, u"hymnPicturePlaceholder"_s), nullptr);
    // The copy button follows the file and not the decoded picture. Hymn 5 above has neither, so
    // there the button was disabled.
    EXPECT_TRUE(named(card, u"hymnCopyPictureButton"_s)->isEnabled());
}

// --- Recent queries -----------------------------------------------------------------------------

TEST_F(SermonMaterialsViewTest, RecentQueriesRefillTheFieldAndClearPerKind) {
    auto view = screen();
    view->show();
    recent.setActive(true);
    settle();
    SermonRecentQueriesView* row = view->recentQueries();
    // The list is active but still empty, and an empty list shows no row.
    EXPECT_FALSE(row->isVisible());

    // The outer spaces are dropped when the query is kept, while the line break inside stays. The
    // stored form is the two references joined by the newline, as the later checks read it.
    preview(MaterialKind::bible, u"  창 1:1\n마 5:1  "_s);
    preview(MaterialKind::bible, u"창 1:2"_s);
    ASSERT_TRUE(row->isVisible());
    QList<QAbstractButton*> chips = row->chips();
    ASSERT_EQ(chips.size(), 2);
    // The newest query comes first, so the two-line query made before it is chips[1].
    EXPECT_EQ(chips[0]->text(), u"창 1:2"_s);
    EXPECT_EQ(chips[0]->toolTip(), u"창 1:2 검색어 다시 사용"_s);
    EXPECT_EQ(row->clearButton()->accessibleName(), u"성경구절 최근 검색 지우기"_s);
    EXPECT_TRUE(row->clearButton()->toolTip().isEmpty());
    EXPECT_EQ(chips[1]->sizeHint().height(), chips[0]->sizeHint().height());  // one line, whatever the query holds

    // A chip only fills the field: no preview, no reordering.
    const QString before = state.sermonPreviewText();
    state.setBibleReferenceInput(u"다른 것"_s);
    // The field was set to something else beforehand, so the text found afterwards can only have
    // come from the chip. The older chip is the one clicked, because reusing the newest could not
    // reveal a reordering.
    chips[1]->click();
    settle();
    EXPECT_EQ(state.bibleReferenceInput(), u"창 1:1\n마 5:1"_s);
    EXPECT_EQ(state.sermonPreviewText(), before);
    EXPECT_EQ(recent.recentQueries(MaterialKind::bible), (QStringList{u"창 1:2"_s, u"창 1:1\n마 5:1"_s}));

    // Each kind has its own row; clearing one leaves the others.
    select(*view, MaterialKind::hymn);
    preview(MaterialKind::hymn, u"찬송가 1장"_s);
    ASSERT_TRUE(row->isVisible());
    EXPECT_EQ(row->clearButton()->accessibleName(), u"찬송가 최근 검색 지우기"_s);
    // Clears the row of the selected kind only. The Bible's two queries are counted at the end to
    // show that they were left alone.
    row->clearButton()->click();
    settle();
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(recent.recentQueries(MaterialKind::bible).size(), 2);
}

// The keyboard on the recent queries: each chip Tab reaches shows the ring the other controls
// show, whole, although the strip it scrolls in cuts off what lies outside it.
TEST_F(SermonMaterialsViewTest, ARecentQueryChipReachedByTabShowsTheWholeFocusRing) {
    auto view = screen();
    view->show();
    // Without an active window focusWidget() would be null and the Tab key would move nothing.
    QApplication::setActiveWindow(view.get());
    recent.setActive(true);
    settle();
    preview(MaterialKind::bible, u"창 1:1"_s);
    preview(MaterialKind::bible, u"창 1:2"_s);
    const QList<QAbstractButton*> chips = view->recentQueries()->chips();
    ASSERT_EQ(chips.size(), 2);
    // Only the first chip is focused by hand. Each later one must be reached by the Tab at the end
    // of the previous pass, so the loop also checks that Tab follows the order of the chips.
    chips[0]->setFocus(Qt::TabFocusReason);
    for (QAbstractButton* chip : chips) {
        // Lets the strip scroll and the ring take its place before either is measured.
        QCoreApplication::processEvents();
        SCOPED_TRACE(chip->text().toStdString());
        ASSERT_EQ(QApplication::focusWidget(), chip);
        const QFocusFrame* ring = focusRingAround(chip);
        ASSERT_NE(ring, nullptr);
        // The ring's geometry is in its parent's coordinates, so the chip is mapped there first.
        // mapTo() requires that parent to be an ancestor of the chip.
        const QRect shape(chip->mapTo(ring->parentWidget(), QPoint(0, 0)), chip->size());
        // The ring must leave at least 3 pixels on every side: a chip at (10, 5) sized 60 by 24
        // needs a ring covering (7, 2) sized 66 by 30.
        EXPECT_TRUE(ring->geometry().contains(shape.adjusted(-3, -3, 3, 3)));
        // Inside what the strip shows, which is as high as the chip with its ring.
        EXPECT_TRUE(ring->parentWidget()->rect().contains(ring->geometry()));
        QTest::keyClick(chip, Qt::Key_Tab);
    }
}

// --- A person at the screen ---------------------------------------------------------------------

TEST_F(SermonMaterialsViewTest, TypingReturnAndInsertPutThePassageIntoPages) {
    auto view = screen();
    view->show();
    QApplication::setActiveWindow(view.get());
    SermonInputCard* card = view->inputCard(MaterialKind::bible);
    card->field()->setFocus();
    type(card->field(), u"창 1:1-2"_s);
    // The state follows the typing itself, before Return is pressed.
    EXPECT_EQ(state.bibleReferenceInput(), u"창 1:1-2"_s);
    QTest::keyClick(card->field(), Qt::Key_Return);
    settle();
    // From here on the local name hides the fixture's preview() helper, so that helper cannot be
    // called in the rest of this test.
    auto* preview = qobject_cast<SermonPreviewCard*>(view->previewCard());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->bibleText()->toPlainText().contains(u"태초에 하나님이"_s));
    // A mouse click on a disabled button is ignored, so this stops the test before the later
    // checks could fail for an unclear reason.
    ASSERT_TRUE(card->insertButton()->isEnabled());
    QTest::mouseClick(card->insertButton(), Qt::LeftButton);
    EXPECT_FALSE(card->insertButton()->isEnabled());  // while the insertion runs
    // The click only starts the insertion. Running the Pages side here completes it, which is why
    // the button could be seen disabled just before.
    runPages();
    settle();
    // The heading names the translation and the range written out in full, so "창 1:1-2" must
    // arrive as chapter 1, verses 1 to 2 of the whole book name.
    EXPECT_TRUE(t.pages().text().startsWith(u"[개역한글 · 창세기 1장 1절 ~ 2절]\n"_s)) << t.pages().text().toStdString();
    EXPECT_TRUE(card->insertButton()->isEnabled());
    EXPECT_TRUE(status.status().startsWith(u"✅"_s)) << status.status().toStdString();
}

// Pictures of the screen and its cards, light and dark, to look at by eye.
TEST_F(SermonMaterialsViewTest, KeepsPicturesOfItsCards) {
    // Runs only when the environment names a folder, so an ordinary run is reported as skipped and
    // not as passed.
    if (qEnvironmentVariableIsEmpty("VELLUMARK_VIEW_PICTURES")) GTEST_SKIP() << "no picture folder named";
    putHymnPicture(28);
    recent.setActive(true);
    // Hands keepPictures a way to build the view, not a finished one. The kind is set before
    // fill() runs, so the preview belongs to the kind on screen, and the view already exists and
    // has to follow both changes. Nothing here deletes the view.
    const auto shot = [&](const QString& name, MaterialKind kind, const std::function<void()>& fill) {
        keepPictures(name, [&]() -> QWidget* {
            auto* view = new SermonMaterialsView(context);
            state.setSermonMaterialKind(kind);
            fill();
            return view;
        }, QSize(1100, 1300));
    };
    shot(u"bible-blocked"_s, MaterialKind::bible, [&] { preview(MaterialKind::bible, u"창 1:1-4"_s); });
    shot(u"bible-calendar"_s, MaterialKind::bible, [&] { showCalendarReading(u"주일 성서일과"_s, u"요 3:16"_s); });
    shot(u"reading"_s, MaterialKind::responsiveReading,
         [&] { preview(MaterialKind::responsiveReading, u"교독문 1번"_s); });
    shot(u"hymn-picture"_s, MaterialKind::hymn, [&] { preview(MaterialKind::hymn, u"찬송가 28장"_s); });
    shot(u"hymn-nopicture"_s, MaterialKind::hymn, [&] { preview(MaterialKind::hymn, u"찬송가 5장"_s); });
    // At the window's smallest width.
    keepPictures(u"narrowest"_s, [&]() -> QWidget* {
        // The last preview made was a hymn's, so under the Bible kind this picture shows the
        // screen without a preview card.
        state.setSermonMaterialKind(MaterialKind::bible);
        return new SermonMaterialsView(context);
    }, QSize(960, 900));
}

}  // namespace
}  // namespace vm
