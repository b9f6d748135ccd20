#include "Vellumark/sermon/views/SermonMaterialsView.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/sermon/views/SermonInputCards.h"
#include "Vellumark/sermon/views/SermonPreviewCards.h"
#include "Vellumark/sermon/views/SermonRecentQueriesView.h"
#include "platform/core/MainQueue.h"

namespace vm {

using namespace viewParts;
using namespace sermonViews;

namespace {

// A surface in one colour of the palette, resolved at every paint.
class Surface : public QWidget {
public:
    explicit Surface(Tint tint) : m_tint(std::move(tint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), m_tint(palette()));
    }

private:
    Tint m_tint;
};

SermonChoiceButton::Style sidebarRowStyle(SermonMaterialKind kind) {
    SermonChoiceButton::Style style;
    style.font = textStyleFont(TextStyle::body);
    style.horizontalPadding = 10;
    style.verticalPadding = 10;
    style.minimumHeight = QFontMetrics(style.font).height() + 20;
    style.radius = 7;
    style.selectedFill = [](const QPalette& p) { return accent(p, 0.16); };
    style.whiteWhenSelected = false;
    style.leading = true;
    style.symbolName = kindSymbol(kind);
    style.announces = SermonChoiceButton::Style::Selection::state;
    return style;
}

QString memberName(SermonMaterialKind kind) {
    return SermonRecentQueryList::memberName(kind);
}

}  // namespace

SermonMaterialsView::SermonMaterialsView(const SermonViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("sermonMaterialsView"));
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(buildSidebar());
    frame->addWidget(verticalDivider());

    // A page that fits shows no bar: one whose handle fills its track only takes room.
    m_scroll = contentScrollArea(QStringLiteral("sermonMaterialsScroll"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new VLScrollColumn(m_scroll);
    m_column->setObjectName(QStringLiteral("sermonMaterialsColumn"));
    m_column->installEventFilter(this);
    // A scroll, the person's or the page's, tells anew whether the focused control is in view.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_focusWasInView = focusedInView(); });
    m_column->setAutoFillBackground(true);
    QPalette canvas = m_column->palette();
    canvas.setColor(QPalette::Window, VellumarkDesign::canvas(canvas));
    m_column->setPalette(canvas);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);
    column->setAlignment(Qt::AlignTop);

    m_recent = new SermonRecentQueriesView(m_context);
    column->addWidget(m_recent);
    m_anchor = new QWidget;
    m_anchor->setObjectName(QStringLiteral("sermon-preview-anchor"));
    m_anchor->setFixedHeight(0);
    column->addWidget(m_anchor);
    m_cardHost = new QWidget;
    m_cardHost->setObjectName(QStringLiteral("sermonPreviewCardHost"));
    auto* cardLayout = new QVBoxLayout(m_cardHost);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cardHost);
    m_cardHost->hide();
    for (SermonMaterialKind kind : allSermonMaterialKinds()) {
        SermonInputCard* card = kind == SermonMaterialKind::hymn ? SermonInputCard::hymnCard(m_context)
                                                                 : SermonInputCard::materialCard(m_context, kind);
        m_inputCards << card;
        column->addWidget(card);
    }
    // The editors inside the cards would take any height given; the column's rest stays empty.
    column->addStretch(1);
    m_scroll->setWidget(m_column);
    frame->addWidget(m_scroll, 1);

    connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
        static const QStringList cardFields{
            QStringLiteral("sermonPreviewText"),
            QStringLiteral("sermonPreviewKind"),
            QStringLiteral("sermonPreviewBibleContentQualityNotices"),
            QStringLiteral("sermonPreviewChurchCalendarNotices"),
            QStringLiteral("sermonPreviewBibleTranslation"),
            QStringLiteral("sermonPreviewChurchCalendarBundleName"),
            QStringLiteral("sermonPreviewChurchCalendarOriginalNotation"),
            QStringLiteral("hymnImagePreview"),
            QStringLiteral("hymnPreviewImage"),
            QStringLiteral("bibleTranslation"),
            QStringLiteral("sermonMaterialKind")};
        if (field == QLatin1String("sermonMaterialKind")) showKind();
        if (cardFields.contains(field)) schedulePreviewCard();
        if (field == QLatin1String("sermonPreviewScrollRequest") && isVisible() && !m_appearing) {
            m_context.queue().post([this] { scrollToPreview(); }, this);
        }
    });
    // A person who moves to a control on the page while it glides to the preview takes the page
    // from there: the glide stops, so the control just reached stays where it was brought into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running &&
            m_column->isAncestorOf(now))
            m_scrollAnimation->stop();
    });
    showKind();
    refreshPreviewCard();
}

