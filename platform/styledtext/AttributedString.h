#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/core/Unicode.h"
#include "platform/styledtext/StyledValues.h"

namespace vm {

// The value of `key` in `attributes` when it holds a T, else null.
template <class T>
const T* attributeValue(const Attributes& attributes, const QString& key) {
    auto it = attributes.constFind(key);
    if (it == attributes.constEnd())
        return nullptr;
    return std::get_if<T>(&it.value());
}

// Keeps one copy of each distinct value (attribute sets, paragraph styles), numbered in the
// order first seen. Copies of a kept attribute set share its storage, so runs built from
// them cost a few words each, however many runs repeat the same look.
template <class T>
class DistinctValues {
public:
    // The number of `value`, which is kept when it is new.
    qsizetype indexOf(const T& value) {
        auto [it, added] = m_index.try_emplace(value, qsizetype(m_values.size()));
        if (added)
            m_values.push_back(&it->first);
        return it->second;
    }
    const T& operator[](qsizetype index) const { return *m_values[size_t(index)]; }
    qsizetype size() const { return qsizetype(m_values.size()); }

private:
    std::unordered_map<T, qsizetype, StyledValueHash> m_index;
    std::vector<const T*> m_values;  // into the map's nodes, which never move
};

// A UTF-16 text with runs of attributes. Runs cover the text without gaps, are never
// empty, and neighbouring runs always differ, so every run is a maximal stretch of
// identical attributes. Ranges count UTF-16 code units.
class AttributedString {
public:
    struct Run {
        TextRange range;
        Attributes attributes;
    };

    AttributedString() = default;
    explicit AttributedString(const QString& text, const Attributes& attributes = {});

    // Builds a styled text from its text and the start of each run (ascending, the first at
    // 0); empty runs are dropped and equal neighbours joined.
    static AttributedString fromRuns(QString text,
                                     const std::vector<std::pair<qsizetype, Attributes>>& starts);

    const QString& string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The attributes at a code unit; `effectiveRange`, when given, receives the run's range.
    // An index outside the text gives no attributes and an empty range.
    Attributes attributesAt(qsizetype index, TextRange* effectiveRange = nullptr) const;
    // The value of one attribute at a code unit, if any.
    const AttributeValue* attributeAt(const QString& key, qsizetype index) const;

    // The runs over the whole text, or the parts of them inside `range`, in text order.
    QList<Run> runs() const;
    QList<Run> runs(TextRange range) const;
    // Calls `visit` for each run (clipped) inside `range`, in text order.
    void enumerateRuns(TextRange range,
                       const std::function<void(const TextRange&, const Attributes&)>& visit) const;

    AttributedString attributedSubstring(TextRange range) const;

    void append(const AttributedString& other);
    void append(const QString& text, const Attributes& attributes);
    void insert(qsizetype index, const AttributedString& other);
    void replaceCharacters(TextRange range, const AttributedString& replacement);
    // Plain replacement: the new characters take the attributes of the first replaced one,
    // or of the character before an empty range (none at the start of the text).
    void replaceCharacters(TextRange range, const QString& text);
    void deleteCharacters(TextRange range);

    void setAttributes(const Attributes& attributes, TextRange range);
    void addAttribute(const QString& key, const AttributeValue& value, TextRange range);
    void addAttributes(const Attributes& attributes, TextRange range);
    void removeAttribute(const QString& key, TextRange range);

    bool operator==(const AttributedString& other) const;

private:
    struct Span {
        qsizetype start;
        Attributes attributes;
    };

    qsizetype spanEnd(size_t i) const {
        return i + 1 < m_spans.size() ? m_spans[i + 1].start : m_text.size();
    }
    size_t spanIndexAt(qsizetype index) const;
    // Makes a span start at `index` (inside the text) and returns that span's index.
    size_t splitAt(qsizetype index);
    void mergeAround(size_t first, size_t last);
    template <class F>
    void modifyRange(TextRange range, F&& change);
    bool clamp(TextRange& range) const;

    QString m_text;
    std::vector<Span> m_spans;
};

}  // namespace vm
