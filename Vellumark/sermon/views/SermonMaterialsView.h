#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QUuid>
#include <QWidget>

#include "Vellumark/sermon/views/SermonViewParts.h"

namespace vm {

class SermonInputCard;
class SermonRecentQueriesView;

// The screen of the "예배 준비 도우미" mode: a sidebar of the three kinds of material and, for
// the kind selected, its header, recent queries, preview card and input card. Everything shown
// follows the worship-materials state, whoever changes it; a new preview is scrolled into view.
class SermonMaterialsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidebarWidth = 216;
    static constexpr int kScrollMilliseconds = 250;

    explicit SermonMaterialsView(const SermonViewContext& context, QWidget* parent = nullptr);

    QWidget* sidebar() const { return m_sidebar; }
    sermonViews::SermonChoiceButton* kindRow(SermonMaterialKind kind) const;
    QScrollArea* contentScroll() const { return m_scroll; }
    QWidget* sectionHeader() const { return m_header; }
    SermonRecentQueriesView* recentQueries() const { return m_recent; }
    QWidget* anchor() const { return m_anchor; }
    // The preview card on show ("sermon-preview-card"), none while no preview belongs to the kind.
    QWidget* previewCard() const { return m_card; }
    SermonInputCard* inputCard(SermonMaterialKind kind) const;
    // The scroll to the newest preview, while it runs or after it ran; none before the first.
    QPropertyAnimation* scrollAnimation() const { return m_scrollAnimation; }

    // Builds the preview card for the preview as it stands now, if that changed since the card
    // was built (otherwise it happens once the changes of this turn are over).
    void refreshPreviewCard();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSidebar();
    void showKind();
    void schedulePreviewCard();
    void scrollToPreview();
    // Where the page stands to show the preview: the card's top at the top, unless the control
    // the person used for it would then leave the view.
    int previewScrollTarget() const;
    bool focusedInView() const;

    SermonViewContext m_context;
    QWidget* m_sidebar = nullptr;
    QList<sermonViews::SermonChoiceButton*> m_kindRows;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QPointer<QWidget> m_header;
    SermonRecentQueriesView* m_recent = nullptr;
    QWidget* m_anchor = nullptr;
    QWidget* m_cardHost = nullptr;
    QPointer<QWidget> m_card;
    QList<SermonInputCard*> m_inputCards;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    // Whether the focused control was in view at the last scroll, or when the column last asked
    // to be laid out again.
    bool m_focusWasInView = true;
    // What a preview card shows: the fields it is built from.
    struct CardContent {
        enum class Card { none, material, hymn } card = Card::none;
        std::optional<SermonMaterialKind> kind;
        QString text;
        BibleTranslation translation = BibleTranslation::koreanRevised;
        QList<BibleContentQualityNotice> notices;
        QStringList calendarNotices;
        std::optional<QString> bundleName;
        std::optional<QString> notation;
        std::optional<HymnImageResource> hymn;
        qint64 pictureKey = 0;
        bool operator==(const CardContent&) const = default;
    };
    CardContent currentCardContent() const;
    std::optional<CardContent> m_shownCard;
    bool m_cardPending = false;
    // Changes in the turn the screen appears belong to what it appears with: no scroll for them.
    bool m_appearing = false;
};

}  // namespace vm
