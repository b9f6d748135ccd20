#include "Vellumark/pages/PagesEditableRichText.h"

#include <QHash>
#include <cmath>
#include <vector>

namespace vm::PagesRichTextSafety {

namespace {

AppError refusal(const char16_t* message) {
    return AppError(QString::fromUtf16(message));
}

const char16_t* const kTooLarge = u"혼합 서식을 보존해 변환하기에는 선택 영역이 너무 큽니다.";
const char16_t* const kNoAlignment = u"변환 전후 글자의 대응 관계를 확인하지 못해 문서를 바꾸지 않았습니다.";
const char16_t* const kMixedRanges =
    u"서로 다른 서식 범위를 하나의 결과로 대응할 수 없어 문서를 바꾸지 않았습니다.";
const char16_t* const kBoundary =
    u"서식 경계에 추가된 글자의 서식을 하나로 결정할 수 없어 문서를 바꾸지 않았습니다.";

// Each character as a number: equal numbers exactly for equal UTF-16 code units.
struct Tokens {
    QHash<QStringView, int> ids;
    std::vector<int> old;
    std::vector<int> fresh;

    int idOf(QStringView units) {
        auto it = ids.constFind(units);
        if (it != ids.constEnd())
            return it.value();
        const int id = int(ids.size());
        ids.insert(units, id);
        return id;
    }
};

using Marks = std::vector<char>;

// Work allowances of the alignment, in steps of its search (one diagonal looked at, or one pair
// of characters compared): the exact alignment stops at its allowance and the coarse one takes
// over; the changed blocks of the coarse one share theirs. At a few nanoseconds a step the whole
// replacement stays under 0.2 s.
constexpr qint64 kExactAlignmentWork = 15'000'000;
constexpr qint64 kBlockAlignmentWork = 10'000'000;
// How far each search of the approximate word alignment goes before it settles for the furthest
// point it reached.
constexpr qsizetype kApproximateSearchDepth = 64;

// Myers' difference in linear space: a point of an optimal path is found by searching from both
// ends at once, and the parts before and after it are solved the same way. Only the furthest
// reaching positions of the current search are kept, so memory grows with the texts (or the
// search's depth), never with the square of the edit distance.
class Difference {
public:
    Difference(const std::vector<int>& a, const std::vector<int>& b, Marks& removed, Marks& inserted)
        : m_a(a), m_b(b), m_removed(removed), m_inserted(inserted) {}

    // Marks a shortest edit script from a[aLo, aHi) to b[bLo, bHi). False when `budget` ran out
    // first; the range's marks are then partial.
    bool align(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi, qint64& budget) {
        return run({aLo, aHi, bLo, bHi}, &budget);
    }
    // Marks an edit script that may be longer than the shortest: each search stops at a fixed
    // depth and goes on from the furthest point it reached. Time grows with the texts only.
    void alignApproximately(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi) {
        run({aLo, aHi, bLo, bHi}, nullptr);
    }

    void markAll(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi) {
        std::fill(m_removed.begin() + aLo, m_removed.begin() + aHi, 1);
        std::fill(m_inserted.begin() + bLo, m_inserted.begin() + bHi, 1);
    }
    void clear(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi) {
        std::fill(m_removed.begin() + aLo, m_removed.begin() + aHi, 0);
        std::fill(m_inserted.begin() + bLo, m_inserted.begin() + bHi, 0);
    }

private:
    struct Range {
        qsizetype aLo, aHi, bLo, bHi;
    };
    enum class Split { found, disjoint, exhausted };

