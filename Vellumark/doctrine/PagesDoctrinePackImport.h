#pragma once

#include <QString>
#include <optional>

#include "platform/core/Error.h"

namespace vm {

// The outcome of the last data-pack import, with its status line.
class PagesDoctrinePackImportState {
public:
    enum class Case { installed, failed, idle, importing, cancelled, interrupted };

    static PagesDoctrinePackImportState installed(QString packVersion) {
        return {Case::installed, std::move(packVersion)};
    }
    static PagesDoctrinePackImportState failed(QString message) { return {Case::failed, std::move(message)}; }
    static PagesDoctrinePackImportState of(Case c) { return {c, {}}; }

    Case stateCase() const { return m_case; }
    // The version of `installed`, the finished text of `failed`.
    const QString& text() const { return m_text; }
    // The status line; nothing while no import ran.
    std::optional<QString> message() const;

    bool operator==(const PagesDoctrinePackImportState&) const = default;

private:
    PagesDoctrinePackImportState(Case c, QString text) : m_case(c), m_text(std::move(text)) {}
    Case m_case = Case::idle;
    QString m_text;
};

// The Korean text of any failure of an import or of the folder choice. Every text ends by
// saying that the current data and the library were left as they were.
namespace PagesDoctrinePackImportErrorText {
inline const QString kUnchangedSuffix = QStringLiteral(" 현재 자료와 보관함은 변경하지 않았습니다.");
QString message(const Error& error);
}  // namespace PagesDoctrinePackImportErrorText

}  // namespace vm
