#pragma once

// Text equality of the calendar records: canonical equivalence, as the platform's strings compare.

#include <QStringList>
#include <algorithm>
#include <optional>

#include "platform/core/Unicode.h"

namespace vm::cc {

inline bool sameText(const QString& a, const QString& b) {
    return unicode::canonicallyEqual(a, b);
}
inline bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}
inline bool sameText(const QStringList& a, const QStringList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const QString& x, const QString& y) { return sameText(x, y); });
}

}  // namespace vm::cc