    // Without a budget, the approximate alignment.
    bool run(Range whole, qint64* budget) {
        m_budget = budget;
        std::vector<Range> pending{whole};  // a stack, not recursion: the parts can be many
        while (!pending.empty()) {
            Range r = pending.back();
            pending.pop_back();
            // Common ends need no search.
            while (r.aLo < r.aHi && r.bLo < r.bHi && m_a[size_t(r.aLo)] == m_b[size_t(r.bLo)]) {
                ++r.aLo;
                ++r.bLo;
            }
            while (r.aLo < r.aHi && r.bLo < r.bHi && m_a[size_t(r.aHi - 1)] == m_b[size_t(r.bHi - 1)]) {
                --r.aHi;
                --r.bHi;
            }
            if (r.aLo == r.aHi || r.bLo == r.bHi) {
                markAll(r.aLo, r.aHi, r.bLo, r.bHi);
                continue;
            }
            qsizetype x = 0;
            qsizetype y = 0;
            switch (bisect(r, x, y)) {
                case Split::exhausted:
                    return false;
                case Split::disjoint:
                    markAll(r.aLo, r.aHi, r.bLo, r.bHi);
                    continue;
                case Split::found:
                    pending.push_back({r.aLo + x, r.aHi, r.bLo + y, r.bHi});
                    pending.push_back({r.aLo, r.aLo + x, r.bLo, r.bLo + y});
                    continue;
            }
        }
        return true;
    }

    // A point (x, y) strictly inside the range, on an optimal path from its start to its end. The
    // forward search runs from the start and the backward one from the end; where the forward
    // search has passed the backward one on a diagonal, its furthest point there lies on an
    // optimal path. With no element in common there is no such point: disjoint. Without a budget
    // the search stops at its fixed depth and takes the furthest point either side reached.
    Split bisect(const Range& r, qsizetype& splitX, qsizetype& splitY) {
        const int* a = m_a.data() + r.aLo;
        const int* b = m_b.data() + r.bLo;
        const qsizetype n = r.aHi - r.aLo;
        const qsizetype m = r.bHi - r.bLo;
        // A search of depth d spends at least d(d + 1) / 2 steps: the budget bounds the depth.
        const qsizetype reachable = m_budget ? qsizetype(std::sqrt(2.0 * double(std::max<qint64>(*m_budget, 0)))) + 2
                                             : kApproximateSearchDepth;
        const qsizetype maxD = std::min((n + m + 1) / 2, reachable);
        const qsizetype offset = maxD + 1;
        const qsizetype length = 2 * maxD + 3;
        m_forward.assign(size_t(length), -1);
        m_backward.assign(size_t(length), -1);
        m_forward[size_t(offset + 1)] = 0;
        m_backward[size_t(offset + 1)] = 0;
        const qsizetype delta = n - m;
        const bool front = delta % 2 != 0;
        // Diagonals that ran past an edge are not searched again.
        qsizetype k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        auto pastEdge = [n, m](qsizetype x, qsizetype y, qsizetype& start, qsizetype& end) {
            if (x > n)
                end += 2;
            else if (y > m)
                start += 2;
            return x > n || y > m;
        };
        for (qsizetype d = 0; d < maxD; ++d) {
            for (qsizetype k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const qsizetype x1 = extend(m_forward, offset + k1, k1, d, [&](qsizetype x, qsizetype y) {
                    return x < n && y < m && a[x] == b[y];
                });
                if (m_budget && *m_budget < 0)
                    return Split::exhausted;
                if (pastEdge(x1, x1 - k1, k1start, k1end) || !front)
                    continue;
                const qsizetype i2 = offset + delta - k1;
                if (i2 >= 0 && i2 < length && m_backward[size_t(i2)] != -1 && x1 >= n - m_backward[size_t(i2)]) {
                    splitX = x1;
                    splitY = x1 - k1;
                    return Split::found;
                }
            }
            for (qsizetype k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const qsizetype x2 = extend(m_backward, offset + k2, k2, d, [&](qsizetype x, qsizetype y) {
                    return x < n && y < m && a[n - x - 1] == b[m - y - 1];
                });
                if (m_budget && *m_budget < 0)
                    return Split::exhausted;
                if (pastEdge(x2, x2 - k2, k2start, k2end) || front)
                    continue;
                const qsizetype i1 = offset + delta - k2;
                if (i1 >= 0 && i1 < length && m_forward[size_t(i1)] != -1 && m_forward[size_t(i1)] >= n - x2) {
                    splitX = m_forward[size_t(i1)];
                    splitY = splitX - (i1 - offset);
                    return Split::found;
                }
            }
        }
        if (maxD == (n + m + 1) / 2)
            return Split::disjoint;  // searched to the end: nothing in common
        if (m_budget)
            return Split::exhausted;
        return furthestPoint(n, m, maxD, offset, splitX, splitY) ? Split::found : Split::disjoint;
    }

