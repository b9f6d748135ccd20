/*
 * Loads and saves the doctrine library as JSON bytes under a preference key. Both operations hand
 * a closure to answerLater, which posts it to the main queue and returns a future at once. A load
 * parses the bytes and, on failure, sets a copy aside before reporting the error. A save encodes
 * the state first and writes only when that succeeded.
 */
#include "Vellumark/doctrine/PagesDoctrineUserLibraryStore.h"

#include <QJsonDocument>
#include <QPromise>
#include <cmath>

#include "platform/core/Json.h"

namespace vm {

QString PagesDoctrineLibraryStoreError::description() const {
    switch (errorCase) {
        case Case::malformedState:
            return QStringLiteral("교리와 장정 보관함을 읽지 못했습니다. 원문 자료는 변경하지 않았습니다.");
        case Case::couldNotSave:
            return QStringLiteral("교리와 장정 보관함을 저장하지 못했습니다.");
    }
    // Reached only by a value outside the enum, since both cases return above.
    return {};
}

namespace {

// Runs `work` over the preference store on a later turn; gone with the store, it never answers.
template <class T>
QFuture<T> answerLater(MainQueue& queue, PreferenceStore& defaults,
                       std::function<T(PreferenceStore&)> work) {
    // QPromise can be moved but not copied, so a shared pointer lets the posted closure be copied.
    // If the last copy is destroyed without running, QPromise's destructor cancels the future,
    // which then finishes without a result.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    queue.post(
        [promise, store = &defaults, work = std::move(work)] {
            promise->addResult(work(*store));
            promise->finish();
        },
        &defaults);
    return promise->future();
}

}  // namespace

PagesDoctrineUserLibraryStore::PagesDoctrineUserLibraryStore(PreferenceStore& defaults, QString storageKey,
                                                             MainQueue& queue)
    : m_defaults(defaults), m_storageKey(std::move(storageKey)), m_queue(queue) {}

std::expected<QByteArray, PagesDoctrineLibraryStoreError> PagesDoctrineUserLibraryStore::encode(
    const DoctrineUserLibraryState& state) {
    // JSON has no form for a time that is not a finite number.
    for (const DoctrineBookmark& bookmark : state.bookmarks) {
        // Qt writes NaN and infinity as null, so a single such time refuses the whole state before
        // any bytes are produced.
        if (!std::isfinite(bookmark.createdAt))
            return std::unexpected(PagesDoctrineLibraryStoreError(PagesDoctrineLibraryStoreError::Case::couldNotSave));
    }
    for (const DoctrineRecentItem& item : state.recent) {
        if (!std::isfinite(item.openedAt))
            return std::unexpected(PagesDoctrineLibraryStoreError(PagesDoctrineLibraryStoreError::Case::couldNotSave));
    }
    // A slash appears in compact JSON only inside strings, where "\/" reads back the same.
    QByteArray bytes = QJsonDocument(state.toJson()).toJson(QJsonDocument::Compact);
    // The text a/b is stored as a\/b.
    bytes.replace("/", "\\/");
    return bytes;
}

Result<DoctrineUserLibraryState> PagesDoctrineUserLibraryStore::load(PreferenceStore& defaults,
                                                                     const QString& key) {
    const std::optional<QByteArray> bytes = defaults.dataValue(key);
    if (!bytes) return DoctrineUserLibraryState{};
    auto object = json::parseObject(*bytes);
    if (object) {
        // An object of the wrong shape falls through to the same path as bytes that are not a JSON
        // object.
        if (auto state = DoctrineUserLibraryState::fromJson(*object)) return *state;
    }
    // The value stays as it is; a copy aside survives the save that will replace it.
    defaults.setData(key + kUnreadableSuffix, *bytes);
    return std::unexpected(PagesDoctrineLibraryStoreError(PagesDoctrineLibraryStoreError::Case::malformedState));
}

QFuture<Result<DoctrineUserLibraryState>> PagesDoctrineUserLibraryStore::loadLibraryState() {
    return answerLater<Result<DoctrineUserLibraryState>>(
        m_queue, m_defaults, [key = m_storageKey](PreferenceStore& defaults) { return load(defaults, key); });
}

QFuture<VoidResult> PagesDoctrineUserLibraryStore::saveLibraryState(const DoctrineUserLibraryState& state) {
    // Key and state are copied into the closure, so changes the caller makes afterwards do not
    // reach this save.
    return answerLater<VoidResult>(m_queue, m_defaults,
                                   [key = m_storageKey, state](PreferenceStore& defaults) -> VoidResult {
                                       auto bytes = encode(state);
                                       // Returning before setData leaves the previously stored
                                       // value in place.
                                       if (!bytes) return std::unexpected(bytes.error());
                                       defaults.setData(key, *bytes);
                                       return {};
                                   });
}

}  // namespace vm
