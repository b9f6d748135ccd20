/*
 * Hands the reader's sentence back unchanged while the technical detail, unless empty, goes to its
 * own log category, enabled from info level.
 */
#include "platform/core/Error.h"

#include <QLoggingCategory>

namespace vm {

namespace {
Q_LOGGING_CATEGORY(diagnosticsLog, "vellumark.diagnostics", QtInfoMsg)
}  // namespace

QString describedFailure(const QString& description, const QString& detail) {
    logTechnicalDetail(detail);
    return description;
}

void logTechnicalDetail(const QString& detail) {
    if (!detail.isEmpty()) qCInfo(diagnosticsLog).noquote() << detail;
}

}  // namespace vm
