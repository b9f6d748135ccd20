/*
 * Answers repeated height questions from a small cache and asks QLabel when a width is new.
 */
#include "suitekit/views/MeasuredLabel.h"

namespace vm {

int MeasuredLabel::heightForWidth(int width) const {
    Measure measure{text(), font(), textFormat(), wordWrap(), alignment(), margin(), indent(),
                    size() - contentsRect().size()};
    if (!(measure == m_measure)) {
        m_measure = std::move(measure);
        // Heights measured under the old text, font or margins no longer apply.
        m_heights.clear();
    }
    for (const auto& [measured, height] : m_heights) {
        if (measured == width) return height;
    }
    const int height = QLabel::heightForWidth(width);
    // Dropping the oldest entry when full keeps append from growing the array and its capacity.
    if (m_heights.size() == m_heights.capacity()) m_heights.erase(m_heights.begin());
    m_heights.append({width, height});
    return height;
}

}  // namespace vm
