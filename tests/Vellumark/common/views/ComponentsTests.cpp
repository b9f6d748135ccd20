#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/DragAndDrop.h"
#include "Vellumark/common/views/PresentedDialogs.h"
#include "Vellumark/common/views/SheetFrame.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VLDeferredFontFamilyPicker.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "platform/simulated/SimulatedPagesWindow.h"
#include "tests/support/FocusWalk.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

TEST(VellumarkDesignTest, AliasesMatchInEitherAppearance) {
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Mid, QColor(90, 90, 90));
    for (const QPalette& palette : {QPalette(), dark}) {
        EXPECT_EQ(VellumarkDesign::panel(palette), VellumarkDesign::surface(palette));
        EXPECT_EQ(VellumarkDesign::line(palette), VellumarkDesign::border(palette));
        EXPECT_NEAR(VellumarkDesign::border(palette).alphaF(), 0.45 * palette.color(QPalette::Mid).alphaF(),
                    0.01);
    }
}

TEST(VLSearchFieldTest, ClearButtonOnlyWhileThereIsText) {
    VLSearchField field(QStringLiteral("템플릿 검색"));
    field.show();
    EXPECT_EQ(field.field()->placeholderText(), QStringLiteral("템플릿 검색"));
    EXPECT_FALSE(field.clearButton()->isVisible());
    QTest::keyClicks(field.field(), QStringLiteral("a"));
    EXPECT_TRUE(field.clearButton()->isVisible());
    EXPECT_EQ(field.clearButton()->accessibleName(), QStringLiteral("검색어 지우기"));
    QSignalSpy spy(&field, &VLSearchField::textChanged);
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(field.text(), QString());
    EXPECT_FALSE(field.clearButton()->isVisible());
    EXPECT_EQ(spy.count(), 1);
}

// A label's colour holds wherever it is placed: inside a scroll area's viewport a label draws
// with the text colour of the base, not the window's.
TEST(ViewPartsTest, ATintedLabelKeepsItsColourInsideAScrollArea) {
    QAbstractScrollArea area;
    for (QLabel* tinted : {viewParts::label(QStringLiteral("교체"), QFont(), [](const QPalette&) { return Qt::red; }),
                           viewParts::oneLineLabel(QStringLiteral("교체"), QFont(),
                                                   [](const QPalette&) { return Qt::red; })}) {
        tinted->setParent(area.viewport());
        EXPECT_EQ(tinted->foregroundRole(), QPalette::Text);
        EXPECT_EQ(tinted->palette().color(tinted->foregroundRole()), QColor(Qt::red));
    }
}

// A prominent button is filled with its colour as it is, in either appearance, so that on or off
// reads at a glance: off, it is the faded colour; on, the accent itself, as no built-in paleness
// lightens it towards the faded one.
TEST(ViewPartsTest, AProminentButtonIsDrawnInItsColourAndFadedOnlyWhenOff) {
    for (const auto& [appearance, palette] :
         {std::pair{"light", QApplication::palette()}, std::pair{"dark", test::darkPalette()}}) {
        SCOPED_TRACE(appearance);
        const test::ProgramLook look(palette);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QPushButton* on = viewParts::prominentButton(QStringLiteral("Pages에 입력"));
        QPushButton* off = viewParts::prominentButton(QStringLiteral("Pages에 입력"));
        off->setEnabled(false);
        row->addWidget(on);
        row->addWidget(off);
        window.show();
        const auto fill = [&window](const QPushButton* button) {
            return window.grab(QRect(button->mapTo(&window, QPoint(3, button->height() / 2)), QSize(1, 1)))
                .toImage()
                .pixelColor(0, 0);
        };
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        EXPECT_LT(distance(fill(on), viewParts::accent(on->palette())), 12) << fill(on).name().toStdString();
        EXPECT_LT(distance(fill(off), off->palette().color(QPalette::Disabled, QPalette::Button)), 12)
            << fill(off).name().toStdString();
        EXPECT_GT(distance(fill(on), fill(off)), 150);
    }
}

