#pragma once

#include <optional>

#include "Vellumark/common/StateSlice.h"

namespace vm {

// The main view's fields that only the settings sheet uses: the tool-layout reset's question
// and the result line of the default sermon style card.
class SettingsState : public StateSlice {
    Q_OBJECT
public:
    explicit SettingsState(QObject* parent = nullptr) : StateSlice(nullptr, parent) {}

    VM_STATE_FIELD(bool, showResetEditingToolLayoutConfirmation, setShowResetEditingToolLayoutConfirmation,
                   false)
    // Lives while the window does, across closing and reopening the sheet; never stored.
    VM_STATE_FIELD(std::optional<QString>, sermonDefaultStyleSettingsMessage,
                   setSermonDefaultStyleSettingsMessage, std::nullopt)
};

}  // namespace vm
