#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <QUuid>
#include <optional>

#include "Vellumark/templates/TemplateLibraryRecords.h"

namespace vm {

class PreferenceStore;

// Favorite and recently inserted templates, by identifier only; never checked against the
// library, so they survive restores and imports unchanged.
struct TemplateProductivity {
    static constexpr qsizetype kRecentLimit = 24;

    QSet<QUuid> favoriteIDs;
    QList<QUuid> recentIDs;  // most recent first, each once, at most 24

    // Moves `id` to the front of the recents and keeps the first 24.
    void recordUse(const QUuid& id);

    bool operator==(const TemplateProductivity& other) const = default;
};

namespace TemplateProductivityStore {
inline const QString kFavoritesKey = QStringLiteral("Vellumark.templateFavorites.v1");
inline const QString kRecentsKey = QStringLiteral("Vellumark.templateRecents.v1");

TemplateProductivity load(const PreferenceStore& defaults);
// Writes both keys, also when the lists are empty.
void save(const TemplateProductivity& productivity, PreferenceStore& defaults);
}  // namespace TemplateProductivityStore

// The sidebar's scope.
enum class TemplateLibraryScope { all, favorites, recent, folder };

namespace TemplateLibraryScopes {
inline constexpr TemplateLibraryScope kAllCases[] = {
    TemplateLibraryScope::all, TemplateLibraryScope::favorites, TemplateLibraryScope::recent,
    TemplateLibraryScope::folder};
QString rawValue(TemplateLibraryScope scope);
std::optional<TemplateLibraryScope> fromRawValue(const QString& raw);
}  // namespace TemplateLibraryScopes

// One template as the search and the card list see it, with the folder that holds it.
struct TemplateSearchEntry {
    SavedTemplate template_;
    QUuid folderID;
    QString folderName;

    const QUuid& id() const { return template_.id; }
    // Every white-space separated term must be found, ignoring case and diacritics, in the
    // template's name or preview or the folder's name. No terms match everything.
    bool matches(const QString& query) const;
};

namespace TemplateSearch {
// Case- and diacritic-folded NFC text. Precomposed Hangul syllables are kept whole, so a jamo
// or a syllable's first part is never found inside a syllable.
QString folded(const QString& text);
// The query's white-space separated terms, each folded; empty pieces are dropped.
QStringList foldedTerms(const QString& query);
// Whether every folded term is found in at least one of the folded fields.
bool containsAll(const QStringList& foldedTerms, std::initializer_list<QStringView> foldedFields);
}  // namespace TemplateSearch

}  // namespace vm
