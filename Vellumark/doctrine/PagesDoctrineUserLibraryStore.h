#pragma once

#include <QString>

#include "doctrinecore/ReaderLibraryState.h"
#include "platform/core/Error.h"
#include "platform/core/MainQueue.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

// Why the reader's library could not be read or kept.
struct PagesDoctrineLibraryStoreError final : ErrorBase {
    enum class Case { malformedState, couldNotSave };
    Case errorCase = Case::malformedState;

    explicit PagesDoctrineLibraryStoreError(Case c) : errorCase(c) {}
    QString description() const override;
    bool operator==(const PagesDoctrineLibraryStoreError& other) const { return errorCase == other.errorCase; }
};

// Keeps the doctrine reader's whole library as one JSON value under one preference key.
// Main thread only; operations run one at a time, in order, each on a later main-queue turn.
// A stored value that cannot be read is reported on every load and never repaired, but a copy
// of its bytes is kept beside it, so the save that replaces it loses nothing for good.
class PagesDoctrineUserLibraryStore final : public DoctrineUserLibraryStore {
public:
    static inline const QString kStorageKey = QStringLiteral("Vellumark.doctrineDiscipline.library.v1");
    // Where the bytes of an unreadable value are copied.
    static inline const QString kUnreadableSuffix = QStringLiteral(".unreadable");

    // Reads and writes nothing.
    PagesDoctrineUserLibraryStore(PreferenceStore& defaults, QString storageKey, MainQueue& queue);

    const QString& storageKey() const { return m_storageKey; }

    // The stored library, or an empty one when no byte value is stored.
    QFuture<Result<DoctrineUserLibraryState>> loadLibraryState() override;
    // Replaces the stored value with the whole state.
    QFuture<VoidResult> saveLibraryState(const DoctrineUserLibraryState& state) override;

    // The bytes a state is stored as: compact JSON with every slash escaped.
    static std::expected<QByteArray, PagesDoctrineLibraryStoreError> encode(const DoctrineUserLibraryState& state);

private:
    static Result<DoctrineUserLibraryState> load(PreferenceStore& defaults, const QString& key);

    PreferenceStore& m_defaults;
    const QString m_storageKey;
    MainQueue& m_queue;
};

}  // namespace vm
