#include "suitekit/views/OrvelAppHeaderLayout.h"

#include <cmath>

namespace vm {

namespace {

// The size a slot takes for a proposed width (absent: its ideal size) and any height. A slot
// that expands takes the width offered; any other takes no more than its ideal width; both stay
// within the item's bounds. The height is the one that width needs.
QSizeF measure(const QLayoutItem* item, std::optional<qreal> width) {
    if (!item || item->isEmpty())
        return {0, 0};
    const QSize hint = item->sizeHint();
    if (!width)
        return hint;
    const int offered = int(std::floor(std::max<qreal>(*width, 0)));
    const int wanted =
        item->expandingDirections() & Qt::Horizontal ? offered : std::min(offered, hint.width());
    const int minimum = item->minimumSize().width();
    const int w = std::clamp(wanted, minimum, std::max(minimum, item->maximumSize().width()));
    return QSizeF(w, item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height());
}

QRect toRect(const QRectF& frame, const QPoint& origin) {
    return frame.toRect().translated(origin);
}

}  // namespace

OrvelHeaderGeometry ResponsiveHeaderLayout::geometry(std::optional<qreal> width) const {
    OrvelHeaderSlots slotMeasures;
    for (int i = 0; i < 4; ++i) {
        slotMeasures[i] = [item = m_items.value(i)](std::optional<qreal> w) { return measure(item, w); };
    }
    return orvelHeader::geometry(width, slotMeasures);
}

QSize ResponsiveHeaderLayout::sizeHint() const {
    return geometry(std::nullopt).size.toSize();
}

QSize ResponsiveHeaderLayout::minimumSize() const {
    // The stacked arrangement fits any width down to the identity's ideal width (which it
    // always keeps) and the narrowest the other slots can be.
    int width = int(std::ceil(measure(m_items.value(0), std::nullopt).width()));
    for (int i = 1; i < 4; ++i) {
        if (const QLayoutItem* item = m_items.value(i); item && !item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
        }
    }
    return {width, heightForWidth(width)};
}

int ResponsiveHeaderLayout::heightForWidth(int width) const {
    return int(std::ceil(geometry(width).size.height()));
}

void ResponsiveHeaderLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto g = geometry(rect.width());
    const QRectF frames[] = {g.identityFrame, g.upcomingSundayFrame, g.navigationFrame, g.readingFrame};
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        m_items[i]->setGeometry(i < 4 ? toRect(frames[i], rect.topLeft())
                                      : QRect(rect.topLeft(), QSize(0, 0)));
    }
}

OrvelAppHeaderLayout::OrvelAppHeaderLayout(QWidget* identity, QWidget* upcomingSunday, QWidget* navigation,
                                           QWidget* reading)
    : m_layout(new ResponsiveHeaderLayout(this)) {
    m_layout->addWidget(identity);
    // The second place is always filled: an absent badge is an empty item of no size.
    if (upcomingSunday) {
        m_layout->addWidget(upcomingSunday);
    } else {
        m_layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    }
    m_layout->addWidget(navigation);
    m_layout->addWidget(reading);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

}  // namespace vm
