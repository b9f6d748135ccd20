/*
 * Builds the two forms of the top-reading banner from a snapshot: a roomy block and a slim strip.
 * In both, setSnapshot stores the new value, then rebuild visits its variant, picks a layout for
 * the preparing, unavailable, failed or ready state, and passes the resulting widget tree to
 * setContent. The helpers in the anonymous namespaces keep no state between calls; they return
 * widgets or layouts that their caller has to place. A click runs a copy of the callback held by
 * its button, so the view itself changes only through setSnapshot.
 */
#include "suitekit/views/OrvelTopReadingViews.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "suitekit/views/OrvelViewParts.h"

namespace vm {

using orvel::KitLabel;

namespace {

const QString kPreparing = QStringLiteral("말씀을 준비하고 있습니다…");
const QString kNoPassage = QStringLiteral("표시할 말씀 본문이 없습니다.");
const QString kBookSymbol = QStringLiteral("book.closed");
const QString kWarningSymbol = QStringLiteral("exclamationmark.triangle");

// The hint serves as both tooltip and accessible description once actionButton receives it.
struct ButtonText {
    QString title;
    QString hint;
};
const ButtonText kChooseAnother{QStringLiteral("다른 말씀"), QStringLiteral("새로운 말씀을 선택합니다.")};
const ButtonText kOpenFullReading{QStringLiteral("전체 읽기"),
                                  QStringLiteral("선택한 말씀의 전체 본문을 엽니다.")};
const ButtonText kRetry{QStringLiteral("다시 시도"), QStringLiteral("말씀 불러오기를 다시 시도합니다.")};

QPushButton* button(const ButtonText& text, const OrvelAction& action, bool enabled = true) {
    return orvel::actionButton(text.title, text.hint, action, enabled);
}

// The two reading actions, each enabled when the rules offer it and its callback is present.
std::pair<QPushButton*, QPushButton*> readingButtons(const OrvelTopReadingSnapshot& snapshot,
                                                     const OrvelAction& chooseAnother,
                                                     const OrvelAction& openFullReading) {
    // A missing callback disables its button but does not remove it, so a ready state shows both
    // buttons even in a view that was given only a retry. That differs from the retry button,
    // which statusBlock omits when it has no action.
    return {button(kChooseAnother, chooseAnother,
                   OrvelTopReadingActionPolicy::canChooseAnother(snapshot) && bool(chooseAnother)),
            button(kOpenFullReading, openFullReading,
                   OrvelTopReadingActionPolicy::canOpenFullReading(snapshot) && bool(openFullReading))};
}

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing, QWidget* owner = nullptr) {
    // Without an owner the layout belongs to no one until the caller passes it to addLayout, which
    // also gives the widgets inside it their parent.
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

SymbolView* secondarySymbol(const QString& name, TextStyle style = TextStyle::body) {
    return new SymbolView(name, textStyleMetrics(style).pointSize, standardColors::secondary);
}

// A progress indicator labelled with the preparing text.
QWidget* progressLine() {
    auto* line = new QWidget;
    auto* layout = row(8, line);
    layout->addWidget(new orvel::ActivityIndicator(orvel::ActivityIndicator::Size::small));
    layout->addWidget(new KitLabel(kPreparing, textStyleFont(TextStyle::body)), 1);
    return line;
}

// The passage of the full banner: selectable, wrapping, in a scroll area 80 to 300 points high
// with its text centred in that frame.
class PassageScrollArea : public QScrollArea {
public:
    PassageScrollArea(const QString& text, qreal pointSize) {
        setFrameShape(QFrame::NoFrame);
        // The holder follows the viewport's width, so the label wraps to it, and it fills the
        // viewport's height when the text is short.
        setWidgetResizable(true);
        showsVerticalBarOnlyToScroll(this);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* holder = new QWidget;
        auto* layout = column(holder, 0);
        m_label = new KitLabel(text, systemFont(pointSize));
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Equal stretches above and below centre a short passage; once the text is taller than the
        // viewport they shrink to nothing.
        layout->addStretch();
        layout->addWidget(m_label);
        layout->addStretch();
        setWidget(holder);
        viewport()->setAutoFillBackground(false);
        // This must follow setWidget, which turns background filling on for the widget it is
        // given; set earlier, it would be undone and the holder would cover what lies behind the
        // banner.
        holder->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The scroll bar's width is taken off even while no bar shows, so the text is measured at
        // the narrower of its two possible widths. With a 15-point bar and no frame, a width of
        // 420 measures the text at 405; a label 40 high there yields 80, one of 180 stays 180 and
        // one of 500 yields 300, with the rest scrolled. The lower bound of 1 keeps very narrow
        // widths from going to zero or below.
        const int textWidth = std::max(1, width - verticalScrollBar()->sizeHint().width() - 2 * frameWidth());
        return std::clamp(m_label->heightForWidth(textWidth) + 2 * frameWidth(), kMinimumHeight,
                          kMaximumHeight);
    }
    QSize sizeHint() const override { return {kHintWidth, heightForWidth(kHintWidth)}; }
    QSize minimumSizeHint() const override { return {kMinimumHeight, kMinimumHeight}; }

    static constexpr int kMinimumHeight = 80;
    static constexpr int kMaximumHeight = 300;
    static constexpr int kHintWidth = 420;

private:
    KitLabel* m_label;
};

}  // namespace

// --- Full banner ----------------------------------------------------------------------------

OrvelTopReadingView::OrvelTopReadingView(OrvelTopReadingSnapshot snapshot, OrvelAction chooseAnother,
                                         OrvelAction openFullReading, OrvelAction retry, QWidget* parent)
    : ContentHost(QMargins(16, 16, 16, 16), parent),
      m_snapshot(std::move(snapshot)),
      m_chooseAnother(std::move(chooseAnother)),
      m_openFullReading(std::move(openFullReading)),
      m_retry(std::move(retry)) {
    rebuild();
}

void OrvelTopReadingView::setSnapshot(OrvelTopReadingSnapshot snapshot) {
    m_snapshot = std::move(snapshot);
    rebuild();
}

namespace {

// The unavailable and failed blocks: a headline label with its symbol, the detail, and a
// button only when there is both a title for it and an action.
QWidget* statusBlock(const QString& title, const QString& detail, const QString& icon,
                     const std::optional<ButtonText>& actionText, const OrvelAction& action) {
    auto* block = new QWidget;
    auto* layout = column(block, 10);
    auto* label = row(6);
    label->addWidget(new SymbolView(icon, textStyleMetrics(TextStyle::headline).pointSize,
                                    [](const QPalette& p) { return p.color(QPalette::WindowText); }));
    label->addWidget(new KitLabel(title, textStyleFont(TextStyle::headline)), 1);
    layout->addLayout(label);
    layout->addWidget(orvel::secondaryLabel(detail, TextStyle::callout));
    // Unavailable passes no title and an empty action; Failed passes the retry title, but its
    // action may be empty. Either gap leaves the block without a button.
    if (actionText && action)
        layout->addWidget(button(*actionText, action), 0, Qt::AlignLeading);
    return block;
}

QWidget* fullReadyBlock(const OrvelTopReadingSnapshot& snapshot, const OrvelAction& chooseAnother,
                        const OrvelAction& openFullReading) {
    // Dereferenced without a check, so this may be called only for the ready state; rebuild
    // reaches it after ruling out the other three.
    const OrvelTopReadingContent& c = *snapshot.content();
    auto* block = new QWidget;
    auto* layout = column(block, 10);
    layout->addWidget(new KitLabel(c.title, textStyleFont(TextStyle::headline), KitLabel::Lines::wrap,
                                   KitLabel::Role::heading));
    if (c.translationName)
        layout->addWidget(orvel::secondaryLabel(*c.translationName, TextStyle::caption));
    // A ready snapshot may still carry a blank preview; a plain line then replaces the passage
    // area, which would hold at least 80 points of empty space.
    if (OrvelTopReadingActionPolicy::isBlankPreview(c.previewText)) {
        layout->addWidget(orvel::secondaryLabel(kNoPassage, TextStyle::body));
    } else {
        layout->addWidget(new PassageScrollArea(c.previewText, c.readingSize));
    }
    if (c.reference)
        layout->addWidget(orvel::secondaryLabel(*c.reference, TextStyle::caption));

    auto* actions = new QWidget;
    auto* fitting = new orvel::FirstFitRowLayout(8, actions);
    const auto [choose, open] = readingButtons(snapshot, chooseAnother, openFullReading);
    fitting->addWidget(choose);
    fitting->addWidget(open);
    // The height of this widget depends on its width: one button high as a row, two plus the gap
    // when the buttons no longer fit side by side and stack.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    actions->setSizePolicy(policy);
    layout->addWidget(actions);
    return block;
}

}  // namespace

void OrvelTopReadingView::rebuild() {
    QWidget* content = std::visit(
        [this](const auto& state) -> QWidget* {
            using T = std::decay_t<decltype(state)>;
            // Only one branch is compiled for each alternative, so reason and message are looked
            // up only on the types that have them.
            if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Preparing>) {
                return progressLine();
            } else if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Unavailable>) {
                return statusBlock(QStringLiteral("말씀 자료를 사용할 수 없습니다"), state.reason,
                                   kBookSymbol, std::nullopt, {});
            } else if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Failed>) {
                return statusBlock(QStringLiteral("말씀을 준비하지 못했습니다"), state.message,
                                   kWarningSymbol, kRetry, m_retry);
            } else {
                // Takes whatever is not named above. An alternative added to the variant would
                // land here too and reach the unchecked dereference in fullReadyBlock, so it needs
                // its own branch.
                return fullReadyBlock(m_snapshot, m_chooseAnother, m_openFullReading);
            }
        },
        m_snapshot.value());
    // This can run inside a click on one of the old content's buttons, when a callback calls
    // setSnapshot; the old tree therefore has to outlive this call, which setContent sees to.
    setContent(content);
}

