/*
 * Takes a resource pack from choice to install in two asynchronous steps, a file panel and then
 * the installer, each answering through a callback. Two flags in the card's state, one for an open
 * panel and one for a running import, keep this card from starting either step twice.
 */
#include "Vellumark/settings/PagesBaseResourceSettings.h"

#include <QPointer>

#include "Vellumark/sermon/SermonResourceLocation.h"
#include "platform/desktop/FilePanels.h"

namespace vm {

PagesBaseResourceSettings::PagesBaseResourceSettings(Services services, QObject* parent)
    : StateSlice(nullptr, parent), m_services(std::move(services)) {}

void PagesBaseResourceSettings::chooseFile() {
    if (!canImport() || m_presentsImporter) return;
    setPresentsImporter(true);
    m_services.filePanels->openFile(QStringLiteral("오르벨 팩 가져오기"), {kPackNameFilter},
                                    [card = QPointer(this)](std::optional<QString> path) {
                                        // The QPointer turns null when the card is destroyed, so a
                                        // panel answered after that drops the chosen path.
                                        if (!card) return;
                                        card->setPresentsImporter(false);
                                        if (path) card->importResources(*path);
                                    });
}

void PagesBaseResourceSettings::importResources(const QString& path) {
    // These conditions are tested again because this method is public and can be reached without
    // chooseFile's check.
    if (m_isImporting || m_services.isTesting || !m_services.notifications) return;
    setIsImporting(true);
    PagesBaseResources::installPack(path, m_services.applicationSupportDirectory, *m_services.notifications,
                                    [card = QPointer(this)](VoidResult installed) {
                                        if (!card) return;
                                        card->setMessage(installed ? kImported
                                                                   : kImportFailedPrefix +
                                                                         installed.error().description());
                                        card->setIsImporting(false);
                                    });
}

}  // namespace vm
