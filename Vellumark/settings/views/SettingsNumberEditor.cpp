/*
 * Ties one number of the style settings to a text field and two step buttons, keeping no copy of
 * the value itself. A typed number or a step goes to the style settings, and showValue reads the
 * result back into the field. A step does not call showValue, so it counts on the display state's
 * changed signal for the refresh; commit refreshes the field directly as well.
 */
#include "Vellumark/settings/views/SettingsNumberEditor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Vellumark/settings/views/SettingsViewParts.h"

namespace vm {

namespace {

QToolButton* stepperHalf(Qt::ArrowType arrow, const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setArrowType(arrow);
    // Holding the button down sends clicked again and again, so the number keeps stepping.
    button->setAutoRepeat(true);
    button->setFixedSize(16, 11);
    // Without focus of their own, the halves leave it where it was, so a click on one does not set
    // off the field's editingFinished and its commit.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

SettingsNumberEditor::SettingsNumberEditor(SermonDefaultStyleSettings& style, BibleDisplayState& display,
                                           SermonDefaultStyleSettings::Number number, const QString& title,
                                           QWidget* parent)
    : QWidget(parent), m_style(style), m_number(number) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("numberField"));
    m_field->setPlaceholderText(QStringLiteral("값"));
    m_field->setFixedWidth(48);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_field);
    row->addWidget(settingsViews::caption(QStringLiteral("pt")));

    auto* stepper = new QWidget;
    auto* halves = new QVBoxLayout(stepper);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    m_up = stepperHalf(Qt::UpArrow, QStringLiteral("stepUp"));
    m_down = stepperHalf(Qt::DownArrow, QStringLiteral("stepDown"));
    halves->addWidget(m_up);
    halves->addWidget(m_down);
    row->addWidget(stepper);
    setAccessibleName(title);
    m_field->setAccessibleName(title);
    m_up->setAccessibleName(title + QStringLiteral(" 늘리기"));
    m_down->setAccessibleName(title + QStringLiteral(" 줄이기"));

    connect(m_field, &QLineEdit::editingFinished, this, &SettingsNumberEditor::commit);
    connect(m_up, &QToolButton::clicked, this, [this] { m_style.step(m_number, 1); });
    connect(m_down, &QToolButton::clicked, this, [this] { m_style.step(m_number, -1); });
    connect(&display, &StateSlice::changed, this, [this] { showValue(); });
    showValue();
}

void SettingsNumberEditor::showValue() {
    const QString shown = SermonDefaultStyleSettings::shownNumber(m_style.value(m_number), locale());
    // setText moves the cursor and drops the selection and undo history, so equal text is left
    // alone.
    if (m_field->text() != shown) m_field->setText(shown);
}

void SettingsNumberEditor::commit() {
    // The same locale as in showValue, so text is read by the format it was shown in.
    const std::optional<double> typed = SermonDefaultStyleSettings::typedNumber(m_field->text(), locale());
    if (typed) m_style.write(m_number, *typed);
    // Text that is no number, and a value that did not change, show the stored value again.
    showValue();
}

}  // namespace vm
