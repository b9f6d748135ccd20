/*
 * Writes AI proposals into a copied selection as visible marks, and later finds those marks in a
 * fresh copy and replaces them with the accepted wording. Each road starts by turning the items
 * into editable styled text and ends in storedTextItems. The marking functions and the applying
 * functions share one layout: the applying side rebuilds the marker string from the known
 * suggestion or revision and searches for it, so a change to the layout on one side must be made
 * on the other. Replacements are first planned against the unchanged text, then checked together
 * and carried out from the end.
 */
#include "Vellumark/pages/PagesRichTextCodecAIMarkup.h"

#include <QRegularExpression>
#include <algorithm>

#include "Vellumark/pages/PagesEditableRichText.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "Vellumark/pages/PagesRichTextSnapshot.h"

namespace vm::PagesRichTextCodec {

namespace {

// The reason stays unspecified, so callers learn what happened from the message alone.
std::unexpected<Error> failure(const QString& message) {
    return std::unexpected(Error(AppError(message)));
}

const QString kLineFeed = QStringLiteral("\n");

// One planned edit of a marked-up text: the marked span and what takes its place.
struct PlannedTextReplacement {
    // Counted in the text before any edit; applyReplacements relies on this when it works
    // backwards.
    TextRange range;
    // Empty for a deletion.
    AttributedString text;
};

// A string with white space collapsed, each UTF-16 unit mapped back to the range of the
// source it stands for.
struct NormalizedMappedProposalText {
    QString text;
    // Holds one entry for each UTF-16 unit of `text`, so an index into `text` is also an index
    // here.
    QList<TextRange> sourceRanges;
};

// The attributes new text takes from an existing character; an attachment or a link must
// not spread to text that is not its own.
Attributes inheritedAttributes(const AttributedString& text, qsizetype index) {
    // The clamp lets callers pass length - 1 or 0 without checking; for an empty text there is no
    // character to copy from and the result has no attributes.
    if (text.isEmpty()) return {};
    Attributes attributes = text.attributesAt(std::clamp<qsizetype>(index, 0, text.length() - 1));
    attributes.remove(attr::attachment);
    attributes.remove(attr::link);
    return attributes;
}

// Empty when the text already ends with a line feed, so a block appended after it starts on
// the next line without an empty line between.
QString blockSeparator(const QString& text) {
    return text.endsWith(kLineFeed) ? QString() : kLineFeed;
}

// The marking functions pass the original wording as expectedText. The applying ones pass nothing,
// since what they receive holds marks as well as the original.
Result<AttributedString> editableSelection(const QList<StoredPasteboardItem>& items,
                                           const std::optional<QString>& expectedText) {
    auto editable = PagesRichTextSafety::editableText(items, expectedText);
    if (!editable) return std::unexpected(editable.error());
    return editable->attributedText;
}

// Where the suggestions sit in the selection: the same placement the review text shows.
QList<AISuggestionSupport::Match> locatedSuggestions(const AttributedString& text,
                                                     const QList<AIEditSuggestion>& suggestions) {
    return AISuggestionSupport::resolvedMatches(text.string(), suggestions);
}

// This is the Unicode White_Space set, no-break and ideographic spaces included but zero-width
// space not. Every member fits in one UTF-16 unit, so testing unit by unit is enough.
bool isProposalWhiteSpace(char16_t unit) {
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
           unit == 0x205F || unit == 0x3000;
}

// For "a", two spaces, a line feed and "b", the text becomes "a b" and the source ranges are {0,
// 1}, {1, 3} and {4, 1}: the single space stands for the whole run.
NormalizedMappedProposalText normalizedMappedProposalText(const QString& source) {
    NormalizedMappedProposalText out;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t unit = source.at(i).unicode();
        if (isProposalWhiteSpace(unit)) {
            qsizetype end = i + 1;
            while (end < n && isProposalWhiteSpace(source.at(end).unicode())) ++end;
            out.text.append(QLatin1Char(' '));
            out.sourceRanges.append(TextRange{i, end - i});
            i = end;
            continue;
        }
        // A lone surrogate becomes the replacement character; a pair stays as it is.
        QChar copied = source.at(i);
        if (copied.isHighSurrogate()) {
            if (i + 1 < n && source.at(i + 1).isLowSurrogate()) {
                out.text.append(copied);
                out.text.append(source.at(i + 1));
                // Two units were appended, so two entries are needed; one entry for the pair would
                // shift the mapping of everything after it.
                out.sourceRanges.append(TextRange{i, 1});
                out.sourceRanges.append(TextRange{i + 1, 1});
                i += 2;
                continue;
            }
            // The replacement character is a single unit too, so the mapping stays one to one.
            copied = QChar::ReplacementCharacter;
        } else if (copied.isLowSurrogate()) {
            copied = QChar::ReplacementCharacter;
        }
        out.text.append(copied);
        out.sourceRanges.append(TextRange{i, 1});
        ++i;
    }
    return out;
}

// Every occurrence of `needle`, overlapping ones included, from the cursor on.
QList<TextRange> allOccurrences(const QString& text, const QString& needle) {
    QList<TextRange> found;
    // The text is normalised once and the mapping reused for each search; the ranges found count
    // units of `text`.
    const unicode::MappedText mapped = unicode::nfcWithOffsets(text);
    qsizetype cursor = 0;
    while (cursor <= text.size()) {
        const TextRange range = unicode::canonicalFind(mapped, text.size(), needle, cursor);
        if (range.location < 0) break;
        found.append(range);
        // Moving on by at least one unit keeps the loop from standing still on a match of no
        // length.
        cursor = std::max<qsizetype>(cursor + 1, range.end());
    }
    return found;
}

// The marks of `needle` in `text`: exact occurrences first, then those found only once white
// space is collapsed on both sides (Pages may turn a line break into a space, double spaces or
// use no-break spaces), as ranges of the text.
QList<TextRange> proposalRanges(const QString& needle, const QString& text) {
    // An empty needle marks nothing, so it must not reach the search.
    if (needle.isEmpty()) return {};
    QList<TextRange> ranges = allOccurrences(text, needle);
    const NormalizedMappedProposalText normalizedNeedle = normalizedMappedProposalText(needle);
    if (normalizedNeedle.text.isEmpty()) return ranges;
    const NormalizedMappedProposalText normalizedText = normalizedMappedProposalText(text);
    // Hits in the collapsed text are carried back to the source. With needle "a b" and a text of
    // "xa", two spaces and "b", the collapsed hit is {1, 3}; its first unit starts at 1 and its
    // last maps to {4, 1}, giving the source range {1, 4}.
    for (const TextRange& match : allOccurrences(normalizedText.text, normalizedNeedle.text)) {
        const qsizetype first = match.location;
        const qsizetype last = match.end() - 1;
        if (first < 0 || last < first || last >= normalizedText.sourceRanges.size()) continue;
        const qsizetype start = normalizedText.sourceRanges.at(first).location;
        const TextRange source{start, normalizedText.sourceRanges.at(last).end() - start};
        // An exact hit usually turns up again in the collapsed search. Kept twice, it would be
        // planned twice and applyReplacements would refuse the whole edit as overlapping.
        if (!ranges.contains(source)) ranges.append(source);
    }
    return ranges;
}

// The occurrences of `phrase` struck through over their whole length.
QList<TextRange> markedDeletionRanges(const AttributedString& text, const QString& phrase) {
    // The phrase may also stand elsewhere as ordinary text, and the strikethrough is what tells a
    // proposed deletion from wording that has to stay.
    QList<TextRange> marked;
    for (const TextRange& range : proposalRanges(phrase, text.string())) {
        bool struck = true;
        text.enumerateRuns(range, [&](const TextRange&, const Attributes& attributes) {
            // One run without the attribute, or with style 0, rules the occurrence out. Any other
            // style counts, and the colour is not looked at.
            const Number* style = attributeValue<Number>(attributes, attr::strikethroughStyle);
            if (!style || style->toDouble() == 0) struck = false;
        });
        if (struck) marked.append(range);
    }
    return marked;
}

// Every plan is checked before the first edit, so a bad range refuses the whole request instead of
// leaving it half done. No plans at all is a failure too, which is how the applying functions
// report that no mark was found.
Result<AppliedMarkup> applyReplacements(QList<PlannedTextReplacement> plans, const AttributedString& text) {
    if (plans.isEmpty()) return failure(QStringLiteral("선택 영역에서 적용할 수정 제안을 찾지 못했습니다."));
    // Plans arrive grouped by suggestion, not by place; both the overlap check and the backward
    // pass need them in text order.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    qint64 runningEnd = 0;
    for (const auto& plan : plans) {
        const TextRange& r = plan.range;
        // Ranges may touch but not overlap: {0, 3} followed by {3, 2} passes, {0, 3} followed by
        // {2, 2} is refused. The same suggestion listed twice plans the same span twice and is
        // refused here as well.
        if (r.length < 1 || r.location < 0 || r.location > text.length() || r.end() > text.length() ||
            r.location < runningEnd)
            return failure(QStringLiteral("수정 제안의 범위가 서로 겹치거나 바뀌어 적용을 중단했습니다."));
        runningEnd = r.end();
    }
    AttributedString result = text;
    // Going from the end, a change of length moves only text already dealt with, so the earlier
    // ranges still fit.
    for (auto it = plans.crbegin(); it != plans.crend(); ++it) result.replaceCharacters(it->range, it->text);
    auto items = storedTextItems(result);
    if (!items) return std::unexpected(items.error());
    // The count is of spans replaced, not of suggestions: one suggestion marked in two places
    // counts twice.
    return AppliedMarkup{*items, plans.size()};
}

// A marked span must start with its source phrase in one formatting, or the clean text would
// have to guess which formatting to take.
bool sourceIsUniform(const AttributedString& text, const TextRange& range, qsizetype sourceLength) {
    // Only the source part at the front is compared, because the mark behind it has a colour of
    // its own and would make the whole span look mixed. With no source, or one reaching past the
    // end, there is nothing to compare.
    if (sourceLength <= 0 || range.location + sourceLength > text.length()) return true;
    return PagesRichTextSafety::attributesAreUniform(TextRange{range.location, sourceLength}, text);
}

// The block appended after the selection, in the colour of the whole block.
Result<QList<StoredPasteboardItem>> appendedBlockItems(const QString& original,
                                                       const QList<StoredPasteboardItem>& originalItems,
                                                       const QString& block, const Color& colour) {
    auto text = editableSelection(originalItems, original);
    if (!text) return std::unexpected(text.error());
    // Font and paragraph style follow the last character of the selection; the colour is set
    // afterwards so that it overrides the inherited one.
    Attributes attributes = inheritedAttributes(*text, text->length() - 1);
    attributes.insert(attr::foregroundColor, colour);
    // The separator is worked out from the text before the append and takes the block's attributes
    // too.
    text->append(blockSeparator(text->string()) + block, attributes);
    return storedTextItems(*text);
}

}  // namespace