    // Step d of a search on diagonal k (row index i): the furthest point from step d - 1, then on
    // along the diagonal while `same` holds. Returns x; each step looked at is spent.
    template <class Same>
    qsizetype extend(std::vector<qint32>& row, qsizetype i, qsizetype k, qsizetype d, const Same& same) {
        qsizetype x = (k == -d || (k != d && row[size_t(i - 1)] < row[size_t(i + 1)])) ? row[size_t(i + 1)]
                                                                                       : row[size_t(i - 1)] + 1;
        const qsizetype from = x;
        while (same(x, x - k)) ++x;
        if (m_budget)
            *m_budget -= 1 + (x - from);
        row[size_t(i)] = qint32(x);
        return x;
    }

    // The point either search, stopped at `depth`, got furthest along (largest x + y from its own
    // end), in forward coordinates; false when it is not strictly inside.
    bool furthestPoint(qsizetype n, qsizetype m, qsizetype depth, qsizetype offset, qsizetype& splitX,
                       qsizetype& splitY) const {
        qsizetype best = -1;
        for (qsizetype k = -depth; k <= depth; ++k) {
            const qsizetype i = offset + k;
            if (const qsizetype x = m_forward[size_t(i)]; x >= 0 && x <= n && x - k >= 0 && x - k <= m) {
                if (2 * x - k > best) {
                    best = 2 * x - k;
                    splitX = x;
                    splitY = x - k;
                }
            }
            if (const qsizetype x = m_backward[size_t(i)]; x >= 0 && x <= n && x - k >= 0 && x - k <= m) {
                if (2 * x - k > best) {
                    best = 2 * x - k;
                    splitX = n - x;
                    splitY = m - (x - k);
                }
            }
        }
        return best >= 0 && splitX + splitY > 0 && splitX + splitY < n + m;
    }

    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    Marks& m_removed;
    Marks& m_inserted;
    std::vector<qint32> m_forward;
    std::vector<qint32> m_backward;
    qint64* m_budget = nullptr;  // of the running alignment; none for the approximate one
};

// Words for the coarse alignment: each run of characters other than white space, and each
// white-space character on its own. Equal runs of characters get equal ids.
struct Words {
    std::vector<int> ids;
    std::vector<qsizetype> starts;  // each word's first character, then the range's end

