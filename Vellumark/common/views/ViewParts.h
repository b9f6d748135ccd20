#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "suitekit/views/PlatformStyle.h"

namespace vm::viewParts {

using Tint = std::function<QColor(const QPalette&)>;

// The drawing colours every screen shares, resolved against a widget's palette at every paint.
QColor accent(const QPalette& palette, qreal opacity = 1.0);
QColor primary(const QPalette& palette, qreal opacity = 1.0);
QColor secondary(const QPalette& palette, qreal opacity = 1.0);
QColor tertiary(const QPalette& palette);
QColor green(const QPalette& palette);
QColor yellow(const QPalette& palette);
// The secondary colour as a tint.
Tint secondaryTint();

// A symbol image by its system name, as the symbol table draws it (the kit's own drawing or the
// icon theme's), tinted at every paint.
QWidget* symbol(const QString& systemName, qreal pointSize, Tint tint, QFont::Weight weight = QFont::Normal);
// The icon of a button for a symbol name, drawn the same way in one colour.
QIcon symbolIcon(const QString& systemName, const QColor& color, int side = 16);

// The borderless "ellipsis.circle" button that opens `menu` (made for it, owned by it).
QToolButton* ellipsisMenuButton(const QString& objectName, QMenu** menu);

// A bordered button in the accent colour (the prominent style). It answers no key of its own: a
// dialog whose primary action it is makes it the default button, so Return presses it.
QPushButton* prominentButton(const QString& text, const QString& objectName = {});

// A horizontal line between the parts of a window, a sheet or a card.
QFrame* divider();

// A label in a font, with a colour that follows the palette; wraps when asked.
QLabel* label(const QString& text, const QFont& font, Tint tint = {}, bool wraps = false);

// Paints a rounded rectangle filled and stroked; the continuous corners of the design.
void paintRoundedRect(QWidget* widget, const QRectF& rect, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal lineWidth = 1.0, Qt::PenStyle style = Qt::SolidLine);

}  // namespace vm::viewParts
