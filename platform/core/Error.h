#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <type_traits>

namespace vm {

// Gives `description`, the Korean sentence a person reads, and records `detail` in the
// diagnostics log: the Qt message log under "vellumark.diagnostics" (standard error, the
// journal), which keeps the English technical side of failures (paths, offsets, system messages,
// names of types). Every error of our own layers makes its description through this.
QString describedFailure(const QString& description, const QString& detail);
// Records `detail` alone in that log, for a failure whose sentence the caller shows itself.
void logTechnicalDetail(const QString& detail);

// Base of every error kind a failure can carry. Kinds stay distinct types so that
// callers can tell them apart (an unconfirmed write is not an ordinary refusal).
class ErrorBase {
public:
    virtual ~ErrorBase() = default;
    virtual QString description() const = 0;
};

// An error reported by a platform service: domain, numeric code and a text.
struct PlatformError final : ErrorBase {
    QString domain;
    long long code = 0;
    QString text;

    PlatformError() = default;
    PlatformError(QString d, long long c, QString t) : domain(std::move(d)), code(c), text(std::move(t)) {}
    QString description() const override { return text; }
};

// The common error value: holds one error kind, copied cheaply.
class Error {
public:
    template <class E>
        requires std::is_base_of_v<ErrorBase, std::decay_t<E>>
    Error(E e) : m_error(std::make_shared<std::decay_t<E>>(std::move(e))) {}

    QString description() const { return m_error->description(); }

    template <class E>
    const E* as() const {
        return dynamic_cast<const E*>(m_error.get());
    }
    template <class E>
    bool is() const {
        return as<E>() != nullptr;
    }

private:
    std::shared_ptr<const ErrorBase> m_error;
};

template <class T>
using Result = std::expected<T, Error>;

using VoidResult = std::expected<void, Error>;

}  // namespace vm
