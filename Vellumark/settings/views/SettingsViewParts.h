#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Vellumark/common/StateSlice.h"
#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/MeasuredLabel.h"

namespace vm::settingsViews {

// A widget with a horizontal or vertical box of the given spacing and no margins.
QWidget* box(QBoxLayout::Direction direction, int spacing, QWidget* parent = nullptr);
inline QBoxLayout* boxOf(QWidget* widget) { return static_cast<QBoxLayout*>(widget->layout()); }

// The widget at the leading edge of a row of its own.
QWidget* leading(QWidget* widget);

// Calls `update` whenever one of `fields` of `slice` changes (any field when none are named),
// for as long as `context` lives.
void whenChanged(StateSlice& slice, QStringList fields, QObject* context, std::function<void()> update);

// A widget that paints the window's canvas colour under its content: the sheets and the card list.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Lays the view out as a sheet of `size`: the header, a divider, the body taking the rest, a
    // divider, the footer. A body that scrolls lets the sheet be shorter where the window has no
    // room for it, its width kept; any other sheet keeps its size.
    enum class Body { fixed, scrolls };
    void frameAsSheet(QSize size, QWidget* header, QWidget* body, QWidget* footer, Body kind = Body::fixed);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A caption line in the secondary colour; `weight` makes it semibold where the cards ask.
QLabel* caption(const QString& text, QFont::Weight weight = QFont::Normal, bool wraps = false,
                TextStyle style = TextStyle::caption);

// A button with a symbol and a title: the shared plain button, with its focus ring; it never
// becomes a sheet's default (the sheets keep that for their one primary action).
QPushButton* symbolButton(const QString& title, const QString& symbolName, const QString& objectName);

// A part of a card that is built again from the state whenever `refresh` is called: for
// contents whose shape (not only their text) follows the state.
class RebuiltView : public QWidget {
    Q_OBJECT
public:
    explicit RebuiltView(std::function<QWidget*()> build, QWidget* parent = nullptr);
    void refresh();
    QWidget* content() const { return m_content; }

private:
    std::function<QWidget*()> m_build;
    QWidget* m_content = nullptr;
};

// Text on a rounded rectangle filled with the primary colour at 5.5 % opacity: the cards'
// samples and examples.
class SampleLabel : public MeasuredLabel {
    Q_OBJECT
public:
    SampleLabel(const QString& text, const QMargins& padding, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};

// A segmented choice of a few titles. Shows the selection it is given, or none; a click only
// reports the choice, and the owner shows the stored value back.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(const QStringList& titles, const QString& accessibleName, QWidget* parent = nullptr);

    // -1 selects no segment (a stored value none of them stands for).
    void setSelected(int index);
    int selected() const;
    QAbstractButton* segment(int index) const { return m_segments.value(index); }

Q_SIGNALS:
    void chosen(int index);

private:
    QList<QAbstractButton*> m_segments;
    int m_selected = -1;
};

}  // namespace vm::settingsViews
