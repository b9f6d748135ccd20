#pragma once

// A walk through a window's Tab order with the real keyboard: each Tab is pressed on the focused
// widget, as a person presses it, and the walk checks every stop it reaches.
//
// - A stop shows its focus: the window's pixels around the stop (its ring's reach included)
//   differ between the stop holding the focus and the same window with no focus at all; and
//   what shows is the program's focus ring, unless the stop shows its focus its own way (a
//   one-line text field, a list's focused row, a tab bar's focused tab).
// - The order is the reading order: the walk goes through the window's regions in order (for the
//   main window: header, workspace, status bar) and, within a region, never back up (unless into
//   a new column to the right) nor back left on the same line. From the last region it may only
//   come round to where it started.
// - Tab never sticks on a stop, never loses the focus, never leaves the regions, and comes back
//   to the start within `limit` presses.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "Vellumark/common/views/ControlStyle.h"
#include "Vellumark/common/views/ViewParts.h"
#include "tests/support/DarkPalette.h"

namespace vm::test {

// The program's style (which gives every control its focus ring) and a palette, for the life
// of one test; the style and palette before come back after.
class ProgramLook {
public:
    explicit ProgramLook(const QPalette& palette)
        : m_styleName(QApplication::style()->name()), m_palette(QApplication::palette()) {
        QApplication::setStyle(new ProgramStyle);
        QApplication::setPalette(palette);
    }
    ~ProgramLook() {
        QApplication::setPalette(m_palette);
        QApplication::setStyle(QStyleFactory::create(m_styleName));
    }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

private:
    QString m_styleName;
    QPalette m_palette;
};

// A window around a screen whose Tab goes in reading order, as the main window's does.
class ReadingOrderHost : public QWidget {
public:
    explicit ReadingOrderHost(QWidget* screen = nullptr) {
        if (!screen) return;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
    }

protected:
    bool focusNextPrevChild(bool next) override {
        return viewParts::focusNextTabStop(this, next) || QWidget::focusNextPrevChild(next);
    }
};

struct FocusWalkStop {
    QPointer<QWidget> widget;
    QString name;
    int region = -1;
};

struct FocusWalk {
    QList<FocusWalkStop> stops;
    QStringList faults;
    bool cameRound = false;

    QStringList names() const {
        QStringList all;
        for (const FocusWalkStop& stop : stops) all << stop.name;
        return all;
    }
    qsizetype indexOf(const QString& name) const { return names().indexOf(name); }
    // The walk, one stop a line, and its faults, for a failure message.
    std::string report() const {
        QString text = QStringLiteral("faults:\n  ") + faults.join(QStringLiteral("\n  ")) + QStringLiteral("\nstops:");
        for (const FocusWalkStop& stop : stops) text += QStringLiteral("\n  %1 %2").arg(stop.region).arg(stop.name);
        return text.toStdString();
    }
};

struct FocusWalkOptions {
    // The regions in their order, each an ancestor of its stops. Empty: the window is one region.
    QList<QWidget*> regions;
    // How many Tab presses at most.
    int limit = 400;
    // How many pixels at least the focus must change around a stop.
    int minimumChangedPixels = 12;
    // Where to save a picture of each stop (name: prefix, number, stop), when not empty.
    QString picturesPrefix;
};

// A name to know a stop by: its object name, else its class and text, with its owner's name.
inline QString focusWalkName(const QWidget* widget) {
    QString name = widget->objectName();
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    if (text.isEmpty()) text = widget->accessibleName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(widget->metaObject()->className());
        for (const QWidget* owner = widget->parentWidget(); owner; owner = owner->parentWidget()) {
            if (!owner->objectName().isEmpty() && !owner->objectName().startsWith(QLatin1String("qt_"))) {
                name = owner->objectName() + QLatin1Char('/') + name;
                break;
            }
        }
    }
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text.left(24) + QLatin1Char('"');
}

namespace focusWalkDetail {

inline void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

inline QRect placeIn(const QWidget* window, const QWidget* widget) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// How many pixels of the window around `widget` change when it gives up the focus.
inline int focusChangedPixels(QWidget* window, QWidget* widget, int reach) {
    const QRect around = placeIn(window, widget).adjusted(-reach, -reach, reach, reach) & window->rect();
    if (around.isEmpty()) return 0;
    const QImage focused = window->grab(around).toImage();
    widget->clearFocus();
    settle();
    const QImage unfocused = window->grab(around).toImage();
    widget->setFocus(Qt::TabFocusReason);
    settle();
    if (focused.size() != unfocused.size()) return 0;
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) ++changed;
    return changed;
}

// Whether the program's focus ring shows around `widget`.
inline bool ringShows(const QWidget* widget) {
    for (const QFocusFrame* ring : widget->window()->findChildren<QFocusFrame*>(QStringLiteral("focusRing")))
        if (ring->widget() == widget && ring->isVisible()) return true;
    return false;
}

