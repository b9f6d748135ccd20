/*
 * Takes a property-list pack of JSON files, checks it, and installs one application's share of it
 * under a root folder. Bytes pass through read, decode and the decoder class, giving a pack whose
 * optional files are already checked but whose bindings and blobs are not; writeInto checks those
 * before it creates anything. Installing writes a freshly named folder, then switches the pointer
 * file to that name, and removes the former folder last, so the order of disk steps keeps an
 * installation whole. Lookups go the other way, from pointer to folder to file, and use the same
 * name tables as the writing side.
 */
#include "suitekit/OrvelBaseResourcePack.h"

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <cerrno>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/PropertyList.h"

namespace vm {

namespace {

using Pack = OrvelBaseResourcePack;
using V = PropertyListValue;

// These prefixes only build strings to compare with the paths inside a pack. No such folders are
// created, because output files are named after the resource.
const QString kBrackenfoldSermonData = QStringLiteral("Resources/SermonData/");
const QString kCalendarBundle =
    QStringLiteral("DividaRazaderoRav_DividaRazaderoRav.bundle/Contents/Resources/");
const QString kOptionalPrefix = QStringLiteral("SermonData/");
const QString kJsonSuffix = QStringLiteral(".json");

// The name becomes the file name on disk and the key for lookups; the path is only matched against
// the bindings of a pack.
struct ResourceRow {
    QString name;
    QString path;
};

// Which path the bindings use for each resource of each application.
const QList<ResourceRow>& paths(OrvelBaseResourceApp app) {
    // This table has 8 rows and the next one 6, so writeInto expects exactly 14 bindings. Adding a
    // row therefore makes packs without the new binding fail, and kMaximumBlobCount, also 14,
    // leaves room for just one blob per binding.
    static const QList<ResourceRow> brackenfold{
        {QStringLiteral("BibleContentQuality"),
         kBrackenfoldSermonData + QStringLiteral("BibleContentQuality.json")},
        {QStringLiteral("Hymns"), kBrackenfoldSermonData + QStringLiteral("Hymns.json")},
        {QStringLiteral("ResponsiveReadings"),
         kBrackenfoldSermonData + QStringLiteral("ResponsiveReadings.json")},
        {QStringLiteral("calendar-2026"), kCalendarBundle + QStringLiteral("calendar-2026.json")},
        {QStringLiteral("integrity"), kCalendarBundle + QStringLiteral("integrity.json")},
        {QStringLiteral("BibleKRV"), kBrackenfoldSermonData + QStringLiteral("BibleKRV.json")},
        {QStringLiteral("BIBLE_MERGED_RANGE_EVIDENCE"),
         kBrackenfoldSermonData + QStringLiteral("BIBLE_MERGED_RANGE_EVIDENCE.json")},
        {QStringLiteral("official-doctrine-2025"),
         QStringLiteral("Resources/Doctrine/official-doctrine-2025.json")},
    };
    static const QList<ResourceRow> pages{
        {QStringLiteral("BibleContentQuality"), QStringLiteral("BibleContentQuality.json")},
        {QStringLiteral("Hymns"), QStringLiteral("Hymns.json")},
        {QStringLiteral("ResponsiveReadings"), QStringLiteral("ResponsiveReadings.json")},
        {QStringLiteral("calendar-2026"), kCalendarBundle + QStringLiteral("calendar-2026.json")},
        {QStringLiteral("integrity"), kCalendarBundle + QStringLiteral("integrity.json")},
        {QStringLiteral("BibleKoreanRevised"), QStringLiteral("BibleKoreanRevised.json")},
    };
    return app == OrvelBaseResourceApp::brackenfold ? brackenfold : pages;
}

// The optional Bible files this program takes from "files" and finds again. A function-local
// constant, so its one-time construction is safe against concurrent first use.
const QSet<QString>& pagesBibleResources() {
    // These names must stay distinct from the row names of the pages table: both kinds are written
    // into one folder as name plus ".json", so a shared name would aim two writes at the same
    // file.
    static const QSet<QString> names{
        QStringLiteral("Bible"),       QStringLiteral("BibleNew"),  QStringLiteral("BibleCatholic"),
        QStringLiteral("BibleCommon"), QStringLiteral("BibleEasy"), QStringLiteral("BibleNIV"),
        QStringLiteral("BibleKJV"),    QStringLiteral("BibleNLT"),
    };
    return names;
}

Error invalid() {
    return Pack::ImportError(Pack::ImportError::invalid);
}

// A file-system failure as the platform reports it, described as every file failure is.
Error posixError(int err, const QString& path) {
    return PlatformError(QStringLiteral("POSIX"), err, FileError::fromErrno(path, err).description());
}

Error fileError(const FileError& error) {
    return PlatformError(QStringLiteral("Files"), static_cast<int>(error.kind), error.description());
}

// Uses lstat, so a link is described as itself and not as its target. The two type checks below
// rely on this: a link counts as neither a directory nor a regular file.
std::optional<struct stat> linkStatus(const QString& path, int* err = nullptr) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // errno is saved at once, since a later call may overwrite it.
        if (err)
            *err = errno;
        return std::nullopt;
    }
    return st;
}

