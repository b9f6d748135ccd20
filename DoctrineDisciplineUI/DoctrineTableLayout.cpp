/*
 * Places table cells on a grid and turns the grid into pixel frames. DoctrineTablePlacement::make
 * walks the source rows and records covered columns per grid row, so spans from above push later
 * cells aside. The layout then takes those placements, asks the Measure callback for heights, and
 * derives column width and row heights in metrics, which both sizeThatFits and frames use.
 * Placement order must match the measured children, since the callback gets only an index.
 */
#include "DoctrineDisciplineUI/DoctrineTableLayout.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vm {

namespace {

// With two rows left, a span of 5 becomes 2; 0 and negative spans become 1.
qint64 clampedSpan(qint64 span, qint64 limit) {
    return span < 2 ? 1 : std::min(span, std::max<qint64>(limit, 1));
}

// The columns a grid row has taken, as sorted, disjoint [start, end) intervals.
class RowOccupancy {
public:
    // The first column at or after `from` where `span` columns in a row are free.
    qint64 firstFree(qint64 from, qint64 span) const {
        // One pass suffices because the intervals are sorted. With [0,2) and [3,4) taken, a span
        // of 2 from column 0 moves to 2, finds 3 in the way and ends at 4.
        qint64 column = from;
        for (const auto& [start, end] : m_taken) {
            if (end <= column) continue;
            if (start >= column + span) break;
            column = end;
        }
        return column;
    }

    // The search goes by interval end, so a neighbour that merely touches is merged too: taking
    // [2,3) between [0,2) and [3,4) leaves the single [0,4).
    void take(qint64 start, qint64 end) {
        auto at = std::lower_bound(m_taken.begin(), m_taken.end(), start,
                                   [](const auto& interval, qint64 value) { return interval.second < value; });
        // Merge with every interval it touches or overlaps.
        auto last = at;
        while (last != m_taken.end() && last->first <= end) {
            start = std::min(start, last->first);
            end = std::max(end, last->second);
            ++last;
        }
        // erase returns the place of the removed run, which is where the merged interval keeps the
        // list sorted.
        at = m_taken.erase(at, last);
        m_taken.insert(at, {start, end});
    }

private:
    std::vector<std::pair<qint64, qint64>> m_taken;
};

}  // namespace

QList<DoctrineTablePlacement> DoctrineTablePlacement::make(const QList<QList<TableCell>>& rows) {
    const qint64 rowCount = rows.size();
    const qint64 cellCount =
        std::accumulate(rows.begin(), rows.end(), qint64(0), [](qint64 n, const auto& row) { return n + row.size(); });
    std::vector<RowOccupancy> occupied(static_cast<size_t>(rowCount));
    QList<DoctrineTablePlacement> placements;
    placements.reserve(cellCount);
    for (qint64 r = 0; r < rowCount; ++r) {
        qint64 running = 0;
        const QList<TableCell>& row = rows[r];
        for (qint64 k = 0; k < row.size(); ++k) {
            // Cutting to the rows left also keeps r + i below within the occupied array.
            const qint64 rowSpan = clampedSpan(row[k].rowSpan, rowCount - r);
            const qint64 columnSpan = clampedSpan(row[k].columnSpan, cellCount);
            const qint64 column = occupied[size_t(r)].firstFree(running, columnSpan);
            placements.append({r, k, r, column, rowSpan, columnSpan});
            // Marks the lower rows in advance: if the first cell spans two rows, the next row's
            // first cell starts at column 1.
            for (qint64 i = 0; i < rowSpan; ++i) occupied[size_t(r + i)].take(column, column + columnSpan);
            // Later cells never go back to fill a gap that a wider one skipped.
            running = column + columnSpan;
        }
    }
    return placements;
}

double DoctrineSpannedTableLayout::Metrics::height() const {
    return std::accumulate(rowHeights.begin(), rowHeights.end(), 0.0);
}

QList<double> DoctrineSpannedTableLayout::Metrics::rowTops() const {
    // One entry longer than the rows, so row + rowSpan is a valid index even for the last row.
    // Heights 32 and 50 give 0, 32, 82.
    QList<double> tops(rowHeights.size() + 1, 0.0);
    std::partial_sum(rowHeights.begin(), rowHeights.end(), tops.begin() + 1);
    return tops;
}

qint64 DoctrineSpannedTableLayout::columnCount() const {
    // Starting at 1 keeps the division in metrics defined for an empty table.
    qint64 count = 1;
    for (const auto& cell : cells) count = std::max(count, cell.column + cell.columnSpan);
    return count;
}

qint64 DoctrineSpannedTableLayout::rowCount() const {
    qint64 count = 1;
    for (const auto& cell : cells) count = std::max(count, cell.row + cell.rowSpan);
    return count;
}

DoctrineSpannedTableLayout::Metrics DoctrineSpannedTableLayout::metrics(double width, const Measure& measure) const {
    Metrics metrics;
    metrics.columnWidth = std::max(width / double(columnCount()), kMinimumColumnWidth);
    metrics.rowHeights = QList<double>(rowCount(), kMinimumRowHeight);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const DoctrineTablePlacement& cell = cells[i];
        // A cell needing 100 over two rows asks 50 of each. Rows only grow, so together they end
        // up at least as tall as the cell needs.
        const double share = measure(i, double(cell.columnSpan) * metrics.columnWidth) / double(cell.rowSpan);
        for (qint64 row = cell.row; row < cell.row + cell.rowSpan && row < metrics.rowHeights.size(); ++row)
            metrics.rowHeights[row] = std::max(metrics.rowHeights[row], share);
    }
    return metrics;
}

QSizeF DoctrineSpannedTableLayout::sizeThatFits(std::optional<double> width, const Measure& measure) const {
    const Metrics m = metrics(width.value_or(kUnproposedWidth), measure);
    // Offered 240 for three columns, the width is 300, since each column keeps its minimum of 100.
    return {m.columnWidth * double(columnCount()), m.height()};
}

QList<QRectF> DoctrineSpannedTableLayout::frames(const QRectF& bounds, const Measure& measure) const {
    // Heights are measured again for this width, so bounds narrower or wider than the size asked
    // about can give other row heights. Only the width and origin of bounds are used; frames may
    // extend beyond it.
    const Metrics m = metrics(bounds.width(), measure);
    const QList<double> tops = m.rowTops();
    QList<QRectF> frames;
    frames.reserve(cells.size());
    for (const DoctrineTablePlacement& cell : cells) {
        const double top = tops[cell.row];
        frames.append(QRectF(bounds.left() + double(cell.column) * m.columnWidth, bounds.top() + top,
                             double(cell.columnSpan) * m.columnWidth, tops[cell.row + cell.rowSpan] - top));
    }
    return frames;
}

}  // namespace vm