Result<QList<StoredPasteboardItem>> suggestionItems(const QString& original,
                                                    const QList<StoredPasteboardItem>& originalItems,
                                                    const QList<AIEditSuggestion>& suggestions) {
    if (suggestions.isEmpty()) return failure(QStringLiteral("표시할 수정 제안이 없습니다."));
    auto text = editableSelection(originalItems, original);
    if (!text) return std::unexpected(text.error());
    // Places are looked up once, before any mark goes in, so their ranges belong to the unmarked
    // text.
    const auto matches = locatedSuggestions(*text, suggestions);
    if (matches.isEmpty()) return failure(QStringLiteral("원문에서 수정 제안 위치를 찾지 못했습니다."));
    // Backwards, so the ranges still to mark stay valid.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        // The source phrase stays where it is and the mark follows it, styled like the phrase's
        // last character. For a match at {4, 3} the mark is inserted at 7 and the attributes come
        // from index 6.
        Attributes attributes = inheritedAttributes(*text, it->range.end() - 1);
        attributes.insert(attr::foregroundColor, markRed);
        text->insert(
            it->range.end(),
            AttributedString(suggestionOpener + it->suggestion.replacement + suggestionCloser, attributes));
    }
    return storedTextItems(*text);
}

Result<QList<StoredPasteboardItem>> deletionSuggestionItems(const QString& original,
                                                            const QList<StoredPasteboardItem>& originalItems,
                                                            const QList<AIEditSuggestion>& suggestions) {
    QList<AIEditSuggestion> deletions;
    for (const auto& suggestion : suggestions) {
        // An empty replacement is what makes a suggestion a deletion; the others are ignored here,
        // and a list without deletions is refused.
        if (suggestion.replacement.isEmpty()) deletions.append(suggestion);
    }
    if (deletions.isEmpty()) return failure(QStringLiteral("AI가 삭제할 중복 표현을 찾지 못했습니다."));
    auto text = editableSelection(originalItems, original);
    if (!text) return std::unexpected(text.error());
    const auto matches = locatedSuggestions(*text, deletions);
    if (matches.isEmpty()) return failure(QStringLiteral("원문에서 삭제 제안 위치를 찾지 못했습니다."));
    // The strikethrough style is what markedDeletionRanges looks for later; the red is for the
    // reader.
    const Attributes mark{{attr::foregroundColor, markRed},
                          {attr::strikethroughColor, markRed},
                          {attr::strikethroughStyle, Number(1)}};
    // Attributes change no lengths, so the order of the matches does not matter here.
    for (const auto& match : matches) text->addAttributes(mark, match.range);
    return storedTextItems(*text);
}