bool isRealDirectory(const QString& path) {
    const auto st = linkStatus(path);
    return st && S_ISDIR(st->st_mode);
}

bool isRealRegularFile(const QString& path) {
    const auto st = linkStatus(path);
    return st && S_ISREG(st->st_mode);
}

// Digest and content checks shared by optional files and blobs.
bool isWellFormedBlob(const Pack::Blob& blob) {
    // The digest is compared as text, so the declared string must match the output of sha256Hex in
    // letter case too.
    return sha256Hex(blob.data) == blob.sha256 && json::parseObject(blob.data).has_value();
}

// Removes an installation folder and everything in it. A link in its place is left alone,
// so nothing outside the root is ever removed through one.
void removeInstallation(const QString& path) {
    // The outcome of the removal is not reported; callers treat cleanup as best effort.
    if (isRealDirectory(path))
        QDir(path).removeRecursively();
}

// Strict reading of one property-list dictionary: a missing key or a value of another
// type marks the whole reading failed.
class Fields {
public:
    // Keeps a pointer into the value, not a copy, so the value must outlive the reader. A value
    // that is not a dictionary counts as failed from the start.
    explicit Fields(const V& value) : m_dictionary(value.as<V::Dictionary>()) { m_failed = !m_dictionary; }

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    // Returns a default value on failure so that a caller can read several keys in a row and test
    // failed() once at the end. Until that test, a 0 or an empty string may stand for a missing
    // key.
    template <class T>
    T required(const QString& key) {
        if (auto v = optional<T>(key))
            return std::move(*v);
        m_failed = true;
        return T{};
    }
    // Returns nothing both for a missing key and for a value of another type, but only the second
    // sets the failure flag. Callers must still test failed() to tell the two apart.
    template <class T>
    std::optional<T> optional(const QString& key) {
        if (!m_dictionary)
            return std::nullopt;
        const auto it = m_dictionary->constFind(key);
        if (it == m_dictionary->constEnd())
            return std::nullopt;
        if (const T* v = it->as<T>())
            return *v;
        m_failed = true;
        return std::nullopt;
    }

private:
    const V::Dictionary* m_dictionary;
    bool m_failed = false;
};

}  // namespace

// This text appears in the "app" key of a binding and in the keys writeInto compares, so it is
// part of the pack format. The function below is its inverse, and the two must change together.
QString rawValue(OrvelBaseResourceApp app) {
    return app == OrvelBaseResourceApp::brackenfold ? QStringLiteral("Brackenfold")
                                                    : QStringLiteral("Vellumark");
}

