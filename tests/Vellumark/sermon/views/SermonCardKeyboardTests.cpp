// The input cards by keyboard alone, on the real screen: the recent searches are reached by
// Tab and used by Space or Return, and the Bible card reads in order with each row of tiles one
// stop that the arrow keys move within.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>

#include "Vellumark/sermon/views/SermonInputCards.h"
#include "Vellumark/sermon/views/SermonMaterialsView.h"
#include "Vellumark/sermon/views/SermonQuickPickerViews.h"
#include "Vellumark/sermon/views/SermonRecentQueriesView.h"
#include "tests/Vellumark/sermon/views/SermonViewsFixture.h"
#include "tests/support/FocusWalk.h"

namespace vm {
namespace {

using namespace Qt::StringLiterals;
using sermonViews::HorizontalStrip;
using sermonViews::SermonChoiceButton;

class SermonCardKeyboardTest : public test::SermonViewsFixture {
protected:
    SermonCardKeyboardTest() : look(QApplication::palette()) { prepareInitialResources(); }

    // The screen at the window's default size, on the Bible.
    void showScreen() {
        view = new SermonMaterialsView(context);
        host = std::make_unique<test::ReadingOrderHost>(view);
        host->resize(1120, 760);
        host->show();
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        recent.setActive(true);
        settle();
        view->kindRow(SermonMaterialKind::bible)->click();
        settle();
    }
    // A preview as a person sees it a quarter second later: the page's glide to it has ended.
    void preview(SermonMaterialKind kind, const QString& input) {
        SermonViewsFixture::preview(kind, input);
        if (QPropertyAnimation* glide = view ? view->scrollAnimation() : nullptr) glide->setCurrentTime(glide->duration());
    }
    // Walks the whole screen from the first kind; fails on a stop without its ring or out of order.
    test::FocusWalk walk() {
        const test::FocusWalk walk = test::walkTabOrder(host.get(), view->kindRow(SermonMaterialKind::bible));
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
        EXPECT_TRUE(walk.cameRound) << walk.report();
        return walk;
    }
    // The stops of a walk inside a widget, in the walk's order.
    static QList<QWidget*> stopsIn(const test::FocusWalk& walk, const QWidget* within) {
        QList<QWidget*> stops;
        for (const test::FocusWalkStop& stop : walk.stops)
            if (stop.widget && within->isAncestorOf(stop.widget)) stops << stop.widget;
        return stops;
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::sendPostedEvents();
    }
    // Whether a widget stands whole in what a scroll area shows.
    static bool shownIn(const QAbstractScrollArea* area, const QWidget* widget) {
        return area->viewport()->rect().contains(QRect(widget->mapTo(area->viewport(), QPoint()), widget->size()));
    }

