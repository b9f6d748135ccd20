#include "platform/desktop/FilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "platform/core/MainQueue.h"

namespace vm {

namespace {

// The detail view's date column as wide as the whole dates the view writes (in Korean
// "26. 12. 28. 오후 10:58"), which Qt's own width cuts short. The desktop's own dialog has no
// such view and is left as it is.
void fitDateColumn(QFileDialog* dialog) {
    auto* view = dialog->findChild<QTreeView*>();
    if (!view) return;
    constexpr int kDateColumn = 3;
    const QFontMetrics metrics(view->font());
    int widest = 0;
    // Two-digit months, days and hours, in the morning and in the afternoon, as the system's
    // locale writes them (the file system model's) and as the program's own does.
    for (const QLocale& locale : {QLocale::system(), QLocale()})
        for (const QTime time : {QTime(10, 58), QTime(22, 58)})
            widest = std::max(widest, metrics.horizontalAdvance(locale.toString(
                                          QDateTime(QDate(2026, 12, 28), time), QLocale::ShortFormat)));
    // The text's margins in a cell, and room for the header's sort mark.
    const int margins =
        2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 16;
    QHeaderView* header = view->header();
    header->resizeSection(kDateColumn, std::max(header->sectionSize(kDateColumn), widest + margins));
}

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

FilePanelFolders::FilePanelFolders()
    : FilePanelFolders(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()) {}

FilePanelFolders::FilePanelFolders(QString documents, QString home)
    : m_documents(std::move(documents)), m_home(std::move(home)) {}

QString FilePanelFolders::kindOf(const FilePanelRequest& request) {
    if (request.kind == FilePanelRequest::Kind::openFolder) return QStringLiteral("/");
    QStringList filters = request.nameFilters;
    filters.sort();
    return filters.join(u' ');
}

QString FilePanelFolders::startFolder(const FilePanelRequest& request) const {
    for (const QString& folder : {m_lastUsed.value(kindOf(request)), m_documents, m_home})
        if (isFolder(folder)) return folder;
    return QDir::rootPath();
}

void FilePanelFolders::remember(const FilePanelRequest& request, const QString& chosen) {
    const QString folder = QFileInfo(QDir::cleanPath(chosen)).absolutePath();
    if (isFolder(folder)) m_lastUsed.insert(kindOf(request), folder);
}

QtFilePanels::QtFilePanels(MainQueue& queue, FilePanelFolders folders)
    : m_queue(queue), m_folders(std::move(folders)) {
    keepDialogStateInMemory();
}

void QtFilePanels::keepDialogStateInMemory() {
    // Qt's dialog reads its settings file as it is made and, as it goes, writes it and syncs it
    // to the disk under a lock file it syncs too, all on the window's thread: a slow disk held the
    // window, and every close of it, for as long as it took. A folder below /dev/null cannot
    // exist: the settings there are empty, and never writable.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

void QtFilePanels::present(const FilePanelRequest& request, Completion completion) {
    auto* dialog = new QFileDialog(m_window, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    // The view, the side bar and the history as the person left them in the last one; the
    // folder it opens in is the kind's own.
    if (!m_dialogState.isEmpty()) dialog->restoreState(m_dialogState);
    dialog->setDirectory(m_folders.startFolder(request));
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
    fitDateColumn(dialog);

    // Answered once, whichever way the dialog ends.
    auto answer = std::make_shared<Completion>(std::move(completion));
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, answer, request](int result) {
        if (!*answer) return;
        std::optional<QString> path;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty()) path = chosen.first();
        if (path) m_folders.remember(request, *path);
        m_dialogState = dialog->saveState();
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
