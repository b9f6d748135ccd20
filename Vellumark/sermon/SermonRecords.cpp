/*
 * Turns JSON into the Bible, reading and hymn records, and converts the enumerations to and from
 * their raw text. Parsing runs from the library down to its elements, passing a path along, and
 * the first error at any depth is returned to the top in place of a partial result. The
 * enumerations rest on fixed tables built on first use, which supply names, case lists and lookups
 * together. Quality notices build their own texts and compare by canonical text. The default style
 * travels through the same JSON reader into and out of the preferences.
 */
#include "Vellumark/sermon/SermonRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "platform/core/PreferenceStore.h"
#include "platform/core/RawValue.h"

namespace vm {

namespace {

// The element reader is a plain function pointer, so it gets everything through its arguments: the
// object and its path. One bad element fails the whole array, so callers never receive a shortened
// list.
template <class T>
json::JsonResult<QList<T>> readArray(const json::ObjectReader& reader, const QString& key,
                                     json::JsonResult<T> (*readElement)(const QJsonObject&, const QString&)) {
    auto array = reader.requiredArray(key);
    if (!array) return std::unexpected(array.error());
    QList<T> out;
    out.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        // Built from the key and index before the element is looked at, so an error in a nested
        // field names the exact element it came from.
        const QString path = json::indexPath(reader.pathOf(key), i);
        auto object = json::toObject(array->at(i), path);
        if (!object) return std::unexpected(object.error());
        auto element = readElement(*object, path);
        if (!element) return std::unexpected(element.error());
        out.append(std::move(*element));
    }
    return out;
}

// The JSON form of a chapter map: chapter text to (verse text to verse text).
json::JsonResult<BibleChapters> readChapters(const json::ObjectReader& reader) {
    const QString key = QStringLiteral("chapters");
    auto chapters = reader.requiredObject(key);
    if (!chapters) return std::unexpected(chapters.error());
    const QString chaptersPath = reader.pathOf(key);
    BibleChapters out;
    out.reserve(chapters->size());
    for (auto chapter = chapters->constBegin(); chapter != chapters->constEnd(); ++chapter) {
        const QString chapterPath = chaptersPath + QLatin1Char('.') + chapter.key();
        // `toObject` is called only to obtain its error, and asking for `error()` is valid only on
        // a failed result. The check before it must therefore reject the same values as
        // `toObject`.
        if (!chapter.value().isObject())
            return std::unexpected(json::toObject(chapter.value(), chapterPath).error());
        const QJsonObject verses = chapter.value().toObject();
        BibleChapter verseMap;
        verseMap.reserve(verses.size());
        for (auto verse = verses.constBegin(); verse != verses.constEnd(); ++verse) {
            // The verse path is put together only on failure. A Bible holds tens of thousands of
            // verses, and building a path for each good one would cost a string every time.
            if (!verse.value().isString())
                return std::unexpected(
                    json::toString(verse.value(), chapterPath + QLatin1Char('.') + verse.key()).error());
            verseMap.insert(verse.key(), verse.value().toString());
        }
        // Chapter and verse keys stay text, exactly as in the file; nothing here turns "3" into a
        // number.
        out.insert(chapter.key(), std::move(verseMap));
    }
    return out;
}

// The line's kind is kept as the text found, without comparing it to known names, so an unfamiliar
// kind still loads.
json::JsonResult<ResponsiveReading::Line> readLine(const QJsonObject& object, const QString& path) {
    json::ObjectReader reader(object, path);
    auto kind = reader.requiredString(QStringLiteral("kind"));
    if (!kind) return std::unexpected(kind.error());
    auto text = reader.requiredString(QStringLiteral("text"));
    if (!text) return std::unexpected(text.error());
    return ResponsiveReading::Line{*kind, *text};
}

json::JsonResult<ResponsiveReading> readReading(const QJsonObject& object, const QString& path) {
    json::ObjectReader reader(object, path);
    auto number = reader.requiredInteger(QStringLiteral("number"));
    if (!number) return std::unexpected(number.error());
    auto title = reader.requiredString(QStringLiteral("title"));
    if (!title) return std::unexpected(title.error());
    // The lines are read with this reader, so their paths continue the reading's own path. An
    // empty array is accepted; a missing one is an error.
    auto lines = readArray<ResponsiveReading::Line>(reader, QStringLiteral("lines"), &readLine);
    if (!lines) return std::unexpected(lines.error());
    return ResponsiveReading{*number, *title, std::move(*lines)};
}

// All three fields are required, and the first one missing decides the error. Empty lyrics are
// accepted as long as the member is a string.
json::JsonResult<Hymn> readHymn(const QJsonObject& object, const QString& path) {
    json::ObjectReader reader(object, path);
    auto number = reader.requiredInteger(QStringLiteral("number"));
    if (!number) return std::unexpected(number.error());
    auto title = reader.requiredString(QStringLiteral("title"));
    if (!title) return std::unexpected(title.error());
    auto lyrics = reader.requiredString(QStringLiteral("lyrics"));
    if (!lyrics) return std::unexpected(lyrics.error());
    return Hymn{*number, *title, *lyrics};
}

// The cases of an enumeration with their raw values, in declaration order. Raw values match
// code unit for code unit.
template <class E>
class RawNames {
public:
    // Both lists grow together, so the same index always belongs to the same case. `name` and
    // `find` depend on that.
    RawNames(std::initializer_list<std::pair<E, const char16_t*>> rows) {
        for (const auto& [value, name] : rows) {
            m_cases.append(value);
            m_names.append(QString::fromUtf16(name));
        }
    }
    // A value without a row has index -1, for which `value` returns an empty string instead of
    // failing.
    QString name(E value) const { return m_names.value(m_cases.indexOf(value)); }
    const QList<E>& cases() const { return m_cases; }
    std::optional<E> find(const QString& raw) const {
        // A linear search, fine for tables of two or three rows. Text that matches no row gives
        // nothing, so callers must handle an unknown name.
        const qsizetype i = m_names.indexOf(raw);
        return i < 0 ? std::nullopt : std::optional<E>(m_cases.at(i));
    }

private:
    QList<E> m_cases;
    QStringList m_names;
};

const RawNames<BibleTestament>& testamentNames() {
    using T = BibleTestament;
    // A local static is built once, on the first call, even when several threads arrive together,
    // and lives until the program ends. The references handed out by the functions below therefore
    // stay valid.
    static const RawNames<T> names{{T::old, u"구약"}, {T::new_, u"신약"}, {T::apocrypha, u"외경"}};
    return names;
}

const RawNames<BibleReferenceDisplayStyle>& referenceStyleNames() {
    using S = BibleReferenceDisplayStyle;
    static const RawNames<S> names{{S::full, u"전체 이름"}, {S::compact, u"줄임말"}};
    return names;
}

const RawNames<BibleContinuousVerseNumberStyle>& verseNumberStyleNames() {
    using S = BibleContinuousVerseNumberStyle;
    // These are names of styles written as samples, not patterns: "16." finds the period style,
    // while "17." finds nothing.
    static const RawNames<S> names{{S::verseSuffix, u"16절"}, {S::period, u"16."}, {S::numberOnly, u"16"}};
    return names;
}

const RawNames<BibleBodyDisplayStyle>& bodyStyleNames() {
    using S = BibleBodyDisplayStyle;
    static const RawNames<S> names{{S::verseList, u"절별 목록"}, {S::prose, u"줄글"}};
    return names;
}

const RawNames<BibleContentQualityState>& qualityStateNames() {
    using S = BibleContentQualityState;
    // Unlike the tables above, the raw values here are identifiers; the text for display comes
    // from `label`.
    static const RawNames<S> names{{S::confirmedOmission, u"confirmedOmission"},
                                   {S::missingMaterial, u"missingMaterial"},
                                   {S::checking, u"checking"}};
    return names;
}

}  // namespace