std::optional<OrvelBaseResourceApp> orvelBaseResourceAppFromRawValue(const QString& raw) {
    if (raw == QLatin1String("Brackenfold"))
        return OrvelBaseResourceApp::brackenfold;
    if (raw == QLatin1String("Vellumark"))
        return OrvelBaseResourceApp::pages;
    return std::nullopt;
}

QString OrvelBaseResourcePack::ImportError::errorDescription() const {
    return QStringLiteral("오르벨팩 1.1의 자료 구성이 올바르지 않거나 파일이 손상되었습니다.");
}

// Turns the decoded property list into the archive's records; any missing key, wrong type
// or unknown application fails the whole file.
class OrvelBaseResourcePackDecoder {
public:
    struct OptionalFile {
        // Meaningful only when there is a blob; otherwise it may be empty or a slice out of an
        // unrelated path.
        QString resourceName;
        std::optional<Pack::Blob> blob;  // absent when the path was not accepted
    };
    struct Archive {
        QString format;
        qint64 version = 0;
        std::optional<Pack> baseResources;
        QList<OptionalFile> files;
    };

    // Checks shape only. Whether the format tag and version hold the right values, and whether
    // base resources are present, is decided in decode.
    static std::optional<Archive> archive(const V& value) {
        Fields fields(value);
        Archive archive;
        archive.format = fields.required<QString>(QStringLiteral("format"));
        archive.version = fields.required<qint64>(QStringLiteral("version"));
        // A value of the wrong type skips this block but has set the failure flag, so the test at
        // the end still refuses the file.
        if (auto base = fields.optional<V::Dictionary>(QStringLiteral("baseResources"))) {
            archive.baseResources = baseResources(V::dictionary(*base));
            if (!archive.baseResources)
                return std::nullopt;
        }
        // value_or returns by value, so the loop keeps its own array alive while it runs. A
        // missing "files" key simply gives no passes.
        for (const V& element : fields.optional<V::Array>(QStringLiteral("files")).value_or(V::Array{})) {
            auto file = optionalFile(element);
            if (!file)
                return std::nullopt;
            archive.files.append(std::move(*file));
        }
        if (fields.failed())
            return std::nullopt;
        return archive;
    }

private:
    static std::optional<Pack> baseResources(const V& value) {
        Fields fields(value);
        Pack pack;
        pack.m_version = fields.required<qint64>(QStringLiteral("version"));
        for (const V& element : fields.required<V::Array>(QStringLiteral("bindings"))) {
            Fields binding(element);
            Pack::Binding b;
            // A missing "app" key reads as an empty string, which no application matches, so it
            // ends in the same failure as an unknown name.
            if (const auto app =
                    orvelBaseResourceAppFromRawValue(binding.required<QString>(QStringLiteral("app")))) {
                b.app = *app;
            } else {
                binding.fail();
            }
            b.path = binding.required<QString>(QStringLiteral("path"));
            b.sha256 = binding.required<QString>(QStringLiteral("sha256"));
            if (binding.failed())
                return std::nullopt;
            pack.m_bindings.append(std::move(b));
        }
        for (const V& element : fields.required<V::Array>(QStringLiteral("blobs"))) {
            auto b = blob(element);
            if (!b)
                return std::nullopt;
            pack.m_blobs.append(std::move(*b));
        }
        if (fields.failed())
            return std::nullopt;
        return pack;
    }

    // Reads two keys and ignores others, which lets optionalFile pass its whole entry, "path"
    // included. The digest is not compared with the data here.
    static std::optional<Pack::Blob> blob(const V& value) {
        Fields fields(value);
        Pack::Blob b{fields.required<QString>(QStringLiteral("sha256")),
                     fields.required<QByteArray>(QStringLiteral("data"))};
        if (fields.failed())
            return std::nullopt;
        return b;
    }

