#include "DoctrineDisciplineUI/views/DoctrineTableOfContentsView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

constexpr int kUnitRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;

// Rows as tall as their wrapped title and the insets above and below it.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rheight() += 2 * TOCTreeView::kRowInset;
        return size;
    }
};

}  // namespace

TOCTreeView::TOCTreeView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("doctrine.toc"));
    setAccessibleName(QStringLiteral("목차"));
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setFrameShape(QFrame::NoFrame);
    setFont(textStyleFont(TextStyle::body));
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::NoSelection);
    setExpandsOnDoubleClick(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling by rows: the scroll bar then needs only the heights of the rows in view, not
    // the wrapped height of every title of a long table of contents.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setIndentation(14);
    setItemDelegate(new RowDelegate(this));
    // The palette's base would paint the list as a white field inside the pane.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);

    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { openRow(row); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
        if (!m_rebuilding) m_collapsed.insert(row->data(0, kEntryRole).toString());
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) {
        if (!m_rebuilding) m_collapsed.remove(row->data(0, kEntryRole).toString());
    });
}

ContentUnitID TOCTreeView::unitOf(const QTreeWidgetItem* row) {
    return ContentUnitID(row->data(0, kUnitRole).toString());
}

bool TOCTreeView::isSemibold(const QTreeWidgetItem* row) {
    return row->font(0).weight() >= QFont::DemiBold;
}

void TOCTreeView::setEntries(const QList<TableOfContentsEntry>& entries) {
    if (entries == m_entries) return;
    m_entries = entries;
    rebuild();
}

void TOCTreeView::rebuild() {
    m_rebuilding = true;
    clear();
    m_rows.clear();
    m_rowsByUnit.clear();
    const QList<TOCNode> tree = TOCNode::build(m_entries);
    QList<QTreeWidgetItem*> top;
    top.reserve(tree.size());
    for (const TOCNode& node : tree) top.append(makeRow(node, nullptr));
    addTopLevelItems(top);
    expandAll();
    // A collapse lives as long as its entry stays listed.
    QSet<QString> kept;
    for (const QString& id : std::as_const(m_collapsed)) {
        QTreeWidgetItem* row = m_rows.value(id);
        if (!row) continue;
        row->setExpanded(false);
        kept.insert(id);
    }
    m_collapsed = std::move(kept);
    emphasize(m_currentUnit, true);
    m_rebuilding = false;
}

QTreeWidgetItem* TOCTreeView::makeRow(const TOCNode& node, QTreeWidgetItem* parent) {
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    row->setText(0, node.entry.title);
    row->setData(0, kUnitRole, node.entry.unitID.rawValue());
    row->setData(0, kEntryRole, node.entry.id);
    row->setData(0, Qt::AccessibleTextRole, node.entry.title + QStringLiteral("로 이동"));
    row->setTextAlignment(0, Qt::AlignLeading | Qt::AlignVCenter);
    // A repeated identifier keeps the first row as the one found by it.
    if (!m_rows.contains(node.entry.id)) m_rows.insert(node.entry.id, row);
    m_rowsByUnit[node.entry.unitID.rawValue()].append(row);
    for (const TOCNode& child : node.children) makeRow(child, row);
    return row;
}

void TOCTreeView::setCurrentUnit(const std::optional<ContentUnitID>& unit) {
    if (unit == m_currentUnit) return;
    emphasize(m_currentUnit, false);
    m_currentUnit = unit;
    emphasize(m_currentUnit, true);
}

void TOCTreeView::emphasize(const std::optional<ContentUnitID>& unit, bool on) {
    if (!unit) return;
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    for (QTreeWidgetItem* row : m_rowsByUnit.value(unit->rawValue())) {
        if (on)
            row->setFont(0, semibold);
        else
            row->setData(0, Qt::FontRole, QVariant());
    }
}

void TOCTreeView::openRow(const QTreeWidgetItem* row) {
    if (row && m_open) m_open(unitOf(row));
}

void TOCTreeView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentItem()) {
        openRow(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace vm
