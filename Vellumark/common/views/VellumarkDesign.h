#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace vm {

// The program's colour tokens. Each is the desktop's dynamic colour resolved against a palette
// (by default the application's), so it follows the light or dark appearance.
namespace VellumarkDesign {

QColor accent(const QPalette& palette = QGuiApplication::palette());
QColor canvas(const QPalette& palette = QGuiApplication::palette());
QColor surface(const QPalette& palette = QGuiApplication::palette());
// The separator at opacity 0.45.
QColor border(const QPalette& palette = QGuiApplication::palette());
inline QColor panel(const QPalette& palette = QGuiApplication::palette()) {
    return surface(palette);
}
inline QColor line(const QPalette& palette = QGuiApplication::palette()) {
    return border(palette);
}

}  // namespace VellumarkDesign

}  // namespace vm
