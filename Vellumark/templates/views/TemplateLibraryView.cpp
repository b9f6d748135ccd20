#include "Vellumark/templates/views/TemplateLibraryView.h"

#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/templates/views/TemplateCardView.h"
#include "Vellumark/templates/views/TemplateSaveViews.h"
#include "Vellumark/templates/views/TemplateSearchViews.h"
#include "Vellumark/templates/views/TemplateSidebar.h"
#include "Vellumark/templates/views/TemplateViewParts.h"
#include "platform/core/Encoding.h"

namespace vm {

using namespace viewParts;

namespace {

// The main column's canvas.
class CanvasColumn : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VellumarkDesign::canvas(palette())); }
};

// Holds the section header at the width of its longest line, the title and the subtitle each
// on one line, so the save button stands right after it; a narrower column wraps them.
class HeaderHost : public QWidget {
public:
    HeaderHost(QString title, QString subtitle) : m_title(std::move(title)), m_subtitle(std::move(subtitle)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* header = new VLSectionHeader(m_title, m_subtitle);
        header->setObjectName(QStringLiteral("templateLibraryHeader"));
        layout->addWidget(header);
        setAccessibleName(m_title);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        const int title = QFontMetrics(systemFont(23, QFont::Bold)).horizontalAdvance(m_title);
        const int subtitle = QFontMetrics(textStyleFont(TextStyle::callout)).horizontalAdvance(m_subtitle);
        const int width = std::max(title, subtitle) + 4;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {160, heightForWidth(160)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

private:
    QString m_title;
    QString m_subtitle;
};

// Removes a widget that may be the sender of the change being shown.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace

// The card's own estimate of its height before it is built: padding, name, the preview's
// lines as its length suggests, and the folder line. What depends on the width alone is worked
// out once for all the cards of a list, and each template's estimate is kept while its preview
// and the width stay: a list shown again after an edit does not read every preview again.
class TemplateLibraryView::CardHeights {
public:
    int of(const SavedTemplate& t, int width) {
        if (width != m_width) measureFor(width);
        const auto kept = m_kept.constFind(t.id);
        if (kept != m_kept.cend() && kept->preview.isSharedWith(t.preview)) return kept->height;
        const int height = estimate(t.preview);
        m_kept.insert(t.id, {t.preview, height});
        return height;
    }
    // Forgets the templates the library no longer holds, once they pile up.
    void keepAtMost(qsizetype count) {
        if (m_kept.size() > 2 * count + 64) m_kept.clear();
    }

private:
    int estimate(QStringView preview) const {
        int lines = 0;
        for (qsizetype start = 0; lines < TemplatePreviewText::kMaxLines && start < preview.size();) {
            // A line longer than the card's lines left is all the same.
            const qsizetype window = std::min<qsizetype>(preview.size() - start,
                                                         m_perLine * (TemplatePreviewText::kMaxLines - lines) + 1);
            qsizetype end = preview.sliced(start, window).indexOf(u'\n');
            end = end < 0 ? start + window : start + end;
            lines += int(std::max<qsizetype>(1, (end - start + m_perLine - 1) / m_perLine));
            start = end + 1;
        }
        lines = std::min(lines, TemplatePreviewText::kMaxLines);
        const int texts = m_nameLine + 6 + lines * m_captionLine + (lines > 0 ? 6 : 0) + m_folderLine;
        return 2 * 16 + std::max(42, texts);
    }
    void measureFor(int width) {
        static const int nameLine = QFontMetrics(textStyleFont(TextStyle::headline)).lineSpacing();
        static const QFontMetrics caption(textStyleFont(TextStyle::caption));
        static const int folderLine = QFontMetrics(textStyleFont(TextStyle::caption2)).lineSpacing();
        const int textWidth = std::max(120, width - 2 * 16 - 42 - 12 - 3 * (12 + 20));
        m_width = width;
        m_perLine = std::max(1, textWidth / std::max(1, caption.averageCharWidth()));
        m_nameLine = nameLine;
        m_captionLine = caption.lineSpacing();
        m_folderLine = folderLine;
        m_kept.clear();
    }

    struct Kept {
        // The text it was made from, held so that its storage is not another's: a changed preview
        // is another text.
        QString preview;
        int height = 0;
    };
    QHash<QUuid, Kept> m_kept;
    int m_width = -1;
    qsizetype m_perLine = 1;
    int m_nameLine = 0;
    int m_captionLine = 0;
    int m_folderLine = 0;
};

TemplateLibraryView::TemplateLibraryView(TemplateLibraryState& state, TemplateLibraryController& controller,
                                         QWidget* parent)
    : QWidget(parent), m_state(state), m_controller(controller), m_cardHeights(std::make_unique<CardHeights>()) {
    setObjectName(QStringLiteral("templateLibraryView"));
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    m_sidebar = new TemplateSidebar(state, controller);
    frame->addWidget(m_sidebar);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedWidth(1);
    frame->addWidget(divider);

    auto* main = new CanvasColumn;
    main->setObjectName(QStringLiteral("templateMainColumn"));
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    frame->addWidget(main, 1);

    m_headerRow = new QWidget;
    auto* headerRow = new QHBoxLayout(m_headerRow);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(16);
    headerRow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_headerRow);

    m_bannerPlace = new QWidget;
    auto* bannerLayout = new QVBoxLayout(m_bannerPlace);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bannerPlace);

