/*
 * Keeps a text together with a sorted list of spans, each holding only its start and its
 * attributes; a span ends where the next one starts, or at the end of the text. Lookups find a
 * span by binary search, and reads clip the spans to the range asked for. Edits of the characters
 * build a new string out of substrings and appends, while edits of attributes split spans at the
 * range's ends, change those between, and join neighbours that became equal. An empty text has no
 * spans, so code that looks up a span first makes sure there is text.
 */
#include "platform/styledtext/AttributedString.h"

#include <algorithm>

namespace vm {

// An empty text leaves no span behind, so its attributes are dropped.
AttributedString::AttributedString(const QString& text, const Attributes& attributes) {
    append(text, attributes);
}

AttributedString AttributedString::fromRuns(QString text,
                                            const std::vector<std::pair<qsizetype, Attributes>>& starts) {
    AttributedString out;
    out.m_text = std::move(text);
    const qsizetype length = out.m_text.size();
    out.m_spans.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype start = std::clamp<qsizetype>(starts[i].first, 0, length);
        // A run ends where the next start lies. With 5 code units and starts 0, 2, 2, 9, the runs
        // are 0-2, 2-2 (dropped), 2-5 and 5-5 (dropped).
        const qsizetype end =
            i + 1 < starts.size() ? std::clamp<qsizetype>(starts[i + 1].first, start, length) : length;
        if (end <= start)
            continue;
        if (!out.m_spans.empty() && out.m_spans.back().attributes == starts[i].second)
            continue;
        out.m_spans.push_back(Span{start, starts[i].second});
    }
    // The first kept run is stretched back to 0, so no text before it is left without a span.
    if (!out.m_spans.empty())
        out.m_spans.front().start = 0;
    if (out.m_spans.empty() && length > 0)
        out.m_spans.push_back(Span{0, {}});
    return out;
}

// Cuts the range to the text and tells whether anything is left. In a text of 5, {3, 10} becomes
// {3, 2}, and {-2, 5} becomes {0, 3}: the part before the text is lost, not shifted. The range is
// usable even when the answer is false, which insertion relies on.
bool AttributedString::clamp(TextRange& range) const {
    const qsizetype length = m_text.size();
    qint64 start = std::clamp<qint64>(range.location, 0, length);
    qint64 end = std::clamp<qint64>(range.location + std::max<qint64>(range.length, 0), start, length);
    range = TextRange{start, end - start};
    return range.length > 0;
}

// Takes the span before the first one that starts after `index`. With starts 0, 4, 9, index 4
// gives span 1. There must be at least one span and `index` must not be negative, or the
// subtraction wraps around.
size_t AttributedString::spanIndexAt(qsizetype index) const {
    auto it = std::upper_bound(m_spans.begin(), m_spans.end(), index,
                               [](qsizetype value, const Span& span) { return value < span.start; });
    return size_t(it - m_spans.begin()) - 1;
}

Attributes AttributedString::attributesAt(qsizetype index, TextRange* effectiveRange) const {
    if (index < 0 || index >= m_text.size()) {
        if (effectiveRange)
            *effectiveRange = TextRange{index, 0};
        return {};
    }
    const size_t i = spanIndexAt(index);
    if (effectiveRange)
        *effectiveRange = TextRange{m_spans[i].start, spanEnd(i) - m_spans[i].start};
    return m_spans[i].attributes;
}

// The pointer leads into the span's own attributes, so it must not be kept across a change to this
// string.
const AttributeValue* AttributedString::attributeAt(const QString& key, qsizetype index) const {
    if (index < 0 || index >= m_text.size())
        return nullptr;
    const Attributes& attributes = m_spans[spanIndexAt(index)].attributes;
    auto it = attributes.constFind(key);
    return it == attributes.constEnd() ? nullptr : &it.value();
}

QList<AttributedString::Run> AttributedString::runs() const {
    return runs(TextRange{0, m_text.size()});
}

QList<AttributedString::Run> AttributedString::runs(TextRange range) const {
    QList<Run> out;
    enumerateRuns(range, [&](const TextRange& r, const Attributes& a) { out.append(Run{r, a}); });
    return out;
}

// `visit` gets references to the live spans, so it must not modify this string.
void AttributedString::enumerateRuns(
    TextRange range, const std::function<void(const TextRange&, const Attributes&)>& visit) const {
    if (!clamp(range))
        return;
    for (size_t i = spanIndexAt(range.location); i < m_spans.size() && m_spans[i].start < range.end(); ++i) {
        const qsizetype start = std::max<qsizetype>(m_spans[i].start, range.location);
        const qsizetype end = std::min<qsizetype>(spanEnd(i), range.end());
        visit(TextRange{start, end - start}, m_spans[i].attributes);
    }
}

AttributedString AttributedString::attributedSubstring(TextRange range) const {
    AttributedString out;
    if (!clamp(range))
        return out;
    out.m_text = m_text.mid(range.location, range.length);
    for (size_t i = spanIndexAt(range.location); i < m_spans.size() && m_spans[i].start < range.end(); ++i) {
        // Starts are counted from the new text's beginning. With starts 0, 4, 9 and the range {6,
        // 5}, the new starts are 0 and 3.
        out.m_spans.push_back(Span{std::max<qsizetype>(m_spans[i].start, range.location) - range.location,
                                   m_spans[i].attributes});
    }
    return out;
}

