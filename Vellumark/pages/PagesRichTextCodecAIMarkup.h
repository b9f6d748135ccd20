#pragma once

#include <QList>
#include <QString>

#include "Vellumark/pages/AIEditSuggestion.h"
#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Error.h"
#include "platform/styledtext/StyledValues.h"

namespace vm {

// The AI tools' mark-ups inside the document: built from the items copied from the selection,
// so the selected text keeps all its own formatting, and taken out again from the marked-up
// text copied back. Stateless; every range is in UTF-16 code units.
namespace PagesRichTextCodec {

inline const Color markRed = Color::calibrated(0.92, 0.06, 0.06);
inline const Color revisionPurple = Color::calibrated(0.56, 0.22, 0.82);
inline const Color translationBlue = Color::calibrated(0.05, 0.34, 0.88);

inline const QString suggestionOpener = QStringLiteral(" (\u2192 ");
inline const QString suggestionCloser = QStringLiteral(")");
inline const QString revisionLabel = QStringLiteral("\u2193 AI 수정본");

// The clean text of an applier and how many marked spans it replaced.
struct AppliedMarkup {
    QList<StoredPasteboardItem> items;
    qsizetype count = 0;
};

// " (→ replacement)" in red after each suggested phrase.
Result<QList<StoredPasteboardItem>> suggestionItems(const QString& original,
                                                    const QList<StoredPasteboardItem>& originalItems,
                                                    const QList<AIEditSuggestion>& suggestions);
// Each phrase of a deletion (empty replacement) struck through in red.
Result<QList<StoredPasteboardItem>> deletionSuggestionItems(const QString& original,
                                                            const QList<StoredPasteboardItem>& originalItems,
                                                            const QList<AIEditSuggestion>& suggestions);
// The selection followed by "↓ AI 수정본" and the revised text, in purple.
Result<QList<StoredPasteboardItem>> purpleRevisionItems(const QString& original,
                                                        const QList<StoredPasteboardItem>& originalItems,
                                                        const QString& revised);
// The selection followed by the translation on a new line, in blue.
Result<QList<StoredPasteboardItem>> blueTranslationItems(const QString& original,
                                                         const QList<StoredPasteboardItem>& originalItems,
                                                         const QString& translated);
// One line "(label : a / b)" above the selection.
Result<QList<StoredPasteboardItem>> recommendationItems(const QString& original,
                                                        const QList<StoredPasteboardItem>& originalItems,
                                                        const QString& recommendation, const QString& label);

// Replaces every marked suggestion of `knownSuggestions` by its clean result.
Result<AppliedMarkup> appliedSuggestionItems(const QList<StoredPasteboardItem>& items,
                                             const QList<AIEditSuggestion>& knownSuggestions);
// Replaces every marked revision block (source text included) by the revised text.
Result<AppliedMarkup> appliedPurpleRevisionItems(const QList<StoredPasteboardItem>& items,
                                                 const QList<AIPurpleRevision>& knownRevisions);

}  // namespace PagesRichTextCodec

}  // namespace vm