    Words(const std::vector<int>& characters, const QString& text, const QList<TextRange>& clusters,
          qsizetype lo, qsizetype hi, QHash<QByteArrayView, int>& known) {
        auto add = [&](qsizetype start, qsizetype end) {
            const QByteArrayView key(reinterpret_cast<const char*>(characters.data() + start),
                                     (end - start) * qsizetype(sizeof(int)));
            auto found = known.constFind(key);
            if (found == known.constEnd())
                found = known.insert(key, int(known.size()));
            ids.push_back(found.value());
            starts.push_back(start);
        };
        qsizetype start = lo;
        for (qsizetype i = lo; i < hi; ++i) {
            if (!text.at(clusters[i].location).isSpace())
                continue;
            if (start < i)
                add(start, i);
            add(i, i + 1);
            start = i + 1;
        }
        if (start < hi)
            add(start, hi);
        starts.push_back(hi);
    }
};

// The alignment when a shortest script would take too long: after the common ends the words
// are aligned, then the characters inside each changed stretch of words; a stretch too costly
// for that too is replaced whole. Untouched words keep their formatting either way.
void alignCoarsely(const Tokens& tokens, const QString& oldText, const QList<TextRange>& oldSlices,
                   const QString& newText, const QList<TextRange>& newClusters, Difference& difference) {
    const qsizetype oldEnd = qsizetype(tokens.old.size());
    const qsizetype newEnd = qsizetype(tokens.fresh.size());
    qsizetype prefix = 0;
    while (prefix < oldEnd && prefix < newEnd && tokens.old[size_t(prefix)] == tokens.fresh[size_t(prefix)])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldEnd - prefix && suffix < newEnd - prefix &&
           tokens.old[size_t(oldEnd - 1 - suffix)] == tokens.fresh[size_t(newEnd - 1 - suffix)])
        ++suffix;
    QHash<QByteArrayView, int> known;
    const Words oldWords(tokens.old, oldText, oldSlices, prefix, oldEnd - suffix, known);
    const Words newWords(tokens.fresh, newText, newClusters, prefix, newEnd - suffix, known);
    const qsizetype oldCount = qsizetype(oldWords.ids.size());
    const qsizetype newCount = qsizetype(newWords.ids.size());
    Marks removedWords(size_t(oldCount), 0);
    Marks insertedWords(size_t(newCount), 0);
    Difference(oldWords.ids, newWords.ids, removedWords, insertedWords)
        .alignApproximately(0, oldCount, 0, newCount);
    // Kept words pair up in order; between two pairs lies one changed stretch.
    qint64 blockBudget = kBlockAlignmentWork;
    for (qsizetype i = 0, j = 0;; ++i, ++j) {
        const qsizetype i0 = i;
        const qsizetype j0 = j;
        while (i < oldCount && removedWords[size_t(i)]) ++i;
        while (j < newCount && insertedWords[size_t(j)]) ++j;
        const qsizetype oLo = oldWords.starts[size_t(i0)], oHi = oldWords.starts[size_t(i)];
        const qsizetype nLo = newWords.starts[size_t(j0)], nHi = newWords.starts[size_t(j)];
        // The whole text again would only repeat the search that was too costly.
        const bool whole = oLo == prefix && oHi == oldEnd - suffix && nLo == prefix && nHi == newEnd - suffix;
        if ((oHi > oLo || nHi > nLo) && (whole || !difference.align(oLo, oHi, nLo, nHi, blockBudget))) {
            difference.clear(oLo, oHi, nLo, nHi);
            difference.markAll(oLo, oHi, nLo, nHi);
        }
        if (i >= oldCount || j >= newCount)
            break;
    }
}

}  // namespace

QList<CharacterSlice> characterSlices(const QString& text) {
    QList<CharacterSlice> out;
    for (const TextRange& range : unicode::graphemeClusters(text)) {
        out.append(CharacterSlice{text.mid(range.location, range.length), range});
    }
    return out;
}