    // Only "SermonData/<name>.json" with a known Bible name is taken; the other keys of any
    // other entry are not read at all, so they may be missing or of any type.
    static std::optional<OptionalFile> optionalFile(const V& value) {
        Fields fields(value);
        const QString path = fields.required<QString>(QStringLiteral("path"));
        if (fields.failed())
            return std::nullopt;
        OptionalFile file;
        const qsizetype cut = kOptionalPrefix.size();
        // The length test keeps chopped within its valid range. For "SermonData/BibleNIV.json", 24
        // characters less the prefix of 11 leaves 13, and dropping the 5 of ".json" gives
        // "BibleNIV". A shorter path leaves the name empty.
        if (path.size() - cut >= kJsonSuffix.size())
            file.resourceName = path.mid(cut).chopped(kJsonSuffix.size());
        // The cut above counts characters without looking at them, so another prefix of equal
        // length would also yield a known name. Rebuilding the full path and comparing it rules
        // that out.
        if (!pagesBibleResources().contains(file.resourceName) ||
            kOptionalPrefix + file.resourceName + kJsonSuffix != path) {
            // An unknown path is not an error: the entry comes back without a blob and decode
            // passes over it.
            return file;
        }
        // From here on the path is accepted, so a missing or mistyped digest or data fails the
        // whole pack.
        file.blob = blob(value);
        if (!file.blob)
            return std::nullopt;
        return file;
    }
};

Result<OrvelBaseResourcePack> OrvelBaseResourcePack::read(const QString& path) {
    if (path.isEmpty())
        return std::unexpected(invalid());
    int err = 0;
    const auto st = linkStatus(path, &err);
    if (!st)
        return std::unexpected(posixError(err, path));
    // A link is refused whatever it points to.
    if (!S_ISREG(st->st_mode) || st->st_size < 1 || st->st_size > kMaximumFileBytes)
        return std::unexpected(invalid());
    // The limit and the ban on links are given again because the file may change between the
    // status check and this read.
    const auto bytes = Files::readRegularFile(path, kMaximumFileBytes, /*followLinks=*/false);
    if (!bytes) {
        switch (bytes.error().kind) {
            // The file changed into something else, or grew past the limit, after the check.
            case FileError::Kind::TooLarge:
            case FileError::Kind::NotRegularFile:
            case FileError::Kind::IsLink:
                return std::unexpected(invalid());
            default:
                return std::unexpected(fileError(bytes.error()));
        }
    }
    return decode(*bytes);
}

Result<OrvelBaseResourcePack> OrvelBaseResourcePack::decode(QByteArrayView bytes) {
    // Callers may come here directly with bytes in memory, without the size check in read.
    if (bytes.size() > kMaximumFileBytes)
        return std::unexpected(invalid());
    const auto plist = propertylist::read(bytes);
    if (!plist)
        return std::unexpected(invalid());
    auto archive = OrvelBaseResourcePackDecoder::archive(*plist);
    if (!archive || archive->format != kFormatTag || archive->version != 1 || !archive->baseResources) {
        return std::unexpected(invalid());
    }
    Pack pack = std::move(*archive->baseResources);
    qint64 total = 0;
    for (const auto& file : archive->files) {
        if (!file.blob)
            continue;
        const Blob& blob = *file.blob;
        // The running total cannot overflow: each pass that goes on has kept it within 72 MiB.
        // Four files of 16 MiB and one of 8 MiB reach that limit exactly.
        total += blob.data.size();
        // A second entry for the same name is refused, since inserting it would silently replace
        // the first.
        if (pack.m_optionalPagesBible.contains(file.resourceName))
            return std::unexpected(invalid());
        if (blob.data.isEmpty() || blob.data.size() > kMaximumBlobBytes ||
            total > kMaximumOptionalTotalBytes) {
            return std::unexpected(invalid());
        }
        // Hashing and parsing come after the size tests, so that work is spent only on data within
        // the limits.
        if (!isWellFormedBlob(blob))
            return std::unexpected(invalid());
        pack.m_optionalPagesBible.insert(file.resourceName, blob);
    }
    return pack;
}

