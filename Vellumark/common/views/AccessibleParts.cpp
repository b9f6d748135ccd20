/*
 * Gives screen readers this program's own interfaces for marked combo boxes and list widgets, in
 * place of Qt's. The two entry points at the end install a factory, mark the widget with a dynamic
 * property and drop an interface made too early; when Qt next asks, the factory reads the mark and
 * picks the class. In a marked list, a row with a widget answers through that widget, and a row
 * without one through an interface that has no object. The list's interface keeps the latter by id
 * and deletes them.
 */
#include "Vellumark/common/views/AccessibleParts.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QList>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <mutex>

namespace vm::viewParts {

namespace {

// Dynamic properties that mark a widget. The factory reads them when Qt asks it for an interface,
// so they must be set before that.
const char* const kNamedPicker = "vellumark.namedPicker";
const char* const kExposesRows = "vellumark.exposesRowControls";

// ---- Pickers ---------------------------------------------------------------------------------

class NamedPickerAccessible : public QAccessibleWidget {
public:
    explicit NamedPickerAccessible(QComboBox* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    QComboBox* picker() const { return static_cast<QComboBox*>(object()); }

    QString text(QAccessible::Text t) const override {
        // The choice goes out as the value, so the name stays the same whichever entry is picked.
        if (t == QAccessible::Name) return picker()->accessibleName();
        if (t == QAccessible::Value) return picker()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = picker()->view() && picker()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    // The list it opens, as Qt's own picker offers it.
    int childCount() const override { return picker()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && picker()->view() ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && picker()->view() && child->object() == picker()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) picker()->showPopup();
    }
};

// ---- Lists whose rows are controls -----------------------------------------------------------

// The list whose row `widget` is, when that list exposes its rows' controls.
QListWidget* listOfRow(QObject* widget) {
    // An item's widget is a child of the list's viewport, which makes the list its grandparent.
    QObject* viewport = widget->parent();
    auto* list = qobject_cast<QListWidget*>(viewport ? viewport->parent() : nullptr);
    if (!list || list->viewport() != viewport || !list->property(kExposesRows).toBool()) return nullptr;
    // The viewport can hold other children, such as an open editor; only a widget set on an item
    // counts as a row.
    for (int i = 0; i < list->count(); ++i)
        if (list->itemWidget(list->item(i)) == widget) return list;
    return nullptr;
}

// A row that has no widget of its own (a section's title): the item's text, nothing inside.
class ItemAccessible : public QAccessibleInterface {
public:
    ItemAccessible(QListWidget* list, const QModelIndex& index) : m_list(list), m_index(index) {}

    // Both can go while a screen reader still holds this interface: the pointer clears with the
    // list, and the persistent index follows its row when it moves and turns invalid when it is
    // removed.
    bool isValid() const override { return m_list && m_index.isValid(); }
    // No object stands behind the item, which is how the list's indexOfChild tells it from a row's
    // widget.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        const QString told = m_index.data(Qt::AccessibleTextRole).toString();
        return told.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : told;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // visualRect is relative to the viewport, but screen coordinates are wanted: a row at (0,
        // 40) in a viewport whose corner is at (100, 200) on the screen is reported at (100, 240).
        const QRect place = m_list->visualRect(m_index);
        return QRect(m_list->viewport()->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        const Qt::ItemFlags flags = m_index.flags();
        state.disabled = !(flags & Qt::ItemIsEnabled);
        state.selectable = flags & Qt::ItemIsSelectable;
        state.selected = m_list->selectionModel() && m_list->selectionModel()->isSelected(m_index);
        return state;
    }
    const QPersistentModelIndex& index() const { return m_index; }

private:
    QPointer<QListWidget> m_list;
    QPersistentModelIndex m_index;
};

// The list: its rows in order, each the row's widget where it has one.
class RowListAccessible : public QAccessibleWidget {
public:
    explicit RowListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
    // The item interfaces have no object whose end would make Qt drop them, so they are deleted
    // here.
    ~RowListAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_items)) QAccessible::deleteAccessibleInterface(id);
    }

    QListWidget* list() const { return static_cast<QListWidget*>(object()); }

