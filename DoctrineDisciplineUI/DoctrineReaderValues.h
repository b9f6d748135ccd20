#pragma once

#include <optional>

#include "doctrinecore/ContentUnits.h"
#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"

namespace vm {

// The reader's four screens.
enum class DoctrineReaderTab { reader, search, compare, library };
template <>
struct RawValues<DoctrineReaderTab> {
    static constexpr std::array<std::string_view, 4> names{"reader", "search", "compare", "library"};
};

// The first visible character of the reader, as a text block reports it.
struct DoctrineVisibleTextPosition {
    EditionID editionID;
    ContentUnitID unitID;
    ContentBlockID blockID;
    qint64 originalUTF16Offset = 0;  // into the block's raw text
    qint64 contentGeneration = 0;    // the reader content the block was built for

    auto fields() const { return std::tie(editionID, unitID, blockID, originalUTF16Offset, contentGeneration); }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineVisibleTextPosition)
};

// Asks the reader's text to bring one place into view. With both a block and an offset it is
// exact: the text block holding the offset scrolls to its line; otherwise the screen scrolls to
// the anchor `targetID` (a block identifier, "heading:" and a component identifier, or
// "regulation").
struct DoctrineReaderScrollRequest {
    qint64 generation = 0;
    QString targetID;
    std::optional<ContentBlockID> rawTextBlockID;
    std::optional<qint64> originalUTF16Offset;
    // A search hit: its paragraph is shown from its start where the hit's line still shows
    // then, so the person reads it from its beginning. A reading position goes back to its line.
    bool showsBlockStart = false;

    bool isExact() const { return rawTextBlockID.has_value() && originalUTF16Offset.has_value(); }

    auto fields() const {
        return std::tie(generation, targetID, rawTextBlockID, originalUTF16Offset, showsBlockStart);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineReaderScrollRequest)
};

// A block that can carry a reading position or an exact scroll target: one with raw text that
// is neither a heading nor an attachment.
bool isExactReaderTextBlock(const ContentBlock& block);
// The first such block of the unit with that identifier; others with it are skipped.
const ContentBlock* exactReaderTextBlock(const ContentUnit& unit, const ContentBlockID& blockID);

}  // namespace vm
