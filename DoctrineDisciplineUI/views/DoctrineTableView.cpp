/*
 * Shows a table as a grid of text cells that scrolls sideways when its columns need more room than
 * the pane gives. Setting a table turns its rows into placements, one cell widget each; the grid
 * layout pairs widgets and placements by index, so both must stay in the same order. Cell heights
 * come from the width a cell will really get, and the same measuring serves the size queries and
 * the final placing. The scroll area sizes its content by hand after each new table and each
 * resize.
 */
#include "DoctrineDisciplineUI/views/DoctrineTableView.h"

#include <QPainter>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

constexpr int kCellPadding = 8;

// Clamps before rounding, so a negative value gives 0 and a huge one can't overflow the int.
// Halves round up: 33.5 gives 34.
int toPixels(double value) {
    return int(std::llround(std::clamp(value, 0.0, double(QWIDGETSIZE_MAX))));
}

}  // namespace

// ---- Grid layout ----------------------------------------------------------------------------

DoctrineTableGridLayout::DoctrineTableGridLayout(QWidget* parent) : orvel::ItemListLayout(parent) {
    setSpacing(0);
}

void DoctrineTableGridLayout::setPlacements(QList<DoctrineTablePlacement> placements) {
    m_table.cells = std::move(placements);
    invalidate();
}

// The returned function reads this layout's items and placements when called, so it must not
// outlive the layout.
DoctrineSpannedTableLayout::Measure DoctrineTableGridLayout::measure() const {
    // Each cell is measured at the whole-pixel width setGeometry will give it, so its text is
    // laid out once.
    return [this](qsizetype index, double width) -> double {
        // An index without both an item and a placement measures as 0, since items and placements
        // are set in separate steps.
        if (index >= m_items.size() || index >= m_table.cells.size()) return 0;
        const DoctrineTablePlacement& cell = m_table.cells[index];
        const double column = width / double(cell.columnSpan);
        // The difference of the rounded edges, not the rounded width: with columns of 33.4, the
        // cell in column 0 gets 33 pixels, but the one in column 1 gets 67 - 33 = 34.
        const int placed =
            toPixels(double(cell.column + cell.columnSpan) * column) - toPixels(double(cell.column) * column);
        return m_items[index]->heightForWidth(placed);
    };
}

int DoctrineTableGridLayout::minimumWidth() const {
    return toPixels(double(m_table.columnCount()) * DoctrineSpannedTableLayout::kMinimumColumnWidth);
}

QSize DoctrineTableGridLayout::sizeHint() const {
    const QSizeF size = m_table.sizeThatFits(std::nullopt, measure());
    return {toPixels(size.width()), toPixels(size.height())};
}


// One row's least height, whatever the row count; the full height comes from heightForWidth.
QSize DoctrineTableGridLayout::minimumSize() const {
    return {minimumWidth(), toPixels(DoctrineSpannedTableLayout::kMinimumRowHeight)};
}

int DoctrineTableGridLayout::heightForWidth(int width) const {
    return toPixels(m_table.sizeThatFits(double(width), measure()).height());
}

void DoctrineTableGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QRectF> frames = m_table.frames(QRectF(rect), measure());
    for (qsizetype i = 0; i < m_items.size() && i < frames.size(); ++i) {
        const QRectF& frame = frames[i];
        // Whole pixels, edge by edge, so neighbouring cells meet exactly.
        const QPoint topLeft(toPixels(frame.left()), toPixels(frame.top()));
        const QPoint bottomRight(toPixels(frame.right()), toPixels(frame.bottom()));
        // Built from a size because a QRect made from two points counts the second as inside,
        // which would make each cell a pixel too wide and too high.
        m_items[i]->setGeometry(QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())));
    }
}

// ---- Cells ----------------------------------------------------------------------------------

DoctrineTableCellView::DoctrineTableCellView(QWidget* parent) : DoctrineTextView(parent) {
    document()->setDocumentMargin(kCellPadding);
    // The cell's own size hints have no say; the grid alone decides its geometry.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void DoctrineTableCellView::setCell(const TableCell& cell, qint64 sourceRow, qint64 sourceColumn, double size,
                                    const std::optional<TextOffsetRange>& highlight) {
    m_header = cell.isHeader;
    setHighlightedText(vm::highlighted(cell.rawText, highlight),
                       systemFont(size, cell.isHeader ? QFont::DemiBold : QFont::Normal));
    const QString name = DoctrineTableCellRules::accessibleName(sourceRow, sourceColumn, cell.rawText);
    if (accessibleName() != name) setAccessibleName(name);
    update();
}