    int childCount() const override { return list()->count(); }
    QAccessibleInterface* child(int index) const override {
        // An index out of range gives no item and so null; focusChild relies on this when
        // currentRow is -1.
        QListWidgetItem* item = list()->item(index);
        if (!item) return nullptr;
        if (QWidget* row = list()->itemWidget(item)) return QAccessible::queryAccessibleInterface(row);
        return itemInterface(list()->indexFromItem(item));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (const QObject* row = child->object()) {
            for (int i = 0; i < list()->count(); ++i)
                if (list()->itemWidget(list()->item(i)) == row) return i;
            return -1;
        }
        for (const QAccessible::Id id : std::as_const(m_items))
            if (QAccessible::accessibleInterface(id) == child)
                return static_cast<const ItemAccessible*>(child)->index().row();
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        if (!list()->hasFocus()) return nullptr;
        return child(list()->currentRow());
    }

private:
    // Returns the interface made earlier for this index, so that a row keeps one identity between
    // calls, or makes and registers a new one. The search stops at a match, so invalid entries
    // after it stay until a later call.
    QAccessibleInterface* itemInterface(const QModelIndex& index) const {
        // Rows taken away take their item's interface along.
        for (auto it = m_items.begin(); it != m_items.end();) {
            auto* item = static_cast<ItemAccessible*>(QAccessible::accessibleInterface(*it));
            if (item && item->index().isValid()) {
                if (item->index() == index) return item;
                ++it;
            } else {
                QAccessible::deleteAccessibleInterface(*it);
                it = m_items.erase(it);
            }
        }
        auto* made = new ItemAccessible(list(), index);
        // Registering hands the interface to Qt's cache; the list keeps only the id, and looks the
        // interface up by it.
        m_items.append(QAccessible::registerAccessibleInterface(made));
        return made;
    }

    mutable QList<QAccessible::Id> m_items;
};

// A row's widget: an item of its list, named as the row is, with its buttons inside.
class RowAccessible : public QAccessibleWidget {
public:
    RowAccessible(QWidget* row, QListWidget* list) : QAccessibleWidget(row, QAccessible::ListItem), m_list(list) {}

    QAccessibleInterface* parent() const override {
        // The widget's own parent is the viewport; answering with the list keeps parent and child
        // in agreement.
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
        const QModelIndex index = this->index();
        const QString told = index.data(Qt::AccessibleTextRole).toString();
        return told.isEmpty() ? index.data(Qt::DisplayRole).toString() : told;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QModelIndex index = this->index();
        // The index is valid only while m_list is set, so the lines below can use the list.
        if (!index.isValid()) return state;
        state.selectable = index.flags() & Qt::ItemIsSelectable;
        state.selected = m_list->selectionModel() && m_list->selectionModel()->isSelected(index);
        return state;
    }

private:
    // Looked up afresh at each call, since rows can move; invalid when the list is gone or the
    // widget is no longer set on an item.
    QModelIndex index() const {
        if (!m_list) return {};
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->itemWidget(m_list->item(i)) == widget()) return m_list->indexFromItem(m_list->item(i));
        return {};
    }

    QPointer<QListWidget> m_list;
};

// Qt asks with the object's class name, then with those of its base classes until a factory
// answers, so a subclass can be matched here by its base's name. Null leaves the object to the
// other factories.
QAccessibleInterface* accessibleParts(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("QComboBox") && object->property(kNamedPicker).toBool())
        return new NamedPickerAccessible(static_cast<QComboBox*>(object));
    if (className == QLatin1String("QListWidget") && object->property(kExposesRows).toBool())
        return new RowListAccessible(static_cast<QListWidget*>(object));
    if (className == QLatin1String("QWidget")) {
        if (QListWidget* list = listOfRow(object)) return new RowAccessible(static_cast<QWidget*>(object), list);
    }
    return nullptr;
}

void installFactory() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessibleParts); });
}

// Qt keeps the first interface made for an object (made already when the widget was named, say):
// one made before the object was marked is dropped, so the next one asked for is made anew.
template <class Made>
void renewInterface(QObject* object) {
    // The query makes an interface when there is none yet. The mark is already set by then, so a
    // new one has the right type and stays.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
    if (made && !dynamic_cast<Made*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

void namePicker(QComboBox* picker, const QString& name) {
    installFactory();
    picker->setProperty(kNamedPicker, true);
    renewInterface<NamedPickerAccessible>(picker);
    // Named last, because a name change is announced to screen readers and can itself make Qt
    // create the interface.
    picker->setAccessibleName(name);
}

void exposeRowControls(QListWidget* list) {
    installFactory();
    // Set before the renewal: the factory gives out the list's own interface, and recognises its
    // rows, only while this is true.
    list->setProperty(kExposesRows, true);
    renewInterface<RowListAccessible>(list);
}

}  // namespace vm::viewParts
