#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>

namespace vm::test {

// The look the stand-in's editor draws at a position: the display format over its paragraph there.
inline QTextCharFormat formatShownAt(const QPlainTextEdit* editor, int position) {
    const QTextBlock block = editor->document()->findBlock(position);
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (inBlock >= range.start && inBlock < range.start + range.length) return range.format;
    return {};
}

}  // namespace vm::test
