#include "Vellumark/app/VellumarkApp.h"

#include <QApplication>
#include <QStyle>

namespace vm::VellumarkApp {

std::optional<Appearance> testAppearance(bool isTesting, const std::optional<QString>& value) {
    if (!isTesting || !value) return std::nullopt;
    if (*value == QLatin1String("Dark")) return Appearance::dark;
    if (*value == QLatin1String("Light")) return Appearance::light;
    return std::nullopt;
}

QPalette palette(Appearance appearance) {
    QPalette palette = QApplication::style()->standardPalette();
    if (appearance == Appearance::light) return palette;
    const QColor window(40, 40, 42), base(30, 30, 32), text(235, 235, 235), button(58, 58, 61);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Mid, QColor(90, 90, 94));
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 165));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

}  // namespace vm::VellumarkApp
