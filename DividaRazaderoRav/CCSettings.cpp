/*
 * Compares, filters with and serialises the user's church-calendar choices. Observance identifiers
 * stay stored as given; equality and the importance filter bring them to composed form only while
 * comparing, so two spellings of one identifier match without the set being rewritten. encode and
 * decode share five keys and the raw enum names, so a change to either needs the same change in
 * the other.
 */
#include "DividaRazaderoRav/CCSettings.h"

#include <QJsonArray>

#include "DividaRazaderoRav/CCDecoding.h"
#include "DividaRazaderoRav/CCLectionary.h"
#include "platform/core/Unicode.h"

using namespace Qt::StringLiterals;

namespace vm {

namespace {
// Identifiers under canonical equivalence: their composed forms.
std::set<QString> canonicalSet(const std::set<QString>& ids) {
    // Spellings that differ only in composition collapse into one entry, so two sets of different
    // sizes can still compare equal.
    std::set<QString> out;
    for (const auto& id : ids) out.insert(unicode::nfc(id));
    return out;
}
}  // namespace

bool CCSettings::operator==(const CCSettings& o) const {
    return isEnabled == o.isEnabled && displayMode == o.displayMode && verseMode == o.verseMode &&
           readingKind == o.readingKind && canonicalSet(importantIDs) == canonicalSet(o.importantIDs);
}

void CCSettings::restoreImportantDefaults() {
    importantIDs = CCImportantObservance::defaultIDs();
}

bool CCSettings::passesImportanceFilter(const CCObservance& observance) const {
    if (displayMode == CCDisplayMode::all)
        return true;
    if (importantIDs.contains(observance.id))
        return true;
    // The exact lookup missed, but the stored identifier may be spelled in another form, so each
    // one is normalised and compared in turn.
    const QString id = unicode::nfc(observance.id);
    return std::any_of(importantIDs.begin(), importantIDs.end(),
                       [&](const QString& important) { return unicode::nfc(important) == id; });
}

QByteArray CCSettings::encode() const {
    QJsonArray ids;
    // std::set iterates in sorted order, so the same identifiers give the same array whatever
    // order they were added in.
    for (const auto& id : importantIDs) ids.append(id);
    const QJsonObject object{{u"isEnabled"_s, isEnabled},
                             {u"displayMode"_s, cc::rawValue(displayMode)},
                             {u"importantIDs"_s, ids},
                             {u"verseMode"_s, cc::rawValue(verseMode)},
                             {u"readingKind"_s, cc::rawValue(readingKind)}};
    return json::compactSorted(object);
}

json::JsonResult<CCSettings> CCSettings::decode(const QByteArray& bytes) {
    VM_CC_TRY(root, json::parse(bytes));
    VM_CC_READER(r, *root, u"root"_s);
    VM_CC_TRY(enabled, r.requiredBool(u"isEnabled"_s));
    VM_CC_TRY(displayMode, r.requiredEnum<CCDisplayMode>(u"displayMode"_s, &cc::fromRawValue<CCDisplayMode>));
    VM_CC_TRY(idsArray, r.requiredArray(u"importantIDs"_s));
    VM_CC_TRY(ids, cc::decoding::strings(*idsArray, r.pathOf(u"importantIDs"_s)));
    VM_CC_TRY(verseMode, r.requiredEnum<CCVerseMode>(u"verseMode"_s, &cc::fromRawValue<CCVerseMode>));
    VM_CC_TRY(readingKind, r.requiredEnum<CCReadingKind>(u"readingKind"_s, &cc::fromRawValue<CCReadingKind>));
    // Repeated identifiers collapse in the set. The values follow the declaration order of the
    // fields, which must not change without this line.
    return CCSettings{*enabled, *displayMode, std::set<QString>(ids->begin(), ids->end()), *verseMode,
                      *readingKind};
}

}  // namespace vm