VoidResult OrvelBaseResourcePack::write(OrvelBaseResourceApp app, const QString& directory) const {
    bool created = false;
    return writeInto(app, directory, created);
}

VoidResult OrvelBaseResourcePack::writeInto(OrvelBaseResourceApp app, const QString& directory,
                                            bool& createdDirectory) const {
    // Cleared first, so that a return before mkdir succeeds tells install there is no folder of
    // its own to remove.
    createdDirectory = false;
    // The application is part of the key because both tables use the same calendar-2026 and
    // integrity paths. By path alone, the 14 bindings would shrink to 12 entries.
    const auto bindingKey = [](const QString& appRaw, const QString& path) {
        return appRaw + QLatin1Char('/') + path;
    };
    QSet<QString> expected;
    // The bindings of both applications must be complete, even though only one application's files
    // are written.
    for (const auto a : {OrvelBaseResourceApp::brackenfold, OrvelBaseResourceApp::pages}) {
        for (const ResourceRow& row : paths(a)) expected.insert(bindingKey(rawValue(a), row.path));
    }
    // The count matters alongside the set comparison below: a repeated binding added to a complete
    // list would vanish in the set and go unnoticed.
    if (m_version != 1 || m_bindings.size() != expected.size() || m_blobs.isEmpty() ||
        m_blobs.size() > kMaximumBlobCount) {
        return std::unexpected(invalid());
    }
    // Several bindings may name the same digest, so there can be fewer digests than bindings.
    QSet<QString> keys, boundDigests;
    for (const Binding& b : m_bindings) {
        keys.insert(bindingKey(rawValue(b.app), b.path));
        boundDigests.insert(b.sha256);
    }
    if (keys != expected)
        return std::unexpected(invalid());

    qint64 total = 0;
    QHash<QString, QByteArray> dataByDigest;
    for (const Blob& blob : m_blobs) {
        total += blob.data.size();
        // Three blobs of 16 MiB already fill the 48 MiB total, which is separate from the total
        // for optional files.
        if (blob.data.isEmpty() || blob.data.size() > kMaximumBlobBytes || total > kMaximumBlobTotalBytes) {
            return std::unexpected(invalid());
        }
        if (dataByDigest.contains(blob.sha256) || !isWellFormedBlob(blob))
            return std::unexpected(invalid());
        dataByDigest.insert(blob.sha256, blob.data);
    }
    // Every blob is used and every binding has its blob.
    if (boundDigests != QSet<QString>(dataByDigest.keyBegin(), dataByDigest.keyEnd())) {
        return std::unexpected(invalid());
    }

    // mkdir fails when anything already exists at this path, so new files never mix with those of
    // another installation. The parent folder must exist.
    if (::mkdir(QFile::encodeName(directory).constData(), Files::kPrivateDirectoryMode) != 0) {
        return std::unexpected(posixError(errno, directory));
    }
    createdDirectory = true;
    const QDir folder(directory);
    for (const ResourceRow& row : paths(app)) {
        const auto binding = std::find_if(m_bindings.cbegin(), m_bindings.cend(), [&](const Binding& b) {
            // The checks above leave exactly one binding for this pair, so the first match is the
            // only one.
            return b.app == app && b.path == row.path;
        });
        if (binding == m_bindings.cend() || !dataByDigest.contains(binding->sha256))
            return std::unexpected(invalid());
        // Each file is on disk before the pointer may name the folder that holds it.
        if (auto written = Files::writeNewFile(folder.filePath(row.name + kJsonSuffix),
                                               dataByDigest.value(binding->sha256));
            !written) {
            return std::unexpected(fileError(written.error()));
        }
    }
    // Optional files belong to the pages application alone; decode has already checked their
    // sizes, digests and content.
    if (app == OrvelBaseResourceApp::pages) {
        for (auto it = m_optionalPagesBible.cbegin(); it != m_optionalPagesBible.cend(); ++it) {
            if (auto written = Files::writeNewFile(folder.filePath(it.key() + kJsonSuffix), it->data);
                !written)
                return std::unexpected(fileError(written.error()));
        }
    }
    // The folder's entries, and the folder's own entry in the root, reach the disk too.
    for (const QString& path : {directory, QFileInfo(directory).absolutePath()}) {
        if (auto synced = Files::syncDirectory(path); !synced)
            return std::unexpected(fileError(synced.error()));
    }
    return {};
}

