/*
 * Builds the preview shown above the input card: one card for Bible passages and other plain text,
 * another that sets hymn lyrics beside the hymn's picture. Each card reads the state once while it
 * is constructed and lays itself out from that snapshot, so new content means a new card, which
 * SermonMaterialsView makes. Buttons hand copying and closing to the controller and never change
 * the card themselves. The exception to the snapshot is the reading size of a Bible passage: its
 * controls write to the state, and the state's change signal brings the card to
 * applyReadingSettings, which updates the controls and the text together.
 */
#include "Vellumark/sermon/views/SermonPreviewCards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/sermon/BiblePreviewReading.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

using namespace viewParts;
using namespace sermonViews;

namespace {

// Changes only the horizontal policy and keeps the vertical one, so a widget with a fixed height
// stays fixed. It returns its argument, so a call can wrap a widget right where it is added or
// returned.
QWidget* expanding(QWidget* widget) {
    widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    return widget;
}

// Wrapping is on unless the caller turns it off, as the copy row does to keep its caption on one
// line beside the button.
QLabel* captionText(const QString& text, const QString& objectName, bool wraps = true) {
    QLabel* view = label(text, textStyleFont(TextStyle::caption), secondaryTint(), wraps);
    view->setObjectName(objectName);
    return view;
}

// The label row of a preview card: title and symbol, what the card adds, a spacer and close.
QWidget* previewLabelRow(const QString& title, const QString& symbolName, const QList<QWidget*>& extras,
                         std::function<void()> close) {
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("sermonPreviewLabelRow"));
    QHBoxLayout* layout = rowLayout(host, 8);
    layout->addWidget(cardTitle(title, symbolName));
    for (QWidget* extra : extras) layout->addWidget(extra);
    // The stretch takes the spare width, which holds the title and extras at the leading side and
    // the close button at the far end.
    layout->addStretch(1);
    layout->addWidget(closePreviewButton(std::move(close)));
    return expanding(host);
}

// Returns the host rather than its layout: callers add their parts through host->layout(), which
// is a QVBoxLayout from the start.
QWidget* cardColumn(int spacing, const QMargins& margins) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return expanding(host);
}

// A box of notices: rows over a rounded fill, read by accessibility as one element.
QWidget* noticeBox(const QString& objectName, Tint fill, const QList<QWidget*>& rows, const QString& explanation) {
    auto* box = new RoundedPanel(8, std::move(fill));
    box->setObjectName(objectName);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    // Collects one line per row and then the explanation, in the order they are shown, to become
    // the accessible name of the whole box.
    QStringList spoken;
    for (QWidget* line : rows) {
        layout->addWidget(line);
        // Takes the row's accessible name and not its visible text, so a row must have that name
        // before it is passed in; a row without one leaves an empty line in the spoken text.
        spoken << line->accessibleName();
    }
    // The explanation's object name derives from the box's: "sermonQualityNotices" gives
    // "sermonQualityNoticesExplanation".
    layout->addWidget(captionText(explanation, objectName + QStringLiteral("Explanation")));
    spoken << explanation;
    box->setAccessibleName(spoken.join(QLatin1Char('\n')));
    return expanding(box);
}

// A state still being checked leaves the switch and gets the question mark, as would a value
// outside the enumerators. With no default case, a compiler that warns about switches can point
// out a newly added state. Keep the cases in step with tintFor, since a notice row takes its
// symbol from here and its colour from there.
QString symbolFor(BibleContentQualityState state) {
    switch (state) {
        case BibleContentQualityState::confirmedOmission:
            return QStringLiteral("text.badge.minus");
        case BibleContentQualityState::missingMaterial:
            return QStringLiteral("exclamationmark.triangle.fill");
        case BibleContentQualityState::checking:
            break;
    }
    return QStringLiteral("questionmark.diamond.fill");
}

// Returns a function of the palette and not a finished colour, so the colour is worked out from
// whatever palette it is called with. The fallback after the switch is orange, matching the
// question mark of symbolFor.
Tint tintFor(BibleContentQualityState state) {
    switch (state) {
        case BibleContentQualityState::confirmedOmission:
            return secondaryTint();
        case BibleContentQualityState::missingMaterial:
            return [](const QPalette& p) { return standardColors::red(p); };
        case BibleContentQualityState::checking:
            break;
    }
    return [](const QPalette& p) { return standardColors::orange(p); };
}