// --- Testaments and translations ---

QString rawValue(BibleTestament testament) {
    return testamentNames().name(testament);
}
const QList<BibleTestament>& allBibleTestaments() {
    return testamentNames().cases();
}
std::optional<BibleTestament> bibleTestamentFromRawValue(const QString& raw) {
    return testamentNames().find(raw);
}

namespace {
// One row per translation. `displayName` doubles as the raw value, so changing it also changes
// what `toJson` writes and what can be read back.
struct TranslationInfo {
    QString displayName;
    QString resourceName;
    QString contentQualityResourceID;
    bool apocrypha;
};

const TranslationInfo& info(BibleTranslation translation) {
    // The row is chosen by the enumerator's number, so the rows must stand in that order, starting
    // at 0, and a new translation needs its row at the matching place. The two resource names are
    // the same except for 개역한글, which has "BibleKoreanRevised" and "BibleKRV".
    static const TranslationInfo table[] = {
        {QStringLiteral("개역개정"), QStringLiteral("Bible"), QStringLiteral("Bible"), false},
        {QStringLiteral("개역한글"), QStringLiteral("BibleKoreanRevised"), QStringLiteral("BibleKRV"), false},
        {QStringLiteral("새번역"), QStringLiteral("BibleNew"), QStringLiteral("BibleNew"), false},
        {QStringLiteral("가톨릭 성경"), QStringLiteral("BibleCatholic"), QStringLiteral("BibleCatholic"),
         true},
        {QStringLiteral("공동번역"), QStringLiteral("BibleCommon"), QStringLiteral("BibleCommon"), true},
        {QStringLiteral("쉬운성경"), QStringLiteral("BibleEasy"), QStringLiteral("BibleEasy"), false},
        {QStringLiteral("NIV"), QStringLiteral("BibleNIV"), QStringLiteral("BibleNIV"), false},
        {QStringLiteral("KJV"), QStringLiteral("BibleKJV"), QStringLiteral("BibleKJV"), false},
        {QStringLiteral("NLT"), QStringLiteral("BibleNLT"), QStringLiteral("BibleNLT"), false},
    };
    return table[static_cast<int>(translation)];
}
}  // namespace