    m_search = new TemplateSearchBar(state, controller);
    column->addWidget(m_search);
    // The title and its save button read with the window's header, before the sidebar, and the
    // recovery banner and the search field just under them with them.
    readFirst(this, {m_headerRow, m_bannerPlace, m_search});

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    m_count = label({}, textStyleFont(TextStyle::caption, QFont::Medium), secondaryTint());
    m_count->setObjectName(QStringLiteral("templateCount"));
    countRow->addWidget(m_count);
    m_searchMark = label(TemplateLibraryRules::kSearchResultsMark, textStyleFont(TextStyle::caption), secondaryTint());
    m_searchMark->setObjectName(QStringLiteral("templateSearchResultsMark"));
    countRow->addWidget(m_searchMark);
    countRow->addStretch(1);
    m_clearRecents = templateViews::textButton(TemplateLibraryRules::kClearRecents, textStyleFont(TextStyle::caption),
                                                secondaryTint());
    m_clearRecents->setObjectName(QStringLiteral("clearRecentTemplatesButton"));
    countRow->addWidget(m_clearRecents);
    column->addLayout(countRow);
    connect(m_clearRecents, &QPushButton::clicked, this, [&controller] { controller.clearRecentTemplates(); });

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    m_list = new LazyColumn(12, 8);
    m_list->setObjectName(QStringLiteral("templateCardList"));
    content->addWidget(m_list);
    column->addWidget(m_content, 1);

    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        static const QStringList headerFields{QStringLiteral("folders"), QStringLiteral("selectedFolderID"),
                                              QStringLiteral("templateLibraryScope"), QStringLiteral("libraryIssue")};
        // What is listed; the cards themselves show none of it.
        static const QStringList listFields{QStringLiteral("folders"), QStringLiteral("selectedFolderID"),
                                            QStringLiteral("templateLibraryScope"),
                                            QStringLiteral("templateSearchText")};
        // What the cards show besides their template.
        static const QStringList cardFields{QStringLiteral("templateProductivity"), QStringLiteral("libraryIssue")};
        // Outside the folder scope the selected folder shows nowhere on this screen.
        if (field == QLatin1String("selectedFolderID") &&
            m_state.templateLibraryScope() != TemplateLibraryScope::folder)
            return;
        if (headerFields.contains(field)) refreshHeader();
        if (field == QLatin1String("libraryIssue") || field == QLatin1String("libraryHasUnsavedChanges"))
            refreshBanner();
        // An empty list says what the banner says.
        if (field == QLatin1String("libraryHasUnsavedChanges") && m_entries.isEmpty()) refreshList();
        if (listFields.contains(field)) refreshList(true);
        if (cardFields.contains(field)) refreshList();
        // Only a screen with nothing listed says whether the library is still being read.
        if (field == QLatin1String("readingLibrary") && m_entries.isEmpty()) refreshList();
    });
    refreshHeader();
    refreshBanner();
    refreshList();
}

