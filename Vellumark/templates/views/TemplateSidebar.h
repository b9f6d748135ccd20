#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <functional>
#include <optional>

#include "Vellumark/templates/TemplateLibraryRecords.h"

namespace vm {

class DragHandle;
class TemplateLibraryController;
class TemplateLibraryState;

// One folder of the sidebar: the button that shows the folder, its menu and its drag handle.
// Takes dropped folders (a new order) and templates (moved into the folder).
class TemplateFolderRow : public QWidget {
    Q_OBJECT
public:
    TemplateFolderRow(const TemplateFolder& folder, TemplateLibraryState& state,
                      TemplateLibraryController& controller, QWidget* parent = nullptr);

    const QUuid& folderID() const { return m_id; }
    QAbstractButton* selectButton() const { return m_select; }
    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    DragHandle* dragHandle() const { return m_handle; }
    // The controls Tab stops at, in order: the select button, the menu.
    QList<QWidget*> focusStops() const { return {m_select, m_menuButton}; }
    // The selected look: the filled folder and the name in semibold.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString symbolName() const;
    // Shows the folder as it is now, or another one in its place: its name and its count.
    void showFolder(const TemplateFolder& folder);

    // What a drop of this text does; true when it was taken.
    bool dropText(const std::optional<QString>& text);

private:
    QUuid m_id;
    TemplateFolder m_folder;
    TemplateLibraryController& m_controller;
    QAbstractButton* m_select = nullptr;
    QWidget* m_symbolHost = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    DragHandle* m_handle = nullptr;
    bool m_selected = false;
};

// The left column of the templates mode: the scopes with their counts, the folders, and the
// library's file actions.
class TemplateSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 216;

    TemplateSidebar(TemplateLibraryState& state, TemplateLibraryController& controller, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The folders' rows made so far, in order: those in view and a margin around it (the first
    // rows while the list is not shown); the others are made when they come into view.
    QList<TemplateFolderRow*> folderRows() const;
    // The count beside a scope row: "all", "favorites" or "recent".
    QLabel* badge(const QString& tag) const;
    QToolButton* newFolderIconButton() const { return m_newFolderIcon; }
    QPushButton* newFolderButton() const { return m_newFolder; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* restoreButton() const { return m_restore; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The scope rows and the section title come before the folders' rows.
    static constexpr qsizetype kFirstFolderRow = 4;

    void rebuildList();
    // Runs `change` to the rows; a folder row's control that held the window's focus (or held it
    // when a sheet opened over it) hands it on to the same control of that folder's new row.
    void keepingFocus(const std::function<void()>& change);
    // The folders changed: their rows follow, made again only where something changed.
    void followFolders();
    void insertFolderRow(qsizetype at, const TemplateFolder& folder);
    void setFolderRow(QListWidgetItem* item, const TemplateFolder& folder);
    // Makes the rows of the folders in view, or about to be, that are not made yet.
    void makeRowsInView();
    int folderRowHeight();
    void refreshBadges();
    void refreshActions();
    void showSelection();

    TemplateLibraryState& m_state;
    TemplateLibraryController& m_controller;
    QListWidget* m_list = nullptr;
    QHash<QString, QLabel*> m_badges;  // by scope tag, of the current rows
    QList<TemplateFolder> m_shownFolders;  // what the folders' rows show, in order
    QToolButton* m_newFolderIcon = nullptr;
    QPushButton* m_newFolder = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_restore = nullptr;
    bool m_showingSelection = false;
    // Rows are being made: the list's layout resizes its viewport on the way.
    bool m_makingRows = false;
    int m_folderRowHeight = 0;  // the same for every folder row; taken from the first one made
};

}  // namespace vm
