/*
 * Supplies the shared pieces that settings views are put together from: boxes, a sheet frame,
 * labels, a listener for state changes, a view that swaps its content and a row of segments. The
 * last two leave decisions to their owner: RebuiltView asks its build function what to show at
 * each refresh, and SegmentedPicker reports a click and waits for setSelected.
 */
#include "Vellumark/settings/views/SettingsViewParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "Vellumark/common/views/VellumarkDesign.h"

namespace vm::settingsViews {

QWidget* box(QBoxLayout::Direction direction, int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QBoxLayout(direction, widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// The stretch takes the spare width, so the widget stays at the leading edge instead of being
// spread over the row.
QWidget* leading(QWidget* widget) {
    QWidget* row = box(QBoxLayout::LeftToRight, 0);
    boxOf(row)->addWidget(widget);
    boxOf(row)->addStretch(1);
    return row;
}

// An empty list lets every change through; with the list {"showOnboarding"}, a change of
// "showAppSettings" leaves update alone. Nothing runs on connecting, so the caller sets the first
// state itself. The connection ends when context is destroyed.
void whenChanged(StateSlice& slice, QStringList fields, QObject* context, std::function<void()> update) {
    QObject::connect(&slice, &StateSlice::changed, context,
                     [fields = std::move(fields), update = std::move(update)](const QString& field) {
                         if (fields.isEmpty() || fields.contains(field)) update();
                     });
}

void CanvasView::frameAsSheet(QSize size, QWidget* header, QWidget* body, QWidget* footer, Body kind) {
    // A scrolling body fixes only the width; the height starts at size and can still change, the
    // body taking the difference through its stretch of 1.
    if (kind == Body::scrolls) {
        setFixedWidth(size.width());
        resize(size);
    } else {
        setFixedSize(size);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(viewParts::divider());
    column->addWidget(body, 1);
    column->addWidget(viewParts::divider());
    column->addWidget(footer);
}

void CanvasView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), VellumarkDesign::canvas(palette()));
}

QLabel* caption(const QString& text, QFont::Weight weight, bool wraps, TextStyle style) {
    return viewParts::label(text, textStyleFont(style, weight), viewParts::secondaryTint(), wraps);
}

QPushButton* symbolButton(const QString& title, const QString& symbolName, const QString& objectName) {
    return viewParts::plainButton(title, objectName, symbolName);
}

RebuiltView::RebuiltView(std::function<QWidget*()> build, QWidget* parent)
    : QWidget(parent), m_build(std::move(build)) {
    // The layout has to be there before refresh, which adds the content to it. The build function
    // already runs here, so what it captures must be ready.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void RebuiltView::refresh() {
    QWidget* next = m_build ? m_build() : nullptr;
    if (m_content) {
        // Taken out at once, deleted later: a button of the old content may be what asked.
        m_content->hide();
        // Losing its parent also takes the old content out of the layout, so it shares no space
        // with the new content while its deletion is pending.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = next;
    if (m_content) layout()->addWidget(m_content);
    // Nothing to show takes no place (nor the spacing around it); a widget without a parent yet
    // is never shown on its own.
    if (!m_content)
        hide();
    else if (parentWidget())
        show();
}

SampleLabel::SampleLabel(const QString& text, const QMargins& padding, qreal radius, QWidget* parent)
    : MeasuredLabel(text, parent), m_radius(radius) {
    setTextFormat(Qt::PlainText);
    setContentsMargins(padding);
}

void SampleLabel::paintEvent(QPaintEvent* event) {
    viewParts::paintRoundedRect(this, rect(), m_radius, viewParts::primary(palette(), 0.055), Qt::transparent);
    QLabel::paintEvent(event);
}

SegmentedPicker::SegmentedPicker(const QStringList& titles, const QString& accessibleName, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(accessibleName);
    // The chosen segment is filled with the accent, in either appearance.
    const QString accent = viewParts::accent(palette()).name();
    setStyleSheet(QStringLiteral("QToolButton { padding: 3px 10px; border: 1px solid palette(mid);"
                                 " background: palette(button); }"
                                 "QToolButton:checked { background: %1; border-color: %1; color: white; }")
                      .arg(accent));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int index = 0; index < titles.size(); ++index) {
        auto* segment = new QToolButton;
        segment->setObjectName(QStringLiteral("segment%1").arg(index));
        segment->setText(titles[index]);
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Square segments: the ring's corners are only its own.
        viewParts::showsFocusRing(segment, 0);
        // A checkable button has already toggled itself when clicked arrives. With segment 0
        // selected, a click on 2 checks 2, setSelected(0) unchecks it, and chosen(2) goes out; 2
        // becomes checked once the owner calls setSelected(2). setChecked sends toggled, not
        // clicked, so selecting from code does not come back as chosen.
        connect(segment, &QToolButton::clicked, this, [this, index] {
            // The owner decides what is selected; until it says so the old selection stays.
            setSelected(selected());
            Q_EMIT chosen(index);
        });
        row->addWidget(segment);
        m_segments.append(segment);
    }
    setSelected(-1);
}

// An index that matches no segment, such as the -1 set at construction, leaves them all unchecked
// and is still what selected() returns.
void SegmentedPicker::setSelected(int index) {
    for (int i = 0; i < m_segments.size(); ++i) m_segments[i]->setChecked(i == index);
    m_selected = index;
}

int SegmentedPicker::selected() const {
    return m_selected;
}

}  // namespace vm::settingsViews
