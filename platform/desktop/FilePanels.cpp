#include "platform/desktop/FilePanels.h"

#include <QFileDialog>
#include <QFileInfo>

#include "platform/core/MainQueue.h"

namespace vm {

void QtFilePanels::present(const FilePanelRequest& request, Completion completion) {
    auto* dialog = new QFileDialog(m_window, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    switch (request.kind) {
    case FilePanelRequest::Kind::openFile:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case FilePanelRequest::Kind::openFolder:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case FilePanelRequest::Kind::saveFile:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(request.suggestedName);
        if (!request.nameFilters.isEmpty()) {
            const QString suffix = QFileInfo(request.nameFilters.first()).suffix();
            if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*'))) dialog->setDefaultSuffix(suffix);
        }
        break;
    }
    if (!request.nameFilters.isEmpty()) dialog->setNameFilter(request.nameFilters.join(QLatin1Char(' ')));

    // Answered once, whichever way the dialog ends.
    auto answer = std::make_shared<Completion>(std::move(completion));
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, answer](int result) {
        if (!*answer) return;
        std::optional<QString> path;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty()) path = chosen.first();
        m_queue.post([done = std::move(*answer), path] { done(path); });
        *answer = nullptr;
    });
    dialog->open();
}

void ScriptedFilePanels::present(const FilePanelRequest& request, Completion completion) {
    requests << request;
    if (m_answers.isEmpty() && m_holds) {
        m_pending = std::move(completion);
        return;
    }
    const std::optional<QString> answer = m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    m_queue.post([done = std::move(completion), answer] { done(answer); });
}

void ScriptedFilePanels::answerPending(std::optional<QString> answer) {
    if (!m_pending) return;
    m_queue.post([done = std::move(m_pending), answer] { done(answer); });
    m_pending = nullptr;
}

}  // namespace vm
