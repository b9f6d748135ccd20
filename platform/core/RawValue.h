#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vm {

// The case among `cases` whose `rawValue` equals `raw` exactly, or none. Stored names are
// matched code unit for code unit: no trimming, no case folding, no normalisation.
template <class E>
std::optional<E> caseWithRawValue(const QList<E>& cases, const QString& raw) {
    for (const E& value : cases) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

}  // namespace vm
