/*
 * Builds the index that finds a Bible book by any of its names. loadBibleIndex reads and decodes a
 * translation's file, checks its name, records its gaps and audit, repairs the text where rules
 * apply, and hands everything to makeBibleIndex. That step gathers each book's names, including
 * those from the built-in table, reduces them with compact and sorts them longest first. Text to
 * be matched against the aliases needs the same compact form.
 */
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/Encoding.h"

namespace vm {

QString SermonDataService::compact(const QString& text) {
    // The Unicode option lets \s also match spaces outside ASCII, such as the ideographic space.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Composing first gives decomposed Hangul the same code units as composed Hangul. "역대기 상권"
    // becomes "역대기상권", and "1 – 3" becomes "1-3".
    QString out = unicode::nfc(text);
    out.remove(separators);
    for (const char16_t dash : {u'~', u'\u223C', u'\uFF5E', u'\u2014', u'\u2013', u'\u2212'})
        out.replace(QChar(dash), QLatin1Char('-'));
    return out.toLower();
}

// Further names by a book's short name. Some books have two short names, 라 and 스 for Ezra or 더 and
// 에 for Esther; each has its own entry listing the other, so both work whichever one the file
// uses. The table is built on first use and lives until the program ends, so the reference stays
// valid.
const QHash<QString, QStringList>& SermonDataService::extraAliasesByShort() {
    // clang-format off
    static const QHash<QString, QStringList> table{
        {u"삿"_qs, {u"사사기"_qs, u"판관기"_qs}},
        {u"대상"_qs, {u"역대상"_qs, u"역대기상"_qs, u"역대기 상권"_qs}},
        {u"대하"_qs, {u"역대하"_qs, u"역대기하"_qs, u"역대기 하권"_qs}},
        {u"라"_qs, {u"에스라"_qs, u"에즈라"_qs, u"스"_qs}},
        {u"스"_qs, {u"에스라"_qs, u"에즈라"_qs, u"라"_qs}},
        {u"더"_qs, {u"에스더"_qs, u"에스델"_qs, u"에"_qs}},
        {u"에"_qs, {u"에스더"_qs, u"에스델"_qs, u"더"_qs}},
        {u"애"_qs, {u"예레미야애가"_qs, u"예레미아애가"_qs, u"애가"_qs}},
        {u"겔"_qs, {u"에스겔"_qs, u"에제키엘"_qs}},
        {u"옵"_qs, {u"오바댜"_qs, u"오바디야"_qs}},
        {u"합"_qs, {u"하박국"_qs, u"하바꾹"_qs}},
        {u"습"_qs, {u"스바냐"_qs, u"스바니야"_qs}},
        {u"학"_qs, {u"학개"_qs, u"하깨"_qs}},
        {u"슥"_qs, {u"스가랴"_qs, u"즈가리야"_qs}},
        {u"마"_qs, {u"마태복음"_qs, u"마태"_qs, u"마태오복음"_qs, u"마태오의 복음서"_qs}},
        {u"막"_qs, {u"마가복음"_qs, u"마가"_qs, u"마르코복음"_qs, u"마르코의 복음서"_qs}},
        {u"눅"_qs, {u"누가복음"_qs, u"누가"_qs, u"루가복음"_qs, u"루가의 복음서"_qs}},
        {u"요"_qs, {u"요한복음"_qs, u"요한"_qs, u"요한의 복음서"_qs}},
        {u"행"_qs, {u"사도행전"_qs, u"사도"_qs}},
        {u"롬"_qs, {u"로마서"_qs, u"로마인들에게 보낸 편지"_qs}},
        {u"고전"_qs, {u"고린도전서"_qs, u"고린토인들에게 보낸 첫째 편지"_qs}},
        {u"고후"_qs, {u"고린도후서"_qs, u"고린토인들에게 보낸 둘째 편지"_qs}},
        {u"갈"_qs, {u"갈라디아서"_qs, u"갈라디아인들에게 보낸 편지"_qs}},
        {u"엡"_qs, {u"에베소서"_qs, u"에페소인들에게 보낸 편지"_qs}},
        {u"빌"_qs, {u"빌립보서"_qs, u"필립비인들에게 보낸 편지"_qs}},
        {u"골"_qs, {u"골로새서"_qs, u"골로사이인들에게 보낸 편지"_qs}},
        {u"살전"_qs, {u"데살로니가전서"_qs, u"데살로니카인들에게 보낸 첫째 편지"_qs}},
        {u"살후"_qs, {u"데살로니가후서"_qs, u"데살로니카인들에게 보낸 둘째 편지"_qs}},
        {u"딤전"_qs, {u"디모데전서"_qs, u"디모테오에게 보낸 첫째 편지"_qs}},
        {u"딤후"_qs, {u"디모데후서"_qs, u"디모테오에게 보낸 둘째 편지"_qs}},
        {u"딛"_qs, {u"디도서"_qs, u"디도에게 보낸 편지"_qs}},
        {u"몬"_qs, {u"빌레몬서"_qs, u"필레몬에게 보낸 편지"_qs}},
        {u"히"_qs, {u"히브리서"_qs, u"히브리인들에게 보낸 편지"_qs}},
        {u"약"_qs, {u"야고보서"_qs, u"야고보의 편지"_qs}},
        {u"벧전"_qs, {u"베드로전서"_qs, u"베드로의 첫째 편지"_qs}},
        {u"벧후"_qs, {u"베드로후서"_qs, u"베드로의 둘째 편지"_qs}},
        {u"요일"_qs, {u"요한1서"_qs, u"요한일서"_qs, u"요한의 첫째 편지"_qs}},
        {u"요이"_qs, {u"요한2서"_qs, u"요한이서"_qs, u"요한의 둘째 편지"_qs}},
        {u"요삼"_qs, {u"요한3서"_qs, u"요한삼서"_qs, u"요한의 셋째 편지"_qs, u"요한의 세째 편지"_qs}},
        {u"유"_qs, {u"유다서"_qs, u"유다의 편지"_qs}},
        {u"계"_qs, {u"요한계시록"_qs, u"계시록"_qs, u"요한의 묵시록"_qs}},
        {u"토"_qs, {u"토비트"_qs, u"토빗"_qs, u"토빗기"_qs}},
        {u"딧"_qs, {u"유딧"_qs}},
        {u"혜"_qs, {u"지혜서"_qs, u"솔로몬의 지혜"_qs}},
        {u"집"_qs, {u"집회서"_qs, u"시라의 지혜"_qs}},
        {u"바"_qs, {u"바룩"_qs}},
        {u"카상"_qs, {u"마카베오상"_qs, u"마카베오기상권"_qs, u"마카베오기 상권"_qs, u"1마카베오"_qs}},
        {u"카하"_qs, {u"마카베오하"_qs, u"마카베오기하권"_qs, u"마카베오기 하권"_qs, u"2마카베오"_qs}},
    };
    // clang-format on
    return table;
}

namespace {

// Code-point order, which differs from UTF-16 order outside the Basic Multilingual Plane.
bool codePointLess(const QString& a, const QString& b) {
    // U+10000 starts with the surrogate 0xD800 and would sort before U+FF5E by UTF-16 units; as
    // code points it sorts after.
    const auto ua = a.toUcs4();
    const auto ub = b.toUcs4();
    return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
}

}  // namespace

BibleIndex SermonDataService::makeBibleIndex(const BibleLibrary& library, const BibleRawGapIndex& rawGaps,
                                             const std::optional<BibleContentQualityIndex>& contentQuality) {
    struct Entry {
        BibleIndex::Alias alias;
        qsizetype characters;
    };
    QList<Entry> entries;
    const auto& extra = extraAliasesByShort();
    for (const BibleBook& book : library.books) {
        QStringList candidates{book.name, book.short_};
        if (book.aliases) candidates += *book.aliases;
        // A short name that is not in the table adds nothing.
        candidates += extra.value(book.short_);
        // Kept per book, so one book never lists an alias twice, while two books may share one.
        // "마카베오기상권" and "마카베오기 상권" compact to the same alias and the second is dropped.
        QSet<QString> taken;
        for (const QString& candidate : candidates) {
            const QString alias = compact(candidate);
            if (alias.isEmpty() || taken.contains(alias)) continue;
            taken.insert(alias);
            entries.append({{alias, book}, unicode::graphemeCount(alias)});
        }
    }
    // Longer aliases come first, so "요한일서" precedes "요한", and "요한" precedes "요"; a search that
    // takes the first matching prefix then gets the most specific name. Equal aliases of different
    // books keep the library's book order because the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.characters != b.characters) return a.characters > b.characters;
        return codePointLess(a.alias.alias, b.alias.alias);
    });
    BibleIndex index{library, {}, rawGaps, contentQuality};
    index.aliases.reserve(entries.size());
    for (Entry& entry : entries) index.aliases.append(std::move(entry.alias));
    return index;
}

