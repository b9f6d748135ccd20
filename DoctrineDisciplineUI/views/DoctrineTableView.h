#pragma once

#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineTableLayout.h"
#include "DoctrineDisciplineUI/views/DoctrineTextView.h"
#include "doctrinecore/SearchResults.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

// Lays its items out as the placed cells of a spanned table, the i-th item in the i-th
// placement's frame. Its height follows its width.
class DoctrineTableGridLayout : public orvel::ItemListLayout {
public:
    explicit DoctrineTableGridLayout(QWidget* parent = nullptr);

    void setPlacements(QList<DoctrineTablePlacement> placements);
    const DoctrineSpannedTableLayout& table() const { return m_table; }
    // The narrowest the table gets: every column at its minimum width.
    int minimumWidth() const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    DoctrineSpannedTableLayout::Measure measure() const;

    DoctrineSpannedTableLayout m_table;
};

// One cell: its text, padded by 8, filling its frame; header cells tinted; a hairline border.
class DoctrineTableCellView : public DoctrineTextView {
    Q_OBJECT
public:
    explicit DoctrineTableCellView(QWidget* parent = nullptr);
    void setCell(const TableCell& cell, qint64 sourceRow, qint64 sourceColumn, double size,
                 const std::optional<TextOffsetRange>& highlight);
    bool isHeader() const { return m_header; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_header = false;
};

// A table of the rule book with its spanned cells, scrolling sideways when it is wider than the
// reader. Cells a search match points to are marked.
class DoctrineTableView : public QScrollArea {
    Q_OBJECT
public:
    explicit DoctrineTableView(QWidget* parent = nullptr);

    // An equal table keeps its cell views and only restyles them.
    void setTable(const TableContent& table, double size, const std::optional<SearchMatchLocation>& match);
    // In placement order.
    const QList<DoctrineTableCellView*>& cells() const { return m_cells; }
    DoctrineTableGridLayout* gridLayout() const { return m_grid; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sizeContent();

    std::optional<TableContent> m_table;
    QWidget* m_content;
    DoctrineTableGridLayout* m_grid;
    QList<DoctrineTableCellView*> m_cells;
};

}  // namespace vm