TEST(VLSettingsCardTest, BorderStrengthFollowsContrast) {
    VLSettingsCard card(new QWidget);
    EXPECT_EQ(card.borderOpacity(), 0.25);
    card.setIncreasedContrast(true);
    EXPECT_EQ(card.borderOpacity(), 0.5);
}

TEST(VLDeferredSettingsCardTest, BuildsAccessoryAndDetailsOnlyWhenShown) {
    int built = 0;
    auto builder = [&built] {
        ++built;
        return new QWidget;
    };
    VLDeferredSettingsCard card(QStringLiteral("AI"), QStringLiteral("설명"), builder, builder);
    EXPECT_EQ(built, 0);
    card.show();
    EXPECT_EQ(built, 2);
    card.hide();
    card.show();
    EXPECT_EQ(built, 2);
}

// A column's header named to read first: its stops come before those of the sidebar beside
// the column, the rest follow in their order, each once; a part that went away is left out.
TEST(TabStopsTest, PartsNamedToReadFirstComeFirstAndOnce) {
    QWidget window;
    auto* frame = new QHBoxLayout(&window);
    auto* sidebar = new QWidget;
    auto* sideColumn = new QVBoxLayout(sidebar);
    auto* scopes = new QPushButton(QStringLiteral("전체"));
    auto* newFolder = new QPushButton(QStringLiteral("새 폴더"));
    sideColumn->addWidget(scopes);
    sideColumn->addWidget(newFolder);
    auto* main = new QWidget;
    auto* mainColumn = new QVBoxLayout(main);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    auto* save = new QPushButton(QStringLiteral("선택 영역 저장"));
    headerRow->addWidget(save);
    auto* search = new QLineEdit;
    auto* card = new QPushButton(QStringLiteral("인사"));
    mainColumn->addWidget(header);
    mainColumn->addWidget(search);
    mainColumn->addWidget(card);
    frame->addWidget(sidebar);
    frame->addWidget(main);

    EXPECT_EQ(viewParts::tabStops(&window), (QList<QWidget*>{scopes, newFolder, save, search, card}));
    viewParts::readFirst(&window, {header});
    EXPECT_EQ(viewParts::tabStops(&window), (QList<QWidget*>{save, scopes, newFolder, search, card}));
    delete header;
    EXPECT_EQ(viewParts::tabStops(&window), (QList<QWidget*>{scopes, newFolder, search, card}));
}

// A list of check boxes is one Tab stop: the arrows move through it, Space toggles, and each
// box stays a check box to assistive technology.
TEST(VLCheckListTest, OneTabStopThatTheArrowsMoveThrough) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("앞"));
    auto* list = new VLCheckList(5);
    QStringList names{QStringLiteral("성탄절"), QStringLiteral("부활절"), QStringLiteral("성령강림절"),
                      QStringLiteral("추수감사절")};
    for (const QString& name : names) {
        auto* box = new QCheckBox(name);
        box->setObjectName(name);
        list->addBox(box);
    }
    list->boxes()[2]->setEnabled(false);
    auto* after = new QPushButton(QStringLiteral("뒤"));
    for (QWidget* part : {static_cast<QWidget*>(before), static_cast<QWidget*>(list), static_cast<QWidget*>(after)})
        column->addWidget(part);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QList<QCheckBox*>& boxes = list->boxes();

    // Tab enters at the first box and leaves after one stop.
    EXPECT_EQ(viewParts::tabStops(&window), (QList<QWidget*>{before, boxes[0], after}));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(boxes[0]->hasFocus());

    // The arrows pass over a disabled box and hold at the ends; Home and End jump.
    const struct {
        Qt::Key key;
        int focused;
    } moves[] = {{Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Right, 3}, {Qt::Key_Down, 3},
                 {Qt::Key_Left, 1}, {Qt::Key_End, 3}, {Qt::Key_Home, 0}, {Qt::Key_Down, 1}};
    for (const auto& move : moves) {
        QTest::keyClick(QApplication::focusWidget(), move.key);
        EXPECT_TRUE(boxes[move.focused]->hasFocus()) << move.key;
        EXPECT_EQ(list->tabStop(), boxes[move.focused]);
    }
    QTest::keyClick(boxes[1], Qt::Key_Space);
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_FALSE(boxes[0]->isChecked());
    QTest::keyClick(boxes[1], Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    // Coming back, Tab returns to the box last used.
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_TRUE(boxes[1]->hasFocus());
    EXPECT_EQ(viewParts::tabStops(&window), (QList<QWidget*>{before, boxes[1], after}));

    // Each box is read and toggled on its own, also the ones Tab does not stop at.
    QAccessibleInterface* third = QAccessible::queryAccessibleInterface(boxes[3]);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->role(), QAccessible::CheckBox);
    EXPECT_EQ(third->text(QAccessible::Name), QStringLiteral("추수감사절"));
    ASSERT_NE(third->actionInterface(), nullptr);
    third->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(boxes[3]->isChecked());
}

