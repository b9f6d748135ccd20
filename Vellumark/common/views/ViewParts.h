#pragma once

#include <QColor>
#include <QBoxLayout>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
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

// A borderless button showing a symbol that opens `menu` (made for it, owned by it). A screen
// reader reads `accessibleName`, words that say what the menu is for, never the symbol's name.
QToolButton* menuButton(const QString& systemName, const QString& objectName, const QString& accessibleName,
                        QMenu** menu);
// The borderless "ellipsis.circle" button that opens `menu` (made for it, owned by it).
QToolButton* ellipsisMenuButton(const QString& objectName, const QString& accessibleName, QMenu** menu);

// A plain bordered button with the symbol's icon when one is named. It never makes itself a
// dialog's default: Return in a sheet presses the sheet's default button, or this one only
// while it has the focus and the sheet has no default (`PresentedDialog`).
QPushButton* plainButton(const QString& text, const QString& objectName, const QString& symbolName = {});

// A bordered button in the accent colour, or in `tint` (the prominent style); faded while
// disabled. It never makes itself a dialog's default: a dialog whose primary action it is
// makes it the default button, so Return presses it.
QPushButton* prominentButton(const QString& text, const QString& objectName = {}, Tint tint = {});
// The property that marks a button of the prominent style, for the program's style to draw.
inline constexpr const char* kProminentProperty = "prominentButton";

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
// The frameless scroll area of a workspace's content column: it sizes its widget. Its vertical
// scroll bar shows only when there is something to scroll. A column of text keeps the bar's room
// all the same (`TextWidth::steady`), so its text is laid out at one width whether the bar shows
// or not; a page that often fits gives the room back.
enum class TextWidth { followsBar, steady };
QScrollArea* contentScrollArea(const QString& objectName, TextWidth width = TextWidth::followsBar);

// The list of a sidebar: no frame, drawn on the sidebar's own colour, one row chosen at a
// time, with a light selection so the rows' accent symbols stay readable on it.
QListWidget* sidebarList(const QString& objectName, const QString& accessibleName);
// Makes current the row whose `role` data is `tag` (letter case aside); none clears it.
void selectTaggedRow(QListWidget* list, int role, const std::optional<QString>& tag);

// A label kept to one line, cut at its end with "…" when the width is short.
QLabel* oneLineLabel(const QString& text, const QFont& font, Tint tint = {});

// The keyboard focus: a ring in the accent colour drawn around `control` while it holds the
// focus, however it got it, a little outside its edge so that it stands clear of a filled
// accent button as well as of a bordered one, in either appearance. `radius` is the corner
// radius of the control's own shape. Every button and picker these helpers make has it.
void showsFocusRing(QWidget* control, qreal radius = 4);
// The corner radius a control's ring follows when its maker names none.
inline constexpr qreal kCommonFocusRingRadius = 4;
// The ring of the common shape, unless the control has one already; a later `showsFocusRing`
// still gives it the control's own shape. The program's style gives it to every control it
// draws that the keyboard can reach.
void showsCommonFocusRing(QWidget* control);
bool hasFocusRing(const QWidget* control);
// Draws the ring's line inside `outline`, whose corners have `radius`: the look of the ring
// around a control, and around the focused row of a list.
void paintFocusRing(QPainter& painter, const QRectF& outline, qreal radius, const QPalette& palette);
// How far the ring reaches outside its control: the room a list in a scroll area keeps around
// its controls so that no ring is cut at the area's edge.
inline constexpr int kFocusRingReach = 4;

// The widgets inside `root` that Tab stops at, in the screen's reading order: each part's
// children in the order its layout reads (a grid by row, then by column; a row laid out from the
// right from its left end), and those no layout places (the rows of a list, a column placed by
// hand) from the top down and from the left; shown, enabled, and taking the focus by Tab. (Qt's
// own chain follows the order the parts were made in: a part built later, or built again, goes
// to its end.)
QList<QWidget*> tabStops(const QWidget* root);
// Parts inside `owner` that a person reads before the rest of it, in this order: a column's
// header that reads with the window's header, before the sidebar beside the column. Their stops
// come first in `owner`'s order; a part that goes away is left out.
void readFirst(QWidget* owner, const QList<QWidget*>& parts);
// Moves the focus inside `root` to the stop after (or before) the focused widget in that order,
// round at the ends, and scrolls it into view. False when `root` has no stop. A window, a sheet
// or a screen reads in this order when its `focusNextPrevChild` calls this first.
bool focusNextTabStop(QWidget* root, bool next);
// Gives `widget` the focus and scrolls every scroll area and list around it so that it shows.
void focusAndReveal(QWidget* widget, Qt::FocusReason reason);

// The names of the parts of a window that its sheets leave uncovered: the window's header, which
// stays legible while a sheet is open, and, where the window has room, its status bar, where
// the actions inside a sheet report.
inline const QString kWindowHeaderName = QStringLiteral("windowHeader");
inline const QString kWindowStatusBarName = QStringLiteral("windowStatusBar");
// Places a sheet (a window-modal dialog of a window) before it shows, at the size and place
// `sheetFrame` gives it in its window (SheetFrame.h): below the header, above the status bar
// where there is room, never past the window or the screen; draws its edge and its shadow; and
// keeps it so while the window, its header or its status bar changes, until the person moves
// the sheet. The sheet's size when it is first placed is the size it asks for. A window without
// a header has its sheets centred.
void placeSheet(QWidget* sheet);

// Paints a rounded rectangle filled and stroked; the continuous corners of the design.
void paintRoundedRect(QWidget* widget, const QRectF& rect, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal lineWidth = 1.0, Qt::PenStyle style = Qt::SolidLine);

}  // namespace vm::viewParts
