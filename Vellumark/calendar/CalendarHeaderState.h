#pragma once

#include <QUuid>
#include <optional>

#include "DividaRazaderoRav/CCSettings.h"
#include "Vellumark/calendar/HeaderBibleReading.h"
#include "Vellumark/common/StateSlice.h"

namespace vm {

// The main view's church calendar and header reading fields.
class CalendarHeaderState : public StateSlice {
    Q_OBJECT
public:
    // The header verse text size: stored rounded and clamped, 15 when unknown.
    static constexpr double kMinimumTopReadingFontSize = 13;
    static constexpr double kMaximumTopReadingFontSize = 24;
    static constexpr double kDefaultTopReadingFontSize = 15;
    static inline const QString kTopReadingFontSizeKey = QStringLiteral("Vellumark.headerTopReadingFontSize");

    explicit CalendarHeaderState(PreferenceStore* preferences, QObject* parent = nullptr)
        : StateSlice(preferences, parent) {
        bindPreference(headerBibleTranslationRawValueKey, "headerBibleTranslationRawValue");
    }

    VM_PREFERENCE_FIELD(QString, headerBibleTranslationRawValue, setHeaderBibleTranslationRawValue,
                        "Vellumark.headerBibleTranslation", QStringLiteral("개역한글"))
    VM_STATE_FIELD(CCSettings, churchCalendarSettings, setChurchCalendarSettings, {})
    VM_STATE_FIELD(std::optional<QUuid>, churchCalendarReadingRequestID, setChurchCalendarReadingRequestID,
                   std::nullopt)
    VM_STATE_FIELD(bool, showHeaderBiblePackImporter, setShowHeaderBiblePackImporter, false)
    VM_STATE_FIELD(bool, headerBiblePackImporting, setHeaderBiblePackImporting, false)
    VM_STATE_FIELD(std::optional<QString>, headerBibleNotice, setHeaderBibleNotice, std::nullopt)
    VM_STATE_FIELD(std::optional<QUuid>, headerBibleTranslationRequestID, setHeaderBibleTranslationRequestID,
                   std::nullopt)
    VM_STATE_FIELD(double, headerTopReadingFontSize, setHeaderTopReadingFontSize, kDefaultTopReadingFontSize)
    // The "오늘의 말씀" verse on show, and whether the panel has one (test fixtures alone say not).
    VM_STATE_FIELD(HeaderBibleReading, headerBibleReading, setHeaderBibleReading, HeaderBibleReading::fallback())
    VM_STATE_FIELD(HeaderBibleTopReadingState, headerBibleTopReadingState, setHeaderBibleTopReadingState,
                   HeaderBibleTopReadingState::ready())

public:
    // The size to store for a chosen size: rounded half away from zero, clamped to 13…24; a
    // value that is not finite gives 15.
    static double storedTopReadingFontSize(double size);
};

}  // namespace vm