QString rawValue(BibleTranslation translation) {
    return info(translation).displayName;
}
QString resourceName(BibleTranslation translation) {
    return info(translation).resourceName;
}
QString contentQualityResourceID(BibleTranslation translation) {
    return info(translation).contentQualityResourceID;
}

// Only 가톨릭 성경 and 공동번역 carry the flag in the table, so they alone offer a third testament.
QList<BibleTestament> quickPickerTestaments(BibleTranslation translation) {
    if (info(translation).apocrypha)
        return {BibleTestament::old, BibleTestament::new_, BibleTestament::apocrypha};
    return {BibleTestament::old, BibleTestament::new_};
}

// Decides the notation in `quickSelectionReference`: true gives the short name with "3:16", false
// the full name with "3장 16절".
bool usesLatinReferenceForms(BibleTranslation translation) {
    return translation == BibleTranslation::niv || translation == BibleTranslation::kjv ||
           translation == BibleTranslation::nlt;
}

// Asks the picker's list instead of the table flag, so this answer and the testaments offered
// cannot drift apart.
bool hasSeparateApocryphaSection(BibleTranslation translation) {
    return quickPickerTestaments(translation).contains(BibleTestament::apocrypha);
}

const QList<BibleTranslation>& supportedBibleTranslations() {
    using T = BibleTranslation;
    // Every translation that can be parsed must be listed here, because the lookup by raw value
    // searches this list.
    static const QList<T> cases{T::revisedKorean, T::koreanRevised, T::newKorean, T::catholic, T::common,
                                T::easy,          T::niv,           T::kjv,       T::nlt};
    return cases;
}