void DoctrineTableCellView::paintEvent(QPaintEvent* event) {
    // The header tint goes under the text. This painter's scope ends before the base class paints,
    // as a widget can't have two active painters at once.
    if (m_header) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), viewParts::secondary(palette(), 0.12));
    }
    DoctrineTextView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(viewParts::secondary(palette(), 0.45), 0.5));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so an inset of 0.25 keeps the 0.5 line wholly inside the
    // cell. The lines of two neighbours together look one pixel wide.
    painter.drawRect(QRectF(viewport()->rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}

// ---- The table ------------------------------------------------------------------------------

DoctrineTableView::DoctrineTableView(QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget), m_grid(new DoctrineTableGridLayout(m_content)) {
    setFrameShape(QFrame::NoFrame);
    // The content keeps the size sizeContent gives it, which may be wider than the viewport.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a surrounding layout would not ask heightForWidth and would use the rough
    // height of sizeHint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A stop of the Tab order only while the table is wider than its place, where the arrows
    // scroll it; then it shows the focus ring like any control.
    setFocusPolicy(Qt::NoFocus);
    viewParts::showsFocusRing(this);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { setFocusPolicy(maximum > 0 ? Qt::StrongFocus : Qt::NoFocus); });
}

// Cells are made anew only when the table's content differs. A change of text size or search match
// alone reuses them and just sets their text again.
void DoctrineTableView::setTable(const TableContent& table, double size,
                                 const std::optional<SearchMatchLocation>& match) {
    if (m_table != table) {
        m_table = table;
        while (QLayoutItem* item = m_grid->takeAt(0)) delete item;
        // Deleting a layout item leaves its widget alive, so the cells are deleted separately.
        qDeleteAll(m_cells);
        m_cells.clear();
        const QList<DoctrineTablePlacement> placements = DoctrineTablePlacement::make(table.rows);
        for (qsizetype i = 0; i < placements.size(); ++i) {
            auto* cell = new DoctrineTableCellView(m_content);
            m_cells.append(cell);
            m_grid->addWidget(cell);
            // A child added to a parent already on screen stays hidden until shown; otherwise it
            // appears together with the parent.
            if (m_content->isVisible()) cell->show();
        }
        m_grid->setPlacements(placements);
    }
    const QList<DoctrineTablePlacement>& placements = m_grid->table().cells;
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const DoctrineTablePlacement& at = placements[i];
        m_cells[i]->setCell(table.rows[at.sourceRow][at.sourceColumn], at.sourceRow, at.sourceColumn, size,
                            DoctrineTableCellRules::highlightRange(match, at.sourceRow, at.sourceColumn));
    }
    // New text or a new size can change the row heights, so the grid's cached measures are dropped
    // before the content is sized from them.
    m_grid->invalidate();
    updateGeometry();
    sizeContent();
}

int DoctrineTableView::heightForWidth(int width) const {
    const int contentWidth = std::max(width, m_grid->minimumWidth());
    int height = m_grid->heightForWidth(contentWidth);
    // Room for the scroll bar below the last row. If the columns need 480 and the width is 300,
    // the cells are measured at 480 and the bar's height is added; at 480 or more nothing is.
    if (contentWidth > width) height += horizontalScrollBar()->sizeHint().height();
    return height;
}

QSize DoctrineTableView::sizeHint() const {
    // The height follows the width the reader gives (heightForWidth); measuring the cells for
    // a guessed width would lay every cell out once more.
    const DoctrineSpannedTableLayout& table = m_grid->table();
    return {m_grid->minimumWidth(),
            toPixels(double(table.rowCount()) * DoctrineSpannedTableLayout::kMinimumRowHeight)};
}

QSize DoctrineTableView::minimumSizeHint() const {
    // A width of 0 lets the pane become narrower than the columns, which then scroll.
    return {0, toPixels(DoctrineSpannedTableLayout::kMinimumRowHeight)};
}

void DoctrineTableView::resizeEvent(QResizeEvent* event) {
    // The base class comes first, so that the viewport has its new width when the content is
    // sized.
    QScrollArea::resizeEvent(event);
    sizeContent();
}

void DoctrineTableView::keyPressEvent(QKeyEvent* event) {
    // The table scrolls only sideways: vertical paging goes on to the reader around it.
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
        // An ignored key event passes on to the parent widget.
        event->ignore();
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}

void DoctrineTableView::sizeContent() {
    // The same width rule as in heightForWidth, so the content's height matches the one reported
    // to the surrounding layout.
    const int width = std::max(viewport()->width(), m_grid->minimumWidth());
    m_content->resize(width, m_grid->heightForWidth(width));
}

}  // namespace vm
