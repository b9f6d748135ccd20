#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>

#include "Vellumark/templates/TemplateProductivity.h"
#include "Vellumark/templates/views/TemplateSearchViews.h"
#include "Vellumark/templates/views/TemplateSidebar.h"

namespace vm {

class LazyColumn;
class TemplateCard;
class TemplateLibraryController;
class TemplateLibraryState;

// The screen of the templates mode: the sidebar, a divider and the main column with the
// header and its save button, the recovery banner while the library has an issue, the search
// bar, the count row, and the cards of the listed templates or the empty state. Everything
// shown follows the state's changes.
class TemplateLibraryView : public QWidget {
    Q_OBJECT
public:
    TemplateLibraryView(TemplateLibraryState& state, TemplateLibraryController& controller, QWidget* parent = nullptr);
    ~TemplateLibraryView() override;

    TemplateSidebar* sidebar() const { return m_sidebar; }
    QWidget* header() const { return m_header; }
    QPushButton* saveButton() const { return m_saveButton; }
    // Null while the library has no issue.
    LibraryRecoveryBannerView* banner() const { return m_banner; }
    TemplateSearchBar* searchBar() const { return m_search; }
    QLabel* countLabel() const { return m_count; }
    QLabel* searchResultsMark() const { return m_searchMark; }
    QPushButton* clearRecentsButton() const { return m_clearRecents; }
    LazyColumn* cardList() const { return m_list; }
    // Null while cards are listed.
    TemplateEmptyStateView* emptyState() const { return m_empty; }
    // The cards that exist now, in list order.
    QList<TemplateCard*> cards() const;
    TemplateCard* card(const QUuid& templateID) const;

private:
    // The card control that holds the window's focus, or held it when a sheet opened over it:
    // its template, its card's place in the list, and which of the card's stops it is.
    struct CardFocus {
        QUuid templateID;
        qsizetype row = 0;
        qsizetype stop = 0;
    };
    std::optional<CardFocus> focusedCard() const;
    // Gives the focus to the same stop of the same template's new card, or, when that template
    // is no longer listed, of the card now in its place.
    void restoreFocus(const CardFocus& focus);

    void refreshHeader();
    void refreshBanner();
    // With `keepSameCards`, cards that would show the same templates stay as they are.
    void refreshList(bool keepSameCards = false);

    class CardHeights;

    TemplateLibraryState& m_state;
    TemplateLibraryController& m_controller;
    std::unique_ptr<CardHeights> m_cardHeights;
    TemplateSidebar* m_sidebar = nullptr;
    QWidget* m_headerRow = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QPushButton> m_saveButton;
    QWidget* m_bannerPlace = nullptr;
    QPointer<LibraryRecoveryBannerView> m_banner;
    TemplateSearchBar* m_search = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_searchMark = nullptr;
    QPushButton* m_clearRecents = nullptr;
    QWidget* m_content = nullptr;
    LazyColumn* m_list = nullptr;
    QPointer<TemplateEmptyStateView> m_empty;
    QList<TemplateSearchEntry> m_entries;
    QString m_shownPlace;  // the scope and folder the list was built for
    QStringList m_shownHeader;  // what the header was made from
};

}  // namespace vm
