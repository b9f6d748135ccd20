/*
 * Tests the small building blocks of the views: section header, empty state, status line, card,
 * operation status and the system font. Each widget is built with fixed texts, given a size, and
 * then read back through its visible children, its geometry or a grabbed image. Heights are asked
 * for the same width the widget is resized to, because wrapped text makes the one depend on the
 * other. Painted backgrounds are compared with a colour worked out here from the palette, so the
 * checks do not rest on a fixed theme.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "ViewProbe.h"
#include "suitekit/views/OrvelBasicViews.h"
#include "suitekit/views/OrvelOperationStatusView.h"
#include "suitekit/views/PlatformStyle.h"

using namespace vm;
using namespace vm::test;

namespace {

// The colour of a tint of `alpha` over `base`, as the panel painting gives it.
QColor over(const QColor& base, const QColor& tint, float alpha) {
    // Works on one channel: a base of 255 under a tint of 0 at alpha 0.09 gives 255 * 0.91 =
    // 232.05, so 232.
    const auto mix = [alpha](int b, int t) { return qRound(b * (1 - alpha) + t * alpha); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()));
}

// Two steps of difference per channel are allowed, since painting may round a blend differently
// from the calculation above. Alpha is not compared.
void expectNear(const QColor& actual, const QColor& expected) {
    EXPECT_NEAR(actual.red(), expected.red(), 2)
        << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 2);
    EXPECT_NEAR(actual.blue(), expected.blue(), 2);
}

}  // namespace

TEST(OrvelSectionHeader, TitleAloneOrWithAWrappingSubtitle) {
    OrvelSectionHeader bare(QStringLiteral("템플릿"), std::nullopt);
    EXPECT_EQ(visibleTexts(&bare), QStringList{QStringLiteral("템플릿")});
    EXPECT_EQ(bare.accessibleName(), QStringLiteral("템플릿"));
    // The title is the first visible label; the subtitle, when there is one, is the second.
    QLabel* title = visible<QLabel>(&bare).value(0);
    EXPECT_EQ(title->font().pixelSize(), 24);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);

    // Twelve sentences cannot fit on one line at the width of 240 used below, which forces the
    // wrapping this test is about.
    const QString longSubtitle =
        QStringList(12, QStringLiteral("자주 쓰는 서식을 모아 둡니다.")).join(QLatin1Char(' '));
    OrvelSectionHeader header(QStringLiteral("템플릿"), longSubtitle);
    EXPECT_EQ(visibleTexts(&header), (QStringList{QStringLiteral("템플릿"), longSubtitle}));
    header.resize(240, header.heightForWidth(240));
    header.show();
    QLabel* subtitle = visible<QLabel>(&header).value(1);
    // Wrapped onto several lines and shown whole, never cut.
    EXPECT_GT(subtitle->height(), 3 * subtitle->fontMetrics().height());
    // The label must be at least as high as QLabel itself needs at the width it was really given,
    // which may be less than 240 once margins are taken off.
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
    snapshot(&header, QStringLiteral("section-header"));
}

TEST(OrvelEmptyState, CentredWithALabelOfTitleAndDetail) {
    const QString detail = QStringList(10, QStringLiteral("왼쪽 목록에서 템플릿을 고르면 여기에 보입니다."))
                               .join(QLatin1Char(' '));
    OrvelEmptyState empty(QStringLiteral("템플릿이 없습니다"), detail, QStringLiteral("book.closed"));
    // The spoken label joins title and detail with a full stop and a space, so that they are read
    // as two sentences.
    EXPECT_EQ(empty.accessibilityLabel(), QStringLiteral("템플릿이 없습니다. ") + detail);
    // Wider than the detail's maximum, so that the cap and not the window decides the width
    // checked below.
    empty.resize(900, 600);
    empty.show();
    QLabel* detailLabel = visible<QLabel>(&empty).value(1);
    ASSERT_NE(detailLabel, nullptr);
    EXPECT_EQ(detailLabel->text(), detail);
    EXPECT_EQ(detailLabel->width(), OrvelEmptyState::kDetailMaximumWidth);
    // QRect::center() rounds down, so for the width of 900 both sides must give (0 + 899) / 2 =
    // 449.
    EXPECT_EQ(detailLabel->geometry().center().x(), empty.rect().center().x());
    EXPECT_TRUE(detailLabel->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(empty.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    snapshot(&empty, QStringLiteral("empty-state"));
}

TEST(OrvelStatusText, EachKindHasItsSymbolColourAndTint) {
    QWidget canvas;
    const QPalette palette = canvas.palette();
    const struct {
        OrvelStatusText::Kind kind;
        const char* symbol;
        QColor colour;
    } kinds[] = {
        {OrvelStatusText::Kind::progress, "clock", standardColors::orange(palette)},
        {OrvelStatusText::Kind::error, "exclamationmark.triangle.fill", standardColors::red(palette)},
        {OrvelStatusText::Kind::info, "info.circle", standardColors::secondary(palette)},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.symbol);
        OrvelStatusText status(QStringLiteral("불러오는 중"), k.kind);
        status.resize(300, status.sizeHint().height());
        status.show();
        // A null result here means that no symbol is shown, so the test stops before using it.
        auto* symbol = visible<SymbolView>(&status).value(0);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->systemName(), QLatin1String(k.symbol));
        // Checked apart from the name, because a view can hold a name for which there is no
        // drawing.
        EXPECT_TRUE(SymbolView::isDrawn(symbol->systemName()));
        EXPECT_EQ(symbol->tintColor(), k.colour);
        // The background is the kind's colour at 9 % over the window.
        const QImage image = status.grab().toImage();
        // The sample lies 5 pixels from the right edge at half height, away from the symbol and
        // the short text. The colour's own alpha multiplies the 9 %, so a colour of alpha 0.5
        // would tint at 0.045.
        expectNear(image.pixelColor(status.width() - 5, status.height() / 2),
                   over(palette.color(QPalette::Window), k.colour, 0.09f * k.colour.alphaF()));
        snapshot(&status, QStringLiteral("status-text-%1").arg(int(k.kind)));
    }
}

TEST(OrvelCard, PadsItsContentOnASurface) {
    auto* content = new QLabel(QStringLiteral("카드 내용"));
    OrvelCard card(content);
    card.resize(260, 120);
    card.show();
    EXPECT_EQ(card.padding(), OrvelStyleTokens::cardPadding);
    // The literal 18 fixes the value of the padding, which the line above only compares by name.
    // It is taken off on both sides, leaving 224 by 84.
    EXPECT_EQ(content->geometry(), QRect(18, 18, 260 - 36, 120 - 36));
    const QImage image = card.grab().toImage();
    // At x = 8 the pixel is inside the 18 pixels of padding, so it shows the card's surface and
    // not the label.
    expectNear(image.pixelColor(8, 60), OrvelStyleTokens::surface(card.palette()));
    snapshot(&card, QStringLiteral("card"));
}

TEST(OrvelOperationStatusView, ShowsEachStatusAndOnlyAsksToCancel) {
    using S = OrvelOperationStatus;
    // A cancel button is expected only where the progress is cancellable and a callback was given;
    // the first three rows take one of the two away in turn and then give both. An empty detail
    // adds no text line.
    const struct {
        S status;
        bool withCancelAction;
        bool spinner;
        QStringList texts;
        bool cancelButton;
    } cases[] = {
        {S::progress(QStringLiteral("복사하는 중"), false),
         true,
         true,
         {QStringLiteral("복사하는 중")},
         false},
        {S::progress(QStringLiteral("복사하는 중"), true),
         false,
         true,
         {QStringLiteral("복사하는 중")},
         false},
        {S::progress(QStringLiteral("복사하는 중"), true), true, true, {QStringLiteral("복사하는 중")}, true},
        {S::cancelling(), true, true, {QStringLiteral("취소하는 중…")}, false},
        {S::cancelled(),
         true,
         false,
         {QStringLiteral("작업을 취소했습니다"), QStringLiteral("작업을 취소했습니다.")},
         false},
        {S::idle(), true, false, {QStringLiteral("준비됨")}, false},
        {S::sentUnconfirmed(QStringLiteral("보냈습니다"), QString()),
         true,
         false,
         {QStringLiteral("보냈습니다")},
         false},
        {S::error(QStringLiteral("실패"), QString()), true, false, {QStringLiteral("실패")}, false},
        {S::error(QStringLiteral("실패"), QStringLiteral("Pages를 찾지 못했습니다.")),
         true,
         false,
         {QStringLiteral("실패"), QStringLiteral("Pages를 찾지 못했습니다.")},
         false},
        {S::success(QStringLiteral("완료"), OrvelCompletionEvidence::hostConfirmed),
         true,
         false,
         {QStringLiteral("완료")},
         false},
    };
    int cancelRequests = 0;
    const std::function<void()> requestCancel = [&] { ++cancelRequests; };
    // One view whose status is replaced, as its owner would, and a fresh one per status.
    OrvelOperationStatusView reused(S::idle(), requestCancel);
    reused.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.headline().toStdString());
        OrvelOperationStatusView fresh(c.status,
                                       c.withCancelAction ? requestCancel : std::function<void()>{});
        QWidget* views[] = {&fresh, &reused};
        reused.setStatus(c.status);
        // The reused view was built with the callback, so it can match only the rows that have
        // one; for the others the span holds just the fresh view. It still receives every status,
        // and so passes from each row to the next.
        for (QWidget* view : c.withCancelAction ? std::span(views) : std::span(views, 1)) {
            EXPECT_EQ(visible<orvel::ActivityIndicator>(view).size(), c.spinner ? 1 : 0);
            EXPECT_EQ(visibleTexts(view), c.texts);
            QAbstractButton* cancel = buttonTitled(view, QStringLiteral("작업 취소"));
            EXPECT_EQ(cancel != nullptr, c.cancelButton);
            if (cancel) {
                // Both views share the counter, so only the increase is compared: in the
                // cancellable row the fresh view takes it from 0 to 1 and the reused one from 1 to
                // 2.
                const int before = cancelRequests;
                cancel->click();
                EXPECT_EQ(cancelRequests, before + 1);
            }
        }
        // Read after the click: asking to cancel leaves the status as it was, and the owner is the
        // one to replace it.
        EXPECT_EQ(fresh.status(), c.status);
        EXPECT_EQ(reused.status(), c.status);
        if (c.cancelButton)
            snapshot(&reused, QStringLiteral("operation-status-cancellable"));
    }
}

// A size as the program asks it draws at that size; one past any screen, as a hand-edited
// preference may hold, draws at the largest size rather than overflowing into a speck, and one
// that is no size at all at the body's.
TEST(PlatformStyle, SystemFontDrawsEverySizeItIsGivenWithinAScreen) {
    // NaN stands for a size that is no size, and what it gives is the expected value for infinity
    // and -3 as well.
    const int body = systemFont(std::nan("")).pixelSize();
    // A font sized in points reports a pixel size of -1, which would make the body rows below
    // agree without meaning anything.
    EXPECT_GT(body, 5);
    const struct {
        double asked;
        int drawn;
    } cases[] = {{17, 17}, {40, 40}, {60, 60}, {1e308, 1000}, {std::numeric_limits<double>::infinity(), body},
                 {-3, body}, {0.2, 1}};
    // 0.2 is positive and so still a size, but it would round to 0, which QFont does not accept;
    // it is drawn at 1. The huge but finite 1e308 stops at 1000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(systemFont(c.asked).pixelSize(), c.drawn);
    }
}