// The Bible text's scrolling area: ideally 300 high, between 240 and 360.
class BibleTextView : public QTextEdit {
public:
    BibleTextView() {
        setMinimumHeight(240);
        setMaximumHeight(360);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Only the height is replaced. With the Preferred policy the layout starts from 300 and may
    // shrink the view to 240 or stretch it to 360, the limits set in the constructor; a longer
    // passage scrolls.
    QSize sizeHint() const override { return {QTextEdit::sizeHint().width(), 300}; }
};

// The button shows an icon alone, so the title has to serve as both its tooltip and its accessible
// name.
QToolButton* sizeButton(const QString& symbolName, const QString& title, const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(symbolIcon(symbolName, button->palette().color(QPalette::ButtonText), 14));
    button->setToolTip(title);
    button->setAccessibleName(title);
    return button;
}

}  // namespace

// --- SermonPreviewCard ---------------------------------------------------------------------------

SermonPreviewCard::SermonPreviewCard(const SermonViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // Everything below is read from the state now. Apart from the two reading settings connected
    // at the end, later changes do not reach this card.
    const SermonMaterialsState& s = m_context.state();
    const bool bible = s.sermonPreviewKind() == SermonMaterialKind::bible;
    QList<QWidget*> extras;
    if (bible) {
        // A preview that names no translation falls back to the workspace's current one.
        // SermonMaterialsView::currentCardContent uses the same fallback to decide whether the
        // card must be rebuilt, so the two have to agree.
        const BibleTranslation translation = s.sermonPreviewBibleTranslation().value_or(s.bibleTranslation());
        extras << blueBadge(rawValue(translation), QStringLiteral("sermonPreviewTranslationBadge"));
    }
    // The handlers capture the controller itself and not this card, so the controller has to
    // outlive the card.
    SermonMaterialsController& controller = m_context.controller;
    QWidget* labelRow = previewLabelRow(QStringLiteral("미리보기"), QStringLiteral("doc.text.magnifyingglass"),
                                        extras, [&controller] { controller.dismissSermonPreview(); });

    QWidget* content = cardColumn(10, QMargins(6, 6, 6, 6));
    QLayout* column = content->layout();
    if (bible) {
        // This also creates the text view, the mode buttons and the size controls that
        // applyReadingSettings works on, so it has to come before that call.
        column->addWidget(buildBibleBody());
    } else {
        QWidget* editor = readOnlyTextEditor(s.sermonPreviewText(), QStringLiteral("sermonPreviewTextEditor"));
        editor->setMinimumHeight(220);
        column->addWidget(editor);
    }
    if (!s.sermonPreviewBibleContentQualityNotices().isEmpty()) column->addWidget(buildQualityNotices());
    if (!s.sermonPreviewChurchCalendarNotices().isEmpty()) column->addWidget(buildCalendarNotices());
    // Both values are required, because buildCalendarLine dereferences both without checking them
    // again.
    if (s.sermonPreviewChurchCalendarBundleName() && s.sermonPreviewChurchCalendarOriginalNotation())
        column->addWidget(buildCalendarLine());
    column->addWidget(buildCopyRow());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new VLGroupBox(labelRow, content));

    if (bible) {
        // The signal reports only later changes, so the stored settings are applied once by hand
        // here. Both this call and the connection stay inside the Bible case, as no other kind has
        // the widgets they touch.
        applyReadingSettings();
        // Passing this as the context ends the connection when the card is destroyed, so a change
        // of the state cannot call into a card that has been replaced.
        connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
            if (field == QLatin1String("storedBiblePreviewFontSize") ||
                field == QLatin1String("biblePreviewReadingModeRawValue"))
                applyReadingSettings();
        });
    }
}

