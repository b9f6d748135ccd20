#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace vm::cc {

// Each calendar enumeration lists its cases with their raw values, in declaration order:
//   template <> struct EnumTable<E> { static constexpr std::array cases{std::pair{E::a, "a"}, ...}; };
template <class E>
struct EnumTable;

template <class E>
QString rawValue(E value) {
    for (const auto& [candidate, raw] : EnumTable<E>::cases) {
        if (candidate == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

// Exact, case-sensitive match of a raw value.
template <class E>
std::optional<E> fromRawValue(const QString& text) {
    for (const auto& [candidate, raw] : EnumTable<E>::cases) {
        if (text == QLatin1StringView(raw))
            return candidate;
    }
    return std::nullopt;
}

template <class E>
QList<E> allCases() {
    QList<E> cases;
    for (const auto& entry : EnumTable<E>::cases) cases.append(entry.first);
    return cases;
}

}  // namespace vm::cc
