/*
 * Builds the small widgets the reader's screens share, with colours taken from the palette and
 * object names by which they can be found. The free functions return widgets without a parent, so
 * the caller must place each in a layout or otherwise take ownership. The flat button draws just
 * its highlight: hover events ask for a repaint, and painting then reads the hover, focus and
 * pressed states afresh.
 */
#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"

#include <QKeyEvent>
#include <QPainter>

#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm::doctrineViews {

QWidget* progressRow(const QString& text, const QString& objectName) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = viewParts::row(8, row);
    layout->addWidget(viewParts::spinner(14), 0, Qt::AlignVCenter);
    QLabel* label = secondaryLabel(text, textStyleFont(TextStyle::callout));
    label->setWordWrap(false);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // Takes the spare width, so the mark and its text stay together at the leading edge.
    layout->addStretch(1);
    row->setAccessibleName(text);
    return row;
}

QLabel* orangeLabel(const QString& text, const QFont& font, const QString& objectName) {
    QLabel* label = viewParts::label(
        text, font, [](const QPalette& p) { return standardColors::orange(p); }, true);
    label->setObjectName(objectName);
    return label;
}

QLabel* secondaryLabel(const QString& text, const QFont& font, const QString& objectName) {
    QLabel* label = viewParts::label(text, font, viewParts::secondaryTint(), true);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    return label;
}

QWidget* horizontalDivider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints no background of its own; without this the line would be invisible.
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Mid);
    return line;
}

QPushButton* button(const QString& text, const QString& objectName) {
    auto* view = new QPushButton(text);
    view->setObjectName(objectName);
    // In a dialog an auto-default button would be pressed by Return typed in another field.
    view->setAutoDefault(false);
    return view;
}

// ---- Plain button -----------------------------------------------------------------------------

DoctrinePlainButton::DoctrinePlainButton(QWidget* parent)
    : QAbstractButton(parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(6, 4, 6, 4);
    m_column->setSpacing(4);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt send the hover events that event() turns into repaints.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DoctrinePlainButton::paintEvent(QPaintEvent*) {
    if (!underMouse() && !hasFocus() && !isDown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(viewParts::accent(palette(), isDown() ? 0.16 : 0.08));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void DoctrinePlainButton::keyPressEvent(QKeyEvent* event) {
    // QAbstractButton handles Space itself but not Return or the keypad's Enter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool DoctrinePlainButton::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
    return QAbstractButton::event(event);
}

QSize DoctrineTextColumn::sizeHint() const {
    return layout() ? layout()->sizeHint() : QWidget::sizeHint();
}

}  // namespace vm::doctrineViews
