#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>
#include <optional>

#include "Vellumark/sermon/SermonRecords.h"

namespace vm {

class MainQueue;
class SermonMaterialsState;

// The stored recent queries: one JSON object whose members are kind keys ("bible",
// "responsiveReading", "hymn"), each an array of queries, newest first. Members of other names
// are kept as they are.
namespace SermonRecentQueryList {

inline constexpr qsizetype kKept = 8;

QString memberName(SermonMaterialKind kind);
// The stored lists by member name; empty when the text is empty, not JSON, not an object, or
// has a member that is not an array of strings.
QMap<QString, QStringList> queriesByKind(const QString& stored);
QStringList recentQueries(const QString& stored, SermonMaterialKind kind);
// The stored text with `query`, trimmed, first in its kind's list, once (canonically equal
// queries count as one), and 8 at most; nothing when the query is blank.
std::optional<QString> remembering(const QString& stored, SermonMaterialKind kind, const QString& query);
// The stored text without the kind's list.
QString clearing(const QString& stored, SermonMaterialKind kind);
// Compact JSON of the lists.
QString encoded(const QMap<QString, QStringList>& lists);

}  // namespace SermonRecentQueryList

// The recent queries row of the worship-materials screen: records the query behind each new
// preview of the kind on show, while the screen is shown, and offers the chips' actions.
class SermonRecentQueries : public QObject {
    Q_OBJECT
public:
    SermonRecentQueries(SermonMaterialsState& state, MainQueue& queue, QObject* parent = nullptr);

    // Recording runs only while the screen shows. The preview present when it starts to show
    // is not recorded.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    QStringList recentQueries(SermonMaterialKind kind) const;
    void rememberQuery(SermonMaterialKind kind, const QString& query);
    // The clear button: the kind's list goes, the others stay.
    void clearRecentQueries(SermonMaterialKind kind);
    // A chip: the query back into the kind's input, nothing else.
    void useRecentQuery(SermonMaterialKind kind, const QString& query);

private:
    void scheduleCheck();
    void checkShownPreview();

    SermonMaterialsState& m_state;
    MainQueue& m_queue;
    bool m_active = false;
    bool m_checkPending = false;
    QString m_shownPreviewText;
};

}  // namespace vm