const QList<BibleTranslation>& allBibleTranslationCases() {
    // Holds just 개역한글, so code that walks this list does not see the other translations. Use
    // `supportedBibleTranslations` to reach them all.
    static const QList<BibleTranslation> cases{BibleTranslation::koreanRevised};
    return cases;
}

std::optional<BibleTranslation> bibleTranslationFromRawValue(const QString& raw) {
    // Searches the long list, so "NIV" is recognised although `allBibleTranslationCases` lacks it.
    return caseWithRawValue(supportedBibleTranslations(), raw);
}

QJsonValue toJson(BibleTranslation translation) {
    return rawValue(translation);
}

json::JsonResult<BibleTranslation> bibleTranslationFromJson(const QJsonValue& value, const QString& path) {
    // Two different failures can come back: a value that is not text keeps the error of
    // `toString`, while text naming no translation becomes UnknownValue with that text in the
    // message.
    auto text = json::toString(value, path);
    if (!text) return std::unexpected(text.error());
    if (auto translation = bibleTranslationFromRawValue(*text)) return *translation;
    return std::unexpected(json::JsonError{json::JsonError::Kind::UnknownValue, path,
                                           QStringLiteral("unknown translation \"%1\"").arg(*text)});
}

// --- Resources and kinds ---

QString SermonDataResource::displayName() const {
    switch (kind) {
        case Kind::bible:
            // The translation matters for this kind alone: 개역한글 gives "개역한글 성경", while the other
            // two names ignore it.
            return rawValue(translation) + QStringLiteral(" 성경");
        case Kind::responsiveReadings:
            return QStringLiteral("교독문");
        case Kind::hymns:
            return QStringLiteral("찬송가");
    }
    return {};
}

const QList<SermonDataResource>& SermonDataResource::initialResources() {
    // Built once and shared. The order is part of the result: the 개역한글 Bible, then the readings,
    // then the hymns.
    static const QList<SermonDataResource> list{bible(BibleTranslation::koreanRevised), responsiveReadings(),
                                                hymns()};
    return list;
}

size_t qHash(const SermonDataResource& resource, size_t seed) {
    // Both fields enter the hash, also for kinds whose display name ignores the translation. Qt
    // containers need equal resources to hash alike, so equality must not disregard the
    // translation for those kinds.
    return ::qHashMulti(seed, static_cast<int>(resource.kind), static_cast<int>(resource.translation));
}

const QList<SermonMaterialKind>& allSermonMaterialKinds() {
    static const QList<SermonMaterialKind> cases{
        SermonMaterialKind::bible, SermonMaterialKind::responsiveReading, SermonMaterialKind::hymn};
    return cases;
}

// --- Bible file ---

json::JsonResult<BibleVerseSpan> BibleVerseSpan::fromJson(const QJsonObject& object, const QString& path) {
    json::ObjectReader reader(object, path);
    BibleVerseSpan span;
    // Each key is paired with a pointer to its field, so one loop reads and stores all three. It
    // stops at the first missing or non-integer value, and the half-filled span is dropped.
    for (auto [key, field] : {std::pair{QStringLiteral("chapter"), &span.chapter},
                              std::pair{QStringLiteral("startVerse"), &span.startVerse},
                              std::pair{QStringLiteral("endVerse"), &span.endVerse}}) {
        auto value = reader.requiredInteger(key);
        if (!value) return std::unexpected(value.error());
        *field = *value;
    }
    return span;
}

size_t qHash(const BibleVerseSpan& span, size_t seed) {
    // Uses the same three numbers that `fromJson` fills; spans that differ only in their last
    // verse are thus hashed from different values.
    return ::qHashMulti(seed, span.chapter, span.startVerse, span.endVerse);
}