TemplateLibraryView::~TemplateLibraryView() = default;

QList<TemplateCard*> TemplateLibraryView::cards() const {
    QList<TemplateCard*> cards;
    for (const auto& [index, row] : m_list->builtRows())
        if (auto* card = qobject_cast<TemplateCard*>(row)) cards.append(card);
    return cards;
}

TemplateCard* TemplateLibraryView::card(const QUuid& templateID) const {
    for (TemplateCard* card : cards())
        if (card->templateID() == templateID) return card;
    return nullptr;
}

void TemplateLibraryView::refreshHeader() {
    // What the title and the save button show: a change elsewhere (a template moved, renamed or
    // starred) keeps them as they are, and the focus on the button with them.
    QStringList shown{TemplateLibraryRules::templateLibraryTitle(m_state),
                      TemplateLibraryScopes::rawValue(m_state.templateLibraryScope()),
                      m_state.selectedFolderID() ? uuidString(*m_state.selectedFolderID()) : QString(),
                      m_state.libraryIssue() ? QStringLiteral("issue") : QString()};
    for (const TemplateFolder& folder : m_state.folders()) shown << uuidString(folder.id) << folder.name;
    if (m_header && m_saveButton && shown == m_shownHeader) return;
    m_shownHeader = std::move(shown);
    auto* row = static_cast<QHBoxLayout*>(m_headerRow->layout());
    // Choosing a folder from the save button's menu makes the button anew: the person's focus
    // goes on to the new one. It leaves the old one first, so hiding it moves it nowhere else.
    const bool focused = m_saveButton && window()->focusWidget() == m_saveButton;
    if (focused) m_saveButton->clearFocus();
    retire(m_header);
    retire(m_saveButton);
    m_header = new HeaderHost(TemplateLibraryRules::templateLibraryTitle(m_state), TemplateLibraryRules::kSubtitle);
    row->insertWidget(0, m_header);
    m_saveButton = saveTemplateButton(m_state, m_controller);
    row->insertWidget(1, m_saveButton, 0, Qt::AlignTop);
    if (!focused) return;
    // Shown at once: a window not active gives the focus only to a control on show.
    m_saveButton->show();
    m_saveButton->setFocus(Qt::OtherFocusReason);
}

void TemplateLibraryView::refreshBanner() {
    retire(m_banner);
    const auto banner = TemplateLibraryRules::libraryRecoveryBanner(m_state, m_controller.hasLibraryBackup());
    m_bannerPlace->setVisible(banner.has_value());
    if (!banner) return;
    m_banner = new LibraryRecoveryBannerView(*banner, m_controller);
    m_bannerPlace->layout()->addWidget(m_banner);
}

