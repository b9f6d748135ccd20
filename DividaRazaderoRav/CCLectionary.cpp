/*
 * Lists the observances of a day and picks one reading out of its bundles. A static table of
 * built-in observances feeds both the default id set and the name lookup for a day's base
 * observance. Selection starts from an empty reading, fills it as far as the data reaches and
 * reports the outcome as a status inside the returned value. Apart from the two tables built on
 * first use, nothing is kept between calls.
 */
#include "DividaRazaderoRav/CCLectionary.h"

#include "platform/core/Unicode.h"

using namespace Qt::StringLiterals;

namespace vm {

namespace CCImportantObservance {

const QList<CCObservance>& defaults() {
    static const QList<CCObservance> list = [] {
        static constexpr std::pair<const char*, const char16_t*> entries[] = {
            {"new-year-sunday", u"신년주일"},
            {"transfiguration", u"변화주일"},
            {"ash-wednesday", u"성회수요일(사순절 시작)"},
            {"palm-sunday", u"종려주일"},
            {"passion-sunday", u"고난주일"},
            {"holy-week", u"고난주간"},
            {"easter", u"부활주일"},
            {"children", u"어린이주일"},
            {"parents", u"어버이주일"},
            {"ascension-sunday", u"승천주일"},
            {"revalin-conversion", u"레발린회심기념주일"},
            {"trinity", u"삼위일체주일"},
            {"laity", u"평신도주일"},
            {"harvest-firstfruits", u"맥추감사주일"},
            {"reformation-sunday", u"종교개혁주일"},
            {"thanksgiving", u"추수감사주일"},
            {"christ-king", u"왕국주일"},
            {"year-end-sunday", u"송년주일"},
            {"watchnight", u"송구영신"},
            {"new-year", u"새해"},
            {"christmas", u"성탄절"},
            {"pentecost", u"성령강림절"},
            {"advent-start", u"대림절 시작"},
            {"epiphany", u"주현절"},
            {"baptism", u"세례주일"},
        };
        QList<CCObservance> out;
        for (const auto& [id, name] : entries)
            out.append(CCObservance(QString::fromLatin1(id), QString::fromUtf16(name)));
        return out;
    }();
    return list;
}

// Derived from defaults(), so an entry added there shows up here too. The set sorts the ids as
// text, so table order is lost.
const std::set<QString>& defaultIDs() {
    static const std::set<QString> ids = [] {
        std::set<QString> out;
        for (const auto& observance : defaults()) out.insert(observance.id);
        return out;
    }();
    return ids;
}

}  // namespace CCImportantObservance

QList<CCObservance> dayObservanceList(const CCDayRecord& record) {
    if (!record.baseObservanceID)
        return record.commemorations;
    // The season stands in as the name when the id matches no built-in entry.
    QString name = record.baseSeason;
    for (const auto& builtIn : CCImportantObservance::defaults()) {
        if (unicode::canonicallyEqual(builtIn.id, *record.baseObservanceID)) {
            name = builtIn.name;
            break;
        }
    }
    // The season is also passed as the original name: id "easter" gives the name "부활주일" with the
    // season as originalName, while an unknown id gives the season for both.
    QList<CCObservance> list{CCObservance(*record.baseObservanceID, name, record.baseSeason)};
    list.append(record.commemorations);
    return list;
}

namespace CCLectionarySelector {

CCSelectedReading select(const QList<CCReadingBundle>& bundles, CCReadingKind kind) {
    const auto slotOfKind = [kind](const CCReadingBundle& bundle) -> const CCReadingSlot* {
        for (const auto& slot : bundle.readings) {
            if (slot.kind == kind)
                return &slot;
        }
        return nullptr;
    };
    const CCReadingBundle* chosen = nullptr;
    const CCReadingSlot* slot = nullptr;
    // Two passes, dedicated bundles first. A dedicated bundle lacking this kind does not end the
    // search, so a later dedicated one, or then an ordinary one, can still supply it.
    for (bool dedicated : {true, false}) {
        for (const auto& bundle : bundles) {
            // The assignment in the condition leaves slot pointing into the bundle that becomes
            // chosen; both stay valid only while the caller's list does.
            if (bundle.isDedicated == dedicated && (slot = slotOfKind(bundle))) {
                chosen = &bundle;
                break;
            }
        }
        if (chosen)
            break;
    }
    if (!chosen)
        return CCSelectedReading::empty(CCReadingSelectionStatus::kindMissing, kind);

    // Starts as unavailable and becomes selected only once ranges are found, so the early return
    // below still carries the bundle and notation.
    CCSelectedReading reading =
        CCSelectedReading::empty(CCReadingSelectionStatus::referenceUnavailable, kind);
    reading.bundleID = chosen->id;
    reading.bundleName = chosen->name;
    reading.originalNotation = slot->originalNotation;
    if (slot->alternatives.isEmpty())
        return reading;

    // Later alternatives are not tried, even when the first has no ranges.
    const auto& first = slot->alternatives.first();
    reading.selectedAlternativeNotation = first.originalNotation;
    reading.ranges = first.ranges;
    reading.notices = first.notices;
    if (!reading.ranges.isEmpty())
        reading.status = CCReadingSelectionStatus::selected;
    return reading;
}

}  // namespace CCLectionarySelector
}  // namespace vm