json::JsonResult<BibleBook> BibleBook::fromJson(const QJsonObject& object, const QString& path) {
    json::ObjectReader reader(object, path);
    BibleBook book;
    auto name = reader.requiredString(QStringLiteral("name"));
    if (!name) return std::unexpected(name.error());
    book.name = *name;
    auto shortName = reader.requiredString(QStringLiteral("short"));
    if (!shortName) return std::unexpected(shortName.error());
    book.short_ = *shortName;
    // The result has two layers: the outer one tells whether reading failed, the inner one whether
    // the member exists. Hence `*aliases` is tested before `(*aliases)` is used, and a book
    // without the member keeps the default.
    auto aliases = reader.optionalArray(QStringLiteral("aliases"));
    if (!aliases) return std::unexpected(aliases.error());
    if (*aliases) {
        QStringList list;
        for (qsizetype i = 0; i < (*aliases)->size(); ++i) {
            // An alias that is not text fails the whole book instead of being skipped.
            auto alias = json::toString((*aliases)->at(i),
                                        json::indexPath(reader.pathOf(QStringLiteral("aliases")), i));
            if (!alias) return std::unexpected(alias.error());
            list.append(*alias);
        }
        book.aliases = std::move(list);
    }
    auto chapters = readChapters(reader);
    if (!chapters) return std::unexpected(chapters.error());
    book.chapters = std::move(*chapters);
    // The presence test makes the member optional. Once present it must be a valid array, because
    // `readArray` treats it as required.
    if (reader.has(QStringLiteral("verseSpans"))) {
        auto spans =
            readArray<BibleVerseSpan>(reader, QStringLiteral("verseSpans"), &BibleVerseSpan::fromJson);
        if (!spans) return std::unexpected(spans.error());
        book.verseSpans = std::move(*spans);
    }
    // The count is taken from the file as it stands and not worked out from the chapters just
    // read.
    auto count = reader.requiredInteger(QStringLiteral("verseCount"));
    if (!count) return std::unexpected(count.error());
    book.verseCount = *count;
    return book;
}

json::JsonResult<BibleLibrary> BibleLibrary::fromJson(const QJsonObject& object, const QString& path) {
    json::ObjectReader reader(object, path);
    BibleLibrary library;
    auto version = reader.requiredInteger(QStringLiteral("version"));
    if (!version) return std::unexpected(version.error());
    library.version = *version;
    // Kept as text and not converted to BibleTranslation, so a library whose name is not among the
    // known translations still parses.
    auto translation = reader.requiredString(QStringLiteral("translation"));
    if (!translation) return std::unexpected(translation.error());
    library.translation = *translation;
    auto count = reader.requiredInteger(QStringLiteral("verseCount"));
    if (!count) return std::unexpected(count.error());
    library.verseCount = *count;
    // By far the largest part, and read last, so a missing version, translation or count is
    // reported before any book is parsed. An error in a single verse still fails the library as a
    // whole.
    auto books = readArray<BibleBook>(reader, QStringLiteral("books"), &BibleBook::fromJson);
    if (!books) return std::unexpected(books.error());
    library.books = std::move(*books);
    return library;
}

// --- Readings and hymns ---

json::JsonResult<ResponsiveReadingLibrary> ResponsiveReadingLibrary::fromJson(const QJsonObject& object,
                                                                              const QString& path) {
    json::ObjectReader reader(object, path);
    // The version is required but only passed on; no value of it is rejected here.
    auto version = reader.requiredInteger(QStringLiteral("version"));
    if (!version) return std::unexpected(version.error());
    auto readings = readArray<ResponsiveReading>(reader, QStringLiteral("readings"), &readReading);
    if (!readings) return std::unexpected(readings.error());
    return ResponsiveReadingLibrary{*version, std::move(*readings)};
}

