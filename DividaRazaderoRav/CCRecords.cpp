/*
 * Converts the calendar records to and from JSON and defines their equality, hashes and display
 * text. Decoding runs top down: decode() parses the bytes, the calendar reads its days and
 * periods, and a day descends through bundles, slots, alternatives and ranges, with a path handed
 * down to locate an error. Encoding mirrors this through nested toJson() calls. Equality compares
 * text with sameText, and the observance hash uses canonicalHash to agree with it. Keys are
 * spelled out in both toJson() and fromJson(), so renaming one means changing both.
 */
#include "DividaRazaderoRav/CCRecords.h"

#include <QHash>
#include <QJsonArray>

#include "DividaRazaderoRav/CCCanonical.h"
#include "DividaRazaderoRav/CCDecoding.h"
#include "platform/core/Unicode.h"

using namespace Qt::StringLiterals;

namespace vm {

using namespace cc::decoding;

using cc::sameText;

// ---- CCLocalDate

QString CCLocalDate::description() const {
    // The widths are minimums: 2026, 3, 5 gives "2026-03-05", while a five-digit year prints in
    // full. Zero padding makes the text of four-digit years sort in date order.
    return QString::asprintf("%04lld-%02lld-%02lld", year, month, day);
}
QString CCLocalDate::displayString() const {
    return QString::asprintf("%04lld.%02lld.%02lld", year, month, day);
}

QJsonObject CCLocalDate::toJson() const {
    return {{u"year"_s, year}, {u"month"_s, month}, {u"day"_s, day}};
}

// Fields are read in order and the first one that fails decides the error. The plain dereferences
// in the return rely on VM_CC_TRY having left the function on failure; the other fromJson()
// functions follow the same pattern.
json::JsonResult<CCLocalDate> CCLocalDate::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(year, r.requiredInteger(u"year"_s));
    VM_CC_TRY(month, r.requiredInteger(u"month"_s));
    VM_CC_TRY(day, r.requiredInteger(u"day"_s));
    // Filled by position. The three members share one type, so swapped arguments would still
    // compile.
    return CCLocalDate{*year, *month, *day};
}

// Covers the same three fields as the defaulted equality, so equal dates hash alike.
size_t qHash(const CCLocalDate& date, size_t seed) {
    return qHashMulti(seed, date.year, date.month, date.day);
}

// ---- enumerations

QString displayName(CCLiturgicalColor color) {
    // Indexed by the enumerator's value, so the names must keep the order of CCLiturgicalColor:
    // purple is 2 and picks "보라색". A new enumerator needs an entry here, or the index runs past
    // the array.
    static constexpr const char16_t* names[] = {u"흰색", u"녹색",   u"보라색",
                                                u"적색", u"검정색", u"색 정보 없음"};
    return QString::fromUtf16(names[static_cast<int>(color)]);
}

bool requiresBorder(CCLiturgicalColor color) {
    return color == CCLiturgicalColor::white;
}

QString displayName(CCReadingKind kind) {
    // Same indexing rule as for the colours: gospel is 3 and picks "복음서".
    static constexpr const char16_t* names[] = {u"구약·사도행전", u"시편", u"서신서", u"복음서"};
    return QString::fromUtf16(names[static_cast<int>(kind)]);
}

// ---- CCObservance

CCObservance::CCObservance(QString i, QString n, std::optional<QString> original)
    : id(std::move(i)), name(std::move(n)), originalName(original ? std::move(*original) : name) {}

// The id alone does not decide equality: two observances with one id but different names are
// unequal.
bool CCObservance::operator==(const CCObservance& o) const {
    return sameText(id, o.id) && sameText(name, o.name) && sameText(originalName, o.originalName);
}

QJsonObject CCObservance::toJson() const {
    return {{u"id"_s, id}, {u"name"_s, name}, {u"originalName"_s, originalName}};
}

json::JsonResult<CCObservance> CCObservance::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(id, r.requiredString(u"id"_s));
    VM_CC_TRY(name, r.requiredString(u"name"_s));
    VM_CC_TRY(originalName, r.requiredString(u"originalName"_s));
    // The original name is passed explicitly, so the constructor's fallback to the name does not
    // come into play for decoded records.
    return CCObservance(*id, *name, *originalName);
}

// Hashes the canonical form because equality does: a Hangul syllable stored precomposed and the
// same one stored as separate jamo compare equal and must land in the same bucket. Hashing the raw
// text would break lookups in hashed containers.
size_t qHash(const CCObservance& o, size_t seed) {
    return qHashMulti(seed, unicode::canonicalHash(o.id), unicode::canonicalHash(o.name),
                      unicode::canonicalHash(o.originalName));
}

