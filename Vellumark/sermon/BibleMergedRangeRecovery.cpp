/*
 * Splits verse records that also hold the text of the verses after them. Each rule is run against
 * a working copy of the library: the book is found, the target verses must be vacant, the digests
 * and the marker position must agree, and then the two halves and a verse span are written. Rules
 * run in list order and each sees the edits of those before it. The first failed check returns an
 * error and drops the copy, so the caller's library stays as it was.
 */
#include "Vellumark/sermon/BibleMergedRangeRecovery.h"

#include <algorithm>

#include "platform/core/Encoding.h"

namespace vm {

// The switch has no default, so a compiler can warn when an enumerator is added without a text.
// The empty string at the end is reached only by a value outside the three named ones.
QString rawValue(BibleEvidenceConfidence confidence) {
    switch (confidence) {
        case BibleEvidenceConfidence::confirmed:
            return QStringLiteral("confirmed");
        case BibleEvidenceConfidence::provisional:
            return QStringLiteral("provisional");
        case BibleEvidenceConfidence::unknown:
            return QStringLiteral("unknown");
    }
    return {};
}

namespace BibleMergedRangeRecovery {

namespace {

// Structural evidence is fixed at confirmed, so applyingVerifiedRules skips no rule built here,
// even one whose official classification is unknown, such as 신30:9-10.
Rule rule(const char16_t* book, qint64 sourceChapter, qint64 sourceVerse, qint64 targetChapter,
          qint64 startVerse, qint64 endVerse, const char16_t* marker, qint64 offset,
          BibleEvidenceConfidence official) {
    Rule r;
    r.book = QString::fromUtf16(book);
    r.sourceChapter = sourceChapter;
    r.sourceVerse = sourceVerse;
    r.targetChapter = targetChapter;
    r.startVerse = startVerse;
    r.endVerse = endVerse;
    r.marker = QString::fromUtf16(marker);
    r.markerUTF16Offset = offset;
    r.structuralEvidence = BibleEvidenceConfidence::confirmed;
    r.officialClassificationEvidence = official;
    return r;
}

// The first cluster of `text` when `first`, else its last, is white space.
bool clusterIsWhitespace(const QString& text, bool first) {
    const auto clusters = unicode::graphemeClusters(text);
    // Empty text has no white space at its edge, so a marker at the very start or end of a record
    // fails the boundary check.
    if (clusters.isEmpty()) return false;
    const TextRange cluster = first ? clusters.first() : clusters.last();
    // The first code point of the cluster decides. Going through UCS-4 joins a surrogate pair into
    // one value before the test.
    return QChar::isSpace(text.mid(cluster.location, cluster.length).toUcs4().value(0));
}

}  // namespace

const QList<Rule>& rules() {
    using C = BibleEvidenceConfidence;
    // Source and target may lie in different chapters: 시편 91:16 carries 92:1-3, and 로마서 8:39
    // carries 9:1-2. The number after the marker is its zero-based offset in the source record, in
    // UTF-16 units.
    static const QList<Rule> list{
        rule(u"신명기", 6, 17, 6, 18, 19, u"신6:18-19", 42, C::confirmed),
        rule(u"신명기", 15, 3, 15, 4, 5, u"신15:4-5", 42, C::confirmed),
        rule(u"신명기", 30, 8, 30, 9, 10, u"신30:9-10", 54, C::unknown),
        rule(u"역대상", 16, 11, 16, 12, 13, u"대상16:12-13", 34, C::confirmed),
        rule(u"시편", 91, 16, 92, 1, 3, u"시92:1-3", 47, C::unknown),
        rule(u"시편", 105, 4, 105, 5, 6, u"시105:5-6", 34, C::unknown),
        rule(u"예레미야", 32, 2, 32, 3, 5, u"렘32:3-5", 60, C::confirmed),
        rule(u"예레미야", 33, 9, 33, 10, 11, u"렘33:10-11", 117, C::unknown),
        rule(u"에스겔", 24, 3, 24, 4, 5, u"겔24:4-5", 57, C::unknown),
        rule(u"사도행전", 15, 24, 15, 25, 26, u"행15:25-26", 65, C::unknown),
        rule(u"로마서", 8, 39, 9, 1, 2, u"롬9:1-2", 66, C::unknown),
    };
    return list;
}

SermonLookupError recoveryError(const Rule& rule, const QString& reason) {
    return SermonLookupError(QStringLiteral("Bible.json의 ") + rule.book + QLatin1Char(' ') +
                             QString::number(rule.targetChapter) + QStringLiteral("장 ") +
                             QString::number(rule.startVerse) + QLatin1Char('-') +
                             QString::number(rule.endVerse) + QStringLiteral("절 복구를 중단했습니다: ") +
                             reason + QLatin1Char('.'));
}

Result<BibleLibrary> applyingVerifiedRules(const QList<Rule>& rules, const BibleLibrary& library) {
    BibleLibrary repaired = library;
    for (const Rule& rule : rules) {
        // A rule of lesser structural evidence is passed over without an error; the rules after it
        // still run.
        if (rule.structuralEvidence != BibleEvidenceConfidence::confirmed) continue;
        const auto fail = [&rule](const char16_t* reason) {
            return std::unexpected(Error(recoveryError(rule, QString::fromUtf16(reason))));
        };

        // The scan goes on after a match, because two books of one name would leave the target
        // ambiguous. Canonical comparison lets a decomposed Hangul name match the composed one in
        // the rule.
        qsizetype bookIndex = -1;
        for (qsizetype i = 0; i < repaired.books.size(); ++i) {
            if (!unicode::canonicallyEqual(repaired.books.at(i).name, rule.book)) continue;
            if (bookIndex >= 0) return fail(u"대상 성경 권을 하나로 확인하지 못했습니다");
            bookIndex = i;
        }
        if (bookIndex < 0) return fail(u"대상 성경 권을 하나로 확인하지 못했습니다");
        BibleBook book = repaired.books.at(bookIndex);

        const QString sourceChapterKey = QString::number(rule.sourceChapter);
        const QString targetChapterKey = QString::number(rule.targetChapter);
        const auto sourceChapter = book.chapters.constFind(sourceChapterKey);
        // The target chapter must exist already; otherwise the write through
        // chapters[targetChapterKey] below would create it.
        if (sourceChapter == book.chapters.constEnd() ||
            !sourceChapter->contains(QString::number(rule.sourceVerse)) ||
            !book.chapters.contains(targetChapterKey))
            return fail(u"원본 또는 대상 장·절을 찾지 못했습니다");
        const QString source = sourceChapter->value(QString::number(rule.sourceVerse));

        const BibleChapter target = book.chapters.value(targetChapterKey);
        // An existing record would be overwritten by the insert below. This also stops a rule from
        // being applied twice, since the first run leaves a record at startVerse.
        for (qint64 verse = rule.startVerse; verse <= rule.endVerse; ++verse) {
            if (target.contains(QString::number(verse)))
                return fail(u"대상 범위에 이미 절 레코드가 있습니다");
        }

        QList<BibleVerseSpan> spans = book.verseSpans.value_or(QList<BibleVerseSpan>{});
        // Closed ranges overlap when each starts no later than the other ends. For a rule on 4-5,
        // a span 5-7 collides (5 <= 5 and 7 >= 4), while 6-7 does not.
        const bool overlaps = std::any_of(spans.cbegin(), spans.cend(), [&rule](const BibleVerseSpan& span) {
            return span.chapter == rule.targetChapter && span.startVerse <= rule.endVerse &&
                   span.endVerse >= rule.startVerse;
        });
        if (overlaps) return fail(u"대상 범위와 겹치는 합절 정보가 이미 있습니다");

        if (sha256Hex(source.toUtf8()) != rule.sourceRecordSHA256)
            return fail(u"원본 절 해시가 감사 근거와 다릅니다");

        // The second search starts just past the first hit, so a repeated marker is refused.
        // 신6:18-19 is 8 units long, so at offset 42 that search, and the text after the marker,
        // begin at 50.
        const qsizetype at = source.indexOf(rule.marker);
        if (at < 0 || source.indexOf(rule.marker, at + rule.marker.size()) >= 0 ||
            at != rule.markerUTF16Offset)
            return fail(u"합절 표기의 위치 또는 유일성이 감사 근거와 다릅니다");

        const QString before = source.left(at);
        const QString after = source.mid(at + rule.marker.size());
        // Both halves are hashed untrimmed, so the digests cover the white space around the marker
        // as well.
        if (sha256Hex(before.toUtf8()) != rule.beforeMarkerSHA256 ||
            sha256Hex(after.toUtf8()) != rule.afterMarkerSHA256 || !clusterIsWhitespace(before, false) ||
            !clusterIsWhitespace(after, true))
            return fail(u"합절 표기 전후 경계가 감사 근거와 다릅니다");

        const QString ownText = before.trimmed();
        const QString mergedText = after.trimmed();
        // A half made only of white space can pass the boundary test but trims to nothing, and
        // would leave a verse without text.
        if (ownText.isEmpty() || mergedText.isEmpty()) return fail(u"경계 앞뒤 본문이 비어 있습니다");

        book.chapters[sourceChapterKey].insert(QString::number(rule.sourceVerse), ownText);
        // The merged text goes under the first target verse only. For 신15:4-5 it is stored at
        // verse 4, verse 5 gets no record, and the span {15, 4, 5} says that the two share it.
        book.chapters[targetChapterKey].insert(QString::number(rule.startVerse), mergedText);

        spans.append(BibleVerseSpan{rule.targetChapter, rule.startVerse, rule.endVerse});
        std::stable_sort(spans.begin(), spans.end(), [](const BibleVerseSpan& a, const BibleVerseSpan& b) {
            return std::tie(a.chapter, a.startVerse, a.endVerse) <
                   std::tie(b.chapter, b.startVerse, b.endVerse);
        });
        book.verseSpans = std::move(spans);
        // The edited book goes back before the next rule runs, so the 시편 105 rule starts from the
        // book in which 92:1-3 is already split.
        repaired.books[bookIndex] = std::move(book);
    }
    return repaired;
}

}  // namespace BibleMergedRangeRecovery

}  // namespace vm
