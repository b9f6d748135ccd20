#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace vm::viewParts {

// Where the sheets of a window may stand, in screen coordinates: the part of the window that is
// on its screen, the first row below the window's header, and the first row of its status bar
// (the area's foot when the window shows none).
struct SheetRoom {
    QRect area;
    int top = 0;
    int statusTop = 0;
};

// The frame of a sheet in its room. A sheet keeps its ideal size where the room between the
// header and the status bar holds it, and is centred there. Where it does not, the sheet takes
// the height that is left, down to its minimum; a sheet whose minimum is taller still stands
// right below the header and covers of the status bar only what it must. It never runs past the
// window's foot, nor wider than the window while its minimum allows. The sizes are outer sizes,
// the desktop's frame included.
QRect sheetFrame(const SheetRoom& room, QSize ideal, QSize minimum);

// Lays `content` over the whole of `sheet`, which takes the content's width for good and its
// size as the size it asks for: as tall where the window has room, shorter down to what the
// content allows where it has not, never taller than the content may be.
void fillSheet(QWidget* sheet, QWidget* content);

}  // namespace vm::viewParts