// ---- CCSource

bool CCSource::operator==(const CCSource& o) const {
    // The reading groups go through std::equal with a predicate because the plain list comparison
    // would compare strings by code unit. Passing both end iterators makes lists of different
    // length unequal instead of reading past the shorter one.
    return sameText(url, o.url) && sameText(checkedAt, o.checkedAt) && sameText(rawSHA256, o.rawSHA256) &&
           rowIndex == o.rowIndex && sameText(originalDate, o.originalDate) &&
           sameText(originalCalendar, o.originalCalendar) &&
           std::equal(originalReadingGroups.begin(), originalReadingGroups.end(),
                      o.originalReadingGroups.begin(), o.originalReadingGroups.end(),
                      [](const QStringList& a, const QStringList& b) { return sameText(a, b); });
}

QJsonObject CCSource::toJson() const {
    QJsonArray groups;
    // Builds an array of arrays. An empty group stays as an empty inner array, so the positions of
    // later groups do not shift.
    for (const auto& group : originalReadingGroups) groups.append(QJsonArray::fromStringList(group));
    return {{u"url"_s, url},
            {u"checkedAt"_s, checkedAt},
            {u"rawSHA256"_s, rawSHA256},
            {u"rowIndex"_s, rowIndex},
            {u"originalDate"_s, originalDate},
            {u"originalCalendar"_s, originalCalendar},
            {u"originalReadingGroups"_s, groups}};
}

json::JsonResult<CCSource> CCSource::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(url, r.requiredString(u"url"_s));
    VM_CC_TRY(checkedAt, r.requiredString(u"checkedAt"_s));
    VM_CC_TRY(rawSHA256, r.requiredString(u"rawSHA256"_s));
    VM_CC_TRY(rowIndex, r.requiredInteger(u"rowIndex"_s));
    VM_CC_TRY(originalDate, r.requiredString(u"originalDate"_s));
    VM_CC_TRY(originalCalendar, r.requiredString(u"originalCalendar"_s));
    VM_CC_TRY(groupsArray, r.requiredArray(u"originalReadingGroups"_s));
    QList<QStringList> groups;
    // Nested lists are decoded by hand: each element must first prove to be an array, then its
    // members to be strings. The path includes the index, so an error points at the group that
    // caused it.
    for (qsizetype i = 0; i < groupsArray->size(); ++i) {
        const QString groupPath = json::indexPath(r.pathOf(u"originalReadingGroups"_s), i);
        VM_CC_TRY(groupArray, json::toArray(groupsArray->at(i), groupPath));
        VM_CC_TRY(group, strings(*groupArray, groupPath));
        groups.append(*group);
    }
    return CCSource{*url, *checkedAt, *rawSHA256, *rowIndex, *originalDate, *originalCalendar, groups};
}

// ---- CCReadingRange

bool CCReadingRange::operator==(const CCReadingRange& o) const {
    // The verses are optionals: an unset verse equals only another unset one, so a whole-chapter
    // range differs from one that spells out its verses.
    return sameText(bookID, o.bookID) && sameText(bookName, o.bookName) && startChapter == o.startChapter &&
           startVerse == o.startVerse && endChapter == o.endChapter && endVerse == o.endVerse &&
           includesPartialVerse == o.includesPartialVerse;
}

QJsonObject CCReadingRange::toJson() const {
    QJsonObject object{{u"bookID"_s, bookID},
                       {u"bookName"_s, bookName},
                       {u"startChapter"_s, startChapter},
                       {u"endChapter"_s, endChapter},
                       {u"includesPartialVerse"_s, includesPartialVerse}};
    // An unset verse leaves its key out instead of writing a null or 0. The two are tested
    // separately, so a range with just one of them keeps exactly that one.
    if (startVerse)
        object.insert(u"startVerse"_s, *startVerse);
    if (endVerse)
        object.insert(u"endVerse"_s, *endVerse);
    return object;
}

json::JsonResult<CCReadingRange> CCReadingRange::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(bookID, r.requiredString(u"bookID"_s));
    VM_CC_TRY(bookName, r.requiredString(u"bookName"_s));
    VM_CC_TRY(startChapter, r.requiredInteger(u"startChapter"_s));
    // A missing verse is no failure here. The dereference in the return unwraps only the read
    // result, and what reaches the record is still an optional.
    VM_CC_TRY(startVerse, r.optionalInteger(u"startVerse"_s));
    VM_CC_TRY(endChapter, r.requiredInteger(u"endChapter"_s));
    VM_CC_TRY(endVerse, r.optionalInteger(u"endVerse"_s));
    VM_CC_TRY(partial, r.requiredBool(u"includesPartialVerse"_s));
    return CCReadingRange{*bookID, *bookName, *startChapter, *startVerse, *endChapter, *endVerse, *partial};
}

