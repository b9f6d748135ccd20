#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

namespace vm {

// A scrolling column of rows of which only those in view, and a margin around it, exist as
// widgets; the rest are only counted, at an estimated height until they are built and
// measured. Rows take the column's whole width.
class LazyColumn : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Rows {
        qsizetype count = 0;
        // A row's height at a width, before it is built.
        std::function<int(qsizetype index, int width)> estimate;
        std::function<QWidget*(qsizetype index)> build;
    };
    // Where a row built for the rows shown before stands among the new ones, when it shows the
    // same there; -1 when it must be built again.
    using Keeps = std::function<qsizetype(qsizetype shownIndex)>;

    // How far beyond the visible part rows are kept built.
    static constexpr int kMargin = 240;

    LazyColumn(int spacing, int bottomPadding, QWidget* parent = nullptr);

    // Shows these rows; rows already built are built again, unless `keeps` places them among
    // these. Without `keepPosition` the column starts at the top.
    void setRows(Rows rows, bool keepPosition, const Keeps& keeps = {});
    qsizetype count() const { return m_rows.count; }
    // The rows that exist now, with their indexes, in order.
    QList<std::pair<qsizetype, QWidget*>> builtRows() const;
    // Scrolls so that the row at `index` is at the top.
    void scrollToRow(qsizetype index);
    int contentHeight() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void resetHeights();
    void recomputeOffsets(std::size_t from);
    void updateScrollRange();
    void layoutRows();
    void dropRow(qsizetype index);

    int m_spacing;
    int m_bottomPadding;
    Rows m_rows;
    std::vector<int> m_heights;
    std::vector<int> m_offsets;  // the top of each row
    std::vector<bool> m_measured;
    QHash<qsizetype, QPointer<QWidget>> m_built;
    int m_layoutWidth = -1;
    bool m_layingOut = false;
};

}  // namespace vm
