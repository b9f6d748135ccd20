#pragma once

// What the views that draw a unit decide, kept apart from the widgets: which run of a text a
// search match marks, which payload of a block is shown and how, which match a table cell
// marks, and which source addresses open as links.

#include <QString>
#include <QUrl>
#include <optional>

#include "doctrinecore/ContentBlocks.h"
#include "doctrinecore/SearchResults.h"
#include "platform/core/Unicode.h"

namespace vm {

// A text with at most one run marked as a search match; views draw the run bold and orange.
struct DoctrineHighlightedText {
    QString text;
    std::optional<TextRange> marked;

    bool operator==(const DoctrineHighlightedText&) const = default;
};

// The run a match range marks in `text`: a range of positive length, inside the text, whose
// two ends fall on character boundaries. Any other range marks nothing; it is never an error.
std::optional<TextRange> usableHighlightRange(const QString& text, const std::optional<TextOffsetRange>& range);
DoctrineHighlightedText highlighted(const QString& text, const std::optional<TextOffsetRange>& range);

// What a block box shows, by the payload the block carries: a table before an image before
// raw text, whose kind decides how it is drawn.
enum class DoctrineBlockContent { table, image, headingText, attachmentText, selectableText, none };

namespace DoctrineUnitBodyRules {

DoctrineBlockContent content(const ContentBlock& block);
// Only selectable text blocks (paragraphs, articles, notes…) can be cited one by one.
inline bool offersParagraphCitation(const ContentBlock& block) {
    return content(block) == DoctrineBlockContent::selectableText;
}
// The block holds the match, whatever its kind: its box is tinted.
bool holdsMatch(const std::optional<SearchResult>& highlight, const ContentBlock& block);
// The range to mark in the block's raw text: a body-text match inside this block.
std::optional<TextOffsetRange> textRange(const std::optional<SearchResult>& highlight, const ContentBlock& block);
// The match a table block hands to its table view: the whole location when it is in the block.
std::optional<SearchMatchLocation> tableMatch(const std::optional<SearchResult>& highlight,
                                              const ContentBlock& block);
// The range to mark in a hierarchy title: a title match of that component.
std::optional<TextOffsetRange> headingRange(const std::optional<SearchResult>& highlight,
                                            const HierarchyComponent& component);
// The scroll anchor of a hierarchy title.
inline QString headingAnchor(const QString& componentID) {
    return QStringLiteral("heading:") + componentID;
}

}  // namespace DoctrineUnitBodyRules

namespace DoctrineTableCellRules {

// A table-cell match marks only the cell at its source row and column (spans are not counted).
std::optional<TextOffsetRange> highlightRange(const std::optional<SearchMatchLocation>& match, qint64 sourceRow,
                                              qint64 sourceColumn);
// "<row>행 <column>열, <text>", counted from 1.
QString accessibleName(qint64 sourceRow, qint64 sourceColumn, const QString& text);

}  // namespace DoctrineTableCellRules

// The address a source title opens: only web pages (http and https, in any letter case).
// Every other scheme, or none, leaves the title plain text.
std::optional<QUrl> doctrineSourceLinkURL(const OfficialSource& source);

}  // namespace vm
