/*
 * Models the state of a long operation as one value that holds exactly one of seven cases, each
 * with its own payload. An owner makes a status through the named factories and assigns it over
 * the old one, since no method here changes a payload in place. Readers either visit value() or
 * ask the derived questions, which work from the held case. Two companion enumerations describe
 * completion and host validation and convert to and from text.
 */
#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "suitekit/OrvelText.h"

namespace vm {

// How far a finished operation's result is known to have landed.
enum class OrvelCompletionEvidence { localCompleted, hostConfirmed };
QString rawValue(OrvelCompletionEvidence evidence);
// Absent when the text matches no name; matching is case sensitive and does not trim.
std::optional<OrvelCompletionEvidence> orvelCompletionEvidenceFromRawValue(const QString& raw);

// What the host application said about a result sent to it.
enum class OrvelHostValidation { notApplicable, confirmed, sentUnconfirmed };
QString rawValue(OrvelHostValidation validation);
std::optional<OrvelHostValidation> orvelHostValidationFromRawValue(const QString& raw);

// The state of one long operation, as a value the owner replaces whole.
// Equal when the case is the same and the payloads are equal (texts canonically).
class OrvelOperationStatus {
public:
    // An aggregate without constructors, so the factory's arguments fill the fields in declaration
    // order; reordering fields means reordering the arguments in progress() too.
    struct Progress {
        QString headline;
        bool cancellable = false;
        bool operator==(const Progress& o) const {
            return orvel::sameText(headline, o.headline) && cancellable == o.cancellable;
        }
    };
    struct Success {
        QString headline;
        // The weaker claim is the default, so host confirmation has to be stated explicitly.
        OrvelCompletionEvidence evidence = OrvelCompletionEvidence::localCompleted;
        bool operator==(const Success& o) const {
            return orvel::sameText(headline, o.headline) && evidence == o.evidence;
        }
    };
    // Has the same fields as Failure but stays a separate type, because hostValidation() tells the
    // two apart by type.
    struct SentUnconfirmed {
        QString headline;
        QString message;
        bool operator==(const SentUnconfirmed& o) const {
            return orvel::sameText(headline, o.headline) && orvel::sameText(message, o.message);
        }
    };
    struct Failure {
        QString headline;
        QString message;
        bool operator==(const Failure& o) const {
            return orvel::sameText(headline, o.headline) && orvel::sameText(message, o.message);
        }
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Cancelling {
        bool operator==(const Cancelling&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    using Value = std::variant<Progress, Success, SentUnconfirmed, Failure, Idle, Cancelling, Cancelled>;

    // Starts idle when no value is given. The default has to be spelled out: a default-constructed
    // variant would hold its first alternative, Progress.
    OrvelOperationStatus(Value value = Idle{}) : m_value(std::move(value)) {}
    // Builds the case in place.
    template <class Case, class... Args>
    explicit OrvelOperationStatus(std::in_place_type_t<Case> c, Args&&... args)
        : m_value(c, std::forward<Args>(args)...) {}

    // `cancellable` is what allowsCancelRequest() later reports.
    static OrvelOperationStatus progress(QString headline, bool cancellable) {
        return OrvelOperationStatus(std::in_place_type<Progress>, std::move(headline), cancellable);
    }
    static OrvelOperationStatus success(QString headline, OrvelCompletionEvidence evidence) {
        return OrvelOperationStatus(std::in_place_type<Success>, std::move(headline), evidence);
    }
    static OrvelOperationStatus sentUnconfirmed(QString headline, QString message) {
        return OrvelOperationStatus(std::in_place_type<SentUnconfirmed>, std::move(headline),
                                    std::move(message));
    }
    // Produces the Failure case; both texts are kept, one for headline() and one for detail().
    static OrvelOperationStatus error(QString headline, QString message) {
        return OrvelOperationStatus(std::in_place_type<Failure>, std::move(headline), std::move(message));
    }
    static OrvelOperationStatus idle() { return OrvelOperationStatus(std::in_place_type<Idle>); }
    static OrvelOperationStatus cancelling() { return OrvelOperationStatus(std::in_place_type<Cancelling>); }
    static OrvelOperationStatus cancelled() { return OrvelOperationStatus(std::in_place_type<Cancelled>); }

    // The reference is into this object, so it must not outlive it, and assigning a new status
    // changes what it shows.
    const Value& value() const { return m_value; }

    QString headline() const;
    // Absent for the cases without a detail line; `idle` has an empty one.
    std::optional<QString> detail() const;
    OrvelHostValidation hostValidation() const;
    bool allowsCancelRequest() const;

    // Compares the held case first and then the payloads through their own operator==, which is
    // where canonical text comparison comes in.
    bool operator==(const OrvelOperationStatus&) const = default;

private:
    Value m_value;
};

}  // namespace vm