json::JsonResult<HymnLibrary> HymnLibrary::fromJson(const QJsonObject& object, const QString& path) {
    json::ObjectReader reader(object, path);
    auto version = reader.requiredInteger(QStringLiteral("version"));
    if (!version) return std::unexpected(version.error());
    // The elements are moved into the library below, which avoids copying the list of hymns once
    // it is complete.
    auto hymns = readArray<Hymn>(reader, QStringLiteral("hymns"), &readHymn);
    if (!hymns) return std::unexpected(hymns.error());
    return HymnLibrary{*version, std::move(*hymns)};
}

// --- Display styles ---

QString rawValue(BibleReferenceDisplayStyle style) {
    // The reverse of `bibleReferenceDisplayStyleFromRawValue`: "줄임말" comes from the compact style
    // and leads back to it.
    return referenceStyleNames().name(style);
}
const QList<BibleReferenceDisplayStyle>& allBibleReferenceDisplayStyles() {
    return referenceStyleNames().cases();
}
std::optional<BibleReferenceDisplayStyle> bibleReferenceDisplayStyleFromRawValue(const QString& raw) {
    return referenceStyleNames().find(raw);
}

QString rawValue(BibleContinuousVerseNumberStyle style) {
    return verseNumberStyleNames().name(style);
}
const QList<BibleContinuousVerseNumberStyle>& allBibleContinuousVerseNumberStyles() {
    return verseNumberStyleNames().cases();
}
// Gives nothing for unknown text, so the choice of a fallback style is left to the caller.
std::optional<BibleContinuousVerseNumberStyle> bibleContinuousVerseNumberStyleFromRawValue(
    const QString& raw) {
    return verseNumberStyleNames().find(raw);
}

QString rawValue(BibleBodyDisplayStyle style) {
    return bodyStyleNames().name(style);
}
const QList<BibleBodyDisplayStyle>& allBibleBodyDisplayStyles() {
    return bodyStyleNames().cases();
}
// "줄글" gives prose and "절별 목록" the verse list; a missing space in the latter already makes it
// unknown.
std::optional<BibleBodyDisplayStyle> bibleBodyDisplayStyleFromRawValue(const QString& raw) {
    return bodyStyleNames().find(raw);
}

// --- Content quality ---

QString rawValue(BibleContentQualityState state) {
    return qualityStateNames().name(state);
}
const QList<BibleContentQualityState>& allBibleContentQualityStates() {
    return qualityStateNames().cases();
}
// Takes the identifiers and not the labels: "checking" is found, "확인 중" is not.
std::optional<BibleContentQualityState> bibleContentQualityStateFromRawValue(const QString& raw) {
    return qualityStateNames().find(raw);
}

// Text for people to read. It can be reworded without affecting the raw values or the notice's
// `id`, which uses `rawValue`.
QString label(BibleContentQualityState state) {
    switch (state) {
        case BibleContentQualityState::confirmedOmission:
            return QStringLiteral("확인된 생략");
        case BibleContentQualityState::missingMaterial:
            return QStringLiteral("자료 누락");
        case BibleContentQualityState::checking:
            return QStringLiteral("확인 중");
    }
    return {};
}

QString BibleContentQualityNotice::id() const {
    // Joins every field that equality compares, so a change in any one, the export flag included,
    // gives another id. For example: "개역한글|요한복음|5|4|checking|false".
    return QStringList{translation,
                       book,
                       QString::number(chapter),
                       QString::number(verse),
                       rawValue(state),
                       blocksExport ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char('|'));
}

QString BibleContentQualityNotice::location() const {
    // Book 요한복음, chapter 5 and verse 4 give "요한복음 5장 4절".
    return book + QLatin1Char(' ') + QString::number(chapter) + QStringLiteral("장 ") +
           QString::number(verse) + QStringLiteral("절");
}

QString BibleContentQualityNotice::message() const {
    // A missing verse reads "자료 누락: 개역한글 · 요한복음 5장 4절".
    return label(state) + QStringLiteral(": ") + translation + QStringLiteral(" · ") + location();
}

