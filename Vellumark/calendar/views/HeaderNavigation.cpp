/*
 * Shows the modes as one exclusive row of checkable buttons and keeps it in step with the shell
 * state both ways. A click or shortcut sets the mode on the shell; the shell's change signal then
 * moves the check mark and the Tab stop. A button's group id is its mode's integer value, so ids
 * and modes convert by a cast.
 */
#include "Vellumark/calendar/views/HeaderNavigation.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

MainModeNavigation::MainModeNavigation(ShellState& shell, QWidget* parent) : QWidget(parent) {
    setObjectName(kIdentifier);
    setAccessibleName(kLabel);
    setMinimumWidth(kMinimumWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (MainMode mode : mainMode::allCases) {
        auto* segment = new QToolButton;
        segment->setText(mainMode::rawValue(mode));
        segment->setCheckable(true);
        segment->setFont(textStyleFont(TextStyle::callout));
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The segments share the width the picker is given.
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewParts::showsFocusRing(segment);
        // Mode value 0 gives position 1 and Ctrl+1; the sum with Key_0 names a digit key only up
        // to 9.
        const int position = int(mode) + 1;
        segment->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + position)));
        segment->setToolTip(QStringLiteral("%1 · Ctrl+%2").arg(mainMode::rawValue(mode)).arg(position));
        m_group.addButton(segment, int(mode));
        row->addWidget(segment);
    }
    m_group.setExclusive(true);
    showMode(shell.mode());
    // idClicked comes from clicks, not from setChecked, so showMode cannot send the mode back to
    // the shell in a loop.
    connect(&m_group, &QButtonGroup::idClicked, &shell, [&shell](int id) { shell.setMode(MainMode(id)); });
    connect(&shell, &StateSlice::changed, this, [this, &shell](const QString& field) {
        if (field == QLatin1String("mode")) showMode(shell.mode());
    });
}

void MainModeNavigation::showMode(MainMode mode) {
    m_group.button(int(mode))->setChecked(true);
    // One stop of the Tab order, on the mode shown, so Space there never switches modes (Ctrl-1
    // to Ctrl-4 do, and a click).
    for (QAbstractButton* segment : m_group.buttons())
        segment->setFocusPolicy(segment == m_group.button(int(mode)) ? Qt::StrongFocus : Qt::ClickFocus);
}

QAbstractButton* MainModeNavigation::button(MainMode mode) const {
    return m_group.button(int(mode));
}

}  // namespace vm