// A list taller than its scroll area: a box moved to with the arrows is scrolled into view.
TEST(VLCheckListTest, TheFocusedBoxIsScrolledIntoView) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* list = new VLCheckList(5);
    for (int i = 0; i < 30; ++i) list->addBox(new QCheckBox(QStringLiteral("기념일 %1").arg(i)));
    area.setWidget(list);
    area.resize(200, 120);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    list->boxes().first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list->boxes().first(), Qt::Key_End);
    QCheckBox* last = list->boxes().last();
    ASSERT_TRUE(last->hasFocus());
    const QRect shown(last->mapTo(area.viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(area.viewport()->rect().contains(shown)) << shown.y();
}

// Tab in a sheet follows the order its controls are laid out in, also for parts added after it
// opened; Return presses the default button while one shows, else the focused button.
class PresentedDialogKeys : public testing::Test {
protected:
    PresentedDialogKeys() : dialog(coordinator, QStringLiteral("sheet"), nullptr) {
        auto* column = new QVBoxLayout(&dialog);
        for (QPushButton* button : {&first, &second, &fallback}) {
            button->setAutoDefault(false);
            column->addWidget(button);
            QObject::connect(button, &QPushButton::clicked, [this, button] { pressed << button->text(); });
        }
        column->addWidget(&box);
    }

    PresentationCoordinator coordinator;
    PresentedDialog dialog;
    QPushButton first{QStringLiteral("first")};
    QPushButton second{QStringLiteral("second")};
    QPushButton fallback{QStringLiteral("default")};
    QCheckBox box{QStringLiteral("box")};
    QStringList pressed;
};

TEST_F(PresentedDialogKeys, TabFollowsTheLaidOutOrderAndStartsAtTheFirstControl) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // A part added later, in the middle: Qt's own chain would put it last.
    auto* late = new QPushButton(QStringLiteral("late"));
    static_cast<QVBoxLayout*>(dialog.layout())->insertWidget(1, late);
    late->show();
    EXPECT_TRUE(first.hasFocus());
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        return qobject_cast<QAbstractButton*>(QApplication::focusWidget())->text();
    };
    QStringList order;
    for (int presses = 0; presses < 5; ++presses) order << press(Qt::Key_Tab);
    // The order they are laid out in, round at the end.
    EXPECT_EQ(order, (QStringList{"late", "second", "default", "box", "first"}));
    EXPECT_EQ(press(Qt::Key_Backtab), QStringLiteral("box"));
}

TEST_F(PresentedDialogKeys, ReturnPressesTheDefaultOrTheFocusedButtonNeverAHiddenOne) {
    const struct {
        const char* name;
        bool hasDefault;
        bool defaultShown;
        bool focusBox;
        QStringList pressed;
    } cases[] = {
        {"no default: the focused button", false, true, false, {"second"}},
        {"a shown default wins over the focus", true, true, false, {"default"}},
        {"a hidden default is no default", true, false, false, {"second"}},
        {"a focused check box is not pressed", false, true, true, {}},
    };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pressed.clear();
        fallback.setDefault(c.hasDefault);
        fallback.setVisible(c.defaultShown);
        QWidget* focus = c.focusBox ? static_cast<QWidget*>(&box) : static_cast<QWidget*>(&second);
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed, c.pressed + c.pressed);
        EXPECT_FALSE(box.isChecked());
    }
}

