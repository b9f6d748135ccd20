#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/tools/LocalEditingTool.h"

namespace vm {

class PreferenceStore;

// One folder of the tool palette.
struct EditingToolFolder {
    QUuid id;
    QString name;
    // A symbol image name.
    QString icon;
    QList<LocalEditingTool> tools;
    QList<AIToolKind> aiTools;
    bool isAIFolder = false;

    bool operator==(const EditingToolFolder&) const = default;
};
size_t qHash(const EditingToolFolder& folder, size_t seed = 0);

// The person's arrangement of the palette: folders in order and their own tool texts.
struct EditingToolLayout {
    QList<EditingToolFolder> folders;
    QMap<LocalEditingTool, QString> customNames;
    QMap<LocalEditingTool, QString> customDescriptions;
    QMap<AIToolKind, QString> customAINames;
    QMap<AIToolKind, QString> customAIDescriptions;

    // Only the view state's change test compares layouts.
    bool operator==(const EditingToolLayout&) const = default;

    static inline const QString kAIFolderName = QStringLiteral("AI 도움");
    static inline const QString kAIFolderIcon = QStringLiteral("sparkles");

    // A folder per category in category order, then the AI folder; new ids on every call.
    static EditingToolLayout standard();
    // Reconciles a stored layout with the current catalogues (see the .cpp for the steps).
    void repair();

    // The first folder with the id, or nothing.
    EditingToolFolder* folder(const QUuid& id);
    const EditingToolFolder* folder(const QUuid& id) const;

    // The shown texts: the person's own when there is one, else the catalogue's.
    QString name(LocalEditingTool tool) const;
    QString description(LocalEditingTool tool) const;
    QString name(AIToolKind tool) const;
    QString description(AIToolKind tool) const;

    // The stored form: one compact JSON object, every key written, maps as flat arrays
    // that alternate raw value and text.
    QByteArray encoded() const;
    // Nothing when the value is unreadable. A tool name that no catalogue knows (a stored
    // layout from a newer or older catalogue) drops only that entry.
    static std::optional<EditingToolLayout> decoded(const QByteArray& bytes);
};

// The layout's place in the preference store.
namespace EditingToolLayoutStore {

inline const QString kKey = QStringLiteral("editingToolLayout.v1");

// The stored layout repaired, or the standard layout when nothing readable is stored. It
// never writes: the stored value stays as it was until the next save.
EditingToolLayout load(PreferenceStore& preferences);
// Stores the layout; false when the store refused it. Whether it reached the store's file is the
// store's to tell (`PreferenceStore::whenWritten`).
bool save(PreferenceStore& preferences, const EditingToolLayout& layout);

}  // namespace EditingToolLayoutStore

}  // namespace vm
