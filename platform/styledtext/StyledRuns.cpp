/*
 * Merges character runs, collected by position, with paragraph styles into one attributed string.
 * setAttributes only looks at the last run, so positions must arrive in ascending order. build
 * walks paragraphs and runs side by side, joins each run's set with its paragraph's style, and
 * emits a start only where the joined set changes. It empties the run list but leaves the kept
 * sets and styles in place.
 */
#include "platform/styledtext/StyledRuns.h"

#include <QHash>

#include "platform/styledtext/StyledDocument.h"

namespace vm::styled {

void StyledRuns::setAttributes(qsizetype position, qsizetype set) {
    if (!m_runs.empty() && m_runs.back().first == position) {
        // Replacing may leave two neighbouring runs with the same set; build drops the repeat when
        // it compares with the last emitted set.
        m_runs.back().second = set;
    } else if (m_runs.empty() || m_runs.back().second != set) {
        m_runs.emplace_back(position, set);
    }
}

AttributedString StyledRuns::build(const QString& text,
                                   const std::function<qsizetype(const TextRange&)>& styleOf) {
    // Each pair of a character set and a paragraph style becomes one kept set, so the
    // result's runs share their attributes too.
    QHash<std::pair<qsizetype, qsizetype>, qsizetype> combined;
    std::pair<qsizetype, qsizetype> lastPair{-1, -1};
    qsizetype lastSet = -1;
    qsizetype emitted = -1;
    std::vector<std::pair<qsizetype, Attributes>> starts;
    size_t run = 0;
    forEachParagraph(text, [&](const TextRange& paragraph) {
        const qsizetype style = styleOf(paragraph);
        while (run + 1 < m_runs.size() && m_runs[run + 1].first <= paragraph.location) ++run;
        // A run reaching over several paragraphs is visited once in each. With runs at 0 and 3 and
        // paragraphs 0-5 and 5-8, the second paragraph starts again from the run at 3.
        for (size_t i = run; i < m_runs.size() && m_runs[i].first < paragraph.end(); ++i) {
            const std::pair<qsizetype, qsizetype> pair{m_runs[i].second, style};
            if (pair != lastPair) {
                lastPair = pair;
                auto it = combined.constFind(pair);
                if (it == combined.constEnd()) {
                    // Works on a copy, since the same character set may be joined with other
                    // styles.
                    Attributes attributes = m_sets[pair.first];
                    attributes.insert(attr::paragraphStyle, m_styles[style]);
                    it = combined.insert(pair, m_sets.indexOf(attributes));
                }
                lastSet = it.value();
            }
            if (lastSet != emitted) {
                // A run that began in an earlier paragraph starts here at the paragraph's own
                // start, because only the style changed.
                starts.emplace_back(std::max<qsizetype>(m_runs[i].first, paragraph.location),
                                    m_sets[lastSet]);
                emitted = lastSet;
            }
        }
    });
    // Swapping with an empty vector also gives up the storage, which clear() would keep.
    std::vector<std::pair<qsizetype, qsizetype>>().swap(m_runs);
    return AttributedString::fromRuns(text, starts);
}

}  // namespace vm::styled
