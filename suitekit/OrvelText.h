#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

#include "platform/core/Unicode.h"

namespace vm::orvel {

// Texts of the kit's records compare as the original's strings do: under canonical equivalence.
inline bool sameText(const QString& a, const QString& b) {
    return unicode::canonicallyEqual(a, b);
}
inline bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

// Reads an enumeration from its text raw value. `names` lists the raw values in the order of
// the cases. Nothing but canonical equivalence is forgiven (no trimming, no case folding).
template <class E>
std::optional<E> enumFromRawValue(std::span<const QStringView> names, const QString& raw) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (sameText(names[i].toString(), raw))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace vm::orvel
