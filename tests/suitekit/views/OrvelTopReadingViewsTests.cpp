/*
 * Tests the full and the compact view of the top reading, which show one snapshot: preparing,
 * unavailable, failed or ready. Tables pair a snapshot and a choice of callbacks with the texts,
 * buttons and calls expected, and one helper checks both views against them. The remaining tests
 * cover what a table cannot show: replacing the snapshot from inside a click, keyboard use,
 * accessibility, scrolling and the arrangement of the buttons. Callbacks write their names into a
 * recorder, so the order and number of calls are checked along with which ones were made.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "ViewProbe.h"
#include "suitekit/views/OrvelTopReadingViews.h"

using namespace vm;
using namespace vm::test;

namespace {

// These are the texts the views themselves are expected to show, together with the sample passage;
// a change of wording in the views must be made here too.
const QString kTitle = QStringLiteral("오늘의 말씀");
const QString kTranslation = QStringLiteral("개역한글");
const QString kReference = QStringLiteral("창세기 1:1");
const QString kPassage = QStringLiteral("태초에 하나님이 천지를 창조하시니라");
const QString kNoPassage = QStringLiteral("표시할 말씀 본문이 없습니다.");
const QString kPreparing = QStringLiteral("말씀을 준비하고 있습니다…");
const QString kChoose = QStringLiteral("다른 말씀");
const QString kOpen = QStringLiteral("전체 읽기");
const QString kRetry = QStringLiteral("다시 시도");

// The defaults give a reading with everything present. For reference and translation, std::nullopt
// means absent and an empty string means present but empty, a difference the two views treat
// differently. `flags` sets both permissions together, so the tests see them both on or both off.
OrvelTopReadingContent content(QString preview = kPassage, std::optional<QString> reference = kReference,
                               std::optional<QString> translation = kTranslation, bool flags = true) {
    return {QStringLiteral("krv"),
            kTitle,
            QStringLiteral("gen.1.1"),
            QStringLiteral("gen.1"),
            flags,
            flags,
            std::move(preview),
            std::move(reference),
            std::move(translation),
            18};
}

OrvelTopReadingSnapshot ready(OrvelTopReadingContent c = content()) {
    return OrvelTopReadingSnapshot::ready(std::move(c));
}

// Which callbacks a view is given; each records its name when called.
struct Callbacks {
    // Rows fill this by position. `{}` gives all four callbacks, while `{true, true, false, true}`
    // withholds only retry.
    bool choose = true, open = true, retry = true, openUnavailable = true;
};

// The actions it makes hold a pointer to it, so a recorder must stay in place and outlive the
// views using them; the tests declare it before the view for that reason.
struct Recorder {
    QStringList calls;
    OrvelAction make(bool present, const char* name) {
        // An empty action is how a view is told that the callback is absent.
        if (!present)
            return {};
        return [this, name] { calls.append(QString::fromLatin1(name)); };
    }
};

// Clicks every enabled button shown, in order.
void clickAll(QWidget* view) {
    // The list is taken before the first click. The callbacks used with this helper only record,
    // so no click replaces the buttons still to come.
    for (auto* b : visible<QAbstractButton>(view)) {
        if (b->isEnabled())
            b->click();
    }
}

// One row of a table: what the view is given, then what it must show and call. A shown but empty
// line counts as an empty string in `texts`, and a disabled button is listed with false, unlike
// one that is missing.
struct Case {
    const char* name;
    OrvelTopReadingSnapshot snapshot;
    Callbacks given;
    QStringList texts;
    QList<ButtonState> buttons;
    QStringList calls;  // after clicking every enabled button
};

// Texts and buttons are compared before anything is clicked. The calls are compared as a whole
// list, so an extra call, a missing one or a different order fails.
void expectShownAndCalled(QWidget* view, const Case& c, const Recorder& r) {
    EXPECT_EQ(visibleTexts(view), c.texts);
    EXPECT_EQ(visibleButtons(view), c.buttons);
    clickAll(view);
    EXPECT_EQ(r.calls, c.calls);
}

}  // namespace

// In the ready state the two buttons stay in place and are disabled when their callback, their
// flag or a passage is missing, whereas the retry button is left out altogether without its
// callback. A preview of white space counts as no passage and brings up the substitute text.
TEST(OrvelTopReadingView, StatesTextsButtonsAndCallbacks) {
    const Case cases[] = {
        {"preparing", OrvelTopReadingSnapshot::preparing(), {}, {kPreparing}, {}, {}},
        {"unavailable never has a button",
         OrvelTopReadingSnapshot::unavailable(QStringLiteral("자료가 없습니다.")),
         {},
         {QStringLiteral("말씀 자료를 사용할 수 없습니다"), QStringLiteral("자료가 없습니다.")},
         {},
         {}},
        {"failed with retry",
         OrvelTopReadingSnapshot::failed(QStringLiteral("파일을 읽지 못했습니다.")),
         {},
         {QStringLiteral("말씀을 준비하지 못했습니다"), QStringLiteral("파일을 읽지 못했습니다.")},
         {{kRetry, true}},
         {QStringLiteral("retry")}},
        {"failed without retry",
         OrvelTopReadingSnapshot::failed(QStringLiteral("실패")),
         {true, true, false, true},
         {QStringLiteral("말씀을 준비하지 못했습니다"), QStringLiteral("실패")},
         {},
         {}},
        {"ready",
         ready(),
         {},
         {kTitle, kTranslation, kPassage, kReference},
         {{kChoose, true}, {kOpen, true}},
         {QStringLiteral("choose"), QStringLiteral("open")}},
        {"ready without the choose callback",
         ready(),
         {false, true, true, true},
         {kTitle, kTranslation, kPassage, kReference},
         {{kChoose, false}, {kOpen, true}},
         {QStringLiteral("open")}},
        {"ready with the flags off",
         ready(content(kPassage, kReference, kTranslation, false)),
         {},
         {kTitle, kTranslation, kPassage, kReference},
         {{kChoose, false}, {kOpen, false}},
         {}},
        {"blank preview disables both",
         ready(content(QStringLiteral(" \n\t "))),
         {},
         {kTitle, kTranslation, kNoPassage, kReference},
         {{kChoose, false}, {kOpen, false}},
         {}},
        {"empty but present lines are shown",
         ready(content(kPassage, QString(), QString())),
         {},
         {kTitle, QString(), kPassage, QString()},
         {{kChoose, true}, {kOpen, true}},
         {QStringLiteral("choose"), QStringLiteral("open")}},
        {"absent lines are left out",
         ready(content(kPassage, std::nullopt, std::nullopt)),
         {},
         {kTitle, kPassage},
         {{kChoose, true}, {kOpen, true}},
         {QStringLiteral("choose"), QStringLiteral("open")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row keeps the calls of earlier rows out of the comparison.
        Recorder r;
        // This view has no action for an unavailable reading, so the fourth member of `given`
        // plays no part here.
        OrvelTopReadingView view(c.snapshot, r.make(c.given.choose, "choose"), r.make(c.given.open, "open"),
                                 r.make(c.given.retry, "retry"));
        EXPECT_EQ(view.snapshot(), c.snapshot);
        expectShownAndCalled(&view, c, r);
    }
}

// Differs from the full view in three ways: an unavailable reading offers a button when its own
// callback is given, reference and translation stand before the passage, and empty ones are left
// out instead of shown as empty lines. The blank case uses the ideographic space U+3000, which
// must count as white space too.
TEST(OrvelTopReadingCompactView, StatesTextsButtonsAndCallbacks) {
    const Case cases[] = {
        {"preparing", OrvelTopReadingSnapshot::preparing(), {}, {kPreparing}, {}, {}},
        {"unavailable opens the unavailable reading, not the ready one",
         OrvelTopReadingSnapshot::unavailable(QStringLiteral("자료가 없습니다.")),
         {},
         {QStringLiteral("자료가 없습니다.")},
         {{kOpen, true}},
         {QStringLiteral("openUnavailable")}},
        {"unavailable without its callback",
         OrvelTopReadingSnapshot::unavailable(QStringLiteral("없음")),
         {true, true, true, false},
         {QStringLiteral("없음")},
         {},
         {}},
        {"failed with retry",
         OrvelTopReadingSnapshot::failed(QStringLiteral("실패")),
         {},
         {QStringLiteral("실패")},
         {{kRetry, true}},
         {QStringLiteral("retry")}},
        {"failed without retry",
         OrvelTopReadingSnapshot::failed(QStringLiteral("실패")),
         {true, true, false, true},
         {QStringLiteral("실패")},
         {},
         {}},
        {"ready",
         ready(),
         {},
         {kTitle, kReference, kTranslation, kPassage},
         {{kChoose, true}, {kOpen, true}},
         {QStringLiteral("choose"), QStringLiteral("open")}},
        {"empty reference and translation leave the title alone",
         ready(content(kPassage, QString(), QString())),
         {},
         {kTitle, kPassage},
         {{kChoose, true}, {kOpen, true}},
         {QStringLiteral("choose"), QStringLiteral("open")}},
        {"blank preview",
         ready(content(QStringLiteral("\u3000"))),
         {},
         {kTitle, kReference, kTranslation, kNoPassage},
         {{kChoose, false}, {kOpen, false}},
         {}},
        {"ready without callbacks",
         ready(),
         {false, false, true, true},
         {kTitle, kReference, kTranslation, kPassage},
         {{kChoose, false}, {kOpen, false}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        // The order here is not that of `Callbacks`: openUnavailable comes before retry. All the
        // actions have one type, so swapping them would compile and show only in the recorded
        // calls.
        OrvelTopReadingCompactView view(
            c.snapshot, r.make(c.given.choose, "choose"), r.make(c.given.open, "open"),
            r.make(c.given.openUnavailable, "openUnavailable"), r.make(c.given.retry, "retry"));
        expectShownAndCalled(&view, c, r);
    }
}

TEST(OrvelTopReadingCompactView, RetryOnlyFormOffersNoReadingAction) {
    Recorder r;
    // With two arguments the single action is retry. The ready reading therefore has nothing to
    // call, and both its buttons are disabled.
    OrvelTopReadingCompactView view(ready(), r.make(true, "retry"));
    EXPECT_EQ(visibleButtons(&view), (QList<ButtonState>{{kChoose, false}, {kOpen, false}}));
    // The view keeps its callbacks when the snapshot is replaced, so the retry given at
    // construction works for the failure that comes later.
    view.setSnapshot(OrvelTopReadingSnapshot::failed(QStringLiteral("실패")));
    clickAll(&view);
    EXPECT_EQ(r.calls, QStringList{QStringLiteral("retry")});
}

TEST(OrvelTopReadingViews, ACallbackMayReplaceTheSnapshotOfItsOwnView) {
    // The button that was clicked belongs to the content being replaced.
    std::unique_ptr<OrvelTopReadingView> full;
    // Both pointers are declared before the views are made because the callbacks capture them by
    // reference. They are read only when a button is clicked, and by then they are set.
    std::unique_ptr<OrvelTopReadingCompactView> compact;
    full = std::make_unique<OrvelTopReadingView>(
        OrvelTopReadingSnapshot::failed(QStringLiteral("실패")), OrvelAction{}, OrvelAction{},
        [&] { full->setSnapshot(OrvelTopReadingSnapshot::preparing()); });
    compact = std::make_unique<OrvelTopReadingCompactView>(
        ready(), [&] { compact->setSnapshot(ready(content(QStringLiteral("빛이 있으라")))); }, OrvelAction{},
        OrvelAction{}, OrvelAction{});
    full->show();
    compact->show();
    // The snapshot is replaced while the click is still being handled, so the old button must live
    // until click() returns.
    buttonTitled(full.get(), kRetry)->click();
    buttonTitled(compact.get(), kChoose)->click();
    // Runs the deletions that were put off, so that the checks below see only the new content.
    flushDeletes();
    EXPECT_EQ(visibleTexts(full.get()), QStringList{kPreparing});
    EXPECT_TRUE(visibleTexts(compact.get()).contains(QStringLiteral("빛이 있으라")));
    // findChildren also finds hidden widgets, so this shows that the retry button is gone and not
    // merely out of sight.
    EXPECT_EQ(full->findChildren<QAbstractButton*>().size(), 0);
}

TEST(OrvelTopReadingViews, ButtonsAreKeyboardActivatedAndDescribed) {
    Recorder r;
    OrvelTopReadingView full(ready(), r.make(true, "choose"), r.make(true, "open"), {});
    OrvelTopReadingCompactView compact(OrvelTopReadingSnapshot::failed(QStringLiteral("실패")),
                                       r.make(true, "retry"));
    // The order ties three things together: `hints` is matched by index, and the calls expected at
    // the end follow the same sequence.
    const std::pair<QWidget*, QString> buttons[] = {{&full, kChoose}, {&full, kOpen}, {&compact, kRetry}};
    const QString hints[] = {QStringLiteral("새로운 말씀을 선택합니다."),
                             QStringLiteral("선택한 말씀의 전체 본문을 엽니다."),
                             QStringLiteral("말씀 불러오기를 다시 시도합니다.")};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        QAbstractButton* b = buttonTitled(buttons[i].first, buttons[i].second);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(b->accessibleName(), buttons[i].second);
        EXPECT_EQ(b->accessibleDescription(), hints[i]);
        // A Qt button clicks when the space bar is released, so both events are needed. They are
        // sent straight to the button, which spares the test from needing an active window.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(b, &press);
        QCoreApplication::sendEvent(b, &release);
    }
    // Each button appears once, so a key press that triggered its action twice would fail.
    EXPECT_EQ(r.calls,
              (QStringList{QStringLiteral("choose"), QStringLiteral("open"), QStringLiteral("retry")}));
}

TEST(OrvelTopReadingViews, TitlesAreHeadingsAndTheCompactPassageIsNamed) {
    OrvelTopReadingView full(ready());
    OrvelTopReadingCompactView compact(ready(), OrvelAction{});
    // The title is the first visible label in both views, ahead of the translation or reference.
    for (QWidget* view : {static_cast<QWidget*>(&full), static_cast<QWidget*>(&compact)}) {
        QLabel* title = visible<QLabel>(view).value(0);
        ASSERT_NE(title, nullptr);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(title);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Heading);
        EXPECT_EQ(a->text(QAccessible::Name), kTitle);
    }
    QStringList names;
    for (const QLabel* label : visible<QLabel>(&compact)) names.append(label->accessibleName());
    // The compact passage is a plain label among others, so its accessible name starts with words
    // saying that it is the passage.
    EXPECT_TRUE(names.contains(QStringLiteral("말씀 본문: ") + kPassage));
}

TEST(OrvelTopReadingView, PassageScrollsWithin80To300PointsAndTheCompactOneWraps) {
    const QString longPassage = QStringList(40, kPassage).join(QLatin1Char(' '));
    OrvelTopReadingView shortView(ready());
    OrvelTopReadingView longView(ready(content(longPassage)));
    OrvelTopReadingCompactView compact(ready(content(longPassage)), OrvelAction{});
    for (QWidget* w : {static_cast<QWidget*>(&shortView), static_cast<QWidget*>(&longView),
                       static_cast<QWidget*>(&compact)}) {
        // The height must be asked for the width that is set, since the wrapped passage in the
        // compact view grows as the width shrinks.
        w->resize(520, w->heightForWidth(520));
        w->show();
    }
    const auto area = [](QWidget* view) { return visible<QScrollArea>(view).value(0); };
    ASSERT_NE(area(&shortView), nullptr);
    // One short sentence needs less than the minimum, so the area stays at 80; forty of them need
    // more than the maximum, so the other stops at 300.
    EXPECT_EQ(area(&shortView)->height(), 80);
    ASSERT_NE(area(&longView), nullptr);
    EXPECT_EQ(area(&longView)->height(), 300);
    // A maximum above 0 means the part of the passage beyond the 300 can be reached by scrolling.
    EXPECT_GT(area(&longView)->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(visible<QScrollArea>(&compact).isEmpty());
    // Index 3 follows the order of the compact view: title, reference, translation, passage.
    QLabel* passage = visible<QLabel>(&compact).value(3);
    ASSERT_NE(passage, nullptr);
    EXPECT_EQ(passage->text(), longPassage);
    EXPECT_GT(passage->height(), 300);
    snapshot(&longView, QStringLiteral("top-reading-long"));
    snapshot(&compact, QStringLiteral("top-reading-compact-long"));
}

TEST(OrvelTopReadingView, ActionRowStacksAtTheTrailingEdgeWhenItDoesNotFit) {
    OrvelTopReadingView view(
        ready(), [] {}, [] {});
    // The same view goes from wide to narrow, so the row must be arranged anew and not just once
    // when it is built.
    for (const int width : {600, 150}) {
        view.resize(width, view.heightForWidth(width));
        view.show();
        QAbstractButton* choose = buttonTitled(&view, kChoose);
        QAbstractButton* open = buttonTitled(&view, kOpen);
        // A button's own position is relative to its parent, so both are mapped to the view before
        // they are compared.
        const QRect c(choose->mapTo(&view, QPoint()), choose->size());
        const QRect o(open->mapTo(&view, QPoint()), open->size());
        // QRect::right() is the last pixel inside, one less than left plus width. With a margin of
        // 16 that makes 583 at width 600 and 133 at 150.
        EXPECT_EQ(o.right(), width - 16 - 1) << width;
        if (width == 600) {
            EXPECT_EQ(c.top(), o.top());
            EXPECT_LT(c.right(), o.left());
        } else {
            EXPECT_EQ(c.right(), o.right());
            // bottom() is likewise the last pixel inside, so adding 1 gives the first one below
            // and 8 is the gap: a button ending at 127 puts the next at 136.
            EXPECT_EQ(o.top(), c.bottom() + 1 + 8);
        }
        snapshot(&view, QStringLiteral("top-reading-actions-%1").arg(width));
    }
}

TEST(OrvelTopReadingViews, Pictures) {
    // Renders every state for a person to look at; see ViewProbe.h.
    const std::pair<const char*, OrvelTopReadingSnapshot> states[] = {
        {"preparing", OrvelTopReadingSnapshot::preparing()},
        {"unavailable",
         OrvelTopReadingSnapshot::unavailable(QStringLiteral("성경 자료가 설치되지 않았습니다."))},
        {"failed", OrvelTopReadingSnapshot::failed(QStringLiteral("성경 파일을 읽지 못했습니다."))},
        {"ready", ready()},
        {"blank", ready(content(QString()))},
    };
    for (const auto& [name, state] : states) {
        OrvelTopReadingView full(
            state, [] {}, [] {}, [] {});
        OrvelTopReadingCompactView compact(
            state, [] {}, [] {}, [] {}, [] {});
        for (QWidget* w : {static_cast<QWidget*>(&full), static_cast<QWidget*>(&compact)}) {
            // heightForWidth() is -1 for a widget whose height does not depend on its width; the
            // height of the size hint is used then.
            w->resize(480, w->heightForWidth(480) > 0 ? w->heightForWidth(480) : w->sizeHint().height());
            w->show();
        }
        // The one automatic check here: the full view shows some text in each state.
        EXPECT_FALSE(visibleTexts(&full).isEmpty()) << name;
        snapshot(&full, QStringLiteral("top-reading-full-%1").arg(QLatin1String(name)));
        snapshot(&compact, QStringLiteral("top-reading-compact-%1").arg(QLatin1String(name)));
    }
}
