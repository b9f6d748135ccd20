#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"

namespace vm {

// Checks, writes and reads the library's one file form. Holds no state and touches no file.
// `now` is the moment of writing or reading; it defaults to the system time.
namespace TemplateLibraryCodec {

TemplateLibraryResult<void> validateName(const QString& name);
// Every library rule, in order; the first violation found is the error.
TemplateLibraryResult<void> validate(const QList<TemplateFolder>& folders);
// Validates, then writes the current form, pretty-printed with sorted members.
TemplateLibraryResult<QByteArray> encode(const QList<TemplateFolder>& folders,
                                         const QDateTime& now = QDateTime::currentDateTimeUtc());
// Reads the current form or the legacy bare folder list and validates the result. Fails with a
// `TemplateLibraryError` or, for malformed JSON and wrong members, the JSON reader's error.
Result<QList<TemplateFolder>> decode(const QByteArray& bytes,
                                     const QDateTime& now = QDateTime::currentDateTimeUtc());

// The date form of the file: UTC, whole seconds, suffix Z.
QString formatDate(const QDateTime& date);
std::optional<QDateTime> parseDate(const QString& text);

}  // namespace TemplateLibraryCodec

// The JSON reader's and the file system's errors, carried unchanged in the common error.
Error jsonReaderError(const json::JsonError& error);
Error fileSystemError(const FileError& error);

}  // namespace vm
