#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QWidget>

#include "suitekit/views/OrvelViewParts.h"

namespace vm::test {

// Widgets of a type under `root` that would be shown with it, in tree order.
template <class T>
QList<T*> visible(const QWidget* root) {
    QList<T*> shown;
    for (T* w : root->findChildren<T*>()) {
        if (w->isVisibleTo(root))
            shown.append(w);
    }
    return shown;
}

inline QStringList visibleTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : visible<QLabel>(root)) texts.append(label->text());
    return texts;
}

struct ButtonState {
    QString title;
    bool enabled;
    bool operator==(const ButtonState&) const = default;
};

inline QList<ButtonState> visibleButtons(const QWidget* root) {
    QList<ButtonState> states;
    for (const QAbstractButton* b : visible<QAbstractButton>(root))
        states.append({b->text(), b->isEnabled()});
    return states;
}

inline QAbstractButton* buttonTitled(const QWidget* root, const QString& title) {
    for (QAbstractButton* b : visible<QAbstractButton>(root)) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

// Deletes the content a view replaced, as the event loop would.
inline void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With VELLUMARK_VIEW_SNAPSHOTS set to a folder, writes the rendered widget there as a PNG for
// a person to look at. Checks nothing.
inline void snapshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_SNAPSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace vm::test

inline std::ostream& operator<<(std::ostream& out, const vm::test::ButtonState& b) {
    return out << b.title.toStdString() << (b.enabled ? " (enabled)" : " (disabled)");
}