// ---- CCReadingAlternative

bool CCReadingAlternative::operator==(const CCReadingAlternative& o) const {
    // Ranges and notices compare in order, so the same ranges listed differently make unequal
    // alternatives.
    return sameText(originalNotation, o.originalNotation) && ranges == o.ranges &&
           sameText(notices, o.notices);
}

QJsonObject CCReadingAlternative::toJson() const {
    return {{u"originalNotation"_s, originalNotation},
            {u"ranges"_s, jsonArray(ranges)},
            {u"notices"_s, QJsonArray::fromStringList(notices)}};
}

json::JsonResult<CCReadingAlternative> CCReadingAlternative::fromJson(const QJsonValue& value,
                                                                      const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(notation, r.requiredString(u"originalNotation"_s));
    VM_CC_TRY(ranges, listOf<CCReadingRange>(r, u"ranges"_s));
    VM_CC_TRY(noticesArray, r.requiredArray(u"notices"_s));
    // The array is checked first and its members second; both steps use the path of "notices".
    VM_CC_TRY(notices, strings(*noticesArray, r.pathOf(u"notices"_s)));
    return CCReadingAlternative{*notation, *ranges, *notices};
}

// ---- CCReadingSlot

bool CCReadingSlot::operator==(const CCReadingSlot& o) const {
    // The order of alternatives counts, and it carries meaning: CCLectionarySelector::select()
    // takes the first one as the reading.
    return kind == o.kind && sameText(originalNotation, o.originalNotation) && alternatives == o.alternatives;
}

QJsonObject CCReadingSlot::toJson() const {
    // The kind is written as text such as "gospel", not as its number, so reordering the
    // enumerators leaves stored files readable.
    return {{u"kind"_s, cc::rawValue(kind)},
            {u"originalNotation"_s, originalNotation},
            {u"alternatives"_s, jsonArray(alternatives)}};
}

json::JsonResult<CCReadingSlot> CCReadingSlot::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(kind, r.requiredEnum<CCReadingKind>(u"kind"_s, &cc::fromRawValue<CCReadingKind>));
    VM_CC_TRY(notation, r.requiredString(u"originalNotation"_s));
    VM_CC_TRY(alternatives, listOf<CCReadingAlternative>(r, u"alternatives"_s));
    return CCReadingSlot{*kind, *notation, *alternatives};
}

// ---- CCReadingBundle

bool CCReadingBundle::operator==(const CCReadingBundle& o) const {
    // Slot order is part of equality too. If two slots share a kind, the earlier one is what
    // select() finds.
    return sameText(id, o.id) && sameText(name, o.name) && isDedicated == o.isDedicated &&
           readings == o.readings;
}

QJsonObject CCReadingBundle::toJson() const {
    return {{u"id"_s, id},
            {u"name"_s, name},
            {u"isDedicated"_s, isDedicated},
            {u"readings"_s, jsonArray(readings)}};
}

// An empty readings array is accepted; select() then passes over the bundle for whatever kind is
// asked.
json::JsonResult<CCReadingBundle> CCReadingBundle::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(id, r.requiredString(u"id"_s));
    VM_CC_TRY(name, r.requiredString(u"name"_s));
    VM_CC_TRY(dedicated, r.requiredBool(u"isDedicated"_s));
    VM_CC_TRY(readings, listOf<CCReadingSlot>(r, u"readings"_s));
    return CCReadingBundle{*id, *name, *dedicated, *readings};
}

// ---- CCDayRecord

bool CCDayRecord::operator==(const CCDayRecord& o) const {
    // The base observance id is optional, so a day without one differs from a day that has one,
    // whatever the seasons say.
    return date == o.date && sameText(baseSeason, o.baseSeason) &&
           sameText(baseObservanceID, o.baseObservanceID) && commemorations == o.commemorations &&
           color == o.color && bundles == o.bundles && source == o.source;
}

QJsonObject CCDayRecord::toJson() const {
    QJsonObject object{{u"date"_s, date.toJson()},
                       {u"baseSeason"_s, baseSeason},
                       {u"commemorations"_s, jsonArray(commemorations)},
                       {u"color"_s, cc::rawValue(color)},
                       {u"bundles"_s, jsonArray(bundles)},
                       {u"source"_s, source.toJson()}};
    // The key appears only when the day names a base observance. dayObservanceList() branches on
    // that presence, so writing an empty string instead would add an observance to the day.
    if (baseObservanceID)
        object.insert(u"baseObservanceID"_s, *baseObservanceID);
    return object;
}

