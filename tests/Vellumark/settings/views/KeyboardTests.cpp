#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/settings/views/AppSettingsView.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/settings/views/SettingsViewParts.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"
#include "tests/Vellumark/calendar/views/ViewPictures.h"
#include "tests/Vellumark/settings/SettingsScene.h"
#include "tests/support/OnScreen.h"

namespace vm {
namespace {

// The keyboard alone: every shared control shows its focus, Tab reaches every card of the
// settings sheet, and Return presses what it should.

QPalette darkPalette() {
    QPalette palette = QApplication::style()->standardPalette();
    const QColor window(40, 40, 42), text(235, 235, 235);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(58, 58, 61));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Mid, QColor(90, 90, 94));
    return palette;
}

// Whether a focus ring shows around `control`.
bool ringShowsAround(const QWidget* control) {
    const QRect bounds(control->mapToGlobal(QPoint(0, 0)), control->size());
    for (const QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() != QLatin1String("focusRing") || !widget->isVisible()) continue;
        const QRect ring(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        if (ring.contains(bounds) && ring != bounds) return true;
    }
    return false;
}

// A control as a screen holds it: `placed` goes into the window, `focused` takes the focus.
struct Control {
    QWidget* placed;
    QWidget* focused;
};

// A segment of a two-segment picker whose first segment is chosen.
Control segmentOfPicker(int index) {
    auto* picker = new settingsViews::SegmentedPicker({QStringLiteral("중요 기념일"), QStringLiteral("전체 기념일")},
                                                      QStringLiteral("표시할 기념일"));
    picker->setSelected(0);
    return Control{picker, picker->segment(index)};
}

TEST(FocusRingTest, EverySharedControlLooksDifferentWhenFocusedInEitherAppearance) {
    const struct {
        const char* name;
        std::function<Control()> make;
        // The ring lies around the control; the search field outlines itself instead.
        bool ringOutside;
    } controls[] = {
        {"prominent-button",
         [] {
             QPushButton* b = viewParts::prominentButton(QStringLiteral("시작하기"), QStringLiteral("b"));
             return Control{b, b};
         },
         true},
        {"plain-button",
         [] {
             QPushButton* b = viewParts::plainButton(QStringLiteral("다시 확인"), QStringLiteral("b"),
                                                     QStringLiteral("arrow.clockwise"));
             return Control{b, b};
         },
         true},
        {"settings-button",
         [] {
             QPushButton* b = settingsViews::symbolButton(QStringLiteral("기록 지우기"), QString(), QStringLiteral("b"));
             return Control{b, b};
         },
         true},
        {"menu-button",
         [] {
             QMenu* menu = nullptr;
             QToolButton* b = viewParts::ellipsisMenuButton(QStringLiteral("b"), QStringLiteral("관리"), &menu);
             return Control{b, b};
         },
         true},
        {"chosen-segment", [] { return segmentOfPicker(0); }, true},
        {"other-segment", [] { return segmentOfPicker(1); }, true},
        {"check-list-box",
         [] {
             auto* list = new VLCheckList(5);
             list->addBox(new QCheckBox(QStringLiteral("성탄절")));
             list->addBox(new QCheckBox(QStringLiteral("부활절")));
             return Control{list, list->boxes().first()};
         },
         true},
        {"search-field",
         [] {
             auto* field = new VLSearchField(QStringLiteral("모든 폴더의 도구 검색"));
             field->setMinimumWidth(220);
             return Control{field, field->field()};
         },
         false},
    };
    const QPalette saved = QApplication::palette();
    for (const auto& [appearance, palette] : {std::pair{"light", saved}, std::pair{"dark", darkPalette()}}) {
        // The helpers read the palette when they make a control, as at the program's start.
        QApplication::setPalette(palette);
        for (const auto& row : controls) {
            SCOPED_TRACE(std::string(appearance) + " " + row.name);
            QWidget window;
            auto* layout = new QHBoxLayout(&window);
            layout->setContentsMargins(16, 16, 16, 16);
            // Somewhere to leave the focus that draws nothing.
            auto* elsewhere = new QWidget;
            elsewhere->setFocusPolicy(Qt::StrongFocus);
            elsewhere->setFixedSize(1, 1);
            const Control control = row.make();
            layout->addWidget(elsewhere);
            layout->addWidget(control.placed);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

            elsewhere->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QImage unfocused = window.grab().toImage();
            control.focused->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control.focused->hasFocus());
            QCoreApplication::processEvents();
            const QImage focused = window.grab().toImage();
            test::keepPicture(window, QStringLiteral("focus-%1-%2").arg(appearance, row.name));

            EXPECT_NE(focused, unfocused);
            if (row.ringOutside) {
                // Just below the control, halfway along, the ring is drawn.
                const QRect bounds(control.focused->mapTo(&window, QPoint(0, 0)), control.focused->size());
                const QPoint outside(bounds.center().x(), bounds.bottom() + 3);
                const qreal ratio = focused.devicePixelRatio();
                const QPoint pixel(qRound(outside.x() * ratio), qRound(outside.y() * ratio));
                EXPECT_NE(focused.pixel(pixel), unfocused.pixel(pixel));
            }
        }
    }
    QApplication::setPalette(saved);
}

