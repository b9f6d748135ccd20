/*
 * Checks a pack folder against its manifest.json and yields a ValidatedDataPack whose corpus was
 * decoded from hashed bytes. The validation goes from cheap to costly: manifest, header fields,
 * entries, declared files, a listing of the folder, then the corpus and its agreement with the
 * manifest, and the first fault ends it. While the corpus file is hashed, its pieces also feed a
 * DoctrineCorpus::Reader, so one pass over the file normally does both. Single files can be
 * fetched later under the same size and digest checks. No state stays behind between calls; a
 * caller who wants to spare a second decoding passes the earlier pack in.
 */
#include "doctrinecore/DataPackValidation.h"

#include <dirent.h>
#include <sys/stat.h>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>
#include <cerrno>
#include <cstring>

#include "doctrinecore/DataPackFiles.h"
#include "platform/core/Files.h"

namespace vm {

namespace {

// Compared with paths relative to the pack folder, so the exemption from the undeclared-file check
// covers the manifest at the top and not a "sub/manifest.json", which must be declared.
const QString kManifestName = QStringLiteral("manifest.json");

// The text stays empty for cases that carry no payload, such as missingManifest.
DataPackError packError(DataPackError::Case c, const QString& text = {}) {
    return DataPackError(c, text);
}

}  // namespace

// ---- DataPackError ---------------------------------------------------------------------

DataPackError DataPackError::incompatibleSchema(qint64 found, qint64 supported) {
    // The payload sits in the two numbers and `text` stays empty, so both description functions
    // must format this case from `found` and `supported`.
    DataPackError e(Case::incompatibleSchema);
    e.found = found;
    e.supported = supported;
    return e;
}

// The full list travels with the error, while the sentences built from it give just the number of
// issues.
DataPackError DataPackError::invalidCorpus(QList<CorpusValidationIssue> issues) {
    DataPackError e(Case::invalidCorpus);
    e.issues = std::move(issues);
    return e;
}

// Builds the Korean sentence by case and hands it on together with the English detail. The switch
// has no default, so a compiler can warn when a new Case lacks a sentence; technicalDetail needs
// the same addition.
QString DataPackError::description() const {
    const auto korean = [this]() -> QString {
        switch (errorCase) {
            case Case::malformedManifest: return QStringLiteral("자료팩의 manifest.json을 읽지 못했습니다: ") + text;
            case Case::incompatibleSchema:
                // The first arg fills %1 and the second %2, so found 3 with supported 2 reads as
                // format 3, supported format 2.
                return QStringLiteral("지원하지 않는 자료팩 형식입니다 (형식 %1, 지원 형식 %2).").arg(found).arg(supported);
            case Case::incompatibleCoreVersion:
                return QStringLiteral("자료팩이 현재 교리와 장정 구성요소(%1)와 호환되지 않습니다.").arg(text);
            case Case::duplicatePath: return QStringLiteral("자료팩 목록에 같은 경로가 두 번 있습니다: ") + text;
            case Case::unsafePath: return QStringLiteral("자료팩 밖을 가리키거나 안전하지 않은 경로가 있습니다: ") + text;
            case Case::missingFile: return QStringLiteral("자료팩 목록에 있는 파일이 없습니다: ") + text;
            case Case::byteCountMismatch: return QStringLiteral("파일 크기가 자료팩 목록과 다릅니다: ") + text;
            case Case::checksumMismatch: return QStringLiteral("파일 내용이 자료팩 목록의 해시와 다릅니다: ") + text;
            case Case::duplicateEditionID: return QStringLiteral("같은 판 식별자가 두 번 있습니다: ") + text;
            case Case::malformedCorpus: return QStringLiteral("자료팩의 본문 파일을 읽지 못했습니다: ") + text;
            case Case::invalidCorpus:
                return QStringLiteral("자료팩 본문 검증에서 문제 %1건이 나왔습니다.").arg(issues.size());
            // The specific reason in `text` is left out of this sentence and appears in the
            // English detail.
            case Case::manifestCorpusMismatch: return QStringLiteral("자료팩 목록과 본문이 서로 맞지 않습니다.");
            case Case::undeclaredFile: return QStringLiteral("자료팩 목록에 없는 파일이 있습니다: ") + text;
            case Case::packAlreadyInstalled: return QStringLiteral("자료팩 %1은 이미 설치되어 있습니다.").arg(text);
            // The text is already a complete message and is used unchanged here and in
            // technicalDetail.
            case Case::fileSystem: return text;
            case Case::missingManifest: return QStringLiteral("자료팩에 manifest.json이 없습니다.");
            case Case::notValidated: return QStringLiteral("검증 완료로 승인된 자료팩이 아닙니다.");
            case Case::distributionRightsNotApproved: return QStringLiteral("배포 권리가 승인된 자료팩이 아닙니다.");
            case Case::invalidPackVersion: return QStringLiteral("자료팩 버전 식별자가 올바르지 않습니다.");
            case Case::missingCorpusFile: return QStringLiteral("자료팩에 본문 파일이 지정되어 있지 않습니다.");
            case Case::multipleCorpusFiles: return QStringLiteral("자료팩에 본문 파일이 여러 개 지정되어 있습니다.");
            case Case::noActivePack: return QStringLiteral("설치된 자료팩이 없습니다.");
            case Case::noValidActiveOrPreviousPack:
                return QStringLiteral("설치된 자료팩 가운데 검증을 통과하는 것이 없습니다.");
        }
        // Reached when errorCase holds a value that no enumerator names.
        return {};
    };
    return describedFailure(korean(), technicalDetail());
}

QString DataPackError::technicalDetail() const {
    switch (errorCase) {
        case Case::malformedManifest:
            return QStringLiteral("malformed manifest: ") + text;
        case Case::incompatibleSchema:
            return QStringLiteral("incompatible schema %1 (supported %2)").arg(found).arg(supported);
        case Case::incompatibleCoreVersion:
            return QStringLiteral("incompatible core version ") + text;
        case Case::duplicatePath:
            return QStringLiteral("duplicate path ") + text;
        case Case::unsafePath:
            return QStringLiteral("unsafe path ") + text;
        case Case::missingFile:
            return QStringLiteral("missing file ") + text;
        case Case::byteCountMismatch:
            return QStringLiteral("byte count mismatch for ") + text;
        case Case::checksumMismatch:
            return QStringLiteral("checksum mismatch for ") + text;
        case Case::duplicateEditionID:
            return QStringLiteral("duplicate edition ") + text;
        case Case::malformedCorpus:
            return QStringLiteral("malformed corpus: ") + text;
        case Case::invalidCorpus:
            return QStringLiteral("invalid corpus (%1 issues)").arg(issues.size());
        case Case::manifestCorpusMismatch:
            // This text is a full English sentence, written either by manifestCorpusMismatch or by
            // the check for empty lists in validate.
            return text;
        case Case::undeclaredFile:
            return QStringLiteral("undeclared file ") + text;
        case Case::packAlreadyInstalled:
            return QStringLiteral("pack already installed: ") + text;
        case Case::fileSystem:
            return text;
        case Case::missingManifest:
            return QStringLiteral("missing manifest");
        case Case::notValidated:
            return QStringLiteral("pack not validated");
        case Case::distributionRightsNotApproved:
            return QStringLiteral("distribution rights not approved");
        case Case::invalidPackVersion:
            return QStringLiteral("invalid pack version");
        case Case::missingCorpusFile:
            return QStringLiteral("missing corpus file");
        case Case::multipleCorpusFiles:
            return QStringLiteral("multiple corpus files");
        case Case::noActivePack:
            return QStringLiteral("no active pack");
        case Case::noValidActiveOrPreviousPack:
            return QStringLiteral("no valid active or previous pack");
    }
    return {};
}

// ---- Names, versions and paths ------------------------------------------------------------

bool isSafeVersion(const QString& version) {
    // Just a leading dot is refused; the loop lets later ones through, so "1.2" passes and ".1"
    // does not.
    if (version.isEmpty() || version.startsWith(QLatin1Char('.'))) return false;
    // Going by code points keeps a letter outside the basic plane whole. As two surrogate halves
    // it would count as no letter and the version would be refused.
    for (const char32_t scalar : QStringView(version).toUcs4()) {
        if (scalar == U'.' || scalar == U'-' || scalar == U'_' || scalar == U'+') continue;
        // Marks are admitted so that a letter written as base plus combining accent passes like
        // the composed one. A slash, backslash or space reaches the refusal below.
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar)) continue;
        return false;
    }
    return true;
}