QWidget* SermonPreviewCard::buildBibleBody() {
    auto* body = cardColumn(10, {});
    body->layout()->addWidget(buildReadingControls());

    auto* panel = new RoundedPanel(8, [](const QPalette& p) { return VellumarkDesign::panel(p); },
                                   [](const QPalette& p) { return VellumarkDesign::line(p); });
    auto* panelLayout = new QVBoxLayout(panel);
    // One unit of margin keeps the text view off the panel's outline, which would otherwise be
    // covered.
    panelLayout->setContentsMargins(1, 1, 1, 1);
    m_bibleText = new BibleTextView;
    m_bibleText->setObjectName(QStringLiteral("sermonBiblePreviewText"));
    m_bibleText->setAccessibleName(QStringLiteral("성구 미리보기 본문"));
    m_bibleText->setReadOnly(true);
    // Has to follow setReadOnly, which resets the interaction flags to selection by mouse; in the
    // other order, selection by keyboard would be lost.
    m_bibleText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_bibleText->setFrameShape(QFrame::NoFrame);
    // The ring follows the panel's corners around it.
    showsFocusRing(m_bibleText, 8);
    m_bibleText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport would otherwise paint its own background over the panel's fill.
    m_bibleText->viewport()->setAutoFillBackground(false);
    m_bibleText->document()->setDocumentMargin(18);
    // The text goes in before applyReadingSettings runs, because the line spacing merged there
    // reaches only the blocks that exist at that moment.
    m_bibleText->setPlainText(m_context.state().sermonPreviewText());
    panelLayout->addWidget(m_bibleText);
    body->layout()->addWidget(expanding(panel));
    return body;
}

// Builds both sets of controls, the system size and the point size, whatever the mode. Nothing
// here decides which is visible or enabled, or what the size text says; applyReadingSettings does
// that from the state.
QWidget* SermonPreviewCard::buildReadingControls() {
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("biblePreviewReadingControls"));
    controls->setAccessibleName(QStringLiteral("앱에서 읽기"));
    QHBoxLayout* layout = rowLayout(controls, 8);
    layout->addWidget(symbolLabel(QStringLiteral("앱에서 읽기"), QStringLiteral("textformat.size"),
                                  textStyleFont(TextStyle::caption, QFont::DemiBold), secondaryTint()));

    // The segmented picker of the mode.
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("biblePreviewReadingMode"));
    picker->setAccessibleName(QStringLiteral("앱에서 읽기 크기 방식"));
    picker->setFixedWidth(132);
    QHBoxLayout* segments = rowLayout(picker, 0);
    m_modeGroup = new QButtonGroup(picker);
    // Exclusive, so checking one segment unchecks the other and a click on the checked segment
    // cannot leave both off.
    m_modeGroup->setExclusive(true);
    const QList<std::pair<QString, QString>> modes{{QStringLiteral("시스템"), BiblePreviewReading::kSystemMode},
                                                   {QStringLiteral("포인트"), BiblePreviewReading::kPointsMode}};
    for (const auto& [title, value] : modes) {
        auto* segment = new QToolButton;
        segment->setText(title);
        // The mode's value at the end of the name is more than a label: applyReadingSettings
        // recognises each segment by it. Changing the name's ending would break the selection.
        segment->setObjectName(QStringLiteral("biblePreviewReadingMode:") + value);
        segment->setCheckable(true);
        segment->setFont(textStyleFont(TextStyle::callout));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        showsFocusRing(segment);
        m_modeGroup->addButton(segment);
        segments->addWidget(segment);
        SermonMaterialsState& state = m_context.state();
        // The click only stores the mode. The font and the visible controls follow through the
        // state's change signal, the same path a change from elsewhere takes.
        connect(segment, &QToolButton::clicked, this,
                [&state, value] { state.setBiblePreviewReadingModeRawValue(value); });
    }
    layout->addWidget(picker);

    m_systemSizeGroup = new QWidget;
    QHBoxLayout* systemRow = rowLayout(m_systemSizeGroup, 8);
    QLabel* systemText = label(QStringLiteral("시스템 글자 크기"), textStyleFont(TextStyle::caption, QFont::DemiBold),
                               secondaryTint());
    systemText->setObjectName(QStringLiteral("biblePreviewSystemSizeText"));
    systemRow->addWidget(systemText);
    systemRow->addStretch(1);
    layout->addWidget(expanding(m_systemSizeGroup));

    m_pointSizeGroup = new QWidget;
    QHBoxLayout* pointRow = rowLayout(m_pointSizeGroup, 8);
    m_smaller = sizeButton(QStringLiteral("textformat.size.smaller"), QStringLiteral("성구 글자 크기 줄이기"),
                           QStringLiteral("biblePreviewSizeSmaller"));
    // The UI face draws its digits at one width, so the text keeps its width as the size changes.
    m_sizeText = label(QString(), textStyleFont(TextStyle::caption, QFont::DemiBold));
    m_sizeText->setObjectName(QStringLiteral("biblePreviewSizeText"));
    // A floor for the width, so a short size text does not pull the buttons on either side
    // together.
    m_sizeText->setMinimumWidth(42);
    m_sizeText->setAlignment(Qt::AlignCenter);
    m_larger = sizeButton(QStringLiteral("textformat.size.larger"), QStringLiteral("성구 글자 크기 키우기"),
                          QStringLiteral("biblePreviewSizeLarger"));
    m_reset = new QPushButton(QStringLiteral("기본 크기"));
    m_reset->setObjectName(QStringLiteral("biblePreviewSizeReset"));
    m_reset->setFlat(true);
    m_reset->setAutoDefault(false);
    m_reset->setToolTip(QStringLiteral("성구 글자 크기를 18포인트로 복원"));
    m_reset->setAccessibleName(QStringLiteral("성구 글자 크기 기본값 복원"));
    // The casts give the list one element type; a braced list of different pointer types cannot be
    // deduced in a range-based for.
    for (QWidget* part : {static_cast<QWidget*>(m_smaller), static_cast<QWidget*>(m_sizeText),
                          static_cast<QWidget*>(m_larger), static_cast<QWidget*>(m_reset)})
        pointRow->addWidget(part);
    pointRow->addStretch(1);
    layout->addWidget(expanding(m_pointSizeGroup));

    SermonMaterialsState& state = m_context.state();
    // Reads the state at each click and not once here, so repeated clicks step from the latest
    // size. Going through shownSize makes a step start from the size the person sees, even where
    // the stored value differs from it.
    const auto stored = [&state] { return BiblePreviewReading::shownSize(state.storedBiblePreviewFontSize()); };
    connect(m_smaller, &QToolButton::clicked, this,
            [&state, stored] { state.setStoredBiblePreviewFontSize(BiblePreviewReading::decreased(stored())); });
    connect(m_larger, &QToolButton::clicked, this,
            [&state, stored] { state.setStoredBiblePreviewFontSize(BiblePreviewReading::increased(stored())); });
    // Stores the default as an explicit point size and leaves the mode as it is.
    connect(m_reset, &QPushButton::clicked, this,
            [&state] { state.setStoredBiblePreviewFontSize(BiblePreviewReading::kDefault); });
    return expanding(controls);
}

