#pragma once

#include <QApplication>
#include <QPalette>

namespace vm::test {

// A dark desktop palette, for views in the dark appearance: set it before the window is made,
// as a desktop sets it before the program starts.
inline QPalette darkPalette() {
    QPalette palette = QApplication::palette();
    const QList<std::pair<QPalette::ColorRole, QColor>> colors{
        {QPalette::Window, QColor(0x26, 0x26, 0x28)},     {QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE)},
        {QPalette::Base, QColor(0x1E, 0x1E, 0x1E)},       {QPalette::AlternateBase, QColor(0x2C, 0x2C, 0x2E)},
        {QPalette::Text, QColor(0xEE, 0xEE, 0xEE)},       {QPalette::Button, QColor(0x3A, 0x3A, 0x3C)},
        {QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE)}, {QPalette::Mid, QColor(0x55, 0x55, 0x58)},
        {QPalette::Light, QColor(0x4A, 0x4A, 0x4C)},      {QPalette::Dark, QColor(0x18, 0x18, 0x18)},
        {QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9D)}, {QPalette::Link, QColor(0x4D, 0xA3, 0xFF)}};
    for (const auto& [role, color] : colors) palette.setColor(role, color);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x6E, 0x6E, 0x73));
    return palette;
}

}  // namespace vm::test