// Font picker

class FontPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is the person's locale's; numbers compare by value.
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
        VLDeferredFontFamilyPicker::setFamilySource([this] {
            ++asked;
            return QStringList{QStringLiteral("Noto Serif"), QStringLiteral("font 10"),
                               QStringLiteral("Font 9"), QStringLiteral("Alpha")};
        });
    }
    void TearDown() override {
        VLDeferredFontFamilyPicker::setFamilySource(nullptr);
        QLocale::setDefault(QLocale::system());
    }

    static QStringList titles(const QComboBox& box) {
        QStringList list;
        for (int i = 0; i < box.count(); ++i) list << box.itemText(i);
        return list;
    }
    static void open(VLDeferredFontFamilyPicker& picker) {
        picker.showPopup();
        picker.hidePopup();
    }

    int asked = 0;
};

TEST_F(FontPickerTest, HoldsOnlyTheCurrentChoiceUntilOpened) {
    VLDeferredFontFamilyPicker picker(QString(), QStringLiteral("글꼴"), QStringLiteral("font-picker"));
    EXPECT_EQ(titles(picker), QStringList{QStringLiteral("기본 글꼴")});
    EXPECT_EQ(asked, 0);
    open(picker);
    EXPECT_EQ(titles(picker),
              (QStringList{QStringLiteral("기본 글꼴"), QStringLiteral("Alpha"), QStringLiteral("Font 9"),
                           QStringLiteral("font 10"), QStringLiteral("Noto Serif")}));
    EXPECT_EQ(picker.currentText(), QStringLiteral("기본 글꼴"));
}

TEST_F(FontPickerTest, MissingFamilyHeadsTheListAndDefaultFollows) {
    VLDeferredFontFamilyPicker picker(QStringLiteral("Gone Sans"), QStringLiteral("글꼴"),
                                      QStringLiteral("p"));
    EXPECT_EQ(picker.currentText(), QStringLiteral("Gone Sans"));
    open(picker);
    EXPECT_EQ(titles(picker).mid(0, 2),
              (QStringList{QStringLiteral("Gone Sans"), QStringLiteral("기본 글꼴")}));
    EXPECT_EQ(picker.currentIndex(), 0);
}

TEST_F(FontPickerTest, ChoosingWritesTheValueAndOutsideChangesReselect) {
    VLDeferredFontFamilyPicker picker(QStringLiteral("Alpha"), QStringLiteral("글꼴"), QStringLiteral("p"));
    open(picker);
    QSignalSpy spy(&picker, &VLDeferredFontFamilyPicker::selectionChosen);
    Q_EMIT picker.activated(picker.findText(QStringLiteral("기본 글꼴")));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString());

    const int count = picker.count();
    picker.setSelection(QStringLiteral("Noto Serif"));
    EXPECT_EQ(picker.currentText(), QStringLiteral("Noto Serif"));
    EXPECT_EQ(picker.count(), count);
    picker.setSelection(QStringLiteral("Set Elsewhere"));
    EXPECT_EQ(picker.count(), count + 1);
    EXPECT_EQ(picker.itemText(count), QStringLiteral("Set Elsewhere"));
    EXPECT_EQ(picker.currentIndex(), count);
}

TEST_F(FontPickerTest, FamilyListIsBuiltOncePerProcess) {
    VLDeferredFontFamilyPicker first(QString(), QStringLiteral("a"), QStringLiteral("a"));
    VLDeferredFontFamilyPicker second(QString(), QStringLiteral("b"), QStringLiteral("b"));
    open(first);
    open(first);
    open(second);
    EXPECT_EQ(asked, 1);
}

