#pragma once

// Where the cells of a rule-book table go: each cell on a grid with its row and column spans,
// every column equally wide and every row as tall as its tallest cell.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

#include "doctrinecore/ContentBlocks.h"

namespace vm {

// One cell on the grid.
struct DoctrineTablePlacement {
    qint64 sourceRow = 0;     // index of its row in the table
    qint64 sourceColumn = 0;  // index of the cell within that row
    qint64 row = 0;           // grid row of its top edge (its source row)
    qint64 column = 0;        // grid column of its leading edge
    qint64 rowSpan = 1;       // at least 1
    qint64 columnSpan = 1;    // at least 1

    bool operator==(const DoctrineTablePlacement&) const = default;

    // One placement per cell, row by row. A cell starts at the first column, at or after the
    // end of the cell before it, that no cell of a row above still covers. A span below 1 counts
    // as 1. Stored spans have no bound, so a row span is cut to the rows left and a column span
    // to the table's number of cells: a table never needs a larger grid than that.
    static QList<DoctrineTablePlacement> make(const QList<QList<TableCell>>& rows);
};

// Lays the placed cells out: column width = offered width ÷ columns, at least 100; each row at
// least 32 high and at least the share of every cell that covers it (a cell's height spread
// evenly over its rows). Cells touch; there is no spacing.
struct DoctrineSpannedTableLayout {
    static constexpr double kMinimumColumnWidth = 100;
    static constexpr double kMinimumRowHeight = 32;
    // Laid out as if this much were offered when no width is.
    static constexpr double kUnproposedWidth = 600;

    // The height cell `index` needs when offered `width`.
    using Measure = std::function<double(qsizetype index, double width)>;

    struct Metrics {
        QList<double> rowHeights;  // one per grid row
        double columnWidth = 0;

        double height() const;
        // The top of every grid row and, last, the bottom of the grid.
        QList<double> rowTops() const;
    };

    QList<DoctrineTablePlacement> cells;  // the i-th belongs to the i-th measured child

    // 1 when there are no cells or the grid ends before 2.
    qint64 columnCount() const;
    qint64 rowCount() const;
    Metrics metrics(double width, const Measure& measure) const;
    // Column width × columns by the rows' heights; wider than offered when columns would be
    // narrower than the minimum.
    QSizeF sizeThatFits(std::optional<double> width, const Measure& measure) const;
    // The frame of every cell, in order, inside `bounds`.
    QList<QRectF> frames(const QRectF& bounds, const Measure& measure) const;
};

}  // namespace vm