Result<QList<StoredPasteboardItem>> purpleRevisionItems(const QString& original,
                                                        const QList<StoredPasteboardItem>& originalItems,
                                                        const QString& revised) {
    // Trimming serves only this test; the revision is written with its outer white space, just as
    // appliedPurpleRevisionItems will search for it.
    if (revised.trimmed().isEmpty()) return failure(QStringLiteral("표시할 AI 수정본이 없습니다."));
    return appendedBlockItems(original, originalItems, revisionLabel + kLineFeed + revised, revisionPurple);
}

Result<QList<StoredPasteboardItem>> blueTranslationItems(const QString& original,
                                                         const QList<StoredPasteboardItem>& originalItems,
                                                         const QString& translated) {
    if (translated.trimmed().isEmpty()) return failure(QStringLiteral("표시할 번역문이 없습니다."));
    // The translation gets no label, only its colour and, where needed, a line break before it.
    return appendedBlockItems(original, originalItems, translated, translationBlue);
}

Result<QList<StoredPasteboardItem>> recommendationItems(const QString& original,
                                                        const QList<StoredPasteboardItem>& originalItems,
                                                        const QString& recommendation, const QString& label) {
    // \R takes CR LF as one break as well as the other line endings, so a Windows line end does
    // not yield an extra empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\\R"));
    // Spaces and tabs only: the line breaks are gone already.
    const auto isBlank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    QStringList lines;
    for (const QString& line : recommendation.trimmed().split(lineBreak)) {
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && isBlank(line.at(start))) ++start;
        while (end > start && isBlank(line.at(end - 1))) --end;
        // Blank lines are dropped, so "a", an empty line and "b" come out as "(label : a / b)",
        // with the given label in place.
        if (end > start) lines.append(line.mid(start, end - start));
    }
    if (lines.isEmpty()) return failure(QStringLiteral("표시할 ") + label + QStringLiteral("이 없습니다."));
    auto text = editableSelection(originalItems, original);
    if (!text) return std::unexpected(text.error());
    const QString line = QStringLiteral("(") + label + QStringLiteral(" : ") +
                         lines.join(QStringLiteral(" / ")) + QStringLiteral(")\n");
    // The note goes in front, in the formatting of the first character and with no mark colour;
    // its closing line feed pushes the selection to the next line.
    text->insert(0, AttributedString(line, inheritedAttributes(*text, 0)));
    return storedTextItems(*text);
}

