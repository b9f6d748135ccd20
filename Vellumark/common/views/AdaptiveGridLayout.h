#pragma once

#include <optional>

#include "suitekit/views/OrvelViewParts.h"

namespace vm {

// A grid filled row by row and aligned leading. Its columns are either adaptive (as many as fit
// at the minimum width, sharing the width, up to a maximum width when one is given) or a fixed
// number of flexible columns of at least the minimum width. Each row is as high as its highest
// cell; cells are aligned to the top. Rows are the column spacing apart unless given their own.
class AdaptiveGridLayout : public orvel::ItemListLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

    // Adaptive columns no wider than `maximumColumnWidth`.
    void setMaximumColumnWidth(int maximumColumnWidth) { m_maximumColumnWidth = maximumColumnWidth; }
    // Rows this far apart, rather than the column spacing.
    void setRowSpacing(int spacing) { m_rowSpacing = spacing; }
    // Exactly `columns` columns, whatever the width.
    void setFixedColumnCount(int columns) { m_fixedColumns = columns; }

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    int columnCount(int width) const;
    int columnWidth(int width) const;

private:
    int arrange(const QRect& rect, bool apply) const;

    int m_minimumColumnWidth;
    int m_spacing;
    std::optional<int> m_maximumColumnWidth;
    std::optional<int> m_fixedColumns;
    std::optional<int> m_rowSpacing;
};

}  // namespace vm
