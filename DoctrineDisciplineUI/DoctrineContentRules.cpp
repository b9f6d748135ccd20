/*
 * Decides what a search match marks in a text, title or table cell, which payload of a block is
 * drawn, and which source address becomes a link. Each function works from its arguments alone and
 * keeps no state. The unit-body functions narrow a search result to one block or title, tableMatch
 * passes the location on for the cell rule to narrow further, and highlighted checks a range
 * before it is marked.
 */
#include "DoctrineDisciplineUI/DoctrineContentRules.h"

#include <QTextBoundaryFinder>

namespace vm {

std::optional<TextRange> usableHighlightRange(const QString& text, const std::optional<TextOffsetRange>& range) {
    // With negative values gone and the location within the text, the subtraction below cannot
    // drop under zero. In a text of 5, location 3 with length 2 passes, while length 3 marks
    // nothing.
    if (!range || range->location < 0 || range->length <= 0) return std::nullopt;
    // Compared without adding, so that no stored value overflows.
    if (range->location > text.size() || range->length > text.size() - range->location) return std::nullopt;
    const TextRange marked{range->location, range->length};
    // A range that cuts a character is refused, not widened. For an "e" followed by a combining
    // accent, location 0 with length 1 ends inside the character and marks nothing.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (const qint64 end : {marked.location, marked.end()}) {
        characters.setPosition(qsizetype(end));
        if (!characters.isAtBoundary()) return std::nullopt;
    }
    return marked;
}

DoctrineHighlightedText highlighted(const QString& text, const std::optional<TextOffsetRange>& range) {
    return {text, usableHighlightRange(text, range)};
}

namespace DoctrineUnitBodyRules {

DoctrineBlockContent content(const ContentBlock& block) {
    if (block.table) return DoctrineBlockContent::table;
    if (block.image) return DoctrineBlockContent::image;
    if (!block.rawText) return DoctrineBlockContent::none;
    // Kinds without a case here count as selectable text, which also makes them citable through
    // offersParagraphCitation.
    switch (block.kind) {
    case ContentBlockKind::heading:
        return DoctrineBlockContent::headingText;
    case ContentBlockKind::attachment:
        return DoctrineBlockContent::attachmentText;
    default:
        return DoctrineBlockContent::selectableText;
    }
}

bool holdsMatch(const std::optional<SearchResult>& highlight, const ContentBlock& block) {
    return highlight && highlight->matchLocation.blockID == block.id;
}

std::optional<TextOffsetRange> textRange(const std::optional<SearchResult>& highlight, const ContentBlock& block) {
    // A table-cell match in this block gives nothing here; it reaches the table through
    // tableMatch.
    if (!holdsMatch(highlight, block) || highlight->matchLocation.kind != SearchMatchKind::bodyText)
        return std::nullopt;
    return highlight->matchLocation.originalTextRange;
}

std::optional<SearchMatchLocation> tableMatch(const std::optional<SearchResult>& highlight,
                                              const ContentBlock& block) {
    if (!holdsMatch(highlight, block)) return std::nullopt;
    // The kind is not tested at this point; DoctrineTableCellRules::highlightRange does that for
    // each cell.
    return highlight->matchLocation;
}

std::optional<TextOffsetRange> headingRange(const std::optional<SearchResult>& highlight,
                                            const HierarchyComponent& component) {
    // Identifiers are compared by canonical equivalence, so composed and decomposed spellings of
    // the same id match.
    if (!highlight || highlight->matchLocation.kind != SearchMatchKind::hierarchyTitle ||
        !highlight->matchLocation.hierarchyComponentID ||
        !unicode::canonicallyEqual(*highlight->matchLocation.hierarchyComponentID, component.id))
        return std::nullopt;
    return highlight->matchLocation.originalTextRange;
}

}  // namespace DoctrineUnitBodyRules

namespace DoctrineTableCellRules {

std::optional<TextOffsetRange> highlightRange(const std::optional<SearchMatchLocation>& match, qint64 sourceRow,
                                              qint64 sourceColumn) {
    if (!match || match->kind != SearchMatchKind::tableCellText || match->tableRow != sourceRow ||
        match->tableColumn != sourceColumn)
        return std::nullopt;
    return match->originalTextRange;
}

// Row 0, column 2 with the text "A" gives "1행 3열, A". The text is added after the numbers are
// filled in, so a "%1" inside it stays as written.
QString accessibleName(qint64 sourceRow, qint64 sourceColumn, const QString& text) {
    return QStringLiteral("%1행 %2열, ").arg(sourceRow + 1).arg(sourceColumn + 1) + text;
}

}  // namespace DoctrineTableCellRules

std::optional<QUrl> doctrineSourceLinkURL(const OfficialSource& source) {
    const QUrl url(source.url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

}  // namespace vm
