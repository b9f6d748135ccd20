#pragma once

#include <optional>

#include "Vellumark/pages/PagesRecords.h"

namespace vm::PagesOperationSafety {

// Whether the document after a paste holds exactly the text before with the selected
// range replaced by `replacement`, line ends and normalisation aside. A write that changes
// nothing visible is never confirmed.
bool verifiesInsertion(const PagesSelectionState& before, const PagesSelectionState& after,
                       const QString& replacement);

// `savedRange` when it holds exactly `text` (UTF-16 identical) and the document holds that
// text nowhere else, overlapping occurrences included; otherwise nothing.
std::optional<TextRange> uniqueExactRange(const QString& text, const QString& documentText,
                                          const TextRange& savedRange);

// CR LF and lone CR become LF, then NFC.
QString normalizedForComparison(const QString& text);

}  // namespace vm::PagesOperationSafety
