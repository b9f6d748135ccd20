#pragma once

#include "DividaRazaderoRav/CCSettings.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

// The person's church-calendar settings, kept in the preference store as the JSON of CCSettings.
namespace PagesChurchCalendarSettingsStore {

inline const QString kKey = QStringLiteral("Vellumark.churchCalendar.settings.v1");

// Enabled, important observances only (the built-in ones), the header's own verse, the gospel.
CCSettings defaults();
// The stored settings; the defaults when nothing usable is stored. Writes nothing.
CCSettings load(const PreferenceStore& preferences);
void save(const CCSettings& settings, PreferenceStore& preferences);

}  // namespace PagesChurchCalendarSettingsStore

}  // namespace vm
