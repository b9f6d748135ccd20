#include "Vellumark/templates/TemplateProductivity.h"

#include <QStringList>
#include <algorithm>

#include "platform/core/Encoding.h"
#include "platform/core/PreferenceStore.h"
#include "platform/core/Unicode.h"

namespace vm {

void TemplateProductivity::recordUse(const QUuid& id) {
    recentIDs.removeAll(id);
    recentIDs.prepend(id);
    if (recentIDs.size() > kRecentLimit)
        recentIDs.resize(kRecentLimit);
}

namespace TemplateProductivityStore {

namespace {
// A value that is not a list of texts counts as an empty list; texts that are not UUIDs are skipped.
QList<QUuid> readIdentifiers(const PreferenceStore& defaults, const QString& key) {
    QList<QUuid> ids;
    const auto list = defaults.arrayValue(key);
    if (!list)
        return ids;
    for (const QVariant& value : *list) {
        if (value.typeId() != QMetaType::QString)
            return {};
    }
    for (const QVariant& value : *list) {
        if (auto id = parseUuid(value.toString()))
            ids.append(*id);
    }
    return ids;
}
}  // namespace

TemplateProductivity load(const PreferenceStore& defaults) {
    TemplateProductivity productivity;
    for (const QUuid& id : readIdentifiers(defaults, kFavoritesKey)) productivity.favoriteIDs.insert(id);
    QSet<QUuid> seen;
    for (const QUuid& id : readIdentifiers(defaults, kRecentsKey)) {
        if (productivity.recentIDs.size() == TemplateProductivity::kRecentLimit)
            break;
        if (seen.contains(id))
            continue;  // the first, most recent, occurrence wins
        seen.insert(id);
        productivity.recentIDs.append(id);
    }
    return productivity;
}

void save(const TemplateProductivity& productivity, PreferenceStore& defaults) {
    QStringList favorites;
    for (const QUuid& id : productivity.favoriteIDs) favorites.append(uuidString(id));
    std::sort(favorites.begin(), favorites.end());
    QVariantList favoriteValues(favorites.cbegin(), favorites.cend());
    defaults.setArray(kFavoritesKey, favoriteValues);

    QVariantList recents;
    for (const QUuid& id : productivity.recentIDs.first(
             std::min(productivity.recentIDs.size(), TemplateProductivity::kRecentLimit))) {
        recents.append(uuidString(id));
    }
    defaults.setArray(kRecentsKey, recents);
}

}  // namespace TemplateProductivityStore

namespace TemplateLibraryScopes {

QString rawValue(TemplateLibraryScope scope) {
    switch (scope) {
        case TemplateLibraryScope::all:
            return QStringLiteral("전체 템플릿");
        case TemplateLibraryScope::favorites:
            return QStringLiteral("즐겨찾기");
        case TemplateLibraryScope::recent:
            return QStringLiteral("최근 사용");
        case TemplateLibraryScope::folder:
            return QStringLiteral("폴더");
    }
    return {};
}

std::optional<TemplateLibraryScope> fromRawValue(const QString& raw) {
    return caseWithRawValue(kAllCases, &rawValue, raw);
}

}  // namespace TemplateLibraryScopes

namespace TemplateSearch {

namespace {
bool isHangulSyllable(char32_t c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}

// Decomposes the run and drops the non-spacing marks the decomposition exposes.
void appendWithoutDiacritics(QString& out, const QString& run) {
    const QString decomposed = run.normalized(QString::NormalizationForm_D);
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, decomposed[i + 1]);
            width = 2;
        }
        if (QChar::category(code) != QChar::Mark_NonSpacing)
            out.append(decomposed.mid(i, width));
        i += width - 1;
    }
}
}  // namespace

QString folded(const QString& text) {
    // Composing first turns decomposed Hangul into syllables, which are then kept whole.
    // ASCII has no marks to drop, so only the runs between syllables and ASCII are decomposed.
    const QString composed = unicode::nfc(text);
    QString out;
    out.reserve(composed.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const char16_t c = composed[i].unicode();
        if (c >= 0x80 && !isHangulSyllable(c))
            continue;
        if (runStart < i)
            appendWithoutDiacritics(out, composed.mid(runStart, i - runStart));
        out.append(composed[i]);
        runStart = i + 1;
    }
    if (runStart < composed.size())
        appendWithoutDiacritics(out, composed.mid(runStart));
    return out.toCaseFolded();
}

QStringList foldedTerms(const QString& query) {
    QStringList terms;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const bool space = i == query.size() || query[i].isSpace();
        if (space && start >= 0) {
            terms.append(folded(query.mid(start, i - start)));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return terms;
}

bool containsAll(const QStringList& foldedTerms, std::initializer_list<QStringView> foldedFields) {
    return std::all_of(foldedTerms.cbegin(), foldedTerms.cend(), [&](const QString& term) {
        return std::any_of(foldedFields.begin(), foldedFields.end(),
                           [&](QStringView field) { return field.contains(term); });
    });
}

}  // namespace TemplateSearch

bool TemplateSearchEntry::matches(const QString& query) const {
    const QStringList terms = TemplateSearch::foldedTerms(query);
    if (terms.isEmpty())
        return true;
    return TemplateSearch::containsAll(terms, {TemplateSearch::folded(template_.name),
                                               TemplateSearch::folded(template_.preview),
                                               TemplateSearch::folded(folderName)});
}

}  // namespace vm
