/*
 * Turns the church-calendar settings into bytes under one preference key and back, with a fixed
 * set of defaults standing in whenever the bytes are absent or do not decode.
 */
#include "Vellumark/calendar/PagesChurchCalendarSettingsStore.h"

#include "DividaRazaderoRav/CCLectionary.h"

namespace vm::PagesChurchCalendarSettingsStore {

CCSettings defaults() {
    return CCSettings{true, CCDisplayMode::important, CCImportantObservance::defaultIDs(), CCVerseMode::existing,
                      CCReadingKind::gospel};
}

CCSettings load(const PreferenceStore& preferences) {
    // Absent, stored as another type, or not settings JSON: the defaults, never repaired.
    const auto stored = preferences.dataValue(kKey);
    if (!stored) return defaults();
    auto decoded = CCSettings::decode(*stored);
    return decoded ? std::move(*decoded) : defaults();
}

// Replaces whatever the key held, including bytes that load could not decode.
void save(const CCSettings& settings, PreferenceStore& preferences) {
    preferences.setData(kKey, settings.encode());
}

}  // namespace vm::PagesChurchCalendarSettingsStore