    const test::ProgramLook look;
    SermonMaterialsView* view = nullptr;
    std::unique_ptr<test::ReadingOrderHost> host;
};

// After two previews the row "최근 검색" holds two chips: Tab reaches each, with its ring, before
// the clear button, and Space or Return on a chip puts its query in the field.
TEST_F(SermonCardKeyboardTest, TheRecentSearchesAreReachedByTabAndUsedBySpaceOrReturn) {
    showScreen();
    preview(SermonMaterialKind::bible, u"창 1:1"_s);
    preview(SermonMaterialKind::bible, u"창 1:2"_s);
    const QList<QAbstractButton*> chips = view->recentQueries()->chips();
    ASSERT_EQ(chips.size(), 2);
    auto* clear = named<QAbstractButton>(view, u"sermonRecentQueriesClearButton"_s);
    const QList<QWidget*> stops = stopsIn(walk(), view->recentQueries());
    EXPECT_EQ(stops, (QList<QWidget*>{chips[0], chips[1], clear}));

    QLineEdit* field = view->inputCard(SermonMaterialKind::bible)->field();
    const struct {
        int chip;
        Qt::Key key;
        QString query;
    } cases[] = {{1, Qt::Key_Space, u"창 1:1"_s}, {0, Qt::Key_Return, u"창 1:2"_s}, {1, Qt::Key_Enter, u"창 1:1"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        state.setInput(SermonMaterialKind::bible, u"요 3:16"_s);
        chips[c.chip]->setFocus(Qt::TabFocusReason);
        press(c.key);
        settle();
        EXPECT_EQ(field->text(), c.query);
        EXPECT_TRUE(chips[c.chip]->hasFocus());
    }
}

// The Bible card reads as it is laid out: the translation and the template, the field and its
// buttons, then the picker's "선택 해제" and one stop for each row of tiles (testament, books,
// chapters, verses). The arrows move within a row, Tab leaves it, and Tab into a row lands on
// its chosen tile, scrolled into view.
TEST_F(SermonCardKeyboardTest, TheBibleCardReadsInOrderAndEachRowOfTilesIsOneStop) {
    state.setBibleQuickBooks(oldTestament());
    showScreen();
    controller.selectBibleQuickBook(oldTestament()[0]);
    controller.selectBibleQuickChapter(1);
    settle();
    SermonInputCard* card = view->inputCard(SermonMaterialKind::bible);
    auto* picker = card->findChild<BibleQuickPicker*>();
    const QList<QList<SermonChoiceButton*>> books = picker->bookRows();
    ASSERT_EQ(books.size(), 3);
    ASSERT_FALSE(picker->verseButtons().isEmpty());

    QList<QWidget*> expected{named(card, u"bible-translation-picker"_s), named(card, u"sermonTemplatePicker"_s)};
    if (QWidget* link = named(card, u"bibleAttributionLink"_s); link->isVisibleTo(card)) expected << link;
    expected << card->field() << card->previewButton() << card->insertButton() << picker->clearButton()
             << picker->testamentButtons().first() << books[0][0] << picker->chapterButtons().first()
             << picker->verseButtons().first();
    EXPECT_EQ(stopsIn(walk(), card), expected);

    // Along a row and to the rows above and below, then one Tab out to the chapters.
    books[0][0]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Right);
    EXPECT_TRUE(books[0][1]->hasFocus());
    press(Qt::Key_Down);
    EXPECT_TRUE(books[1][1]->hasFocus());
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_TRUE(books[1][0]->hasFocus());
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_TRUE(books[0][0]->hasFocus());
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    EXPECT_TRUE(picker->chapterButtons().first()->hasFocus());
    // Back into the books at the tile the focus left; Space chooses it.
    press(Qt::Key_Backtab);
    EXPECT_TRUE(books[1][0]->hasFocus());
    press(Qt::Key_Space);
    settle();
    EXPECT_EQ(state.selectedBibleQuickBookID(), books[1][0]->property("bookName").toString());

    // The last book chosen while the row shows its start: Tab from the testament lands on it,
    // and the row turns to show it.
    auto* strip = named<HorizontalStrip>(card, u"bible-book-scroll"_s);
    SermonChoiceButton* last = books[2].last();
    controller.selectBibleQuickBook(oldTestament().last());
    settle();
    strip->horizontalScrollBar()->setValue(0);
    picker->testamentButtons().first()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_TRUE(shownIn(strip, last));
}

// A preview turns the page to its card as far as the tile the focus is on stays in view; once
// the person has scrolled the tiles away, the next arrow brings the tile it moves to back into
// view.
TEST_F(SermonCardKeyboardTest, AFocusedTileStaysInViewThroughAPreviewAndComesBackOnTheNextArrow) {
    state.setBibleQuickBooks(oldTestament());
    showScreen();
    // A low window, where the card's rows do not all show at once.
    host->resize(1120, 480);
    settle();
    auto* picker = view->inputCard(SermonMaterialKind::bible)->findChild<BibleQuickPicker*>();
    auto* page = named<QScrollArea>(view, u"sermonMaterialsScroll"_s);
    const QList<QList<SermonChoiceButton*>> books = picker->bookRows();
    books[0][0]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    settle();
    preview(SermonMaterialKind::bible, u"창 1:1"_s);
    ASSERT_FALSE(state.sermonPreviewText().isEmpty());
    ASSERT_TRUE(books[0][0]->hasFocus());
    EXPECT_TRUE(shownIn(page, books[0][0]));
    page->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(shownIn(page, books[0][1]));
    press(Qt::Key_Right);
    EXPECT_TRUE(books[0][1]->hasFocus());
    EXPECT_TRUE(shownIn(page, books[0][1]));
}

// A focused tile the person has scrolled away from stays away when the window is resized: the
// page follows the focus only where something came in above it.
TEST_F(SermonCardKeyboardTest, AFocusedTileScrolledAwayStaysAwayWhenTheWindowIsResized) {
    state.setBibleQuickBooks(oldTestament());
    showScreen();
    host->resize(1120, 480);
    settle();
    auto* picker = view->inputCard(SermonMaterialKind::bible)->findChild<BibleQuickPicker*>();
    auto* page = named<QScrollArea>(view, u"sermonMaterialsScroll"_s);
    SermonChoiceButton* tile = picker->bookRows()[0][0];
    tile->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    settle();
    preview(SermonMaterialKind::bible, u"창 1:1"_s);
    ASSERT_TRUE(tile->hasFocus());
    ASSERT_TRUE(shownIn(page, tile));
    page->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(shownIn(page, tile));
    host->resize(1000, 480);
    settle();
    EXPECT_TRUE(tile->hasFocus());
    EXPECT_FALSE(shownIn(page, tile));
}

}  // namespace
}  // namespace vm
