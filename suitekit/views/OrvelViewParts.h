#pragma once

// Pieces the kit's views are built from. They are the kit's own: other libraries use the
// public views.

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "suitekit/views/MeasuredLabel.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm::orvel {

// A text label that either wraps to as many lines as it needs or stays on one line, cut at
// the tail with an ellipsis. A heading label is announced as a heading.
class KitLabel : public MeasuredLabel {
    Q_OBJECT
public:
    enum class Lines { wrap, one };
    enum class Role { text, heading };

    KitLabel(const QString& text, const QFont& font, Lines lines = Lines::wrap, Role role = Role::text,
             QWidget* parent = nullptr);

    bool isHeading() const { return m_role == Role::heading; }
    bool isSingleLine() const { return m_lines == Lines::one; }
    // The text as drawn at the current width: elided when a single line does not fit.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Lines m_lines;
    Role m_role;
};

// The text styles with a secondary foreground, the usual pairing of the kit's detail lines.
KitLabel* secondaryLabel(const QString& text, TextStyle style, KitLabel::Lines lines = KitLabel::Lines::wrap);

// An indeterminate activity indicator (a ring of spokes) at the small or regular control size.
// It turns only while it is shown.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Size { small, regular };
    explicit ActivityIndicator(Size size = Size::small, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Size m_size;
    int m_phase = 0;
    QTimer m_timer;
};

// Makes a button take the keyboard focus so that a focused button is triggered from the keyboard.
void makeActivationFocusable(QAbstractButton* button);

// A focusable text button whose accessibility label is its title and whose hint is `hint`.
// It calls `action` when clicked; without an action it does nothing.
QPushButton* actionButton(const QString& title, const QString& hint, std::function<void()> action,
                          bool enabled);

// A layout that keeps its items in a plain list, in the order they were added.
class ItemListLayout : public QLayout {
public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

protected:
    QList<QLayoutItem*> m_items;
};

// Lays its items out in one row at the trailing edge when the row fits the width, else in a
// trailing-aligned column.
class FirstFitRowLayout : public ItemListLayout {
public:
    explicit FirstFitRowLayout(int spacing, QWidget* parent = nullptr);

    bool isRow(int width) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int rowWidth() const;
    int columnHeight() const;
    int rowHeight() const;

    int m_gap;
};

// Fills (and optionally strokes) a rounded rectangle over the whole widget.
void paintRoundedPanel(QWidget* widget, qreal radius, const QColor& fill, const QColor& stroke = {},
                       qreal strokeWidth = 0);

// A view that shows one content widget within margins and replaces it whole when its state
// changes.
class ContentHost : public QWidget {
    Q_OBJECT
public:
    explicit ContentHost(const QMargins& margins, QWidget* parent = nullptr);

protected:
    // The old content is hidden at once and deleted once control is back in the event loop:
    // it may be running the callback that caused the change.
    void setContent(QWidget* next);

private:
    QLayout* m_layout;
    QWidget* m_content = nullptr;
};

}  // namespace vm::orvel
