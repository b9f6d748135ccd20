/*
 * Defines the reader's personal library as plain values, together with the interface that stores
 * it. Bookmarks, recent items and reading positions point at units by identifier, so they hold no
 * text of the editions. DoctrineUserLibraryState gathers them, and a store loads or saves that
 * state whole, answering through a future.
 */
#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <unordered_map>

#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"
#include "platform/core/Error.h"

namespace vm {

// Times are seconds since 2001-01-01 00:00:00 UTC, compared by exact value.

struct DoctrineBookmark {
    BookmarkID id;
    EditionID editionID;
    RegulationID regulationID;
    ContentUnitID unitID;
    double createdAt = 0;

    // The tuple holds references into this object, so it must not outlive it. A new member has to
    // be added here too, or code that works through fields() will not see it.
    auto fields() const { return std::tie(id, editionID, regulationID, unitID, createdAt); }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineBookmark)

    QJsonObject toJson() const;
    static json::JsonResult<DoctrineBookmark> fromJson(const QJsonValue& value,
                                                       const json::Path& path = QStringLiteral("root"));
};

// A recently opened unit; the unit's identifier is the item's.
struct DoctrineRecentItem {
    ContentUnitID id;
    EditionID editionID;
    RegulationID regulationID;
    double openedAt = 0;

    auto fields() const { return std::tie(id, editionID, regulationID, openedAt); }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineRecentItem)

    QJsonObject toJson() const;
    static json::JsonResult<DoctrineRecentItem> fromJson(const QJsonValue& value,
                                                         const json::Path& path = QStringLiteral("root"));
};

// Where reading stopped in one edition; the offset counts UTF-16 code units of the block's text.
struct DoctrineLastReadPosition {
    EditionID editionID;
    RegulationID regulationID;
    ContentUnitID unitID;
    std::optional<ContentBlockID> blockID;
    // May be set while blockID is empty, as fromJson reads the two independently. A character
    // outside the Basic Multilingual Plane counts as two, so a letter that follows one letter and
    // one such character is at offset 3.
    std::optional<qint64> originalTextOffset;

    auto fields() const { return std::tie(editionID, regulationID, unitID, blockID, originalTextOffset); }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineLastReadPosition)

    QJsonObject toJson() const;
    static json::JsonResult<DoctrineLastReadPosition> fromJson(const QJsonValue& value,
                                                               const json::Path& path = QStringLiteral("root"));
};

// The reader's whole personal library, saved and loaded as one value.
struct DoctrineUserLibraryState {
    QList<DoctrineBookmark> bookmarks;
    QList<DoctrineRecentItem> recent;
    std::unordered_map<EditionID, DoctrineLastReadPosition> lastReadByEdition;

    // The unordered map is compared by key, so two states with the same positions match whatever
    // order those were inserted in.
    bool operator==(const DoctrineUserLibraryState& other) const {
        return doctrine_detail::fieldEqual(bookmarks, other.bookmarks) &&
               doctrine_detail::fieldEqual(recent, other.recent) &&
               lastReadByEdition == other.lastReadByEdition;
    }

    QJsonObject toJson() const;
    static json::JsonResult<DoctrineUserLibraryState> fromJson(const QJsonValue& value,
                                                               const json::Path& path = QStringLiteral("root"));
};

// Where the library is kept.
class DoctrineUserLibraryStore {
public:
    virtual ~DoctrineUserLibraryStore() = default;
    virtual QFuture<Result<DoctrineUserLibraryState>> loadLibraryState() = 0;
    // The future may finish after this call returns, so an implementation that works on in the
    // background has to copy the state first; the reference may be gone by then.
    virtual QFuture<VoidResult> saveLibraryState(const DoctrineUserLibraryState& state) = 0;
};

}  // namespace vm
