/*
 * Turns the authored JSON table into calendar data, then into the calendar file's bytes and an
 * integrity record. calendarData reads the header and the observance names first, because every
 * row resolves its identifiers against them, and then makes each row a day or a period. The first
 * error ends the run, and table errors carry the path of the faulty entry. The engine checks the
 * data twice: once as built, and once after generate has encoded and decoded it.
 */
#include "DividaRazaderoRav/tools/CalendarTableGenerator.h"

#include <QHash>
#include <QRegularExpression>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "DividaRazaderoRav/CCLectionary.h"
#include "DividaRazaderoRav/CCReferenceParser.h"
#include "platform/core/Encoding.h"
#include "platform/core/Json.h"

using namespace Qt::StringLiterals;

namespace vm::CalendarTableGenerator {

namespace {

// Declares `name` as the value of `expr`, returning its error (a table error for a JSON one).
#define VM_TABLE_TRY(name, expr) \
    auto name = (expr);          \
    if (!name) return std::unexpected(tableError(name.error()))

// The generator speaks to whoever edits the table: where the fault sits and what was expected.
Error tableError(const json::JsonError& error) {
    return CalendarTableError(u"calendar table: "_s + error.technicalDetail());
}
// Passes an Error through unchanged, so VM_TABLE_TRY can wrap JSON steps and steps that already
// return an Error alike.
Error tableError(const Error& error) {
    return error;
}
Error tableError(const QString& path, const QString& message) {
    return CalendarTableError(u"calendar table: %1: %2"_s.arg(path, message));
}

// "2026-01-04", as plain numbers; whether they form a real date is the engine's check.
std::optional<CCLocalDate> parseDate(const QString& text) {
    // Month and day need two digits: "2026-1-4" is refused here, while "2026-13-45" matches and
    // comes back as 2026, 13 and 45.
    static const QRegularExpression pattern(u"^([0-9]{4})-([0-9]{2})-([0-9]{2})$"_s);
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return CCLocalDate{match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                       match.captured(3).toLongLong()};
}

// The names of every observance a row may name: the built-in ones, then the table's own.
class ObservanceNames {
public:
    // Loads the built-in names before the table's own, so that the duplicate check below covers
    // both.
    static Result<ObservanceNames> read(const json::ObjectReader& root) {
        ObservanceNames names;
        for (const auto& observance : CCImportantObservance::defaults())
            names.m_names.insert(observance.id, observance.name);
        VM_TABLE_TRY(list, root.optionalArray(u"observances"_s));
        // A table without the list counts as one with an empty list, leaving just the built-in
        // names.
        const QJsonArray entries = list->value_or(QJsonArray());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString path = json::indexPath(root.pathOf(u"observances"_s), i);
            VM_TABLE_TRY(object, json::toObject(entries.at(i), path));
            const json::ObjectReader entry(*object, path);
            VM_TABLE_TRY(id, entry.requiredString(u"id"_s));
            VM_TABLE_TRY(name, entry.requiredString(u"name"_s));
            // QHash::insert would silently replace the earlier name. Refusing the entry keeps a
            // table from renaming a built-in observance or defining its own twice.
            if (names.m_names.contains(*id))
                return std::unexpected(tableError(path, u"observance named twice: "_s + *id));
            names.m_names.insert(*id, *name);
        }
        return names;
    }

