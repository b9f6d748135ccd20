#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Unicode.h"

namespace vm {

class PreferenceStore;

// The error of the sermon data: one finished Korean sentence, shown unchanged.
struct SermonLookupError final : ErrorBase {
    QString message;
    explicit SermonLookupError(QString m = {}) : message(std::move(m)) {}
    QString description() const override { return message; }
};

// Convenience for the many places that fail with a sentence.
inline Error sermonLookupError(const QString& message) {
    return Error(SermonLookupError(message));
}

// The testament tabs of the quick book picker.
enum class BibleTestament { old, new_, apocrypha };  // `new` is a C++ keyword
QString rawValue(BibleTestament testament);
std::optional<BibleTestament> bibleTestamentFromRawValue(const QString& raw);
const QList<BibleTestament>& allBibleTestaments();

// The nine Bible translations. The raw value is the Korean display name: it is the JSON form
// and the form preferences keep, so it must never change.
enum class BibleTranslation {
    revisedKorean,
    koreanRevised,
    newKorean,
    catholic,
    common,
    easy,
    niv,
    kjv,
    nlt
};

QString rawValue(BibleTranslation translation);
// Exact, case-sensitive match of a display name.
std::optional<BibleTranslation> bibleTranslationFromRawValue(const QString& raw);
// The Bible file's name without ".json".
QString resourceName(BibleTranslation translation);
// The translation's identifier in the content-quality audit.
QString contentQualityResourceID(BibleTranslation translation);
QList<BibleTestament> quickPickerTestaments(BibleTranslation translation);
// The English translations (NIV, KJV, NLT), whose references are written "John 3:16-18".
bool usesLatinReferenceForms(BibleTranslation translation);
bool hasSeparateApocryphaSection(BibleTranslation translation);
// Every translation in declaration order: the list available translations are chosen from.
const QList<BibleTranslation>& supportedBibleTranslations();
// The enumeration's own case list holds 개역한글 alone; code that needs every translation
// uses supportedBibleTranslations().
const QList<BibleTranslation>& allBibleTranslationCases();
QJsonValue toJson(BibleTranslation translation);
json::JsonResult<BibleTranslation> bibleTranslationFromJson(const QJsonValue& value,
                                                            const QString& path = QStringLiteral("root"));

// One loadable sermon resource.
struct SermonDataResource {
    enum class Kind { bible, responsiveReadings, hymns };
    Kind kind = Kind::hymns;
    // Meaningful for `bible` only; kept at its default otherwise so equality stays by case.
    BibleTranslation translation = BibleTranslation::koreanRevised;

    static SermonDataResource bible(BibleTranslation t) { return {Kind::bible, t}; }
    static SermonDataResource responsiveReadings() { return {Kind::responsiveReadings}; }
    static SermonDataResource hymns() { return {Kind::hymns}; }

    QString displayName() const;
    // Prepared at start-up, in this order.
    static const QList<SermonDataResource>& initialResources();
    bool operator==(const SermonDataResource&) const = default;
};
size_t qHash(const SermonDataResource& resource, size_t seed = 0);

// How the workspace shows the preparation of one resource.
struct SermonResourcePreparationState {
    enum class Kind { failed, idle, loading, ready };
    Kind kind = Kind::idle;
    QString failureText;  // for `failed` only