// --- Compact strip ------------------------------------------------------------------------

OrvelTopReadingCompactView::OrvelTopReadingCompactView(OrvelTopReadingSnapshot snapshot,
                                                       OrvelAction chooseAnother, OrvelAction openFullReading,
                                                       OrvelAction openUnavailableFullReading,
                                                       OrvelAction retry, QWidget* parent)
    : ContentHost(QMargins(0, 6, 0, 6), parent),
      m_snapshot(std::move(snapshot)),
      m_chooseAnother(std::move(chooseAnother)),
      m_openFullReading(std::move(openFullReading)),
      m_retry(std::move(retry)),
      m_openUnavailableFullReading(std::move(openUnavailableFullReading)) {
    rebuild();
}

void OrvelTopReadingCompactView::setSnapshot(OrvelTopReadingSnapshot snapshot) {
    m_snapshot = std::move(snapshot);
    rebuild();
}

namespace {

// One line of text, a flexible space and, when given, a button of its ideal size.
QWidget* compactLine(const QString& text, QPushButton* action) {
    auto* line = new QWidget;
    auto* layout = row(8, line);
    // Stretch 1 gives the text the spare width, and a one-line label can shrink down to its
    // ellipsis. A narrow strip therefore shortens the text first, while the button keeps its fixed
    // size.
    layout->addWidget(orvel::secondaryLabel(text, TextStyle::callout, KitLabel::Lines::one), 1);
    if (action)
        layout->addWidget(action);
    return line;
}

QWidget* metadataText(const OrvelTopReadingContent& c) {
    auto* line = new QWidget;
    auto* layout = row(4, line);
    // Collects what is shown, in order, for the spoken name: a title "A" with reference "B" and no
    // translation name reads as "A, B".
    QStringList spoken{c.title};
    layout->addWidget(new KitLabel(c.title, textStyleFont(TextStyle::caption, QFont::DemiBold),
                                   KitLabel::Lines::one, KitLabel::Role::heading));
    // An empty reference counts as absent, as does an empty translation name below, so neither
    // leaves a gap in the line nor a stray comma in the spoken name.
    if (c.reference && !c.reference->isEmpty()) {
        layout->addWidget(
            new KitLabel(*c.reference, textStyleFont(TextStyle::caption), KitLabel::Lines::one));
        spoken.append(*c.reference);
    }
    if (c.translationName && !c.translationName->isEmpty()) {
        layout->addWidget(
            orvel::secondaryLabel(*c.translationName, TextStyle::caption, KitLabel::Lines::one));
        spoken.append(*c.translationName);
    }
    layout->addStretch();
    // Read as one element.
    line->setAccessibleName(spoken.join(QStringLiteral(", ")));
    return line;
}

QWidget* compactReadyBlock(const OrvelTopReadingSnapshot& snapshot, const OrvelAction& chooseAnother,
                           const OrvelAction& openFullReading) {
    const OrvelTopReadingContent& c = *snapshot.content();
    auto* block = new QWidget;
    auto* layout = column(block, 2);
    layout->addWidget(metadataText(c));
    if (OrvelTopReadingActionPolicy::isBlankPreview(c.previewText)) {
        layout->addWidget(orvel::secondaryLabel(kNoPassage, TextStyle::callout, KitLabel::Lines::one));
    } else {
        // The passage wraps in a plain label with no scroll area, so the 300-point limit of the
        // full banner does not apply and a long preview asks for a taller strip.
        auto* passage = new KitLabel(c.previewText, systemFont(c.readingSize));
        passage->setAccessibleName(QStringLiteral("말씀 본문: ") + c.previewText);
        layout->addWidget(passage, 1);
    }
    auto* actions = row(8);
    actions->addStretch();
    const auto [choose, open] = readingButtons(snapshot, chooseAnother, openFullReading);
    actions->addWidget(choose);
    actions->addWidget(open);
    layout->addLayout(actions);
    return block;
}

}  // namespace