    // Joins the identifier with its registered name. The path serves the error alone, pointing at
    // the place in the table that used an unknown identifier.
    Result<CCObservance> observance(const QString& id, const QString& path) const {
        const auto found = m_names.constFind(id);
        if (found == m_names.constEnd())
            return std::unexpected(tableError(path, u"unknown observance: "_s + id));
        return CCObservance(id, *found);
    }

private:
    QHash<QString, QString> m_names;
};

struct Provenance {
    QString url;
    QString checkedAt;
    QString rawSHA256;
};

// Reads one bundle and also appends each notation as written to notations, which the caller puts
// into the day's source. Kinds are visited in allCases order, so slots and notations follow that
// order and not the order of keys in the JSON. A bundle with two of the kinds gives two slots and
// two notations.
Result<CCReadingBundle> readBundle(const json::ObjectReader& reader, QStringList& notations) {
    VM_TABLE_TRY(id, reader.requiredString(u"id"_s));
    VM_TABLE_TRY(name, reader.requiredString(u"name"_s));
    VM_TABLE_TRY(dedicated, reader.requiredBool(u"dedicated"_s));
    CCReadingBundle bundle{*id, *name, *dedicated, {}};
    for (const CCReadingKind kind : cc::allCases<CCReadingKind>()) {
        VM_TABLE_TRY(notation, reader.optionalString(cc::rawValue(kind)));
        // A kind the bundle does not name is skipped; the check after the loop refuses a bundle
        // where that happened for every kind.
        if (!*notation) continue;
        // The project parser's own reading; its error passes through unchanged.
        auto alternatives = CCReferenceParser::parse(**notation);
        if (!alternatives) return std::unexpected(Error(alternatives.error()));
        bundle.readings.append(CCReadingSlot{kind, **notation, std::move(*alternatives)});
        notations.append(**notation);
    }
    if (bundle.readings.isEmpty())
        return std::unexpected(tableError(reader.path(), u"a reading bundle without readings"_s));
    return bundle;
}

// Builds a day from its row. The date is already parsed, and source is taken by value because the
// bundles below add their notations to this row's copy.
Result<CCDayRecord> readDay(const json::ObjectReader& row, const CCLocalDate& date,
                            const ObservanceNames& names, CCSource source) {
    VM_TABLE_TRY(season, row.requiredString(u"season"_s));
    VM_TABLE_TRY(baseObservanceID, row.optionalString(u"observance"_s));
    if (*baseObservanceID) {
        // Only the lookup's success matters here: the record keeps the identifier without the
        // name, so an unknown one has to be caught now.
        if (auto known = names.observance(**baseObservanceID, row.pathOf(u"observance"_s)); !known)
            return std::unexpected(known.error());
    }
    VM_TABLE_TRY(color, row.requiredEnum<CCLiturgicalColor>(u"color"_s, &cc::fromRawValue<CCLiturgicalColor>));

    CCDayRecord record;
    record.date = date;
    record.baseSeason = *season;
    record.baseObservanceID = *baseObservanceID;
    record.color = *color;

    VM_TABLE_TRY(commemorations, row.optionalArray(u"commemorations"_s));
    const QJsonArray ids = commemorations->value_or(QJsonArray());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString path = json::indexPath(row.pathOf(u"commemorations"_s), i);
        VM_TABLE_TRY(id, json::toString(ids.at(i), path));
        // Unlike the base observance, a commemoration is stored with its resolved name, in the
        // order the table lists it.
        VM_TABLE_TRY(observance, names.observance(*id, path));
        record.commemorations.append(*observance);
    }

    VM_TABLE_TRY(bundles, row.optionalArray(u"bundles"_s));
    const QJsonArray entries = bundles->value_or(QJsonArray());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString path = json::indexPath(row.pathOf(u"bundles"_s), i);
        VM_TABLE_TRY(object, json::toObject(entries.at(i), path));
        QStringList notations;
        VM_TABLE_TRY(bundle, readBundle(json::ObjectReader(*object, path), notations));
        record.bundles.append(std::move(*bundle));
        source.originalReadingGroups.append(notations);
    }
    // The source moves into the record last, after each bundle has added its notations to it.
    record.source = std::move(source);
    return record;
}

Result<CCPeriod> readPeriod(const json::ObjectReader& row, const QString& dates, const ObservanceNames& names,
                            CCSource source) {
    // "2026-02-18–2026-04-04": first and last day, joined by an en dash.
    const QStringList ends = dates.split(u'–');
    // Dates use hyphens inside, so splitting at the en dash leaves each one whole. A single date
    // gives one part and a third date gives three; both leave the ends empty and lead to the error
    // below. The order of the two days is not compared here.
    const auto start = ends.size() == 2 ? parseDate(ends.at(0)) : std::nullopt;
    const auto end = ends.size() == 2 ? parseDate(ends.at(1)) : std::nullopt;
    if (!start || !end)
        return std::unexpected(tableError(row.pathOf(u"date"_s), u"not a first and last day: "_s + dates));
    VM_TABLE_TRY(id, row.requiredString(u"period"_s));
    VM_TABLE_TRY(observanceID, row.requiredString(u"observance"_s));
    VM_TABLE_TRY(observance, names.observance(*observanceID, row.pathOf(u"observance"_s)));
    return CCPeriod{*id, *observance, *start, *end, std::move(source)};
}

}  // namespace