// --- The settings sheet ---------------------------------------------------------------------------

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The sheets over a host window, with a calendar whose observance checklist is long.
class SettingsKeyboard : public testing::Test {
protected:
    SettingsKeyboard() {
        const QByteArray calendarBytes = test::CalendarFixtureBuilder().build().encode();
        write(m_dir.filePath(QStringLiteral("calendar-2026.json")), calendarBytes);
        write(m_dir.filePath(QStringLiteral("integrity.json")), test::CalendarFixtureBuilder::integrityFor(calendarBytes));
        calendar = std::make_unique<PagesChurchCalendar>(
            PagesChurchCalendar::Folders{m_dir.filePath(QStringLiteral("support")), m_dir.path()}, scene.t.clock(),
            scene.t.queue());
        scene.churchCalendar = calendar.get();
        host.resize(1120, 800);
        presentations = std::make_unique<SettingsPresentations>(coordinator, scene.controller, &host);
        test::showOnScreen(host);
    }

    QDialog* open(const QString& field) {
        if (field == SettingsPresentations::kAppSettings)
            scene.shell.setShowAppSettings(true);
        else
            scene.shell.setShowOnboarding(true);
        QDialog* sheet = presentations->dialog(field);
        EXPECT_TRUE(sheet && QTest::qWaitForWindowActive(sheet));
        QCoreApplication::processEvents();
        return sheet;
    }

    // The card (by its place in the list) that holds the focus; -1 outside the cards.
    static int focusedCard(const AppSettingsView* view) {
        const QWidget* focused = QApplication::focusWidget();
        for (int i = 0; i < view->cards().size(); ++i)
            if (focused && view->cards()[i]->isAncestorOf(focused)) return i;
        return -1;
    }

    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    QTemporaryDir m_dir;
    test::SettingsScene scene;
    std::unique_ptr<PagesChurchCalendar> calendar;
    QWidget host;
    PresentationCoordinator coordinator;
    std::unique_ptr<SettingsPresentations> presentations;
};

