// The keyboard's way through a screen: Tab in reading order whatever order the parts were made
// in, and every stop showing its focus the program's one way, in either appearance.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "Vellumark/common/views/ViewParts.h"
#include "tests/support/FocusWalk.h"

namespace vm {
namespace {

QPushButton* button(const QString& name) {
    auto* made = new QPushButton(name);
    made->setObjectName(name);
    viewParts::showsFocusRing(made);
    return made;
}

// A sidebar of list rows beside a content column, each part made in another order than it is
// read: the content before the sidebar, a grid's cells column by column, a row laid out from the
// right, and controls on a list's rows, which the list places itself.
void buildOutOfOrder(QWidget& window) {
    QPushButton* title = button(QStringLiteral("title"));
    auto* grid = new QGridLayout;
    QList<QPushButton*> cells;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row) {
            QPushButton* cell = button(QStringLiteral("cell%1%2").arg(row).arg(column));
            grid->addWidget(cell, row, column);
        }
    auto* reversed = new QBoxLayout(QBoxLayout::RightToLeft);
    QPushButton* last = button(QStringLiteral("rowEnd"));
    QPushButton* first = button(QStringLiteral("rowStart"));
    reversed->addWidget(last);
    reversed->addWidget(first);
    auto* content = new QVBoxLayout;
    content->addWidget(title);
    content->addLayout(grid);
    content->addLayout(reversed);

    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("rows"));
    list->setFixedWidth(160);
    for (int i = 0; i < 3; ++i) new QListWidgetItem(QStringLiteral("row %1").arg(i), list);
    // Filled from the bottom row up.
    for (int i = 2; i >= 0; --i) list->setItemWidget(list->item(i), button(QStringLiteral("rowButton%1").arg(i)));

    auto* frame = new QHBoxLayout(&window);
    frame->addWidget(list);
    frame->addLayout(content);
    window.resize(520, 300);
}

// The window's stops by name, in the order Tab reaches them.
QStringList walkedNames(const test::FocusWalk& walk) {
    QStringList names;
    for (const test::FocusWalkStop& stop : walk.stops) names << stop.widget->objectName();
    return names;
}

TEST(FocusOrderTest, TabReadsTheScreenWhateverOrderItsPartsWereMadeIn) {
    test::ReadingOrderHost window;
    buildOutOfOrder(window);
    window.show();
    QWidget* list = window.findChild<QListWidget*>();
    const test::FocusWalk walk = test::walkTabOrder(&window, list);
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
    EXPECT_TRUE(walk.cameRound) << walk.report();
    EXPECT_EQ(walkedNames(walk),
              (QStringList{"rows", "rowButton0", "rowButton1", "rowButton2", "title", "cell00", "cell01", "cell10",
                           "cell11", "rowStart", "rowEnd"}));
}

// The walk itself finds what a person would: Qt's own chain, which follows the order the parts
// were made in, goes back up; a stop that draws nothing, and one marked only by the built-in
// style's thin line, are told apart from one with the ring.
TEST(FocusOrderTest, TheWalkFindsAnOrderGoingBackAndAStopWithoutItsRing) {
    {
        QWidget window;
        buildOutOfOrder(window);
        window.show();
        const test::FocusWalk walk = test::walkTabOrder(&window, window.findChild<QListWidget*>());
        EXPECT_TRUE(walk.faults.join(u'\n').contains(QStringLiteral("goes back"))) << walk.report();
    }
    test::ReadingOrderHost window;
    auto* row = new QHBoxLayout(&window);
    QPushButton* ringed = button(QStringLiteral("ringed"));
    auto* blank = new QWidget;
    blank->setObjectName(QStringLiteral("blank"));
    blank->setFocusPolicy(Qt::StrongFocus);
    blank->setFixedSize(40, 20);
    auto* plain = new QPushButton(QStringLiteral("plain"));
    plain->setObjectName(QStringLiteral("plain"));
    for (QWidget* part : {static_cast<QWidget*>(ringed), blank, static_cast<QWidget*>(plain)}) row->addWidget(part);
    window.show();
    const test::FocusWalk walk = test::walkTabOrder(&window, ringed);
    ASSERT_EQ(walk.faults.size(), 2) << walk.report();
    EXPECT_TRUE(walk.faults[0].startsWith(QStringLiteral("blank: its focus shows nothing"))) << walk.report();
    EXPECT_TRUE(walk.faults[1].startsWith(QStringLiteral("plain \"plain\": its focus shows no focus ring")))
        << walk.report();
}