Result<AppliedMarkup> appliedSuggestionItems(const QList<StoredPasteboardItem>& items,
                                             const QList<AIEditSuggestion>& knownSuggestions) {
    auto text = editableSelection(items, std::nullopt);
    if (!text) return std::unexpected(text.error());
    QList<PlannedTextReplacement> plans;
    for (const auto& suggestion : knownSuggestions) {
        // Deletions carry no marker text to search for, so they are recognised by their
        // strikethrough and planned with nothing in their place.
        if (suggestion.replacement.isEmpty()) {
            for (const TextRange& range : markedDeletionRanges(*text, suggestion.original))
                plans.append({range, AttributedString()});
            continue;
        }
        // Must equal what suggestionItems leaves in the document: the source phrase, then the
        // opener, the replacement and the closer. The span therefore covers both the old word and
        // its mark, and one replacement removes them together.
        const QString marker =
            suggestion.original + suggestionOpener + suggestion.replacement + suggestionCloser;
        for (const TextRange& range : proposalRanges(marker, text->string())) {
            // One source phrase in mixed formatting stops the whole request, even if other
            // suggestions could have been applied.
            if (!sourceIsUniform(*text, range, suggestion.original.size()))
                return failure(
                    QStringLiteral("수정할 표현 안에 서로 다른 서식이 있어 자동 교체를 중단했습니다."));
            // The clean word shows in the default text colour, not in the colour of the mark.
            Attributes attributes = inheritedAttributes(*text, range.location);
            attributes.remove(attr::foregroundColor);
            plans.append({range, AttributedString(suggestion.replacement, attributes)});
        }
    }
    // Suggestions whose mark is not found are passed over; it is an error only when none of them
    // yields a plan.
    return applyReplacements(std::move(plans), *text);
}

Result<AppliedMarkup> appliedPurpleRevisionItems(const QList<StoredPasteboardItem>& items,
                                                 const QList<AIPurpleRevision>& knownRevisions) {
    auto text = editableSelection(items, std::nullopt);
    if (!text) return std::unexpected(text.error());
    QList<PlannedTextReplacement> plans;
    for (const auto& revision : knownRevisions) {
        // Repeats the layout of purpleRevisionItems, separator rule included. For the original "A"
        // and the revision "B" it is "A", line feed, label, line feed, "B"; an original that
        // already ends in a line feed gets no second one.
        const QString marker = revision.original + blockSeparator(revision.original) + revisionLabel +
                               kLineFeed + revision.revised;
        for (const TextRange& range : proposalRanges(marker, text->string())) {
            if (!sourceIsUniform(*text, range, revision.original.size()))
                return failure(
                    QStringLiteral("전체 수정 원문에 서로 다른 서식이 있어 자동 교체를 중단했습니다."));
            // The revision takes the place of its source in the source's own formatting.
            plans.append(
                {range, AttributedString(revision.revised, inheritedAttributes(*text, range.location))});
        }
    }
    return applyReplacements(std::move(plans), *text);
}

}  // namespace vm::PagesRichTextCodec
