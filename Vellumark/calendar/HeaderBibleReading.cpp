/*
 * Moves the header verse between memory, JSON and the preference store, and supplies the values
 * used when nothing stored will do. A load passes through a size check, parsing, decoding and a
 * check of the content, and a failure at any of these gives the fallback verse, so callers have a
 * reading to show in every case. The text size is read in the same forgiving way. The test
 * fixtures at the end turn a name into a text and a panel state, which have to be applied
 * together.
 */
#include "Vellumark/calendar/HeaderBibleReading.h"

#include <QJsonDocument>
#include <array>

#include "Vellumark/calendar/CalendarHeaderState.h"
#include "Vellumark/pages/AppEnvironment.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

QJsonObject HeaderBibleVerse::toJson() const {
    return QJsonObject{{QStringLiteral("reference"), reference}, {QStringLiteral("text"), text}};
}

// Stops at the first field that fails and hands on its error, so a missing reference is reported
// even when the text is missing too.
json::JsonResult<HeaderBibleVerse> HeaderBibleVerse::fromJson(const QJsonObject& object, const QString& path) {
    const json::ObjectReader reader(object, path);
    auto reference = reader.requiredString(QStringLiteral("reference"));
    if (!reference) return std::unexpected(reference.error());
    auto text = reader.requiredString(QStringLiteral("text"));
    if (!text) return std::unexpected(text.error());
    return HeaderBibleVerse{*reference, *text};
}

HeaderBibleReading HeaderBibleReading::fallback() {
    return {{QStringLiteral("시편 23:1"), QStringLiteral("여호와는 나의 목자시니 내게 부족함이 없으리로다")},
            BibleTranslation::koreanRevised};
}

// Reads without writing: a stored value that is turned down stays in the store until the next save
// replaces it. A reading in a translation that is not available now can therefore qualify again
// later.
HeaderBibleReading HeaderBibleReading::initial(const PreferenceStore& defaults,
                                               const QList<BibleTranslation>& available) {
    const std::optional<QByteArray> stored = defaults.dataValue(kStorageKey);
    // The limit counts bytes of JSON, not characters. A Hangul syllable takes three bytes in
    // UTF-8, so 16384 bytes hold at most 5461 of them. It is checked before parsing, so an
    // oversized value costs no decoding.
    if (!stored || stored->size() > kMaximumStoredBytes) return fallback();
    const auto object = json::parseObject(*stored);
    if (!object) return fallback();
    const auto reading = fromJson(*object);
    if (!reading) return fallback();
    // The reference is taken as stored; only the text must hold more than white space.
    if (!available.contains(reading->translation) || reading->verse.reference.isEmpty() ||
        reading->verse.text.trimmed().isEmpty())
        return fallback();
    return *reading;
}

