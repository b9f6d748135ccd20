// Where the desktop's file choosers open: the folder last used for the same kind of file, else
// the person's documents folder, else the home folder, never the folder the program was
// started from.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/core/MainQueue.h"
#include "platform/desktop/FilePanels.h"

namespace vm {
namespace {

class FilePanelsTest : public ::testing::Test {
protected:
    FilePanelsTest() {
        for (const QString& folder : {home, documents, packs, exports, started}) QDir().mkpath(folder);
        for (const QString& file : {packs + QStringLiteral("/NIV.brackenfoldpack"),
                                    exports + QStringLiteral("/Vellumark-Backup.json")}) {
            QFile made(file);
            EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        }
        // Started from a folder of its own, which no chooser may open in.
        previous = QDir::currentPath();
        QDir::setCurrent(started);
        window.resize(800, 600);
        window.show();
    }
    ~FilePanelsTest() override { QDir::setCurrent(previous); }

    // Opens the chooser of a request and answers where it opened; with `choose`, the person
    // then chooses that path in it, otherwise cancels.
    QString openedIn(QtFilePanels& panels, const FilePanelRequest& request, const QString& choose = {}) {
        std::optional<QString> answer;
        panels.present(request, [&answer](std::optional<QString> path) { answer = std::move(path); });
        QFileDialog* dialog = nullptr;
        for (QFileDialog* each : window.findChildren<QFileDialog*>())
            if (each->isVisible()) dialog = each;
        if (!dialog) {
            ADD_FAILURE() << "no chooser";
            return {};
        }
        const QString folder = dialog->directory().absolutePath();
        if (choose.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(choose);
            QMetaObject::invokeMethod(dialog, "accept");
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        queue.runUntilIdle();
        EXPECT_EQ(answer.has_value(), !choose.isEmpty());
        return folder;
    }

    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString documents = home + QStringLiteral("/문서");
    const QString packs = root.filePath(QStringLiteral("packs"));
    const QString exports = root.filePath(QStringLiteral("exports"));
    const QString started = root.filePath(QStringLiteral("started"));
    QString previous;
    ManualMainQueue queue;
    QWidget window;
};

const FilePanelRequest kBasePack{FilePanelRequest::Kind::openFile, QStringLiteral("오르벨 팩 가져오기"),
                                 {QStringLiteral("*.brackenfoldpack")}, {}};
const FilePanelRequest kRuleBookPack{FilePanelRequest::Kind::openFolder, QStringLiteral("자료팩 가져오기"), {}, {}};
const FilePanelRequest kExport{FilePanelRequest::Kind::saveFile, QStringLiteral("템플릿 내보내기"),
                               {QStringLiteral("*.json")}, QStringLiteral("Vellumark-Backup.json")};
const FilePanelRequest kImport{FilePanelRequest::Kind::openFile, QStringLiteral("템플릿 불러오기"),
                               {QStringLiteral("*.json")}, {}};

TEST_F(FilePanelsTest, EachKindOpensWhereItsFilesWereLastChosenElseInTheDocumentsFolder) {
    QtFilePanels panels(queue, FilePanelFolders(documents, home));
    panels.setWindow(&window);
    // Nothing chosen yet: every chooser opens in the documents folder.
    for (const FilePanelRequest& request : {kBasePack, kRuleBookPack, kExport, kImport})
        EXPECT_EQ(openedIn(panels, request), documents) << request.title.toStdString();

    EXPECT_EQ(openedIn(panels, kBasePack, packs + QStringLiteral("/NIV.brackenfoldpack")), documents);
    EXPECT_EQ(openedIn(panels, kExport, exports + QStringLiteral("/새 백업.json")), documents);
    EXPECT_EQ(openedIn(panels, kRuleBookPack, packs), documents);
    // The pack's own folder again; the import where the export went, one kind of file; the
    // rule book's folder where its siblings are.
    EXPECT_EQ(openedIn(panels, kBasePack), packs);
    EXPECT_EQ(openedIn(panels, kImport), exports);
    EXPECT_EQ(openedIn(panels, kRuleBookPack), root.path());
    // A cancelled chooser changes nothing, and a folder that has gone is passed over.
    EXPECT_EQ(openedIn(panels, kBasePack), packs);
    ASSERT_TRUE(QDir(exports).removeRecursively());
    EXPECT_EQ(openedIn(panels, kImport), documents);
}

TEST_F(FilePanelsTest, WithoutADocumentsFolderAChooserOpensAtHome) {
    QtFilePanels panels(queue, FilePanelFolders(root.filePath(QStringLiteral("없는 폴더")), home));
    panels.setWindow(&window);
    EXPECT_EQ(openedIn(panels, kImport), home);
    // The person's own folders, never the one the program was started from.
    const FilePanelFolders person;
    EXPECT_NE(person.startFolder(kImport), started);
}

// Qt's chooser reads a settings file of its own as it is made, and writes and syncs it to the
// disk as it goes, on the window's thread: a slow disk held the window and its closes. The
// program's choosers keep that state in memory for the run, and nothing reaches the settings
// folder, where a disk held at its sync would hold them.
TEST_F(FilePanelsTest, AChooserKeepsItsStateInMemoryAndNothingOnTheDisk) {
    // The person's settings folder, as Qt finds it before the program's choosers are made.
    const QString settings = root.filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QtFilePanels panels(queue, FilePanelFolders(documents, home));
    panels.setWindow(&window);

    // The person turns the first chooser to the other view and cancels; the next open so.
    std::optional<QString> answer;
    std::optional<QFileDialog::ViewMode> chosen;
    for (const FilePanelRequest& request : {kImport, kExport, kBasePack}) {
        SCOPED_TRACE(request.title.toStdString());
        panels.present(request, [&answer](std::optional<QString> path) { answer = std::move(path); });
        QFileDialog* dialog = nullptr;
        for (QFileDialog* each : window.findChildren<QFileDialog*>())
            if (each->isVisible()) dialog = each;
        ASSERT_NE(dialog, nullptr);
        if (!chosen) {
            chosen = dialog->viewMode() == QFileDialog::List ? QFileDialog::Detail : QFileDialog::List;
            dialog->setViewMode(*chosen);
        }
        EXPECT_EQ(dialog->viewMode(), *chosen);
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        queue.runUntilIdle();
    }
    EXPECT_FALSE(QFileInfo::exists(settings)) << QDir(settings).entryList(QDir::AllEntries | QDir::Hidden).join(u' ').toStdString();
    EXPECT_FALSE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).isWritable());
}

}  // namespace
}  // namespace vm