// Brings the controls and the passage in line with the state. It can run any number of times,
// since it sets every value afresh and adds nothing to what an earlier run did.
void SermonPreviewCard::applyReadingSettings() {
    const OrvelReadingSizeMode mode = BiblePreviewReading::biblePreviewAdapter(m_context.state()).mode;
    const bool system = mode.isSystem();
    // An exclusive group ignores unchecking its checked button. Going from system to points, the
    // first segment therefore stays checked until the second is checked, which then releases it.
    // setChecked does not emit clicked, so this loop does not write the mode back to the state.
    for (QAbstractButton* segment : m_modeGroup->buttons())
        segment->setChecked(segment->objectName().endsWith(system ? BiblePreviewReading::kSystemMode
                                                                   : BiblePreviewReading::kPointsMode));
    showWhen(m_systemSizeGroup, system);
    showWhen(m_pointSizeGroup, !system);
    // Where the mode carries no point size the default stands in, so the point controls hold valid
    // values even while they are hidden.
    const double size = BiblePreviewReading::shownSize(mode.pointSize().value_or(BiblePreviewReading::kDefault));
    m_smaller->setEnabled(BiblePreviewReading::canDecrease(size));
    m_larger->setEnabled(BiblePreviewReading::canIncrease(size));
    m_reset->setEnabled(BiblePreviewReading::canReset(size));
    m_sizeText->setText(BiblePreviewReading::sizeText(size));
    m_sizeText->setAccessibleName(BiblePreviewReading::sizeAccessibilityLabel(size));

    // The text: the body style for the system size, else the system font at the size.
    const QFont font = system ? textStyleFont(TextStyle::body) : systemFont(size);
    // Plain text has no character format of its own, so changing the document's default font
    // restyles the whole passage without touching its content.
    m_bibleText->document()->setDefaultFont(font);
    QTextBlockFormat spacing;
    // LineDistanceHeight adds the given distance to the height of each line, so the spacing comes
    // on top of the font's own height and does not replace it.
    spacing.setLineHeight(BiblePreviewReading::lineSpacing(mode), QTextBlockFormat::LineDistanceHeight);
    // A separate cursor selects the whole document, so the person's own selection in the view is
    // left alone. Merging changes only the line height and keeps the blocks' other formatting.
    QTextCursor all(m_bibleText->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);
}

