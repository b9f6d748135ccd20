#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <variant>

#include "doctrinecore/CitationPayload.h"
#include "platform/core/Error.h"

namespace vm {

// Names one prepared citation at its host. It offers equality and hashing only.
class CitationHostTicket {
public:
    // A fresh random (version 4) identifier on every call.
    static CitationHostTicket issue() { return CitationHostTicket(QUuid::createUuid()); }

    bool operator==(const CitationHostTicket& other) const { return m_value == other.m_value; }
    friend size_t qHash(const CitationHostTicket& t, size_t seed = 0) { return ::qHash(t.m_value, seed); }

private:
    explicit CitationHostTicket(QUuid value) : m_value(value) {}
    QUuid m_value;
};

enum class CitationTargetKind { caretInsertion, selectionReplacement };
template <>
struct RawValues<CitationTargetKind> {
    static constexpr std::array<std::string_view, 2> names{"caretInsertion", "selectionReplacement"};
};

// Where a citation will go, for the user to see before it is written.
struct CitationTargetDescription {
    CitationTargetKind kind = CitationTargetKind::caretInsertion;
    QString documentDisplayName;
    QString displayDescription;
    std::optional<QString> selectedTextPreview;

    auto fields() const {
        return std::tie(kind, documentDisplayName, displayDescription, selectedTextPreview);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(CitationTargetDescription)

    QJsonObject toJson() const;
    static json::JsonResult<CitationTargetDescription> fromJson(const QJsonValue& value,
                                                                const json::Path& path = QStringLiteral("root"));
};

// A host's answer to a successful preparation; its fingerprint is always its own payload's.
class PreparedCitation {
public:
    PreparedCitation(CitationHostTicket ticket, CitationTargetDescription target, CitationPayload payload)
        : m_ticket(ticket),
          m_target(std::move(target)),
          m_payload(std::move(payload)),
          m_payloadFingerprint(m_payload.fingerprint()) {}

    const CitationHostTicket& ticket() const { return m_ticket; }
    const CitationTargetDescription& target() const { return m_target; }
    const CitationPayload& payload() const { return m_payload; }
    const CitationPayloadFingerprint& payloadFingerprint() const { return m_payloadFingerprint; }
    // Exactly the text a commit writes.
    QString exactPreviewText() const { return m_payload.renderedText(); }

    bool operator==(const PreparedCitation& o) const {
        return m_ticket == o.m_ticket && m_target == o.m_target && m_payload == o.m_payload &&
               m_payloadFingerprint == o.m_payloadFingerprint;
    }
    friend size_t qHash(const PreparedCitation& c, size_t seed = 0) {
        size_t h = qHash(c.m_ticket, seed);
        h = qHash(c.m_target, h);
        h = qHash(c.m_payload, h);
        return qHash(c.m_payloadFingerprint, h);
    }

private:
    CitationHostTicket m_ticket;
    CitationTargetDescription m_target;
    CitationPayload m_payload;
    CitationPayloadFingerprint m_payloadFingerprint;
};

// A host's refusal or failure, with a finished sentence for the user.
struct CitationHostFailure final : ErrorBase {
    enum class Code {
        busy,
        noEditableDocument,
        contextChanged,
        payloadChanged,
        permissionDenied,
        hostUnavailable,
        cancelled,
        copyFailed,
        unknown
    };

    Code code = Code::unknown;
    QString message;

    CitationHostFailure() = default;
    CitationHostFailure(Code c, QString m) : code(c), message(std::move(m)) {}
    QString description() const override { return message; }

    auto fields() const { return std::tie(code, message); }
    VM_DOCTRINE_VALUE_SEMANTICS(CitationHostFailure)

    QJsonObject toJson() const;
    static json::JsonResult<CitationHostFailure> fromJson(const QJsonValue& value,
                                                          const json::Path& path = QStringLiteral("root"));
};

template <>
struct RawValues<CitationHostFailure::Code> {
    static constexpr std::array<std::string_view, 9> names{
        "busy",           "noEditableDocument", "contextChanged",
        "payloadChanged", "permissionDenied",   "hostUnavailable",
        "cancelled",      "copyFailed",         "unknown"};
};

// `prepared` or `failed`.
using CitationPreparationResult = std::variant<PreparedCitation, CitationHostFailure>;

// `confirmed`, `sentUnconfirmed(message)` (the text may have reached the document; never
// retried) or `failed`.
struct CitationCommitResult {
    enum class Kind { confirmed, sentUnconfirmed, failed };
    Kind kind = Kind::confirmed;
    QString message;              // sentUnconfirmed only
    CitationHostFailure failure;  // failed only

    static CitationCommitResult confirmed() { return {}; }
    static CitationCommitResult sentUnconfirmed(QString message) {
        return {Kind::sentUnconfirmed, std::move(message), {}};
    }
    static CitationCommitResult failed(CitationHostFailure failure) {
        return {Kind::failed, {}, std::move(failure)};
    }

    bool operator==(const CitationCommitResult& o) const {
        return kind == o.kind && message == o.message && failure == o.failure;
    }
};

// `confirmed` or `failed`.
struct CitationCopyResult {
    std::optional<CitationHostFailure> failure;  // absent: confirmed

    static CitationCopyResult confirmed() { return {}; }
    static CitationCopyResult failed(CitationHostFailure f) { return {std::move(f)}; }
    bool isConfirmed() const { return !failure; }
    bool operator==(const CitationCopyResult& o) const { return failure == o.failure; }
};

// The document host the reader cites into. Every outcome comes back as the answer value;
// the reader calls it from the main thread and keeps one host for its whole life.
class CitationHostAdapter {
public:
    virtual ~CitationHostAdapter() = default;
    // Works out where the citation would go, writing nothing, under a fresh ticket.
    virtual QFuture<CitationPreparationResult> prepare(const CitationPayload& payload) = 0;
    // Writes the ticket's prepared text at its target, at most once per ticket.
    virtual QFuture<CitationCommitResult> commit(const CitationHostTicket& ticket) = 0;
    // Drops the ticket; unknown tickets are ignored.
    virtual QFuture<void> cancel(const CitationHostTicket& ticket) = 0;
    // Puts the payload's rendered text on the clipboard.
    virtual QFuture<CitationCopyResult> copy(const CitationPayload& payload) = 0;
};

}  // namespace vm
