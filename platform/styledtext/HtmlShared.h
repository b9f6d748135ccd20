#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "platform/styledtext/StyledValues.h"

namespace vm::styled {

// "a:b;c:d" into (lower-case property, value) pairs; semicolons inside quotes are kept.
QList<std::pair<QString, QString>> parseCssDeclarations(const QString& css);
// "'A','B C',serif" into its names, quotes and backslash escapes removed.
QStringList parseFontFamilies(const QString& value);
// A CSS length in points: px and pt count as points, em and % are relative to `fontSize`,
// a bare number counts as points.
std::optional<double> parseCssLength(const QString& value, double fontSize);
// #rgb, #rrggbb, rgb(), rgba() and a few names, as sRGB.
std::optional<Color> parseCssColor(const QString& value);
std::optional<QString> markerFormatOfListStyle(const QString& value);
QString listStyleOfMarker(const QString& markerFormat);
// The font names an HTML reader assumes where none are given.
QStringList defaultHTMLFontNames();

}  // namespace vm::styled
