/*
 * Checks how manifests are decoded, which versions and paths are accepted, and how
 * DataPackValidator judges whole packs. DataPackBuilder writes a pack into a temporary folder,
 * with one chosen fault or an edited manifest, and validate returns either the pack with its
 * decoded corpus or a DataPackError whose case and payload are compared. A validated pack can then
 * be handed back: to validate, which may reuse its corpus, or to validatedData, which reads one
 * declared file and checks it again. Tests that alter a file afterwards keep its length when they
 * want a checksum failure, and update the manifest when the pack should still pass.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/QtPrinters.h"

#include "doctrinecore/DataPackValidation.h"
#include "platform/core/Encoding.h"
#include "tests/doctrinecore/DoctrineFixtures.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"

namespace vm {
namespace {

using test::DataPackBuilder;
using C = DataPackError::Case;
using F = DataPackBuilder::Fault;

// Each call makes a new validator for the core version that the range cases below are measured
// against.
DataPackValidator validator() {
    return DataPackValidator(DataPackValidator::coreVersion);
}

// Both a sound pack and an error of another type give nullopt, so a comparison with an expected
// DataPackError fails for either.
std::optional<DataPackError> packError(const Result<ValidatedDataPack>& result) {
    if (result) return std::nullopt;
    const auto* e = result.error().as<DataPackError>();
    return e ? std::optional<DataPackError>(*e) : std::nullopt;
}

TEST(DataPackManifestJson, ReadsWritesAndRejectsAsAWhole) {
    QTemporaryDir dir;
    DataPackBuilder().write(dir.path());
    QFile file(dir.path() + "/manifest.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto manifest = DataPackManifest::decode(file.readAll());
    ASSERT_TRUE(manifest);
    // Decoded values are compared, not bytes, so the order of keys and the spacing of the written
    // JSON are free to differ.
    EXPECT_EQ(DataPackManifest::decode(manifest->encode()), *manifest);

    // No maximum: written back without the key; unknown keys are dropped.
    auto object = manifest->toJson();
    // The whole range object is replaced, which also takes away a maximum the builder may have
    // set.
    object["coreCompatibility"] = QJsonObject{{"minimumInclusive", "0.1"}, {"extra", 1}};
    object["unknown"] = true;
    const auto open = DataPackManifest::fromJson(object);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->coreCompatibility.maximumExclusive);
    // The exact key list shows two things at once: "extra" is gone, and an absent maximum isn't
    // written as null.
    EXPECT_EQ(open->toJson()["coreCompatibility"].toObject().keys(), QStringList{"minimumInclusive"});
    EXPECT_FALSE(open->toJson().contains("unknown"));

    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
    };
    // Each edit starts from a fresh copy of a readable manifest and spoils one field; that alone
    // must make fromJson refuse the whole, with no default put in its place.
    const Case unreadable[] = {
        {"unknown role",
         [](QJsonObject& o) {
             // The Qt JSON getters return copies, so the change has to be put back level by level:
             // the file into the array, then the array into the manifest.
             auto files = o["files"].toArray();
             auto f = files[0].toObject();
             f["role"] = "thumbnail";
             files[0] = f;
             o["files"] = files;
         }},
        {"schema as text", [](QJsonObject& o) { o["schemaVersion"] = "1"; }},
        {"null required", [](QJsonObject& o) { o["createdAt"] = QJsonValue::Null; }},
        {"missing editions", [](QJsonObject& o) { o.remove("editions"); }},
    };
    for (const Case& c : unreadable) {
        QJsonObject edited = manifest->toJson();
        c.edit(edited);
        EXPECT_FALSE(DataPackManifest::fromJson(edited)) << c.name;
    }
}

TEST(DataPackVersions, NameRuleAndOrder) {
    // Letters of other scripts pass, and so does a letter followed by a separate combining accent,
    // as in the last sample.
    for (const QString& good :
         {QString("1.0.0"), QString("2026.1-rc_2+b"), QString("판본.1"), QString("1e\u0301")})
        EXPECT_TRUE(isSafeVersion(good)) << good.toStdString();
    // Refused are the empty name, names that start with a dot, and names with a slash, backslash,
    // colon or space. The leading dot matters because the store gives its staging folders names
    // that start with ".staging-".
    for (const QString& bad : {QString(), QString("."), QString(".."), QString(".staging-1"), QString("1/2"),
                               QString("1 2"), QString("1:2"), QString("a\\b")})
        EXPECT_FALSE(isSafeVersion(bad)) << bad.toStdString();

    // What follows the hyphen doesn't count: "0.1.0-dev" gives 0, 1, 0 with no fourth number for
    // "dev".
    EXPECT_EQ(numericVersion("0.1.0-dev"), (QList<qint64>{0, 1, 0}));
    // An empty piece between dots is dropped, while a piece that is no number, like the "x" in the
    // next sample, counts as 0 and keeps its place.
    EXPECT_EQ(numericVersion("1..2"), (QList<qint64>{1, 2}));
    EXPECT_EQ(numericVersion("1.x"), (QList<qint64>{1, 0}));
    // A leading hyphen is no minus sign: the empty part before it is skipped and "2.0" is read.
    // Where nothing remains, as with "-" alone, the result is a single 0.
    EXPECT_EQ(numericVersion("-2.0"), (QList<qint64>{2, 0}));
    EXPECT_EQ(numericVersion("-"), (QList<qint64>{0}));
    EXPECT_EQ(numericVersion(" 1.2\t.+3"), (QList<qint64>{0, 0, 3}));  // white space makes no number
    // The shorter version is filled up with zeros, so 1 is compared as 1.0.0.
    EXPECT_EQ(compareVersions("1", "1.0.0"), 0);
    // Two pre-releases of one version rank as equal, since both are read as 0, 1, 0.
    EXPECT_EQ(compareVersions("0.1.0-dev", "0.1.0-rc.2"), 0);
    EXPECT_LT(compareVersions("0.1.0", "0.1.1"), 0);
    // Numbers are compared, not text: 10 is above 9, although "0.10" sorts before "0.9" as a
    // string.
    EXPECT_GT(compareVersions("0.10", "0.9"), 0);
}

TEST(DataPackPaths, RelativePathRule) {
    // Spaces inside a segment are fine, and so are a backslash and a colon, which the version rule
    // refuses.
    for (const QString& good : {QString("a"), QString("a b/c.json"), QString("이미지/a\\b:c.png")})
        EXPECT_TRUE(isSafeRelativePath(good)) << good.toStdString();
    // Each segment between slashes is judged by itself: it can't be empty, "." or "..", nor begin
    // or end with white space. So "a//b" fails for its empty middle segment and "a/b " for its
    // last one.
    for (const QString& bad : {QString(), QString("/a"), QString("a//b"), QString("a/"), QString("./a"),
                               QString("a/../b"), QString(" a"), QString("a/b "), QString("a/\nb")})
        EXPECT_FALSE(isSafeRelativePath(bad)) << bad.toStdString();
}

TEST(DataPackValidation, CoreRange) {
    struct Case {
        const char* minimum;
        std::optional<QString> maximum;
        bool passes;
    };
    // The running core is 0.1.0-dev and compares as 0.1.0. The minimum is inclusive, so "0.1" and
    // "0.1.0-rc" pass as equal to it, while "0.1.1" is above it. The maximum is exclusive, so
    // "0.1" as an upper bound already shuts this core out.
    const Case cases[] = {{"0.1", std::nullopt, true}, {"0.1.0-rc", std::nullopt, true},
                          {"0.1.0", "0.2", true},      {"0.1.1", std::nullopt, false},
                          {"1", std::nullopt, false},  {"0", "0.1", false},
                          {"0", "0.1.0", false}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        DataPackBuilder builder;
        // The lambda refers to the row of this round and runs inside write, while that row still
        // exists.
        builder.editManifest = [&](DataPackManifest& m) { m.coreCompatibility = {c.minimum, c.maximum}; };
        const auto result = validator().validate(builder.write(dir.path()));
        if (c.passes) {
            EXPECT_TRUE(result) << c.minimum;
        } else {
            // The error quotes the version of the core, not the bound it missed.
            EXPECT_EQ(packError(result), DataPackError(C::incompatibleCoreVersion, "0.1.0-dev")) << c.minimum;
        }
    }
}

// One row per builder knob: the first fault the validation meets.
TEST(DataPackValidation, FaultTable) {
    struct Row {
        F fault;
        // Takes the pack's folder because some errors carry a full path, which is known only once
        // the temporary folder exists.
        std::function<DataPackError(const QString& directory)> expected;
    };
    // Wraps an expected error that doesn't depend on the folder, so that such rows fit the same
    // function type.
    const auto is = [](C c, QString text = {}) {
        return [c, text](const QString&) { return DataPackError(c, text); };
    };
    // The payload tells how a fault was met: a declared file is named by its relative path, while
    // an undeclared link or pipe found in the folder is named by its full path. That is why the
    // two pipe rows differ.
    const Row rows[] = {
        {F::missingManifest, is(C::missingManifest)},
        {F::manifestIsLink,
         [](const QString& d) { return DataPackError(C::unsafePath, d + "/manifest.json"); }},
        {F::schemaVersion2, [](const QString&) { return DataPackError::incompatibleSchema(2, 1); }},
        {F::unsafePackVersion, is(C::invalidPackVersion)},
        {F::hiddenPackVersion, is(C::invalidPackVersion)},
        {F::coreTooNew, is(C::incompatibleCoreVersion, "0.1.0-dev")},
        {F::unvalidated, is(C::notValidated)},
        {F::rightsUnverified, is(C::distributionRightsNotApproved)},
        {F::emptyFiles, is(C::manifestCorpusMismatch, "Manifest editions and files must not be empty.")},
        {F::duplicateEditionID, is(C::duplicateEditionID, "synthetic.2023")},
        {F::unsafeRelativePath, is(C::unsafePath, "meta/../corpus.json")},
        {F::duplicatePath, is(C::duplicatePath, "meta/notes.txt")},
        {F::declaredThroughOutsideLink, is(C::unsafePath, "out/secret.txt")},
        {F::missingDeclaredFile, is(C::missingFile, "meta/notes.txt")},
        {F::byteCountMismatch, is(C::byteCountMismatch, "meta/notes.txt")},
        {F::checksumMismatch, is(C::checksumMismatch, "meta/notes.txt")},
        {F::declaredFifo, is(C::unsafePath, "meta/pipe")},
        {F::undeclaredFile, is(C::undeclaredFile, "meta/extra.txt")},
        {F::hiddenUndeclaredFile, is(C::undeclaredFile, ".hidden")},
        {F::strayLink, [](const QString& d) { return DataPackError(C::unsafePath, d + "/meta/link.json"); }},
        {F::strayFifo, [](const QString& d) { return DataPackError(C::unsafePath, d + "/meta/pipe"); }},
        {F::missingCorpusEntry, is(C::missingCorpusFile)},
        {F::multipleCorpusFiles, is(C::multipleCorpusFiles)},
        {F::editionIDsDiffer, is(C::manifestCorpusMismatch, "Manifest and corpus edition IDs differ.")},
        {F::emptyContentRevision,
         is(C::manifestCorpusMismatch, "Edition revision and roots are required for synthetic.2023.")},
        {F::editionMetadataDiffers,
         is(C::manifestCorpusMismatch, "Edition metadata differs for synthetic.2023.")},
        {F::wrongEditionRootUnit,
         is(C::manifestCorpusMismatch, "Missing or wrong-edition root unit synthetic.2025.A.article1.")},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString path = DataPackBuilder("1.0.0", row.fault).write(dir.path() + "/pack");
        // The fault's number is printed because the rows have no names.
        EXPECT_EQ(packError(validator().validate(path)), row.expected(path)) << static_cast<int>(row.fault);
    }

    // Faults whose payload is a description: only the case is fixed.
    for (const F fault : {F::malformedManifest, F::malformedCorpus}) {
        QTemporaryDir dir;
        const auto error = packError(validator().validate(DataPackBuilder("1.0.0", fault).write(dir.path())));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase,
                  fault == F::malformedManifest ? C::malformedManifest : C::malformedCorpus);
        EXPECT_FALSE(error->text.isEmpty());
    }
    QTemporaryDir dir;
    const auto invalid =
        packError(validator().validate(DataPackBuilder("1.0.0", F::invalidCorpus).write(dir.path())));
    ASSERT_TRUE(invalid);
    // This error carries a list of issues instead of text. The case is asserted first, so the list
    // is looked into only for the error that should have one.
    ASSERT_EQ(invalid->errorCase, C::invalidCorpus);
    EXPECT_EQ(invalid->issues.first().code, CorpusValidationIssue::Code::duplicateUnitID);
}

TEST(DataPackValidation, SoundPackKeepsItsLocationAndCheckedCorpusBytes) {
    QTemporaryDir dir;
    DataPackBuilder builder;
    builder.editManifest = [](DataPackManifest& m) {
        // An empty creation date passes, though a null one can't be decoded. The digest in
        // capitals on the next line matches too, as case doesn't count in it.
        m.createdAt.clear();
        m.files[0].sha256 = m.files[0].sha256.toUpper();
        m.packVersion = QStringLiteral("1.0.0");
    };
    // The "/./" must survive: the pack reports the folder as it was given, not a tidied form of
    // it.
    const QString path = dir.path() + "/./pack";
    const auto pack = validator().validate(builder.write(path));
    ASSERT_TRUE(pack) << pack.error().description().toStdString();
    EXPECT_EQ(pack->directory, path);
    EXPECT_EQ(*pack->corpus, builder.corpus());
}

// A pack whose corpus file has the digest of a corpus validated before takes that corpus over
// instead of decoding the same bytes again; a corpus file of other bytes is decoded, and one
// changed since its digest was declared fails as ever.
TEST(DataPackValidation, TakesOverTheCorpusOfAPackValidatedBeforeOnlyForTheSameBytes) {
    QTemporaryDir dir;
    const auto known = validator().validate(DataPackBuilder("1.0.0").write(dir.path() + "/known"));
    ASSERT_TRUE(known);
    // Passes the address of the pack held inside the first result, which therefore has to stay
    // alive during the call.
    const auto same = validator().validate(DataPackBuilder("1.0.0").write(dir.path() + "/same"), &*known);
    ASSERT_TRUE(same);
    // Compares the handles, so an equal corpus decoded a second time would fail here.
    EXPECT_EQ(same->corpus, known->corpus);

    const DataPackBuilder other("2.0.0");  // its editions carry another pack version
    const auto decoded = validator().validate(other.write(dir.path() + "/other"), &*known);
    ASSERT_TRUE(decoded);
    EXPECT_NE(decoded->corpus, known->corpus);
    EXPECT_EQ(*decoded->corpus, other.corpus());

    const QString changed = DataPackBuilder("1.0.0").write(dir.path() + "/changed");
    QFile corpus(changed + "/corpus.json");
    ASSERT_TRUE(corpus.open(QIODevice::ReadWrite));
    QByteArray bytes = corpus.readAll();
    bytes[2] = bytes[2] == 'x' ? 'y' : 'x';
    // Reading left the position at the end, and without the seek the bytes would be appended. The
    // new bytes are as long as the old ones, so nothing needs to be cut off.
    corpus.seek(0);
    corpus.write(bytes);
    corpus.close();
    // The manifest still declares the digest of the known corpus. Reuse on that declaration alone
    // would miss the change, so the file itself has to be hashed first.
    EXPECT_EQ(packError(validator().validate(changed, &*known)), DataPackError(C::checksumMismatch, "corpus.json"));
}

// A corpus file that is not read record by record (here a member of its own beside the five
// lists) is read whole instead, and validates as ever.
TEST(DataPackValidation, ACorpusFileOfAnotherShapeIsReadWhole) {
    QTemporaryDir dir;
    const DataPackBuilder builder;
    const QString folder = builder.write(dir.path());
    QByteArray corpus = builder.corpus().encode();
    // Position 1 is just behind the opening brace, and the trailing comma joins the new member to
    // those that follow, so the text remains valid JSON.
    corpus.insert(1, R"("notes":[1],)");
    QFile corpusFile(folder + "/corpus.json");
    ASSERT_TRUE(corpusFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    corpusFile.write(corpus);
    corpusFile.close();
    QFile manifestFile(folder + "/manifest.json");
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadWrite));
    DataPackManifest manifest = DataPackManifest::decode(manifestFile.readAll()).value();
    // Size and digest both have to follow the new bytes, or validation would end in
    // byteCountMismatch or checksumMismatch and never show how the corpus is read.
    manifest.files[0].byteCount = corpus.size();
    manifest.files[0].sha256 = sha256Hex(corpus);
    // Cutting the file to zero also brings the position back from the end, so the new manifest
    // starts at the first byte.
    manifestFile.resize(0);
    manifestFile.write(manifest.encode());
    manifestFile.close();

    const auto pack = validator().validate(folder);
    ASSERT_TRUE(pack) << pack.error().description().toStdString();
    // The added member leaves no trace in the decoded corpus.
    EXPECT_EQ(*pack->corpus, builder.corpus());
}

TEST(DataPackValidation, ReVerifiedReadChecksEveryTime) {
    QTemporaryDir dir;
    const auto pack = validator().validate(DataPackBuilder().write(dir.path()));
    ASSERT_TRUE(pack);
    const QString asset = "synthetic-unavailable.png";
    auto read = validator().validatedData(asset, DataPackFileRole::asset, *pack);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, DataPackBuilder::assetBytes());
    // A declared file asked for in another role, like the undeclared name on the next line, is an
    // empty answer and not an error.
    EXPECT_EQ(*validator().validatedData(asset, DataPackFileRole::corpus, *pack), std::nullopt);
    EXPECT_EQ(*validator().validatedData("nothing.png", DataPackFileRole::asset, *pack), std::nullopt);

    QByteArray changed = DataPackBuilder::assetBytes();
    // Length is kept, so the digest check is the one that fails. The pack object was validated
    // before this change, which shows that its earlier success isn't relied on.
    changed[5] = 'X';
    QFile file(dir.path() + "/" + asset);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(changed);
    file.close();
    read = validator().validatedData(asset, DataPackFileRole::asset, *pack);
    ASSERT_FALSE(read);
    EXPECT_EQ(*read.error().as<DataPackError>(), DataPackError(C::checksumMismatch, asset));

    // Replaced by a link: refused without being followed.
    QFile::remove(dir.path() + "/" + asset);
    // The link leads to a regular file of the same pack, and it is still refused because a link is
    // judged as such, wherever it points.
    QFile::link(dir.path() + "/corpus.json", dir.path() + "/" + asset);
    read = validator().validatedData(asset, DataPackFileRole::asset, *pack);
    ASSERT_FALSE(read);
    EXPECT_EQ(*read.error().as<DataPackError>(), DataPackError(C::unsafePath, asset));
}

}  // namespace
}  // namespace vm
