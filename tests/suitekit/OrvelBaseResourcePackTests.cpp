/*
 * Exercises the reading, checking, installing and looking up of resource packs against real files
 * in a temporary folder. Most tests build a valid in-memory pack, change one thing, serialise it
 * and hand it to the pack class, either as a file or as bytes. Reading checks the outer structure
 * and the optional files; writing and installing check the blobs and bindings. An installation
 * lives in a UUID-named folder, and a small file called "active" beside it names the current one.
 * Refusals are judged twice, by the kind of error returned and by comparing the folder tree before
 * and after.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "platform/core/Encoding.h"
#include "suitekit/OrvelBaseResourcePack.h"
#include "tests/platform/core/PropertyListTestWriter.h"
#include "tests/suitekit/TestPackWriter.h"

using namespace vm;
using test::TestPack;
using Pack = OrvelBaseResourcePack;
using V = PropertyListValue;

namespace {

// Typed as a 64-bit integer so that products such as 16 * kMiB are computed in 64 bits and compare
// directly with file sizes.
constexpr qint64 kMiB = 1024 * 1024;

// An error of another kind, such as PlatformError, makes the cast come back null and the answer
// false. Tests rely on this to tell a refused pack from a failing file system.
bool isInvalid(const Error& error) {
    const auto* e = error.as<Pack::ImportError>();
    return e && *e == Pack::ImportError::invalid;
}

// Gives an empty array both for an empty file and for one that can't be opened, so a comparison
// with expected non-empty bytes fails in either case. Opening follows links.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failed assertion here ends this helper, not
// the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Uses lstat so that a link reports its own mode and not its target's. If the call fails, the
// zeroed struct yields mode 0, which can't match the expected 0700.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // Drops the file type bits and keeps the permissions together with the setuid, setgid and
    // sticky bits, so a stray special bit would also break a comparison.
    return st.st_mode & 07777;
}

// Everything under a root: each entry's relative path and, for files, its bytes.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> out;
    const QDir base(root);
    // A std::function rather than auto, because the lambda has to call itself through the captured
    // name.
    const std::function<void(const QString&)> walk = [&](const QString& folder) {
        // Hidden and system entries are included so that leftovers such as dot files or dangling
        // links show up as a difference between two snapshots.
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                                QDir::System | QDir::NoDotAndDotDot)) {
            const QString relative = base.relativeFilePath(info.filePath());
            // isDir() follows links, so the second test is what keeps the walk inside the root. A
            // link to a folder is recorded as a plain entry and not entered.
            if (info.isDir() && !info.isSymLink()) {
                // The trailing slash keeps a folder distinct from an empty file of the same name,
                // since both carry no bytes.
                out.insert(relative + QLatin1Char('/'), {});
                walk(info.filePath());
            } else {
                out.insert(relative, contents(info.filePath()));
            }
        }
    };
    walk(root);
    return out;
}

// Each test gets its own fixture object and so its own temporary folder, which is deleted with the
// fixture. Nothing carries over from one test to the next.
class BasePackTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Neither this folder nor its parent "Support" exists at the start, so the first installation
    // has to create both.
    QString root() const { return dir.filePath(QStringLiteral("Support/BasePack")); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Calls that leave the name out share one path, so a later pack takes the place of an earlier
    // one. Tests that need two packs side by side pass their own names.
    QString writePack(const TestPack& pack, const QString& name = QStringLiteral("pack.plist")) {
        pack.writeTo(path(name));
        return path(name);
    }
    VoidResult install(const TestPack& pack, OrvelBaseResourceApp app = OrvelBaseResourceApp::pages) {
        return Pack::install(writePack(pack), app, root());
    }
    // A missing or refused pointer becomes an empty string, so comparing with a previously
    // recorded folder fails if the pointer was lost.
    QString activeFolder() const { return Pack::activeDirectory(root()).value_or(QString()); }
};

}  // namespace

TEST_F(BasePackTest, ReadsAPackInEitherForm) {
    TestPack pack = TestPack::valid();
    const QByteArray bible = R"({"books":[]})";
    pack.files.append(TestPack::optionalFile(QStringLiteral("SermonData/Bible.json"), bible));
    // Paths that are not accepted are skipped without reading their other keys.
    for (const char* ignored :
         {"SermonData/bible.json", "SermonData/Bible.JSON", "Resources/SermonData/Bible.json",
          "SermonData/BibleKoreanRevised.json", "SermonData/.json", "Bible", ""}) {
        // The integer 7 would be refused as "data" in an accepted entry. The pack reading
        // successfully shows that the path is judged first.
        pack.edits.append({{QStringLiteral("files"), QStringLiteral("+")},
                           V::dictionary({{QStringLiteral("path"), V::string(QString::fromUtf8(ignored))},
                                          {QStringLiteral("data"), V::integer(7)}})});
    }
    // The same pack is serialised as a binary and as an XML property list, and both must give the
    // same result through the same checks.
    for (const QByteArray& bytes : {pack.binary(), pack.xml()}) {
        writeFile(path(QStringLiteral("p")), bytes);
        const auto read = Pack::read(path(QStringLiteral("p")));
        ASSERT_TRUE(read) << read.error().description().toStdString();
        EXPECT_EQ(read->version(), 1);
        // The map is keyed by the bare name, without folder or extension: "SermonData/Bible.json"
        // becomes "Bible". Comparing the whole key list also shows that none of the ignored paths
        // got in.
        ASSERT_EQ(read->optionalPagesBible().keys(), QStringList{QStringLiteral("Bible")});
        EXPECT_EQ(read->optionalPagesBible().value(QStringLiteral("Bible")).data, bible);
    }

    // With no optional files added, reading still succeeds and yields an empty map; it is not an
    // error.
    const auto withoutFiles = Pack::read(writePack(TestPack::valid()));
    ASSERT_TRUE(withoutFiles);
    EXPECT_TRUE(withoutFiles->optionalPagesBible().isEmpty());
    EXPECT_EQ(Pack::ImportError().description(),
              QStringLiteral("오르벨팩 1.1의 자료 구성이 올바르지 않거나 파일이 손상되었습니다."));
}

// Each pack breaks one rule. Whether the reader or the installer catches it, the pack is
// refused as invalid and the installation before it stays active and untouched.
TEST_F(BasePackTest, RefusesBrokenPacksAndKeepsThePreviousOne) {
    ASSERT_TRUE(install(TestPack::valid()));
    const QString previous = activeFolder();
    const auto before = tree(root());
    ASSERT_EQ(before.size(), 2 + 6);  // "active", the folder and its six files

    // Says where a fault is noticed. Reading means Pack::read already fails; Installing means the
    // read succeeds and the refusal comes when the contents are checked for writing.
    enum Stage { Reading, Installing };
    struct Case {
        const char* rule;
        Stage stage;
        std::function<void(TestPack&)> breakIt;
    };
    // The returned closure copies its arguments because it runs later, from the table. An empty
    // value removes the key, as the "is present" cases need, and an empty path replaces the top
    // level itself.
    const auto edit = [](QStringList at, std::optional<V> value) {
        return [at, value](TestPack& p) { p.edits.append({at, value}); };
    };
    const auto withFile = [](const QString& path, const QByteArray& data,
                             std::function<void(TestPack::File&)> change = {}) {
        // The optional change runs after the entry is complete, digest included. That lets a case
        // spoil the digest alone while the data stays good. Everything is captured by copy, as the
        // closure outlives the call.
        return [=](TestPack& p) {
            p.files.append(TestPack::optionalFile(path, data));
            if (change)
                change(p.files.last());
        };
    };
    const QString bible = QStringLiteral("SermonData/Bible.json");
    const QString base = QStringLiteral("baseResources");
    // Each entry breaks the rule its text states. The lambdas that capture by reference use the
    // helpers and strings above, which live as long as this table.
    const Case cases[] = {
        {"the top level is a dictionary", Reading, edit({}, V::array({}))},
        {"\"format\" is present", Reading, edit({QStringLiteral("format")}, std::nullopt)},
        {"\"format\" is a string", Reading, edit({QStringLiteral("format")}, V::integer(1))},
        {"\"format\" is the format tag", Reading,
         [](TestPack& p) { p.format = QStringLiteral("orvel.base-resource-pack.2"); }},
        {"\"version\" is present", Reading, edit({QStringLiteral("version")}, std::nullopt)},
        {"\"version\" is an integer", Reading, edit({QStringLiteral("version")}, V::real(1.0))},
        {"\"version\" is 1", Reading, [](TestPack& p) { p.version = 2; }},
        {"\"baseResources\" is present", Reading, edit({base}, std::nullopt)},
        {"\"baseResources\" is a dictionary", Reading, edit({base}, V::array({}))},
        {"\"files\" is an array", Reading, edit({QStringLiteral("files")}, V::dictionary({}))},
        {"base \"version\" is present", Reading, edit({base, QStringLiteral("version")}, std::nullopt)},
        {"\"bindings\" is present", Reading, edit({base, QStringLiteral("bindings")}, std::nullopt)},
        {"a binding's \"app\" is a known program", Reading,
         [](TestPack& p) { p.bindings[0].app = QStringLiteral("Orvel"); }},
        {"a binding's \"app\" is spelled exactly", Reading,
         [](TestPack& p) { p.bindings[0].app = QStringLiteral("vellumark"); }},
        {"a binding has \"sha256\"", Reading,
         edit({base, QStringLiteral("bindings"), QStringLiteral("3"), QStringLiteral("sha256")},
              std::nullopt)},
        {"a blob's \"data\" is data", Reading,
         edit({base, QStringLiteral("blobs"), QStringLiteral("0"), QStringLiteral("data")},
              V::string(QStringLiteral("{}")))},
        {"an accepted file has \"data\"", Reading,
         [&](TestPack& p) {
             withFile(bible, "{}")(p);
             // The file just added is the first in the list, as a valid pack starts with no
             // optional files, hence index 0. The edit removes its "data" and leaves the accepted
             // path in place.
             p.edits.append(
                 {{QStringLiteral("files"), QStringLiteral("0"), QStringLiteral("data")}, std::nullopt});
         }},
        {"an accepted file's digest is lower case", Reading,
         withFile(bible, "{}", [](TestPack::File& f) { f.sha256 = f.sha256.toUpper(); })},
        {"an accepted file's digest matches", Reading,
         withFile(bible, "{}", [](TestPack::File& f) { f.sha256 = sha256Hex("{ }"); })},
        {"an accepted file is not empty", Reading, withFile(bible, "")},
        {"an accepted file is a JSON object, not an array", Reading, withFile(bible, "[]")},
        {"an accepted file is a JSON object, not a string", Reading, withFile(bible, "\"text\"")},
        {"an accepted file is JSON", Reading, withFile(bible, "{\"a\":}")},
        {"each optional name once", Reading,
         [&](TestPack& p) {
             // The two entries differ in content and each is correct on its own, so the refusal
             // comes from the repeated name and not from equal bytes or a bad digest.
             withFile(bible, "{}")(p);
             withFile(bible, "{\"again\":1}")(p);
         }},

        {"base \"version\" is 1", Installing, [](TestPack& p) { p.baseVersion = 2; }},
        {"no fewer than 14 bindings", Installing, [](TestPack& p) { p.bindings.removeLast(); }},
        {"no more than 14 bindings", Installing, [](TestPack& p) { p.bindings.append(p.bindings.first()); }},
        {"a program's bindings use its own paths", Installing,
         [](TestPack& p) {
             auto& b = p.bindings.last();  // Vellumark's "BibleKoreanRevised.json"
             b.path = QStringLiteral("Resources/SermonData/BibleKRV.json");
         }},
        {"paths match exactly", Installing,
         [](TestPack& p) { p.bindings.last().path = QStringLiteral("biblekoreanrevised.json"); }},
        {"every blob is bound", Installing,
         [](TestPack& p) { p.blobs.append(TestPack::blob("{\"spare\":1}")); }},
        {"every binding has its blob", Installing,
         [](TestPack& p) { p.bindings.last().sha256 = sha256Hex("{\"elsewhere\":1}"); }},
        {"at least one blob", Installing, [](TestPack& p) { p.blobs.clear(); }},
        {"at most 14 blobs", Installing,
         [](TestPack& p) {
             // Fifteen distinct blobs, every one bound.
             for (int i = 0; p.blobs.size() < 15; ++i)
                 p.blobs.append(TestPack::blob(QByteArray("{\"n\":") + QByteArray::number(i) + "}"));
             for (int i = 0; i < p.bindings.size(); ++i) p.bindings[i].sha256 = p.blobs[i].sha256;
         }},
        {"blob digests are distinct", Installing, [](TestPack& p) { p.blobs.append(p.blobs.first()); }},
        {"a blob's digest is lower case", Installing,
         [](TestPack& p) {
             // Taken before anything changes, because the loop below still compares against the
             // original lower-case digest.
             const QString upper = p.blobs[0].sha256.toUpper();
             for (auto& b : p.bindings) {
                 // Bindings are changed before the blob. In the reverse order no binding would
                 // match any more, and the pack would fail for a missing blob instead of for the
                 // case of its digest.
                 if (b.sha256 == p.blobs[0].sha256)
                     b.sha256 = upper;
             }
             p.blobs[0].sha256 = upper;
         }},
        {"a blob's digest matches its data", Installing,
         [](TestPack& p) { p.blobs[0].data = "{\"changed\":1}"; }},
        {"a blob is not empty", Installing, [](TestPack& p) { p.replaceBlob(0, TestPack::blob("")); }},
        {"a blob is a JSON object", Installing,
         [](TestPack& p) { p.replaceBlob(1, TestPack::blob("[1,2]")); }},
        {"a blob is JSON", Installing, [](TestPack& p) { p.replaceBlob(1, TestPack::blob("{nope}")); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Built afresh for each case, so one case's damage can't hide or cause another's refusal.
        TestPack pack = TestPack::valid();
        c.breakIt(pack);
        const QString file = writePack(pack);

        const auto read = Pack::read(file);
        if (c.stage == Reading) {
            ASSERT_FALSE(read);
            EXPECT_TRUE(isInvalid(read.error()));
        } else {
            ASSERT_TRUE(read);
            // Writes to a folder of its own, bypassing the installer, to show that the check
            // belongs to the write step. The folder must not exist afterwards: a refusal leaves no
            // partial output.
            const auto written = read->write(OrvelBaseResourceApp::pages, path(QStringLiteral("direct")));
            ASSERT_FALSE(written);
            EXPECT_TRUE(isInvalid(written.error()));
            EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("direct"))));
        }
        // Run for both stages, since an installation has to refuse a fault whether it is found on
        // reading or on writing.
        const auto installed = Pack::install(file, OrvelBaseResourceApp::pages, root());
        ASSERT_FALSE(installed);
        EXPECT_TRUE(isInvalid(installed.error()));
        EXPECT_EQ(activeFolder(), previous);
        // Compares names and bytes of the whole root, so an abandoned new folder or temporary file
        // would be noticed as well as damage to the old installation.
        EXPECT_EQ(tree(root()), before);
    }
}

TEST_F(BasePackTest, ChecksThePackFileItself) {
    const QString valid = writePack(TestPack::valid());
    ASSERT_TRUE(Pack::read(valid));

    const auto missing = Pack::read(path(QStringLiteral("missing.plist")));
    ASSERT_FALSE(missing);
    // A file that isn't there says nothing about the pack's contents, so it must be reported
    // differently from a damaged one.
    EXPECT_FALSE(isInvalid(missing.error()));  // the file system's own error
    EXPECT_TRUE(missing.error().is<PlatformError>());

    writeFile(path(QStringLiteral("empty")), {});
    writeFile(path(QStringLiteral("text")), "not a property list");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The target is the pack that was just read successfully, so being a link is the one thing
    // that can cause this refusal.
    ASSERT_TRUE(QFile::link(valid, path(QStringLiteral("link"))));
    for (const char* refused : {"empty", "text", "folder", "link"}) {
        const auto read = Pack::read(path(QString::fromLatin1(refused)));
        ASSERT_FALSE(read) << refused;
        EXPECT_TRUE(isInvalid(read.error())) << refused;
    }
}

TEST_F(BasePackTest, RefusesAFileOverTheSizeLimit) {
    // A sparse file: the header, a hole, and a valid pack's objects at the end, one byte
    // more than the limit in all. It is refused before it is read.
    test::BinaryPlistBuilder builder(4);
    const quint64 top = builder.add(TestPack::valid().archive());
    // The gap depends on the tail's length, while the tail is built from the gap. A first build
    // with a provisional gap supplies the length, and the assertion after the second build
    // confirms that it did not change.
    const qint64 tailSize = builder.build(top, 400'000'000).size();
    // The 8 is the length of the "bplist00" header. Header, gap and tail then add up to the limit
    // plus one: 8 + gap + tailSize = kMaximumFileBytes + 1.
    const qint64 gap = Pack::kMaximumFileBytes + 1 - 8 - tailSize;
    const QByteArray tail = builder.build(top, gap);
    ASSERT_EQ(tail.size(), tailSize);

    const QString over = path(QStringLiteral("over.plist"));
    const int fd = ::open(QFile::encodeName(over).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "bplist00", 8), 8);
    // Seeking past the end leaves a hole without writing it. The position after the header is 8,
    // so the new one must be 8 + gap.
    ASSERT_EQ(::lseek(fd, gap, SEEK_CUR), 8 + gap);
    ASSERT_EQ(::write(fd, tail.constData(), tail.size()), tail.size());
    ::close(fd);
    ASSERT_EQ(QFileInfo(over).size(), Pack::kMaximumFileBytes + 1);

    const auto read = Pack::read(over);
    ASSERT_FALSE(read);
    EXPECT_TRUE(isInvalid(read.error()));
}

// Large files of one size share one buffer here, so that the packs stay small: their entries
// refer to one data object, and the reader still counts each entry's bytes. These packs are
// checked in memory, as the reader does after reading the file.
TEST_F(BasePackTest, LimitsTheSizesOfOptionalFiles) {
    // Keyed by size and stored without a path, since the name is filled in for each use.
    QMap<qint64, TestPack::File> prototypes;
    const auto file = [&](const QString& name, qint64 size) {
        if (!prototypes.contains(size))
            prototypes.insert(size, TestPack::optionalFile({}, TestPack::jsonObject(size)));
        // Copying shares the QByteArray buffer implicitly, and changing the path afterwards
        // doesn't detach it. Four 16 MiB files therefore cost the memory of one.
        TestPack::File f = prototypes.value(size);
        f.path = QStringLiteral("SermonData/%1.json").arg(name);
        return f;
    };
    struct Case {
        const char* what;
        QList<qint64> sizes;  // of the accepted files, in order
        bool accepted;
    };
    // The totals work out as 4 × 16 + 8 = 72 MiB. In the last case no single file exceeds 16 MiB,
    // so the extra byte can only break the combined limit.
    const Case cases[] = {
        {"files of exactly 16 MiB, 72 MiB together",
         {16 * kMiB, 16 * kMiB, 16 * kMiB, 16 * kMiB, 8 * kMiB},
         true},
        {"a file a byte over 16 MiB", {16 * kMiB + 1}, false},
        {"files a byte over 72 MiB together",
         {16 * kMiB, 16 * kMiB, 16 * kMiB, 16 * kMiB, 8 * kMiB + 1},
         false},
    };
    // Five different accepted names, enough for the longest case. They have to differ because a
    // repeated optional name is refused whatever its size.
    const QStringList names{QStringLiteral("Bible"), QStringLiteral("BibleNew"), QStringLiteral("BibleNIV"),
                            QStringLiteral("BibleKJV"), QStringLiteral("BibleNLT")};
    for (const Case& c : cases) {
        TestPack pack = TestPack::valid();
        for (qsizetype i = 0; i < c.sizes.size(); ++i) pack.files.append(file(names[i], c.sizes[i]));
        // An ignored file counts towards nothing.
        pack.files.append(file(QStringLiteral("Extra"), 1024));
        const auto read = Pack::decode(pack.binary());
        EXPECT_EQ(read.has_value(), c.accepted) << c.what;
        if (!read) {
            EXPECT_TRUE(isInvalid(read.error())) << c.what;
        }
    }
}

TEST_F(BasePackTest, LimitsTheSizesOfBlobs) {
    // Blobs 5 to 7 hold files only the sibling installs, so checking them writes nothing big.
    const TestPack pack = TestPack::valid();
    // Sums the blobs that stay as they are, leaving out 5, 6 and 7, which the cases replace. Their
    // bytes count towards the combined limit too.
    qint64 others = 0;
    for (qsizetype i = 0; i < pack.blobs.size(); ++i)
        others += i >= 5 && i <= 7 ? 0 : pack.blobs[i].data.size();
    // The second argument differs between the large blobs so that their contents and digests
    // differ; a repeated digest would be refused before size mattered.
    const auto first = TestPack::blob(TestPack::jsonObject(16 * kMiB, 1));
    const auto second = TestPack::blob(TestPack::jsonObject(16 * kMiB, 2));
    // What is left for the third blob: 48 − 16 − 16 = 16 MiB, less the bytes of the untouched
    // blobs. It stays below the single-blob limit, even with one byte added, as long as those
    // blobs hold more than that.
    const qint64 rest = 48 * kMiB - 32 * kMiB - others;
    struct Case {
        const char* what;
        QList<OrvelBaseResourcePack::Blob> blobs;  // for blobs 5, 6, 7
        bool accepted;
    };
    const Case cases[] = {
        {"blobs of exactly 16 MiB, 48 MiB together",
         {first, second, TestPack::blob(TestPack::jsonObject(rest, 3))},
         true},
        {"blobs a byte over 48 MiB together",
         {first, second, TestPack::blob(TestPack::jsonObject(rest + 1, 3))},
         false},
        {"a blob a byte over 16 MiB", {TestPack::blob(TestPack::jsonObject(16 * kMiB + 1))}, false},
    };
    for (const Case& c : cases) {
        TestPack broken = pack;
        // Replacing a blob also keeps its bindings in step, otherwise the accepted case would
        // fail. The case with one blob changes number 5 alone, so its total stays far below 48
        // MiB.
        for (qsizetype i = 0; i < c.blobs.size(); ++i) broken.replaceBlob(5 + i, c.blobs[i]);
        const auto read = Pack::decode(broken.binary());
        // Blob sizes are not judged when decoding, so even the oversized packs must get this far;
        // the refusal belongs to the write.
        ASSERT_TRUE(read) << c.what;
        // The distance from the start of the table is the case's index, giving each its own
        // destination: out-0, out-1, out-2. This needs the loop variable to be a reference into
        // the array.
        const auto written =
            read->write(OrvelBaseResourceApp::pages, path(QStringLiteral("out-%1").arg(&c - cases)));
        EXPECT_EQ(written.has_value(), c.accepted) << c.what;
        if (!written) {
            EXPECT_TRUE(isInvalid(written.error())) << c.what;
        }
    }
}

TEST_F(BasePackTest, InstallsTheFilesOfOneProgram) {
    TestPack pack = TestPack::valid();
    // The order matters: these two entries line up with the names in the first case's list, which
    // is used below to find their data.
    pack.files.append(TestPack::optionalFile(QStringLiteral("SermonData/Bible.json"), "{\"b\":1}"));
    pack.files.append(TestPack::optionalFile(QStringLiteral("SermonData/BibleNIV.json"), "{\"niv\":1}"));

    struct Case {
        OrvelBaseResourceApp app;
        QStringList optional;
    };
    for (const Case& c :
         {Case{OrvelBaseResourceApp::pages, {QStringLiteral("Bible"), QStringLiteral("BibleNIV")}},
          Case{OrvelBaseResourceApp::brackenfold, {}}}) {
        SCOPED_TRACE(rawValue(c.app).toStdString());
        const QString root = path(QStringLiteral("roots/") + rawValue(c.app) + QStringLiteral("/BasePack"));
        ASSERT_TRUE(Pack::install(writePack(pack), c.app, root));
        EXPECT_EQ(modeOf(root), 0700u);

        const QByteArray pointer = contents(QDir(root).filePath(QStringLiteral("active")));
        // Exactly the text of a UUID, with no line end, because a pointer of 37 bytes is not
        // accepted when read back.
        ASSERT_EQ(pointer.size(), 36);
        // Parsing and formatting again must give the same bytes, which shows that the pointer is
        // written in the canonical spelling, letter case included.
        EXPECT_EQ(uuidString(parseUuid(QString::fromLatin1(pointer)).value()).toLatin1(), pointer);
        const QString folder = Pack::activeDirectory(root).value();
        EXPECT_EQ(folder, QDir(root).filePath(QString::fromLatin1(pointer)));
        EXPECT_EQ(modeOf(folder), 0700u);

        QMap<QString, QByteArray> expected;
        // Installed files lie flat in the folder under their short names, whatever path the pack's
        // binding gives them.
        for (const auto& [name, resourcePath] : TestPack::resources(c.app)) {
            expected.insert(name + QStringLiteral(".json"), TestPack::contentOf(c.app, resourcePath));
        }
        for (const QString& name : c.optional) {
            // The name's position in the list is also the position in pack.files: "Bible" is 0 and
            // "BibleNIV" is 1.
            expected.insert(name + QStringLiteral(".json"), pack.files[c.optional.indexOf(name)].data);
        }
        // Equality of the whole tree also rules out extras, so the second program must not receive
        // the optional files although the pack contains them.
        EXPECT_EQ(tree(folder), expected);
    }
}

TEST_F(BasePackTest, ASecondInstallationReplacesTheFirst) {
    ASSERT_TRUE(install(TestPack::valid()));
    const QString first = activeFolder();
    ASSERT_TRUE(install(TestPack::valid()));
    const QString second = activeFolder();
    // Even an identical pack goes into a new folder; the existing one is not reused.
    EXPECT_NE(second, first);
    // The folder name changes with each installation, so the list is sorted to match the listing's
    // order. Anything besides the pointer and the new folder, such as the old installation, fails
    // the comparison.
    QStringList expected{QStringLiteral("active"), QFileInfo(second).fileName()};
    expected.sort();
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              expected);
}

// The previous folder is removed with everything in it and the pointer is replaced, but
// never through a link put in their place: that could reach anything outside the root.
TEST_F(BasePackTest, NeverRemovesOrWritesThroughALink) {
    ASSERT_TRUE(install(TestPack::valid()));
    const QString previous = activeFolder();
    const QString outside = path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().rename(previous, outside));
    // The pointer now leads to a link with the old folder's name. Removing the previous
    // installation through it would empty the folder outside.
    ASSERT_TRUE(QFile::link(outside, previous));
    const auto kept = tree(outside);
    ASSERT_EQ(kept.size(), 6);

    ASSERT_TRUE(install(TestPack::valid()));
    EXPECT_NE(activeFolder(), previous);
    EXPECT_EQ(tree(outside), kept);

    const QString active = QDir(root()).filePath(QStringLiteral("active"));
    const QString note = path(QStringLiteral("note"));
    writeFile(note, "keep me");
    ASSERT_TRUE(QFile::remove(active));
    // Opening "active" for writing would now follow the link and overwrite the note. The
    // installation must replace the link itself, so that afterwards a regular file stands there.
    ASSERT_TRUE(QFile::link(note, active));
    ASSERT_TRUE(install(TestPack::valid()));
    EXPECT_EQ(contents(note), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(active).isSymLink());
    EXPECT_TRUE(activeFolder().size() > 0);
}

namespace {
// Makes writes beyond `bytes` fail with EFBIG for as long as it lives: a disk that fills
// up in the middle of an installation.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, because SIGXFSZ ends the process by
    // default; once ignored, the write fails with an error instead. Both settings are
    // process-wide, so an instance should live no longer than the call under test.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Changes the soft limit and keeps the hard one, which lets an unprivileged process raise
        // the limit again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse. Restoring the handler first would leave a moment in which an
    // oversized write could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};
}  // namespace

TEST_F(BasePackTest, AFailureMidwayLeavesThePreviousPackActive) {
    ASSERT_TRUE(install(TestPack::valid()));
    const QString previous = activeFolder();
    const auto before = tree(root());

    // Writing this program's second file, "Hymns.json", fails after the first was written.
    TestPack large = TestPack::valid();
    const QByteArray hymns = TestPack::contentOf(OrvelBaseResourceApp::pages, QStringLiteral("Hymns.json"));
    // Looks the blob up by its content, so the test doesn't depend on the order in which the valid
    // pack lists its blobs.
    const auto hymnsBlob = std::find_if(large.blobs.cbegin(), large.blobs.cend(),
                                        [&](const auto& b) { return b.data == hymns; });
    ASSERT_NE(hymnsBlob, large.blobs.cend());
    large.replaceBlob(hymnsBlob - large.blobs.cbegin(), TestPack::blob(TestPack::jsonObject(64 * 1024)));
    const QString largeFile = writePack(large, QStringLiteral("large.plist"));
    // All files of this pack are two bytes, so only replacing the 36-byte pointer fails.
    TestPack tiny = TestPack::valid();
    // One blob shared by all bindings is still a valid pack: the blob is bound, and each binding
    // finds its digest.
    tiny.blobs = {TestPack::blob("{}")};
    for (auto& b : tiny.bindings) b.sha256 = tiny.blobs[0].sha256;
    // Both packs are written to disk before a limit applies, as the limit would hit these files
    // too.
    const QString tinyFile = writePack(tiny, QStringLiteral("tiny.plist"));

    // With 4096 bytes the 64 KiB file can't be completed. With 16 bytes the two-byte files fit,
    // and the 36-byte pointer does not.
    for (const auto& [file, limitBytes] : {std::pair{largeFile, 4096}, std::pair{tinyFile, 16}}) {
        SCOPED_TRACE(file.toStdString());
        VoidResult installed;
        {
            // The inner block ends the limit before the checks run, so the limit covers the
            // installation alone.
            FileSizeLimit limit(limitBytes);
            installed = Pack::install(file, OrvelBaseResourceApp::pages, root());
        }
        ASSERT_FALSE(installed);
        // The pack is sound, so the failure must surface as a system error and not as an invalid
        // pack.
        EXPECT_TRUE(installed.error().is<PlatformError>());
        EXPECT_EQ(activeFolder(), previous);
        EXPECT_EQ(tree(root()), before);
    }
    // The same file installs once the limit is gone, which shows that the limit, not the pack,
    // caused the failure above.
    ASSERT_TRUE(Pack::install(tinyFile, OrvelBaseResourceApp::pages, root()));
}

TEST_F(BasePackTest, ARootThatIsALinkIsRefusedBeforeAnythingIsWritten) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    // The link's parent has to exist before the link can be made, since here the test and not the
    // installer puts something at the root's place.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Support")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), root()));
    const auto installed = install(TestPack::valid());
    ASSERT_FALSE(installed);
    EXPECT_TRUE(isInvalid(installed.error()));
    EXPECT_TRUE(tree(path(QStringLiteral("elsewhere"))).isEmpty());
}

TEST_F(BasePackTest, TrustsOnlyAWellFormedPointer) {
    const QString uuid = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    const QString active = QDir(root()).filePath(QStringLiteral("active"));
    struct Case {
        const char* what;
        std::function<void()> make;
        bool trusted;
    };
    // The bytes are copied into the closure because the parameter is gone by the time it runs; the
    // path is captured by reference and outlives the table.
    const auto pointer = [&](const QByteArray& bytes) { return [&, bytes] { writeFile(active, bytes); }; };
    // Several refused pointers are 36 bytes long, so length alone can't decide. The one without
    // hyphens, for example, has 32 digits and 4 spaces. The nil UUID counts as well formed.
    const Case cases[] = {
        {"an upper-case UUID", pointer(uuid.toLatin1()), true},
        {"the nil UUID", pointer("00000000-0000-0000-0000-000000000000"), true},
        {"a UUID and a line end (37 bytes)", pointer(uuid.toLatin1() + '\n'), false},
        {"a lower-case UUID", pointer(uuid.toLower().toLatin1()), false},
        {"35 bytes", pointer(uuid.toLatin1().chopped(1)), false},
        {"36 bytes that are no UUID", pointer(QByteArray(36, 'A')), false},
        {"a UUID without hyphens, padded", pointer(uuid.toLatin1().replace("-", "") + "    "), false},
        {"36 bytes that are not UTF-8", pointer(QByteArray(36, '\xff')), false},
        {"no pointer", [] {}, false},
        {"a folder named active", [&] { QDir().mkpath(active); }, false},
        {"a link to a good pointer",
         [&] {
             writeFile(path(QStringLiteral("pointer")), uuid.toLatin1());
             QFile::link(path(QStringLiteral("pointer")), active);
         },
         false},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left, which may be a file, a folder or a link called
        // "active", then recreates the empty root that the next case writes into.
        QDir(root()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root()));
        c.make();
        const auto found = Pack::activeDirectory(root());
        EXPECT_EQ(found.has_value(), c.trusted) << c.what;
        if (found) {
            EXPECT_EQ(QFileInfo(*found).fileName(), QString::fromLatin1(contents(active))) << c.what;
        }
    }

    // A pointer to a folder that does not exist still names it; nothing is found in it.
    QDir(root()).removeRecursively();
    QDir().mkpath(root());
    writeFile(active, uuid.toLatin1());
    // Finding the active folder depends on the pointer's form, not on the folder being there, so
    // the lookup in it has to cope with a missing folder.
    const QString folder = Pack::activeDirectory(root()).value();
    EXPECT_EQ(folder, QDir(root()).filePath(uuid));
    EXPECT_FALSE(Pack::resourceURL(QStringLiteral("Hymns"), OrvelBaseResourceApp::pages, folder));
}

TEST_F(BasePackTest, FindsOnlyTheProgramsOwnRegularFiles) {
    // The lookup takes the installation folder directly, so neither a pointer nor a UUID name is
    // needed here.
    const QString folder = path(QStringLiteral("installation"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"Hymns", "Bible", "BibleKRV", "calendar-2026"}) {
        writeFile(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".json")), "{}");
    }
    // The target is a regular file in the same folder, and "ResponsiveReadings" is refused solely
    // because the entry is a link.
    ASSERT_TRUE(QFile::link(QDir(folder).filePath(QStringLiteral("Hymns.json")),
                            QDir(folder).filePath(QStringLiteral("ResponsiveReadings.json"))));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("integrity.json")));
    ASSERT_TRUE(QFile::link(folder, path(QStringLiteral("linked-installation"))));

    const auto pages = OrvelBaseResourceApp::pages, brackenfold = OrvelBaseResourceApp::brackenfold;
    struct Case {
        const char* name;
        OrvelBaseResourceApp app;
        const char* folder;
        bool found;
    };
    // Refusals come from three sides: the name isn't one of the program's own, the entry isn't a
    // regular file, or the folder is missing or a link. "../installation/Hymns" would reach an
    // existing file if simply joined to the folder, so it shows that the name itself is checked.
    const Case cases[] = {
        {"Hymns", pages, "installation", true},
        {"Hymns", brackenfold, "installation", true},
        {"calendar-2026", pages, "installation", true},
        {"Bible", pages, "installation", true},  // an optional Bible of this program
        {"Bible", brackenfold, "installation", false},
        {"BibleKRV", pages, "installation", false},  // the sibling's only
        {"BibleKRV", brackenfold, "installation", true},
        {"BibleKoreanRevised", pages, "installation", false},  // not installed
        {"ResponsiveReadings", pages, "installation", false},  // a link
        {"integrity", pages, "installation", false},           // a folder
        {"Hymns.json", pages, "installation", false},
        {"../installation/Hymns", pages, "installation", false},
        {"Hymns", pages, "linked-installation", false},
        {"Hymns", pages, "missing", false},
    };
    for (const Case& c : cases) {
        // The files for both programs lie in one folder, so differing answers for the same name,
        // as with "Bible", come from the program passed in and not from the disk.
        const auto found =
            Pack::resourceURL(QString::fromLatin1(c.name), c.app, path(QString::fromLatin1(c.folder)));
        EXPECT_EQ(found.has_value(), c.found)
            << c.name << " in " << c.folder << " for " << rawValue(c.app).toStdString();
        if (found) {
            EXPECT_EQ(*found, QDir(folder).filePath(QString::fromLatin1(c.name) + QStringLiteral(".json")));
        }
    }
}
