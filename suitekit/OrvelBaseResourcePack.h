#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/core/Error.h"

namespace vm {

// The applications whose data files a base resource pack carries.
enum class OrvelBaseResourceApp { brackenfold, pages };
QString rawValue(OrvelBaseResourceApp app);
std::optional<OrvelBaseResourceApp> orvelBaseResourceAppFromRawValue(const QString& raw);

// A base resource pack: the JSON data files of this program and its sibling, each stored
// once and addressed by its SHA-256 digest, plus optional Bible files for this program.
// The file is a property list (XML or binary); docs/base-resource-pack.md describes it.
// Every operation is synchronous, keeps no state and may run on any thread.
class OrvelBaseResourcePack {
public:
    // What the "format" key of a pack must hold.
    static inline const QString kFormatTag = QStringLiteral("orvel.base-resource-pack");
    // The root folder this program installs into, inside its support folder.
    static inline const QString kRootFolderName = QStringLiteral("BasePack");
    // The pointer file in the root that names the active installation folder.
    static inline const QString kActiveFileName = QStringLiteral("active");

    static constexpr qint64 kMaximumFileBytes = 419'430'400;          // 400 MiB
    static constexpr qint64 kMaximumBlobBytes = 16'777'216;           // 16 MiB, each file
    static constexpr qint64 kMaximumOptionalTotalBytes = 75'497'472;  // 72 MiB
    static constexpr qint64 kMaximumBlobTotalBytes = 50'331'648;      // 48 MiB
    static constexpr qsizetype kMaximumBlobCount = 14;

    // A refused pack, whatever the rule it broke.
    struct ImportError final : ErrorBase {
        enum Case { invalid };
        Case value = invalid;

        ImportError(Case c = invalid) : value(c) {}
        QString errorDescription() const;
        QString description() const override { return errorDescription(); }
        bool operator==(const ImportError& other) const { return value == other.value; }
        friend size_t qHash(const ImportError& error, size_t seed = 0) {
            return ::qHash(int(error.value), seed);
        }
    };

    struct Blob {
        QString sha256;
        QByteArray data;
    };

    // Reads and checks a pack file: a regular file (not a link) of 1 byte to 400 MiB with
    // the format tag, version 1, base resources and well-formed optional Bible files. The
    // bindings and blobs are checked by `write`. Fails with the file error of reading the
    // file unchanged, or with ImportError.
    static Result<OrvelBaseResourcePack> read(const QString& path);
    // The checks of `read` that follow reading the file, on bytes already in memory.
    static Result<OrvelBaseResourcePack> decode(QByteArrayView bytes);

    // Checks the base resources and writes `app`'s files into `directory`, which must not
    // exist yet. Files written before a failure stay there.
    VoidResult write(OrvelBaseResourceApp app, const QString& directory) const;

    // Reads the pack at `packPath` and makes it `app`'s active installation under `root`.
    // On any failure the previously active installation stays active and complete.
    static VoidResult install(const QString& packPath, OrvelBaseResourceApp app, const QString& root);

    // The active installation folder under `root` (which may not exist), or nothing when
    // the pointer file is missing or not exactly an upper-case UUID.
    static std::optional<QString> activeDirectory(const QString& root);

    // The file of resource `name` of `app` in the installation folder `directory`, when the
    // name is one of `app`'s resources and the file is a regular file in a real folder.
    static std::optional<QString> resourceURL(const QString& name, OrvelBaseResourceApp app,
                                              const QString& directory);

    qint64 version() const { return m_version; }
    // Optional Bible files by resource name; filled by `read`.
    const QMap<QString, Blob>& optionalPagesBible() const { return m_optionalPagesBible; }

private:
    // A binding names its program by the raw value: "Brackenfold" or "Vellumark".
    struct Binding {
        OrvelBaseResourceApp app = OrvelBaseResourceApp::pages;
        QString path;
        QString sha256;
    };
    friend class OrvelBaseResourcePackDecoder;

    VoidResult writeInto(OrvelBaseResourceApp app, const QString& directory, bool& createdDirectory) const;

    QMap<QString, Blob> m_optionalPagesBible;
    qint64 m_version = 0;
    QList<Binding> m_bindings;
    QList<Blob> m_blobs;
};

}  // namespace vm