// A control turned off while it has the focus (its action running) keeps it waiting: no other
// control takes it, so a key pressed meanwhile does nothing, and the control has it back when it
// is on again; Tab meanwhile goes on from its place, and after such a move it stays where the
// person put it.
TEST(FocusOrderTest, AControlTurnedOffWhileFocusedHasTheFocusBackWhenOn) {
    test::ReadingOrderHost window;
    auto* row = new QHBoxLayout(&window);
    QPushButton* before = button(QStringLiteral("before"));
    QPushButton* running = button(QStringLiteral("running"));
    QPushButton* after = button(QStringLiteral("after"));
    int pressed = 0;
    QObject::connect(after, &QPushButton::clicked, [&pressed] { ++pressed; });
    for (QPushButton* part : {before, running, after}) row->addWidget(part);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    running->setFocus(Qt::TabFocusReason);
    running->setEnabled(false);
    QWidget* waiting = QApplication::focusWidget();
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting == before || waiting == after) << waiting->objectName().toStdString();
    QTest::keyClick(waiting, Qt::Key_Space);
    EXPECT_EQ(pressed, 0);
    running->setEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), running);

    running->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    running->setEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// The pixels of `window` around `widget` in the accent colour of the ring, drawn with it.
int ringColouredPixels(QWidget* window, const QWidget* widget) {
    const QImage image = window->grab(QRect(widget->mapTo(window, QPoint()), widget->size())).toImage();
    const QColor ring = viewParts::accent(window->palette());
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green()) +
                    std::abs(pixel.blue() - ring.blue()) < 30)
                ++count;
        }
    return count;
}

// Under the program's style every control reached by Tab shows the ring (also one whose maker
// gave it a shape of its own, and a multi-line text, whose caret alone is easily missed), a
// list its focused row, and a tab bar its focused tab, where the built-in style tints it
// faintly; a one-line text field keeps its own frame.
TEST(FocusOrderTest, TheProgramsStyleGivesEveryStopTheRingInEitherAppearance) {
    for (const auto& [appearance, palette] :
         {std::pair{"light", QApplication::palette()}, std::pair{"dark", test::darkPalette()}}) {
        SCOPED_TRACE(appearance);
        const test::ProgramLook look(palette);
        test::ReadingOrderHost window;
        auto* column = new QVBoxLayout(&window);
        auto* push = new QPushButton(QStringLiteral("저장"));
        auto* tool = new QToolButton;
        tool->setText(QStringLiteral("☆"));
        tool->setAutoRaise(true);
        auto* rounded = new QPushButton(QStringLiteral("둥근 버튼"));
        viewParts::showsFocusRing(rounded, 12);
        auto* picker = new QComboBox;
        picker->addItems({QStringLiteral("개역한글"), QStringLiteral("새번역")});
        auto* box = new QCheckBox(QStringLiteral("표시"));
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("전체 도구"), QStringLiteral("즐겨찾기")});
        auto* field = new QLineEdit;
        auto* tabs = new QTabBar;
        tabs->setDocumentMode(true);
        for (const QString& title : {QStringLiteral("전문"), QStringLiteral("검색"), QStringLiteral("보관함")})
            tabs->addTab(title);
        auto* text = new QPlainTextEdit(QStringLiteral("태초에 하나님이 천지를 창조하시니라"));
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        for (QWidget* part : {static_cast<QWidget*>(push), static_cast<QWidget*>(tool),
                              static_cast<QWidget*>(rounded), static_cast<QWidget*>(picker),
                              static_cast<QWidget*>(box), static_cast<QWidget*>(list), static_cast<QWidget*>(field),
                              static_cast<QWidget*>(tabs), static_cast<QWidget*>(text)})
            column->addWidget(part);
        window.show();
        test::FocusWalkOptions options;
        if (const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES"); !folder.isEmpty())
            options.picturesPrefix = folder + QStringLiteral("/focus-style-") + QString::fromLatin1(appearance);
        const test::FocusWalk walk = test::walkTabOrder(&window, push, options);
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
        EXPECT_EQ(walk.stops.size(), 9) << walk.report();
        EXPECT_TRUE(viewParts::hasFocusRing(tool));
        EXPECT_TRUE(viewParts::hasFocusRing(text));
        EXPECT_FALSE(viewParts::hasFocusRing(list));
        EXPECT_FALSE(viewParts::hasFocusRing(field));
        // The tab bar's ring is the style's own drawing, in the ring's colour.
        tabs->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const int focused = ringColouredPixels(&window, tabs);
        tabs->clearFocus();
        QCoreApplication::processEvents();
        EXPECT_GT(focused, 40);
        EXPECT_EQ(ringColouredPixels(&window, tabs), 0);
    }
}

// A tool button with the ring shows its focus by the ring alone: the built-in style's square
// inside it (the "⋯" of every folder and card) is not drawn; one without the ring keeps it.
TEST(FocusOrderTest, AControlWithTheRingGetsNoSecondFocusMarkInside) {
    const test::ProgramLook look(QApplication::palette());
    QWidget window;
    auto* ringed = new QToolButton(&window);
    auto* plain = new QToolButton(&window);
    viewParts::showsFocusRing(ringed, 6);
    ASSERT_TRUE(viewParts::hasFocusRing(ringed));
    ASSERT_FALSE(viewParts::hasFocusRing(plain));
    const auto markPixels = [](QToolButton* button) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionFocusRect option;
        option.initFrom(button);
        option.rect = QRect(4, 4, 32, 32);
        option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, button);
        painter.end();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) ++painted;
        return painted;
    };
    EXPECT_EQ(markPixels(ringed), 0);
    EXPECT_GT(markPixels(plain), 0);
}

}  // namespace
}  // namespace vm