VoidResult OrvelBaseResourcePack::install(const QString& packPath, OrvelBaseResourceApp app,
                                          const QString& root) {
    // The pack is read before the root is touched, so an unreadable or malformed file leaves the
    // disk as it was.
    const auto pack = read(packPath);
    if (!pack)
        return std::unexpected(pack.error());
    if (const auto made = Files::createPrivateDirectory(root); !made)
        return std::unexpected(fileError(made.error()));
    int err = 0;
    // Checked after creation because the root itself must be a real directory; a link to one is
    // refused.
    const auto st = linkStatus(root, &err);
    if (!st)
        return std::unexpected(posixError(err, root));
    if (!S_ISDIR(st->st_mode))
        return std::unexpected(invalid());

    // Must be read before the pointer is replaced, as afterwards it would name the new folder.
    const auto previous = activeDirectory(root);
    // activeDirectory accepts this name only if it is 36 bytes long and spelled as uuidString
    // spells it.
    const QString name = newUuidString();
    const QString folder = QDir(root).filePath(name);
    bool created = false;
    if (auto written = pack->writeInto(app, folder, created); !written) {
        // Only a folder this installation made is removed.
        if (created)
            removeInstallation(folder);
        return written;
    }
    // This is the moment of the switch: until it succeeds, the pointer still names the former
    // folder, which has not been touched.
    if (auto pointed = Files::replaceWithoutFollowingLinks(QDir(root).filePath(kActiveFileName), name.toUtf8());
        !pointed) {
        removeInstallation(folder);
        return std::unexpected(fileError(pointed.error()));
    }
    // The previous installation goes only once the new pointer is on disk; a folder left behind
    // is never pointed to again.
    if (previous && *previous != folder && Files::syncDirectory(root))
        removeInstallation(*previous);
    return {};
}

std::optional<QString> OrvelBaseResourcePack::activeDirectory(const QString& root) {
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens. A pointer ending in a newline
    // would have 37 bytes and is refused.
    constexpr qint64 kPointerBytes = 36;
    const QString pointer = QDir(root).filePath(kActiveFileName);
    const auto st = linkStatus(pointer);
    if (!st || !S_ISREG(st->st_mode) || st->st_size != kPointerBytes)
        return std::nullopt;
    const auto bytes = Files::readRegularFile(pointer, kPointerBytes, /*followLinks=*/false);
    if (!bytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    const auto uuid = parseUuid(text);
    // The text must survive the round trip unchanged, so other spellings of a UUID are refused and
    // the name cannot contain a path separator that leads out of the root.
    if (!uuid || uuidString(*uuid) != text)
        return std::nullopt;
    return QDir(root).filePath(text);
}

std::optional<QString> OrvelBaseResourcePack::resourceURL(const QString& name, OrvelBaseResourceApp app,
                                                          const QString& directory) {
    const auto& rows = paths(app);
    // The name is matched against the tables before it becomes part of a path, so text such as
    // "../x" never reaches the file system.
    const bool known =
        std::any_of(rows.cbegin(), rows.cend(), [&](const ResourceRow& row) { return row.name == name; }) ||
        (app == OrvelBaseResourceApp::pages && pagesBibleResources().contains(name));
    if (!known || !isRealDirectory(directory))
        return std::nullopt;
    const QString file = QDir(directory).filePath(name + kJsonSuffix);
    if (!isRealRegularFile(file))
        return std::nullopt;
    return file;
}

}  // namespace vm
