#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QWidget>

#include "Vellumark/common/ShellState.h"

namespace vm {

// The header's mode navigation, labelled "기능" for assistive technology: one segment per mode,
// in order, with the shortcuts Ctrl-1 to Ctrl-4 by position. At least 340 points wide. Tab
// stops once, on the mode shown.
class MainModeNavigation : public QWidget {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("workspace-navigation");
    static inline const QString kLabel = QStringLiteral("기능");
    static constexpr int kMinimumWidth = 340;

    explicit MainModeNavigation(ShellState& shell, QWidget* parent = nullptr);

    QAbstractButton* button(MainMode mode) const;

private:
    void showMode(MainMode mode);

    QButtonGroup m_group;
};

}  // namespace vm
