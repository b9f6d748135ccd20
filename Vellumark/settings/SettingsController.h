#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "DividaRazaderoRav/CCSettings.h"
#include "DividaRazaderoRav/CCSnapshot.h"
#include "Vellumark/calendar/CalendarHeaderState.h"
#include "Vellumark/common/ShellState.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/sermon/BibleDisplayState.h"
#include "Vellumark/sermon/SermonMaterialsState.h"
#include "Vellumark/sermon/SermonRecords.h"
#include "Vellumark/settings/SermonDefaultStyleSettings.h"
#include "Vellumark/settings/SettingsState.h"

namespace vm {

struct AppServices;
class BiblePackNotifications;
class FontIndex;
class PagesChurchCalendar;

// What the onboarding and settings sheets work on: the main view's slices, the services, and
// the main view's own operations that the cards call.
struct SettingsContext {
    ShellState& shell;
    SettingsState& settings;
    BibleDisplayState& display;
    CalendarHeaderState& calendarHeader;
    SermonMaterialsState& sermonMaterials;
    StatusLine& status;
    AppServices& services;
    // Every pack install of the window posts here.
    BiblePackNotifications& biblePackNotifications;
    // Where the default sermon font is looked up, as insertion looks it up.
    const FontIndex& fonts;

    // The Accessibility trust check, without prompting.
    std::function<bool()> checkAccessibilityTrust;
    // The window's church calendar; none before the view's loads made it.
    std::function<PagesChurchCalendar*()> churchCalendar;
    std::function<BibleTranslation()> headerBibleTranslation;
    std::function<void(BibleTranslation)> selectHeaderBibleTranslation;
    std::function<void()> refreshVisibleBiblePreviewAfterDisplaySettingChange;
    std::function<void()> resetEditingToolLayoutToStandard;
    // Opens this week's lectionary reading in the worship-materials preview; none while the
    // header reading is not there to do it.
    std::function<void()> previewChurchCalendarReading;
};

// The actions of the onboarding sheet and of the settings sheet's cards, and the texts they
// show that depend on state. No widgets; main thread only. Every change takes effect at once:
// there is no apply or cancel step.
class SettingsController {
public:
    // The permission.
    static inline const QString kOpenSettingsInstruction =
        QStringLiteral("손쉬운 사용에서 Vellumark를 허용한 뒤 앱으로 돌아오세요.");
    static inline const QString kSettingsAddressFailed =
        QStringLiteral("❌ 손쉬운 사용 설정 주소를 만들지 못했습니다.");
    static inline const QString kSettingsOpenFailed = QStringLiteral("❌ 시스템 설정을 열지 못했습니다.");
    // The diagnostics.
    static inline const QString kDiagnosticsCopied =
        QStringLiteral("문제 해결 기록을 복사했습니다. 기록에는 문서 내용이나 API 키가 포함되지 않습니다.");
    static inline const QString kDiagnosticsCopyFailed = QStringLiteral("문제 해결 기록을 복사하지 못했습니다.");
    static inline const QString kDiagnosticsCleared = QStringLiteral("문제 해결 기록을 지웠습니다.");

    explicit SettingsController(SettingsContext context);
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    const SettingsContext& context() const { return m_; }
    SermonDefaultStyleSettings& sermonStyle() { return m_sermonStyle; }
    bool isTesting() const;

    // --- Permission ------------------------------------------------------------------------
    // A fresh trust check into `isAccessibilityTrusted`; the re-check buttons, in every mode.
    void recheckAccessibilityTrust();
    // What both sheets do each time they are shown: the re-check, except in test mode.
    void refreshAccessibilityTrustOnShowing();
    // Refreshes the trust flag, opens the system's accessibility list and says in the status
    // line what to do there, or that it could not be opened.
    void openAccessibilitySettings();
    // Card 1's subtitle and detail line for a trust state.
    static QString permissionCardSubtitle(bool trusted);
    static QString permissionCardDetail(bool trusted);

    // --- Diagnostics -----------------------------------------------------------------------
    // Puts the session log's export text alone on the clipboard, through the Pages gate so it
    // never lands between a paste keystroke and Pages reading the clipboard.
    void copyDiagnostics();
    void clearDiagnostics();

    // --- Header reading size ---------------------------------------------------------------
    bool canDecreaseHeaderTopReadingFontSize() const;
    bool canIncreaseHeaderTopReadingFontSize() const;
    bool canResetHeaderTopReadingFontSize() const;
    // The size with any fraction dropped, then " pt".
    QString headerTopReadingFontSizeText() const;
    // One point smaller or larger (`delta` −1 or +1), normalised, stored and shown at once.
    void stepHeaderTopReadingFontSize(int delta);
    // Removes the stored size and shows the default; the main view's watch stores it again.
    void resetHeaderTopReadingFontSize();

    // --- Church calendar (card 4) ----------------------------------------------------------
    // Every control changes one field of a copy and writes the whole value back; the main view
    // saves it and refreshes the calendar.
    void updateChurchCalendarSettings(const std::function<void(CCSettings&)>& change);
    void setChurchCalendarObservanceImportant(const QString& id, bool important);
    // The reading-kind picker and the reading lines follow the settings, not the snapshot.
    static bool showsLectionaryControls(const CCSettings& settings);
    // "해당 연도 교회력 준비 중" while the year is prepared, else the Sunday, its date and colour.
    static QString churchCalendarStatusLine(const CCSnapshot& snapshot);
    // This week's notation in lectionary mode: the chosen alternative, else the original.
    static std::optional<QString> churchCalendarReadingNotation(const CCSettings& settings,
                                                                const CCSnapshot& snapshot);

    // --- Bible display examples (cards 5 and 6) ---------------------------------------------
    static QString bibleReferenceSettingsExample(const BibleDisplayState& display);
    static QString bibleBodyDisplaySettingsExample(const BibleDisplayState& display);
    // Whether the stored body style is prose; any other text counts as the verse list.
    static bool isProse(const BibleDisplayState& display);

private:
    SettingsContext m_;
    SermonDefaultStyleSettings m_sermonStyle;
};

}  // namespace vm