void AttributedString::append(const QString& text, const Attributes& attributes) {
    if (text.isEmpty())
        return;
    if (m_spans.empty() || !(m_spans.back().attributes == attributes)) {
        // The span is added before the text grows, because its start is the old length.
        m_spans.push_back(Span{m_text.size(), attributes});
    }
    m_text += text;
}

void AttributedString::append(const AttributedString& other) {
    if (other.isEmpty())
        return;
    const qsizetype offset = m_text.size();
    m_text += other.m_text;
    size_t first = 0;
    // Only the seam can bring equal neighbours together; the other spans already differ from each
    // other.
    if (!m_spans.empty() && m_spans.back().attributes == other.m_spans.front().attributes)
        first = 1;
    for (size_t i = first; i < other.m_spans.size(); ++i) {
        m_spans.push_back(Span{other.m_spans[i].start + offset, other.m_spans[i].attributes});
    }
}

void AttributedString::insert(qsizetype index, const AttributedString& other) {
    replaceCharacters(TextRange{index, 0}, other);
}

// Joins head, replacement and tail through append, which merges equal looks at both seams. An
// empty range, whose clamp result is ignored here, makes this an insertion.
void AttributedString::replaceCharacters(TextRange range, const AttributedString& replacement) {
    clamp(range);
    AttributedString out = attributedSubstring(TextRange{0, range.location});
    out.append(replacement);
    out.append(attributedSubstring(TextRange{range.end(), m_text.size() - range.end()}));
    *this = std::move(out);
}

void AttributedString::replaceCharacters(TextRange range, const QString& text) {
    clamp(range);
    Attributes attributes;
    if (range.length > 0) {
        attributes = attributesAt(range.location);
    } else if (range.location > 0) {
        attributes = attributesAt(range.location - 1);
    } else if (!isEmpty()) {
        // At the very start of a text that isn't empty, the new characters take the look of the
        // first character.
        attributes = attributesAt(0);
    }
    replaceCharacters(range, AttributedString(text, attributes));
}

void AttributedString::deleteCharacters(TextRange range) {
    replaceCharacters(range, AttributedString());
}

// A split leaves two equal neighbours for the moment, so callers must finish with mergeAround.
// Spans after the split move up by one index.
size_t AttributedString::splitAt(qsizetype index) {
    const size_t i = spanIndexAt(index);
    if (m_spans[i].start == index)
        return i;
    m_spans.insert(m_spans.begin() + qsizetype(i) + 1, Span{index, m_spans[i].attributes});
    return i + 1;
}

// Compares each span from `first` to the one after `last` with its left neighbour. It goes
// downwards so that erasing doesn't shift the indexes still to be visited, and the left span
// survives because its start covers both.
void AttributedString::mergeAround(size_t first, size_t last) {
    const size_t low = std::max<size_t>(first, 1);
    const size_t high = std::min(last + 1, m_spans.size() - 1);
    for (size_t i = high; i >= low && i < m_spans.size(); --i) {
        if (m_spans[i].attributes == m_spans[i - 1].attributes)
            m_spans.erase(m_spans.begin() + qsizetype(i));
        if (i == low)
            break;
    }
}

template <class F>
void AttributedString::modifyRange(TextRange range, F&& change) {
    if (!clamp(range))
        return;
    // The start is split first, since splitting there later would shift the index found for the
    // end. For one span over 10 code units and the range {3, 4}, the splits give 1 and 2, so only
    // span 1 changes.
    const size_t first = splitAt(range.location);
    const size_t end = range.end() < m_text.size() ? splitAt(range.end()) : m_spans.size();
    for (size_t i = first; i < end; ++i) change(m_spans[i].attributes);
    mergeAround(first, end == 0 ? 0 : end - 1);
}

void AttributedString::setAttributes(const Attributes& attributes, TextRange range) {
    if (!clamp(range))
        return;
    const size_t first = splitAt(range.location);
    const size_t end = range.end() < m_text.size() ? splitAt(range.end()) : m_spans.size();
    // One span is enough for the whole range, so the others inside it go; attributes they held
    // that aren't in the new set are lost.
    m_spans.erase(m_spans.begin() + qsizetype(first) + 1, m_spans.begin() + qsizetype(end));
    m_spans[first].attributes = attributes;
    mergeAround(first, first);
}

void AttributedString::addAttribute(const QString& key, const AttributeValue& value, TextRange range) {
    modifyRange(range, [&](Attributes& a) { a.insert(key, value); });
}

void AttributedString::addAttributes(const Attributes& attributes, TextRange range) {
    modifyRange(range, [&](Attributes& a) {
        for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
            a.insert(it.key(), it.value());
    });
}

void AttributedString::removeAttribute(const QString& key, TextRange range) {
    modifyRange(range, [&](Attributes& a) { a.remove(key); });
}

// Comparing span by span is enough because runs are maximal: the same text with the same look has
// only one possible span list.
bool AttributedString::operator==(const AttributedString& other) const {
    if (m_text != other.m_text || m_spans.size() != other.m_spans.size())
        return false;
    for (size_t i = 0; i < m_spans.size(); ++i) {
        if (m_spans[i].start != other.m_spans[i].start ||
            !(m_spans[i].attributes == other.m_spans[i].attributes)) {
            return false;
        }
    }
    return true;
}

}  // namespace vm