void TemplateLibraryView::refreshList(bool keepSameCards) {
    QList<TemplateSearchEntry> entries = m_controller.visibleTemplateEntries();
    const QString& search = m_state.templateSearchText();
    // No count for a library not read (yet, or at all): it is not a library of none.
    const bool known = TemplateLibraryRules::libraryCountsAreKnown(m_state);
    m_count->setText(known ? QString::number(entries.size()) + TemplateLibraryRules::kCountSuffix
                           : QString());
    m_searchMark->setVisible(known && !search.isEmpty());
    m_clearRecents->setVisible(TemplateLibraryRules::offersClearingRecents(m_state));

    // Another scope or folder starts at the top; a change within one keeps the place.
    const TemplateLibraryScope scope = m_state.templateLibraryScope();
    const auto& folder = m_state.selectedFolderID();
    const QString place = TemplateLibraryScopes::rawValue(scope) + u'|' +
                          (scope == TemplateLibraryScope::folder && folder ? uuidString(*folder) : QString());
    const bool samePlace = place == m_shownPlace;
    m_shownPlace = place;

    // The same templates listed (a folder added or selected elsewhere): the cards stay as they are.
    const auto same = [](const TemplateSearchEntry& a, const TemplateSearchEntry& b) {
        return a.folderID == b.folderID && a.folderName == b.folderName && a.template_ == b.template_;
    };
    const bool sameCards = keepSameCards && !entries.isEmpty() &&
                           std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(), m_entries.cend(), same);
    if (sameCards) {
        m_entries = std::move(entries);
        return;
    }
    // Otherwise the cards built that show the same template in the same place (a move, a rename
    // or a deletion elsewhere) stay where it now stands.
    QHash<QUuid, qsizetype> cardsKept;
    if (keepSameCards) {
        for (const auto& [row, widget] : m_list->builtRows()) {
            const TemplateSearchEntry& shown = m_entries.at(row);
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries.at(i).id() != shown.id()) continue;
                if (same(entries.at(i), shown)) cardsKept.insert(shown.id(), i);
                break;
            }
        }
    }
    const QList<TemplateSearchEntry> shownBefore = std::exchange(m_entries, std::move(entries));

    // A card's star or menu rebuilds the cards: the person's focus goes on to the new card. It
    // leaves the old one first, so that hiding it moves the focus nowhere else meanwhile.
    const std::optional<CardFocus> focus = focusedCard();
    if (focus) window()->focusWidget()->clearFocus();
    retire(m_empty);
    if (m_entries.isEmpty()) {
        m_list->setRows({}, false);
        m_list->hide();
        m_empty = new TemplateEmptyStateView(TemplateLibraryRules::templateEmptyState(m_state), m_controller);
        m_content->layout()->addWidget(m_empty);
        return;
    }
    m_list->show();
    LazyColumn::Rows rows;
    rows.count = m_entries.size();
    // The entries are read, never changed: a change would copy the list they share with the controller.
    m_cardHeights->keepAtMost(m_entries.size());
    rows.estimate = [this](qsizetype i, int width) { return m_cardHeights->of(m_entries.at(i).template_, width); };
    rows.build = [this](qsizetype i) -> QWidget* {
        const TemplateSearchEntry& entry = m_entries.at(i);
        return new TemplateCard(entry.template_, entry.folderID, m_state, m_controller);
    };
    LazyColumn::Keeps keeps;
    if (!cardsKept.isEmpty())
        keeps = [&cardsKept, &shownBefore](qsizetype shown) { return cardsKept.value(shownBefore.at(shown).id(), -1); };
    m_list->setRows(std::move(rows), samePlace, keeps);
    if (focus) restoreFocus(*focus);
}

std::optional<TemplateLibraryView::CardFocus> TemplateLibraryView::focusedCard() const {
    const QWidget* focused = window()->focusWidget();
    if (!focused) return std::nullopt;
    for (const auto& [row, widget] : m_list->builtRows()) {
        if (const auto* card = qobject_cast<TemplateCard*>(widget)) {
            const qsizetype stop = card->focusStops().indexOf(focused);
            if (stop >= 0) return CardFocus{card->templateID(), row, stop};
        }
    }
    return std::nullopt;
}

void TemplateLibraryView::restoreFocus(const CardFocus& focus) {
    TemplateCard* target = card(focus.templateID);
    if (!target && !m_entries.isEmpty()) {
        const qsizetype row = std::min(focus.row, m_entries.size() - 1);
        for (const auto& [index, widget] : m_list->builtRows())
            if (index == row) target = qobject_cast<TemplateCard*>(widget);
    }
    if (!target) return;
    // While a sheet is open this only marks the control that gets the focus when it closes.
    target->focusStops().at(focus.stop)->setFocus(Qt::OtherFocusReason);
}

}  // namespace vm
