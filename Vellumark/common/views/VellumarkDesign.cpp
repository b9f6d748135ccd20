/*
 * Accent, canvas and surface pass straight through to the shared style tokens; the border is
 * derived here from the palette's Mid colour.
 */
#include "Vellumark/common/views/VellumarkDesign.h"

#include "suitekit/views/OrvelStyleTokens.h"

namespace vm::VellumarkDesign {

QColor accent(const QPalette& palette) {
    return OrvelStyleTokens::accent(palette);
}
QColor canvas(const QPalette& palette) {
    return OrvelStyleTokens::canvas(palette);
}
QColor surface(const QPalette& palette) {
    return OrvelStyleTokens::surface(palette);
}

QColor border(const QPalette& palette) {
    QColor separator = palette.color(QPalette::Mid);
    // Scales the existing alpha: 0.5 becomes 0.225.
    separator.setAlphaF(separator.alphaF() * 0.45f);
    return separator;
}

}  // namespace vm::VellumarkDesign
