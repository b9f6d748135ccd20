/*
 * Places items in rows from the top, with the column count and width worked out from the width at
 * hand. Measuring and placing share one pass, arrange, so the height reported for a width agrees
 * with what setGeometry fills; its flag decides whether the items are moved.
 */
#include "Vellumark/common/views/AdaptiveGridLayout.h"

#include <QStyle>
#include <QWidget>

namespace vm {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : ItemListLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_spacing(spacing) {}

int AdaptiveGridLayout::columnCount(int width) const {
    if (m_fixedColumns) return *m_fixedColumns;
    // The last column needs no gap after it, so one gap is added to the width first: at minimum
    // 200 and spacing 10, a width of 620 gives 630 / 210 = 3 columns, while 619 gives 2.
    return std::max(1, (width + m_spacing) / (m_minimumColumnWidth + m_spacing));
}

int AdaptiveGridLayout::columnWidth(int width) const {
    const int columns = columnCount(width);
    const int shared = std::max(1, (width - m_spacing * (columns - 1)) / columns);
    // Fixed columns keep at least the minimum width, even where they then run past the width
    // given; the maximum applies to adaptive columns alone.
    if (m_fixedColumns) return std::max(m_minimumColumnWidth, shared);
    return m_maximumColumnWidth ? std::min(shared, *m_maximumColumnWidth) : shared;
}

QSize AdaptiveGridLayout::sizeHint() const {
    const int width = m_fixedColumns ? minimumSize().width() : m_minimumColumnWidth * 2 + m_spacing;
    return {width, heightForWidth(width)};
}

// The height comes from the width (heightForWidth); a minimum taken at one column would
// leave the scroll area a long empty tail at every wider width.
QSize AdaptiveGridLayout::minimumSize() const {
    const int columns = m_fixedColumns.value_or(1);
    return {m_minimumColumnWidth * columns + m_spacing * (columns - 1), 0};
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const int columns = columnCount(rect.width());
    const int width = columnWidth(rect.width());
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    int y = rect.y();
    for (int first = 0; first < m_items.size(); first += columns) {
        int rowHeight = 0;
        const int last = std::min<int>(first + columns, m_items.size());
        for (int i = first; i < last; ++i) {
            QLayoutItem* item = m_items[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (int i = first; i < last; ++i) {
                QLayoutItem* item = m_items[i];
                const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
                const int x = rect.x() + (i - first) * (width + m_spacing);
                // Mirrored within the rectangle for right-to-left layouts, so the first cell of a
                // row starts at the right.
                item->setGeometry(QStyle::visualRect(direction, rect, QRect(x, y, width, h)));
            }
        }
        y += rowHeight + m_rowSpacing.value_or(m_spacing);
    }
    // The loop adds a gap after each row, so the one after the last row is taken off again.
    return m_items.isEmpty() ? 0 : y - m_rowSpacing.value_or(m_spacing) - rect.y();
}

}  // namespace vm