// From the first control the sheet opens on, Tab goes card by card down the list, the long
// observance checklist being one stop, and reaches the last card with controls in fewer than
// four presses a card; each control it stops at is scrolled into view.
TEST_F(SettingsKeyboard, TabReachesEveryCardInOrder) {
    ASSERT_GE(calendar->availableObservances().size(), 25);
    QDialog* sheet = open(SettingsPresentations::kAppSettings);
    auto* view = sheet->findChild<AppSettingsView*>();
    ASSERT_NE(view, nullptr);
    // The last card with controls is not built until it is reached.
    const auto atLastCard = [] {
        return QApplication::focusWidget()->objectName() == QLatin1String("toolLayoutResetButton");
    };
    EXPECT_EQ(QApplication::focusWidget(), sheet->findChild<QPushButton*>(QStringLiteral("permissionOpenButton")));

    QList<int> cardsVisited;
    int presses = 0;
    int checklistStops = 0;
    const int limit = int(view->cards().size()) * 4;
    while (presses < limit && !atLastCard()) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (cardsVisited.isEmpty() || cardsVisited.last() != focusedCard(view)) cardsVisited << focusedCard(view);
        if (qobject_cast<VLCheckList*>(focused->parentWidget())) ++checklistStops;
        const QWidget* viewport = view->cardArea()->viewport();
        ASSERT_TRUE(viewport->isAncestorOf(focused)) << focused->objectName().toStdString();
        const QRect shown(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << focused->objectName().toStdString();
        // Text fields show the focus by their own frame and caret.
        if (!qobject_cast<QLineEdit*>(focused)) {
            EXPECT_TRUE(ringShowsAround(focused)) << focused->objectName().toStdString();
        }
        press(Qt::Key_Tab);
        ++presses;
    }
    EXPECT_TRUE(atLastCard());
    EXPECT_LT(presses, limit);
    // Every card with a control, in the list's order (the pack card is the second).
    EXPECT_EQ(cardsVisited, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(focusedCard(view), 7);
    EXPECT_EQ(checklistStops, 1);
    test::keepPicture(*sheet, QStringLiteral("settings-tab-last-card"));

    // On past the cards to the footer, and round to the first card again.
    for (const char* name : {"copyDiagnosticsButton", "clearDiagnosticsButton", "settingsCloseButton",
                             "permissionOpenButton"}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
}

// Backwards from the footer, a card not built yet is built and entered at its last control.
TEST_F(SettingsKeyboard, ShiftTabEntersCardsNotBuiltYetFromTheEnd) {
    QDialog* sheet = open(SettingsPresentations::kAppSettings);
    auto* view = sheet->findChild<AppSettingsView*>();
    auto* style = qobject_cast<VLDeferredSettingsCard*>(view->cards()[6]);
    ASSERT_NE(style, nullptr);
    ASSERT_FALSE(style->isBuilt());
    sheet->findChild<QPushButton*>(QStringLiteral("copyDiagnosticsButton"))->setFocus(Qt::TabFocusReason);
    for (const char* name : {"toolLayoutResetButton", "sermonStyleResetButton", "sermonStyleRestoreButton"}) {
        press(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
    EXPECT_TRUE(style->isBuilt());
}

// In the observance checklist the arrows move and Space marks an observance as important.
TEST_F(SettingsKeyboard, TheChecklistIsWorkedWithArrowsAndSpace) {
    QDialog* sheet = open(SettingsPresentations::kAppSettings);
    auto* list = sheet->findChild<VLCheckList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->boxes().size(), 3);
    // The object names tests and tools know them by stay.
    const QString id = calendar->availableObservances()[2].id;
    EXPECT_EQ(list->boxes()[2]->objectName(), QStringLiteral("observance:") + id);
    const bool wasImportant = scene.calendarHeader.churchCalendarSettings().importantIDs.contains(id);

    list->tabStop()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), list->boxes()[2]);
    press(Qt::Key_Space);
    EXPECT_EQ(scene.calendarHeader.churchCalendarSettings().importantIDs.contains(id), !wasImportant);
    test::keepPicture(*sheet, QStringLiteral("settings-checklist-focus"));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("calendarRestoreDefaultsButton"));
}

// Return: in the settings sheet, which has no default action, it presses the focused button;
// in the onboarding sheet it starts, whatever has the focus.
TEST_F(SettingsKeyboard, ReturnPressesTheFocusedButtonOnlyWhereTheSheetHasNoDefault) {
    QDialog* settings = open(SettingsPresentations::kAppSettings);
    scene.trusted = false;
    settings->findChild<QPushButton*>(QStringLiteral("permissionRecheckButton"))->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_FALSE(scene.shell.isAccessibilityTrusted());
    auto* translation = settings->findChild<QCheckBox*>(QStringLiteral("referenceTranslationCheckbox"));
    ASSERT_NE(translation, nullptr);
    const bool checked = translation->isChecked();
    translation->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(translation->isChecked(), checked);
    press(Qt::Key_Escape);
    EXPECT_FALSE(scene.shell.showAppSettings());

    scene.trusted = true;
    QDialog* onboarding = open(SettingsPresentations::kOnboarding);
    ASSERT_TRUE(scene.shell.isAccessibilityTrusted());
    scene.trusted = false;
    auto* recheck = onboarding->findChild<QPushButton*>(QStringLiteral("onboardingRecheckButton"));
    ASSERT_NE(recheck, nullptr);
    recheck->setFocus(Qt::TabFocusReason);
    test::keepPicture(*onboarding, QStringLiteral("onboarding-recheck-focus"));
    press(Qt::Key_Return);
    EXPECT_FALSE(scene.shell.showOnboarding());
    // Not the focused re-check: the trust was not read again.
    EXPECT_TRUE(scene.shell.isAccessibilityTrusted());
}

}  // namespace
}  // namespace vm