// Reads the whole table into memory and returns it only if the engine accepts it; a single bad row
// fails the table.
Result<CCCalendarData> calendarData(const QByteArray& table) {
    VM_TABLE_TRY(rootObject, json::parseObject(table));
    const json::ObjectReader root(*rootObject);
    VM_TABLE_TRY(sourceURL, root.requiredString(u"sourceURL"_s));
    VM_TABLE_TRY(checkedAt, root.requiredString(u"checkedAt"_s));
    VM_TABLE_TRY(dataVersion, root.requiredString(u"dataVersion"_s));
    VM_TABLE_TRY(year, root.requiredInteger(u"year"_s));
    VM_TABLE_TRY(rows, root.requiredArray(u"rows"_s));
    VM_TABLE_TRY(names, ObservanceNames::read(root));

    CCCalendarData data;
    data.schemaVersion = DividaRazaderoRavVersion::schema;
    data.dataVersion = *dataVersion;
    data.year = *year;
    data.sourceURL = *sourceURL;
    data.checkedAt = *checkedAt;
    // The digest of the table exactly as read: the source the records point back to.
    data.rawSHA256 = sha256Hex(table);
    // Counts day and period rows together: 60 rows of which 7 are periods give 60 here, with 53
    // days and 7 periods.
    data.sourceRowCount = rows->size();

    for (qsizetype i = 0; i < rows->size(); ++i) {
        const QString path = json::indexPath(root.pathOf(u"rows"_s), i);
        VM_TABLE_TRY(object, json::toObject(rows->at(i), path));
        const json::ObjectReader row(*object, path);
        VM_TABLE_TRY(date, row.requiredString(u"date"_s));
        VM_TABLE_TRY(calendar, row.requiredString(u"calendar"_s));
        // Built before the row's type is known, since days and periods both carry it. The row
        // number is the array index, so the first row is 0. The last member starts empty and is
        // filled only for days with bundles.
        CCSource source{data.sourceURL, data.checkedAt, data.rawSHA256, i, *date, *calendar, {}};
        // The presence of this key alone makes the row a period. It has to be tested before the
        // date is parsed, because parseDate would refuse a range.
        if (row.has(u"period"_s)) {
            VM_TABLE_TRY(period, readPeriod(row, *date, *names, std::move(source)));
            data.periods.append(std::move(*period));
            continue;
        }
        const auto day = parseDate(*date);
        if (!day) return std::unexpected(tableError(row.pathOf(u"date"_s), u"not a date: "_s + *date));
        VM_TABLE_TRY(record, readDay(row, *day, *names, std::move(source)));
        data.days.append(std::move(*record));
    }

    // The engine's own rules decide: a table it would refuse is never written.
    if (auto engine = CCCalendarEngine::fromData(data, CCCalendarEngine::seoulTimeZone()); !engine)
        return std::unexpected(engine.error());
    return data;
}

Result<Output> generate(const QByteArray& table) {
    VM_TABLE_TRY(data, calendarData(table));
    Output output;
    output.year = data->year;
    output.calendar = data->encode();
    // What is written must read back to the same calendar.
    const auto decoded = CCCalendarData::decode(output.calendar);
    // Decoding uses the bytes that will be written, so an encoding that cannot be read back stops
    // here instead of reaching the output.
    if (!decoded) return std::unexpected(tableError(decoded.error()));
    // calendarData checked the data before encoding; this second check covers the values that came
    // back from the bytes.
    if (auto engine = CCCalendarEngine::fromData(*decoded, CCCalendarEngine::seoulTimeZone()); !engine)
        return std::unexpected(engine.error());
    // Size and digest are taken from the finished calendar bytes, so the calendar must not change
    // after this point.
    output.integrity = json::compactSorted(QJsonObject{
        {u"schemaVersion"_s, 1},
        {u"file"_s, QString::fromUtf16(CCResourceBundle::kPinnedCalendarName)},
        {u"byteCount"_s, output.calendar.size()},
        {u"sha256"_s, sha256Hex(output.calendar)},
    });
    return output;
}

}  // namespace vm::CalendarTableGenerator
