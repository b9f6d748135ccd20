/*
 * Pins down the library file format from both sides: which libraries are accepted, the exact text
 * written, what can be read back and which message a refusal gives. TemplateLibraryCodec is the
 * yardstick for two quicker paths. TemplateLibraryEncoder, which reuses folder texts between
 * saves, has to give the bytes and verdicts of a whole encoding, and TemplateLibraryQuickReader
 * has to agree with decodeGenerally() on the files it takes. Many tests are tables in which an
 * empty expected text means success. The helpers at the top build libraries that lie exactly on a
 * limit or just past it, so their byte counts must stay exact.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <functional>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryQuickReader.h"
#include "platform/core/Encoding.h"
#include "tests/Vellumark/templates/TemplateTestSupport.h"

using namespace vm;
using namespace vm::test;

namespace {

// Refusals are compared as whole texts, so a change of wording in the library rules has to be
// repeated in these constants.
const QString kFolders = QStringLiteral("라이브러리는 1~1,000개의 폴더를 포함해야 합니다.");
const QString kName = QStringLiteral("폴더와 템플릿 이름은 1~240자여야 합니다.");
const QString kFolderDuplicate =
    QStringLiteral("폴더의 ID 또는 이름이 중복됩니다. 원본 백업을 확인해 주세요.");
const QString kTemplateCount = QStringLiteral("템플릿은 최대 10,000개까지 지원합니다.");
const QString kContentTotal = QStringLiteral("라이브러리 내용이 64 MB를 초과합니다.");
const QString kTemplateDuplicate = QStringLiteral("템플릿 ID가 중복됩니다. 원본 백업을 확인해 주세요.");
// One message covers the preview, the number of items and the date, so a case expecting it must be
// faulty in just one of the three to prove anything.
const QString kTemplateFields = QStringLiteral("템플릿의 미리보기, 항목 수 또는 날짜가 올바르지 않습니다.");
const QString kTooManyTypes = QStringLiteral("템플릿의 서식 종류가 너무 많습니다.");
const QString kTypeData = QStringLiteral("템플릿의 서식 데이터가 올바르지 않거나 16 MB를 초과합니다.");
const QString kDataTotal = QStringLiteral("라이브러리 서식 데이터가 64 MB를 초과합니다.");
// Covers a version that is absent, not a number, fractional or too large for an integer. A
// readable whole number other than 1 gets a different message, which names it.
const QString kVersion = QStringLiteral("백업 형식 버전이 없거나 올바르지 않습니다.");

constexpr qint64 kMiB = 1024 * 1024;

QString repeated(const QString& unit, qsizetype count) {
    return unit.repeated(count);
}

// The folder takes identifier 1 and templates put into it start at 10, because folders and
// templates may not share an identifier. Its name "F" counts as one byte in the content totals.
QList<TemplateFolder> oneFolder(QList<SavedTemplate> templates) {
    return {makeFolder(1, QStringLiteral("F"), templates)};
}

// Names and identifiers both run with `i`, so no duplicate can fail before the folder count does.
QList<TemplateFolder> foldersNamed(int count) {
    QList<TemplateFolder> folders;
    for (int i = 0; i < count; ++i) folders.append(makeFolder(i + 1, QString::number(i)));
    return folders;
}

// `count` templates spread over four folders; the last folder also holds `extra`.
QList<TemplateFolder> templatesOverFolders(int count, QList<SavedTemplate> extra = {}) {
    QList<TemplateFolder> folders;
    // Folder identifiers start at 900000 to stay clear of the template identifiers, which run from
    // 1 to `count`.
    for (int f = 0; f < 4; ++f) folders.append(makeFolder(900000 + f, QStringLiteral("폴더 %1").arg(f)));
    for (int i = 0; i < count; ++i) folders[i % 4].templates.append(makeTemplate(i + 1, QStringLiteral("t")));
    // Added to the last folder so that the total passes the limit there: 10,000 templates give
    // 2,500 to a folder, and one extra makes the fourth folder the one that crosses.
    folders.last().templates.append(extra);
    return folders;
}

SavedTemplate withItems(qsizetype count) {
    return makeTemplate(10, QStringLiteral("T"),
                        QList<StoredPasteboardItem>(count, item(QStringLiteral("public.rtf"), "x")));
}

// The type names have to differ because dataByType is keyed by them; a repeated name would replace
// the earlier entry and the item would stay below the limit.
SavedTemplate withTypes(qsizetype count) {
    StoredPasteboardItem many;
    for (qsizetype i = 0; i < count; ++i) many.dataByType.insert(QStringLiteral("type.%1").arg(i), "x");
    return makeTemplate(10, QStringLiteral("T"), {many});
}

// Large values are views of one buffer each, so the limit tests touch little memory.
QByteArray bytesOf(qint64 size) {
    // fromRawData() neither copies nor owns, so the buffer is static and outlives the views. It is
    // one byte longer than the 16 MiB limit, the largest size asked for here; a greater `size`
    // would read past its end.
    static const QByteArray buffer(16 * kMiB + 1, 'd');
    return QByteArray::fromRawData(buffer.constData(), size);
}
QString textOf(qint64 size) {
    // An ASCII letter takes one UTF-8 byte, so a length in characters is also the length in bytes
    // that the preview limit counts.
    static const QString buffer(2 * kMiB + 1, QLatin1Char('p'));
    return QString::fromRawData(buffer.constData(), size);
}

// One folder "F" and template "T" (two name bytes) whose data types hold `dataBytes` in all.
QList<TemplateFolder> dataTotalling(qint64 dataBytes) {
    StoredPasteboardItem i;
    int n = 0;
    // Splits the data into types of at most 16 MiB, the limit for one type. For 64 MiB - 2 the
    // loop stores three full types and leaves 16 MiB - 2 for the insert after it; because the
    // comparison is strict, exactly 16 MiB stays a single type.
    for (; dataBytes > 16 * kMiB; dataBytes -= 16 * kMiB)
        i.dataByType.insert(QStringLiteral("t%1").arg(n++), bytesOf(16 * kMiB));
    i.dataByType.insert(QStringLiteral("t%1").arg(n), bytesOf(dataBytes));
    // The preview is empty so that the two one-byte names are the only addition to the data. That
    // is why the table puts the bound at 64 MiB - 2 and the first failure at 64 MiB - 1.
    return oneFolder({makeTemplate(10, QStringLiteral("T"), {i}, QString())});
}

// Names and previews totalling `bytes` UTF-8 bytes: 2 MiB previews under one-byte names.
QList<TemplateFolder> contentTotalling(qint64 bytes) {
    QList<SavedTemplate> templates;
    qint64 left = bytes - 1;  // the folder's name
    for (int i = 0; left > 0; ++i) {
        // One byte is held back for the template's own name, so `left` reaches exactly zero. For
        // 64 MiB, 31 templates take 2 MiB + 1 bytes each, and the last has a preview of 2 MiB - 33
        // bytes and its name.
        const qint64 preview = std::min<qint64>(left - 1, 2 * kMiB);
        templates.append(makeTemplate(i + 10, QStringLiteral("T"), {}, textOf(preview)));
        left -= preview + 1;
    }
    return oneFolder(templates);
}

// The library is a function and not a value, so a large one exists only while its case runs.
struct LimitCase {
    const char* label;
    std::function<QList<TemplateFolder>()> folders;
    QString expected;  // empty: valid
};

}  // namespace

TEST(TemplateLibraryCodec, EachLimitHoldsAtItsBoundAndFailsOnePast) {
    // Each syllable is one character but three UTF-8 bytes, 720 in all, so passing at 240 shows
    // that names are measured in characters.
    const QString hangul240 = repeated(QStringLiteral("가"), 240);
    // Cases come in pairs around a bound, with counts worked out in UTF-8 bytes. A preview of
    // 699,051 syllables at three bytes is 2,097,153 bytes, one over 2 MiB, while 524,288 emoji at
    // four bytes are exactly 2 MiB. Lone halves at three bytes pass with 699,050, which is
    // 2,097,150. The failing type identifier has 1,023 letters and a two-byte "é": 1,024
    // characters, but 1,025 bytes.
    const LimitCase cases[] = {
        {"no folders", [] { return QList<TemplateFolder>{}; }, kFolders},
        {"1,000 folders", [] { return foldersNamed(1000); }, {}},
        {"1,001 folders", [] { return foldersNamed(1001); }, kFolders},
        {"240 syllables", [&] { return QList{makeFolder(1, hangul240)}; }, {}},
        {"241 syllables", [&] { return QList{makeFolder(1, hangul240 + "가")}; }, kName},
        {"240 decomposed syllables are 240 characters",
         [&] { return QList{makeFolder(1, hangul240.normalized(QString::NormalizationForm_D))}; },
         {}},
        {"template name of 241", [&] { return oneFolder({makeTemplate(10, hangul240 + "a")}); }, kName},
        {"white space only", [] { return QList{makeFolder(1, QStringLiteral(" \t\n\u3000"))}; }, kName},
        {"empty template name", [] { return oneFolder({makeTemplate(10, QString())}); }, kName},
        {"10,000 templates", [] { return templatesOverFolders(10000); }, {}},
        // The folder that crosses the limit fails before any of its templates is looked at.
        {"10,001 templates", [] { return templatesOverFolders(10000, {makeTemplate(99999, QString())}); },
         kTemplateCount},
        {"preview of 2 MiB", [] { return oneFolder({makeTemplate(10, "T", {}, textOf(2 * kMiB))}); }, {}},
        {"preview one byte past", [] { return oneFolder({makeTemplate(10, "T", {}, textOf(2 * kMiB + 1))}); },
         kTemplateFields},
        {"preview counted in UTF-8",
         [] { return oneFolder({makeTemplate(10, "T", {}, repeated(QStringLiteral("가"), 699051))}); },
         kTemplateFields},
        {"preview of 2 MiB in whole surrogate pairs, four bytes each",
         [] { return oneFolder({makeTemplate(10, "T", {}, repeated(QStringLiteral("😀"), 524288))}); }, {}},
        {"one pair past", [] { return oneFolder({makeTemplate(10, "T", {}, repeated(QStringLiteral("😀"), 524289))}); },
         kTemplateFields},
        {"lone halves counted three bytes each, as written",
         [] { return oneFolder({makeTemplate(10, "T", {}, QString(699050, QChar(0xD800)))}); }, {}},
        {"one half past", [] { return oneFolder({makeTemplate(10, "T", {}, QString(699051, QChar(0xD800)))}); },
         kTemplateFields},
        {"1,000 items", [] { return oneFolder({withItems(1000)}); }, {}},
        {"1,001 items", [] { return oneFolder({withItems(1001)}); }, kTemplateFields},
        {"invalid date",
         [] {
             auto t = makeTemplate(10, "T");
             // A default-constructed QDateTime is invalid, so this reaches the date rule with no
             // other field at fault.
             t.createdAt = QDateTime();
             return oneFolder({t});
         },
         kTemplateFields},
        {"year the file cannot hold",
         [] {
             auto t = makeTemplate(10, "T");
             // The first moment whose year needs five digits, which the four-digit year of the
             // written date has no room for.
             t.createdAt = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
             return oneFolder({t});
         },
         kTemplateFields},
        {"100 types", [] { return oneFolder({withTypes(100)}); }, {}},
        {"101 types", [] { return oneFolder({withTypes(101)}); }, kTooManyTypes},
        {"empty type identifier", [] { return oneFolder({makeTemplate(10, "T", {item(QString(), "x")})}); },
         kTypeData},
        {"type identifier of 1,024 bytes",
         [] { return oneFolder({makeTemplate(10, "T", {item(QString(1024, 'u'), "x")})}); },
         {}},
        {"type identifier of 1,025 bytes",
         [] { return oneFolder({makeTemplate(10, "T", {item(QString(1023, 'u') + "é", "x")})}); }, kTypeData},
        {"16 MiB of one type", [] { return dataTotalling(16 * kMiB); }, {}},
        {"one byte more in one type",
         [] { return oneFolder({makeTemplate(10, "T", {item("public.rtf", bytesOf(16 * kMiB + 1))})}); },
         kTypeData},
        {"data total of exactly 64 MiB", [] { return dataTotalling(64 * kMiB - 2); }, {}},
        {"data total one past", [] { return dataTotalling(64 * kMiB - 1); }, kDataTotal},
        {"names and previews of exactly 64 MiB", [] { return contentTotalling(64 * kMiB); }, {}},
        {"names and previews one past", [] { return contentTotalling(64 * kMiB + 1); }, kContentTotal},
        {"empty folder, template, item, preview and bytes",
         [] {
             // Emptiness is allowed where it loses nothing: a folder without templates, a template
             // without items, an item without types, a blank preview and zero bytes of data. Names
             // and type identifiers are the parts that may not be empty.
             return QList{
                 makeFolder(1, "비어 있음"),
                 makeFolder(2, "F",
                            {makeTemplate(10, "T"), makeTemplate(11, "U", {StoredPasteboardItem{}}, ""),
                             makeTemplate(12, "V", {item("public.rtf", QByteArray())})})};
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = TemplateLibraryCodec::validate(c.folders());
        if (c.expected.isEmpty()) {
            // gtest evaluates the streamed text only when the check fails, so error() is not
            // called on a result that holds a value.
            EXPECT_TRUE(result.has_value()) << result.error().description().toStdString();
        } else {
            ASSERT_FALSE(result.has_value());
            // Compares the whole error and not just its text, so the kind of error has to be right
            // too.
            EXPECT_EQ(result.error(), TemplateLibraryError::invalid(c.expected));
        }
    }
}

TEST(TemplateLibraryCodec, IdentifiersAndFolderNamesMustBeUniqueAndTheFirstFaultWins) {
    const QString composed = QStringLiteral("한글");
    // Folders and templates draw on one set of identifiers, and the message goes by whichever
    // repeats an earlier one. Template 5 followed by folder 5 is a folder duplicate; folder 1
    // holding template 1 is a template duplicate.
    const LimitCase cases[] = {
        {"same folder name",
         [] {
             return QList{makeFolder(1, "내 템플릿"), makeFolder(2, "내 템플릿")};
         },
         kFolderDuplicate},
        {"canonically equivalent names",
         [&] {
             // The second name has the same syllables spelled as separate letters. The code units
             // differ, so a plain string comparison would let both in; names have to be compared
             // in a normalized form.
             return QList{makeFolder(1, composed),
                          makeFolder(2, composed.normalized(QString::NormalizationForm_D))};
         },
         kFolderDuplicate},
        {"trailing space makes another name",
         [] {
             return QList{makeFolder(1, "내 템플릿"), makeFolder(2, "내 템플릿 ")};
         },
         {}},
        {"letter case makes another name",
         [] {
             return QList{makeFolder(1, "Abc"), makeFolder(2, "abc")};
         },
         {}},
        {"same folder identifier",
         [] {
             // The names differ, which leaves the identifier as the only reason for the refusal.
             return QList{makeFolder(1, "A"), makeFolder(1, "B")};
         },
         kFolderDuplicate},
        {"template has its folder's identifier",
         [] { return QList{makeFolder(1, "A", {makeTemplate(1, "T")})}; }, kTemplateDuplicate},
        {"template repeats an earlier folder's template",
         [] {
             return QList{makeFolder(1, "A", {makeTemplate(5, "T")}),
                          makeFolder(2, "B", {makeTemplate(5, "T")})};
         },
         kTemplateDuplicate},
        {"folder repeats an earlier template's identifier",
         [] {
             return QList{makeFolder(1, "A", {makeTemplate(5, "T")}), makeFolder(5, "B")};
         },
         kFolderDuplicate},
        // The identifier is checked before the preview, items and date.
        {"duplicate identifier before an oversized preview",
         [] { return QList{makeFolder(1, "A", {makeTemplate(1, "T", {}, textOf(2 * kMiB + 1))})}; },
         kTemplateDuplicate},
        // A name fault in the first folder is found before a duplicate in the second.
        {"earlier name fault first",
         [] {
             return QList{makeFolder(1, "A", {makeTemplate(5, " ")}), makeFolder(2, "A")};
         },
         kName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = TemplateLibraryCodec::validate(c.folders());
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(result.has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().description(), c.expected);
        }
    }
}

TEST(TemplateLibraryCodec, NamesKeepTheirSpaces) {
    // Outer spaces are neither trimmed nor refused, although a name made of white space alone is.
    // The round trip below shows that writing and reading leave them in place too.
    EXPECT_TRUE(TemplateLibraryCodec::validateName(QStringLiteral(" 주일 예배 ")).has_value());
    const auto bytes = TemplateLibraryCodec::encode({makeFolder(1, " 주일 예배 ")}, fixedDate());
    ASSERT_TRUE(bytes.has_value());
    const auto back = TemplateLibraryCodec::decode(*bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->first().name, QStringLiteral(" 주일 예배 "));
}

TEST(TemplateLibraryCodec, WritesSortedMembersUpperCaseIdentifiersWholeSecondsAndBase64) {
    // 0xABC is 2748, which uuidFor() puts into the last group in decimal digits; that is the
    // number in the text expected below.
    SavedTemplate t = makeTemplate(0xABC, QStringLiteral("주보"), {}, QStringLiteral("본문"));
    // 18:30:00.999 in Seoul is 09:30:00.999 UTC. The expected text ends in 09:30:00Z, so the
    // fraction is cut off and not rounded up to the next second.
    t.createdAt = QDateTime(QDate(2025, 3, 1), QTime(18, 30, 0, 999), QTimeZone("Asia/Seoul"));
    StoredPasteboardItem i;
    // The length is given because the data contains a NUL, where a plain C string would end. FF 00
    // 01 becomes "/wAB", which also fixes the standard base64 alphabet, the one with a slash.
    i.dataByType.insert(QStringLiteral("public.utf8-plain-text"), QByteArray("\xff\x00\x01", 3));
    i.dataByType.insert(QStringLiteral("public.rtf"), QByteArray("{\\rtf1}"));
    t.pasteboardItems = {i};
    // Given in lower case and expected in upper case, which shows that the writer decides the case
    // and not the source of the identifier.
    const QUuid folderID(QStringLiteral("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"));

    const auto bytes =
        TemplateLibraryCodec::encode({TemplateFolder{folderID, QStringLiteral("예배"), {t}}},
                                     QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    ASSERT_TRUE(bytes.has_value());
    // The comparison covers layout as well: four-space indentation, sorted members, Hangul written
    // as itself and a line break after the last brace. Changing any of them changes every saved
    // file.
    EXPECT_EQ(QString::fromUtf8(*bytes), QStringLiteral(R"({
    "exportedAt": "2026-01-02T03:04:05Z",
    "folders": [
        {
            "id": "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D",
            "name": "예배",
            "templates": [
                {
                    "createdAt": "2025-03-01T09:30:00Z",
                    "id": "00000000-0000-4000-8000-000000002748",
                    "name": "주보",
                    "pasteboardItems": [
                        {
                            "dataByType": {
                                "public.rtf": "e1xydGYxfQ==",
                                "public.utf8-plain-text": "/wAB"
                            }
                        }
                    ],
                    "preview": "본문"
                }
            ]
        }
    ],
    "formatVersion": 1
}
)"));
}

TEST(TemplateLibraryCodec, EncodingTwiceDiffersOnlyInTheExportDate) {
    const QList<TemplateFolder> library = {
        makeFolder(1, "A", {makeTemplate(2, "T", {item("public.rtf", "r")})})};
    const auto first = TemplateLibraryCodec::encode(library, fixedDate());
    // An hour later turns the export date from 09:30:00Z into 10:30:00Z, the text patched back
    // below. Once that is undone nothing else may differ, so two saves of one library can be
    // compared byte by byte.
    const auto second = TemplateLibraryCodec::encode(library, fixedDate().addSecs(3600));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    QByteArray patched = *second;
    patched.replace("2025-03-01T10:30:00Z", "2025-03-01T09:30:00Z");
    EXPECT_EQ(patched, *first);
}

TEST(TemplateLibraryCodec, RoundTripKeepsEveryField) {
    StoredPasteboardItem rich;
    rich.dataByType.insert(QStringLiteral("public.rtf"), QByteArray("{\\rtf1 가}"));
    rich.dataByType.insert(QStringLiteral("public.jpeg"), QByteArray(300, '\0'));
    // The preview holds an "e" followed by a combining accent, which must come back as two
    // characters. Names are compared in normalized form, but stored text may not be rewritten that
    // way. The empty item and the empty folder must not vanish either.
    const QList<TemplateFolder> library = {
        makeFolder(1, "주일",
                   {makeTemplate(2, "대표 기도", {rich, StoredPasteboardItem{}}, "😀 e\u0301"),
                    makeTemplate(3, "광고")}),
        makeFolder(4, "빈 폴더"),
    };
    const auto bytes = TemplateLibraryCodec::encode(library);
    ASSERT_TRUE(bytes.has_value());
    const auto back = TemplateLibraryCodec::decode(*bytes);
    ASSERT_TRUE(back.has_value()) << back.error().description().toStdString();
    EXPECT_EQ(*back, library);
}

TEST(TemplateLibraryCodec, AWrittenFileOverTheLimitIsRefusedAlthoughTheContentPasses) {
    // Three types of 16 MiB - 1 bytes make 64 MiB - 4 of base64, and the JSON around it tips the
    // file over; 48.5 MiB make too much base64 alone.
    StoredPasteboardItem nearly;
    for (const char* type : {"a", "b", "c"})
        nearly.dataByType.insert(QString::fromLatin1(type), bytesOf(16 * kMiB - 1));
    // The second library goes over on base64 alone: 48.5 MiB of data grows by a third to about
    // 64.7 MiB.
    const QList<TemplateFolder> libraries[] = {oneFolder({makeTemplate(10, "T", {nearly}, "")}),
                                               dataTotalling(48 * kMiB + kMiB / 2)};
    for (const auto& library : libraries) {
        // The data is below 64 MiB in both libraries, so the content rules pass and the refusal
        // can only come from the size of the finished text.
        ASSERT_TRUE(TemplateLibraryCodec::validate(library).has_value());
        const auto bytes = TemplateLibraryCodec::encode(library);
        ASSERT_FALSE(bytes.has_value());
        EXPECT_EQ(bytes.error().description(),
                  QStringLiteral("라이브러리가 64 MB를 초과합니다. 폴더를 별도로 내보내 보관해 주세요."));
        // The encoder used for saves assembles its text in another way, so it has to enforce the
        // file limit itself and in the same words.
        const auto saved = TemplateLibraryEncoder().encode(library);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().description(), bytes.error().description());
    }
}

// The encoder of the window's saves keeps each folder's text while the folder is unchanged:
// through a run of edits its bytes stay exactly those of a whole encoding, so no kept text
// outlives a change, and every rule is still checked on the whole library.
TEST(TemplateLibraryEncoder, KeptFolderTextsGiveTheBytesOfAWholeEncodingThroughEveryEdit) {
    using Edit = std::function<void(QList<TemplateFolder>&)>;
    // Steps build on one another: each edits the list the previous step left, so their order
    // cannot be changed freely.
    struct Step {
        const char* label;
        Edit edit;
        QString expected;  // empty: encodes
    };
    // The indexes follow the edits. Moving folder 0 to place 2 gives 수요, 빈 폴더, 주일 예배; removing
    // index 1 drops 빈 폴더; the new folder then stands last, behind 수요 and 주일 예배. Taking the first
    // folder's name therefore makes a second 수요, which is refused until the next step gives the
    // name back.
    const Step steps[] = {
        {"the first encoding", [](auto&) {}, {}},
        {"a folder renamed", [](auto& f) { f[0].name = QStringLiteral("주일 예배"); }, {}},
        {"a template's preview changed inside a kept folder",
         [](auto& f) { f[1].templates[0].preview = QStringLiteral("새 미리보기 \"따옴표\"\n줄"); }, {}},
        {"a template's item changed", [](auto& f) { f[1].templates[0].pasteboardItems = {item("public.rtf", "{")}; }, {}},
        {"a template moved between folders", [](auto& f) { f[0].templates.append(f[1].templates.takeFirst()); }, {}},
        {"folders reordered", [](auto& f) { f.move(0, 2); }, {}},
        {"a folder removed", [](auto& f) { f.removeAt(1); }, {}},
        {"a new folder", [](auto& f) { f.append(makeFolder(40, QStringLiteral("새 폴더"))); }, {}},
        {"a kept folder's name taken by the new one",
         [](auto& f) { f.last().name = f.first().name; }, kFolderDuplicate},
        {"the name given back", [](auto& f) { f.last().name = QStringLiteral("새 폴더"); }, {}},
    };
    QList<TemplateFolder> folders = {
        makeFolder(1, "주일", {makeTemplate(2, "인사"), makeTemplate(3, "광고", {item("public.rtf", "r")})}),
        makeFolder(4, "수요", {makeTemplate(5, "기도", {}, QStringLiteral("가나다"))}),
        makeFolder(6, "빈 폴더"),
    };
    // One encoder serves the whole run. A fresh one per step would have no kept texts and could
    // not show a stale one.
    TemplateLibraryEncoder encoder;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        step.edit(folders);
        const auto saved = encoder.encode(folders, fixedDate());
        if (!step.expected.isEmpty()) {
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().description(), step.expected);
            // The list keeps the refused edit, and so does the encoder's history. The next step
            // has to succeed with that same encoder, so a refusal may not spoil the texts it
            // holds.
            continue;
        }
        ASSERT_TRUE(saved.has_value()) << saved.error().description().toStdString();
        // A folder text that outlived its folder's change would show up here as a difference from
        // an encoding made from nothing.
        EXPECT_EQ(saved->bytes(), TemplateLibraryCodec::encode(folders, fixedDate()).value());
        EXPECT_EQ(TemplateLibraryCodec::decode(saved->bytes()).value(), folders);
    }

    // Texts written ahead elsewhere serve as kept texts, and never over a folder changed since.
    TemplateLibraryEncoder ahead;
    const auto written = TemplateLibraryEncoder::writeAhead(folders);
    EXPECT_EQ(written.size(), folders.size());
    // Changes the first folder after its text was written and before that text is adopted. The
    // adopted text lacks 축도, so using it would silently drop the template from the save.
    folders[0].templates.append(makeTemplate(50, "축도"));
    ahead.adopt(written);
    EXPECT_EQ(ahead.encode(folders, fixedDate()).value().bytes(), TemplateLibraryCodec::encode(folders, fixedDate()).value());
}

TEST(TemplateLibraryCodec, TheFormatVersionMustBeTheWholeNumberOne) {
    // Everything a version 1 file needs except the version and the outer braces, so the version is
    // the one thing that varies. It is put in front of these members, and may be left out.
    const QString valid =
        QStringLiteral(
            R"("exportedAt": "2025-03-01T09:30:00Z", "folders": [{"id": "%1", "name": "A", "templates": []}])")
            .arg(uuidString(uuidFor(1)));
    struct Case {
        const char* version;
        QString expected;  // empty: reads
    };
    // A null pointer leaves the member out. 1.0 passes because JSON has one number type and its
    // value is the whole number 1, while 1e300 is whole but beyond any integer type and so counts
    // as malformed.
    const Case cases[] = {
        {nullptr, kVersion},
        {R"("1")", kVersion},
        {"true", kVersion},
        {"1.5", kVersion},
        {"null", kVersion},
        {"1e300", kVersion},
        {"2", QStringLiteral("지원하지 않는 백업 버전입니다 (2). 원본 파일을 보존했습니다.")},
        {"0", QStringLiteral("지원하지 않는 백업 버전입니다 (0). 원본 파일을 보존했습니다.")},
        {"1", {}},
        {"1.0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "missing");
        const QString version =
            c.version ? QStringLiteral(R"("formatVersion": %1, )").arg(QLatin1String(c.version)) : QString();
        const auto result = TemplateLibraryCodec::decode(("{" + version + valid + "}").toUtf8());
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(result.has_value()) << result.error().description().toStdString();
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().description(), c.expected);
            // A version refusal is an error of the library and not of the JSON reader, even when
            // the member has the wrong type.
            EXPECT_TRUE(result.error().is<TemplateLibraryError>());
        }
    }
    const auto two = TemplateLibraryCodec::decode(("{\"formatVersion\": 2, " + valid + "}").toUtf8());
    ASSERT_FALSE(two.has_value());
    // The error carries the number itself, so callers can tell which version was met without
    // parsing the message.
    EXPECT_EQ(*two.error().as<TemplateLibraryError>(), TemplateLibraryError::unsupportedVersion(2));
}

TEST(TemplateLibraryCodec, ReadsTheLegacyFolderListWithItsDefaults) {
    // An early library: a bare list of folders, a template without identifier, preview and date,
    // and an item in the older "data" member.
    const QByteArray legacy = R"([
      {"id": "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", "name": "예전 폴더", "templates": [
        {"name": "옛 템플릿", "pasteboardItems": [{"data": {"public.rtf": "e1xydGYxfQ=="}}]},
        {"name": "널 값", "id": null, "preview": null, "createdAt": null, "pasteboardItems": [], "extra": 5}
      ]}
    ])";
    // Handed in so that the default date can be checked exactly; templates without a date take the
    // time of reading.
    const QDateTime readingTime = QDateTime(QDate(2026, 5, 5), QTime(10, 0), Qt::UTC);
    const auto folders = TemplateLibraryCodec::decode(legacy, readingTime);
    ASSERT_TRUE(folders.has_value()) << folders.error().description().toStdString();
    ASSERT_EQ(folders->size(), 1);
    const TemplateFolder& folder = folders->first();
    EXPECT_EQ(folder.id, QUuid(QStringLiteral("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D")));
    ASSERT_EQ(folder.templates.size(), 2);
    // The first template leaves its optional members out and the second gives them as null, and
    // both must end with the same defaults. The unknown member "extra" in the second is passed
    // over.
    for (const SavedTemplate& t : folder.templates) {
        EXPECT_FALSE(t.id.isNull());
        EXPECT_EQ(t.preview, QStringLiteral("서식 템플릿"));
        EXPECT_EQ(t.createdAt, readingTime);
    }
    // Identifiers are made up one by one. A shared one would fail the library's own uniqueness
    // rule.
    EXPECT_NE(folder.templates[0].id, folder.templates[1].id);
    EXPECT_EQ(folder.templates[0].pasteboardItems.first().dataByType.value(QStringLiteral("public.rtf")),
              QByteArray("{\\rtf1}"));

    const auto rewritten = TemplateLibraryCodec::encode(*folders);
    ASSERT_TRUE(rewritten.has_value());
    // Saving moves old items to the newer member name. The closing quote in the second search
    // matters, since "data" without it would also match "dataByType".
    EXPECT_TRUE(rewritten->contains("\"dataByType\""));
    EXPECT_FALSE(rewritten->contains("\"data\""));
}

TEST(TemplateLibraryCodec, AMemberOfTheWrongFormFailsWithTheReadersError) {
    const QString id = uuidString(uuidFor(1));
    // Wraps the given members in an otherwise valid file, so the member under test is the only
    // fault. Both values go into one arg() call, which keeps a percent sign inside them from being
    // taken for a placeholder.
    const auto library = [&](const QString& templateMembers) {
        return QStringLiteral(R"({"formatVersion": 1, "exportedAt": "2025-03-01T09:30:00Z", "folders": [)"
                              R"({"id": "%1", "name": "A", "templates": [{"name": "T", %2}]}]})")
            .arg(id, templateMembers)
            .toUtf8();
    };
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    // Optional members may be absent but not malformed. The forms are narrower than Qt's own
    // parsers: QUuid would take an identifier in braces, and QDateTime an offset or a fraction of
    // a second. The cases without "pasteboardItems" or with an item that has neither data member
    // show which members are required.
    const Case cases[] = {
        {"not JSON", "{\"formatVersion\": 1,"},
        {"a scalar root", "5"},
        {"preview of the wrong type", library(R"("pasteboardItems": [], "preview": 5)")},
        {"identifier not a UUID", library(R"("pasteboardItems": [], "id": "12345")")},
        {"identifier in braces", library(R"("pasteboardItems": [], "id": "{)" + id + R"(}")")},
        {"fractional seconds", library(R"("pasteboardItems": [], "createdAt": "2025-03-01T09:30:00.5Z")")},
        {"date without time", library(R"("pasteboardItems": [], "createdAt": "2025-03-01")")},
        {"date with an offset",
         library(R"("pasteboardItems": [], "createdAt": "2025-03-01T18:30:00+09:00")")},
        {"impossible date", library(R"("pasteboardItems": [], "createdAt": "2025-02-30T09:30:00Z")")},
        {"base64 with a line break",
         library(R"("pasteboardItems": [{"dataByType": {"public.rtf": "e1xy\ndGYxfQ=="}}])")},
        {"base64 without padding",
         library(R"("pasteboardItems": [{"dataByType": {"public.rtf": "e1xydGYxfQ"}}])")},
        {"item with neither member", library(R"("pasteboardItems": [{}])")},
        {"items missing", library(R"("preview": "p")")},
        {"exportedAt missing", R"({"formatVersion": 1, "folders": []})"},
        {"exportedAt in another form", R"({"formatVersion": 1, "exportedAt": "yesterday", "folders": []})"},
        {"folders not a list",
         R"({"formatVersion": 1, "exportedAt": "2025-03-01T09:30:00Z", "folders": {}})"},
        {"folder without templates", "[{\"id\": \"" + id.toUtf8() + "\", \"name\": \"A\"}]"},
        {"legacy list of non-objects", "[1, 2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = TemplateLibraryCodec::decode(c.bytes);
        ASSERT_FALSE(result.has_value());
        // as() gives null when the error is of another type, so this separates faults of form,
        // found by the reader, from broken library rules.
        const auto* reader = result.error().as<PlatformError>();
        ASSERT_NE(reader, nullptr) << result.error().description().toStdString();
        EXPECT_EQ(reader->domain, QStringLiteral("vm.json"));
    }
}

TEST(TemplateLibraryCodec, OnlyWholeSurrogatePairsAreReadOrWritten) {
    // Half a surrogate pair decodes, but the writer would turn it into "?": "A\uD800" and
    // "A\uDC00" would both be saved as "A?" and the saved file would no longer load.
    const auto file = [](const char* firstFolder, const char* extraMember = "") {
        // The names come from raw string literals, so a backslash and "u" reach the JSON as an
        // escape for the reader and are not turned into a character by the compiler.
        return QStringLiteral(R"([{"id": "%1", "name": "%2", "templates": []%3},
                                 {"id": "%4", "name": "B", "templates": []}])")
            .arg(uuidString(uuidFor(1)), QString::fromLatin1(firstFolder), QString::fromLatin1(extraMember),
                 uuidString(uuidFor(2)))
            .toUtf8();
    };
    struct Case {
        const char* label;
        QByteArray bytes;
        QString name;  // null: refused with the reader's error
    };
    // In the second case the backslash is itself escaped, so "uDC00" is plain text; a search for
    // the letters alone would refuse a good file. The last case has its half in an unknown member,
    // so the check has to cover the whole text and not just the values that are kept.
    const Case cases[] = {
        {"a whole pair", file(R"(A\uD83D\uDE00)"), QStringLiteral("A\U0001F600")},
        {"an escaped backslash before u", file(R"(A\\uDC00)"), QStringLiteral("A\\uDC00")},
        {"a lone low half", file(R"(A\uDC00)"), {}},
        {"a lone high half at the end", file(R"(A\uD800)"), {}},
        {"a high half before a letter", file(R"(\uD800x)"), {}},
        {"a high half before another escape", file(R"(\uD800\n)"), {}},
        {"halves in the wrong order", file(R"(\uDC00\uD800)"), {}},
        {"half a pair in a member nobody reads", file("A", R"(, "note": "\uDBFF")"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = TemplateLibraryCodec::decode(c.bytes);
        // Null and not merely empty marks a refusal, which is what a default QString gives.
        if (c.name.isNull()) {
            ASSERT_FALSE(read.has_value());
            const auto* reader = read.error().as<PlatformError>();
            ASSERT_NE(reader, nullptr) << read.error().description().toStdString();
            EXPECT_EQ(reader->domain, QStringLiteral("vm.json"));
            continue;
        }
        ASSERT_TRUE(read.has_value()) << read.error().description().toStdString();
        EXPECT_EQ(read->first().name, c.name);
        // Accepted names must also survive a save, since a text that loads but cannot be written
        // back would lock the library.
        const auto again = TemplateLibraryCodec::decode(TemplateLibraryCodec::encode(*read).value());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *read);
    }

    // Names typed or pasted meet the name rule, type identifiers the data rule.
    const QString lowHalf(QChar(0xDC00));
    // Written with a substitute character both names would read "A?" and collide. The refusal
    // names the first folder's bad name, before any comparison between the two.
    const QList<TemplateFolder> halves = {makeFolder(1, "A" + QString(QChar(0xD800))),
                                          makeFolder(2, "A" + lowHalf)};
    EXPECT_EQ(TemplateLibraryCodec::encode(halves).error().description(), kName);
    EXPECT_EQ(TemplateLibraryCodec::validateName("T" + lowHalf).error().description(), kName);
    EXPECT_EQ(
        TemplateLibraryCodec::validate(oneFolder({makeTemplate(10, "T" + lowHalf)})).error().description(),
        kName);
    // The rule that fails depends on where the half stands: the same character in a type
    // identifier gives the message about the data and not the one about names.
    EXPECT_EQ(
        TemplateLibraryCodec::validate(oneFolder({makeTemplate(10, "T", {item("public." + lowHalf, "x")})}))
            .error()
            .description(),
        kTypeData);
}

TEST(TemplateLibraryCodec, ReadingAcceptsEitherCaseAndValidatesWhatItRead) {
    // The two identifiers differ in case and in the last digit, D against E, so they are distinct
    // whichever way they are spelled.
    const auto read = TemplateLibraryCodec::decode(
        R"([{"id": "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", "name": "A", "templates": []},
            {"id": "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5E", "name": "B", "templates": []}])");
    EXPECT_TRUE(read.has_value());
    // Here only the case differs, and the pair counts as a duplicate: identifiers are compared as
    // values, not as the text in the file.
    const auto duplicate = TemplateLibraryCodec::decode(
        R"([{"id": "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", "name": "A", "templates": []},
            {"id": "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D", "name": "B", "templates": []}])");
    ASSERT_FALSE(duplicate.has_value());
    EXPECT_EQ(duplicate.error().description(), kFolderDuplicate);
    // An empty list is a well-formed legacy file. The refusal comes from the library rules, which
    // shows that decoding validates after reading.
    const auto empty = TemplateLibraryCodec::decode("[]");
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().description(), kFolders);
}

TEST(TemplateLibraryCodec, InputIsBoundedAtSixtyFourMebibytes) {
    // Malformed from the first byte: at the bound the parser runs and stops there, past it nothing
    // is parsed. Only the first byte is ever read, so the rest is left unwritten (and untouched).
    QByteArray buffer(64 * kMiB + 1, Qt::Uninitialized);
    // No JSON value starts with an "x", so the parser gives up at once and the uninitialized
    // remainder does not matter.
    buffer[0] = 'x';
    const auto atBound = TemplateLibraryCodec::decode(QByteArray::fromRawData(buffer.constData(), 64 * kMiB));
    ASSERT_FALSE(atBound.has_value());
    // The type of error tells how far reading got: a reader error means the bytes reached the
    // parser, while the refusal below comes from the size check.
    EXPECT_TRUE(atBound.error().is<PlatformError>());
    const auto over = TemplateLibraryCodec::decode(buffer);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().description(), QStringLiteral("백업은 64 MB 이하여야 합니다."));
}

// Every text the library holds reads back exactly as it was written, or is never written: a
// string Qt's reader would change (U+FEFF at its start is dropped) is escaped, and a save whose
// text would not read back is refused with nothing written.
TEST(TemplateLibraryEncoder, EveryTextReadsBackExactlyOrIsNotWritten) {
    const QString bom(QChar(0xFEFF));
    const QString zeroWidth(QChar(0x200B));
    const QString high(QChar(0xD800)), low(QChar(0xDC00));
    const QString nul(QChar(0));
    // Names the single field a case replaces; the others keep harmless values, so a failure points
    // at that field's path through writer and reader.
    enum Field { folderName, templateName, preview, typeKey };
    struct Case {
        const char* label;
        Field field;
        QString text;
        QString refusal;  // empty: reads back
    };
    const QString kNotReadBack = QStringLiteral("파일에 쓴 글자를 그대로 다시 읽을 수 없는 내용이 있어 저장하지 않았습니다.");
    // The same lone half ends differently by field. Names and type keys are stopped by their own
    // rules, but the preview rule only counts bytes and lets it through, so the encoder has to
    // notice that the written text would not read back.
    const Case cases[] = {
        {"BOM first in a folder name", folderName, bom + QStringLiteral("A"), {}},
        {"BOM alone as a folder name", folderName, bom, {}},
        {"BOM in the middle of a template name", templateName, QStringLiteral("A") + bom + QStringLiteral("B"), {}},
        {"BOM first in a preview", preview, bom + QStringLiteral("미리보기"), {}},
        {"BOM first in a type key", typeKey, bom + QStringLiteral("public.utf8-plain-text"), {}},
        {"zero width space first", folderName, zeroWidth + QStringLiteral("A"), {}},
        {"NUL in a preview", preview, QStringLiteral("a") + nul + QStringLiteral("b"), {}},
        {"a whole surrogate pair", preview, QStringLiteral("\U0001F600"), {}},
        {"a lone high half in a preview", preview, QStringLiteral("a") + high + QStringLiteral("b"), kNotReadBack},
        {"a lone low half in a preview", preview, low, kNotReadBack},
        {"a lone half in a name", templateName, QStringLiteral("T") + low, kName},
        {"a lone half in a type key", typeKey, QStringLiteral("public.") + high, kTypeData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SavedTemplate t = makeTemplate(10, QStringLiteral("T"), {item(QStringLiteral("public.rtf"), "r")});
        QString folder = QStringLiteral("F");
        switch (c.field) {
            case folderName: folder = c.text; break;
            case templateName: t.name = c.text; break;
            case preview: t.preview = c.text; break;
            case typeKey: t.pasteboardItems = {item(c.text, "x"), item(QStringLiteral("public.utf8-plain-text"), "y")}; break;
        }
        const QList<TemplateFolder> folders = {makeFolder(1, folder, {t})};
        TemplateLibraryEncoder encoder;
        const auto written = encoder.encode(folders, fixedDate());
        if (!c.refusal.isEmpty()) {
            ASSERT_FALSE(written.has_value());
            EXPECT_EQ(written.error().description(), c.refusal);
            continue;
        }
        ASSERT_TRUE(written.has_value()) << written.error().description().toStdString();
        // Reads the text itself and does not trust the successful save, because a character lost
        // on the way would otherwise pass unnoticed.
        const auto read = TemplateLibraryCodec::decode(written->bytes(), fixedDate());
        ASSERT_TRUE(read.has_value()) << read.error().description().toStdString();
        EXPECT_EQ(*read, folders);
        // The plain writer of exports writes the same text.
        EXPECT_EQ(TemplateLibraryCodec::decode(TemplateLibraryCodec::encode(folders, fixedDate()).value()).value(),
                  folders);
    }

    // Two folders that differ only by a BOM before the name stay two folders after a restart.
    const QList<TemplateFolder> twins = {makeFolder(1, QStringLiteral("A")), makeFolder(2, bom + QStringLiteral("A"))};
    const auto read = TemplateLibraryCodec::decode(TemplateLibraryEncoder().encode(twins, fixedDate())->bytes());
    ASSERT_TRUE(read.has_value()) << read.error().description().toStdString();
    EXPECT_EQ(*read, twins);
}

// An edit is checked by the folders it touched and the figures kept for the others, with the
// verdict and the first fault of a check of the whole library, faults between kept and touched
// folders included.
TEST(TemplateLibraryEncoder, AnEditIsCheckedAsTheWholeLibraryWouldBe) {
    using Edit = std::function<void(QList<TemplateFolder>&)>;
    // The templates hold identifiers 2, 3 and 5, and the folders 1, 4 and 6. The edits below reuse
    // some of these on purpose and otherwise number from 40 upward.
    const QList<TemplateFolder> base = {
        makeFolder(1, "주일", {makeTemplate(2, "인사"), makeTemplate(3, "광고", {item("public.rtf", "r")})}),
        makeFolder(4, "수요", {makeTemplate(5, "기도")}),
        makeFolder(6, "빈 폴더"),
    };
    // Below the 2 MiB limit for one preview, so only the sum can fail: 33 of them make 66,000,000
    // bytes and still fit, and the 34th takes the total to 68,000,000, past 67,108,864.
    const QString bigPreview(2'000'000, u'a');
    // Most of the faults lie between a touched folder and a kept one, where checking the touched
    // folder alone would miss them. The name written in escapes is 수요 in separate letters, so the
    // figures kept for a folder must allow a normalized comparison of names.
    const std::pair<const char*, Edit> edits[] = {
        {"a new folder", [](auto& f) { f.append(makeFolder(40, "새 폴더")); }},
        {"a new folder named as a kept one", [](auto& f) { f.append(makeFolder(40, "수요")); }},
        {"a new folder named as a kept one in another form",
         [](auto& f) { f.append(makeFolder(41, QStringLiteral("\u1109\u116e\u110b\u116d"))); }},
        {"a new folder with a kept folder's id", [](auto& f) { f.append(makeFolder(6, "다른 이름")); }},
        {"a new folder with a kept template's id", [](auto& f) { f.append(makeFolder(5, "다른 이름")); }},
        {"a new template with a kept template's id", [](auto& f) { f[2].templates.append(makeTemplate(2, "복사")); }},
        {"a blank template name", [](auto& f) { f[1].templates[0].name = QStringLiteral(" "); }},
        {"every folder removed", [](auto& f) { f.clear(); }},
        {"one template too many",
         [](auto& f) {
             // The base has three templates, so 9,998 more make 10,001, one over the limit,
             // although no single folder holds that many.
             for (int i = 0; i < 9998; ++i) f[2].templates.append(makeTemplate(100 + i, QStringLiteral("t%1").arg(i)));
         }},
        {"previews past the content limit",
         [&](auto& f) {
             for (int i = 0; i < 34; ++i)
                 f[2].templates.append(makeTemplate(100 + i, QStringLiteral("큰 %1").arg(i), {}, bigPreview));
         }},
        {"a template moved", [](auto& f) { f[2].templates.append(f[0].templates.takeLast()); }},
    };
    for (const auto& [label, edit] : edits) {
        SCOPED_TRACE(label);
        // A new encoder for each edit, filled from the untouched base, so the edit under test is
        // the only difference from what it has kept.
        TemplateLibraryEncoder encoder;
        ASSERT_TRUE(encoder.encode(base, fixedDate()));  // every folder kept
        QList<TemplateFolder> edited = base;
        edit(edited);
        // Validation of the whole list sets the expected result, so a case carries no message of
        // its own and stays right when the rules change.
        const auto whole = TemplateLibraryCodec::validate(edited);
        const auto checked = encoder.encode(edited, fixedDate());
        ASSERT_EQ(checked.has_value(), whole.has_value());
        if (!whole) {
            EXPECT_EQ(checked.error().description(), whole.error().description());
        } else {
            EXPECT_EQ(checked->bytes(), TemplateLibraryCodec::encode(edited, fixedDate()).value());
        }
    }
}

namespace {

// A fixed time serves both as the date of export and as the time of reading, so repeated calls
// work on the same bytes and the same default date.
const QDateTime kReadAt = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);

// What the general JSON reader gives: the same folders, or a refusal that says the same. (Bytes
// the quick reader leaves alone go to the general reader anyway, which makes identifiers up for
// templates without one.)
void expectAsTheGeneralReaderReads(const QByteArray& bytes) {
    // For bytes the quick reader declines this returns without having compared anything. A test
    // that relies on the quick path has to check separately that it was taken, as the table below
    // does with `quick`.
    if (!TemplateLibraryQuickReader::readFile(bytes))
        return;
    const auto read = TemplateLibraryCodec::decode(bytes, kReadAt);
    const auto general = TemplateLibraryCodec::decodeGenerally(bytes, kReadAt);
    // The message takes the error from whichever side failed, which is well defined because it is
    // evaluated only when the two disagree.
    ASSERT_EQ(read.has_value(), general.has_value())
        << (read ? general.error() : read.error()).description().toStdString();
    if (read)
        EXPECT_EQ(*read, *general);
    else
        EXPECT_EQ(read.error().description(), general.error().description());
}

// A small written library whose texts hold every escape the writer makes, beside Hangul and a
// character outside the basic plane.
QByteArray writtenLibrary(const QString& preview = QStringLiteral("줄\n바꿈\r\t\"따옴표\" \\ \b\f\x01 😀 a/b")) {
    // value() is taken unchecked, so a preview passed in has to be one the writer accepts; a lone
    // surrogate half would not do.
    return TemplateLibraryCodec::encode(
               {makeFolder(1, QStringLiteral("설교 \"모음\""),
                           {makeTemplate(10, QStringLiteral("주일\t예배"),
                                         {item(QStringLiteral("public.rtf"), "{\\rtf1 x}"),
                                          item(QStringLiteral("public.utf8-plain-text"), "주일")},
                                         preview)}),
                makeFolder(2, QStringLiteral("빈 폴더"))},
               kReadAt)
        .value();
}

}  // namespace

TEST(TemplateLibraryCodec, TheWrittenFormIsReadQuicklyAndAnythingElseAsTheGeneralReaderReadsIt) {
    const QString id = uuidString(uuidFor(1)).toLower();
    // One folder "A" with one template whose members are given, and the root's other members.
    const auto file = [&](const QString& templateMembers, const QString& rootMembers =
                                                              QStringLiteral(R"("formatVersion": 1)")) {
        // The members stand in an order the writer never uses, with "folders" first and
        // "formatVersion" last, so a reading that depended on sorted members would fail here.
        return QStringLiteral(R"({"folders": [{"templates": [{%1}], "name": "A", "id": "%2"}],
                                  "exportedAt": "2025-03-01T09:30:00Z", %3})")
            .arg(templateMembers, id, rootMembers)
            .toUtf8();
    };
    const auto templateWith = [&](const QString& name, const QString& items = QStringLiteral("[]"),
                                  const QString& extra = {}) {
        return file(QStringLiteral(R"("preview": "p", "pasteboardItems": %1, "name": "%2", "id": "%3",
                                      "createdAt": "2025-03-01T09:30:00Z"%4)")
                        .arg(items, name, uuidString(uuidFor(10)), extra));
    };
    // The library rules count a preview's UTF-8, which the quick reader measures as it reads.
    const auto previewOf = [&](const QString& preview) {
        return file(QStringLiteral(R"("preview": "%1", "pasteboardItems": [], "name": "T", "id": "%2",
                                      "createdAt": "2025-03-01T09:30:00Z")")
                        .arg(preview, uuidString(uuidFor(10))));
    };
    // Each escape is six characters in the file but two bytes of text, so about a million of them
    // are exactly 2 MiB. Measuring the file's characters instead would refuse a preview that is
    // within the limit.
    const QString escapedTwoMiB = repeated(QStringLiteral("\\u00e9"), kMiB);  // two bytes each
    QByteArray cutShort = writtenLibrary();
    // The last 40 bytes include the closing brace of the root, so the text ends inside an open
    // object.
    cutShort.chop(40);
    struct Case {
        const char* label;
        QByteArray bytes;
        bool quick;  // read by the quick reader rather than left to the general one
    };
    // `quick` says which reader takes the file, not whether it loads. A name of 241 characters is
    // read quickly and then refused by the name rule, while the legacy list is declined and still
    // loads. The last three cases are byte sequences that are not UTF-8: a lead byte without its
    // trail byte, a slash in two bytes, and a surrogate in three.
    const Case cases[] = {
        {"the written form", writtenLibrary(), true},
        {"members in another order and lower-case identifiers", templateWith("T"), true},
        {"escapes the writer never makes", templateWith(R"(A\/B\u00e9\u0000)"), true},
        {"an item in the older spelling", templateWith("T", R"([{"data": {"public.rtf": "eA=="}}])"), true},
        {"a library that breaks a rule", templateWith(QString(241, u'n')), true},
        {"a preview of 2 MiB in escapes", previewOf(escapedTwoMiB), true},
        {"an escaped line break past it", previewOf(escapedTwoMiB + QStringLiteral("\\n")), true},
        {"U+FEFF, which the writer escapes", writtenLibrary(QStringLiteral("\uFEFFa\uFEFFb")), true},
        // As other writers leave it: a character like any other, where a string begins too.
        {"U+FEFF unescaped where a name begins", templateWith(QStringLiteral("\uFEFFT")), true},
        {"U+FEFF unescaped where an item's type begins",
         templateWith("T", QStringLiteral("[{\"dataByType\": {\"\uFEFFpublic.rtf\": \"eA==\"}}]")), true},
        {"an escaped surrogate pair", templateWith(R"(\uD83D\uDE00)"), false},
        {"a lone surrogate half", templateWith(R"(\uDC00)"), false},
        {"a noncharacter", templateWith(QStringLiteral("\uFFFF")), false},
        {"a raw control character", templateWith(QStringLiteral("a\tb")), false},
        {"an unknown escape", templateWith(R"(a\qb)"), false},
        {"an unknown member", templateWith("T", "[]", R"(, "note": "x")"), false},
        {"a repeated member", templateWith("T", "[]", R"(, "name": "U")"), false},
        {"a template without its date", file(QStringLiteral(R"("preview": "p", "pasteboardItems": [], "name": "T")")), false},
        {"the version written 1.0", file(QStringLiteral(R"("preview": "p", "pasteboardItems": [], "name": "T")"),
                                         QStringLiteral(R"("formatVersion": 1.0)")), false},
        {"another version", templateWith("T").replace("\"formatVersion\": 1", "\"formatVersion\": 2"), false},
        {"an item that is not base64", templateWith("T", R"([{"dataByType": {"public.rtf": "!!"}}])"), false},
        // Items are read by Qt's reader, whose strings take a lone half: such an item is left to
        // the general reader, which refuses the file.
        {"a lone surrogate half in an item's type", templateWith("T", R"([{"dataByType": {"public.\uD800": "eA=="}}])"),
         false},
        {"a malformed date",
         file(QStringLiteral(R"("preview": "p", "pasteboardItems": [], "name": "T", "createdAt": "2025-03-01")")),
         false},
        {"the legacy folder list", QByteArray(R"([{"id": ")") + id.toUtf8() + R"(", "name": "A", "templates": []}])",
         false},
        {"text after the end", writtenLibrary() + "x", false},
        {"a file cut short", cutShort, false},
        {"malformed UTF-8", templateWith("T").replace("\"T\"", "\"\xC3\x28\""), false},
        {"an overlong form", templateWith("T").replace("\"T\"", "\"\xC0\xAF\""), false},
        {"an encoded surrogate", templateWith("T").replace("\"T\"", "\"\xED\xA0\x80\""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Checked in both directions: a file wrongly declined would only be slower to load, but
        // one wrongly taken might be accepted where the general reader refuses it.
        EXPECT_EQ(TemplateLibraryQuickReader::readFile(c.bytes).has_value(), c.quick);
        expectAsTheGeneralReaderReads(c.bytes);
    }
}

TEST(TemplateLibraryCodec, AnyDamageToTheWrittenFormReadsAsTheGeneralReaderReadsIt) {
    // Every byte of a written library replaced by each byte that could turn one reading from the
    // other (structure, escapes, UTF-8 lead and trail bytes, digits), or dropped.
    const QByteArray written = writtenLibrary();
    // The list contains a NUL, so its length has to come from the array size less the terminator.
    // Taken as a C string it would end there and lose the four bytes of 0x80 and above.
    static constexpr char kReplacements[] = "\"\\{}[],: u1.\x00\x80\xC3\xE0\xFF";
    const QByteArray replacements(kReplacements, sizeof kReplacements - 1);
    for (qsizetype at = 0; at < written.size(); ++at) {
        // Starts again from the intact text each time, so there is one damaged place per reading.
        // Each position is read 18 times, once with the byte dropped and once for each of the 17
        // replacements.
        QByteArray dropped = written;
        dropped.remove(at, 1);
        SCOPED_TRACE(at);
        expectAsTheGeneralReaderReads(dropped);
        for (const char replacement : replacements) {
            QByteArray damaged = written;
            damaged[at] = replacement;
            expectAsTheGeneralReaderReads(damaged);
            // A failed ASSERT in the helper leaves only the helper, so the loop has to look for
            // itself. Stopping at the first disagreement keeps one fault from being reported at
            // thousands of positions.
            if (::testing::Test::HasFailure()) return;
        }
    }
}