Result<PagesEditableRichText> editableText(const QList<StoredPasteboardItem>& items,
                                           const std::optional<QString>& expectedText) {
    if (items.size() != 1) {
        return std::unexpected(AppError(
            QStringLiteral("여러 클립보드 항목이 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")));
    }
    const StoredPasteboardItem& item = items.front();
    for (const QString& type : item.dataByType.keys()) {
        if (unsupportedStructuredTypes().contains(type)) {
            return std::unexpected(AppError(
                QStringLiteral("표·첨부·RTFD가 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")));
        }
    }
    auto rtf = parsedRichText(item, rtfType, DocumentType::rtf);
    if (!rtf)
        return std::unexpected(rtf.error());
    auto html = parsedRichText(item, htmlType, DocumentType::html);
    if (!html)
        return std::unexpected(html.error());
    auto plain = parsedPlainText(item);
    if (!plain)
        return std::unexpected(plain.error());

    PagesEditableRichText result;
    if (*rtf) {
        result.format = PagesRichTextFormat::rtf;
        result.attributedText = **rtf;
    } else if (*html) {
        result.format = PagesRichTextFormat::html;
        result.attributedText = **html;
    } else if (*plain) {
        result.format = PagesRichTextFormat::plainText;
        result.attributedText = AttributedString(**plain);
    } else {
        return std::unexpected(AppError(
            QStringLiteral("선택 영역에서 편집할 수 있는 RTF, HTML 또는 일반 텍스트를 찾지 못했습니다.")));
    }

    const QString& primary = result.attributedText.string();
    const QList<std::optional<QString>> texts = {*rtf ? std::optional((*rtf)->string()) : std::nullopt,
                                                 *html ? std::optional((*html)->string()) : std::nullopt,
                                                 *plain};
    for (const std::optional<QString>& text : texts) {
        if (text && *text != primary) {
            return std::unexpected(AppError(
                QStringLiteral("클립보드의 일반 텍스트와 서식 본문이 서로 달라 편집을 중단했습니다.")));
        }
    }
    if (expectedText && *expectedText != primary) {
        return std::unexpected(AppError(
            QStringLiteral("복사한 서식 본문이 선택 영역의 UTF-16 본문과 달라 편집을 중단했습니다.")));
    }

    // Formatting that cannot be normalised in any rich representation refuses the selection.
    std::optional<PagesRichTextSnapshot> rtfSnapshot;
    if (*rtf) {
        auto snapshot = normalizedSnapshot(**rtf);
        if (!snapshot)
            return std::unexpected(snapshot.error());
        rtfSnapshot = *snapshot;
    }
    std::optional<PagesRichTextSnapshot> htmlSnapshot;
    if (*html) {
        auto snapshot = normalizedSnapshot(**html);
        if (!snapshot)
            return std::unexpected(snapshot.error());
        htmlSnapshot = *snapshot;
    }
    if (rtfSnapshot) {
        result.snapshot = *rtfSnapshot;
    } else if (htmlSnapshot) {
        result.snapshot = *htmlSnapshot;
    } else {
        auto snapshot = normalizedSnapshot(result.attributedText);
        if (!snapshot)
            return std::unexpected(snapshot.error());
        result.snapshot = *snapshot;
    }
    return result;
}

