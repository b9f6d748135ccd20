#pragma once

#include <QAbstractButton>
#include <QList>
#include <QMenu>
#include <QToolButton>
#include <QUuid>
#include <optional>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "Vellumark/templates/TemplateProductivity.h"

namespace vm {

class DragHandle;
class TemplateLibraryController;
class TemplateLibraryState;

// A template's preview in at most four lines, the last one cut with "…" when more follows.
// Only the start of the text that can fill four lines is ever laid out.
class TemplatePreviewText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 4;

    explicit TemplatePreviewText(const QString& preview, QWidget* parent = nullptr);

    // The lines drawn at a width.
    QStringList lines(int width) const;
    QStringList shownLines() const { return lines(width()); }
    // The part of the preview that is laid out.
    const QString& laidOutText() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    bool m_cut = false;  // the preview goes on past `m_text`
    mutable int m_cachedWidth = -1;
    mutable QStringList m_cachedLines;
};

// One template of the list: clicking it pastes the template into Pages; the star marks it a
// favorite; the handle drags it; the menu inserts, renames, duplicates, moves or deletes it.
// Takes dropped template cards of its own folder.
class TemplateCard : public WorkspaceCard {
    Q_OBJECT
public:
    TemplateCard(const SavedTemplate& t, const QUuid& folderID, TemplateLibraryState& state,
                 TemplateLibraryController& controller, QWidget* parent = nullptr);

    const QUuid& templateID() const { return m_template.id; }
    const QUuid& folderID() const { return m_folderID; }
    QAbstractButton* insertButton() const { return m_insert; }
    QToolButton* favoriteButton() const { return m_favorite; }
    QToolButton* manageButton() const { return m_manage; }
    QMenu* manageMenu() const { return m_menu; }
    DragHandle* dragHandle() const { return m_handle; }
    TemplatePreviewText* preview() const { return m_preview; }
    // The controls Tab stops at, in order: the insert button, the star, the menu.
    QList<QWidget*> focusStops() const { return {m_insert, m_favorite, m_manage}; }

    // What a drop of this text does; true when it was taken.
    bool dropText(const std::optional<QString>& text);

private:
    // "다른 폴더로 이동": every other folder of the library as it is now.
    void showMoveItem(const TemplateLibraryState& state);
    void fillMoveMenu(const TemplateLibraryState& state);

    SavedTemplate m_template;
    QUuid m_folderID;
    TemplateLibraryController& m_controller;
    QAbstractButton* m_insert = nullptr;
    QToolButton* m_favorite = nullptr;
    QToolButton* m_manage = nullptr;
    QMenu* m_menu = nullptr;
    DragHandle* m_handle = nullptr;
    TemplatePreviewText* m_preview = nullptr;
    QMenu* m_move = nullptr;
    QList<std::pair<QUuid, QString>> m_moveTargets;  // the folders the move menu was filled with
};

}  // namespace vm
