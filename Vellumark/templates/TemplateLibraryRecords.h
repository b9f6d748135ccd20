#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Error.h"

namespace vm {

// One template: formatted content captured from the Pages selection.
struct SavedTemplate {
    QUuid id;
    QString name;  // kept exactly as entered
    QString preview;
    QList<StoredPasteboardItem> pasteboardItems;
    QDateTime createdAt;

    bool operator==(const SavedTemplate& other) const = default;
};

struct TemplateFolder {
    QUuid id;
    QString name;
    QList<SavedTemplate> templates;  // display order

    bool operator==(const TemplateFolder& other) const = default;
};

size_t qHash(const SavedTemplate& t, size_t seed = 0);
size_t qHash(const TemplateFolder& f, size_t seed = 0);

// The root of every library file: the library itself, its backup, preserved copies and exports.
struct TemplateLibraryBackup {
    int formatVersion = 1;
    QDateTime exportedAt;
    QList<TemplateFolder> folders;
};

// The error of the library's codec, store and actions; its description is what the person sees.
struct TemplateLibraryError final : ErrorBase {
    // onlyBackupFound: no library file, but a backup that reads; restoring it is the way on.
    enum class Kind { invalid, unsupportedVersion, writesBlocked, changedOnDisk, onlyBackupFound };

    Kind kind = Kind::invalid;
    QString message;     // invalid
    qint64 version = 0;  // unsupportedVersion

    static TemplateLibraryError invalid(QString message) { return {Kind::invalid, std::move(message), 0}; }
    static TemplateLibraryError unsupportedVersion(qint64 version) {
        return {Kind::unsupportedVersion, {}, version};
    }
    static TemplateLibraryError writesBlocked() { return {Kind::writesBlocked, {}, 0}; }
    static TemplateLibraryError changedOnDisk() { return {Kind::changedOnDisk, {}, 0}; }
    static TemplateLibraryError onlyBackupFound() { return {Kind::onlyBackupFound, {}, 0}; }

    TemplateLibraryError() = default;
    TemplateLibraryError(Kind k, QString m, qint64 v) : kind(k), message(std::move(m)), version(v) {}

    QString description() const override;
    bool operator==(const TemplateLibraryError& other) const {
        return kind == other.kind && message == other.message && version == other.version;
    }
};

// The case of an enumeration whose raw value is `raw`, if any; exact text only.
template <class E, std::size_t N>
std::optional<E> caseWithRawValue(const E (&cases)[N], QString (*rawValue)(E), const QString& raw) {
    for (E e : cases) {
        if (rawValue(e) == raw)
            return e;
    }
    return std::nullopt;
}

template <class T>
using TemplateLibraryResult = std::expected<T, TemplateLibraryError>;

// The whole-library limits; every one includes its bound.
namespace TemplateLibraryLimits {
inline constexpr qsizetype kMaxFolders = 1000;
inline constexpr qsizetype kMaxTemplates = 10000;
inline constexpr qsizetype kMaxNameCharacters = 240;
inline constexpr qint64 kMaxPreviewBytes = 2'097'152;
inline constexpr qsizetype kMaxItems = 1000;
inline constexpr qsizetype kMaxTypesPerItem = 100;
inline constexpr qint64 kMaxTypeIdentifierBytes = 1024;
inline constexpr qint64 kMaxTypeDataBytes = 16'777'216;
inline constexpr qint64 kMaxLibraryBytes = 67'108'864;  // content, written file and read file alike
}  // namespace TemplateLibraryLimits

}  // namespace vm
