#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <QWidget>

namespace vm {

class MainQueue;

// What a file panel was asked to show.
struct FilePanelRequest {
    enum class Kind { openFile, openFolder, saveFile };
    Kind kind = Kind::openFile;
    QString title;
    QStringList nameFilters;  // "*.json", "*.brackenfoldpack"; empty: every file
    QString suggestedName;    // the save panel's first name

    bool operator==(const FilePanelRequest&) const = default;
};

// The desktop's open and save panels. The answer, a path or nothing when the person
// cancelled, always arrives later through the main queue, never before the call returns.
class FilePanels {
public:
    using Completion = std::function<void(std::optional<QString>)>;
    virtual ~FilePanels() = default;

    void openFile(const QString& title, const QStringList& nameFilters, Completion completion) {
        present({FilePanelRequest::Kind::openFile, title, nameFilters, {}}, std::move(completion));
    }
    void openFolder(const QString& title, Completion completion) {
        present({FilePanelRequest::Kind::openFolder, title, {}, {}}, std::move(completion));
    }
    void saveFile(const QString& title, const QString& suggestedName, const QStringList& nameFilters,
                  Completion completion) {
        present({FilePanelRequest::Kind::saveFile, title, nameFilters, suggestedName}, std::move(completion));
    }

    virtual void present(const FilePanelRequest& request, Completion completion) = 0;
};

// Where a panel opens: the folder last used for the same kind of file (the same name filters,
// the export and the import of one kind alike; any folder, for a folder panel), else the
// person's documents folder, else the home folder. Never the folder the program was started from.
class FilePanelFolders {
public:
    // The person's own documents and home folders.
    FilePanelFolders();
    FilePanelFolders(QString documents, QString home);

    QString startFolder(const FilePanelRequest& request) const;
    // A path the person chose in a panel of that request: its folder is the kind's from now on
    // (for a chosen folder, the folder that holds it, where its siblings are).
    void remember(const FilePanelRequest& request, const QString& chosen);

private:
    static QString kindOf(const FilePanelRequest& request);

    QString m_documents;
    QString m_home;
    QHash<QString, QString> m_lastUsed;  // by kind
};

// Window-modal QFileDialogs over the window set with `setWindow` (application-modal without one).
// Nothing of theirs touches the disk on the window's thread: what Qt's dialog would keep of
// itself in its settings file (the side bar, the history, the view, the columns), read as a
// dialog is made and written and flushed to the disk as one goes, is kept here, in memory, for
// the run, and Qt's own keeps nothing (see `keepDialogStateInMemory`).
class QtFilePanels final : public FilePanels {
public:
    explicit QtFilePanels(MainQueue& queue, FilePanelFolders folders = {});
    void setWindow(QWidget* window) { m_window = window; }
    void present(const FilePanelRequest& request, Completion completion) override;
    const FilePanelFolders& folders() const { return m_folders; }

    // Points the settings Qt's file dialogs keep of themselves (the person's settings of the
    // "QtProject" organisation) at a path that holds no file: none is read, locked, written or
    // flushed there. For the whole process; the program keeps no settings of its own that way.
    static void keepDialogStateInMemory();

private:
    MainQueue& m_queue;
    QPointer<QWidget> m_window;
    FilePanelFolders m_folders;
    // What the last dialog kept of itself, given to the next one.
    QByteArray m_dialogState;
};

// Panels that answer as a test scripted them and record what they were asked. An answer not
// scripted is "cancelled", unless answers are held: then the panel stays open until
// `answerPending` (a person who has not chosen yet).
class ScriptedFilePanels final : public FilePanels {
public:
    explicit ScriptedFilePanels(MainQueue& queue) : m_queue(queue) {}

    void answerNext(std::optional<QString> answer) { m_answers << std::move(answer); }
    void setHoldsAnswers(bool holds) { m_holds = holds; }
    bool hasPending() const { return bool(m_pending); }
    void answerPending(std::optional<QString> answer);

    QList<FilePanelRequest> requests;
    void present(const FilePanelRequest& request, Completion completion) override;

private:
    MainQueue& m_queue;
    QList<std::optional<QString>> m_answers;
    bool m_holds = false;
    Completion m_pending;
};

}  // namespace vm