QWidget* SermonPreviewCard::buildQualityNotices() {
    QList<QWidget*> rows;
    for (const BibleContentQualityNotice& notice : m_context.state().sermonPreviewBibleContentQualityNotices()) {
        QWidget* line = symbolLabel(notice.message(), symbolFor(notice.state),
                                    textStyleFont(TextStyle::caption, QFont::DemiBold), tintFor(notice.state), true);
        // Ties the row to its notice by identity, so it can be found without comparing the
        // displayed message.
        line->setProperty("noticeID", notice.id());
        rows << line;
    }
    // The same flag enables the copy button in buildCopyRow, so the explanation and the button
    // agree within one card.
    const QString explanation =
        m_context.state().sermonPreviewAllowsExport()
            ? QStringLiteral("본문 품질 정보입니다. 표시된 위치와 상태를 확인해 주세요.")
            : QStringLiteral("상태 확인이 끝날 때까지 앱의 복사 버튼과 Pages 문서 입력을 사용할 수 없습니다.");
    return noticeBox(QStringLiteral("sermonQualityNotices"),
                     [](const QPalette& p) {
                         // A faint wash of the same orange that tintFor falls back to, computed
                         // from the palette passed in so it follows the colour scheme.
                         QColor fill = standardColors::orange(p);
                         fill.setAlphaF(0.09);
                         return fill;
                     },
                     rows, explanation);
}

QWidget* SermonPreviewCard::buildCalendarNotices() {
    QList<QWidget*> rows;
    // Calendar notices carry no state, so they all share one symbol and one colour, unlike the
    // quality notices. Blue sets them apart from the orange box, which can appear on the same
    // card.
    for (const QString& notice : m_context.state().sermonPreviewChurchCalendarNotices())
        rows << symbolLabel(notice, QStringLiteral("calendar.badge.clock"),
                            textStyleFont(TextStyle::caption, QFont::DemiBold),
                            [](const QPalette& p) { return standardColors::blue(p); }, true);
    return noticeBox(QStringLiteral("sermonCalendarNotices"),
                     [](const QPalette& p) {
                         QColor fill = standardColors::blue(p);
                         fill.setAlphaF(0.08);
                         return fill;
                     },
                     rows,
                     QStringLiteral("교회력 표기 안내입니다. 본문 품질 경고와 별개이며, 선택하지 않은 괄호 "
                                    "구간은 포함하지 않습니다."));
}

QWidget* SermonPreviewCard::buildCalendarLine() {
    // Precondition: both optionals hold a value. The constructor checks this before it calls here.
    const QString bundle = *m_context.state().sermonPreviewChurchCalendarBundleName();
    const QString notation = *m_context.state().sermonPreviewChurchCalendarOriginalNotation();
    QWidget* line = symbolLabel(bundle + QStringLiteral(" · 원래 표기: ") + notation, QStringLiteral("calendar"),
                                textStyleFont(TextStyle::caption), secondaryTint(), true);
    line->setObjectName(QStringLiteral("sermonCalendarReadingLine"));
    // The spoken form names the bundle as the chosen reading and puts a comma where the visible
    // line has a dot.
    line->setAccessibleName(QStringLiteral("선택 성서일과 ") + bundle + QStringLiteral(", 원래 표기 ") + notation);
    return expanding(line);
}