void OrvelTopReadingCompactView::rebuild() {
    // The row is made before the visit because each state fills it the same way: an icon or
    // spinner at its own size, then a block with stretch 1 that takes the remaining width.
    auto* content = new QWidget;
    auto* layout = row(8, content);
    std::visit(
        [&](const auto& state) {
            using T = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Preparing>) {
                layout->addWidget(new orvel::ActivityIndicator(orvel::ActivityIndicator::Size::small), 0,
                                  Qt::AlignVCenter);
                layout->addWidget(compactLine(kPreparing, nullptr), 1);
            } else if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Unavailable>) {
                layout->addWidget(secondarySymbol(kBookSymbol), 0, Qt::AlignVCenter);
                // Opens a full reading without a passage of its own, so the rules do not apply.
                layout->addWidget(
                    compactLine(state.reason, m_openUnavailableFullReading
                                                  ? button(kOpenFullReading, m_openUnavailableFullReading)
                                                  : nullptr),
                    1);
            } else if constexpr (std::is_same_v<T, OrvelTopReadingSnapshot::Failed>) {
                layout->addWidget(new SymbolView(kWarningSymbol, textStyleMetrics(TextStyle::body).pointSize,
                                                 standardColors::orange),
                                  0, Qt::AlignVCenter);
                layout->addWidget(compactLine(state.message, m_retry ? button(kRetry, m_retry) : nullptr), 1);
            } else {
                layout->addWidget(secondarySymbol(kBookSymbol), 0, Qt::AlignVCenter);
                layout->addWidget(compactReadyBlock(m_snapshot, m_chooseAnother, m_openFullReading), 1);
            }
        },
        m_snapshot.value());
    setContent(content);
}

}  // namespace vm
