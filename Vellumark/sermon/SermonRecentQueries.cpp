/*
 * Keeps short lists of recent queries per kind inside one JSON text and adds to them when a new
 * preview appears. The list functions work on text alone: they parse the stored string, change one
 * list and encode the whole again. The class listens to the state, gathers field changes into one
 * queued check, and compares the preview on show with the last one it saw. A changed preview with
 * a source query goes through `rememberQuery` back into the stored field.
 */
#include "Vellumark/sermon/SermonRecentQueries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Vellumark/sermon/SermonMaterialsState.h"
#include "platform/core/Json.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Unicode.h"

namespace vm {

namespace SermonRecentQueryList {

// These names are the keys in the stored text; renaming one would leave the lists saved under the
// old key unread.
QString memberName(SermonMaterialKind kind) {
    switch (kind) {
        case SermonMaterialKind::bible:
            return QStringLiteral("bible");
        case SermonMaterialKind::responsiveReading:
            return QStringLiteral("responsiveReading");
        case SermonMaterialKind::hymn:
            break;
    }
    return QStringLiteral("hymn");
}

QMap<QString, QStringList> queriesByKind(const QString& stored) {
    if (stored.isEmpty()) return {};
    const auto object = json::parseObject(stored.toUtf8());
    if (!object) return {};
    QMap<QString, QStringList> lists;
    for (auto member = object->constBegin(); member != object->constEnd(); ++member) {
        // One malformed member discards all lists, not just its own. The next `remembering` then
        // starts from an empty map and writes only the new query.
        if (!member->isArray()) return {};
        QStringList queries;
        for (const QJsonValue& query : member->toArray()) {
            if (!query.isString()) return {};
            queries.append(query.toString());
        }
        lists.insert(member.key(), queries);
    }
    return lists;
}

QStringList recentQueries(const QString& stored, SermonMaterialKind kind) {
    return queriesByKind(stored).value(memberName(kind));
}

std::optional<QString> remembering(const QString& stored, SermonMaterialKind kind, const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QMap<QString, QStringList> lists = queriesByKind(stored);
    // The new query goes first and its earlier copy is skipped, so using B again turns A, B, C
    // into B, A, C. With eight others already kept, the oldest falls off.
    QStringList queries{trimmed};
    for (const QString& earlier : lists.value(memberName(kind)))
        if (!unicode::canonicallyEqual(earlier, trimmed)) queries.append(earlier);
    lists.insert(memberName(kind), queries.mid(0, kKept));
    return encoded(lists);
}

QString clearing(const QString& stored, SermonMaterialKind kind) {
    QMap<QString, QStringList> lists = queriesByKind(stored);
    // Removing an absent key does nothing. When no list is left the result is "{}", which reads
    // back as no lists, as empty text does.
    lists.remove(memberName(kind));
    return encoded(lists);
}

QString encoded(const QMap<QString, QStringList>& lists) {
    QJsonObject object;
    for (auto list = lists.constBegin(); list != lists.constEnd(); ++list)
        object.insert(list.key(), QJsonArray::fromStringList(list.value()));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace SermonRecentQueryList

SermonRecentQueries::SermonRecentQueries(SermonMaterialsState& state, MainQueue& queue, QObject* parent)
    : QObject(parent), m_state(state), m_queue(queue) {
    // The names must match the state's field names exactly, since they are compared as text. The
    // stored queries are not among them, so writing a list does not trigger another check.
    connect(&m_state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("sermonPreviewText") || field == QLatin1String("sermonPreviewKind") ||
            field == QLatin1String("sermonMaterialKind"))
            scheduleCheck();
    });
}

void SermonRecentQueries::setActive(bool active) {
    // A repeated call must not take the baseline again, or a preview waiting for its check would
    // count as already seen.
    if (active == m_active) return;
    m_active = active;
    // What is on show when the screen appears was recorded, if at all, when it was made.
    if (active) m_shownPreviewText = m_state.sermonPreviewTextOfShownKind();
}

void SermonRecentQueries::scheduleCheck() {
    // Several field changes before the queued task runs share one check.
    if (!m_active || m_checkPending) return;
    m_checkPending = true;
    // Once the preview's fields have all been set in this turn.
    m_queue.post(
        [this] {
            // Cleared before the check, so a change made during it can queue another.
            m_checkPending = false;
            checkShownPreview();
        },
        this);
}

void SermonRecentQueries::checkShownPreview() {
    // The screen may have been hidden between the posting and this call.
    if (!m_active) return;
    const QString shown = m_state.sermonPreviewTextOfShownKind();
    if (shown == m_shownPreviewText) return;
    // Remembered even when empty or without a query. Showing another kind thus resets it, and
    // coming back to the same preview moves its query to the front again.
    m_shownPreviewText = shown;
    // The query the preview was made from; a reading opened from the header or the calendar
    // has none, and the input as edited since is not what was previewed.
    const std::optional<QString> source = m_state.sermonPreviewSourceQuery();
    if (shown.isEmpty() || !source) return;
    // The kind on show is also the preview's kind here, because the shown text is empty whenever
    // they differ.
    rememberQuery(m_state.sermonMaterialKind(), *source);
}

QStringList SermonRecentQueries::recentQueries(SermonMaterialKind kind) const {
    return SermonRecentQueryList::recentQueries(m_state.storedSermonRecentQueries(), kind);
}

void SermonRecentQueries::rememberQuery(SermonMaterialKind kind, const QString& query) {
    // A blank query yields nothing, and the stored text is then left as it is.
    if (const auto stored =
            SermonRecentQueryList::remembering(m_state.storedSermonRecentQueries(), kind, query))
        m_state.setStoredSermonRecentQueries(*stored);
}

void SermonRecentQueries::clearRecentQueries(SermonMaterialKind kind) {
    m_state.setStoredSermonRecentQueries(
        SermonRecentQueryList::clearing(m_state.storedSermonRecentQueries(), kind));
}

void SermonRecentQueries::useRecentQuery(SermonMaterialKind kind, const QString& query) {
    m_state.setInput(kind, query);
}

}  // namespace vm
