/*
 * Carries out the actions of the onboarding and settings sheets and words the texts that depend on
 * state. An action changes the state slices or calls the services reached through the context, and
 * permission and diagnostics actions other than the plain re-check also report in the status line.
 * Views never get a call back from here; they follow by watching the slices. The static functions
 * work only from their arguments, so a card can call them with whatever state or snapshot it is
 * showing.
 */
#include "Vellumark/settings/SettingsController.h"

#include <QUrl>
#include <cmath>

#include "Vellumark/pages/AppServices.h"
#include "Vellumark/pages/PagesBridge.h"
#include "platform/desktop/SystemSettingsOpener.h"

namespace vm {

// The sermon style member is built from `m_`, not from the parameter, which has been moved from by
// then; this needs `m_` to stay declared first in the class. The preference store is dereferenced
// here, so it must exist already, while the Pages bridge is only reached when the callback runs.
// That callback holds `this`, which stays right because the controller cannot be copied.
SettingsController::SettingsController(SettingsContext context)
    : m_(std::move(context)),
      m_sermonStyle(m_.display, m_.settings, *m_.services.preferences, m_.fonts,
                    [this] { m_.services.pagesBridge->prepareInstalledFonts(); }) {}

bool SettingsController::isTesting() const {
    return m_.services.environment->isTesting();
}

// --- Permission ----------------------------------------------------------------------------------

void SettingsController::recheckAccessibilityTrust() {
    // A context without a check function counts as not trusted; testing it first matters, since
    // calling an empty std::function throws.
    m_.shell.setIsAccessibilityTrusted(m_.checkAccessibilityTrust && m_.checkAccessibilityTrust());
}

void SettingsController::refreshAccessibilityTrustOnShowing() {
    // In test mode the flag keeps the value it already has, so showing a sheet does not overwrite
    // a state that was set beforehand.
    if (!isTesting()) recheckAccessibilityTrust();
}

void SettingsController::openAccessibilitySettings() {
    // Done before anything can fail, so the flag is fresh even when one of the error messages
    // below ends the call. The result does not decide whether the list is opened: a trusted user
    // can look at it too.
    recheckAccessibilityTrust();
    // Strict parsing rejects a malformed address instead of repairing it. The scheme is tested
    // separately because text without one, such as "settings", is still a valid relative URL.
    const QUrl pane(SystemSettingsOpener::kAccessibilityPane, QUrl::StrictMode);
    if (!pane.isValid() || pane.scheme().isEmpty()) {
        m_.status.setStatus(kSettingsAddressFailed);
        return;
    }
    SystemSettingsOpener* opener = m_.services.desktop.settingsOpener;
    // A missing opener and one that reports failure give the same message; the pointer is tested
    // first, so a platform without an opener is no special case for callers.
    m_.status.setStatus(opener && opener->open(pane) ? kOpenSettingsInstruction : kSettingsOpenFailed);
}

QString SettingsController::permissionCardSubtitle(bool trusted) {
    return trusted ? QStringLiteral("접근성 권한이 허용되어 Pages 연결 기능을 사용할 수 있습니다.")
                   : QStringLiteral("선택한 글을 가져오고 결과를 입력하려면 접근성 권한이 필요합니다.");
}

QString SettingsController::permissionCardDetail(bool trusted) {
    return trusted ? QStringLiteral("Pages 복사·붙여넣기 기능을 사용할 수 있습니다.")
                   : QStringLiteral("설정에서 Vellumark 스위치를 켠 뒤 ‘다시 확인’을 눌러 주세요.");
}

// --- Diagnostics ---------------------------------------------------------------------------------

void SettingsController::copyDiagnostics() {
    // The fallback text is passed without the ❌ mark, because the mark is put in front of the
    // error's description below.
    const VoidResult copied =
        m_.services.pagesBridge->copyPlainText(m_.services.diagnostics->exportText(), kDiagnosticsCopyFailed);
    m_.status.setStatus(copied ? kDiagnosticsCopied : QStringLiteral("❌ ") + copied.error().description());
}

void SettingsController::clearDiagnostics() {
    m_.services.diagnostics->clear();
    m_.status.setStatus(kDiagnosticsCleared);
}

// --- Header reading size -------------------------------------------------------------------------

bool SettingsController::canDecreaseHeaderTopReadingFontSize() const {
    // Strict, so the button goes off at the minimum itself and not one step later; the maximum
    // works the same way.
    return m_.calendarHeader.headerTopReadingFontSize() > CalendarHeaderState::kMinimumTopReadingFontSize;
}

bool SettingsController::canIncreaseHeaderTopReadingFontSize() const {
    return m_.calendarHeader.headerTopReadingFontSize() < CalendarHeaderState::kMaximumTopReadingFontSize;
}

bool SettingsController::canResetHeaderTopReadingFontSize() const {
    // Exact comparison is enough: a reset writes this very constant, and any other size, even one
    // that differs by a fraction, can still be reset.
    return m_.calendarHeader.headerTopReadingFontSize() != CalendarHeaderState::kDefaultTopReadingFontSize;
}

QString SettingsController::headerTopReadingFontSizeText() const {
    const double size = m_.calendarHeader.headerTopReadingFontSize();
    // Truncates and does not round, so 17.8 reads "17 pt". A size that is not finite shows the
    // default, as converting it to an integer would be undefined.
    const double whole = std::isfinite(size) ? std::trunc(size) : CalendarHeaderState::kDefaultTopReadingFontSize;
    return QString::number(qint64(whole)) + QStringLiteral(" pt");
}

void SettingsController::stepHeaderTopReadingFontSize(int delta) {
    // The sum is normalised once and the same result goes to the store and to the state, so the
    // two cannot differ after a step.
    const double size =
        CalendarHeaderState::storedTopReadingFontSize(m_.calendarHeader.headerTopReadingFontSize() + delta);
    m_.services.preferences->setDouble(CalendarHeaderState::kTopReadingFontSizeKey, size);
    m_.calendarHeader.setHeaderTopReadingFontSize(size);
}

void SettingsController::resetHeaderTopReadingFontSize() {
    // The key is removed before the state changes. The other way round, a watcher that stores the
    // default at once would have its value deleted again.
    m_.services.preferences->remove(CalendarHeaderState::kTopReadingFontSizeKey);
    m_.calendarHeader.setHeaderTopReadingFontSize(CalendarHeaderState::kDefaultTopReadingFontSize);
}

// --- Church calendar -----------------------------------------------------------------------------

void SettingsController::updateChurchCalendarSettings(const std::function<void(CCSettings&)>& change) {
    // `change` edits a local copy and the setter runs once afterwards, so a change of several
    // fields arrives as one. `change` must not be empty.
    CCSettings settings = m_.calendarHeader.churchCalendarSettings();
    change(settings);
    m_.calendarHeader.setChurchCalendarSettings(settings);
}

void SettingsController::setChurchCalendarObservanceImportant(const QString& id, bool important) {
    // Capturing by reference is fine here because the callback runs before the call returns.
    // Erasing an ID that is not in the set does nothing.
    updateChurchCalendarSettings([&](CCSettings& settings) {
        if (important)
            settings.importantIDs.insert(id);
        else
            settings.importantIDs.erase(id);
    });
}

bool SettingsController::showsLectionaryControls(const CCSettings& settings) {
    return settings.verseMode == CCVerseMode::lectionary;
}

QString SettingsController::churchCalendarStatusLine(const CCSnapshot& snapshot) {
    const QString preparing = snapshot.dataStatusLabel();
    // The preparing text replaces the whole line, so the Sunday and colour of an unfinished year
    // are not shown.
    if (!preparing.isEmpty()) return preparing;
    return snapshot.sundayLabel() + QLatin1Char(' ') + snapshot.sunday.displayString() + QStringLiteral(" · ") +
           displayName(snapshot.color);
}

std::optional<QString> SettingsController::churchCalendarReadingNotation(const CCSettings& settings,
                                                                         const CCSnapshot& snapshot) {
    // Outside lectionary mode there is no notation, even when the snapshot carries a reading.
    if (!showsLectionaryControls(settings)) return std::nullopt;
    if (snapshot.reading.selectedAlternativeNotation) return snapshot.reading.selectedAlternativeNotation;
    return snapshot.reading.originalNotation;
}

// --- Bible display examples ----------------------------------------------------------------------

QString SettingsController::bibleReferenceSettingsExample(const BibleDisplayState& display) {
    // The stored text is compared as it is, so an unknown value gives the long form. Compact with
    // the translation reads "[개역개정 · 창12:2-6]".
    const bool compact =
        display.bibleReferenceDisplayStyleRawValue() == rawValue(BibleReferenceDisplayStyle::compact);
    return (display.bibleReferenceIncludesTranslation() ? QStringLiteral("[개역개정 · ") : QStringLiteral("[")) +
           (compact ? QStringLiteral("창12:2-6") : QStringLiteral("창세기 12장 2절 ~ 6절")) + QLatin1Char(']');
}

bool SettingsController::isProse(const BibleDisplayState& display) {
    return display.bibleBodyDisplayStyleRawValue() == rawValue(BibleBodyDisplayStyle::prose);
}

QString SettingsController::bibleBodyDisplaySettingsExample(const BibleDisplayState& display) {
    // The list form is settled first: it has its own fixed numbering, so the two verse-number
    // settings below count only for prose.
    if (!isProse(display))
        return QStringLiteral("16. 하나님이 세상을 이처럼 사랑하사") + QLatin1Char('\n') +
               QStringLiteral("17. 하나님이 그 아들을 세상에 보내신 것은");
    if (!display.bibleContinuousTextShowsVerseNumbers())
        return QStringLiteral("하나님이 세상을 이처럼 사랑하사 하나님이 그 아들을 세상에 보내신 것은");
    // "절" stands unless the style says otherwise, which also covers an unknown stored value. The
    // results begin "16절 하나님이", "16. 하나님이" or "16 하나님이"; the space belongs to the verse text, so
    // it stays when the suffix is empty.
    QString suffix = QStringLiteral("절");
    switch (bibleContinuousVerseNumberStyleFromRawValue(display.bibleContinuousVerseNumberStyleRawValue())
                .value_or(BibleContinuousVerseNumberStyle::verseSuffix)) {
        case BibleContinuousVerseNumberStyle::period:
            suffix = QStringLiteral(".");
            break;
        case BibleContinuousVerseNumberStyle::numberOnly:
            suffix.clear();
            break;
        case BibleContinuousVerseNumberStyle::verseSuffix:
            break;
    }
    return QStringLiteral("16") + suffix + QStringLiteral(" 하나님이 세상을 이처럼 사랑하사 ") + QStringLiteral("17") +
           suffix + QStringLiteral(" 하나님이 그 아들을 세상에 보내신 것은");
}

}  // namespace vm
