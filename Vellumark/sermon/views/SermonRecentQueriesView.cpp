/*
 * Shows recent queries as a row of chips in a sideways scrolling strip, beside a button that
 * empties the list. The view only mirrors data: refresh reads the queries of the current kind from
 * the shared SermonRecentQueries, once at construction and again when the state reports a change
 * of the stored queries or of the kind. Clicks call into SermonRecentQueries and touch no chip
 * themselves; the row is rebuilt when a state change follows.
 */
#include "Vellumark/sermon/views/SermonRecentQueriesView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>

#include "Vellumark/common/views/VellumarkDesign.h"

namespace vm {

using namespace viewParts;
using namespace sermonViews;

namespace {

// A query on a capsule of the panel colour with a thin line inside its edge; one line only.
class QueryChip : public QAbstractButton {
public:
    explicit QueryChip(const QString& query) {
        setText(query);
        setFont(textStyleFont(TextStyle::caption));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(query + QStringLiteral(" 검색어 다시 사용"));
        setAccessibleName(query);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The font must be set by now, because sizeHint measures with it to give the ring the
        // capsule's radius.
        showsFocusRing(this, sizeHint().height() / 2.0);
    }
    // The first line of the query, marked as cut when more follows.
    QString shownText() const {
        // "a\nb" is shown as "a…"; text() keeps the whole query, which the tooltip and the
        // accessible name also carry.
        const qsizetype lineEnd = text().indexOf(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]")));
        return lineEnd < 0 ? text() : text().left(lineEnd) + QStringLiteral("…");
    }
    // The extra 20 and 12 are twice the insets of 10 and 6 in paintEvent, so the two must change
    // together.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(shownText()) + 20, metrics.height() + 12};
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        const QColor fill = isDown() ? VellumarkDesign::panel(palette()).darker(108) : VellumarkDesign::panel(palette());
        paintRoundedRect(this, rect(), height() / 2.0, fill, VellumarkDesign::line(palette()), 0.5);
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect().adjusted(10, 6, -10, -6), Qt::AlignCenter, shownText());
    }
};

}  // namespace

SermonRecentQueriesView::SermonRecentQueriesView(const SermonViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("sermonRecentQueries"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(symbolLabel(QStringLiteral("최근 검색"), QStringLiteral("clock"),
                                  textStyleFont(TextStyle::caption, QFont::Medium), secondaryTint()));
    m_strip = new HorizontalStrip;
    m_strip->setObjectName(QStringLiteral("sermonRecentQueryStrip"));
    layout->addWidget(m_strip, 1);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("sermonRecentQueriesClearButton"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(symbolIcon(QStringLiteral("xmark.circle"), secondary(m_clear->palette()), 14));
    layout->addWidget(m_clear);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    SermonRecentQueries& recent = m_context.recentQueries;
    SermonMaterialsState& state = m_context.state();
    // The kind is read at the click, not captured, so this one connection clears whichever kind is
    // then on show.
    connect(m_clear, &QToolButton::clicked, this, [&recent, &state] { recent.clearRecentQueries(state.sermonMaterialKind()); });
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("storedSermonRecentQueries") || field == QLatin1String("sermonMaterialKind")) refresh();
    });
    refresh();
}

QList<QAbstractButton*> SermonRecentQueriesView::chips() const {
    return m_chips ? m_chips->findChildren<QAbstractButton*>() : QList<QAbstractButton*>{};
}

void SermonRecentQueriesView::refresh() {
    const SermonMaterialKind kind = m_context.state().sermonMaterialKind();
    const QStringList queries = m_context.recentQueries.recentQueries(kind);
    m_clear->setAccessibleName(kindLabel(kind) + QStringLiteral(" 최근 검색 지우기"));
    showWhen(this, !queries.isEmpty());
    // The kind is compared too: two kinds may hold equal lists, yet each chip's handler has
    // captured the kind it was built for.
    if (m_shown && m_shown->first == kind && m_shown->second == queries) return;
    m_shown = std::pair(kind, queries);
    auto* chips = new QWidget;
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    SermonRecentQueries& recent = m_context.recentQueries;
    for (const QString& query : queries) {
        auto* chip = new QueryChip(query);
        connect(chip, &QAbstractButton::clicked, this, [&recent, kind, query] { recent.useRecentQuery(kind, query); });
        row->addWidget(chip);
    }
    // The strip stretches its content to the row's width; the stretch takes up the rest, so a few
    // chips stay together at the start.
    row->addStretch(1);
    m_chips = chips;
    // The strip deletes the old chips later, not here, so a chip whose click led to this refresh
    // can finish its handler.
    m_strip->replaceContent(chips);
}

}  // namespace vm
