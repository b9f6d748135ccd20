#pragma once

#include <QColor>
#include <QBoxLayout>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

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
QColor purple(const QPalette& palette);
QColor indigo(const QPalette& palette);
// The secondary colour as a tint.
Tint secondaryTint();

// A symbol image by its system name, as the symbol table draws it (the kit's own drawing or the
// icon theme's), tinted at every paint.
QWidget* symbol(const QString& systemName, qreal pointSize, Tint tint, QFont::Weight weight = QFont::Normal);
// The icon of a button for a symbol name, drawn the same way in one colour.
QIcon symbolIcon(const QString& systemName, const QColor& color, int side = 16);

// A borderless button showing a symbol that opens `menu` (made for it, owned by it).
QToolButton* menuButton(const QString& systemName, const QString& objectName, QMenu** menu);
// The borderless "ellipsis.circle" button that opens `menu` (made for it, owned by it).
QToolButton* ellipsisMenuButton(const QString& objectName, QMenu** menu);

// A plain bordered button that answers no key of its own, with the symbol's icon when one is named.
QPushButton* plainButton(const QString& text, const QString& objectName, const QString& symbolName = {});

// A bordered button in the accent colour, or in `tint` (the prominent style); faded while
// disabled. It answers no key of its own: a dialog whose primary action it is makes it the
// default button, so Return presses it.
QPushButton* prominentButton(const QString& text, const QString& objectName = {}, Tint tint = {});

// The small indeterminate progress circle of a running task, `side` points wide; it turns only
// while shown.
QWidget* spinner(int side = 16);

// A horizontal line in the separator colour between the parts of a window, a sheet or a card.
QFrame* divider();

// A label in a font, with a colour that follows the palette; wraps when asked.
QLabel* label(const QString& text, const QFont& font, Tint tint = {}, bool wraps = false);

// A row or a column without margins, `spacing` apart, set on `owner` when one is given.
QHBoxLayout* row(int spacing, QWidget* owner = nullptr);
QVBoxLayout* column(int spacing, QWidget* owner = nullptr);
// The one-point line between a sidebar and the content beside it.
QWidget* verticalDivider();
// The frameless scroll area of a workspace's content column: it sizes its widget, and its
// vertical scroll bar always shows.
QScrollArea* contentScrollArea(const QString& objectName);

// The list of a sidebar: no frame, drawn on the sidebar's own colour, one row chosen at a
// time, with a light selection so the rows' accent symbols stay readable on it.
QListWidget* sidebarList(const QString& objectName);
// Makes current the row whose `role` data is `tag` (letter case aside); none clears it.
void selectTaggedRow(QListWidget* list, int role, const std::optional<QString>& tag);

// A label kept to one line, cut at its end with "…" when the width is short.
QLabel* oneLineLabel(const QString& text, const QFont& font, Tint tint = {});

// Paints a rounded rectangle filled and stroked; the continuous corners of the design.
void paintRoundedRect(QWidget* widget, const QRectF& rect, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal lineWidth = 1.0, Qt::PenStyle style = Qt::SolidLine);

}  // namespace vm::viewParts
