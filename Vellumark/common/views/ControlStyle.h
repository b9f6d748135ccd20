#pragma once

#include <QCheckBox>
#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace vm {

// The line around a control that has no fill of its own to show its shape (a check box, a
// radio button, a text or number field, a switch that is off): apart from the window and from
// the field's own ground in either appearance.
QColor controlOutline(const QPalette& palette);

// The program's style: the desktop's own, with two changes that keep a dark desktop legible.
// Qt's built-in style draws the outline of check boxes, radio buttons, text fields and number
// fields in the window colour made darker, which on a dark window is lost against the window
// and the field alike (a box shows only while it has the focus); with a dark palette that
// outline is drawn again in `controlOutline`. A desktop style of its own draws its controls as
// it likes. And a desktop palette that leaves the placeholder colour (the program's secondary
// text) at Qt's default, black at half strength, gets the window's text at half strength
// instead, so it shows on a dark window.
// The keyboard focus shows one way throughout: every control the keyboard can reach gets the
// program's focus ring (`showsFocusRing`), and the focused row of a list and the focused tab of
// a tab bar are drawn with the same ring where the built-in style draws a faint line; one-line
// text fields keep their own frame and caret, and multi-line texts, whose caret alone would show
// it, get the ring.
// The program's start sets it for every window.
class ProgramStyle : public QProxyStyle {
    Q_OBJECT
public:
    ProgramStyle();

    using QProxyStyle::polish;
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // Whether the ring shows the focus of `widget`: a button, a picker, a slider, a multi-line
    // text, or any other part made to take the focus by Tab, but no one-line text field, number
    // field, list, tab bar or other scroll area.
    static bool showsFocusByRing(const QWidget* widget);

private:
    bool redrawsOutline(const QStyleOption* option) const;
};

// A toggle in the switch style: its title, then a rounded track whose knob slides to the end
// and whose track fills with the accent colour while it is on. A check box to the keyboard
// (Space), to assistive technology and to the code that reads it.
class SwitchToggle : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 30;
    static constexpr int kTrackHeight = 18;
    static constexpr int kTitleGap = 6;

    explicit SwitchToggle(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the track lies in the toggle.
    QRect trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    // The title's width with the gap after it; none without a title.
    int titleWidth() const;
};

}  // namespace vm
