#pragma once

#include "Vellumark/common/MainMode.h"
#include "Vellumark/common/StateSlice.h"

namespace vm {

// The main view's shell fields: permission, onboarding, settings and the current mode. The
// status line is its own object (`StatusLine`), shared by every subsystem.
class ShellState : public StateSlice {
    Q_OBJECT
public:
    explicit ShellState(PreferenceStore* preferences, QObject* parent = nullptr)
        : StateSlice(preferences, parent) {
        bindPreference(hideOnboardingWhenAccessibleKey, "hideOnboardingWhenAccessible");
    }

    VM_PREFERENCE_FIELD(bool, hideOnboardingWhenAccessible, setHideOnboardingWhenAccessible,
                        "Vellumark.hideOnboardingWhenAccessible", false)
    VM_STATE_FIELD(bool, showOnboarding, setShowOnboarding, false)
    VM_STATE_FIELD(bool, showAppSettings, setShowAppSettings, false)
    VM_STATE_FIELD(bool, isAccessibilityTrusted, setIsAccessibilityTrusted, false)
    VM_STATE_FIELD(MainMode, mode, setMode, MainMode::templates)
};

}  // namespace vm