// The stops that show their focus their own way: a one-line text field's frame and caret, a
// list's focused row, a tab bar's focused tab. A multi-line text shows no more than its caret:
// it has the ring.
inline bool showsFocusItsOwnWay(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTabBar*>(widget);
}

inline int regionOf(const QWidget* widget, const QList<QWidget*>& regions) {
    for (int i = 0; i < regions.size(); ++i)
        if (regions[i] == widget || regions[i]->isAncestorOf(widget)) return int(i);
    return -1;
}

// Why going from `from` to `to` (both where they are now, in one region) reads backwards; empty
// when it reads on.
inline QString backwards(const QRect& from, const QRect& to) {
    constexpr int tolerance = 2;
    const bool up = to.center().y() < from.top() - tolerance;
    const bool newColumn = to.left() >= from.right() - tolerance;
    if (up && !newColumn) return QStringLiteral("back up");
    const int overlap = std::min(from.bottom(), to.bottom()) - std::max(from.top(), to.top());
    if (overlap > tolerance && to.right() <= from.left() + tolerance) return QStringLiteral("back left on its line");
    return {};
}

}  // namespace focusWalkDetail

// Walks from `start` (which takes the focus first) with Tab until the focus comes back to it.
inline FocusWalk walkTabOrder(QWidget* window, QWidget* start, FocusWalkOptions options = {}) {
    using namespace focusWalkDetail;
    FocusWalk walk;
    if (options.regions.isEmpty()) options.regions = {window};
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        walk.faults << QStringLiteral("the window never became active");
        return walk;
    }
    const int reach = 6;
    const auto visit = [&](QWidget* widget, int region) {
        FocusWalkStop stop{widget, focusWalkName(widget), region};
        const int changed = focusChangedPixels(window, widget, reach);
        if (changed < options.minimumChangedPixels)
            walk.faults << QStringLiteral("%1: its focus shows nothing (%2 pixels change)").arg(stop.name).arg(changed);
        else if (!showsFocusItsOwnWay(widget) && !ringShows(widget))
            walk.faults << QStringLiteral("%1: its focus shows no focus ring").arg(stop.name);
        if (!options.picturesPrefix.isEmpty())
            window->grab().save(QStringLiteral("%1-%2-%3.png")
                                    .arg(options.picturesPrefix)
                                    .arg(walk.stops.size(), 3, 10, QLatin1Char('0'))
                                    .arg(widget->objectName().isEmpty() ? QStringLiteral("stop") : widget->objectName()));
        walk.stops << stop;
    };

    start->setFocus(Qt::TabFocusReason);
    settle();
    if (QApplication::focusWidget() != start) {
        walk.faults << QStringLiteral("%1 does not take the focus").arg(focusWalkName(start));
        return walk;
    }
    visit(start, regionOf(start, options.regions));
    const int lastRegion = int(options.regions.size()) - 1;
    for (int press = 0; press < options.limit; ++press) {
        QWidget* from = QApplication::focusWidget();
        const int fromRegion = regionOf(from, options.regions);
        QTest::keyClick(from, Qt::Key_Tab);
        settle();
        QWidget* to = QApplication::focusWidget();
        if (!to) {
            walk.faults << QStringLiteral("after %1 the focus is lost").arg(focusWalkName(from));
            return walk;
        }
        const int region = regionOf(to, options.regions);
        // A window of one stop comes round to it at once; a window of more sticks.
        if (to == from && viewParts::tabStops(window).size() > 1) {
            walk.faults << QStringLiteral("Tab sticks on %1").arg(focusWalkName(from));
            return walk;
        }
        if (to == start) {
            if (fromRegion != lastRegion)
                walk.faults << QStringLiteral("comes round to the start from %1, not from the last region")
                                   .arg(focusWalkName(from));
            walk.cameRound = true;
            return walk;
        }
        for (const FocusWalkStop& seen : std::as_const(walk.stops)) {
            if (seen.widget == to) {
                walk.faults << QStringLiteral("after %1 goes round to %2 without coming back to the start")
                                   .arg(focusWalkName(from), seen.name);
                return walk;
            }
        }
        if (region < 0) {
            walk.faults << QStringLiteral("after %1 leaves the regions for %2").arg(focusWalkName(from), focusWalkName(to));
        } else if (region < fromRegion) {
            walk.faults << QStringLiteral("after %1 goes back to region %2 at %3")
                               .arg(focusWalkName(from))
                               .arg(region)
                               .arg(focusWalkName(to));
        } else if (region == fromRegion) {
            const QString why = backwards(placeIn(window, from), placeIn(window, to));
            if (!why.isEmpty())
                walk.faults << QStringLiteral("from %1 to %2 goes %3").arg(focusWalkName(from), focusWalkName(to), why);
        }
        visit(to, region);
    }
    walk.faults << QStringLiteral("no way back to the start within %1 presses").arg(options.limit);
    return walk;
}

}  // namespace vm::test
