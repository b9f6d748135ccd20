#pragma once

#include <QSet>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineTableOfContentsTree.h"

namespace vm {

// The reader's table of contents: one row per entry, nested as `TOCNode::build` nests them.
// A row opens its entry's unit when clicked (or by Return or Space); its disclosure mark alone
// shows or hides its children. Rows start expanded, and a row keeps its expansion for as long
// as an entry with its identifier stays in the list. Rows of the unit on screen are semibold.
class TOCTreeView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kRowInset = 3;  // above and below each title

    explicit TOCTreeView(QWidget* parent = nullptr);

    // Pressing a row asks for its unit.
    void setOpen(std::function<void(const ContentUnitID&)> open) { m_open = std::move(open); }
    // A list equal to the shown one changes nothing.
    void setEntries(const QList<TableOfContentsEntry>& entries);
    void setCurrentUnit(const std::optional<ContentUnitID>& unit);

    // The row of an entry; null when none has that identifier.
    QTreeWidgetItem* row(const QString& entryID) const;
    static ContentUnitID unitOf(const QTreeWidgetItem* row);
    static bool isSemibold(const QTreeWidgetItem* row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void emphasize(const std::optional<ContentUnitID>& unit, bool on);
    void openRow(const QTreeWidgetItem* row);

    std::function<void(const ContentUnitID&)> m_open;
    QList<TableOfContentsEntry> m_entries;
    std::optional<ContentUnitID> m_currentUnit;
    // Entries the person collapsed; every other row is expanded.
    QSet<QString> m_collapsed;
    bool m_rebuilding = false;
};

}  // namespace vm
