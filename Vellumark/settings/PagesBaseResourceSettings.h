#pragma once

#include <QString>
#include <optional>

#include "Vellumark/common/StateSlice.h"

namespace vm {

class BiblePackNotifications;
class FilePanels;

// The resource pack card's own state and its import. Each showing of the settings sheet makes
// a new card, so a result is not kept across closing and reopening it. An install outlives the
// card: it still finishes and is still announced, only the answer no longer reaches the card.
// Installs started anywhere in the program run one at a time. Main thread only.
class PagesBaseResourceSettings : public StateSlice {
    Q_OBJECT
public:
    static inline const QString kPackNameFilter = QStringLiteral("*.brackenfoldpack");
    static inline const QString kImported =
        QStringLiteral("자료를 가져왔습니다. 역본 목록에서 바로 선택할 수 있어요.");
    static inline const QString kImportFailedPrefix = QStringLiteral("자료를 가져오지 못했습니다. ");

    struct Services {
        FilePanels* filePanels = nullptr;
        BiblePackNotifications* notifications = nullptr;
        QString applicationSupportDirectory;
        bool isTesting = false;
    };

    explicit PagesBaseResourceSettings(Services services, QObject* parent = nullptr);

    VM_STATE_FIELD(bool, presentsImporter, setPresentsImporter, false)
    VM_STATE_FIELD(bool, isImporting, setIsImporting, false)
    VM_STATE_FIELD(std::optional<QString>, message, setMessage, std::nullopt)

public:
    // The import button is usable: no import of this card runs, and not in test mode.
    bool canImport() const { return !m_isImporting && !m_services.isTesting && m_services.filePanels; }
    // The button's action: the file panel for one pack file; a chosen file is imported.
    void chooseFile();
    // Installs the pack file; refused while this card's import runs, and in test mode.
    void importResources(const QString& path);

private:
    Services m_services;
};

}  // namespace vm