    static SermonResourcePreparationState failed(QString text) { return {Kind::failed, std::move(text)}; }
    static SermonResourcePreparationState idle() { return {Kind::idle}; }
    static SermonResourcePreparationState loading() { return {Kind::loading}; }
    static SermonResourcePreparationState ready() { return {Kind::ready}; }
    bool operator==(const SermonResourcePreparationState&) const = default;
};

enum class SermonMaterialKind { bible, responsiveReading, hymn };
const QList<SermonMaterialKind>& allSermonMaterialKinds();

// A run of verses the source prints as one unit.
struct BibleVerseSpan {
    qint64 chapter = 0;
    qint64 startVerse = 0;
    qint64 endVerse = 0;
    bool operator==(const BibleVerseSpan&) const = default;
    static json::JsonResult<BibleVerseSpan> fromJson(const QJsonObject& object, const QString& path);
};
size_t qHash(const BibleVerseSpan& span, size_t seed = 0);

// Chapter number text to (verse number text to verse text); numbers in plain decimal.
// Implicitly shared, so copies of a book cost nothing until one is changed.
using BibleChapter = QHash<QString, QString>;
using BibleChapters = QHash<QString, BibleChapter>;

struct BibleBook {
    QString name;
    QString short_;  // `short` is a C++ keyword
    std::optional<QStringList> aliases;
    BibleChapters chapters;
    std::optional<QList<BibleVerseSpan>> verseSpans;
    qint64 verseCount = 0;
    bool operator==(const BibleBook&) const = default;
    static json::JsonResult<BibleBook> fromJson(const QJsonObject& object, const QString& path);
};

// The decoded root of a Bible file; a book's position in `books` is its book index.
struct BibleLibrary {
    qint64 version = 0;
    QString translation;
    qint64 verseCount = 0;
    QList<BibleBook> books;
    bool operator==(const BibleLibrary&) const = default;
    static json::JsonResult<BibleLibrary> fromJson(const QJsonObject& object,
                                                   const QString& path = QStringLiteral("root"));
};

struct ResponsiveReading {
    struct Line {
        QString kind;  // who reads it, such as "leader" or "congregation"
        QString text;
        bool operator==(const Line&) const = default;
    };
    qint64 number = 0;
    QString title;
    QList<Line> lines;
    bool operator==(const ResponsiveReading&) const = default;
};

struct ResponsiveReadingLibrary {
    qint64 version = 0;
    QList<ResponsiveReading> readings;
    static json::JsonResult<ResponsiveReadingLibrary> fromJson(const QJsonObject& object,
                                                               const QString& path = QStringLiteral("root"));
};

struct Hymn {
    qint64 number = 0;
    QString title;
    QString lyrics;  // may be empty
    bool operator==(const Hymn&) const = default;
};

struct HymnLibrary {
    qint64 version = 0;
    QList<Hymn> hymns;
    static json::JsonResult<HymnLibrary> fromJson(const QJsonObject& object,
                                                  const QString& path = QStringLiteral("root"));
};

// A hymn's picture file among the program's resources; identified by its number.
struct HymnImageResource {
    qint64 number = 0;
    QString title;
    QString url;  // file path
    qint64 id() const { return number; }
    bool operator==(const HymnImageResource&) const = default;
};

// One book as the quick book picker shows it; identified by its name.
struct BibleQuickBook {
    QString name;
    QString short_;
    BibleTestament testament = BibleTestament::old;
    QMap<qint64, QList<qint64>> versesByChapter;
    QString id() const { return name; }
    bool operator==(const BibleQuickBook&) const = default;
};

enum class BibleReferenceDisplayStyle { full, compact };
QString rawValue(BibleReferenceDisplayStyle style);
std::optional<BibleReferenceDisplayStyle> bibleReferenceDisplayStyleFromRawValue(const QString& raw);
const QList<BibleReferenceDisplayStyle>& allBibleReferenceDisplayStyles();

enum class BibleContinuousVerseNumberStyle { verseSuffix, period, numberOnly };
QString rawValue(BibleContinuousVerseNumberStyle style);
std::optional<BibleContinuousVerseNumberStyle> bibleContinuousVerseNumberStyleFromRawValue(
    const QString& raw);
const QList<BibleContinuousVerseNumberStyle>& allBibleContinuousVerseNumberStyles();

enum class BibleBodyDisplayStyle { verseList, prose };
QString rawValue(BibleBodyDisplayStyle style);
std::optional<BibleBodyDisplayStyle> bibleBodyDisplayStyleFromRawValue(const QString& raw);
const QList<BibleBodyDisplayStyle>& allBibleBodyDisplayStyles();

// The audited state of a verse gap; raw values are the case names.
enum class BibleContentQualityState { confirmedOmission, missingMaterial, checking };
QString rawValue(BibleContentQualityState state);
std::optional<BibleContentQualityState> bibleContentQualityStateFromRawValue(const QString& raw);
const QList<BibleContentQualityState>& allBibleContentQualityStates();
// The label messages show.
QString label(BibleContentQualityState state);

// A notice for one verse that has no body text in the data.
struct BibleContentQualityNotice {
    BibleContentQualityState state = BibleContentQualityState::checking;
    QString translation;
    QString book;
    qint64 chapter = 0;
    qint64 verse = 0;
    bool blocksExport = false;

    QString id() const;
    QString location() const;
    QString message() const;
    bool operator==(const BibleContentQualityNotice& other) const;
};
size_t qHash(const BibleContentQualityNotice& notice, size_t seed = 0);

// A rendered passage: heading and body, where verse numbers stand in running text (UTF-16
// ranges of `text`), the notices of its gaps and whether any verse has a body of its own.
struct RenderedBibleText {
    QString text;
    QList<TextRange> continuousVerseNumberRanges;
    QList<BibleContentQualityNotice> contentQualityNotices;
    bool hasActualBibleBody = false;
    bool operator==(const RenderedBibleText&) const = default;
};

// The person's saved default style for sermon material.
struct SermonDefaultStyleSnapshot {
    QString fontName;
    double fontSize = 0;
    double listLeadingIndent = 0;
    double numberTextGap = 0;
    double referenceBodySpacing = 0;
    bool operator==(const SermonDefaultStyleSnapshot&) const = default;

    QJsonObject toJson() const;
    static json::JsonResult<SermonDefaultStyleSnapshot> fromJson(
        const QJsonObject& object, const QString& path = QStringLiteral("root"));
};

namespace SermonDefaultStyleSnapshotStore {
inline const QString kKey = QStringLiteral("Vellumark.savedSermonDefaultStyle");
// True once the store holds the copy; false, with nothing written, for a value JSON cannot hold
// (a size that is not finite), and false when the store refused it. Whether it reached the
// store's file is the store's to tell (`PreferenceStore::whenWritten`).
bool save(const SermonDefaultStyleSnapshot& snapshot, PreferenceStore& defaults);
// Nothing when the key is absent, holds no data value, or does not decode. Never repairs values.
std::optional<SermonDefaultStyleSnapshot> load(const PreferenceStore& defaults);
}  // namespace SermonDefaultStyleSnapshotStore

}  // namespace vm
