#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "Vellumark/sermon/SermonRecords.h"
#include "platform/core/Json.h"

namespace vm {

class AppEnvironment;
class PreferenceStore;

// One verse of the header: the reference as the Bible data parses it, and its text.
struct HeaderBibleVerse {
    QString reference;
    QString text;

    QJsonObject toJson() const;
    static json::JsonResult<HeaderBibleVerse> fromJson(const QJsonObject& object, const QString& path);
    bool operator==(const HeaderBibleVerse&) const = default;
};

// The verse the header shows ("오늘의 말씀") with the translation its text comes from. Kept
// across launches under "Vellumark.lastHeaderBibleReading".
struct HeaderBibleReading {
    static inline const QString kStorageKey = QStringLiteral("Vellumark.lastHeaderBibleReading");
    // A stored reading longer than this is not even decoded.
    static constexpr qsizetype kMaximumStoredBytes = 16384;

    HeaderBibleVerse verse;
    BibleTranslation translation = BibleTranslation::koreanRevised;

    // 시편 23:1 in 개역한글: shown whenever no stored reading qualifies.
    static HeaderBibleReading fallback();
    // The stored reading when it decodes, is in one of `available`, has a reference and a text
    // that is not blank; the fallback otherwise.
    static HeaderBibleReading initial(const PreferenceStore& defaults, const QList<BibleTranslation>& available);
    void save(PreferenceStore& defaults) const;

    QJsonObject toJson() const;
    static json::JsonResult<HeaderBibleReading> fromJson(const QJsonObject& object,
                                                         const QString& path = QStringLiteral("root"));
    bool operator==(const HeaderBibleReading&) const = default;
};

// Whether the "오늘의 말씀" panel has a verse to show. The program keeps it `ready`; only the test
// fixtures set the other two.
struct HeaderBibleTopReadingState {
    enum class Kind { failed, preparing, ready };
    Kind kind = Kind::ready;
    QString message;  // failed only

    static HeaderBibleTopReadingState failed(QString message) { return {Kind::failed, std::move(message)}; }
    static HeaderBibleTopReadingState preparing() { return {Kind::preparing, {}}; }
    static HeaderBibleTopReadingState ready() { return {Kind::ready, {}}; }
    bool operator==(const HeaderBibleTopReadingState&) const = default;
};

// The references "다른 말씀" draws from, in their fixed order. Their text always comes from the
// Bible data of the header translation.
const QStringList& headerBibleVerseReferences();

// The header verse's text size, stored under "Vellumark.headerTopReadingFontSize".
namespace HeaderTopReadingSize {
// A stored number (whole or not) rounded half away from zero and clamped to 13…24; 15 when
// nothing usable is stored.
double read(const PreferenceStore& defaults);
}  // namespace HeaderTopReadingSize

// Canned header readings for checking the panel by eye in test mode, named by the variable
// "VELLUMARK_TEST_TOP_READING_FIXTURE".
enum class HeaderBibleTopReadingUITestFixture { ready, preparing, failed, empty, long_ };

namespace headerBibleTopReadingUITestFixture {
inline const QString kVariable = QStringLiteral("VELLUMARK_TEST_TOP_READING_FIXTURE");
inline const QString kReference = QStringLiteral("요한복음 3:16");
inline const QString kReadyText = QStringLiteral("UI 검증용 정상 전체 읽기 본문입니다.");
inline const QString kLongSentence = QStringLiteral("UI 검증용 긴 상단 말씀 본문입니다. ");
inline const QString kFailedMessage = QStringLiteral("UI 검증용 상단 자료 준비 실패");

QString rawValue(HeaderBibleTopReadingUITestFixture fixture);
std::optional<HeaderBibleTopReadingUITestFixture> fromRawValue(const QString& raw);
// The fixture the variable names, in test mode only; none otherwise.
std::optional<HeaderBibleTopReadingUITestFixture> current(const AppEnvironment& environment);
// The header text of a fixture: the ready sentence, the long sentence 48 times, or nothing.
QString text(HeaderBibleTopReadingUITestFixture fixture);
HeaderBibleTopReadingState state(HeaderBibleTopReadingUITestFixture fixture);
}  // namespace headerBibleTopReadingUITestFixture

}  // namespace vm
