#pragma once

#include <QList>
#include <optional>

#include "Vellumark/pages/PagesRichTextSnapshot.h"

namespace vm {

// A copied selection accepted for format-preserving editing.
struct PagesEditableRichText {
    PagesRichTextFormat format = PagesRichTextFormat::plainText;
    AttributedString attributedText;
    PagesRichTextSnapshot snapshot;
};

namespace PagesRichTextSafety {

// Each text of a replacement may hold at most this many characters (grapheme clusters); that is
// the only bound, whatever the edit.
inline constexpr qsizetype maximumReplacementCharacters = 100000;

// One user-perceived character of a text and where it lies in UTF-16 code units.
struct CharacterSlice {
    QString character;
    TextRange range;
};

Result<PagesEditableRichText> editableText(const QList<StoredPasteboardItem>& items,
                                           const std::optional<QString>& expectedText);
// The new wording with the old formatting carried character by character; refuses wherever
// carrying it over would be a guess.
Result<AttributedString> replacingText(const AttributedString& old, const QString& newText);
QList<CharacterSlice> characterSlices(const QString& text);

}  // namespace PagesRichTextSafety

}  // namespace vm
