#pragma once

// What a screen reader says for each control of a window: words, in Korean. A control is a Tab
// stop, or any button, picker, field or slider on screen (a turned-off one too, and one only the
// mouse reaches); a scroll bar or a part of a list is none.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QWidget>
#include <functional>

#include "suitekit/views/SymbolTable.h"
#include "tests/support/FocusWalk.h"

namespace vm::test {

inline bool isControl(const QWidget* widget) {
    // A scroll bar is no control of its own, and a widget that hands its focus on is read as
    // the widget it hands it to.
    if (qobject_cast<const QScrollBar*>(widget) || widget->focusProxy()) return false;
    if (widget->objectName().startsWith(QLatin1String("qt_"))) return false;
    // The line of a spin box or of an editable picker is read with its owner.
    for (const QWidget* owner = widget->parentWidget(); owner; owner = owner->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(owner) || qobject_cast<const QComboBox*>(owner)) return false;
        if (const auto* list = qobject_cast<const QAbstractItemView*>(owner); list && list->viewport()->isAncestorOf(widget))
            return false;
    }
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget);
}

// Why a screen reader would not say what the control is: no name, an icon's symbol name
// ("ellipsis.circle"), or a name without a Korean word. Empty when it says it.
inline QString nameFault(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
    static const QRegularExpression symbolLike(QStringLiteral("\\A[a-z0-9]+(\\.[a-z0-9]+)*\\z"));
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    if (name.isEmpty()) return QStringLiteral("no name");
    if (symbols::entry(name) || symbolLike.match(name).hasMatch()) return QStringLiteral("named by its symbol \"%1\"").arg(name);
    if (!hangul.match(name).hasMatch()) return QStringLiteral("no Korean word in \"%1\"").arg(name);
    return {};
}

// Every control on screen under `root` that a screen reader would not name, with the reason.
inline QStringList unnamedControls(QWidget* root) {
    QStringList faults;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !isControl(widget)) continue;
        if (const QString fault = nameFault(widget); !fault.isEmpty())
            faults << focusWalkName(widget) + QStringLiteral(": ") + fault;
    }
    return faults;
}

// Whether a screen reader would be told a symbol's system name ("magnifyingglass",
// "info.circle") for an element: a name of the symbol table, or lower-case words joined by dots.
inline bool isSymbolName(const QString& name) {
    static const QRegularExpression dotted(QStringLiteral("\\A[a-z]+(\\.[a-z]+)+\\z"));
    return symbols::entry(name) || dotted.match(name).hasMatch();
}

// What a screen reader meets walking the accessibility tree down from `root`: every element on
// screen that it would name by a symbol (a decorative icon), and every control on screen that it
// cannot reach at all (the buttons of a list's rows, which Qt's lists do not offer).
inline QStringList accessibilityTreeFaults(QWidget* root) {
    QSet<const QObject*> reached;
    QStringList faults;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid() || depth > 80) return;
        const QObject* object = node->object();
        if (object && reached.contains(object)) return;
        if (object) reached.insert(object);
        const QString name = node->text(QAccessible::Name).trimmed();
        if (!node->state().invisible && isSymbolName(name)) {
            const auto* widget = qobject_cast<const QWidget*>(object);
            faults << (widget ? focusWalkName(const_cast<QWidget*>(widget)) : QStringLiteral("an element")) +
                          QStringLiteral(": named by its symbol \"%1\"").arg(name);
        }
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || reached.contains(widget) || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QScrollBar*>(widget->parentWidget()))
            faults << focusWalkName(widget) + QStringLiteral(": out of a screen reader's reach");
    }
    return faults;
}

}  // namespace vm::test