QWidget* SermonPreviewCard::buildCopyRow() {
    // Read once for both the caption and the button, so they cannot disagree.
    const bool allowed = m_context.state().sermonPreviewAllowsExport();
    auto* host = new QWidget;
    QHBoxLayout* layout = rowLayout(host, 8);
    layout->addWidget(captionText(allowed ? QStringLiteral("내용을 확인한 뒤 복사할 수 있습니다.")
                                          : QStringLiteral("본문 상태를 확인하고 있습니다."),
                                  QStringLiteral("sermonPreviewCopyExplanation"), false));
    layout->addStretch(1);
    QPushButton* copy = symbolButton(QStringLiteral("복사"), QStringLiteral("doc.on.doc"));
    copy->setObjectName(QStringLiteral("sermonPreviewCopyButton"));
    copy->setEnabled(allowed);
    SermonMaterialsController& controller = m_context.controller;
    connect(copy, &QPushButton::clicked, this, [&controller] { controller.copySermonPreview(); });
    layout->addWidget(copy);
    return expanding(host);
}

// --- Hymn preview ----------------------------------------------------------------------------------

namespace {

// Shared by both panes, so the lyrics and the picture line up whatever the length of the text or
// the shape of the image.
constexpr int kHymnPaneHeight = 340;

// One of the two panes: a titled box over the pane and its caption row with a copy button.
QWidget* hymnPane(const QString& title, const QString& symbolName, QWidget* pane, const QString& caption,
                  QPushButton* copy) {
    QWidget* content = cardColumn(10, QMargins(4, 4, 4, 4));
    // Fixes the height of the pane alone; the caption row and the box's title add theirs around
    // it.
    pane->setFixedHeight(kHymnPaneHeight);
    content->layout()->addWidget(expanding(pane));
    auto* captionRow = new QWidget;
    QHBoxLayout* captionLayout = rowLayout(captionRow, 8);
    captionLayout->addWidget(label(caption, textStyleFont(TextStyle::caption), secondaryTint()));
    captionLayout->addStretch(1);
    captionLayout->addWidget(copy);
    content->layout()->addWidget(expanding(captionRow));
    auto* box = new VLGroupBox(symbolLabel(title, symbolName, textStyleFont(TextStyle::subheadline, QFont::DemiBold)),
                               content);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return box;
}

}  // namespace

// The context is needed only during construction: what the buttons use later is the controller,
// captured by reference, which has to outlive the card.
HymnPreviewCard::HymnPreviewCard(const SermonViewContext& context, QWidget* parent) : QWidget(parent) {
    const SermonMaterialsState& s = context.state();
    SermonMaterialsController& controller = context.controller;
    QList<QWidget*> extras;
    if (const std::optional<HymnImageResource>& hymn = s.hymnImagePreview()) {
        // Hymn 405, for example, gets the badge "405장". Without a hymn resource the row has
        // neither badge nor title, and the lyrics are still shown.
        extras << blueBadge(QString::number(hymn->number) + QStringLiteral("장"), QStringLiteral("hymnPreviewNumberBadge"));
        // Kept to one line so that a long title does not make the label row taller.
        auto* title = new orvel::KitLabel(hymn->title, textStyleFont(TextStyle::caption), orvel::KitLabel::Lines::one);
        useSecondaryForeground(title);
        title->setObjectName(QStringLiteral("hymnPreviewTitle"));
        extras << title;
    }
    QWidget* labelRow = previewLabelRow(QStringLiteral("찬송가 미리보기"), QStringLiteral("rectangle.split.2x1"),
                                        extras, [&controller] { controller.dismissSermonPreview(); });

    QPushButton* copyLyrics = symbolButton(QStringLiteral("가사 복사"), QStringLiteral("doc.on.doc"));
    copyLyrics->setObjectName(QStringLiteral("hymnCopyLyricsButton"));
    // The lyrics are the preview text itself, so this is the same call as the copy button of the
    // other card; only the picture needs a call of its own.
    connect(copyLyrics, &QPushButton::clicked, this, [&controller] { controller.copySermonPreview(); });
    QPushButton* copyPicture = symbolButton(QStringLiteral("사진 복사"), QStringLiteral("doc.on.doc"));
    copyPicture->setObjectName(QStringLiteral("hymnCopyPictureButton"));
    copyPicture->setEnabled(s.hymnImagePreview().has_value());
    connect(copyPicture, &QPushButton::clicked, this, [&controller] { controller.copyHymnImagePreview(); });

    auto* panes = new QWidget;
    QHBoxLayout* paneRow = rowLayout(panes, 12);
    paneRow->setContentsMargins(6, 6, 6, 6);
    paneRow->setAlignment(Qt::AlignTop);
    auto* lyrics = readOnlyTextEditor(s.sermonPreviewText(), QStringLiteral("hymnLyricsEditor"));
    lyrics->setObjectName(QStringLiteral("hymnLyricsPane"));
    // Both panes are added with a stretch of 1, so they share the width equally.
    paneRow->addWidget(hymnPane(QStringLiteral("가사"), QStringLiteral("text.alignleft"), lyrics,
                                QStringLiteral("찬송가 가사"), copyLyrics),
                       1);
    auto* picture = new HymnPictureView(s.hymnPreviewImage());
    picture->setObjectName(QStringLiteral("hymnPicturePane"));
    paneRow->addWidget(hymnPane(QStringLiteral("사진"), QStringLiteral("photo.on.rectangle"), picture,
                                QStringLiteral("찬송가 사진"), copyPicture),
                       1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new VLGroupBox(labelRow, expanding(panes)));
}

