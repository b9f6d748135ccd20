/*
 * Answers questions about an operation's status by looking at which case the variant in m_value
 * holds: its headline, its detail line, how far the host has confirmed it and whether it may be
 * cancelled. Nothing is cached, so an answer follows the current case. The two enumerations are
 * also turned into text and back through one name table each.
 */
#include "suitekit/OrvelOperationStatus.h"

#include <array>

#include "suitekit/OrvelText.h"

namespace vm {

namespace {
// The order must match the enumerators: rawValue indexes with the enumerator and the reverse
// lookup casts the index back, so "hostConfirmed" at index 1 is the enumerator with value 1.
constexpr std::array<QStringView, 2> kEvidenceNames{u"localCompleted", u"hostConfirmed"};
constexpr std::array<QStringView, 3> kValidationNames{u"notApplicable", u"confirmed", u"sentUnconfirmed"};

// Merges several lambdas into one visitor; a lambda naming the exact case wins over the generic
// `const auto&` one.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
}  // namespace

QString rawValue(OrvelCompletionEvidence evidence) {
    return kEvidenceNames[static_cast<std::size_t>(evidence)].toString();
}

std::optional<OrvelCompletionEvidence> orvelCompletionEvidenceFromRawValue(const QString& raw) {
    return orvel::enumFromRawValue<OrvelCompletionEvidence>(kEvidenceNames, raw);
}

QString rawValue(OrvelHostValidation validation) {
    return kValidationNames[static_cast<std::size_t>(validation)].toString();
}

std::optional<OrvelHostValidation> orvelHostValidationFromRawValue(const QString& raw) {
    return orvel::enumFromRawValue<OrvelHostValidation>(kValidationNames, raw);
}

QString OrvelOperationStatus::headline() const {
    return std::visit(Overloaded{
                          [](const Idle&) { return QStringLiteral("준비됨"); },
                          [](const Cancelling&) { return QStringLiteral("취소하는 중…"); },
                          [](const Cancelled&) { return QStringLiteral("작업을 취소했습니다"); },
                          [](const auto& withHeadline) { return withHeadline.headline; },
                      },
                      m_value);
}

// Progress, Success and Cancelling fall to the generic branch and have no detail.
std::optional<QString> OrvelOperationStatus::detail() const {
    return std::visit(
        Overloaded{
            [](const SentUnconfirmed& s) -> std::optional<QString> { return s.message; },
            [](const Failure& f) -> std::optional<QString> { return f.message; },
            [](const Idle&) -> std::optional<QString> { return QString(); },
            [](const Cancelled&) -> std::optional<QString> { return QStringLiteral("작업을 취소했습니다."); },
            [](const auto&) -> std::optional<QString> { return std::nullopt; },
        },
        m_value);
}

OrvelHostValidation OrvelOperationStatus::hostValidation() const {
    // Success alone does not mean confirmed: with localCompleted evidence the answer is
    // notApplicable.
    if (const auto* s = std::get_if<Success>(&m_value)) {
        return s->evidence == OrvelCompletionEvidence::hostConfirmed ? OrvelHostValidation::confirmed
                                                                     : OrvelHostValidation::notApplicable;
    }
    if (std::holds_alternative<SentUnconfirmed>(m_value))
        return OrvelHostValidation::sentUnconfirmed;
    return OrvelHostValidation::notApplicable;
}

bool OrvelOperationStatus::allowsCancelRequest() const {
    // Any case but Progress gives a null pointer and so false, Cancelling included.
    const auto* p = std::get_if<Progress>(&m_value);
    return p && p->cancellable;
}

}  // namespace vm
