#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/styledtext/AttributedString.h"

namespace vm::styled {

// What a reader collects while it reads: the character attribute set in force from each
// position on, and the paragraph styles. Each distinct set and style is kept once, so the
// cost of a run does not depend on what it carries or on how often the look changes.
class StyledRuns {
public:
    qsizetype addAttributes(const Attributes& attributes) { return m_sets.indexOf(attributes); }
    const Attributes& attributes(qsizetype set) const { return m_sets[set]; }
    qsizetype addParagraphStyle(const ParagraphStyle& style) { return m_styles.indexOf(style); }

    // The text from `position` on has the attribute set `set`; a later set for the same
    // position replaces the earlier one.
    void setAttributes(qsizetype position, qsizetype set);

    // The styled text: the character runs, with every paragraph in the style that
    // `styleOf(paragraph)` names. Consumes the runs collected so far.
    AttributedString build(const QString& text, const std::function<qsizetype(const TextRange&)>& styleOf);

private:
    DistinctValues<Attributes> m_sets;
    DistinctValues<ParagraphStyle> m_styles;
    std::vector<std::pair<qsizetype, qsizetype>> m_runs;  // start, attribute set
};

}  // namespace vm::styled
