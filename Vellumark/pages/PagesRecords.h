#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Unicode.h"

namespace vm {

// One pasteboard item with every representation it carries: type identifier to bytes.
struct StoredPasteboardItem {
    QMap<QString, QByteArray> dataByType;

    bool operator==(const StoredPasteboardItem& other) const { return dataByType == other.dataByType; }

    // {"dataByType": {type: base64}}.
    QJsonObject toJson() const;
    // Reads "dataByType", or "data" when that key is absent or null.
    static json::JsonResult<StoredPasteboardItem> fromJson(const QJsonObject& object,
                                                           const QString& path = QStringLiteral("root"));
};
size_t qHash(const StoredPasteboardItem& item, size_t seed = 0);

// What a refusal of the transport was about, carried beside its message so that callers
// which answer with a code never have to read the Korean text.
enum class PagesFailureReason {
    unspecified,
    testMode,
    busy,
    permissionDenied,
    pagesUnavailable,
    // The document, window, text element, selection or text is not the one expected.
    targetChanged,
};

// The program's common error: a finished user-facing message.
struct AppError final : ErrorBase {
    QString message;
    PagesFailureReason reason = PagesFailureReason::unspecified;
    explicit AppError(QString m = {}, PagesFailureReason r = PagesFailureReason::unspecified)
        : message(std::move(m)), reason(r) {}
    QString description() const override { return message; }
};

// A write reached Pages but its result could not be confirmed. Never repeated on its own.
struct PagesPostWriteVerificationError final : ErrorBase {
    QString detail;
    explicit PagesPostWriteVerificationError(QString d = {}) : detail(std::move(d)) {}
    QString description() const override { return detail; }
};

// Names one Pages document window.
struct PagesDocumentIdentity {
    qint32 processIdentifier = 0;
    QString windowTitle;
    std::optional<QString> documentURL;

    bool operator==(const PagesDocumentIdentity& other) const;
};

// One reading of a document's selection; the range counts UTF-16 code units of documentText.
struct PagesSelectionState {
    PagesDocumentIdentity document;
    TextRange range;
    QString documentText;

    bool operator==(const PagesSelectionState& other) const;
    std::optional<QString> selectedText() const;
};

}  // namespace vm