// Writes the same shape that fromJson reads, so a key renamed in toJson must be renamed there as
// well, or stored readings stop decoding.
void HeaderBibleReading::save(PreferenceStore& defaults) const {
    defaults.setData(kStorageKey, QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

QJsonObject HeaderBibleReading::toJson() const {
    return QJsonObject{{QStringLiteral("verse"), verse.toJson()},
                       {QStringLiteral("translation"), vm::toJson(translation)}};
}

json::JsonResult<HeaderBibleReading> HeaderBibleReading::fromJson(const QJsonObject& object,
                                                                  const QString& path) {
    const json::ObjectReader reader(object, path);
    auto verseObject = reader.requiredObject(QStringLiteral("verse"));
    if (!verseObject) return std::unexpected(verseObject.error());
    // The nested path is handed down so that an error inside the verse names its place within the
    // whole object.
    auto verse = HeaderBibleVerse::fromJson(*verseObject, reader.pathOf(QStringLiteral("verse")));
    if (!verse) return std::unexpected(verse.error());
    auto translation = reader.required(QStringLiteral("translation"));
    if (!translation) return std::unexpected(translation.error());
    auto decoded = bibleTranslationFromJson(*translation, reader.pathOf(QStringLiteral("translation")));
    if (!decoded) return std::unexpected(decoded.error());
    return HeaderBibleReading{*verse, *decoded};
}

// Built on the first call and shared afterwards, so the returned reference stays valid while the
// program runs. The entries are compared as exact text with the verse on show, and are used as the
// lookup reference, so their spelling and spacing matter.
const QStringList& headerBibleVerseReferences() {
    static const QStringList references{
        QStringLiteral("창세기 1:1"),        QStringLiteral("출애굽기 14:14"),    QStringLiteral("시편 23:1"),
        QStringLiteral("시편 37:5"),         QStringLiteral("시편 56:3"),         QStringLiteral("시편 103:2"),
        QStringLiteral("시편 119:105"),      QStringLiteral("시편 121:2"),        QStringLiteral("시편 126:5"),
        QStringLiteral("시편 133:1"),        QStringLiteral("시편 147:3"),        QStringLiteral("잠언 3:5"),
        QStringLiteral("잠언 10:12"),        QStringLiteral("잠언 16:24"),        QStringLiteral("전도서 3:1"),
        QStringLiteral("예레미야애가 3:23"), QStringLiteral("마태복음 5:3"),      QStringLiteral("마태복음 5:4"),
        QStringLiteral("마태복음 5:5"),      QStringLiteral("마태복음 5:6"),      QStringLiteral("마태복음 5:8"),
        QStringLiteral("마태복음 6:21"),     QStringLiteral("누가복음 1:37"),     QStringLiteral("누가복음 6:31"),
        QStringLiteral("요한복음 1:5"),      QStringLiteral("요한복음 14:1"),     QStringLiteral("로마서 12:12"),
        QStringLiteral("로마서 12:21"),      QStringLiteral("고린도전서 14:40"),  QStringLiteral("고린도후서 5:7"),
        QStringLiteral("갈라디아서 6:2"),    QStringLiteral("에베소서 4:3"),      QStringLiteral("에베소서 6:10"),
        QStringLiteral("빌립보서 4:4"),      QStringLiteral("빌립보서 4:5"),      QStringLiteral("빌립보서 4:13"),
        QStringLiteral("골로새서 3:2"),      QStringLiteral("골로새서 4:2"),      QStringLiteral("데살로니가전서 5:16"),
        QStringLiteral("데살로니가전서 5:17"), QStringLiteral("데살로니가전서 5:21"), QStringLiteral("디모데전서 6:6"),
        QStringLiteral("히브리서 10:24"),    QStringLiteral("히브리서 11:1"),     QStringLiteral("히브리서 13:8"),
        QStringLiteral("야고보서 4:10"),     QStringLiteral("베드로전서 4:8"),    QStringLiteral("베드로전서 5:7"),
        QStringLiteral("요한일서 4:19"),     QStringLiteral("유다서 1:2")};
    return references;
}

namespace HeaderTopReadingSize {

double read(const PreferenceStore& defaults) {
    // A number of any kind counts; text or nothing gives the default.
    std::optional<double> stored = defaults.doubleValue(CalendarHeaderState::kTopReadingFontSizeKey);
    // Asked for only when no double is found. A stored whole 40 becomes 40.0 here and is then
    // clamped to 24.
    if (!stored) {
        if (const auto whole = defaults.integerValue(CalendarHeaderState::kTopReadingFontSizeKey))
            stored = double(*whole);
    }
    if (!stored) return CalendarHeaderState::kDefaultTopReadingFontSize;
    return CalendarHeaderState::storedTopReadingFontSize(*stored);
}

}  // namespace HeaderTopReadingSize

namespace headerBibleTopReadingUITestFixture {

namespace {
using F = HeaderBibleTopReadingUITestFixture;
// One table serves both directions, so a name and its fixture cannot drift apart. A new fixture
// needs an entry here and a larger array size. The enumerator long_ has its underscore because
// long is a keyword; its name outside is plain "long".
constexpr std::array<std::pair<F, const char*>, 5> kRawValues{{{F::ready, "ready"},
                                                                {F::preparing, "preparing"},
                                                                {F::failed, "failed"},
                                                                {F::empty, "empty"},
                                                                {F::long_, "long"}}};
constexpr int kLongRepeats = 48;
}  // namespace

QString rawValue(HeaderBibleTopReadingUITestFixture fixture) {
    for (const auto& [value, raw] : kRawValues)
        if (value == fixture) return QString::fromLatin1(raw);
    // A value outside the table gives a null string.
    return {};
}

// The match is exact and case-sensitive: "long" is found, while "Long" and "long_" give none.
std::optional<HeaderBibleTopReadingUITestFixture> fromRawValue(const QString& raw) {
    for (const auto& [value, name] : kRawValues)
        if (raw == QLatin1String(name)) return value;
    return std::nullopt;
}

std::optional<HeaderBibleTopReadingUITestFixture> current(const AppEnvironment& environment) {
    // Tested before the variable is read, so the variable has no effect on a normal run.
    if (!environment.isTesting()) return std::nullopt;
    const std::optional<QString> named = environment.variable(kVariable);
    return named ? fromRawValue(*named) : std::nullopt;
}

QString text(HeaderBibleTopReadingUITestFixture fixture) {
    switch (fixture) {
        case F::ready:
            return kReadyText;
        case F::long_:
            // The sentence ends in a space, which keeps the repeats apart when they are joined.
            return kLongSentence.repeated(kLongRepeats);
        case F::preparing:
        case F::failed:
        case F::empty:
            break;
    }
    // Preparing and failed need no text, because their state decides what the panel shows; for
    // empty, the missing text is the very case being tested.
    return {};
}

HeaderBibleTopReadingState state(HeaderBibleTopReadingUITestFixture fixture) {
    switch (fixture) {
        case F::preparing:
            return HeaderBibleTopReadingState::preparing();
        case F::failed:
            return HeaderBibleTopReadingState::failed(kFailedMessage);
        // Empty counts as ready here: the controller finds the blank text behind a ready state and
        // reports the verse as unavailable.
        case F::ready:
        case F::empty:
        case F::long_:
            break;
    }
    return HeaderBibleTopReadingState::ready();
}

}  // namespace headerBibleTopReadingUITestFixture

}  // namespace vm
