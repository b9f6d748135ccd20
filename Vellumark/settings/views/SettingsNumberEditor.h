#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "Vellumark/settings/SermonDefaultStyleSettings.h"

namespace vm {

// The compact number editor of the settings cards: a text field showing the stored value
// without fractional digits, the unit "pt", and a stepper of one point. Every write goes
// through the style settings, which keep it whole and within the number's range. A screen
// reader names the field by `title`, and the stepper's halves by what they do to it.
class SettingsNumberEditor : public QWidget {
    Q_OBJECT
public:
    SettingsNumberEditor(SermonDefaultStyleSettings& style, BibleDisplayState& display,
                         SermonDefaultStyleSettings::Number number, const QString& title, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QToolButton* stepUp() const { return m_up; }
    QToolButton* stepDown() const { return m_down; }

private:
    void showValue();
    void commit();

    SermonDefaultStyleSettings& m_style;
    SermonDefaultStyleSettings::Number m_number;
    QLineEdit* m_field;
    QToolButton* m_up;
    QToolButton* m_down;
};

}  // namespace vm
