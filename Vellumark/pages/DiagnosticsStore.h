#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <array>
#include <expected>
#include <optional>

#include "platform/core/Json.h"

namespace vm {

class Clock;

// The session's in-memory log of outcomes: the last 100, each a time stamp, a category
// and a code, never a text the person wrote. Lives on the main thread; never written to disk.
class DiagnosticsStore {
public:
    enum class Category { storage, pages, ai };
    enum class Code {
        failure,
        success,
        cancelled,
        pagesAXPreactivationFocusedWindow,
        pagesAXPreactivationMainWindow,
        pagesAXActivationNotAllowed,
        pagesAXActivationRequest,
        pagesAXActivationWindowChanged,
        pagesAXFrontmost,
        pagesAXFocusedWindow,
        pagesAXFocusedElement,
        pagesAXFocusedElementRole,
        pagesAXFocusedElementWindow,
        pagesAXMatchingWindow,
        pagesAXWindowTitle,
        pagesAXDocumentValue,
        pagesAXSelectedRange,
        pagesAXSelectedText,
    };

    struct Record {
        QDateTime timestamp;
        Category category = Category::pages;
        Code code = Code::success;

        bool operator==(const Record& other) const {
            return timestamp == other.timestamp && category == other.category && code == other.code;
        }
        // "timestamp" as seconds since 2001-01-01 UTC, the original coder's default date form.
        QJsonObject toJson() const;
        static json::JsonResult<Record> fromJson(const QJsonObject& object);
    };

    static constexpr int kCapacity = 100;
    static inline const QString kExportHeader =
        QStringLiteral("# Vellumark diagnostics (session only; not persisted)\ntimestamp\tcategory\tcode");

    explicit DiagnosticsStore(const Clock& clock);

    void record(Category category, Code code);
    // Empties the log: every slot empty, the next record goes first.
    void clear();
    QList<Record> records() const;
    QString exportText() const;

    static QString rawValue(Category category);
    static QString rawValue(Code code);
    static std::optional<Category> categoryFromRawValue(const QString& raw);
    static std::optional<Code> codeFromRawValue(const QString& raw);
    static QString formatTimestamp(const QDateTime& time);

private:
    const Clock& m_clock;
    std::array<std::optional<Record>, kCapacity> m_buffer;
    int m_nextInsertionIndex = 0;
    int m_recordCount = 0;
};

}  // namespace vm
