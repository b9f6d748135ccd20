#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "doctrinecore/DataPackManifest.h"
#include "doctrinecore/DoctrineCorpus.h"
#include "platform/core/Error.h"

namespace vm {

// The error of pack validation, installation and activation. It carries payloads only;
// the host turns each case into a sentence for the user.
struct DataPackError final : ErrorBase {
    enum class Case {
        malformedManifest,
        incompatibleSchema,
        incompatibleCoreVersion,
        duplicatePath,
        unsafePath,
        missingFile,
        byteCountMismatch,
        checksumMismatch,
        duplicateEditionID,
        malformedCorpus,
        invalidCorpus,
        manifestCorpusMismatch,
        undeclaredFile,
        packAlreadyInstalled,
        fileSystem,
        missingManifest,
        notValidated,
        distributionRightsNotApproved,
        invalidPackVersion,
        missingCorpusFile,
        multipleCorpusFiles,
        noActivePack,
        noValidActiveOrPreviousPack,
    };

    Case errorCase = Case::missingManifest;
    QString text;  // the path, version, message or description the case carries
    qint64 found = 0;
    qint64 supported = 0;
    QList<CorpusValidationIssue> issues;

    DataPackError() = default;
    explicit DataPackError(Case c, QString t = {}) : errorCase(c), text(std::move(t)) {}
    static DataPackError incompatibleSchema(qint64 found, qint64 supported);
    static DataPackError invalidCorpus(QList<CorpusValidationIssue> issues);

    // A Korean sentence for the case with its payload; the English detail goes to the
    // diagnostics log. The host shows its own sentences instead (what exactly failed is not shown).
    QString description() const override;
    QString technicalDetail() const;

    bool operator==(const DataPackError& other) const {
        return errorCase == other.errorCase && text == other.text && found == other.found &&
               supported == other.supported && issues == other.issues;
    }
};

// A folder that passed validation, with its manifest. `corpus` is the corpus decoded from the
// very bytes whose size and digest were checked, so that nothing reads the file again in
// between; it takes no part in equality.
struct ValidatedDataPack {
    QString directory;  // as handed to the validation, not resolved
    DataPackManifest manifest;
    std::shared_ptr<const DoctrineCorpus> corpus;

    bool operator==(const ValidatedDataPack& other) const {
        return directory == other.directory && manifest == other.manifest;
    }
};

// Letters, marks and digits of any script and ".", "-", "_", "+"; never empty and never
// beginning with "." (so never ".", ".." or a hidden name such as the store's staging folders).
bool isSafeVersion(const QString& version);
// The numbers before the first "-", split at "."; a piece that is no number counts as 0.
QList<qint64> numericVersion(const QString& version);
// Negative, zero or positive; missing positions count as 0 and suffixes never order.
int compareVersions(const QString& a, const QString& b);
// A relative path of non-empty pieces separated by "/", none "." or "..", none with white
// space at either end.
bool isSafeRelativePath(const QString& relativePath);

// Checks a pack folder against its manifest. It keeps no state and only reads.
class DataPackValidator {
public:
    static inline const QString coreVersion = QStringLiteral("0.1.0-dev");
    // Upper bound for "manifest.json"; declared files are bounded by their declared size.
    static constexpr qint64 maximumManifestBytes = 16 * 1024 * 1024;

    explicit DataPackValidator(QString currentCoreVersion)
        : m_currentCoreVersion(std::move(currentCoreVersion)) {}
    const QString& currentCoreVersion() const { return m_currentCoreVersion; }

    // The first fault as a DataPackError, or a PlatformError when a file that exists cannot be read.
    // When the corpus file has the digest of the corpus of `known`, a pack that passed before, it
    // is hashed as it is read and that corpus is taken over instead of decoding and checking the
    // same bytes again.
    Result<ValidatedDataPack> validate(const QString& directory, const ValidatedDataPack* known = nullptr) const;
    // The bytes of the declared file with this path and role, checked again against its
    // entry; nothing when no such file is declared.
    Result<std::optional<QByteArray>> validatedData(const QString& relativePath,
                                                    DataPackFileRole requiredRole,
                                                    const ValidatedDataPack& pack) const;

private:
    QString m_currentCoreVersion;
};

}  // namespace vm
