#include "Vellumark/common/views/LazyColumn.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace vm {

LazyColumn::LazyColumn(int spacing, int bottomPadding, QWidget* parent)
    : QAbstractScrollArea(parent), m_spacing(spacing), m_bottomPadding(bottomPadding) {
    setFrameShape(QFrame::NoFrame);
    // The column draws no focus of its own: Tab goes to the controls of its rows, and the column
    // scrolls the one that takes the focus into view (building the rows that come into reach).
    setFocusPolicy(Qt::NoFocus);
    // The bar shows only while there is more than the view holds; the area shows or hides it a
    // turn after the range changes, and the resize that follows lays the rows out at the width
    // it leaves them.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize LazyColumn::sizeHint() const {
    return {400, std::min(contentHeight(), 600)};
}

void LazyColumn::resetHeights() {
    const std::size_t n = std::size_t(m_rows.count);
    const int width = viewport()->width();
    m_heights.assign(n, 0);
    m_measured.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) m_heights[i] = m_rows.estimate ? m_rows.estimate(qsizetype(i), width) : 0;
    m_offsets.assign(n, 0);
    recomputeOffsets(0);
}

void LazyColumn::recomputeOffsets(std::size_t from) {
    int y = from == 0 ? 0 : m_offsets[from - 1] + m_heights[from - 1] + m_spacing;
    for (std::size_t i = from; i < m_offsets.size(); ++i) {
        m_offsets[i] = y;
        y += m_heights[i] + m_spacing;
    }
}

int LazyColumn::contentHeight() const {
    if (m_offsets.empty()) return 0;
    return m_offsets.back() + m_heights.back() + m_bottomPadding;
}

void LazyColumn::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void LazyColumn::setRows(Rows rows, bool keepPosition, const Keeps& keeps) {
    const int position = keepPosition ? verticalScrollBar()->value() : 0;
    // Rows that show the same among the new ones stay, with the height they were measured at.
    struct Kept {
        qsizetype index;
        QPointer<QWidget> row;
        int height;
        bool measured;
    };
    QList<Kept> kept;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        QWidget* row = it.value();
        if (!row) continue;
        const qsizetype to = keeps ? keeps(it.key()) : -1;
        if (to >= 0 && to < rows.count) {
            const auto from = std::size_t(it.key());
            kept.append({to, row, m_heights[from], bool(m_measured[from])});
            continue;
        }
        // A row may be the sender of the change that brought these rows.
        row->hide();
        row->deleteLater();
    }
    m_built.clear();
    m_rows = std::move(rows);
    m_layoutWidth = viewport()->width();
    resetHeights();
    for (const Kept& k : kept) {
        const auto at = std::size_t(k.index);
        m_built.insert(k.index, k.row);
        m_heights[at] = k.height;
        m_measured[at] = k.measured;
    }
    if (!kept.isEmpty()) recomputeOffsets(0);
    m_layingOut = true;
    updateScrollRange();
    verticalScrollBar()->setValue(position);
    m_layingOut = false;
    layoutRows();
    updateGeometry();
}

QList<std::pair<qsizetype, QWidget*>> LazyColumn::builtRows() const {
    QList<qsizetype> indexes = m_built.keys();
    std::sort(indexes.begin(), indexes.end());
    QList<std::pair<qsizetype, QWidget*>> rows;
    for (qsizetype i : indexes)
        if (QWidget* row = m_built.value(i)) rows.append({i, row});
    return rows;
}

void LazyColumn::scrollToRow(qsizetype index) {
    if (index < 0 || index >= m_rows.count) return;
    verticalScrollBar()->setValue(m_offsets[std::size_t(index)]);
    layoutRows();
}

void LazyColumn::dropRow(qsizetype index) {
    if (QWidget* row = m_built.take(index)) {
        row->hide();
        row->deleteLater();
    }
}

void LazyColumn::layoutRows() {
    if (m_layingOut) return;
    m_layingOut = true;
    QScrollBar* bar = verticalScrollBar();
    const int width = viewport()->width();
    if (width != m_layoutWidth) {
        // Every height was taken at another width.
        m_layoutWidth = width;
        const int position = bar->value();
        resetHeights();
        updateScrollRange();
        bar->setValue(position);
    }
    // The first row that reaches into the range, then those down to its end.
    const int top = bar->value() - kMargin;
    std::size_t first = 0;
    for (std::size_t count = m_offsets.size(); count > 0;) {
        const std::size_t half = count / 2;
        if (m_offsets[first + half] + m_heights[first + half] < top) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    std::size_t last = first;
    for (std::size_t i = first; i < m_offsets.size() && m_offsets[i] <= bar->value() + viewport()->height() + kMargin;
         ++i) {
        last = i + 1;
        const qsizetype index = qsizetype(i);
        QWidget* row = m_built.value(index);
        if (!row) {
            row = m_rows.build(index);
            row->setParent(viewport());
            m_built.insert(index, row);
        }
        if (m_measured[i]) continue;
        m_measured[i] = true;
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        const int delta = height - m_heights[i];
        if (delta == 0) continue;
        const bool above = m_offsets[i] < bar->value();
        m_heights[i] = height;
        recomputeOffsets(i + 1);
        updateScrollRange();
        // A row above the visible part keeps what is shown in place.
        if (above) bar->setValue(bar->value() + delta);
    }
    for (const qsizetype index : m_built.keys())
        if (index < qsizetype(first) || index >= qsizetype(last)) dropRow(index);
    const int scroll = bar->value();
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        if (QWidget* row = it.value()) {
            const auto i = std::size_t(it.key());
            row->setGeometry(0, m_offsets[i] - scroll, width, m_heights[i]);
            row->show();
        }
    }
    m_layingOut = false;
}

void LazyColumn::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows();
}

void LazyColumn::scrollContentsBy(int, int) {
    layoutRows();
}

}  // namespace vm
