/*
 * Holds the shared building blocks of the views: labels, a spinner, a button factory, a
 * row-or-column layout, a panel painter and the host that swaps content. Views make the pieces,
 * put them in one widget and pass it to ContentHost::setContent, which takes ownership and retires
 * the former widget. The layout works from its items' size hints, and isRow decides both the
 * height reported by heightForWidth and the placement in setGeometry, so the two agree. Labels
 * marked as headings reach assistive technology through a factory that the first KitLabel
 * installs.
 */
#include "suitekit/views/OrvelViewParts.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>
#include <mutex>

namespace vm::orvel {

namespace {

class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const QLabel*>(widget());
        // An explicit accessible name wins; otherwise the full text is read, even when the label
        // is drawn elided.
        if (t == QAccessible::Name)
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* headingFactory(const QString& className, QObject* object) {
    // Qt offers objects to the factory by class name; null means this one does not apply and Qt
    // goes on looking, so ordinary labels keep their standard role.
    if (className == QLatin1String(KitLabel::staticMetaObject.className())) {
        auto* label = qobject_cast<KitLabel*>(object);
        if (label && label->isHeading())
            return new HeadingAccessible(label);
    }
    return nullptr;
}

}  // namespace

KitLabel::KitLabel(const QString& text, const QFont& font, Lines lines, Role role, QWidget* parent)
    : MeasuredLabel(text, parent), m_lines(lines), m_role(role) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(headingFactory); });
    setFont(font);
    // Text that contains markup is shown as written, not parsed as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(lines == Lines::wrap);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    if (lines == Lines::one)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString KitLabel::shownText() const {
    if (m_lines == Lines::wrap)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize KitLabel::minimumSizeHint() const {
    if (m_lines == Lines::wrap)
        return QLabel::minimumSizeHint();
    // A label without wrapping asks for its full text width, which would stop a layout from
    // narrowing it enough to elide. The minimum drops to the width of the ellipsis: 200 becomes 12
    // if the ellipsis is 12 wide, while a text only 5 wide keeps 5.
    const QSize full = QLabel::minimumSizeHint();
    return {std::min(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("…"))), full.height()};
}

void KitLabel::paintEvent(QPaintEvent* event) {
    if (m_lines == Lines::wrap) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

KitLabel* secondaryLabel(const QString& text, TextStyle style, KitLabel::Lines lines) {
    auto* label = new KitLabel(text, textStyleFont(style), lines);
    useSecondaryForeground(label);
    return label;
}

ActivityIndicator::ActivityIndicator(Size size, QWidget* parent) : QWidget(parent), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("진행 중"));
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 8;
        update();
    });
}

QSize ActivityIndicator::sizeHint() const {
    return m_size == Size::small ? QSize(16, 16) : QSize(32, 32);
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    QColor spoke = palette().color(QPalette::WindowText);
    p.setPen(QPen(spoke, std::max<qreal>(1.5, side / 10), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        // Adding 8 keeps the remainder from going negative. In phase 0 spoke 0 gets opacity 0.25
        // and spoke 7 gets 1; in phase 1 spoke 0 gets 1, so the brightest spoke moves one place
        // clockwise with each tick, a full turn in 8 × 80 = 640 ms.
        spoke.setAlphaF(0.25f + 0.75f * float((i - m_phase + 8) % 8) / 7.0f);
        p.setPen(QPen(spoke, p.pen().widthF(), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.44));
        p.rotate(45);
    }
}

void ActivityIndicator::showEvent(QShowEvent*) {
    m_timer.start();
}
// Hiding a parent also arrives here, so a spinner in replaced content stops before it is deleted.
void ActivityIndicator::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void makeActivationFocusable(QAbstractButton* button) {
    button->setFocusPolicy(Qt::StrongFocus);
    // Activation only: the button never becomes the dialog's default for the Return key.
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setAutoDefault(false);
}

QPushButton* actionButton(const QString& title, const QString& hint, std::function<void()> action,
                          bool enabled) {
    auto* button = new QPushButton(title);
    button->setAccessibleName(title);
    button->setAccessibleDescription(hint);
    button->setToolTip(hint);
    button->setEnabled(enabled);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    makeActivationFocusable(button);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

// --- FirstFitRowLayout ---------------------------------------------------------------------

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {
    // FirstFitRowLayout's sums leave margins out, so they have to stay zero.
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout() {
    // Deletes the layout items; a widget item does not own its widget, so the widgets stay with
    // their parent.
    qDeleteAll(m_items);
}

void ItemListLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

FirstFitRowLayout::FirstFitRowLayout(int spacing, QWidget* parent) : ItemListLayout(parent), m_gap(spacing) {}

int FirstFitRowLayout::rowWidth() const {
    int width = 0;
    for (const auto* item : m_items) width += item->sizeHint().width();
    // Two items of 80 and 100 with a gap of 8 need 188. The max keeps an empty layout at 0 rather
    // than minus one gap.
    return width + m_gap * std::max<int>(0, int(m_items.size()) - 1);
}

int FirstFitRowLayout::rowHeight() const {
    int height = 0;
    for (const auto* item : m_items) height = std::max(height, item->sizeHint().height());
    return height;
}

int FirstFitRowLayout::columnHeight() const {
    int height = 0;
    for (const auto* item : m_items) height += item->sizeHint().height();
    return height + m_gap * std::max<int>(0, int(m_items.size()) - 1);
}

bool FirstFitRowLayout::isRow(int width) const {
    return rowWidth() <= width;
}

QSize FirstFitRowLayout::sizeHint() const {
    return {rowWidth(), rowHeight()};
}

QSize FirstFitRowLayout::minimumSize() const {
    int width = 0;
    for (const auto* item : m_items) width = std::max(width, item->sizeHint().width());
    return {width, rowHeight()};
}

int FirstFitRowLayout::heightForWidth(int width) const {
    return isRow(width) ? rowHeight() : columnHeight();
}

void FirstFitRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (isRow(rect.width())) {
        // QRect::right() is the last pixel inside, so 1 is added to get the edge. Items go from
        // last to first, moving left: in a rect 300 wide starting at 0, items of 80 and 100 with a
        // gap of 8 land at 112 and 200.
        int x = rect.right() + 1;
        for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
            const QSize hint = m_items[i]->sizeHint();
            x -= hint.width();
            m_items[i]->setGeometry(QRect(QPoint(x, rect.top() + (rowHeight() - hint.height()) / 2), hint));
            x -= m_gap;
        }
        return;
    }
    int y = rect.top();
    for (auto* item : m_items) {
        const QSize hint = item->sizeHint();
        item->setGeometry(QRect(QPoint(rect.right() + 1 - hint.width(), y), hint));
        y += hint.height() + m_gap;
    }
}

void paintRoundedPanel(QWidget* widget, qreal radius, const QColor& fill, const QColor& stroke,
                       qreal strokeWidth) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the outline; inset by half its width so all of it is visible.
    const qreal inset = strokeWidth / 2;
    const QRectF outline = QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(outline, radius, radius);
    // The check matters because a pen of width 0 still draws a hairline.
    if (strokeWidth > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(stroke, strokeWidth));
        p.drawRoundedRect(outline, radius, radius);
    }
}

ContentHost::ContentHost(const QMargins& margins, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(margins);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ContentHost::setContent(QWidget* next) {
    // Null only before the first content. The widget passed in must be non-null and must not be
    // the current content, which would be shown again and then deleted.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    m_layout->addWidget(next);
    // A layout shows a widget added to a visible parent only on the next turn of the loop.
    next->show();
}

}  // namespace vm::orvel
