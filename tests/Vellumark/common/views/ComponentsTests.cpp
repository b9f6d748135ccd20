#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAbstractScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VLDeferredFontFamilyPicker.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "tests/support/QtPrinters.h"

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

}  // namespace
}  // namespace vm
