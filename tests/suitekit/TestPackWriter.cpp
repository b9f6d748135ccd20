/*
 * Builds resource packs for tests, correct by default and easy to spoil in one chosen place.
 * valid() fills bindings and blobs from the resource lists, a test may then change the members or
 * queue edits, and archive() turns the result into a property list tree that binary(), xml() and
 * writeTo() serialize. Hashes are computed when a blob or file is made and not again in archive(),
 * so a mismatch set by a test survives into the output.
 */
#include "tests/suitekit/TestPackWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/core/Encoding.h"
#include "tests/platform/core/PropertyListTestWriter.h"

namespace vm::test {

using V = PropertyListValue;

// Pairs of resource name and path inside the app. The two paths under the bundle folder are
// identical for both apps, which is what lets valid() share their blobs.
QList<std::pair<QString, QString>> TestPack::resources(OrvelBaseResourceApp app) {
    const QString sermon = QStringLiteral("Resources/SermonData/");
    const QString bundle = QStringLiteral("DividaRazaderoRav_DividaRazaderoRav.bundle/Contents/Resources/");
    if (app == OrvelBaseResourceApp::brackenfold) {
        return {
            {QStringLiteral("BibleContentQuality"), sermon + QStringLiteral("BibleContentQuality.json")},
            {QStringLiteral("Hymns"), sermon + QStringLiteral("Hymns.json")},
            {QStringLiteral("ResponsiveReadings"), sermon + QStringLiteral("ResponsiveReadings.json")},
            {QStringLiteral("calendar-2026"), bundle + QStringLiteral("calendar-2026.json")},
            {QStringLiteral("integrity"), bundle + QStringLiteral("integrity.json")},
            {QStringLiteral("BibleKRV"), sermon + QStringLiteral("BibleKRV.json")},
            {QStringLiteral("BIBLE_MERGED_RANGE_EVIDENCE"),
             sermon + QStringLiteral("BIBLE_MERGED_RANGE_EVIDENCE.json")},
            {QStringLiteral("official-doctrine-2025"),
             QStringLiteral("Resources/Doctrine/official-doctrine-2025.json")},
        };
    }
    return {
        {QStringLiteral("BibleContentQuality"), QStringLiteral("BibleContentQuality.json")},
        {QStringLiteral("Hymns"), QStringLiteral("Hymns.json")},
        {QStringLiteral("ResponsiveReadings"), QStringLiteral("ResponsiveReadings.json")},
        {QStringLiteral("calendar-2026"), bundle + QStringLiteral("calendar-2026.json")},
        {QStringLiteral("integrity"), bundle + QStringLiteral("integrity.json")},
        {QStringLiteral("BibleKoreanRevised"), QStringLiteral("BibleKoreanRevised.json")},
    };
}

QByteArray TestPack::contentOf(OrvelBaseResourceApp app, const QString& path) {
    QJsonObject object{{QStringLiteral("path"), path}};
    // Leaving the app out of bundle resources gives both apps the same bytes, and so the same
    // hash. Other content names its app. QJsonObject keeps its keys sorted, so the bytes do not
    // depend on insertion order.
    if (!path.startsWith(QLatin1String("DividaRazaderoRav")))
        object.insert(QStringLiteral("app"), rawValue(app));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray TestPack::jsonObject(qint64 bytes, int tag) {
    // Makes a JSON object of exactly the given size by padding with spaces before the closing
    // brace, where JSON permits them. For 12 bytes and tag 7 the head {"tag":7 takes 8, then come
    // 3 spaces and the brace. The size must be at least the head plus one. Different tags give
    // equally long data with different hashes.
    QByteArray out(bytes, ' ');
    const QByteArray head = tag == 0 ? QByteArray("{") : "{\"tag\":" + QByteArray::number(tag);
    out.replace(0, head.size(), head);
    out[bytes - 1] = '}';
    return out;
}

OrvelBaseResourcePack::Blob TestPack::blob(const QByteArray& data) {
    return {sha256Hex(data), data};
}

TestPack::File TestPack::optionalFile(const QString& path, const QByteArray& data) {
    return {path, data, sha256Hex(data)};
}

TestPack TestPack::valid() {
    TestPack pack;
    for (const auto app : {OrvelBaseResourceApp::brackenfold, OrvelBaseResourceApp::pages}) {
        for (const auto& [name, path] : resources(app)) {
            const auto b = blob(contentOf(app, path));
            pack.bindings.append({rawValue(app), path, b.sha256});
            // Stores data once per hash while still adding a binding for each use: the 8 + 6
            // resources give 14 bindings but 12 blobs, as the two bundle files are shared.
            const bool known =
                std::any_of(pack.blobs.cbegin(), pack.blobs.cend(),
                            [&](const OrvelBaseResourcePack::Blob& x) { return x.sha256 == b.sha256; });
            if (!known)
                pack.blobs.append(b);
        }
    }
    return pack;
}

void TestPack::replaceBlob(qsizetype index, const OrvelBaseResourcePack::Blob& replacement) {
    // The old hash must be copied before the blob is overwritten, since it is the key for finding
    // the bindings to redirect. A shared blob has several, and all of them follow. The new hash is
    // taken as given, not computed from the data.
    const QString old = blobs[index].sha256;
    blobs[index] = replacement;
    for (Binding& b : bindings) {
        if (b.sha256 == old)
            b.sha256 = blobs[index].sha256;
    }
}

V TestPack::archive() const {
    V::Array bindingValues, blobValues, fileValues;
    for (const Binding& b : bindings) {
        bindingValues.append(V::dictionary({{QStringLiteral("app"), V::string(b.app)},
                                            {QStringLiteral("path"), V::string(b.path)},
                                            {QStringLiteral("sha256"), V::string(b.sha256)}}));
    }
    for (const auto& b : blobs) {
        blobValues.append(V::dictionary(
            {{QStringLiteral("sha256"), V::string(b.sha256)}, {QStringLiteral("data"), V::data(b.data)}}));
    }
    for (const File& f : files) {
        fileValues.append(V::dictionary({{QStringLiteral("path"), V::string(f.path)},
                                         {QStringLiteral("sha256"), V::string(f.sha256)},
                                         {QStringLiteral("data"), V::data(f.data)}}));
    }
    V::Dictionary top{
        {QStringLiteral("format"), V::string(format)},
        {QStringLiteral("version"), V::integer(version)},
        {QStringLiteral("baseResources"),
         V::dictionary({{QStringLiteral("version"), V::integer(baseVersion)},
                        {QStringLiteral("bindings"), V::array(bindingValues)},
                        {QStringLiteral("blobs"), V::array(blobValues)}})},
    };
    // A pack without optional files has no "files" key at all, rather than an empty array.
    if (!files.isEmpty())
        top.insert(QStringLiteral("files"), V::array(fileValues));
    V result = V::dictionary(top);
    // Edits run last and in order, each on the result of the one before, so an array index must
    // allow for entries that earlier edits removed.
    for (const auto& [path, replacement] : edits) result = edited(result, path, replacement);
    return result;
}

QByteArray TestPack::binary() const {
    BinaryPlistBuilder builder(4);
    return builder.build(builder.add(archive()));
}
QByteArray TestPack::xml() const {
    return xmlPlist(archive());
}

void TestPack::writeTo(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    BinaryPlistBuilder builder(4);
    const quint64 top = builder.add(archive());
    // Pieces go to the file as the builder produces them, without first being joined into one
    // array here.
    builder.write([&](const QByteArray& piece) { file.write(piece); }, top);
}

// Returns a changed copy and leaves the input alone. Each call takes one key off its own copy of
// the path, edits the child and rebuilds the container around it. For example, baseResources,
// blobs, 0, sha256 without a replacement drops the hash of the first blob.
V edited(const V& value, QStringList path, const std::optional<V>& replacement) {
    if (path.isEmpty())
        return replacement.value_or(V());
    const QString key = path.takeFirst();
    const bool last = path.isEmpty();
    if (const auto* d = value.as<V::Dictionary>()) {
        V::Dictionary copy = *d;
        // Removal has to happen in the parent, because a child can only return another value, not
        // its own absence.
        if (last && !replacement) {
            copy.remove(key);
        } else {
            copy.insert(key, edited(copy.value(key), path, replacement));
        }
        return V::dictionary(copy);
    }
    if (const auto* a = value.as<V::Array>()) {
        V::Array copy = *a;
        // "+" appends a new element; other array keys are read as an index, which must exist.
        if (key == QLatin1String("+")) {
            copy.append(edited(V(), path, replacement));
        } else if (last && !replacement) {
            copy.removeAt(key.toInt());
        } else {
            copy[key.toInt()] = edited(copy.at(key.toInt()), path, replacement);
        }
        return V::array(copy);
    }
    // A plain value has no children, so it comes back unchanged and the rest of the path is
    // ignored.
    return value;
}

}  // namespace vm::test
