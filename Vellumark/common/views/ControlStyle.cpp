#include "Vellumark/common/views/ControlStyle.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTabBar>
#include <QTextEdit>

#include "Vellumark/common/views/ViewParts.h"

namespace vm {

namespace {

QColor mixed(const QColor& a, const QColor& b, qreal share) {
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

// The corners of the ring around a list's focused row.
constexpr qreal kFocusedRowRadius = 6;
// The corners of a prominent button, those of the ring around it.
constexpr qreal kProminentRadius = viewParts::kCommonFocusRingRadius;

bool keyboardFocused(const QStyleOption* option) {
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

}  // namespace

QColor controlOutline(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    return mixed(text, window, standardColors::isDark(palette) ? 0.42 : 0.36);
}

// ---- ProgramStyle -----------------------------------------------------------------------------

ProgramStyle::ProgramStyle() {
    setObjectName(QStringLiteral("programStyle"));
}

void ProgramStyle::polish(QPalette& palette) {
    QProxyStyle::polish(palette);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor window = palette.color(group, QPalette::Window);
        const QColor placeholder = palette.color(group, QPalette::PlaceholderText);
        const QColor shown = mixed(placeholder, window, placeholder.alphaF());
        if (std::abs(shown.lightness() - window.lightness()) >= 60) continue;
        QColor text = palette.color(group, QPalette::WindowText);
        text.setAlphaF(0.55f);
        palette.setColor(group, QPalette::PlaceholderText, text);
    }
}

bool ProgramStyle::showsFocusByRing(const QWidget* widget) {
    if (widget->isWindow() || widget->focusPolicy() == Qt::NoFocus) return false;
    // A multi-line text shows no more than its caret, a line thin enough to miss.
    if (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    // Their own frame and caret, or their focused row.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QAbstractScrollArea*>(widget))
        return false;
    // A control whose Tab stop moves among its group (buttons of one choice) keeps the ring
    // wherever the stop goes.
    // A tab bar rings its current tab (below).
    if (qobject_cast<const QTabBar*>(widget)) return false;
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QAbstractSlider*>(widget))
        return true;
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void ProgramStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (showsFocusByRing(widget)) viewParts::showsCommonFocusRing(widget);
}

bool ProgramStyle::redrawsOutline(const QStyleOption* option) const {
    return standardColors::isDark(option->palette) &&
           baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    // The focused tab of a tab bar (which takes the focus from the keyboard alone): drawn as it is
    // without the focus (the built-in style tints it faintly and lines its title), then the ring
    // inside the whole tab.
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (!tab || !(tab->state & State_HasFocus) ||
        (element != CE_TabBarTabShape && element != CE_TabBarTabLabel))
        return QProxyStyle::drawControl(element, option, painter, widget);
    QStyleOptionTab unfocused = *tab;
    unfocused.state &= ~State_HasFocus;
    QProxyStyle::drawControl(element, &unfocused, painter, widget);
    if (element == CE_TabBarTabLabel)
        viewParts::paintFocusRing(*painter, QRectF(tab->rect).adjusted(1, 1, -1, 0), kFocusedRowRadius,
                                  option->palette);
}

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    // The focused row of a list: the ring, inside the row.
    if (element == PE_FrameFocusRect && (option->state & State_Item) &&
        qobject_cast<const QAbstractItemView*>(widget)) {
        viewParts::paintFocusRing(*painter, QRectF(option->rect), kFocusedRowRadius, option->palette);
        return;
    }
    // A prominent button: filled with its colour as it is (the built-in style lightens and
    // greys a button's colour, which leaves an accent button as pale as a disabled one), darker
    // while pressed; its disabled colour is its faded one.
    if (element == PE_PanelButtonCommand && widget &&
        widget->property(viewParts::kProminentProperty).toBool()) {
        QColor fill = option->palette.color(QPalette::Button);
        if (option->state & State_Sunken)
            fill = fill.darker(115);
        else if ((option->state & State_MouseOver) && (option->state & State_Enabled))
            fill = fill.lighter(106);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(fill.darker(118), 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kProminentRadius,
                                 kProminentRadius);
        painter->restore();
        return;
    }
    // A control that carries the program's ring shows its focus by the ring alone: the built-in
    // style adds a faint square inside tool buttons (a card's star, a "⋯").
    if (element == PE_FrameFocusRect && widget && viewParts::hasFocusRing(widget)) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!redrawsOutline(option)) return;
    // The same lines as the built-in style's, in a colour that shows; a focused control keeps
    // the style's focus colour.
    const QRectF rect = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (element) {
        case PE_IndicatorCheckBox:
            if (keyboardFocused(option)) return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(controlOutline(option->palette));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect);
            painter->restore();
            return;
        case PE_IndicatorRadioButton: {
            if (keyboardFocused(option)) return;
            const QRect box = option->rect;
            const QPointF centre = QPointF(box.center()) + QPointF(1, 1);
            const qreal radius = (box.width() + (box.width() + 1) % 2) / 2.0 - 1;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(controlOutline(option->palette));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(centre, radius, radius);
            painter->restore();
            return;
        }
        case PE_FrameLineEdit:
            if (option->state & State_HasFocus) return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(controlOutline(option->palette));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(rect, 2.0, 2.0);
            painter->restore();
            return;
        default:
            return;
    }
}

void ProgramStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The built-in spin box draws its frame from a picture of its own.
    const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (control != CC_SpinBox || !spinBox || !spinBox->frame || !redrawsOutline(option) ||
        (option->state & State_HasFocus))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(controlOutline(option->palette));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.0, 2.0);
    painter->restore();
}

// ---- SwitchToggle -------------------------------------------------------------------------------

SwitchToggle::SwitchToggle(const QString& title, QWidget* parent) : QCheckBox(title, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    viewParts::showsFocusRing(this, kTrackHeight / 2.0);
}

int SwitchToggle::titleWidth() const {
    return text().isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(text()) + kTitleGap;
}

QSize SwitchToggle::sizeHint() const {
    return {titleWidth() + kTrackWidth, std::max(kTrackHeight, QFontMetrics(font()).height())};
}

QRect SwitchToggle::trackRect() const {
    return QRect(titleWidth(), (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight);
}

bool SwitchToggle::hitButton(const QPoint& position) const {
    // The title and the track; a wider place the layout gives beside them is not the toggle.
    return QRect(0, 0, titleWidth() + kTrackWidth, height()).contains(position);
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    if (!isEnabled()) p.setOpacity(0.5);
    if (!text().isEmpty()) {
        p.setPen(colours.color(QPalette::WindowText));
        p.drawText(QRect(0, 0, titleWidth() - kTitleGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    const QRectF track = QRectF(trackRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(viewParts::accent(colours));
    } else {
        p.setPen(controlOutline(colours));
        p.setBrush(viewParts::secondary(colours, 0.18));
    }
    p.drawRoundedRect(track, radius, radius);
    // The knob: white, a little inside the track, at the end the toggle points to.
    const qreal inset = 2;
    const qreal side = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - side : track.left() + inset;
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + inset, side, side));
}

}  // namespace vm
