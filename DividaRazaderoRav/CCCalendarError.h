#pragma once

#include <QString>

#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"

namespace vm {

// The error of loading and validating a calendar. Only `invalidData` carries text: an
// English message naming the broken rule, which goes to the diagnostics log.
struct CCCalendarError final : ErrorBase {
    enum class Kind { invalidData, resourceMissing, unsupportedSchema, corruptResource };
    Kind kind = Kind::invalidData;
    QString message;  // invalidData only

    CCCalendarError() = default;
    CCCalendarError(Kind k, QString m = {}) : kind(k), message(std::move(m)) {}
    static CCCalendarError invalidData(QString message) { return {Kind::invalidData, std::move(message)}; }

    bool operator==(const CCCalendarError& other) const {
        return kind == other.kind && (kind != Kind::invalidData || message == other.message);
    }
    // A Korean sentence for the case; the type, case number and rule go to the diagnostics log.
    QString description() const override;
};

// A calendar file or its integrity record could not be read; the reading error unchanged.
struct CCFileReadError final : ErrorBase {
    FileError error;
    explicit CCFileReadError(FileError e) : error(std::move(e)) {}
    QString description() const override { return error.description(); }
};

// A calendar file or its integrity record is not valid JSON of its shape; the decoding error unchanged.
struct CCDecodingError final : ErrorBase {
    json::JsonError error;
    explicit CCDecodingError(json::JsonError e) : error(std::move(e)) {}
    QString description() const override { return error.description(); }
};

namespace cc {
// The platform's generic English text of an error: its type and case number. The diagnostics
// log names the error by it.
QString genericErrorDescription(const char* typeName, int caseNumber);
}  // namespace cc

}  // namespace vm