QWidget* SermonMaterialsView::buildSidebar() {
    m_sidebar = new Surface([](const QPalette& p) { return p.color(QPalette::Window); });
    m_sidebar->setObjectName(QStringLiteral("sermonMaterialsSidebar"));
    m_sidebar->setFixedWidth(kSidebarWidth);
    auto* column = new QVBoxLayout(m_sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* heading = label(QStringLiteral("설교 자료"), textStyleFont(TextStyle::headline));
    heading->setContentsMargins(12, 12, 12, 0);
    column->addWidget(heading);

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(8, 0, 8, 0);
    rowColumn->setSpacing(5);
    SermonMaterialsState& state = m_context.state();
    for (SermonMaterialKind kind : allSermonMaterialKinds()) {
        auto* row = new SermonChoiceButton(kindLabel(kind), sidebarRowStyle(kind));
        row->setObjectName(QStringLiteral("sermonKindRow:") + memberName(kind));
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(row, &QAbstractButton::clicked, this, [&state, kind] { state.setSermonMaterialKind(kind); });
        m_kindRows << row;
        rowColumn->addWidget(row);
    }
    rowColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sermonKindList"));
    // The rows are the stops; the area around them draws no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    return m_sidebar;
}

SermonChoiceButton* SermonMaterialsView::kindRow(SermonMaterialKind kind) const {
    return m_kindRows.value(allSermonMaterialKinds().indexOf(kind));
}

SermonInputCard* SermonMaterialsView::inputCard(SermonMaterialKind kind) const {
    return m_inputCards.value(allSermonMaterialKinds().indexOf(kind));
}

void SermonMaterialsView::showKind() {
    const SermonMaterialKind kind = m_context.state().sermonMaterialKind();
    // The focus on a card that goes (its "Pages에 입력", say) goes to the card that comes, not
    // to whatever Tab would reach after the card that goes.
    const QWidget* focused = window()->focusWidget();
    bool focusLeaves = false;
    for (SermonMaterialKind each : allSermonMaterialKinds())
        focusLeaves = focusLeaves || (each != kind && focused && inputCard(each)->isAncestorOf(focused));
    showWhen(inputCard(kind), true);
    for (SermonMaterialKind each : allSermonMaterialKinds()) {
        kindRow(each)->setSelected(each == kind);
        if (each != kind) showWhen(inputCard(each), false);
    }
    retire(m_header);
    m_header = new VLSectionHeader(kindLabel(kind), QStringLiteral("자료와 적용할 서식을 선택하고 내용을 확인하세요."));
    m_header->setObjectName(QStringLiteral("sermonSectionHeader"));
    addBuilt(static_cast<QVBoxLayout*>(m_column->layout()), m_header, 0);
    if (focusLeaves && isVisible()) {
        if (const QList<QWidget*> stops = tabStops(inputCard(kind)); !stops.isEmpty())
            focusAndReveal(stops.first(), Qt::OtherFocusReason);
    }
}

SermonMaterialsView::CardContent SermonMaterialsView::currentCardContent() const {
    const SermonMaterialsState& s = m_context.state();
    CardContent content;
    const bool shown = !s.sermonPreviewText().isEmpty() && s.sermonPreviewKind() == s.sermonMaterialKind();
    if (!shown) return content;
    content.kind = s.sermonPreviewKind();
    content.text = s.sermonPreviewText();
    if (content.kind == SermonMaterialKind::hymn) {
        content.card = CardContent::Card::hymn;
        content.hymn = s.hymnImagePreview();
        content.pictureKey = s.hymnPreviewImage() ? s.hymnPreviewImage()->cacheKey() : 0;
        return content;
    }
    content.card = CardContent::Card::material;
    content.translation = s.sermonPreviewBibleTranslation().value_or(s.bibleTranslation());
    content.notices = s.sermonPreviewBibleContentQualityNotices();
    content.calendarNotices = s.sermonPreviewChurchCalendarNotices();
    content.bundleName = s.sermonPreviewChurchCalendarBundleName();
    content.notation = s.sermonPreviewChurchCalendarOriginalNotation();
    return content;
}

void SermonMaterialsView::schedulePreviewCard() {
    if (m_cardPending) return;
    m_cardPending = true;
    // A preview changes several fields at once: the card is built once they all are.
    m_context.queue().post([this] { refreshPreviewCard(); }, this);
}

void SermonMaterialsView::refreshPreviewCard() {
    m_cardPending = false;
    const CardContent content = currentCardContent();
    if (m_shownCard == content) return;
    m_shownCard = content;
    retire(m_card);
    m_card = nullptr;
    switch (content.card) {
        case CardContent::Card::none:
            break;
        case CardContent::Card::material:
            m_card = new SermonPreviewCard(m_context);
            break;
        case CardContent::Card::hymn:
            m_card = new HymnPreviewCard(m_context);
            break;
    }
    showWhen(m_cardHost, m_card != nullptr);
    if (!m_card) return;
    m_card->setObjectName(QStringLiteral("sermon-preview-card"));
    addBuilt(static_cast<QVBoxLayout*>(m_cardHost->layout()), m_card);
}

bool SermonMaterialsView::eventFilter(QObject* watched, QEvent* event) {
    // What came in above the input (a preview's card, the search just made among the recent
    // ones) or went does not push the control the person is on (the button that wrote the
    // passage, say) out of view: the page scrolls as little as shows it whole.
    // A control the person had scrolled away from stays where they left it: whether it was in
    // view is read before the column lays its parts out again.
    if (watched != m_column || !isVisible()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::LayoutRequest) m_focusWasInView = focusedInView();
    if (event->type() == QEvent::Resize && m_focusWasInView) {
        if (QWidget* focused = window()->focusWidget(); focused && m_column->isAncestorOf(focused))
            m_scroll->ensureWidgetVisible(focused, 0, kFocusRingReach);
    }
    return QWidget::eventFilter(watched, event);
}

void SermonMaterialsView::scrollToPreview() {
    if (!isVisible()) return;
    refreshPreviewCard();
    // Lay the column out now, so the anchor stands where the new card puts it.
    m_column->layout()->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int target = previewScrollTarget();
    if (m_scrollAnimation) m_scrollAnimation->stop();
    else {
        m_scrollAnimation = new QPropertyAnimation(bar, "value", this);
        // What came in while it glided (the search just made among the recent ones) moved the
        // page's parts: the glide ends where they stand now.
        connect(m_scrollAnimation, &QAbstractAnimation::finished, this,
                [this] { m_scroll->verticalScrollBar()->setValue(previewScrollTarget()); });
    }
    m_scrollAnimation->setDuration(kScrollMilliseconds);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

bool SermonMaterialsView::focusedInView() const {
    const QWidget* focused = window()->focusWidget();
    if (!focused || !m_column->isAncestorOf(focused)) return false;
    return QRect(focused->mapTo(m_scroll->viewport(), QPoint(0, 0)), focused->size())
        .intersects(m_scroll->viewport()->rect());
}

int SermonMaterialsView::previewScrollTarget() const {
    int target = m_anchor->mapTo(m_column, QPoint(0, 0)).y();
    // The control the person used for the preview (the field, a tile below the card) stays whole
    // in view, with its ring: the card's top gives way where both do not fit.
    if (const QWidget* focused = window()->focusWidget(); focused && m_column->isAncestorOf(focused)) {
        const QRect place = QRect(focused->mapTo(m_column, QPoint(0, 0)), focused->size())
                                .adjusted(0, -kFocusRingReach, 0, kFocusRingReach);
        target = std::max(target, place.bottom() + 1 - m_scroll->viewport()->height());
        target = std::min(target, place.top());
    }
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    return std::clamp(target, bar->minimum(), bar->maximum());
}

void SermonMaterialsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    // Shown for the mode: the column starts at its top, and the preview it is shown with is not
    // scrolled to, even when it arrives in the same turn.
    refreshPreviewCard();
    m_scroll->verticalScrollBar()->setValue(0);
    m_appearing = true;
    m_context.queue().post([this] { m_appearing = false; }, this);
}

}  // namespace vm
