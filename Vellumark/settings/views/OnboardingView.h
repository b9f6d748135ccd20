#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Vellumark/settings/views/SettingsViewParts.h"

namespace vm {

class SettingsController;


// The first-run sheet's content: the three steps before the first use, the permission's state
// with the way to the system's accessibility list, and the don't-show-again box. It keeps no
// state of its own: the permission panel follows `isAccessibilityTrusted` at once, and the box
// writes its preference the moment it is toggled.
class OnboardingView : public settingsViews::CanvasView {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 560;

    // `start` is the start button's action: it closes the sheet.
    OnboardingView(SettingsController& controller, std::function<void()> start, QWidget* parent = nullptr);

    QPushButton* startButton() const { return m_start; }
    QCheckBox* hideCheckbox() const { return m_hide; }
    // The permission panel as it is shown now.
    QWidget* permissionPanel() const;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildFooter();
    QWidget* buildPermissionPanel();

    SettingsController& m_controller;
    std::function<void()> m_startAction;
    settingsViews::RebuiltView* m_permission = nullptr;
    QCheckBox* m_hide = nullptr;
    QPushButton* m_start = nullptr;
};

}  // namespace vm