json::JsonResult<CCDayRecord> CCDayRecord::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(date, member<CCLocalDate>(r, u"date"_s));
    VM_CC_TRY(season, r.requiredString(u"baseSeason"_s));
    VM_CC_TRY(baseID, r.optionalString(u"baseObservanceID"_s));
    VM_CC_TRY(commemorations, listOf<CCObservance>(r, u"commemorations"_s));
    // The colour is required even though the enumeration has a value for none: a day without
    // colour data says "notProvided" and does not drop the key.
    VM_CC_TRY(color, r.requiredEnum<CCLiturgicalColor>(u"color"_s, &cc::fromRawValue<CCLiturgicalColor>));
    VM_CC_TRY(bundles, listOf<CCReadingBundle>(r, u"bundles"_s));
    VM_CC_TRY(source, member<CCSource>(r, u"source"_s));
    return CCDayRecord{*date, *season, *baseID, *commemorations, *color, *bundles, *source};
}

// ---- CCPeriod

bool CCPeriod::operator==(const CCPeriod& o) const {
    // Includes the source, so two periods with the same id, observance and dates still differ if
    // they came from different rows.
    return sameText(id, o.id) && observance == o.observance && start == o.start && end == o.end &&
           source == o.source;
}

QJsonObject CCPeriod::toJson() const {
    return {{u"id"_s, id},
            {u"observance"_s, observance.toJson()},
            {u"start"_s, start.toJson()},
            {u"end"_s, end.toJson()},
            {u"source"_s, source.toJson()}};
}

// Start and end are decoded independently of each other; their order is not examined here.
json::JsonResult<CCPeriod> CCPeriod::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(id, r.requiredString(u"id"_s));
    VM_CC_TRY(observance, member<CCObservance>(r, u"observance"_s));
    VM_CC_TRY(start, member<CCLocalDate>(r, u"start"_s));
    VM_CC_TRY(end, member<CCLocalDate>(r, u"end"_s));
    VM_CC_TRY(source, member<CCSource>(r, u"source"_s));
    return CCPeriod{*id, *observance, *start, *end, *source};
}

// ---- CCCalendarData

QJsonObject CCCalendarData::toJson() const {
    return {{u"schemaVersion"_s, schemaVersion},
            {u"dataVersion"_s, dataVersion},
            {u"year"_s, year},
            {u"sourceURL"_s, sourceURL},
            {u"checkedAt"_s, checkedAt},
            {u"rawSHA256"_s, rawSHA256},
            {u"sourceRowCount"_s, sourceRowCount},
            {u"days"_s, jsonArray(days)},
            {u"periods"_s, jsonArray(periods)}};
}

// The stated year and row count are taken as they stand and not compared with the days that
// follow. A single bad day or period fails the whole calendar, with no partial result.
json::JsonResult<CCCalendarData> CCCalendarData::fromJson(const QJsonValue& value, const QString& path) {
    VM_CC_READER(r, value, path);
    VM_CC_TRY(schemaVersion, r.requiredInteger(u"schemaVersion"_s));
    VM_CC_TRY(dataVersion, r.requiredString(u"dataVersion"_s));
    VM_CC_TRY(year, r.requiredInteger(u"year"_s));
    VM_CC_TRY(sourceURL, r.requiredString(u"sourceURL"_s));
    VM_CC_TRY(checkedAt, r.requiredString(u"checkedAt"_s));
    VM_CC_TRY(rawSHA256, r.requiredString(u"rawSHA256"_s));
    VM_CC_TRY(sourceRowCount, r.requiredInteger(u"sourceRowCount"_s));
    VM_CC_TRY(days, listOf<CCDayRecord>(r, u"days"_s));
    VM_CC_TRY(periods, listOf<CCPeriod>(r, u"periods"_s));
    // Moving the two lists avoids sharing them with locals about to be destroyed. The arguments
    // follow the member order of the struct.
    return CCCalendarData{*schemaVersion,  *dataVersion,     *year,
                          *sourceURL,      *checkedAt,       *rawSHA256,
                          *sourceRowCount, std::move(*days), std::move(*periods)};
}

// A parse error is passed on unchanged. After that, "root" begins the path that the nested
// fromJson() calls extend.
json::JsonResult<CCCalendarData> CCCalendarData::decode(const QByteArray& bytes) {
    auto root = json::parse(bytes);
    if (!root)
        return std::unexpected(root.error());
    return fromJson(*root, u"root"_s);
}

// The counterpart of decode(). Unset verses and base observance ids are already absent from the
// object that toJson() builds.
QByteArray CCCalendarData::encode() const {
    return json::compactSorted(toJson());
}

}  // namespace vm
