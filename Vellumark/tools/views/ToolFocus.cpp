/*
 * Finds the keyboard focus again after keyed parts of a widget tree have been rebuilt. Parts are
 * marked with setKey(), focusPlace() is taken before the rebuild, and restore() is called on the
 * new tree. A Place holds names and positions but no widget pointers, so it stays valid when the
 * old widgets are deleted.
 */
#include "Vellumark/tools/views/ToolFocus.h"

#include <QVariant>
#include <QWidget>

#include "Vellumark/common/views/ViewParts.h"

namespace vm::toolFocus {

namespace {

const char* const kKeyProperty = "toolFocusKey";

// A widget without the property gives an empty string, which the code here reads as "not a keyed
// part".
QString keyOf(const QWidget* widget) {
    return widget->property(kKeyProperty).toString();
}

// "card:a:b" gives "card"; a key without a colon is its own kind.
QString kindOf(const QString& key) {
    return key.section(QLatin1Char(':'), 0, 0);
}

// The parts of a kind that `root` shows (or will show once it is shown), in the order they were
// built; parts on their way out are hidden and do not count.
QList<QWidget*> partsOfKind(const QWidget* root, const QString& kind) {
    QList<QWidget*> parts;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->isVisibleTo(root) && !keyOf(widget).isEmpty() && kindOf(keyOf(widget)) == kind)
            parts.append(widget);
    return parts;
}

QList<QWidget*> controlsNamed(const QWidget* part, const QString& name) {
    QList<QWidget*> controls;
    // findChildren() with a null name would match every child, so an unnamed control must stop
    // here.
    if (name.isEmpty()) return controls;
    for (QWidget* widget : part->findChildren<QWidget*>(name))
        if (widget->isVisibleTo(part)) controls.append(widget);
    return controls;
}

bool takesFocus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled();
}

bool focusFirstStop(QWidget* part) {
    const QList<QWidget*> stops = viewParts::tabStops(part);
    if (stops.isEmpty()) return false;
    stops.first()->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace

void setKey(QWidget* part, const QString& key) {
    part->setProperty(kKeyProperty, key);
}

std::optional<Place> placeOf(const QWidget* root, const QWidget* focused) {
    if (!root || !focused || !root->isAncestorOf(focused)) return std::nullopt;
    // Climbs to the nearest keyed ancestor, so the innermost of nested parts wins. The root's own
    // key does not count.
    const QWidget* part = focused;
    while (part && part != root && keyOf(part).isEmpty()) part = part->parentWidget();
    if (!part || part == root) return std::nullopt;
    Place place;
    place.key = keyOf(part);
    place.control = focused == part ? QString() : focused->objectName();
    // indexOf() gives -1 for an unnamed control; it is raised to 0, and restore() then falls back
    // to the first stop.
    place.ordinal = std::max<qsizetype>(0, controlsNamed(part, place.control).indexOf(focused));
    place.index = std::max<qsizetype>(0, partsOfKind(root, kindOf(place.key)).indexOf(part));
    return place;
}

std::optional<Place> focusPlace(const QWidget* root) {
    return root ? placeOf(root, root->window()->focusWidget()) : std::nullopt;
}

bool restore(QWidget* root, const Place& place) {
    const QList<QWidget*> parts = partsOfKind(root, kindOf(place.key));
    for (QWidget* part : parts) {
        if (keyOf(part) != place.key) continue;
        const QList<QWidget*> controls = controlsNamed(part, place.control);
        if (place.ordinal < controls.size() && takesFocus(controls[place.ordinal])) {
            controls[place.ordinal]->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return focusFirstStop(part);
    }
    // The part is gone (a tool taken out of the favorites, say): the one now in its place.
    if (parts.isEmpty()) return false;
    // The index is capped: a saved 3 with two parts left picks parts[1].
    return focusFirstStop(parts[std::min(place.index, parts.size() - 1)]);
}

}  // namespace vm::toolFocus