bool BibleContentQualityNotice::operator==(const BibleContentQualityNotice& other) const {
    // The two names are compared by canonical equivalence, because Hangul can be stored as whole
    // syllables or as separate letters, and a plain comparison would call those different.
    return state == other.state && unicode::canonicallyEqual(translation, other.translation) &&
           unicode::canonicallyEqual(book, other.book) && chapter == other.chapter && verse == other.verse &&
           blocksExport == other.blocksExport;
}

size_t qHash(const BibleContentQualityNotice& notice, size_t seed) {
    // Names are hashed in canonical form to match the equality above. With a plain string hash,
    // two equal notices could land in different buckets and a lookup would miss.
    return ::qHashMulti(seed, static_cast<int>(notice.state), unicode::canonicalHash(notice.translation),
                        unicode::canonicalHash(notice.book), notice.chapter, notice.verse,
                        notice.blocksExport);
}

// --- Default style ---

QJsonObject SermonDefaultStyleSnapshot::toJson() const {
    // The keys must stay the same as those in `fromJson`, which requires all five; a key renamed
    // on one side only would make saved styles unreadable.
    return QJsonObject{
        {QStringLiteral("fontName"), fontName},
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("listLeadingIndent"), listLeadingIndent},
        {QStringLiteral("numberTextGap"), numberTextGap},
        {QStringLiteral("referenceBodySpacing"), referenceBodySpacing},
    };
}

json::JsonResult<SermonDefaultStyleSnapshot> SermonDefaultStyleSnapshot::fromJson(const QJsonObject& object,
                                                                                  const QString& path) {
    json::ObjectReader reader(object, path);
    SermonDefaultStyleSnapshot snapshot;
    auto fontName = reader.requiredString(QStringLiteral("fontName"));
    if (!fontName) return std::unexpected(fontName.error());
    snapshot.fontName = *fontName;
    // The four measurements share one loop through pointers to their fields. No range is applied,
    // so zero and negative numbers come through as stored.
    for (auto [key, field] :
         {std::pair{QStringLiteral("fontSize"), &snapshot.fontSize},
          std::pair{QStringLiteral("listLeadingIndent"), &snapshot.listLeadingIndent},
          std::pair{QStringLiteral("numberTextGap"), &snapshot.numberTextGap},
          std::pair{QStringLiteral("referenceBodySpacing"), &snapshot.referenceBodySpacing}}) {
        auto value = reader.requiredDouble(key);
        if (!value) return std::unexpected(value.error());
        *field = *value;
    }
    return snapshot;
}

namespace SermonDefaultStyleSnapshotStore {

bool save(const SermonDefaultStyleSnapshot& snapshot, PreferenceStore& defaults) {
    const QJsonObject object = snapshot.toJson();
    // A value JSON cannot hold (an infinite or NaN size) is not written at all.
    for (const QJsonValue& value : object) {
        // The font name is a string and passes untested. Qt would write a non-finite number as
        // null, leaving no number to load again. Returning here keeps whatever was saved before.
        if (value.isDouble() && !std::isfinite(value.toDouble())) return false;
    }
    // The caller gets the store's own answer, so false can also mean that the write itself was
    // refused.
    return defaults.set(kKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// No saved data, data that is not a JSON object, and an object with a missing or wrong field all
// give nothing, so the caller cannot tell them apart. The stored data is left in place in each
// case.
std::optional<SermonDefaultStyleSnapshot> load(const PreferenceStore& defaults) {
    const auto data = defaults.dataValue(kKey);
    if (!data) return std::nullopt;
    auto object = json::parseObject(*data);
    if (!object) return std::nullopt;
    auto snapshot = SermonDefaultStyleSnapshot::fromJson(*object);
    if (!snapshot) return std::nullopt;
    return *snapshot;
}

}  // namespace SermonDefaultStyleSnapshotStore

}  // namespace vm