// A missing image becomes a null QImage, so the rest of the class has a single case to test, and
// an image that is present but null is treated the same way.
HymnPictureView::HymnPictureView(const std::optional<QImage>& image, QWidget* parent)
    : QWidget(parent), m_image(image.value_or(QImage())) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_image.isNull()) {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(10);
        // This stretch and the one after the text hold the symbol and the message at the middle of
        // the pane's height.
        layout->addStretch(1);
        QWidget* image_ = symbol(QStringLiteral("photo.badge.exclamationmark"), 34, secondaryTint());
        layout->addWidget(image_, 0, Qt::AlignHCenter);
        QLabel* text = label(QStringLiteral("사진을 불러올 수 없습니다."), textStyleFont(TextStyle::callout),
                             secondaryTint());
        text->setObjectName(QStringLiteral("hymnPicturePlaceholder"));
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        setAccessibleName(text->text());
    } else {
        setAccessibleName(QStringLiteral("찬송가 사진"));
    }
}

// Centres the image at the largest size that fits inside the padding, keeping its proportions; a
// small image is enlarged. In a 424 by 340 view the room is 400 by 316, so an 800 by 1200 image
// becomes about 210.7 by 316, placed at about (106.7, 12).
QRectF HymnPictureView::pictureRect() const {
    constexpr qreal kPadding = 12;
    const QSizeF room = QSizeF(size()) - QSizeF(2 * kPadding, 2 * kPadding);
    // With no image, or a view no larger than its padding, the result is a null rectangle, which
    // backingRect tests for.
    if (m_image.isNull() || room.width() <= 0 || room.height() <= 0) return {};
    const QSizeF fitted = QSizeF(m_image.size()).scaled(room, Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF HymnPictureView::backingRect() const {
    const QRectF picture = pictureRect();
    // Grows the picture by the same 12 that pictureRect keeps free, so the backing reaches the
    // view's edge at most: a picture 316 high gets a backing 340 high. Without the null test, an
    // empty rectangle would grow into a 24 by 24 square.
    return picture.isNull() ? QRectF() : picture.adjusted(-12, -12, 12, 12);
}

void HymnPictureView::paintEvent(QPaintEvent*) {
    paintRoundedRect(this, rect(), 8, quaternary(palette(), 0.35), Qt::transparent, 0);
    // The placeholder's symbol and text are child widgets and paint themselves over the fill just
    // drawn.
    if (m_image.isNull()) return;
    // White whatever the palette, so dark notes on a transparent image stay readable in a dark
    // scheme.
    paintRoundedRect(this, backingRect(), 8, Qt::white, Qt::transparent, 0);
    // Opened only after the rounded rectangles are done, since a widget can have just one active
    // painter at a time.
    QPainter p(this);
    // The image is nearly always drawn at another size than its own; smoothing keeps fine lines
    // from breaking up when it is scaled.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(pictureRect(), m_image);
}

}  // namespace vm
