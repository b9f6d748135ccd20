#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace vm {

// The kit's colours and sizes. The colours are the desktop's dynamic ones: each is resolved
// against a palette (by default the application's), so it follows the light or dark appearance.
namespace OrvelStyleTokens {

QColor accent(const QPalette& palette = QGuiApplication::palette());
QColor canvas(const QPalette& palette = QGuiApplication::palette());
QColor surface(const QPalette& palette = QGuiApplication::palette());
// The separator at half opacity.
QColor separator(const QPalette& palette = QGuiApplication::palette());

inline constexpr qreal cardRadius = 14;
inline constexpr qreal cardPadding = 18;
inline constexpr qreal contentSpacing = 16;
inline constexpr qreal compactSidebarWidth = 220;
inline constexpr qreal previewWidth = 960;

}  // namespace OrvelStyleTokens

}  // namespace vm
