#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <compare>
#include <optional>

#include "DividaRazaderoRav/CCEnum.h"
#include "platform/core/Json.h"

// The records of the calendar file: one precomputed year of day records and periods.
// Every record reads from and writes to a JSON object whose keys are its field names.
// Text fields compare under canonical equivalence, as the platform's strings do.

namespace vm {

// A calendar date as three plain numbers; nothing here checks that they form a real date.
struct CCLocalDate {
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;

    auto operator<=>(const CCLocalDate&) const = default;  // year, then month, then day
    bool operator==(const CCLocalDate&) const = default;

    QString description() const;    // "2026-03-05", in identifiers and messages
    QString displayString() const;  // "2026.03.05", where users see it

    QJsonObject toJson() const;
    static json::JsonResult<CCLocalDate> fromJson(const QJsonValue& value, const QString& path);
};
size_t qHash(const CCLocalDate& date, size_t seed = 0);

enum class CCLiturgicalColor { white, green, purple, red, black, notProvided };
QString displayName(CCLiturgicalColor color);
bool requiresBorder(CCLiturgicalColor color);

enum class CCReadingKind { first, psalm, epistle, gospel };
QString displayName(CCReadingKind kind);

namespace cc {
template <>
struct EnumTable<CCLiturgicalColor> {
    static constexpr std::array cases{std::pair{CCLiturgicalColor::white, "white"},
                                      std::pair{CCLiturgicalColor::green, "green"},
                                      std::pair{CCLiturgicalColor::purple, "purple"},
                                      std::pair{CCLiturgicalColor::red, "red"},
                                      std::pair{CCLiturgicalColor::black, "black"},
                                      std::pair{CCLiturgicalColor::notProvided, "notProvided"}};
};
template <>
struct EnumTable<CCReadingKind> {
    static constexpr std::array cases{
        std::pair{CCReadingKind::first, "first"}, std::pair{CCReadingKind::psalm, "psalm"},
        std::pair{CCReadingKind::epistle, "epistle"}, std::pair{CCReadingKind::gospel, "gospel"}};
};
}  // namespace cc

// An observance, identified by its id.
struct CCObservance {
    QString id;
    QString name;
    QString originalName;

    CCObservance() = default;
    // Without an original name the observance takes its name as the original.
    CCObservance(QString id, QString name, std::optional<QString> originalName = std::nullopt);

    bool operator==(const CCObservance& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCObservance> fromJson(const QJsonValue& value, const QString& path);
};
size_t qHash(const CCObservance& observance, size_t seed = 0);

// Provenance of a record: the row of the upstream source table it was made from.
struct CCSource {
    QString url;
    QString checkedAt;
    QString rawSHA256;
    qint64 rowIndex = 0;
    QString originalDate;
    QString originalCalendar;
    QList<QStringList> originalReadingGroups;

    bool operator==(const CCSource& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCSource> fromJson(const QJsonValue& value, const QString& path);
};

// A Bible range of a lectionary reading. A whole-chapter range has neither verse.
struct CCReadingRange {
    QString bookID;    // OSIS identifier
    QString bookName;  // the Korean name as written
    qint64 startChapter = 0;
    std::optional<qint64> startVerse;
    qint64 endChapter = 0;
    std::optional<qint64> endVerse;
    bool includesPartialVerse = false;

    bool operator==(const CCReadingRange& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCReadingRange> fromJson(const QJsonValue& value, const QString& path);
};

struct CCReadingAlternative {
    QString originalNotation;
    QList<CCReadingRange> ranges;
    QStringList notices;

    bool operator==(const CCReadingAlternative& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCReadingAlternative> fromJson(const QJsonValue& value, const QString& path);
};

struct CCReadingSlot {
    CCReadingKind kind = CCReadingKind::first;
    QString originalNotation;
    QList<CCReadingAlternative> alternatives;

    bool operator==(const CCReadingSlot& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCReadingSlot> fromJson(const QJsonValue& value, const QString& path);
};

// A set of readings of one day, identified by its id.
struct CCReadingBundle {
    QString id;
    QString name;
    bool isDedicated = false;
    QList<CCReadingSlot> readings;

    bool operator==(const CCReadingBundle& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCReadingBundle> fromJson(const QJsonValue& value, const QString& path);
};

struct CCDayRecord {
    CCLocalDate date;
    QString baseSeason;
    std::optional<QString> baseObservanceID;
    QList<CCObservance> commemorations;
    CCLiturgicalColor color = CCLiturgicalColor::notProvided;
    QList<CCReadingBundle> bundles;
    CCSource source;

    bool operator==(const CCDayRecord& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCDayRecord> fromJson(const QJsonValue& value, const QString& path);
};

// An observance spanning days, identified by its id.
struct CCPeriod {
    QString id;
    CCObservance observance;
    CCLocalDate start;
    CCLocalDate end;
    CCSource source;

    bool operator==(const CCPeriod& other) const;

    QJsonObject toJson() const;
    static json::JsonResult<CCPeriod> fromJson(const QJsonValue& value, const QString& path);
};

// The root of "calendar-2026.json". Decoding checks the shape only; the engine checks the content.
struct CCCalendarData {
    qint64 schemaVersion = 0;
    QString dataVersion;
    qint64 year = 0;
    QString sourceURL;
    QString checkedAt;
    QString rawSHA256;
    qint64 sourceRowCount = 0;
    QList<CCDayRecord> days;
    QList<CCPeriod> periods;

    QJsonObject toJson() const;
    static json::JsonResult<CCCalendarData> fromJson(const QJsonValue& value, const QString& path);
    static json::JsonResult<CCCalendarData> decode(const QByteArray& bytes);
    QByteArray encode() const;
};

}  // namespace vm
