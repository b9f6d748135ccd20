#include "Vellumark/pages/PagesEditableRichText.h"

#include <QHash>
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

// Myers' shortest edit script from `a` to `b`, marking removed positions of `a` and inserted
// positions of `b`. The trace keeps, for each edit distance d, only the d + 1 diagonals
// that step can reach. Gives false when the distance exceeds `maxDistance`.
bool shortestEditScript(const std::vector<int>& a, const std::vector<int>& b, qsizetype maxDistance,
                        std::vector<bool>& removed, std::vector<bool>& inserted) {
    // Common ends need no search.
    qsizetype prefix = 0;
    const qsizetype total = qsizetype(a.size());
    const qsizetype totalNew = qsizetype(b.size());
    while (prefix < total && prefix < totalNew && a[size_t(prefix)] == b[size_t(prefix)]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < total - prefix && suffix < totalNew - prefix &&
           a[size_t(total - 1 - suffix)] == b[size_t(totalNew - 1 - suffix)]) {
        ++suffix;
    }
    const int* x0 = a.data() + prefix;
    const int* y0 = b.data() + prefix;
    const qsizetype n = total - prefix - suffix;
    const qsizetype m = totalNew - prefix - suffix;
    if (n == 0 && m == 0)
        return true;
    const qsizetype limit = std::min(n + m, maxDistance);

    // The greedy forward search, keeping the trace only when asked. The first run finds the
    // distance (or that it passes the bound) without the trace's memory; the second keeps a
    // trace reserved to its exact size.
    std::vector<qint32> v(size_t(2 * limit + 3), 0);
    const qsizetype offset = limit + 1;
    std::vector<qint32> trace;  // step d's diagonals -d, -d+2, …, d, from index d(d+1)/2
    auto search = [&](qsizetype bound, bool keepTrace) -> qsizetype {
        std::fill(v.begin(), v.end(), 0);
        for (qsizetype d = 0; d <= bound; ++d) {
            for (qsizetype k = -d; k <= d; k += 2) {
                qsizetype x;
                if (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)])) {
                    x = v[size_t(offset + k + 1)];
                } else {
                    x = v[size_t(offset + k - 1)] + 1;
                }
                qsizetype y = x - k;
                while (x < n && y < m && x0[x] == y0[y]) {
                    ++x;
                    ++y;
                }
                v[size_t(offset + k)] = qint32(x);
                if (keepTrace)
                    trace.push_back(qint32(x));
                if (x >= n && y >= m)
                    return d;
            }
        }
        return -1;
    };
    const qsizetype distance = search(limit, false);
    if (distance < 0)
        return false;
    trace.reserve(size_t((distance + 1) * (distance + 2) / 2));
    const qsizetype found = search(distance, true);
    if (found < 0)
        return false;

    // Walk back from the end through the trace.
    auto traced = [&](qsizetype d, qsizetype k) {
        return qsizetype(trace[size_t(d * (d + 1) / 2 + (k + d) / 2)]);
    };
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = found; d > 0; --d) {
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && traced(d - 1, k - 1) < traced(d - 1, k + 1));
        const qsizetype previousK = down ? k + 1 : k - 1;
        const qsizetype previousX = traced(d - 1, previousK);
        const qsizetype previousY = previousX - previousK;
        if (down) {
            inserted[size_t(prefix + previousY)] = true;
        } else {
            removed[size_t(prefix + previousX)] = true;
        }
        x = previousX;
        y = previousY;
    }
    return true;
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

    std::vector<bool> removed(tokens.old.size(), false);
    std::vector<bool> inserted(tokens.fresh.size(), false);
    if (!shortestEditScript(tokens.old, tokens.fresh, maximumReplacementEditDistance, removed, inserted)) {
        return std::unexpected(refusal(kTooLarge));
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
