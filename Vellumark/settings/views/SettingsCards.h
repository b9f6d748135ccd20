#pragma once

#include "Vellumark/common/views/VLComponents.h"

namespace vm {

class SettingsController;

// The settings sheet's cards that are deferred cards: each reads and writes the main view's
// state through the controller and redraws when that state changes. The resource pack card
// (`PagesBaseResourceSettingsView`) and the build notice are whole cards of their own.
namespace settingsCards {

// 1: the Accessibility permission, with a subtitle that follows it.
VLDeferredSettingsCard* permissionCard(SettingsController& controller);
// 3: the header reading's translation and text size.
VLDeferredSettingsCard* headerReadingCard(SettingsController& controller);
// 4: the church calendar.
VLDeferredSettingsCard* churchCalendarCard(SettingsController& controller);
// 5: the Bible reference title, with its example.
VLDeferredSettingsCard* bibleReferenceCard(SettingsController& controller);
// 6: the Bible body layout, with its example.
VLDeferredSettingsCard* bibleBodyCard(SettingsController& controller);
// 7: the default sermon style and its saved copy.
VLDeferredSettingsCard* sermonDefaultStyleCard(SettingsController& controller);
// 8: the editing-tool layout reset, which asks first.
VLDeferredSettingsCard* toolLayoutResetCard(SettingsController& controller);

}  // namespace settingsCards

}  // namespace vm
