#pragma once

// Builds base resource pack files for tests, valid or broken on purpose. The program
// itself only reads packs.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/core/PropertyList.h"
#include "suitekit/OrvelBaseResourcePack.h"

namespace vm::test {

struct TestPack {
    struct Binding {
        QString app;
        QString path;
        QString sha256;
    };
    struct File {
        QString path;
        QByteArray data;
        QString sha256;
    };

    QString format = OrvelBaseResourcePack::kFormatTag;
    qint64 version = 1;
    qint64 baseVersion = 1;
    QList<Binding> bindings;
    QList<OrvelBaseResourcePack::Blob> blobs;
    QList<File> files;
    // Changes made to the finished property list, for faults the fields cannot express:
    // each replaces (or, without a value, removes) the member at a path of keys and
    // indexes ("+" appends to an array).
    QList<std::pair<QStringList, std::optional<PropertyListValue>>> edits;

    // Every binding of both programs; each file's content names its program and path, except
    // the two calendar files, whose path both programs share and whose one blob both bind.
    static TestPack valid();

    // The (name, path) rows of each program's resources, as the bindings use them.
    static QList<std::pair<QString, QString>> resources(OrvelBaseResourceApp app);
    static QByteArray contentOf(OrvelBaseResourceApp app, const QString& path);
    // A JSON object of exactly `bytes` bytes; objects of one size differ by `tag`.
    static QByteArray jsonObject(qint64 bytes, int tag = 0);
    static OrvelBaseResourcePack::Blob blob(const QByteArray& data);
    static File optionalFile(const QString& path, const QByteArray& data);

    // Replaces blob `index`, and the digest of every binding of that blob.
    void replaceBlob(qsizetype index, const OrvelBaseResourcePack::Blob& blob);

    PropertyListValue archive() const;
    QByteArray binary() const;
    QByteArray xml() const;
    // Writes the binary form to `path`.
    void writeTo(const QString& path) const;
};

// `value` with the member at `path` replaced, or removed when `replacement` is empty.
PropertyListValue edited(const PropertyListValue& value, QStringList path,
                         const std::optional<PropertyListValue>& replacement);

}  // namespace vm::test