Result<BibleIndex> SermonDataService::loadBibleIndex(BibleTranslation translation,
                                                     const ResourceDataLoader& loader,
                                                     const ShippedData& shipped) {
    const QString name = resourceName(translation);
    auto bytes = loadResourceData(name, loader);
    if (!bytes) return std::unexpected(bytes.error());
    auto decoded = decode<BibleLibrary>(*bytes, name);
    if (!decoded) return std::unexpected(decoded.error());
    BibleLibrary library = std::move(*decoded);
    // Catches a file stored under another translation's resource name before anything is built
    // from it.
    if (!unicode::canonicallyEqual(library.translation, rawValue(translation))) {
        return std::unexpected(sermonLookupError(name + QStringLiteral(".json의 번역본 이름이 ‘") +
                                                 rawValue(translation) +
                                                 QStringLiteral("’과 일치하지 않습니다.")));
    }
    // Gaps and the audit describe the file as shipped, before any repair.
    const BibleRawGapIndex rawGaps(library);
    // A rejected audit is not an error: contentQuality stays empty and loading goes on.
    auto contentQuality = BibleContentQualityIndex::loadIfValid(
        contentQualityResourceID(translation), *bytes, library, rawGaps, loader, shipped.auditSHA256);
    // The rules are applied only to the exact file whose hash was shipped with them; with other
    // bytes the library stays as decoded.
    if (translation == BibleTranslation::revisedKorean && !shipped.bibleSHA256.isEmpty() &&
        sha256Hex(*bytes) == shipped.bibleSHA256) {
        auto repaired = BibleMergedRangeRecovery::applyingVerifiedRules(shipped.rules, library);
        // Unlike a rejected audit, a failed repair fails the whole load.
        if (!repaired) return std::unexpected(repaired.error());
        library = std::move(*repaired);
    }
    // The library may be repaired by now, but rawGaps still describes the file before the repair.
    return makeBibleIndex(library, rawGaps, contentQuality);
}

}  // namespace vm
