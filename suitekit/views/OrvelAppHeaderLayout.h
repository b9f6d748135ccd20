#pragma once

#include <QLayout>
#include <QWidget>
#include <optional>

#include "suitekit/OrvelHeaderGeometry.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

// Arranges the header's four slots (identity, upcoming Sunday, navigation, reading) wide,
// medium or stacked by the width it is given. Its height follows its width; its minimum
// size is that of its narrowest arrangement, so a window can be made narrow enough to stack.
class ResponsiveHeaderLayout : public orvel::ItemListLayout {
public:
    using ItemListLayout::ItemListLayout;

    // The geometry for a width; absent for the ideal width.
    OrvelHeaderGeometry geometry(std::optional<qreal> width) const;

    // Items are the slots in order; a fifth or later item is kept but never shown.
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
};

// The header at the top of an application window. Takes ownership of the slot widgets; the
// upcoming-Sunday slot may be absent (null), and then it is empty. It gets its parent when it
// is put in a layout (a parent argument would make the two forms ambiguous).
class OrvelAppHeaderLayout : public QWidget {
    Q_OBJECT
public:
    OrvelAppHeaderLayout(QWidget* identity, QWidget* upcomingSunday, QWidget* navigation, QWidget* reading);
    OrvelAppHeaderLayout(QWidget* identity, QWidget* navigation, QWidget* reading)
        : OrvelAppHeaderLayout(identity, nullptr, navigation, reading) {}

    ResponsiveHeaderLayout* headerLayout() const { return m_layout; }

private:
    ResponsiveHeaderLayout* m_layout;
};

}  // namespace vm