QList<qint64> numericVersion(const QString& version) {
    // Just the first dash splits: "1.2.0-beta.3" becomes "1.2.0" and "beta.3", and the numbers
    // come from the first piece, giving 1, 2, 0.
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    QStringList pieces =
        dash < 0 ? QStringList{version} : QStringList{version.left(dash), version.mid(dash + 1)};
    // With empty pieces gone, "" and "-" leave nothing and count as 0, while "-1.2" is read from
    // what follows the dash and gives 1, 2.
    pieces.removeAll(QString());
    if (pieces.isEmpty()) return {0};
    QList<qint64> numbers;
    // An optional sign and ASCII digits, nothing else: toLongLong alone would also take
    // surrounding white space.
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    // Empty parts are skipped, so "1..2" gives 1, 2. A version of dots alone gives an empty list,
    // which compareVersions reads as zeros.
    for (const QString& piece : pieces.first().split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // A piece such as "x", or one too large for 64 bits, becomes 0 but keeps its place, so
        // "1.x.3" gives 1, 0, 3 and the later numbers do not move up.
        const qint64 n = number.match(piece).hasMatch() ? piece.toLongLong(&ok, 10) : 0;
        numbers.append(ok ? n : 0);
    }
    return numbers;
}

int compareVersions(const QString& a, const QString& b) {
    const QList<qint64> x = numericVersion(a);
    const QList<qint64> y = numericVersion(b);
    // The shorter list is filled up with zeros: "0.1" equals "0.1.0-dev". Comparison is by number
    // and not by text, so "1.10" comes after "1.9".
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 p = i < x.size() ? x[i] : 0;
        const qint64 q = i < y.size() ? y[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

// Judges the text alone and looks nothing up on disk; where links lead is left to isContained.
bool isSafeRelativePath(const QString& relativePath) {
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/'))) return false;
    // Empty pieces are kept by this split, which is how "a//b" and "a/" are refused. "a/../b"
    // fails too, although it would stay inside the folder.
    for (const QString& piece : relativePath.split(QLatin1Char('/'))) {
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..") ||
            piece != piece.trimmed())
            return false;
    }
    return true;
}

// ---- Files of a pack ---------------------------------------------------------------------

namespace {

QString joined(const QString& directory, const QString& relativePath) {
    return directory + QLatin1Char('/') + relativePath;
}

// Both sides have their links resolved before they are compared, so a linked folder inside the
// pack is judged by where it leads. The slash at the end of `root` matters: without it "/p/ab/x"
// would count as lying inside "/p/a".
bool isContained(const QString& directory, const QString& relativePath) {
    const QString root = Files::standardized(Files::resolvingLinks(directory)) + QLatin1Char('/');
    const QString file = Files::standardized(Files::resolvingLinks(joined(directory, relativePath)));
    return file.startsWith(root);
}

// Checks a declared file whose path already passed the path rule: contained, a regular file
// (no link, FIFO or device, looked at without following links), of the declared size before
// a byte is read, and with the declared digest. The file is hashed piece by piece as it is read
// and never held whole; `take` sees each piece too.
VoidResult checkDeclaredFile(const QString& directory, const DataPackFileEntry& entry,
                             const std::function<void(QByteArrayView)>& take = {}) {
    using C = DataPackError::Case;
    // This comes before the look at the kind, which concerns the file itself: a link in one of the
    // folders on the way to it has to be noticed here.
    if (!isContained(directory, entry.relativePath))
        return std::unexpected(packError(C::unsafePath, entry.relativePath));
    const QString path = joined(directory, entry.relativePath);
    switch (Files::kindOf(path)) {
        case FileKind::None:
            return std::unexpected(packError(C::missingFile, entry.relativePath));
        case FileKind::Regular:
            break;
        default:
            return std::unexpected(packError(C::unsafePath, entry.relativePath));
    }
    // A negative declared count is refused here as well, so the limit handed to the read below is
    // never negative.
    if (Files::sizeOf(path) != entry.byteCount || entry.byteCount < 0)
        return std::unexpected(packError(C::byteCountMismatch, entry.relativePath));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 read = 0;
    // One function feeds digest, counter and `take`, so they see the same bytes in the same order.
    // `take` gets them before the digest is known, so its caller must drop what it gathered if the
    // check fails.
    const auto hash = [&](QByteArrayView piece) {
        digest.addData(piece);
        read += piece.size();
        if (take) take(piece);
    };
    // The declared size is also the read limit, so TooLarge is a fault of the pack. Other read
    // failures say nothing about its contents and go out as platform errors.
    if (auto done = Files::readRegularFilePieces(path, entry.byteCount, /*followLinks=*/false, hash); !done) {
        if (done.error().kind == FileError::Kind::TooLarge)  // grew since it was measured
            return std::unexpected(packError(C::byteCountMismatch, entry.relativePath));
        return std::unexpected(platformError(done.error()));
    }
    // Catches a file that shrank after it was measured: declared 1000 and read 900 is told as a
    // wrong size, not as a wrong checksum.
    if (read != entry.byteCount)
        return std::unexpected(packError(C::byteCountMismatch, entry.relativePath));
    // toHex writes lower-case digits, so the declared digest is lowered to let a manifest with
    // upper-case ones match.
    if (QString::fromLatin1(digest.result().toHex()) != entry.sha256.toLower())
        return std::unexpected(packError(C::checksumMismatch, entry.relativePath));
    return {};
}

// The bytes of a declared file, checked as checkDeclaredFile checks them.
Result<QByteArray> readDeclaredFile(const QString& directory, const DataPackFileEntry& entry) {
    // The buffer fills while the digest is still being computed and is returned only after the
    // check passed; on failure it is dropped.
    QByteArray bytes;
    // A negative count is refused only by the check that follows, so it is raised to zero for the
    // reservation.
    bytes.reserve(qsizetype(std::max<qint64>(entry.byteCount, 0)));
    if (auto checked = checkDeclaredFile(directory, entry, [&](QByteArrayView piece) { bytes.append(piece); });
        !checked)
        return std::unexpected(checked.error());
    return bytes;
}

// The first file entry with the role corpus.
const DataPackFileEntry* corpusEntry(const DataPackManifest& manifest) {
    // The result points into manifest.files and holds only while that manifest lives unchanged; it
    // is null when no entry has the role.
    for (const DataPackFileEntry& entry : manifest.files) {
        if (entry.role == DataPackFileRole::corpus) return &entry;
    }
    return nullptr;
}

std::optional<QString> manifestCorpusMismatch(const DataPackManifest& manifest,
                                              const DoctrineCorpus& corpus) {
    // Comparing sets ignores order and repeats. Repeated editions are refused elsewhere: in the
    // manifest by validate, in the corpus by CorpusValidator.
    QSet<EditionID> manifestIDs;
    for (const DataPackEditionEntry& entry : manifest.editions) manifestIDs.insert(entry.editionID);
    QSet<EditionID> corpusIDs;
    for (const Edition& edition : corpus.editions) corpusIDs.insert(edition.id);
    if (manifestIDs != corpusIDs) return QStringLiteral("Manifest and corpus edition IDs differ.");

    // The indexes give positions in the corpus lists, which saves a scan of all units for each
    // root.
    const auto editionIndex = doctrine_detail::firstIndexByID<EditionID>(corpus.editions);
    const auto unitIndex = doctrine_detail::firstIndexByID<ContentUnitID>(corpus.units);
    for (const DataPackEditionEntry& entry : manifest.editions) {
        const QString id = entry.editionID.rawValue();
        if (entry.contentRevision.isEmpty() || entry.rootUnitIDs.isEmpty())
            return QStringLiteral("Edition revision and roots are required for ") + id + QLatin1Char('.');
        const auto found = editionIndex.find(entry.editionID);
        // A missing edition already counts as a difference, which keeps the end iterator from
        // being dereferenced below.
        bool differs = found == editionIndex.end();
        if (!differs) {
            // Four fields are compared with the manifest entry, but dataPackVersion with the
            // version of the whole pack: a corpus made for 1.2 under a manifest for 1.3 fails
            // here.
            const Edition& edition = corpus.editions[found->second];
            // Texts compare exactly here, code unit by code unit.
            differs = edition.displayName != entry.displayName || edition.editionYear != entry.editionYear ||
                      edition.officialWebPublicationDate != entry.officialWebPublicationDate ||
                      edition.materialRevision != entry.materialRevision ||
                      edition.dataPackVersion != manifest.packVersion;
        }
        if (differs) return QStringLiteral("Edition metadata differs for ") + id + QLatin1Char('.');
        // A root must exist and also belong to this edition; a unit of another edition is refused
        // under the same message.
        for (const ContentUnitID& root : entry.rootUnitIDs) {
            const auto unit = unitIndex.find(root);
            if (unit == unitIndex.end() || !(corpus.units[unit->second].editionID == entry.editionID))
                return QStringLiteral("Missing or wrong-edition root unit ") + root.rawValue() +
                       QLatin1Char('.');
        }
    }
    return std::nullopt;
}

}  // namespace

// ---- Validation --------------------------------------------------------------------------

Result<ValidatedDataPack> DataPackValidator::validate(const QString& directory, const ValidatedDataPack* known) const {
    using C = DataPackError::Case;
    auto fail = [](C c, const QString& text = {}) -> Result<ValidatedDataPack> {
        return std::unexpected(packError(c, text));
    };

    // 1–2. The manifest: a regular file, looked at without following links, read bounded.
    const QString manifestPath = joined(directory, kManifestName);
    // The kind is looked at before the read, so a folder, FIFO or link under this name gets its
    // own error instead of a failed read.
    switch (Files::kindOf(manifestPath)) {
        case FileKind::None:
            return fail(C::missingManifest);
        case FileKind::Regular:
            break;
        case FileKind::SymbolicLink:
            return fail(C::unsafePath, Files::standardized(manifestPath));
        default:
            return fail(C::malformedManifest, QStringLiteral("manifest.json is not a regular file"));
    }
    const auto manifestBytes =
        Files::readRegularFile(manifestPath, maximumManifestBytes, /*followLinks=*/false);
    // A manifest above the 16 MiB limit (16,777,216 bytes) ends here too, as malformed.
    if (!manifestBytes) return fail(C::malformedManifest, manifestBytes.error().description());
    const auto decoded = DataPackManifest::decode(*manifestBytes);
    if (!decoded) return fail(C::malformedManifest, decoded.error().description());
    // `manifest`, and later `corpusFile`, refer into `decoded`, which must therefore outlive both.
    const DataPackManifest& manifest = *decoded;

    // 3–7. Header fields.
    if (manifest.schemaVersion != DataPackManifest::supportedSchemaVersion)
        return std::unexpected(DataPackError::incompatibleSchema(manifest.schemaVersion,
                                                                 DataPackManifest::supportedSchemaVersion));
    // The version names the folder the store installs into, so it has to pass as a name before
    // anyone uses it.
    if (!isSafeVersion(manifest.packVersion)) return fail(C::invalidPackVersion);
    const CoreVersionCompatibility& range = manifest.coreCompatibility;
    // The range includes its minimum and excludes its maximum, and is open upwards without one.
    // Core "0.1.0-dev" meets a minimum of "0.1.0" but fails a maximum of "0.1.0", since the suffix
    // does not count.
    if (compareVersions(m_currentCoreVersion, range.minimumInclusive) < 0 ||
        (range.maximumExclusive && compareVersions(m_currentCoreVersion, *range.maximumExclusive) >= 0))
        return fail(C::incompatibleCoreVersion, m_currentCoreVersion);
    // Both states are what the manifest says of itself. They are tested before any declared file
    // is opened.
    if (manifest.validationStatus != DataPackValidationStatus::validated) return fail(C::notValidated);
    if (manifest.distributionRights != DistributionRightsStatus::approved)
        return fail(C::distributionRightsNotApproved);

    // 8–9. Entries.
    if (manifest.editions.isEmpty() || manifest.files.isEmpty())
        return fail(C::manifestCorpusMismatch,
                    QStringLiteral("Manifest editions and files must not be empty."));
    // Repeats must be found here, because the later comparison of ID sets would not show them.
    QSet<EditionID> seenEditions;
    for (const DataPackEditionEntry& entry : manifest.editions) {
        if (seenEditions.contains(entry.editionID))
            return fail(C::duplicateEditionID, entry.editionID.rawValue());
        seenEditions.insert(entry.editionID);
    }

    // 10. Every declared file, in order. The first corpus file is read into records as it is
    // checked, unless it has the digest of the corpus validated before.
    QSet<QString> declared;
    // Counted in the loop but judged after step 11, so a damaged or undeclared file is reported
    // before a wrong number of corpus files.
    qsizetype corpusFiles = 0;
    const DataPackFileEntry* corpusFile = nullptr;
    bool reuseCorpus = false;
    DoctrineCorpus::Reader reader;
    for (const DataPackFileEntry& entry : manifest.files) {
        // The path rule stands before any access to the file. Repeats are found by exact text, so
        // "A.json" and "a.json" are two entries.
        if (!isSafeRelativePath(entry.relativePath)) return fail(C::unsafePath, entry.relativePath);
        if (declared.contains(entry.relativePath)) return fail(C::duplicatePath, entry.relativePath);
        declared.insert(entry.relativePath);
        // The counter moves only for corpus entries, as && stops before it otherwise. The first
        // sees 0 and is taken; a second sees 1, is checked like any other file and leaves the
        // count at 2.
        const bool firstCorpus = entry.role == DataPackFileRole::corpus && corpusFiles++ == 0;
        if (firstCorpus) {
            corpusFile = &entry;
            // This compares declared digests only. The reuse holds because checkDeclaredFile below
            // still hashes the file and ends the validation if its bytes do not have that digest.
            reuseCorpus = known && known->corpus && corpusEntry(known->manifest) &&
                          corpusEntry(known->manifest)->sha256.toLower() == entry.sha256.toLower();
        }
        // Left empty for other files and for a reused corpus, which are then just hashed. Records
        // decoded from bytes that fail the digest vanish with `reader` on the error return.
        std::function<void(QByteArrayView)> decode;
        if (firstCorpus && !reuseCorpus) decode = [&reader](QByteArrayView piece) { reader.feed(piece); };
        if (auto checked = checkDeclaredFile(directory, entry, decode); !checked)
            return std::unexpected(checked.error());
    }

    // 11. Nothing undeclared, and nothing but regular files and folders.
    const auto listed = regularFiles(directory);
    if (!listed) return std::unexpected(listed.error());
    for (const QString& path : *listed) {
        if (path != kManifestName && !declared.contains(path)) return fail(C::undeclaredFile, path);
    }

    // 12–15. The corpus, read from the bytes whose digest was checked; bytes with the digest of
    // a corpus that passed before read and check as that one did.
    if (corpusFiles == 0) return fail(C::missingCorpusFile);
    // From here on there is exactly one corpus entry, so `corpusFile` is set.
    if (corpusFiles > 1) return fail(C::multipleCorpusFiles);
    // Shared and const, so the new pack and the known one can hold the same corpus without a copy.
    std::shared_ptr<const DoctrineCorpus> corpus;
    if (reuseCorpus) {
        // CorpusValidator is not run again, as its answer depends on the corpus alone; the
        // comparison with the manifest below still is.
        corpus = known->corpus;
    } else {
        auto read = reader.finish();
        // No result here means only that the piecewise reading gave up; the whole reading decides
        // whether the file is malformed.
        if (!read) {
            // Read whole, as checked again, which also tells exactly what is wrong.
            auto bytes = readDeclaredFile(directory, *corpusFile);
            // The file is opened a second time, so its size and digest are checked anew and a
            // change since the loop is caught.
            if (!bytes) return std::unexpected(bytes.error());
            auto decoded = DoctrineCorpus::decodeWhole(std::move(*bytes));
            if (!decoded) return fail(C::malformedCorpus, decoded.error().description());
            // If the whole reading succeeds, its corpus goes through the same checks as a
            // piecewise one.
            read = std::move(*decoded);
        }
        // A single issue refuses the pack, but the error carries the whole list.
        if (auto issues = CorpusValidator::issues(*read); !issues.isEmpty())
            return std::unexpected(DataPackError::invalidCorpus(std::move(issues)));
        corpus = std::make_shared<const DoctrineCorpus>(std::move(*read));
    }
    // Needed for a reused corpus too: the same corpus file can come with a manifest of another
    // version, other editions or other roots.
    if (const auto mismatch = manifestCorpusMismatch(manifest, *corpus))
        return fail(C::manifestCorpusMismatch, *mismatch);

    return ValidatedDataPack{directory, manifest, std::move(corpus)};
}

Result<std::optional<QByteArray>> DataPackValidator::validatedData(const QString& relativePath,
                                                                   DataPackFileRole requiredRole,
                                                                   const ValidatedDataPack& pack) const {
    // Path and role must both match, so asking for a declared file under the wrong role gives the
    // same empty result as an undeclared path, not an error.
    for (const DataPackFileEntry& entry : pack.manifest.files) {
        if (entry.relativePath != relativePath || entry.role != requiredRole) continue;
        // The pack is a plain struct that callers can fill or change, so its path is tested again
        // before it is used.
        if (!isSafeRelativePath(entry.relativePath))
            return std::unexpected(packError(DataPackError::Case::unsafePath, entry.relativePath));
        // Size and digest are checked again because the file may have changed since the pack was
        // validated.
        auto bytes = readDeclaredFile(pack.directory, entry);
        if (!bytes) return std::unexpected(bytes.error());
        return std::optional<QByteArray>(std::move(*bytes));
    }
    return std::optional<QByteArray>{};
}

}  // namespace vm