Result<AttributedString> replacingText(const AttributedString& old, const QString& newText) {
    const QString& oldText = old.string();
    // The old characters' ranges (what characterSlices gives, without a string per character).
    const QList<TextRange> oldSlices = unicode::graphemeClusters(oldText);
    const QList<TextRange> newClusters = unicode::graphemeClusters(newText);
    if (oldSlices.size() > maximumReplacementCharacters ||
        newClusters.size() > maximumReplacementCharacters) {
        return std::unexpected(refusal(kTooLarge));
    }

    Tokens tokens;
    tokens.old.reserve(size_t(oldSlices.size()));
    for (const TextRange& slice : oldSlices) {
        tokens.old.push_back(tokens.idOf(QStringView(oldText).mid(slice.location, slice.length)));
    }
    tokens.fresh.reserve(size_t(newClusters.size()));
    for (const TextRange& cluster : newClusters) {
        tokens.fresh.push_back(tokens.idOf(QStringView(newText).mid(cluster.location, cluster.length)));
    }

    Marks removed(tokens.old.size(), 0);
    Marks inserted(tokens.fresh.size(), 0);
    Difference difference(tokens.old, tokens.fresh, removed, inserted);
    const qsizetype oldEnd = qsizetype(tokens.old.size());
    const qsizetype newEnd = qsizetype(tokens.fresh.size());
    if (qint64 budget = kExactAlignmentWork; !difference.align(0, oldEnd, 0, newEnd, budget)) {
        // A shortest script would take too long.
        difference.clear(0, oldEnd, 0, newEnd);
        alignCoarsely(tokens, oldText, oldSlices, newText, newClusters, difference);
    }

    // Align: every new character gets the old character it keeps, or none.
    const qsizetype oldCount = qsizetype(tokens.old.size());
    const qsizetype newCount = qsizetype(tokens.fresh.size());
    std::vector<qsizetype> source(size_t(newCount), -1);
    qsizetype o = 0;
    qsizetype n = 0;
    while (true) {
        while (o < oldCount && removed[size_t(o)]) ++o;
        if (o >= oldCount && n >= newCount)
            break;
        if (n < newCount && inserted[size_t(n)]) {
            ++n;
            continue;
        }
        if (o < oldCount && n < newCount && tokens.old[size_t(o)] == tokens.fresh[size_t(n)]) {
            source[size_t(n)] = o++;
            ++n;
            continue;
        }
        return std::unexpected(refusal(kNoAlignment));
    }

    AttributedString result;
    n = 0;
    while (n < newCount) {
        if (source[size_t(n)] >= 0) {
            // A stretch of kept characters that were neighbours in the old text too.
            qsizetype end = n + 1;
            while (end < newCount && source[size_t(end)] == source[size_t(end - 1)] + 1) ++end;
            const TextRange first = oldSlices[source[size_t(n)]];
            const TextRange last = oldSlices[source[size_t(end - 1)]];
            result.append(old.attributedSubstring(TextRange{first.location, last.end() - first.location}));
            n = end;
            continue;
        }
        qsizetype end = n + 1;
        while (end < newCount && source[size_t(end)] < 0) ++end;
        const qsizetype k = end - n;
        // The old characters kept just before and just after the stretch (-1: none).
        const qsizetype p = n > 0 ? source[size_t(n - 1)] : -1;
        const qsizetype q = end < newCount ? source[size_t(end)] : -1;
        const qsizetype firstReplaced = p >= 0 ? p + 1 : 0;
        const qsizetype lastReplaced = q >= 0 ? q - 1 : oldCount - 1;
        auto newCharacter = [&](qsizetype j) {
            const TextRange range = newClusters[n + j];
            return newText.mid(range.location, range.length);
        };
        if (lastReplaced >= firstReplaced) {
            const qsizetype replaced = lastReplaced - firstReplaced + 1;
            const TextRange span{oldSlices[firstReplaced].location,
                                 oldSlices[lastReplaced].end() - oldSlices[firstReplaced].location};
            if (attributesAreUniform(span, old)) {
                const Attributes attributes = old.attributesAt(span.location);
                for (qsizetype j = 0; j < k; ++j) result.append(newCharacter(j), attributes);
            } else if (replaced == k) {
                for (qsizetype j = 0; j < k; ++j) {
                    const TextRange own = oldSlices[firstReplaced + j];
                    if (!attributesAreUniform(own, old))
                        return std::unexpected(refusal(kMixedRanges));
                }
                for (qsizetype j = 0; j < k; ++j) {
                    result.append(newCharacter(j), old.attributesAt(oldSlices[firstReplaced + j].location));
                }
            } else {
                return std::unexpected(refusal(kMixedRanges));
            }
        } else {
            Attributes attributes;
            if (p >= 0 && q >= 0) {
                const Attributes before = old.attributesAt(oldSlices[p].end() - 1);
                const Attributes after = old.attributesAt(oldSlices[q].location);
                if (!(before == after))
                    return std::unexpected(refusal(kBoundary));
                attributes = before;
            } else if (p >= 0) {
                attributes = old.attributesAt(oldSlices[p].end() - 1);
            } else if (q >= 0) {
                attributes = old.attributesAt(oldSlices[q].location);
            }
            for (qsizetype j = 0; j < k; ++j) result.append(newCharacter(j), attributes);
        }
        n = end;
    }
    return result;
}

}  // namespace vm::PagesRichTextSafety
