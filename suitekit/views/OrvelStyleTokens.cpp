#include "suitekit/views/OrvelStyleTokens.h"

#include "suitekit/views/PlatformStyle.h"

namespace vm::OrvelStyleTokens {

QColor accent(const QPalette& palette) {
    return standardColors::blue(palette);
}
QColor canvas(const QPalette& palette) {
    return palette.color(QPalette::Window);
}
QColor surface(const QPalette& palette) {
    return palette.color(QPalette::Base);
}

QColor separator(const QPalette& palette) {
    // The desktop's separator line: the mid tone between text and window.
    QColor line = palette.color(QPalette::Mid);
    line.setAlphaF(line.alphaF() * 0.5f);
    return line;
}

}  // namespace vm::OrvelStyleTokens