// Status bar

// The frame in a room of a window at (100, 50), 1120 wide, whose header ends at row 170 and
// whose status bar starts at row 800 (630 rows clear between them, 680 to the window's foot).
TEST(SheetFrameTest, ASheetKeepsItsSizeWhereItFitsAndCoversTheStatusBarOnlyAsItMust) {
    using viewParts::SheetRoom;
    const SheetRoom room{QRect(100, 50, 1120, 800), 170, 800};
    const struct {
        const char* name;
        SheetRoom room;
        QSize ideal, minimum;
        QRect frame;
    } cases[] = {
        // clang-format off
        {"room for the ideal: centred between the header and the status bar",
         room, {620, 560}, {620, 560}, {350, 205, 620, 560}},
        {"less room than the ideal: the height that is clear",
         room, {960, 660}, {820, 560}, {180, 170, 960, 630}},
        {"a fixed size that can scroll: the clear height",
         room, {760, 700}, {760, 200}, {280, 170, 760, 630}},
        {"a minimum taller than the clear room: below the header, over the status bar by what it must",
         room, {800, 660}, {800, 650}, {260, 170, 800, 650}},
        {"a minimum taller than the window's room: no further than the window's foot",
         room, {800, 720}, {800, 700}, {260, 170, 800, 680}},
        {"a window narrower than the ideal: its width",
         {QRect(0, 0, 900, 800), 100, 760}, {960, 500}, {820, 400}, {0, 180, 900, 500}},
        {"never narrower than the minimum",
         {QRect(0, 0, 800, 800), 100, 760}, {960, 500}, {820, 400}, {-10, 180, 820, 500}},
        // A 1366 × 768 screen holds a window of 800 rows only in part: the sheet stays below the
        // header and inside the part on the screen.
        {"a window cut by its screen",
         {QRect(120, 28, 1120, 740), 150, 900}, {760, 700}, {760, 200}, {300, 150, 760, 618}},
        {"a window without a header or a status bar: centred",
         {QRect(0, 0, 1000, 800), 0, 800}, {400, 200}, {400, 200}, {300, 300, 400, 200}},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(viewParts::sheetFrame(c.room, c.ideal, c.minimum), c.frame) << c.name;
}

// A sheet's shadow lies on the window around the sheet and nowhere else, and goes with it: the
// window beneath was painted again whole each time a sheet came, went or moved.
TEST(SheetFrameTest, TheShadowCoversOnlyTheRingAroundTheSheetAndFollowsIt) {
    QWidget window;
    window.resize(1120, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sheet = new QDialog(&window);
    sheet->setFixedSize(300, 130);
    viewParts::placeSheet(sheet);
    sheet->show();
    QCoreApplication::processEvents();
    auto* shadow = window.findChild<QWidget*>(QStringLiteral("sheetShadow"));
    ASSERT_NE(shadow, nullptr);
    const auto frameInWindow = [&] {
        return QRect(window.mapFromGlobal(sheet->frameGeometry().topLeft()), sheet->frameGeometry().size());
    };
    const auto ring = [&] { return frameInWindow().adjusted(-18, -18, 18, 22).intersected(window.rect()); };
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry(), ring());

    // Still drawn where it lies: darker just outside the sheet than far from it.
    const QImage picture = window.grab().toImage();
    const QRect frame = frameInWindow();
    const QPoint near(frame.left() - 3, frame.center().y()), far(10, window.height() - 10);
    EXPECT_LT(picture.pixelColor(near).lightness(), picture.pixelColor(far).lightness());

    sheet->move(sheet->pos() + QPoint(40, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(shadow->geometry(), ring());
    sheet->hide();
    EXPECT_FALSE(shadow->isVisible());
}

TEST(WorkspaceStatusBarTest, ActivityMarkFollowsBusyFlagsThenStatus) {
    const struct {
        const char* status;
        bool aiRunning;
        const char* mark;
    } cases[] = {
        {"✅ 템플릿을 저장했습니다.", false, "info.circle"},
        {"❌ 내보내기 실패: 권한 없음", false, "exclamationmark.circle.fill"},
        {"두 항목 중 ❌ 하나 실패", false, "exclamationmark.circle.fill"},
        {"❌ 요청 실패", true, "busy"},
    };
    for (const auto& c : cases) {
        StatusLine status;
        BusyFlags busy;
        WorkspaceStatusBar bar(status, busy);
        status.setStatus(QString::fromUtf8(c.status));
        busy.setIsAIRunning(c.aiRunning);
        EXPECT_EQ(bar.activityMark(), QString::fromLatin1(c.mark)) << c.status;
        // The message stays visible beside the busy mark.
        EXPECT_EQ(bar.statusText()->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(bar.statusText()->accessibleName(),
                  QStringLiteral("작업 상태: ") + QString::fromUtf8(c.status));
    }
}

// A failure stays readable until the person acts again: a progress line of work started
// before it shows with the failure under it; an outcome, or a line after a key pressed in the
// window, takes its place. A key pressed in a sheet over the window goes on with that sheet. A
// failure whose cause has ended goes from under the line, and only that failure.
TEST(WorkspaceStatusBarTest, AFailureStaysUnderALaterProgressLineUntilThePersonActs) {
    static const QString kFailure = QStringLiteral("❌ Pages의 현재 문서와 본문 선택 영역을 확인하지 못했습니다.");
    static const QString kProgress = QStringLiteral("가져오기 영향을 확인해 주세요.");
    static const QString kLater = QStringLiteral("불러오는 중…");
    enum class Act { none, keyInWindow, keyInSheet };
    const struct {
        const char* name;
        Act act;
        QStringList after;  // written after the failure (and the act)
        QString shown;
        bool failureMark;
        QString ended = {};  // a failure whose cause ends after those lines
    } cases[] = {
        {"progress", Act::none, {kProgress}, kProgress + u'\n' + kFailure, true},
        {"two progress lines", Act::none, {kProgress, kLater}, kLater + u'\n' + kFailure, true},
        {"then a success", Act::none, {kProgress, QStringLiteral("✅ 가져왔습니다.")}, QStringLiteral("✅ 가져왔습니다."),
         false},
        {"then a warning", Act::none, {QStringLiteral("⚠️ 일부만")}, QStringLiteral("⚠️ 일부만"), false},
        {"the ready line takes it back", Act::none, {StatusLine::kInitial}, StatusLine::kInitial, false},
        {"a new failure", Act::none, {QStringLiteral("❌ 다른 실패"), kProgress},
         kProgress + QStringLiteral("\n❌ 다른 실패"), true},
        {"key in the window", Act::keyInWindow, {kProgress}, kProgress, false},
        {"key in a sheet", Act::keyInSheet, {kProgress}, kProgress + u'\n' + kFailure, true},
        {"its cause ends", Act::none, {kProgress}, kProgress, false, kFailure},
        {"another failure's cause ends", Act::none, {kProgress}, kProgress + u'\n' + kFailure, true,
         QStringLiteral("❌ 다른 실패")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusLine status;
        BusyFlags busy;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new WorkspaceStatusBar(status, busy);
        layout->addWidget(bar);
        window.show();
        status.setStatus(kFailure);
        if (c.act == Act::keyInWindow) QTest::keyClick(bar->settingsButton(), Qt::Key_Tab);
        if (c.act == Act::keyInSheet) {
            QDialog sheet(&window);
            sheet.setWindowModality(Qt::WindowModal);
            auto* field = new QLineEdit(&sheet);
            sheet.show();
            QTest::keyClick(field, Qt::Key_A);
            for (const QString& line : c.after) status.setStatus(line);
        } else {
            for (const QString& line : c.after) status.setStatus(line);
        }
        if (!c.ended.isEmpty()) status.endFailure(c.ended);
        EXPECT_EQ(bar->shownText(), c.shown);
        EXPECT_EQ(bar->statusText()->text(), c.shown);
        EXPECT_EQ(bar->statusText()->accessibleName(), QStringLiteral("작업 상태: ") + c.shown);
        EXPECT_EQ(bar->activityMark(),
                  c.failureMark ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("info.circle"));
        // The line written stays the status itself.
        EXPECT_EQ(status.status(), c.after.last());
    }
}

TEST(WorkspaceStatusBarTest, PermissionAndSettingsButtonsOpenSettings) {
    StatusLine status;
    BusyFlags busy;
    WorkspaceStatusBar bar(status, busy);
    int opened = 0;
    bar.setOpenSettings([&opened] { ++opened; });
    EXPECT_EQ(bar.permissionButton()->text(), QStringLiteral("접근성 설정 필요"));
    bar.setAccessibilityTrusted(true);
    EXPECT_EQ(bar.permissionButton()->text(), QStringLiteral("접근성 허용됨"));
    bar.permissionButton()->click();
    bar.settingsButton()->click();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(bar.settingsButton()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

TEST(TestBuildBadgeTest, ShowsVersionOrOnePointZero) {
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(TestBuildBadge().text(), QStringLiteral("v1.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
    EXPECT_EQ(TestBuildBadge().text(), QStringLiteral("v2.3"));
    QCoreApplication::setApplicationVersion(saved);
}

// A handle's payload is offered under the program's own type alone: the stand-in's text refuses
// it, so a template never lands in the sermon as its identifiers, while the program's own drop
// targets read it as they read dropped text. A picture goes to the stand-in alone, as to a word
// processor.
TEST(DragPayloadTest, OnlyTheProgramTakesItsOwnPayloads) {
    const QString payload = QStringLiteral("template|2C6C1F43-3B53-4A7B-9B49-4A5F7A1F2E10|"
                                           "8D1B5E58-0A0E-4E0C-8E07-3A3C7E2D9F21");
    std::unique_ptr<QMimeData> offered(dragPayloadData(payload));
    EXPECT_EQ(offered->formats(), QStringList{kDragPayloadMimeType});
    EXPECT_FALSE(offered->hasText());

    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("아무 글"));
    auto picture = std::make_unique<QMimeData>();
    picture->setData(QStringLiteral("image/png"), "png");
    struct Case {
        const char* name;
        const QMimeData* data;
        bool standInTakes;
        std::optional<QString> programReads;  // none: the program's targets refuse it
    } cases[] = {
        {"a handle's payload", offered.get(), false, payload},
        {"text from elsewhere", text.get(), true, QStringLiteral("아무 글")},
        {"a picture", picture.get(), true, std::nullopt},
    };

    test::TestServices s;
    SimulatedPagesWindow standIn(s.pages(), s.desktop());
    standIn.show();
    QWidget* standInText = standIn.editor()->viewport();
    QWidget target;
    std::optional<QString> taken;
    acceptTextDrops(&target, [&taken](const std::optional<QString>& dropped) {
        taken = dropped;
        return dropped.has_value();
    });
    const auto enters = [](QWidget* widget, const QMimeData* data) {
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(widget, &enter);
        return enter.isAccepted();
    };
    const auto drops = [](QWidget* widget, const QMimeData* data) {
        QDropEvent drop(QPointF(4, 4), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(widget, &drop);
        return drop.isAccepted();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enters(standInText, c.data), c.standInTakes) << c.name;
        // The drag goes on to the program's target, leaving the stand-in.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(standInText, &leave);
        EXPECT_EQ(droppedPayload(c.data), c.programReads) << c.name;
        EXPECT_EQ(enters(&target, c.data), c.programReads.has_value()) << c.name;
        taken.reset();
        EXPECT_EQ(drops(&target, c.data), c.programReads.has_value()) << c.name;
        EXPECT_EQ(taken, c.programReads) << c.name;
    }
    // Dropped anyway, the payload writes nothing into the document.
    EXPECT_FALSE(drops(standInText, offered.get()));
    EXPECT_EQ(s.pages().text(), QString());
}

}  // namespace
}  // namespace vm
