#include "DoctrineDisciplineUI/views/DoctrineTableOfContentsView.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

constexpr int kUnitRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;

// A row answers for its entry from the entry itself: a table of thousands of entries is made
// without a value stored per row and role.
class TOCRow final : public QTreeWidgetItem {
public:
    explicit TOCRow(const TableOfContentsEntry& entry) : QTreeWidgetItem(UserType), m_entry(entry) {}

    QVariant data(int column, int role) const override {
        switch (role) {
        case Qt::DisplayRole:
            return m_entry.title;
        case Qt::AccessibleTextRole:
            return m_entry.title + QStringLiteral("로 이동");
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter));
        case kUnitRole:
            return m_entry.unitID.rawValue();
        case kEntryRole:
            return m_entry.id;
        default:
            return QTreeWidgetItem::data(column, role);
        }
    }
    const TableOfContentsEntry& entry() const { return m_entry; }

private:
    const TableOfContentsEntry m_entry;
};

const TableOfContentsEntry& entryOf(const QTreeWidgetItem* row) {
    return static_cast<const TOCRow*>(row)->entry();
}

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
    return entryOf(row).unitID;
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
    // Rows in the list's order, each under its owner, which comes before it: no tree of the
    // entries is made on the way.
    const QList<qsizetype> owners = TOCNode::owners(m_entries);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_entries.size());
    QList<QTreeWidgetItem*> top;
    QSet<QString> kept;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        auto* row = new TOCRow(m_entries[i]);
        rows.append(row);
        if (owners[i] < 0) top.append(row);
        else rows[owners[i]]->addChild(row);
    }
    addTopLevelItems(top);
    expandAll();
    // A collapse lives as long as its entry stays listed.
    for (QTreeWidgetItem* row : m_collapsed.isEmpty() ? QList<QTreeWidgetItem*>() : rows) {
        if (!m_collapsed.contains(entryOf(row).id)) continue;
        row->setExpanded(false);
        kept.insert(entryOf(row).id);
    }
    m_collapsed = std::move(kept);
    emphasize(m_currentUnit, true);
    m_rebuilding = false;
}

QTreeWidgetItem* TOCTreeView::row(const QString& entryID) const {
    // The first row in the table's order: a repeated identifier keeps the first as the one found.
    for (QTreeWidgetItemIterator it(const_cast<TOCTreeView*>(this)); *it; ++it) {
        if (entryOf(*it).id == entryID) return *it;
    }
    return nullptr;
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
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (!(entryOf(*it).unitID == *unit)) continue;
        if (on)
            (*it)->setFont(0, semibold);
        else
            (*it)->setData(0, Qt::FontRole, QVariant());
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
