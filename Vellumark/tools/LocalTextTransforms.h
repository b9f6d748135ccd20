#pragma once

#include <QString>
#include <optional>

// Pure helpers of the local text rules that other code may call on their own.
namespace vm::LocalTextTransforms {

// The first letter of each sentence uppercased: the text's first letter and the first letter
// after ".", "!", "?" or a line feed. A letter without case (Hangul) still ends the search.
QString capitalizedSentences(const QString& text);

// Every circled number "①" to "⑳" replaced by its value in decimal.
QString circledToArabic(const QString& text);

struct FiniteChange {
    double difference = 0;
    std::optional<double> rate;  // percent of |from|; none when `from` is 0
};
// The change from `from` to `to`; none when a value or the result is not finite.
std::optional<FiniteChange> finiteChange(double from, double to);

// A short text of a number: whole values as integers, others with at most two decimals
// ("33.33", "2.5", "0"), "계산 불가" for values that are not finite.
QString compactNumber(double value);

}  // namespace vm::LocalTextTransforms
