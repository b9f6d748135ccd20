/*
 * Makes an icon beside a text, a frameless text button, and a button around any content.
 * `ContentButton` takes its size from the layout that holds the content, receives the mouse in its
 * place, and paints only the hover and press fill itself.
 */
#include "Vellumark/templates/views/TemplateViewParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "suitekit/views/PlatformStyle.h"

namespace vm::templateViews {

using namespace viewParts;

QWidget* symbolLabel(const QString& symbolName, const QString& text, const QFont& font, Tint tint, int spacing) {
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // A font set in points reports a pixel size of -1, so the point size is used for the symbol
    // then.
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    row->addWidget(symbol(symbolName, size, tint, QFont::Weight(font.weight())));
    QLabel* title = label(text, font, tint);
    title->setObjectName(QStringLiteral("symbolLabelText"));
    row->addWidget(title, 1);
    host->setAccessibleName(text);
    return host;
}

QPushButton* textButton(const QString& text, const QFont& font, Tint tint) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(font);
    // Otherwise Return in a dialog could press this button as the default one.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    // Without a frame of its own, the ring is all that shows it has the focus.
    showsFocusRing(button);
    if (tint) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, tint(palette));
        button->setPalette(palette);
    }
    return button;
}

ContentButton::ContentButton(QWidget* content, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The content would take the presses meant for the button around it.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : content->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize ContentButton::sizeHint() const {
    // The base class knows nothing of the content, so the layout answers for the size here and
    // below.
    return layout()->sizeHint();
}

QSize ContentButton::minimumSizeHint() const {
    return layout()->minimumSize();
}

bool ContentButton::hasHeightForWidth() const {
    return layout()->hasHeightForWidth();
}

int ContentButton::heightForWidth(int width) const {
    return layout()->totalHeightForWidth(width);
}

void ContentButton::paintEvent(QPaintEvent*) {
    if (!isDown() && !underMouse()) return;
    paintRoundedRect(this, rect(), 8, primary(palette(), isDown() ? 0.08 : 0.04), Qt::transparent, 0);
}

void ContentButton::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The base class does not click on Return in general. Enter on the keypad carries its own
    // modifier, which is masked out; other modifiers go to the base class, as do repeats, so a
    // held key clicks once.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ContentButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // The fill depends on `underMouse`, so entering and leaving both need a repaint.
    update();
}

void ContentButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

}  // namespace vm::templateViews
