#pragma once

#include <QString>

namespace vm::DoctrineExampleWindow {

// The launch argument that opens the example instead of the workspace.
inline const QString kArgument = QStringLiteral("--doctrine-example");
inline const QString kTitle = QStringLiteral("교리와 장정 합성 예시");

// Shows the reader over its synthetic example in a window of its own and runs the event loop
// until that window is closed. Nothing is read from or written to the person's files, document
// or clipboard.
int run();

}  // namespace vm::DoctrineExampleWindow
