#include "Vellumark/templates/TemplateProductivity.h"

#include <QStringList>
#include <algorithm>
#include <array>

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

// ASCII and precomposed Hangul syllables are kept whole; everything else is decomposed.
bool isKeptWhole(char16_t c) {
    return c < 0x80 || isHangulSyllable(c);
}

// The whole road for a piece that begins at the text's start or at a plain character.
QString foldedPiece(const QString& piece) {
    // Composing first turns decomposed Hangul into syllables, which are then kept whole.
    // ASCII has no marks to drop, so only the runs between syllables and ASCII are decomposed.
    const QString composed = unicode::nfc(piece);
    QString out;
    out.reserve(composed.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < composed.size(); ++i) {
        if (!isKeptWhole(composed[i].unicode()))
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

// Latin-1 and Hangul syllables: normalization never joins them to what stands before them,
// and on their own each folds the same wherever it stands.
bool isPlain(char16_t c) {
    return c < 0x100 || isHangulSyllable(c);
}

// The folds of U+0080 to U+00FF, each taken the whole road once.
const std::array<QString, 0x80>& latin1Folds() {
    static const std::array<QString, 0x80> folds = [] {
        std::array<QString, 0x80> out;
        for (char16_t k = 0; k < 0x80; ++k) out[k] = foldedPiece(QString(QChar(char16_t(0x80 + k))));
        return out;
    }();
    return folds;
}

// Appends to a string written in place through a pointer; it grows only when a fold is longer
// than what it replaces.
class FoldWriter {
public:
    explicit FoldWriter(qsizetype capacity) : m_out(capacity, Qt::Uninitialized), m_data(data()) {}
    void put(char16_t c) {
        if (m_size == m_out.size()) grow(1);
        m_data[m_size++] = c;
    }
    void put(QStringView text) {
        if (m_size + text.size() > m_out.size()) grow(text.size());
        std::copy_n(text.utf16(), text.size(), m_data + m_size);
        m_size += text.size();
    }
    QString finish() && {
        m_out.truncate(m_size);
        return std::move(m_out);
    }

private:
    char16_t* data() { return reinterpret_cast<char16_t*>(m_out.data()); }
    void grow(qsizetype extra) {
        m_out.resize(std::max(m_size + extra, 2 * m_out.size()));
        m_data = data();
    }
    QString m_out;
    char16_t* m_data;
    qsizetype m_size = 0;
};
}  // namespace

QString folded(const QString& text) {
    // Normalization never reaches across the start of a plain character, so the text is cut
    // there: a plain character followed by another plain one (or by the end) folds on its own;
    // the pieces around every other character take the whole road. Most of a Korean text is
    // plain, and this spares it the normalizing copies.
    const qsizetype n = text.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    const auto plainAt = [&](qsizetype i) { return i == n || isPlain(chars[i]); };
    const auto& latin1 = latin1Folds();
    FoldWriter out(n);
    qsizetype i = 0;
    while (i < n) {
        for (; i < n && plainAt(i + 1) && isPlain(chars[i]); ++i) {
            const char16_t c = chars[i];
            if (c >= u'A' && c <= u'Z')
                out.put(char16_t(c + (u'a' - u'A')));
            else if (c >= 0x80 && c < 0x100)
                out.put(latin1[c - 0x80]);
            else
                out.put(c);
        }
        if (i == n) break;
        const qsizetype pieceStart = i++;
        while (i < n && !plainAt(i)) ++i;
        out.put(foldedPiece(text.sliced(pieceStart, i - pieceStart)));
    }
    return std::move(out).finish();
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
